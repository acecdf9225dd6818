/*
 * Translates Qt's input events into the map window's event records and hands each to the sink
 * given at construction. Positions pass through track, which converts them to device pixels and
 * remembers the last one, so that the owner's timer can ask where the mouse is between events. The
 * mouse grab and the seen flag are the only other state; both decide whether leaving the view is
 * reported.
 */
#include "mapwindow/widget/mapviewwidget.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWheelEvent>
#include <cmath>

#include "platform/keys.h"

namespace tessaly {

uint32_t MapButton(Qt::MouseButton button) {
  switch (button) {
    case Qt::LeftButton:
      return MBUTTON_LEFT;
    case Qt::RightButton:
      return MBUTTON_RIGHT;
    case Qt::MiddleButton:
      return MBUTTON_MIDDLE;
    default:
      return 0;
  }
}

uint32_t MapButtons(Qt::MouseButtons buttons) {
  uint32_t bits = 0;
  // Only these three buttons are looked at, so side buttons leave no bit.
  for (Qt::MouseButton b : {Qt::LeftButton, Qt::RightButton, Qt::MiddleButton})
    if (buttons & b) bits |= MapButton(b);
  return bits;
}

KeyModifiers MapModifiers(Qt::KeyboardModifiers modifiers) {
  return {.shift = (modifiers & Qt::ShiftModifier) != 0,
          .ctrl = (modifiers & Qt::ControlModifier) != 0,
          .alt = (modifiers & Qt::AltModifier) != 0};
}

MapViewWidget::MapViewWidget(EventSink handle, QWidget* parent)
    : PlanViewWidget(parent), handle_(std::move(handle)) {
  setObjectName(QStringLiteral("mapview"));
  // Without tracking Qt reports moves only while a button is held, and the position and highlight
  // under a free mouse would not follow it.
  setMouseTracking(true);
  // The window's own right button handling opens its menus.
  setContextMenuPolicy(Qt::PreventContextMenu);
}

QPoint MapViewWidget::toDevice(QPointF position) const {
  const qreal ratio = devicePixelRatioF();
  // Rounding comes after scaling: at a ratio of 1.5, position 10.5 becomes 15.75 and then 16.
  return QPoint(static_cast<int>(std::lround(position.x() * ratio)),
                static_cast<int>(std::lround(position.y() * ratio)));
}

QPoint MapViewWidget::track(QPointF position) {
  // Stored before the record goes out, so a handler that asks for the last position gets this
  // event's.
  lastMouse_ = toDevice(position);
  mouseSeen_ = true;
  return lastMouse_;
}

void MapViewWidget::captureMouse(bool grab) {
  // grabbed_ marks only a grab made here. When a button is held nothing is grabbed, and the later
  // call with false does nothing either.
  if (grab && !grabbed_ && QGuiApplication::mouseButtons() == Qt::NoButton) {
    grabMouse();
    grabbed_ = true;
  } else if (!grab && grabbed_) {
    releaseMouse();
    grabbed_ = false;
  }
}

void MapViewWidget::mouseMoveEvent(QMouseEvent* event) {
  const QPoint p = track(event->position());
  handle_(MoveEvent(p.x(), p.y(), MapButtons(event->buttons()), MapModifiers(event->modifiers())));
}

void MapViewWidget::mousePressEvent(QMouseEvent* event) {
  // Key events go to the widget with the focus, so any press claims it, even one of a button that
  // yields no record.
  setFocus(Qt::MouseFocusReason);
  const QPoint p = track(event->position());
  if (const uint32_t button = MapButton(event->button()))
    handle_(PressEvent(button, p.x(), p.y(), MapModifiers(event->modifiers())));
}

void MapViewWidget::mouseReleaseEvent(QMouseEvent* event) {
  const QPoint p = track(event->position());
  if (const uint32_t button = MapButton(event->button()))
    handle_(ReleaseEvent(button, p.x(), p.y(), MapModifiers(event->modifiers())));
}

void MapViewWidget::mouseDoubleClickEvent(QMouseEvent* event) {
  // Qt delivers the second press of a double click as this event, so no PressEvent is sent for it;
  // its release arrives as usual.
  const QPoint p = track(event->position());
  if (const uint32_t button = MapButton(event->button()))
    handle_(DoubleClickEvent(button, p.x(), p.y(), MapModifiers(event->modifiers())));
}

void MapViewWidget::wheelEvent(QWheelEvent* event) {
  const QPoint p = track(event->position());
  // The angle is in eighths of a degree, 120 for one notch of a common wheel. The event is
  // accepted whatever the sink answers, so parent widgets do not scroll as well.
  handle_(WheelEvent(event->angleDelta().y(), p.x(), p.y(), MapModifiers(event->modifiers())));
  event->accept();
}

void MapViewWidget::leaveEvent(QEvent* event) {
  // While a button is held the mouse still belongs to the operation it began.
  if (QGuiApplication::mouseButtons() == Qt::NoButton && !grabbed_) {
    // From here the owner's tick uses the position stored in its record instead of lastMouse_.
    mouseSeen_ = false;
    handle_(LeaveEvent());
  }
  PlanViewWidget::leaveEvent(event);
}

void MapViewWidget::keyPressEvent(QKeyEvent* event) {
  const int key = VirtualKeyFromQtKey(event->key(), event->modifiers());
  // A key with no virtual-key code gives 0 and goes straight to the base class, as does one the
  // sink did not use.
  if (key && handle_(KeyDownEvent(key, MapModifiers(event->modifiers()), event->isAutoRepeat()))) {
    event->accept();
    return;
  }
  PlanViewWidget::keyPressEvent(event);
}

void MapViewWidget::keyReleaseEvent(QKeyEvent* event) {
  // A held key repeats as release and press pairs; only the real release ends what the
  // key began.
  const int key = VirtualKeyFromQtKey(event->key(), event->modifiers());
  // The sink's answer is ignored here: the base class gets each release, used or not.
  if (key && !event->isAutoRepeat()) handle_(KeyUpEvent(key, MapModifiers(event->modifiers())));
  PlanViewWidget::keyReleaseEvent(event);
}

void MapViewWidget::focusOutEvent(QFocusEvent* event) {
  // A menu of the frame opening takes the focus for a moment; the window treats that
  // through its own menu-loop calls, so only a real loss ends what the keys began.
  if (event->reason() != Qt::PopupFocusReason) {
    // The grab ends before the record goes out, so a request to release it made while the record
    // is handled finds nothing left to do.
    if (grabbed_) captureMouse(false);
    handle_(FocusOutEvent());
  }
  PlanViewWidget::focusOutEvent(event);
}

}  // namespace tessaly
