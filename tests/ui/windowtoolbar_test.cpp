// The toolbar's state from a map window's record: which mode and tool are pressed and what a
// selection, the undo stacks and the clipboard enable.
#include "frame/windowtoolbar.h"

#include <gtest/gtest.h>

#include "frame/commands.h"
#include "support/map_builder.h"

namespace tessaly {
namespace {

// The defaults describe an idle window in EM_ANY with all three snap bits set and nothing
// selected, so a test row names only what differs. Designated initialisers must follow the order
// of declaration, so reordering these fields can stop the tables below from compiling.
struct RecordSetup {
  int32_t mode = EM_ANY, previous = EM_ANY, operation = OP_NONE, insert = INS_LINES;
  uint8_t snap = SNAP_GRID | SNAP_VERTICES | SNAP_LINEDEFS;
  int32_t sectors = 0, linedefs = 0, things = 0, vertices = 0;
  bool undo = false, redo = false, prefab = false;
};

// Fills a fresh window record field by field and asks ToolbarStateOfWindow for the result, so no
// command has to be carried out to reach a given mode or operation.
TOOLBARSTATE StateFor(const RecordSetup& s) {
  MapWinPtr window = CreateMapWindowData(test::NewMap(), "MAP01", nullptr, nullptr, MAPWINSETTINGS{});
  window->editMode = s.mode;
  window->previousMode = s.previous;
  window->operation = s.operation;
  window->insertMode = s.insert;
  window->snapFlags = s.snap;
  // Only the index lists are filled, with 0 to n-1; no map record is marked as selected here. With
  // linedefs = 1 the list holds just index 0.
  for (int32_t i = 0; i < s.sectors; ++i) window->selection.sectors.items.push_back(i);
  for (int32_t i = 0; i < s.linedefs; ++i) window->selection.linedefs.items.push_back(i);
  for (int32_t i = 0; i < s.things; ++i) window->selection.things.items.push_back(i);
  for (int32_t i = 0; i < s.vertices; ++i) window->selection.vertices.items.push_back(i);
  // A stack without frames is enough here: the Undo and Redo buttons are expected to follow the
  // presence of the stack, not its contents.
  if (s.undo) window->undo.undo = std::make_unique<UNDOSTACK>();
  if (s.redo) window->undo.redo = std::make_unique<UNDOSTACK>();
  // Whether a prefab can be pasted is not part of the window record, so it goes in as a separate
  // argument.
  TOOLBARSTATE state = ToolbarStateOfWindow(*window, s.prefab);
  // The state has been computed by now, so dropping the frameless stacks cannot change it, and the
  // window is destroyed with both pointers null.
  window->undo.undo.reset();
  window->undo.redo.reset();
  return state;
}

// The pressed mode follows the record's mode except in EM_MOVE, where previousMode decides. The
// tool follows the operation first, and the insert kind matters only for OP_DRAW and OP_INSERT:
// INS_LINES is the default in every row, yet an idle window shows the pointer.
TEST(WindowToolbar, PressesTheModeAndTheToolOfTheRecord) {
  struct Case {
    const char* name;
    RecordSetup setup;
    // Expected command ids. A tool of 0 means that no tool button is pressed, as during a paste or
    // a rotation.
    int mode, tool;
  };
  const Case cases[] = {
      {"lines mode, nothing going on", {.mode = EM_LINES}, IDM_VIEW_MODE_LINES, IDM_TOOL_POINTER},
      {"move mode shows the mode it returns to, and Pan",
       {.mode = EM_MOVE, .previous = EM_THINGS},
       IDM_VIEW_MODE_THINGS,
       IDM_VIEW_MODE_MOVE},
      {"panning", {.operation = OP_PAN}, IDM_VIEW_MODE_ANY, IDM_VIEW_MODE_MOVE},
      {"a rubber band",
       {.mode = EM_SECTORS, .operation = OP_SELECTRECT},
       IDM_VIEW_MODE_SECTORS,
       IDM_TOOL_POINTER},
      {"a drag", {.operation = OP_DRAG}, IDM_VIEW_MODE_ANY, IDM_TOOL_POINTER},
      {"drawing lines", {.operation = OP_DRAW, .insert = INS_LINES}, IDM_VIEW_MODE_ANY, IDM_TOOL_INSERTLINES},
      {"a rectangle armed",
       {.operation = OP_INSERT, .insert = INS_RECTANGLE},
       IDM_VIEW_MODE_ANY,
       IDM_TOOL_INSERTRECT},
      {"a vertex armed",
       {.mode = EM_VERTICES, .operation = OP_INSERT, .insert = INS_VERTEX},
       IDM_VIEW_MODE_VERTICES,
       IDM_TOOL_INSERTVERTEX},
      {"a thing armed",
       {.mode = EM_THINGS, .operation = OP_INSERT, .insert = INS_THING},
       IDM_VIEW_MODE_THINGS,
       IDM_TOOL_INSERTTHING},
      {"a paste presses no tool", {.operation = OP_PASTE}, IDM_VIEW_MODE_ANY, 0},
      {"turning things presses no tool",
       {.mode = EM_THINGS, .operation = OP_ROTATETOMOUSE},
       IDM_VIEW_MODE_THINGS,
       0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const TOOLBARSTATE state = StateFor(c.setup);
    EXPECT_EQ(state.modeCommand, c.mode);
    EXPECT_EQ(state.toolCommand, c.tool);
  }
  // The default has all three snap bits set, so leaving one shows that each flag is read from its
  // own bit.
  const TOOLBARSTATE gridOnly = StateFor({.snap = SNAP_GRID});
  EXPECT_TRUE(gridOnly.snapToGrid);
  EXPECT_FALSE(gridOnly.snapToVertices);
  EXPECT_FALSE(gridOnly.snapToLines);
}

// Each row lists only the commands it is about; a command in neither list is not checked in that
// row.
TEST(WindowToolbar, EnablesWhatTheSelectionTheStacksAndTheClipboardAllow) {
  struct Case {
    const char* name;
    RecordSetup setup;
    std::vector<int> on, off;
  };
  // Insert tools depend on the mode: EM_LINES offers lines and rectangles, EM_VERTICES only the
  // vertex, EM_MOVE none of the three listed. Joining needs two sectors. The drag row has no undo
  // stack and still expects Undo to be enabled, while Cut, Copy and Properties are off despite the
  // selected thing.
  const Case cases[] = {
      {"nothing selected, nothing to undo",
       {},
       {IDM_FILE_SAVE, IDM_TOOL_INSERTLINES, IDM_TOOL_INSERTVERTEX, IDM_TOOL_INSERTTHING},
       {IDM_EDIT_CUT, IDM_EDIT_COPY, IDM_EDIT_PASTE, IDM_EDIT_UNDO, IDM_EDIT_REDO, IDM_EDIT_PROPERTIES,
        IDM_EDIT_FLIPH, IDM_LINES_FLIPLINEDEFS, IDM_SECTORS_JOIN}},
      {"one line selected",
       {.mode = EM_LINES, .linedefs = 1},
       {IDM_EDIT_CUT, IDM_EDIT_COPY, IDM_EDIT_PROPERTIES, IDM_EDIT_ROTATE, IDM_LINES_FLIPLINEDEFS,
        IDM_LINES_SPLIT, IDM_TOOL_INSERTRECT},
       {IDM_SECTORS_JOIN, IDM_TOOL_INSERTVERTEX, IDM_TOOL_INSERTTHING}},
      {"vertices only: no properties",
       {.mode = EM_VERTICES, .vertices = 2},
       {IDM_EDIT_COPY, IDM_EDIT_RESIZE, IDM_TOOL_INSERTVERTEX},
       {IDM_EDIT_PROPERTIES, IDM_TOOL_INSERTLINES, IDM_TOOL_INSERTTHING}},
      {"two sectors", {.mode = EM_SECTORS, .sectors = 2}, {IDM_SECTORS_JOIN, IDM_SECTORS_MERGE}, {}},
      {"one sector is not enough to join",
       {.mode = EM_SECTORS, .sectors = 1},
       {IDM_EDIT_PROPERTIES},
       {IDM_SECTORS_JOIN, IDM_SECTORS_MERGE}},
      {"in a drag: undo, no cut or properties",
       {.operation = OP_DRAG, .things = 1},
       {IDM_EDIT_UNDO, IDM_EDIT_FLIPV},
       {IDM_EDIT_CUT, IDM_EDIT_COPY, IDM_EDIT_PROPERTIES}},
      {"stacks and a prefab",
       {.undo = true, .redo = true, .prefab = true},
       {IDM_EDIT_UNDO, IDM_EDIT_REDO, IDM_EDIT_PASTE},
       {}},
      {"move mode inserts nothing",
       {.mode = EM_MOVE},
       {IDM_VIEW_MODE_MOVE, IDM_TOOL_POINTER},
       {IDM_TOOL_INSERTLINES, IDM_TOOL_INSERTVERTEX, IDM_TOOL_INSERTTHING}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const TOOLBARSTATE state = StateFor(c.setup);
    // EXPECT rather than ASSERT lets one run report every wrong command of a row, and the streamed
    // id tells which one it was.
    for (int command : c.on) EXPECT_TRUE(state.isEnabled(command)) << command;
    for (int command : c.off) EXPECT_FALSE(state.isEnabled(command)) << command;
  }
}

}  // namespace
}  // namespace tessaly
