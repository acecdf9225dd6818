// The events a map window's widget hands to its record, as plain records in view pixels
// with the modifiers the event itself carried, and the one entry point that takes them.
//
//   HandleMapWindowEvent(window, MoveEvent(x, y, MBUTTON_LEFT));
//   HandleMapWindowEvent(window, KeyDownEvent(VK_SPACE, {}, event->isAutoRepeat()));
//
// What the window does in return reaches the widget through the record's hooks.
#pragma once

#include <cstdint>

#include "config/keyboard.h"
#include "mapwindow/mapwin.h"
#include "mapwindow/mapwin_mouse.h"

namespace tessaly {

enum class MapEventType { Move, Press, Release, DoubleClick, Wheel, Leave, KeyDown, KeyUp, FocusOut, Tick };

struct MAPWINEVENT {
  MapEventType type = MapEventType::Tick;
  int32_t x = 0, y = 0;  // mouse events: the point in view pixels
  uint32_t button = 0;   // Press, Release, DoubleClick: the MBUTTON_* of the event
  uint32_t buttons = 0;  // Move: the MBUTTON_* bits held during the move
  KeyModifiers modifiers{};
  int32_t wheelDelta = 0;  // Wheel: eighths of a degree, 120 per notch, up positive
  int32_t key = 0;         // KeyDown, KeyUp: the stored virtual-key code, without modifier bits
  bool autoRepeat = false;
  // Tick: where the cursor really is (x, y) when `hasCursor`, else where the window
  // last saw it; and whether a modal dialogue is open (no edge scrolling then).
  bool hasCursor = false;
  bool modal = false;
};

inline MAPWINEVENT MoveEvent(int32_t x, int32_t y, uint32_t buttons = 0, KeyModifiers modifiers = {}) {
  return {.type = MapEventType::Move, .x = x, .y = y, .buttons = buttons, .modifiers = modifiers};
}
inline MAPWINEVENT PressEvent(uint32_t button, int32_t x, int32_t y, KeyModifiers modifiers = {}) {
  return {.type = MapEventType::Press, .x = x, .y = y, .button = button, .modifiers = modifiers};
}
inline MAPWINEVENT ReleaseEvent(uint32_t button, int32_t x, int32_t y, KeyModifiers modifiers = {}) {
  return {.type = MapEventType::Release, .x = x, .y = y, .button = button, .modifiers = modifiers};
}
inline MAPWINEVENT DoubleClickEvent(uint32_t button, int32_t x, int32_t y, KeyModifiers modifiers = {}) {
  return {.type = MapEventType::DoubleClick, .x = x, .y = y, .button = button, .modifiers = modifiers};
}
inline MAPWINEVENT WheelEvent(int32_t delta, int32_t x, int32_t y, KeyModifiers modifiers = {}) {
  return {.type = MapEventType::Wheel, .x = x, .y = y, .modifiers = modifiers, .wheelDelta = delta};
}
inline MAPWINEVENT LeaveEvent() { return {.type = MapEventType::Leave}; }
inline MAPWINEVENT KeyDownEvent(int32_t key, KeyModifiers modifiers = {}, bool autoRepeat = false) {
  return {.type = MapEventType::KeyDown, .modifiers = modifiers, .key = key, .autoRepeat = autoRepeat};
}
inline MAPWINEVENT KeyUpEvent(int32_t key, KeyModifiers modifiers = {}) {
  return {.type = MapEventType::KeyUp, .modifiers = modifiers, .key = key};
}
inline MAPWINEVENT FocusOutEvent() { return {.type = MapEventType::FocusOut}; }
inline MAPWINEVENT TickEvent() { return {.type = MapEventType::Tick}; }
inline MAPWINEVENT TickEvent(int32_t cursorX, int32_t cursorY, bool modal) {
  return {.type = MapEventType::Tick, .x = cursorX, .y = cursorY, .hasCursor = true, .modal = modal};
}

// Takes one event. True when the window used it; a key it did not use belongs to the
// menus (the widget passes it on). A move whose held buttons no longer include the one
// the operation waits for ends that operation first, as its release would. The wheel adds
// its deltas up and acts once per 120 (a delta of 0 does nothing), as the zoom keys'
// codes 4008 (up) and 4009 (down) with the event's modifiers.
bool HandleMapWindowEvent(MAPWINDATA& window, const MAPWINEVENT& event);

}  // namespace tessaly
