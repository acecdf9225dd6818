// Moving a map window's view: zoom steps, fitting the map or the selection, scrolling
// while the mouse presses against the window's edge during an operation or while a
// scroll key is held, and the 10 ms tick that drives both and turns redraw requests
// into repaints. Positions in client pixels, the view's arithmetic in render/mapview.h.
//
// The tick, in order:
// 1. Edge scrolling, only during OP_DRAG, OP_DRAW, OP_SELECTRECT, OP_PASTE,
//    OP_ROTATETOMOUSE and OP_INSERT, with the mouse in the window and no modal
//    dialogue open. The limits relax back towards the 32-pixel margin as the mouse moves
//    inwards; past a limit by d pixels the view moves floor(log2 d) + 1 pixels a tick.
// 2. Key scrolling while a scroll key is held: "scrollspeed" pixels a tick (map units in
//    the isometric view, which also moves its offsets).
// 3. A requested redraw: the view kept within reach of the coordinate range, one
//    repaint, the request cleared. However many edits came between two ticks, one
//    repaint follows.
// Whatever scrolled shifts the stored mouse position by as much, so that the move to the
// real cursor position that follows sees the map slide under the mouse.
#pragma once

#include <cstdint>

#include "engine/editing.h"
#include "mapwindow/mapwin.h"

namespace tessaly {

// The edge-scroll margin: the mouse scrolls once it is nearer the edge than this.
constexpr int32_t kEdgeScrollMargin = 32;
// Fitting makes a rectangle at least this wide.
constexpr int32_t kMinFitWidth = 500;
// The part of the window a fit leaves around the rectangle, per cent.
constexpr int32_t kFitMarginPercent = 10;

// One zoom step, in (zoom times 1 + zoomspeed/1000) or out, clamped to 0.01 .. 100;
// with "zoommouse" and the mouse in the window the map point under it stays put, else the
// centre does. Then the highlight (when no operation runs), a redraw and the zoom part.
void ZoomMapWindow(MAPWINDATA& window, bool zoomIn);

// The rectangle widened symmetrically to kMinFitWidth when it is narrower (the half
// difference by a shift).
MAPRECT WidenForFit(MAPRECT rect);

enum class ResetWhat { Map, Selection };
// Fits the whole map, or the selection (any operation cancelled first; the vertices and
// things it moves, so a lone vertex fits a rectangle 500 wide and 0 high), into the
// window with a 10 per cent margin; before the window has a size the fit waits for it.
// Then the highlight at the mouse, a redraw and the zoom part. False, and nothing
// changed, for a fit of an empty selection.
bool ResetMapView(MAPWINDATA& window, ResetWhat what);
// ResetMapView of the selection (the error checker and find ask for it).
inline bool ZoomToSelection(MAPWINDATA& window) { return ResetMapView(window, ResetWhat::Selection); }

// Whether the operation scrolls when the mouse presses against the edge.
bool OperationScrollsAtEdge(int32_t operation);
// Step 1 of the tick: the limits relaxed and the view moved for the mouse at (mx, my),
// which is moved along; true when the view moved.
bool EdgeScrollStep(MAPWINDATA& window, int32_t& mx, int32_t& my);
// Step 2: true when a scroll key is held (and the view moved).
bool KeyScrollStep(MAPWINDATA& window, int32_t& mx, int32_t& my);
// The view's left and top brought within reach of the coordinate range.
void ClampViewToMapRange(MAPVIEW& view);

// The tick. `cursorX`, `cursorY`: where the cursor really is (the stored position when
// the widget does not say); `modal`: a modal dialogue is open.
void MapWindowTick(MAPWINDATA& window, int32_t cursorX, int32_t cursorY, bool modal);

}  // namespace tessaly
