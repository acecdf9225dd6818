// Inside the map window logic: steps of the operation machine that several of its units
// take but that nobody outside should call on their own.
#pragma once

#include <cstdint>

#include "mapwindow/mapwin.h"

namespace tessaly {

// Ends the engine's drawing, if one is begun, keeping what it drew (no undo, no state).
void EndDrawing(MAPWINDATA& window);
// A release in OP_DRAW: the next vertex of the lines, or the far corner of the rectangle.
void PlaceDrawingVertex(MAPWINDATA& window);
// The rubber band reaching the client point: tentative marks of what lies inside.
void UpdateRubberBand(MAPWINDATA& window, int32_t x, int32_t y);

}  // namespace tessaly
