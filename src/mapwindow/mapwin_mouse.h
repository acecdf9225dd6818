// The interaction core of a map window: what lies under the mouse, snapping, and the
// operation state machine driven by the mouse and a few keys. Positions in client pixels
// unless a name says map units. The events of mapwin_events.h arrive here.
//
// The operations and how they end:
//   OP_NONE          the mouse highlights; a press starts OP_PREDRAG (or a pan in move mode)
//   OP_PREDRAG       a button is down: a move past the drag threshold drags the selection
//                    (OP_DRAG), a move with nothing grabbed or positions locked becomes a
//                    rubber band (OP_SELECTRECT), a release selects or deselects
//   OP_DRAG/PASTE    the auxiliary selection follows the mouse; a release (a left press for
//                    a paste) drops it through the engine's drag sequence
//   OP_INSERT        armed: the next release places the first vertex (OP_DRAW) or a thing
//   OP_DRAW          each release places a vertex; closing a loop, a double-click or a
//                    right press finishes
//   OP_PAN           the view follows the mouse until the button or key that began it is up
//   OP_ROTATETOMOUSE the next left press turns the selected things towards it
// CancelCurrentOperation leaves any of them for OP_NONE, undoing what it had changed.
#pragma once

#include <cstdint>
#include <vector>

#include "config/keyboard.h"
#include "engine/prefab.h"
#include "mapwindow/mapwin.h"

