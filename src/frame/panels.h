// The frame's three panels (toolbar, info bar, wad list) as dock widgets of the frame.
// The top and bottom strips span the frame's width and the left and right ones fit between
// them; panels docked at one side keep their stored order (outermost first); closing a panel
// hides it; the inner edge sizes a docked panel; the info bar docks only at the top or the
// bottom; holding Ctrl while dragging a panel keeps it floating. Each panel's placement is the
// eight stored integers of frame/dockplacement.h (never Qt's own saved state), read when the
// panels are made and stored at exit.
//
// The info bar and the wad list are empty panels here; their contents come later.
#pragma once

#include <QDockWidget>
#include <QObject>
#include <QPointer>
#include <array>
#include <vector>

#include "frame/dockplacement.h"
#include "frame/mainframe.h"
#include "frame/toolbar.h"

namespace tessaly {

class FramePanels : public QObject {
  Q_OBJECT
 public:
  // Makes the panels in the frame (wad list, info bar, toolbar) and places them as the editor
  // configuration keeps them (or at their defaults), floating ones brought onto the given
  // screens (by default the ones there are). The configuration outlives the panels.
  FramePanels(MainFrame& frame, CONFIG* editorConfig);
  FramePanels(MainFrame& frame, CONFIG* editorConfig, const std::vector<FRAMERECT>& screens);
  ~FramePanels() override;

  // What the frame calls: the View menu's toggles, the exit steps, the toolbar's re-sync.
  FRAMEPANELHOOKS hooks();

  QDockWidget* dock(Panel panel) const { return panels_[Index(panel)].dock; }
  FrameToolbar* toolbar() const { return toolbar_; }

  // The placement as it would be stored now.
  DOCKPLACEMENT placement(Panel panel) const;
  // Stores the toolbar's, the info bar's and the wad list's placements.
  void storePlacements();
  // The panels go (info bar, wad list, toolbar).
  void destroy();
  // The toolbar takes the current map window's state, or the no-map state.
  void syncToolbar();

  bool isShown(Panel panel) const;
  void toggle(Panel panel);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  struct PANEL {
    QPointer<QDockWidget> dock;
    DOCKPLACEMENT remembered;  // the floating rectangle and docked size last seen
    int32_t lastSide = DOCK_TOP;
  };
  static size_t Index(Panel panel) { return static_cast<size_t>(panel); }

  QDockWidget* makeDock(Panel panel, QWidget* contents);
  void place(const std::vector<FRAMERECT>& screens);
  void applyDockedSizes();
  void locationChanged(Panel panel);
  void remember(Panel panel);
  int32_t currentSide(Panel panel) const;
  FRAMERECT dockAreaRect(const QWidget* widget) const;
  void setDraggingWithoutDocking(Panel panel, bool withoutDocking);

  MainFrame& frame_;
  CONFIG* editorConfig_;
  std::array<PANEL, 3> panels_;
  QPointer<FrameToolbar> toolbar_;
  bool sizesApplied_ = false;
};

// A panel's command in the View menu (IDM_VIEW_TOOLBAR, IDM_VIEW_INFOBAR, IDM_VIEW_WADLIST).
int PanelCommand(Panel panel);

}  // namespace tessaly
