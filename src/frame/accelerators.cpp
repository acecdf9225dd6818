/*
 * Looks at key presses before their widgets do and runs the frame command bound to them. The
 * filter first drops events that are not its concern, then describes the key and where it was
 * pressed in a KeyPress, asks the keyboard table, and last tries the MDI keys. Returning true
 * consumes the press, while false lets it go on to the widget.
 */
#include "frame/accelerators.h"

#include <QApplication>
#include <QKeyEvent>
#include <QWidget>

#include "config/keyboard.h"
#include "frame/commands.h"
#include "frame/mainframe.h"
#include "platform/keys.h"

namespace tessaly {

namespace {

// Whether the widget is the frame or lies inside it, floating panels included (their
// windows are the frame's children too).
bool InFrame(const QWidget* widget, const QWidget* frame) {
  // A null frame matches nothing, because the loop ends before widget is compared as null.
  for (; widget; widget = widget->parentWidget())
    if (widget == frame) return true;
  return false;
}

// The function keys' codes are consecutive, so F4 is three after F1.
constexpr int kVkF4 = VK_F1 + 3, kVkF6 = VK_F1 + 5;

}  // namespace

AcceleratorFilter::AcceleratorFilter(MainFrame* frame) : QObject(frame), frame_(frame) {}

bool AcceleratorFilter::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() != QEvent::KeyPress) return false;
  // A modal dialog and an open menu handle their own keys.
  if (QApplication::activeModalWidget() || QApplication::activePopupWidget()) return false;
  const auto* widget = qobject_cast<const QWidget*>(watched);
  if (!widget || !InFrame(widget, frame_)) return false;

  const auto* key = static_cast<const QKeyEvent*>(event);
  const Qt::KeyboardModifiers mods = key->modifiers();
  KeyPress press;
  press.keyDown = true;
  press.virtualKey = VirtualKeyFromQtKey(key->key(), mods);
  // Qt reports Shift+Tab as a key of its own, Key_Backtab.
  press.modifiers.shift = (mods & Qt::ShiftModifier) || key->key() == Qt::Key_Backtab;
  press.modifiers.ctrl = (mods & Qt::ControlModifier) != 0;
  press.modifiers.alt = (mods & Qt::AltModifier) != 0;
  press.haveMdiClient = frame_->mdiArea() != nullptr;
  press.inMdiClient = InFrame(widget, frame_->mdiArea());
  // Zero stands for a key without a virtual key code, which no binding can match.
  if (press.virtualKey == 0) return false;

  const int command = BespokeAcceleratorCommand(press);
  // The table is asked first, so its binding for Ctrl+F4 or Ctrl+F6 wins over the keys below.
  if (command >= 0) {
    frame_->runCommand(command);
    return true;
  }
  // The MDI area's own keys.
  const bool ctrlOnly = press.modifiers.ctrl && !press.modifiers.alt;
  if (!ctrlOnly || !frame_->currentMapSubWindow()) return false;
  if (press.virtualKey == kVkF4 && !press.modifiers.shift) {
    frame_->runCommand(IDM_WINDOW_CLOSE);
    return true;
  }
  if (press.virtualKey == kVkF6) {
    if (press.modifiers.shift)
      frame_->mdiArea()->activatePreviousSubWindow();
    else
      frame_->mdiArea()->activateNextSubWindow();
    return true;
  }
  return false;
}

}  // namespace tessaly
