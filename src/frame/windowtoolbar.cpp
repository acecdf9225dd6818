/*
 * Reads a map window's record and works out which toolbar buttons look pressed and which commands
 * can be used. ToolbarStateOfWindow starts from the state common to map windows, takes the pressed
 * mode and tool from ModeCommand and ToolCommand, then appends to the enabled list by operation,
 * selection, mode and undo stacks. The record is only read and nothing is kept between calls, so a
 * caller has to ask again after a change.
 */
#include "frame/windowtoolbar.h"

#include "frame/commands.h"

namespace tessaly {

namespace {

// EM_MOVE has no case here and would give 0, no mode button, which is why the caller passes
// previousMode while the window is in move mode.
int ModeCommand(int32_t mode) {
  switch (mode) {
    case EM_ANY:
      return IDM_VIEW_MODE_ANY;
    case EM_LINES:
      return IDM_VIEW_MODE_LINES;
    case EM_SECTORS:
      return IDM_VIEW_MODE_SECTORS;
    case EM_VERTICES:
      return IDM_VIEW_MODE_VERTICES;
    case EM_THINGS:
      return IDM_VIEW_MODE_THINGS;
    default:
      return 0;
  }
}

int InsertCommand(int32_t insertMode) {
  switch (insertMode) {
    case INS_RECTANGLE:
      return IDM_TOOL_INSERTRECT;
    case INS_VERTEX:
      return IDM_TOOL_INSERTVERTEX;
    case INS_THING:
      return IDM_TOOL_INSERTTHING;
    default:
      return IDM_TOOL_INSERTLINES;
  }
}

int ToolCommand(const MAPWINDATA& window) {
  // Tested before the operation: move mode shows Pan even when idle, where the switch below would
  // answer Pointer for OP_NONE.
  if (window.operation == OP_PAN || window.editMode == EM_MOVE) return IDM_VIEW_MODE_MOVE;
  switch (window.operation) {
    case OP_NONE:
    case OP_DRAG:
    case OP_SELECTRECT:
    case OP_PREDRAG:
      return IDM_TOOL_POINTER;
    case OP_DRAW:
    case OP_INSERT:
      return InsertCommand(window.insertMode);
    default:
      return 0;  // a paste, turning things to the mouse
  }
}

}  // namespace

TOOLBARSTATE ToolbarStateOfWindow(const MAPWINDATA& window, bool prefabOnClipboard) {
  TOOLBARSTATE state = MapWindowToolbarState();
  state.modeCommand = ModeCommand(window.editMode == EM_MOVE ? window.previousMode : window.editMode);
  state.toolCommand = ToolCommand(window);
  state.snapToGrid = window.snapFlags & SNAP_GRID;
  state.snapToVertices = window.snapFlags & SNAP_VERTICES;
  state.snapToLines = window.snapFlags & SNAP_LINEDEFS;

  const SELECTION_SET& s = window.selection;
  const bool idle = window.operation == OP_NONE;
  const bool anything = s.sectors.count() || s.linedefs.count() || s.vertices.count() || s.things.count();
  const int32_t mode = window.editMode;
  // Appends and never removes, so whatever MapWindowToolbarState enabled stays enabled.
  const auto enable = [&state](bool on, std::initializer_list<int> commands) {
    if (on) state.enabled.insert(state.enabled.end(), commands);
  };
  enable(idle && anything, {IDM_EDIT_CUT, IDM_EDIT_COPY});
  enable(prefabOnClipboard, {IDM_EDIT_PASTE});
  enable(!idle || window.undo.undo, {IDM_EDIT_UNDO});
  enable(window.undo.redo != nullptr, {IDM_EDIT_REDO});
  enable(idle && (s.linedefs.count() || s.sectors.count() || s.things.count()), {IDM_EDIT_PROPERTIES});
  // The insert commands go by editMode itself, not previousMode, so in move mode none of them is
  // added.
  enable(mode == EM_LINES || mode == EM_ANY || mode == EM_SECTORS,
         {IDM_TOOL_INSERTLINES, IDM_TOOL_INSERTRECT});
  enable(mode == EM_ANY || mode == EM_VERTICES, {IDM_TOOL_INSERTVERTEX});
  enable(mode == EM_THINGS || mode == EM_ANY, {IDM_TOOL_INSERTTHING});
  enable(anything, {IDM_EDIT_FLIPH, IDM_EDIT_FLIPV, IDM_EDIT_ROTATE, IDM_EDIT_RESIZE});
  enable(s.linedefs.count() > 0, {IDM_LINES_FLIPLINEDEFS, IDM_LINES_SPLIT});
  enable(s.sectors.count() >= 2, {IDM_SECTORS_JOIN, IDM_SECTORS_MERGE});
  return state;
}

}  // namespace tessaly
