// The program's shortcuts: one application event filter turns every key press meant for
// the frame into its shifted key code and runs the command the keyboard table binds to it.
// Plain keys count only inside the map windows' area, so typing into panels is left alone;
// combinations with Ctrl or Alt work anywhere in the frame and its floating panels. Keys
// for modal dialogs and open menus are theirs. Ctrl+F4 closes the current map window and
// Ctrl+F6 (with Shift, backwards) moves to the next one, unless the table binds them.
#pragma once

#include <QObject>

namespace tessaly {

class MainFrame;

class AcceleratorFilter : public QObject {
  Q_OBJECT
 public:
  explicit AcceleratorFilter(MainFrame* frame);
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  MainFrame* frame_;
};

}  // namespace tessaly
