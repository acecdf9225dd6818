// The one table of the frame's commands and menus: the command numbers, both menu bars
// (the map menu while a map window is active, the no-map menu otherwise), the popups'
// fixed numbers, the toolbar tooltips, and the texts menus show. The menu builder, the
// toolbar and the accelerator filter all read it; nothing here knows about Qt.
//
// Menu texts carry their mnemonic marker ("&File"); a menu item's shortcut is never part
// of the table but is appended after a tab from the keyboard table when the menu is built
// or the shortcuts change, so the two cannot drift apart.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace tessaly {

// Command numbers (menus, toolbar, shortcuts). They are stored nowhere but are shared
// with the map window, the toolbar and the keyboard table, so they never change.
enum : int {
  IDM_FILE_NEW = 40001,
  IDM_FILE_OPEN = 40002,
  IDM_FILE_SAVE = 40003,
  IDM_FILE_SAVEAS = 40004,
  IDM_FILE_CLOSE = 40005,
  IDM_FILE_SAVEINTO = 40006,
  IDM_FILE_TEST = 40010,
  IDM_FILE_EXIT = 40011,
  IDM_VIEW_MODE_MOVE = 40017,
  IDM_VIEW_MODE_VERTICES = 40018,
  IDM_VIEW_MODE_LINES = 40019,
  IDM_VIEW_MODE_SECTORS = 40020,
  IDM_VIEW_MODE_THINGS = 40021,
  IDM_VIEW_3D = 40022,
  IDM_EDIT_DELETE = 40025,
  IDM_EDIT_FLIPH = 40027,
  IDM_EDIT_FLIPV = 40028,
  IDM_EDIT_ROTATE = 40029,
  IDM_EDIT_RESIZE = 40030,
  IDM_EDIT_SELECT_NONE = 40032,
  IDM_EDIT_SELECT_INVERT = 40033,
  IDM_EDIT_SNAPTOGRID = 40034,
  IDM_EDIT_AUTOSTITCH = 40035,
  IDM_VIEW_CENTREMAP = 40036,
  IDM_TOOLS_MAPOPTIONS = 40037,
  IDM_WINDOW_TILEHORIZONTAL = 40038,
  IDM_WINDOW_TILEVERTICAL = 40039,
  IDM_WINDOW_ARRANGEICONS = 40041,
  IDM_WINDOW_CLOSE = 40042,
  IDM_WINDOW_CLOSEALL = 40043,
  IDM_EDIT_UNDO = 40045,
  IDM_EDIT_REDO = 40046,
  IDM_EDIT_CUT = 40047,
  IDM_EDIT_COPY = 40048,
  IDM_EDIT_PASTE = 40049,
  IDM_EDIT_FIND = 40050,
  IDM_EDIT_REPLACE = 40051,
  IDM_EDIT_SELECT_ALL = 40052,
  IDM_WINDOW_CASCADE = 40053,
  IDM_VIEW_MODE_ANY = 40054,
  IDM_LINES_FIXMISSINGTEX = 40055,
  IDM_LINES_AUTOALIGN = 40056,
  IDM_LINES_FLIPLINEDEFS = 40057,
  IDM_LINES_FLIPSIDEDEFS = 40058,
  IDM_LINES_SPLIT = 40059,
  IDM_LINES_CURVE = 40060,
  IDM_VIEW_2D = 40061,
  IDM_VIEW_ISOMETRIC = 40062,
  IDM_EDIT_COPYPROPS = 40063,
  IDM_EDIT_PASTEPROPS = 40064,
  IDM_SECTORS_JOIN = 40065,
  IDM_SECTORS_MERGE = 40066,
  IDM_SECTORS_FLOOR_UP = 40067,
  IDM_SECTORS_FLOOR_DOWN = 40068,
  IDM_SECTORS_FLOOR_GRADIENT = 40069,
  IDM_SECTORS_CEIL_UP = 40070,
  IDM_SECTORS_CEIL_DOWN = 40071,
  IDM_SECTORS_CEIL_GRADIENT = 40072,
  IDM_SECTORS_LIGHT_UP = 40073,
  IDM_SECTORS_LIGHT_DOWN = 40074,
  IDM_SECTORS_LIGHT_GRADIENT = 40075,
  IDM_VERTICES_STITCH = 40080,
  IDM_VERTICES_DELUNUSED = 40081,
  IDM_THINGS_ROTATE_CW = 40083,
  IDM_THINGS_ROTATE_ACW = 40084,
  IDM_THINGS_ROTATE_MOUSE = 40085,
  IDM_THINGS_Z_UP = 40086,
  IDM_THINGS_Z_DOWN = 40087,
  IDM_THINGS_Z_GRADIENT = 40088,
  IDM_HELP_TOPICS = 40089,
  IDM_HELP_TUTORIAL = 40090,
  IDM_HELP_WIKI = 40091,
  IDM_HELP_WEBSITE = 40092,
  IDM_HELP_ABOUT = 40093,
  IDM_EDIT_SNAPSELECTION = 40094,
  IDM_VIEW_GRID_SETUP = 40095,
  IDM_VIEW_GRID_INCREASE = 40096,
  IDM_VIEW_GRID_DECREASE = 40097,
  IDM_EDIT_SNAPTOVERTICES = 40103,
  IDM_VIEW_CENTRESELECTION = 40105,
  IDM_LINES_MAKESINGLE = 40119,
  IDM_LINES_MAKEDOUBLE = 40120,
  IDM_SECTORS_REMOVEINTERIOR = 40121,
  IDM_SECTORS_FINDSET = 40123,
  IDM_SECTORS_MERGEALLSETS = 40124,
  IDM_SECTORS_MERGESELSETS = 40125,
  IDM_EDIT_PROPERTIES = 40129,
  IDM_SECTORS_RESOLVE = 40131,
  IDM_TOOLS_ERRORCHECK = 40134,
  IDM_TOOLS_OPTIONS = 40135,
  IDM_EDIT_SNAPTOLINES = 40140,
  IDM_TOOLS_MAPHEADER = 40142,
  IDM_VIEW_TOOLBAR = 40148,
  IDM_VIEW_WADLIST = 40149,
  IDM_VIEW_INFOBAR = 40150,
  IDM_EDIT_SELECT_TAGDUAL = 40151,
  IDM_EDIT_FOF = 40155,
  IDM_VIEW_GYREPATH = 40160,
  IDM_EDIT_LOCK = 40161,
  IDM_QUICKTEST = 45000,
  IDM_TOOL_POINTER = 51000,
  IDM_TOOL_INSERTLINES = 51001,
  IDM_TOOL_INSERTRECT = 51002,
  IDM_TOOL_INSERTVERTEX = 51003,
  IDM_TOOL_INSERTTHING = 51004,
  IDM_RECENT_FIRST = 57616,  // the placeholder, then the recent files 1 to 10
  IDM_RECENT_LAST = 57625,
  IDM_WINDOW_FIRSTCHILD = 52000,  // the Window menu's list of map windows
};