namespace tessaly {

// Mouse buttons, as the events name them.
constexpr uint32_t MBUTTON_LEFT = 0x1;
constexpr uint32_t MBUTTON_RIGHT = 0x2;
constexpr uint32_t MBUTTON_MIDDLE = 0x4;

// ---------------------------------------------------------------------------------
// The highlight.

// What would be highlighted with the mouse at the client point (see the .cpp for the
// rules and distances); none in move mode, outside the window or for a negative point.
// Refreshes the window's look-up grids when the map has changed.
MAPOBJREF ChooseHighlight(MAPWINDATA& window, int32_t x, int32_t y);
// Makes ChooseHighlight's answer the highlight, moving the highlighted marks; true when it
// changed (a redraw is then requested and the info bar told).
bool UpdateHighlight(MAPWINDATA& window, int32_t x, int32_t y);
// No highlight any more (marks cleared); a redraw when it changed.
void ClearHighlight(MAPWINDATA& window);
// Clears every highlighted byte of the map and the highlight.
void ClearHighlightBruteForce(MAPWINDATA& window);
// After the map changed under the highlight (a sector's linedefs may be others now): every
// highlighted byte cleared, and the highlight found again when no operation runs.
void RefreshHighlight(MAPWINDATA& window);

// ---------------------------------------------------------------------------------
// Snapping.

// Snaps a map position in place by the flags (SNAP_*): to the window's grid, then to a
// vertex within the vertex snap distance that is not being dragged (nor the last two
// placed by the drawing), else to the nearest point of a linedef within the line snap
// distance that is neither selected nor changing; a vertex or line point wins over the
// grid point only when the grid point is farther from the position by more than
// vertex snap distance / (3 zoom).
void RequiredSnapping(const MAPWINDATA& window, uint8_t flags, int32_t& x, int32_t& y);
// The window's snap flags for placing what the insertion places (no linedef snapping for
// a thing).
uint8_t InsertionSnapFlags(const MAPWINDATA& window);
// The mouse position in map units, snapped with these flags.
void SnappedMousePosition(const MAPWINDATA& window, uint8_t flags, int32_t& x, int32_t& y);

// ---------------------------------------------------------------------------------
// The operation state machine.

// A move of the mouse to the client point, with the mouse in the window.
void MouseMove(MAPWINDATA& window, int32_t x, int32_t y);
void MouseButtonDown(MAPWINDATA& window, uint32_t button, int32_t x, int32_t y, KeyModifiers modifiers);
void MouseButtonUp(MAPWINDATA& window, uint32_t button, int32_t x, int32_t y, KeyModifiers modifiers);
void MouseDoubleClick(MAPWINDATA& window, uint32_t button, int32_t x, int32_t y, KeyModifiers modifiers);
// The mouse left the window: no highlight, no coordinates.
void MouseLeave(MAPWINDATA& window);
// The button whose release the operation waits for is no longer down (the grab was
// lost): the operation ends as that release would end it, without opening a menu or a
// dialogue.
void LoseMouseGrab(MAPWINDATA& window);
// The window lost the focus: key scrolling stops, a quick-move pan ends, a quick drag is
// dropped, a lost grab ends its operation.
void FocusOut(MAPWINDATA& window);

// A menu of the frame opens (the operation in progress is cancelled, except a paste that
// still follows the mouse) and closes again (the mouse is where the widget says, and the
// highlight follows it).
void MenuLoopBegins(MAPWINDATA& window);
void MenuLoopEnds(MAPWINDATA& window, int32_t x, int32_t y, bool mouseInWindow);

// A key press (a shifted key code) handled by the window itself; false when the key is
// not one of its own (it goes to the menus). Auto-repeated presses do not restart a
// quick-move pan or scrolling.
bool MapKeyDown(MAPWINDATA& window, int32_t code, bool autoRepeat = false);
// A key release: the quick-move key ends its pan, a scroll key stops scrolling.
void MapKeyUp(MAPWINDATA& window, int32_t code);

void BeginPreDrag(MAPWINDATA& window);
// Undo frame "Drag", the auxiliary selection and the marks of the engine's drag sequence.
void BeginDragOperation(MAPWINDATA& window);
// Moves the auxiliary selection after the mouse at the client point, snapped.
void UpdateDraggingState(MAPWINDATA& window, int32_t x, int32_t y);
// Drops the drag or paste: stitching (its own "Autostitch" frame, withdrawn when nothing
// was stitched), sector correction, the selection rebuilt. A drag that has moved nothing
// withdraws its frame and changes nothing.
void EndDragOperation(MAPWINDATA& window);
void PostDragCleanup(MAPWINDATA& window);

// Pastes a prefab block at the mouse (undo frame "Paste") and lets it follow the mouse
// (OP_PASTE) until a left press drops it. Anything but Ok leaves the map and the undo
// stack as they were and beeps.
PrefabStatus BeginPasteOperation(MAPWINDATA& window, const std::vector<uint8_t>& block);

// Arms an insertion of the sub-mode (INS_*); a drawing is begun for lines, rectangles and
// vertices.
void BeginInsertOperation(MAPWINDATA& window, int32_t insertMode);
// The click of an armed insertion at a map position.
void DoInsertOperation(MAPWINDATA& window, int32_t x, int32_t y);
// A thing of the window's template at the map position (undo frame "Insert Thing"); false,
// with nothing changed and a beep, when the map holds no more things or the properties
// shown for the new thing were cancelled.
bool EditorInsertThing(MAPWINDATA& window, int32_t x, int32_t y);
// Asks for a polygonal sector around the map position and inserts it ("Insert Sector").
void InsertPolygonalSector(MAPWINDATA& window, int32_t x, int32_t y);
// True and the position of the vertex the drawing placed last; false when none.
bool GetLastDrawnVertexPosition(const MAPWINDATA& window, int32_t& x, int32_t& y);
// Ends the drawing in progress and keeps it.
void FinishDrawing(MAPWINDATA& window);

// OP_ROTATETOMOUSE: the next left press turns the selected things to face it; false, with
// a beep, without selected things or during a drag or paste.
bool BeginRotateToMouse(MAPWINDATA& window);

void StartPan(MAPWINDATA& window, bool byKey = false);
void EndPan(MAPWINDATA& window);
void CancelCurrentOperation(MAPWINDATA& window);

// The property sheet of the selection on the page of the mode; with undo a "Property
// Change" frame is pushed first and withdrawn when the sheet is cancelled. True when
// confirmed.
bool ShowSelectionProperties(MAPWINDATA& window, bool withUndo);
// The context menu at the client point, with the cross shown while it is open.
void ShowContextMenu(MAPWINDATA& window, int32_t x, int32_t y);

}  // namespace tessaly
