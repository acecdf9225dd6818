/*
 * Holds the toolbar's fixed layout and answers questions about a state record. The layout drives
 * both the building of the toolbar and each later refresh, which asks the record for every command
 * whether it is enabled and pressed. The two functions at the end make starting records; a caller
 * fills in the pressed mode, tool and snapping flags and adds further enabled commands.
 */
#include "frame/toolbarstate.h"

#include <algorithm>

#include "frame/commands.h"

namespace tessaly {

namespace {

// A default item has command 0, which is what separator() tests.
constexpr TOOLBARITEM Sep() { return {}; }

// The order here is the order on screen. An entry without a group is a plain button that cannot be
// checked.
std::vector<TOOLBARITEM> BuildItems() {
  using G = ToolbarGroup;
  return {
      {IDM_FILE_NEW, u"new"},
      {IDM_FILE_OPEN, u"open"},
      {IDM_FILE_SAVE, u"save"},
      Sep(),
      {IDM_EDIT_CUT, u"cut"},
      {IDM_EDIT_COPY, u"copy"},
      {IDM_EDIT_PASTE, u"paste"},
      Sep(),
      {IDM_EDIT_UNDO, u"undo"},
      {IDM_EDIT_REDO, u"redo"},
      Sep(),
      {IDM_FILE_TEST, u"test"},
      Sep(),
      {IDM_EDIT_PROPERTIES, u"properties"},
      Sep(),
      {IDM_EDIT_FIND, u"find"},
      {IDM_EDIT_REPLACE, u"replace"},
      Sep(),
      {IDM_VIEW_MODE_ANY, u"mode-any", G::Mode},
      {IDM_VIEW_MODE_LINES, u"mode-lines", G::Mode},
      {IDM_VIEW_MODE_SECTORS, u"mode-sectors", G::Mode},
      {IDM_VIEW_MODE_VERTICES, u"mode-vertices", G::Mode},
      {IDM_VIEW_MODE_THINGS, u"mode-things", G::Mode},
      Sep(),
      {IDM_TOOL_POINTER, u"pointer", G::Tool},
      {IDM_VIEW_MODE_MOVE, u"pan", G::Tool},
      {IDM_TOOL_INSERTLINES, u"insert-lines", G::Tool},
      {IDM_TOOL_INSERTRECT, u"insert-rectangle", G::Tool},
      {IDM_TOOL_INSERTVERTEX, u"insert-vertex", G::Tool},
      {IDM_TOOL_INSERTTHING, u"insert-thing", G::Tool},
      Sep(),
      {IDM_EDIT_FLIPH, u"flip-horizontal"},
      {IDM_EDIT_FLIPV, u"flip-vertical"},
      {IDM_EDIT_ROTATE, u"rotate"},
      {IDM_EDIT_RESIZE, u"resize"},
      Sep(),
      {IDM_EDIT_SNAPTOGRID, u"snap-grid", G::Toggle},
      {IDM_EDIT_SNAPTOVERTICES, u"snap-vertices", G::Toggle},
      {IDM_EDIT_SNAPTOLINES, u"snap-lines", G::Toggle},
      Sep(),
      {IDM_VIEW_CENTREMAP, u"centre-view"},
      Sep(),
      {IDM_LINES_FLIPLINEDEFS, u"flip-linedefs"},
      {IDM_LINES_SPLIT, u"split-linedefs"},
      {IDM_SECTORS_JOIN, u"join-sectors"},
      {IDM_SECTORS_MERGE, u"merge-sectors"},
  };
}

}  // namespace

// Built on the first call and kept until the program ends, so callers may hold the reference and
// the items in it.
const std::vector<TOOLBARITEM>& ToolbarItems() {
  static const std::vector<TOOLBARITEM> items = BuildItems();
  return items;
}

bool TOOLBARSTATE::isEnabled(int command) const {
  return std::find(enabled.begin(), enabled.end(), command) != enabled.end();
}

bool TOOLBARSTATE::isPressed(int command) const {
  // Since 0 also means no mode or no tool, a command of 0 would otherwise match an unset field and
  // count as pressed.
  if (command == 0) return false;
  // Mode and tool are compared separately, so one of each can be pressed together, such as the
  // lines mode with the pointer tool. Being pressed does not depend on being enabled.
  if (command == modeCommand || command == toolCommand) return true;
  switch (command) {
    case IDM_EDIT_SNAPTOGRID:
      return snapToGrid;
    case IDM_EDIT_SNAPTOVERTICES:
      return snapToVertices;
    case IDM_EDIT_SNAPTOLINES:
      return snapToLines;
    default:
      return false;
  }
}

TOOLBARSTATE NoMapToolbarState() {
  TOOLBARSTATE state;
  // The other fields keep their defaults, so no button is pressed.
  state.enabled = {IDM_FILE_NEW, IDM_FILE_OPEN};
  return state;
}

TOOLBARSTATE MapWindowToolbarState() {
  TOOLBARSTATE state;
  // Enabling the mode, tool and snapping buttons presses none of them. Commands left out, such as
  // undo, cut or flip, stay grayed until the caller appends them to this list.
  state.enabled = {IDM_FILE_NEW,         IDM_FILE_OPEN,         IDM_FILE_SAVE,
                   IDM_EDIT_FIND,        IDM_EDIT_REPLACE,      IDM_VIEW_MODE_ANY,
                   IDM_VIEW_MODE_LINES,  IDM_VIEW_MODE_SECTORS, IDM_VIEW_MODE_VERTICES,
                   IDM_VIEW_MODE_THINGS, IDM_TOOL_POINTER,      IDM_VIEW_MODE_MOVE,
                   IDM_FILE_TEST,        IDM_EDIT_SNAPTOGRID,   IDM_EDIT_SNAPTOVERTICES,
                   IDM_EDIT_SNAPTOLINES, IDM_VIEW_CENTREMAP};
  return state;
}

}  // namespace tessaly