// The popups' own numbers, by which a popup is recognised when it opens and the map
// window is asked for the states of a whole popup.
enum : int {
  IDP_FILE = 50000,
  IDP_EDIT = 50001,
  IDP_SECTORS = 50002,
  IDP_LINES = 50003,
  IDP_VERTICES = 50004,
  IDP_THINGS = 50005,
  IDP_WINDOW = 50006,
  IDP_HELP = 50007,
  IDP_TOOLS = 50008,
  IDP_VIEW = 50009,
  // Nested popups: numbers of ours, only so that every popup has a name.
  IDP_EDIT_SELECT = 50100,
  IDP_VIEW_GRID = 50101,
  IDP_VIEW_TOOLBARS = 50102,
  IDP_SECTORS_FLOORS = 50103,
  IDP_SECTORS_CEILINGS = 50104,
  IDP_SECTORS_BRIGHTNESS = 50105,
  IDP_SECTORS_SETS = 50106,
};

constexpr int kMaxRecentFiles = 10;

enum class MenuEntryKind { Command, Popup, Separator, RecentFiles };

struct MENUENTRY {
  MenuEntryKind kind = MenuEntryKind::Command;
  int id = 0;  // command or popup number; 0 for a separator
  std::u16string text;
  bool grayed = false;     // always grayed: the command has no action
  bool checkable = false;  // carries a tick mark (set by whoever owns the state)
  std::vector<MENUENTRY> children;
};

// The map menu's ten popups (File, Edit, View, Lines, Sectors, Vertices, Things, Tools,
// Window, Help) and the no-map menu's four (File, View, Tools, Help).
const std::vector<MENUENTRY>& MapMenuTable();
const std::vector<MENUENTRY>& NoMapMenuTable();

// A menu item's text with the shortcut bound to the command: the text up to its first tab,
// then, when the command has a shortcut, a tab and the shortcut's name (at most 64
// characters). A command without a shortcut loses any old one, so a binding removed in
// the options leaves the menu at once.
std::u16string MenuTextWithShortcut(std::u16string_view text, int32_t shortcutCode);
// The same with the command's current binding from the keyboard table.
std::u16string MenuTextForCommand(std::u16string_view text, int command);

// Doubles every "&" so that a file name or a title is shown as it is rather than giving a
// mnemonic.
std::u16string EscapeMnemonics(std::u16string_view text);
// "&1 path" to "&9 path", then "1&0 path" for the tenth, so the mnemonics run 1 to 9 and 0.
std::u16string RecentFileItemText(int number, const std::filesystem::path& path);
// The Window menu's entry for the number'th map window (from 1): "&n title" for the first
// nine, "n title" after.
std::u16string WindowListItemText(int number, std::u16string_view title);

// The toolbar's tooltip for a button: the string-table number, or 0 when the command has
// none. Undo and Redo are not here: their tooltips are the active window's captions.
int TooltipStringForCommand(int command);

}  // namespace tessaly
