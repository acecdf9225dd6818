/*
 * Routes each map window event to the handler for its type. Key presses return MapKeyDown's
 * answer, while the other handled types return true. Wheel turns also end up in MapKeyDown, as
 * presses of virtual wheel keys carrying the event's modifiers, and the part of a turn too small
 * for a press waits in the window for the next event.
 */
#include "mapwindow/mapwin_events.h"

#include "mapwindow/mapwin_view.h"

namespace tessaly {

namespace {

constexpr int32_t kWheelStep = 120;

void Wheel(MAPWINDATA& window, const MAPWINEVENT& event) {
  // A zero delta would otherwise look like a turn against a positive remainder and clear it.
  if (event.wheelDelta == 0) return;
  // A turn the other way starts afresh.
  if ((event.wheelDelta > 0) != (window.wheelRemainder > 0) && window.wheelRemainder != 0)
    window.wheelRemainder = 0;
  // Small turns add up: three deltas of 50 make 150, which sends one key press and keeps 30.
  window.wheelRemainder += event.wheelDelta;
  while (window.wheelRemainder >= kWheelStep) {
    window.wheelRemainder -= kWheelStep;
    MapKeyDown(window, MakeShiftedKeyCode(VK_WHEELUP, event.modifiers));
  }
  while (window.wheelRemainder <= -kWheelStep) {
    window.wheelRemainder += kWheelStep;
    MapKeyDown(window, MakeShiftedKeyCode(VK_WHEELDOWN, event.modifiers));
  }
}

}  // namespace

bool HandleMapWindowEvent(MAPWINDATA& window, const MAPWINEVENT& event) {
  switch (event.type) {
    case MapEventType::Move:
      // The button that drives the operation is no longer down, so the grab is dropped before this
      // move can carry the operation further.
      if (window.operationButton && !(event.buttons & static_cast<uint32_t>(window.operationButton)))
        LoseMouseGrab(window);
      MouseMove(window, event.x, event.y);
      return true;
    case MapEventType::Press:
      MouseButtonDown(window, event.button, event.x, event.y, event.modifiers);
      return true;
    case MapEventType::Release:
      MouseButtonUp(window, event.button, event.x, event.y, event.modifiers);
      return true;
    case MapEventType::DoubleClick:
      MouseDoubleClick(window, event.button, event.x, event.y, event.modifiers);
      return true;
    case MapEventType::Wheel:
      Wheel(window, event);
      return true;
    case MapEventType::Leave:
      MouseLeave(window);
      return true;
    case MapEventType::KeyDown:
      return MapKeyDown(window, MakeShiftedKeyCode(event.key, event.modifiers), event.autoRepeat);
    case MapEventType::KeyUp:
      MapKeyUp(window, MakeShiftedKeyCode(event.key, event.modifiers));
      return true;
    case MapEventType::FocusOut:
      FocusOut(window);
      return true;
    case MapEventType::Tick:
      // Without a cursor position in the event, the last known mouse position stands in.
      MapWindowTick(window, event.hasCursor ? event.x : window.mouseX,
                    event.hasCursor ? event.y : window.mouseY, event.modal);
      return true;
  }
  return false;
}

}  // namespace tessaly
