// The main toolbar: a QToolBar built from the toolbar table (frame/toolbarstate.h) with our
// own icons. Each button runs its command through the frame; what is enabled and pressed is
// always set from a TOOLBARSTATE, so a click that a map window refuses is undone at once by
// the state the window reports afterwards.
#pragma once

#include <QAction>
#include <QActionGroup>
#include <QToolBar>
#include <functional>
#include <string>

#include "frame/toolbarstate.h"

namespace tessaly {

class FrameToolbar : public QToolBar {
  Q_OBJECT
 public:
  using CommandFn = std::function<void(int command)>;
  using TooltipFn = std::function<std::u16string(int command)>;

  // `run` runs a button's command; `tooltip` gives a button's tooltip (Undo and Redo
  // change theirs with the window's captions).
  FrameToolbar(QWidget* parent, CommandFn run, TooltipFn tooltip);

  // Enables, grays and presses the buttons as the state says and refreshes the tooltips.
  void apply(const TOOLBARSTATE& state);
  const TOOLBARSTATE& state() const { return state_; }

  QAction* action(int command) const;
  // The button (the QToolButton) of a command; null when it has none.
  QWidget* button(int command) const;

 private:
  CommandFn run_;
  TooltipFn tooltip_;
  QActionGroup* modes_;
  QActionGroup* tools_;
  TOOLBARSTATE state_;
};

// A toolbar icon from its SVG resource, drawn at 16 and 32 pixels.
QIcon ToolbarIcon(std::u16string_view name);

}  // namespace tessaly
