// The plan view of a map window as the person meets it: the GL view (platform's
// PlanViewWidget) whose mouse, wheel, key, leave and focus events become the map
// window's event records (mapwindow/mapwin_events.h), in device pixels, with the
// modifiers each event carries. It keeps no state of the map; the window hands the
// records on.
#pragma once

#include <QPoint>
#include <functional>

#include "mapwindow/mapwin_events.h"
#include "platform/planviewwidget.h"

namespace tessaly {

class MapViewWidget : public PlanViewWidget {
  Q_OBJECT
 public:
  // `handle` takes each record and says whether it was used (a key that was not goes on
  // to the parent widgets).
  using EventSink = std::function<bool(const MAPWINEVENT& event)>;
  explicit MapViewWidget(EventSink handle, QWidget* parent = nullptr);

  // Where the mouse was last seen over the view, in device pixels, and whether it was.
  QPoint lastMousePosition() const { return lastMouse_; }
  bool mouseSeen() const { return mouseSeen_; }
  // A widget position in device pixels.
  QPoint toDevice(QPointF position) const;

  // Grabs the mouse for an operation that began without a button (the quick-move pan);
  // with a button held the press's implicit grab serves.
  void captureMouse(bool grab);

 protected:
  void mouseMoveEvent(QMouseEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void keyReleaseEvent(QKeyEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;

 private:
  QPoint track(QPointF position);

  EventSink handle_;
  QPoint lastMouse_;
  bool mouseSeen_ = false;
  bool grabbed_ = false;
};

// The MBUTTON_* bit of a Qt button, and the bits of a set of buttons.
uint32_t MapButton(Qt::MouseButton button);
uint32_t MapButtons(Qt::MouseButtons buttons);
KeyModifiers MapModifiers(Qt::KeyboardModifiers modifiers);

}  // namespace tessaly
