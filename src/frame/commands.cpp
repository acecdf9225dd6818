/*
 * Holds the contents of both menu bars and makes the texts that menus and tooltips show. Small
 * helpers build the entries, two functions nest them into trees, and each tree is built once, on
 * first use, and then shared by reference. Shortcuts are kept out of the trees: they are joined to
 * an entry's text on request, from the keyboard table's binding at that moment. The recent file
 * and window entries get their texts here too, with their own mnemonics added after those in the
 * name have been escaped.
 */
#include "frame/commands.h"

#include "config/keyboard.h"
#include "foundation/paths.h"
#include "foundation/text.h"

namespace tessaly {

namespace {

// The helpers fill MENUENTRY by position, in the order kind, id, text, grayed, checkable,
// children. The two flags are both bool, so swapping them, or reordering the struct's fields,
// would still compile.
MENUENTRY Cmd(int id, std::u16string text, bool grayed = false) {
  return {MenuEntryKind::Command, id, std::move(text), grayed, false, {}};
}
// Differs from Cmd only in the checkable flag. The tick's state is not part of the entry, so the
// table can stay constant while the state changes.
MENUENTRY Check(int id, std::u16string text, bool grayed = false) {
  return {MenuEntryKind::Command, id, std::move(text), grayed, true, {}};
}
MENUENTRY Sep() { return {MenuEntryKind::Separator, 0, {}, false, false, {}}; }
// Takes the children by value and moves them in, so a nested popup is finished before the one
// around it.
MENUENTRY Popup(int id, std::u16string text, std::vector<MENUENTRY> children) {
  return {MenuEntryKind::Popup, id, std::move(text), false, false, std::move(children)};
}
// Marks the place of the recent files. It has a kind of its own, so that whoever walks the table
// can tell it from an ordinary command; the text is only a filler.
MENUENTRY Recent() {
  return {MenuEntryKind::RecentFiles, IDM_RECENT_FIRST, u"Recent Files - Dummy", false, false, {}};
}

// Shared by both menu bars, so that their Help menus stay the same.
MENUENTRY HelpPopup() {
  return Popup(
      IDP_HELP, u"&Help",
      {Cmd(IDM_HELP_TOPICS, u"&Help Topics", true), Cmd(IDM_HELP_TUTORIAL, u"&Map Creation Tutorial", true),
       Sep(), Cmd(IDM_HELP_WIKI, u"ZEPH &Wiki"), Cmd(IDM_HELP_WEBSITE, u"ZEPH Tessaly We&bsite"), Sep(),
       Cmd(IDM_HELP_ABOUT, u"&About ZEPH Tessaly")});
}

// One list for two places: the map menu nests it under View, Toolbars, while the no-map menu has
// it directly under View.
std::vector<MENUENTRY> PanelToggles() {
  return {Check(IDM_VIEW_TOOLBAR, u"&Main Toolbar"), Check(IDM_VIEW_WADLIST, u"&Open Wads List"),
          Check(IDM_VIEW_INFOBAR, u"&Selection Information")};
}

// Entries passed a final true are grayed for good, as with the 3D view and the curve command.
// IDM_EDIT_FOF stands under both Lines and Sectors with slightly different texts, so a command
// number does not always lead to a single entry. The degree signs are written as escapes, which
// keeps them independent of the source file's encoding.
std::vector<MENUENTRY> BuildMapMenu() {
  return {
      Popup(IDP_FILE, u"&File",
            {Cmd(IDM_FILE_NEW, u"&New..."), Cmd(IDM_FILE_OPEN, u"&Open..."), Cmd(IDM_FILE_CLOSE, u"&Close"),
             Sep(), Cmd(IDM_FILE_SAVE, u"&Save"), Cmd(IDM_FILE_SAVEAS, u"Save &As..."),
             Cmd(IDM_FILE_SAVEINTO, u"Save &Into..."), Sep(), Cmd(IDM_FILE_TEST, u"&Test Map..."), Sep(),
             Recent(), Sep(), Cmd(IDM_FILE_EXIT, u"E&xit")}),
      Popup(IDP_EDIT, u"&Edit",
            {Cmd(IDM_EDIT_UNDO, u"&Undo"),
             Cmd(IDM_EDIT_REDO, u"&Redo"),
             Sep(),
             Cmd(IDM_EDIT_CUT, u"Cu&t"),
             Cmd(IDM_EDIT_COPY, u"&Copy"),
             Cmd(IDM_EDIT_PASTE, u"&Paste"),
             Cmd(IDM_EDIT_DELETE, u"&Delete"),
             Sep(),
             Cmd(IDM_EDIT_COPYPROPS, u"Cop&y Properties"),
             Cmd(IDM_EDIT_PASTEPROPS, u"Past&e Properties"),
             Sep(),
             Popup(IDP_EDIT_SELECT, u"&Select",
                   {Cmd(IDM_EDIT_SELECT_ALL, u"&All"), Cmd(IDM_EDIT_SELECT_NONE, u"&None"),
                    Cmd(IDM_EDIT_SELECT_INVERT, u"&Invert Selection"), Sep(),
                    Cmd(IDM_EDIT_SELECT_TAGDUAL, u"&Tagging Dual")}),
             Sep(),
             Cmd(IDM_EDIT_FLIPH, u"Flip &Horizontally"),
             Cmd(IDM_EDIT_FLIPV, u"Flip &Vertically"),
             Cmd(IDM_EDIT_ROTATE, u"&Rotate..."),
             Cmd(IDM_EDIT_RESIZE, u"Resi&ze..."),
             Cmd(IDM_EDIT_SNAPSELECTION, u"Snap to &Grid"),
             Sep(),
             Check(IDM_EDIT_SNAPTOGRID, u"Snap to Grid A&utomatically"),
             Check(IDM_EDIT_SNAPTOVERTICES, u"Snap to Vertices Aut&omatically"),
             Check(IDM_EDIT_SNAPTOLINES, u"Snap to &Lines Automatically"),
             Check(IDM_EDIT_AUTOSTITCH, u"Stitch &Vertices Automatically"),
             Check(IDM_EDIT_LOCK, u"Lock Objects' Positions"),
             Sep(),
             Cmd(IDM_EDIT_FIND, u"&Find..."),
             Cmd(IDM_EDIT_REPLACE, u"Find and Rep&lace..."),
             Sep(),
             Cmd(IDM_EDIT_PROPERTIES, u"&Properties")}),
      Popup(IDP_VIEW, u"&View",
            {Check(IDM_VIEW_MODE_MOVE, u"&Pan"), Check(IDM_VIEW_MODE_ANY, u"&Any Object"),
             Check(IDM_VIEW_MODE_VERTICES, u"&Vertices"), Check(IDM_VIEW_MODE_LINES, u"&Lines"),
             Check(IDM_VIEW_MODE_SECTORS, u"&Sectors"), Check(IDM_VIEW_MODE_THINGS, u"&Things"), Sep(),
             Check(IDM_VIEW_2D, u"&2D View"), Check(IDM_VIEW_ISOMETRIC, u"&Isometric View"),
             Check(IDM_VIEW_3D, u"&3D View", true), Sep(), Cmd(IDM_VIEW_CENTREMAP, u"&Centre on Map"),
             Cmd(IDM_VIEW_CENTRESELECTION, u"Centre on Sele&ction"), Sep(),
             Popup(IDP_VIEW_GRID, u"&Grid",
                   {Cmd(IDM_VIEW_GRID_INCREASE, u"&Increase"), Cmd(IDM_VIEW_GRID_DECREASE, u"&Decrease"),
                    Sep(), Cmd(IDM_VIEW_GRID_SETUP, u"&Grid and Axes Setup...")}),
             Check(IDM_VIEW_GYREPATH, u"Show &Gyre Path"), Sep(),
             Popup(IDP_VIEW_TOOLBARS, u"T&oolbars", PanelToggles())}),
      Popup(
          IDP_LINES, u"&Lines",
          {Cmd(IDM_LINES_FLIPLINEDEFS, u"&Flip Linedefs"), Cmd(IDM_LINES_FLIPSIDEDEFS, u"Flip &Sidedefs"),
           Cmd(IDM_LINES_SPLIT, u"Spli&t Linedefs"), Sep(), Cmd(IDM_LINES_MAKESINGLE, u"Make Si&ngle-Sided"),
           Cmd(IDM_LINES_MAKEDOUBLE, u"Make &Double-Sided"),
           Cmd(IDM_LINES_CURVE, u"Cur&ve Linedefs...", true), Sep(),
           Cmd(IDM_LINES_AUTOALIGN, u"&Autoalign Textures..."),
           Cmd(IDM_LINES_FIXMISSINGTEX, u"Fix &Missing Textures..."), Sep(),
           Cmd(IDM_EDIT_FOF, u"&Edit FOF...")}),
      Popup(
          IDP_SECTORS, u"&Sectors",
          {Cmd(IDM_SECTORS_JOIN, u"&Join"), Cmd(IDM_SECTORS_MERGE, u"&Merge"), Sep(),
           Popup(IDP_SECTORS_FLOORS, u"&Floors",
                 {Cmd(IDM_SECTORS_FLOOR_UP, u"&Increase Height by 8 Units"),
                  Cmd(IDM_SECTORS_FLOOR_DOWN, u"&Decrease Height by 8 Units"),
                  Cmd(IDM_SECTORS_FLOOR_GRADIENT, u"&Gradient")}),
           Popup(IDP_SECTORS_CEILINGS, u"&Ceilings",
                 {Cmd(IDM_SECTORS_CEIL_UP, u"&Increase Height by 8 Units"),
                  Cmd(IDM_SECTORS_CEIL_DOWN, u"&Decrease Height by 8 Units"),
                  Cmd(IDM_SECTORS_CEIL_GRADIENT, u"&Gradient")}),
           Popup(IDP_SECTORS_BRIGHTNESS, u"&Brightness",
                 {Cmd(IDM_SECTORS_LIGHT_UP, u"&Increase by 16 Units"),
                  Cmd(IDM_SECTORS_LIGHT_DOWN, u"&Decrease by 16 Units"),
                  Cmd(IDM_SECTORS_LIGHT_GRADIENT, u"&Gradient")}),
           Sep(),
           Popup(IDP_SECTORS_SETS, u"&Identical Sets",
                 {Cmd(IDM_SECTORS_FINDSET, u"&Find Set"), Cmd(IDM_SECTORS_MERGEALLSETS, u"Merge &All Sets"),
                  Cmd(IDM_SECTORS_MERGESELSETS, u"Merge Sets Within &Selection")}),
           Sep(), Cmd(IDM_SECTORS_RESOLVE, u"Resol&ve Components"),
           Cmd(IDM_SECTORS_REMOVEINTERIOR, u"&Remove Interior"), Sep(), Cmd(IDM_EDIT_FOF, u"&Edit FOFs...")}),
      Popup(IDP_VERTICES, u"&Vertices",
            {Cmd(IDM_VERTICES_STITCH, u"&Stitch"), Cmd(IDM_VERTICES_DELUNUSED, u"&Delete Unused")}),
      Popup(IDP_THINGS, u"&Things",
            {Cmd(IDM_THINGS_ROTATE_CW, u"Rotate 45\u00B0 &Clockwise"),
             Cmd(IDM_THINGS_ROTATE_ACW, u"Rotate 45\u00B0 &Anti-Clockwise"),
             Cmd(IDM_THINGS_ROTATE_MOUSE, u"Rotate to &Mouse"), Sep(),
             Cmd(IDM_THINGS_Z_UP, u"I&ncrease Height by 8 Units"),
             Cmd(IDM_THINGS_Z_DOWN, u"&Decrease Height by 8 Units"),
             Cmd(IDM_THINGS_Z_GRADIENT, u"&Gradient Height")}),
      Popup(IDP_TOOLS, u"T&ools",
            {Cmd(IDM_TOOLS_ERRORCHECK, u"&Check Map for Errors"),
             Cmd(IDM_TOOLS_MAPHEADER, u"Edit Map &Header..."), Cmd(IDM_TOOLS_MAPOPTIONS, u"Map &Options..."),
             Sep(), Cmd(IDM_TOOLS_OPTIONS, u"&Options...")}),
      Popup(IDP_WINDOW, u"&Window",
            {Cmd(IDM_WINDOW_CLOSE, u"C&lose"), Cmd(IDM_WINDOW_CLOSEALL, u"Close &All"), Sep(),
             Cmd(IDM_WINDOW_TILEHORIZONTAL, u"Tile &Horizontally"),
             Cmd(IDM_WINDOW_TILEVERTICAL, u"Tile &Vertically"), Cmd(IDM_WINDOW_CASCADE, u"&Cascade"),
             Cmd(IDM_WINDOW_ARRANGEICONS, u"&Arrange Icons")}),
      HelpPopup(),
  };
}

// Keeps only what makes sense without a map. The popups have the same numbers as in the map menu
// although their contents differ, so a number such as IDP_VIEW tells which popup it is but not
// which bar it belongs to.
std::vector<MENUENTRY> BuildNoMapMenu() {
  return {
      Popup(IDP_FILE, u"&File",
            {Cmd(IDM_FILE_NEW, u"&New..."), Cmd(IDM_FILE_OPEN, u"&Open..."), Sep(), Recent(), Sep(),
             Cmd(IDM_FILE_EXIT, u"E&xit")}),
      Popup(IDP_VIEW, u"&View", PanelToggles()),
      Popup(IDP_TOOLS, u"T&ools", {Cmd(IDM_TOOLS_OPTIONS, u"&Options...")}),
      HelpPopup(),
  };
}

// Pairs a command number with the number of its tooltip in the string table.
struct TooltipPair {
  int command;
  int string;
};

// No command occurs twice, so the order of the pairs does not matter. The IDM_TOOL commands at the
// end have tooltips here but no entry in either menu.
constexpr TooltipPair kTooltips[] = {
    {IDM_FILE_NEW, 80},          {IDM_FILE_OPEN, 82},
    {IDM_FILE_SAVE, 81},         {IDM_FILE_TEST, 357},
    {IDM_VIEW_MODE_MOVE, 186},   {IDM_VIEW_MODE_VERTICES, 183},
    {IDM_VIEW_MODE_LINES, 181},  {IDM_VIEW_MODE_SECTORS, 182},
    {IDM_VIEW_MODE_THINGS, 184}, {IDM_EDIT_FLIPH, 358},
    {IDM_EDIT_FLIPV, 359},       {IDM_EDIT_ROTATE, 360},
    {IDM_EDIT_RESIZE, 361},      {IDM_EDIT_SNAPTOGRID, 362},
    {IDM_VIEW_CENTREMAP, 365},   {IDM_EDIT_CUT, 83},
    {IDM_EDIT_COPY, 84},         {IDM_EDIT_PASTE, 85},
    {IDM_EDIT_FIND, 86},         {IDM_EDIT_REPLACE, 87},
    {IDM_VIEW_MODE_ANY, 180},    {IDM_LINES_FLIPLINEDEFS, 366},
    {IDM_LINES_SPLIT, 367},      {IDM_SECTORS_JOIN, 368},
    {IDM_SECTORS_MERGE, 369},    {IDM_EDIT_SNAPTOVERTICES, 363},
    {IDM_EDIT_PROPERTIES, 179},  {IDM_EDIT_SNAPTOLINES, 364},
    {IDM_TOOL_POINTER, 185},     {IDM_TOOL_INSERTLINES, 187},
    {IDM_TOOL_INSERTRECT, 188},  {IDM_TOOL_INSERTVERTEX, 189},
    {IDM_TOOL_INSERTTHING, 190},
};

// Counted in UTF-16 units, without the tab that precedes the shortcut.
constexpr size_t kMaxShortcutTextLength = 64;

}  // namespace

// The local static is built on the first call and lives until the program ends, so callers may
// keep the reference. Since entries are shared, anything that varies at run time has to be kept
// outside them.
const std::vector<MENUENTRY>& MapMenuTable() {
  static const std::vector<MENUENTRY> table = BuildMapMenu();
  return table;
}

const std::vector<MENUENTRY>& NoMapMenuTable() {
  static const std::vector<MENUENTRY> table = BuildNoMapMenu();
  return table;
}

std::u16string MenuTextWithShortcut(std::u16string_view text, int32_t shortcutCode) {
  // Without a tab, find gives npos and substr keeps the whole text. Cutting at the tab lets the
  // function be applied to its own result: "&Undo" with an old shortcut behind a tab becomes plain
  // "&Undo" when the code is 0.
  std::u16string result(text.substr(0, text.find(u'\t')));
  if (shortcutCode != 0) {
    std::u16string shortcut = GetShiftedShortcutText(shortcutCode);
    // Only ever shortened: resize on a shorter text would pad it with null characters.
    if (shortcut.size() > kMaxShortcutTextLength) shortcut.resize(kMaxShortcutTextLength);
    // A code whose name is empty adds no tab either, so the item does not end in a bare separator.
    if (!shortcut.empty()) result += u'\t' + shortcut;
  }
  return result;
}

// Looks the binding up on every call and stores nothing, so it has to be called again after the
// bindings change.
std::u16string MenuTextForCommand(std::u16string_view text, int command) {
  return MenuTextWithShortcut(text, GetKeycodeFromMenuID(command));
}

// "R&D" becomes "R&&D". Apply it once only, since a second pass would double the markers again.
std::u16string EscapeMnemonics(std::u16string_view text) {
  std::u16string result;
  result.reserve(text.size());
  for (char16_t c : text) {
    result += c;
    if (c == u'&') result += u'&';
  }
  return result;
}

// Expects numbers from 1 to kMaxRecentFiles. The third file gets "&3 " and the tenth "1&0 ", which
// puts the marker before the 0 because 1 is already the first file's mnemonic.
std::u16string RecentFileItemText(int number, const std::filesystem::path& path) {
  const std::u16string prefix = number == 10 ? std::u16string(u"1&0 ") : u"&" + IntToU16(number) + u" ";
  // Only the path is escaped; escaping the joined text would turn the prefix's own marker into a
  // visible "&".
  return prefix + EscapeMnemonics(PathToU16(path));
}

std::u16string WindowListItemText(int number, std::u16string_view title) {
  // From the tenth window on there is no marker: 9 gives "&9 " and 10 gives "10 ", unlike the
  // tenth recent file, which has the mnemonic 0.
  const std::u16string prefix = number <= 9 ? u"&" + IntToU16(number) + u" " : IntToU16(number) + u" ";
  return prefix + EscapeMnemonics(title);
}

int TooltipStringForCommand(int command) {
  // A linear search is enough for so short a table. No pair holds string 0, so a result of 0 can
  // only mean that the command was not found.
  for (const TooltipPair& t : kTooltips)
    if (t.command == command) return t.string;
  return 0;
}

}  // namespace tessaly
