/*
 * Keeps the keyboard shortcut bindings and turns key presses into menu commands and codes into
 * readable text. Codes travel from the command table's defaults into the config section, from
 * there into g_iShortcutCodes, and then into two sorted pair arrays that the lookups search. The
 * order of calls matters: fill in missing defaults, load the codes, then rebuild the pair arrays,
 * because changing a live code does not touch the arrays by itself. All of these tables are plain
 * globals shared by the functions here, with no locking.
 */
#include "config/keyboard.h"

#include <algorithm>

#include "foundation/messages.h"
#include "foundation/text.h"

namespace tessaly {

namespace {

// Short forms that let a table row read as a key combination. In C | 'C' the first is the Ctrl bit
// and the second is the letter key.
constexpr int32_t C = SKC_CTRL;
constexpr int32_t S = SKC_SHIFT;
constexpr int32_t A = SKC_ALT;

// Windows virtual-key numbers used by the defaults.
enum : int32_t {
  VK_BACK = 8,
  VK_RETURN = 13,
  VK_ESCAPE = 27,
  VK_SPACE = 32,
  VK_PRIOR = 33,
  VK_NEXT = 34,
  VK_END = 35,
  VK_HOME = 36,
  VK_LEFT = 37,
  VK_UP = 38,
  VK_RIGHT = 39,
  VK_DOWN = 40,
  VK_INSERT = 45,
  VK_DELETE = 46,
  VK_F2 = 113,
  VK_F3 = 114,
  VK_F4 = 115,
  VK_F5 = 116,
  VK_F8 = 119,
  VK_F12 = 123,
  VK_OEM_COMMA = 188,
  VK_OEM_2 = 191,
  VK_OEM_4 = 219,
  VK_OEM_6 = 221,
};

}  // namespace

// Rows must stay in the order of the SCK_ enum, which indexes both this table and
// g_iShortcutCodes. Letter keys are written as capital character literals because their
// virtual-key numbers equal those character codes. Two rows may share a default, as editfliph and
// editflipv do.
const std::array<SHORTCUTCOMMAND, kNumShortcuts> g_scShortcutCommands = {{
    {u"editquickmove", VK_SPACE, -1, 255},
    {u"zoomin", VK_WHEELUP, -1, 256},
    {u"zoomout", VK_WHEELDOWN, -1, 257},
    {u"editcenterview", C | VK_SPACE, 40036, 258},
    {u"editmove", 'M', 40017, 259},
    {u"editany", 'Z', 40054, 260},
    {u"editlines", 'L', 40019, 261},
    {u"editsectors", 'S', 40020, 262},
    {u"editvertices", 'V', 40018, 263},
    {u"editthings", 'T', 40021, 264},
    {u"edit3d", 'W', 40022, 0},
    {u"togglesnap", VK_OEM_2, 40034, 266},
    {u"fliplinedefs", 'F', 40057, 267},
    {u"flipsidedefs", 0, 40058, 268},
    {u"splitlinedefs", 'X', 40059, 269},
    {u"joinsector", 'J', 40065, 270},
    {u"mergesector", C | 'J', 40066, 271},
    {u"editundo", C | 'Z', 40045, 272},
    {u"editredo", C | 'Y', 40046, 273},
    {u"editfliph", VK_OEM_COMMA, 40027, 274},
    {u"editflipv", VK_OEM_COMMA, 40028, 275},
    {u"editcopy", C | 'C', 40048, 276},
    {u"editpaste", C | 'V', 40049, 277},
    {u"filesaveas", VK_F12, 40004, 278},
    {u"incfloor", VK_HOME, 40067, 279},
    {u"decfloor", VK_END, 40068, 280},
    {u"incceil", VK_NEXT, 40070, 281},
    {u"decceil", VK_PRIOR, 40071, 282},
    {u"inclight", C | VK_NEXT, 40073, 283},
    {u"declight", C | VK_PRIOR, 40074, 284},
    {u"incthingz", 0, 40086, 285},
    {u"decthingz", 0, 40087, 286},
    {u"snapselection", C | VK_RETURN, 40094, 287},
    {u"gradientfloors", 0, 40069, 288},
    {u"gradientceilings", 0, 40072, 289},
    {u"gradientbrightness", 0, 40075, 290},
    {u"drawsector", VK_INSERT, -1, 291},
    {u"drawrect", S | VK_INSERT, 51002, 292},
    {u"editcut", C | 'X', 40047, 293},
    {u"editdelete", VK_DELETE, 40025, 294},
    {u"cancel", VK_ESCAPE, 51000, 295},
    {u"gradientthingz", 0, 40088, 296},
    {u"editrotate", 'R', 40029, 297},
    {u"editresize", S | 'R', 40030, 298},
    {u"thingrotateacw", C | VK_OEM_COMMA, 40084, 299},
    {u"thingrotatecw", C | VK_OEM_COMMA, 40083, 300},
    {u"editselectall", C | 'A', 40052, 301},
    {u"editselectnone", C | 'D', 40032, 302},
    {u"editselectinvert", C | 'I', 40033, 303},
    {u"copyprops", C | S | 'C', 40063, 304},
    {u"pasteprops", C | S | 'V', 40064, 305},
    {u"gridinc", VK_OEM_6, 40096, 306},
    {u"griddec", VK_OEM_4, 40097, 307},
    {u"editfind", C | 'F', 40050, 308},
    {u"editreplace", C | 'H', 40051, 309},
    {u"filenew", C | 'N', 40001, 310},
    {u"fileopen", C | 'O', 40002, 311},
    {u"filesave", C | 'S', 40003, 312},
    {u"editoptions", VK_F2, 40037, 313},
    {u"thingsmouserotate", C | S | 'R', 40085, 314},
    {u"stitchvertices", 0, 40080, 315},
    {u"scrollup", VK_UP, -1, 316},
    {u"scrolldown", VK_DOWN, -1, 317},
    {u"scrollleft", VK_LEFT, -1, 318},
    {u"scrollright", VK_RIGHT, -1, 319},
    {u"filetest", VK_F8, 40010, 320},
    {u"quicktest", S | VK_F8, 45000, 321},
    {u"sectorsident", 0, 40123, 322},
    {u"editcenterviewsel", C | S | VK_SPACE, 40105, 323},
    {u"linesmakesingle", 0, 40119, 324},
    {u"linesmakedouble", 0, 40120, 325},
    {u"sectorsremoveinterior", 0, 40121, 326},
    {u"sectorsresolve", 0, 40131, 327},
    {u"backtrackdraw", VK_BACK, -1, 333},
    {u"selecttagdual", C | 'T', 40151, 354},
    {u"editfof", C | S | 'F', 40155, 375},
    {u"quickdrag", C | 'M', -1, 378},
    {u"quickfof", C | S | 'G', -1, 383},
    {u"options", VK_F5, 40135, 384},
    {u"errorchecker", VK_F4, 40134, 385},
    {u"properties", A | VK_RETURN, 40129, 386},
    {u"togglevxsnap", 0, 40103, 387},
    {u"togglelinesnap", 0, 40140, 388},
    {u"toggleautostitch", 0, 40035, 389},
    {u"editheader", C | VK_F2, 40142, 390},
    {u"fixmisstex", C | VK_F3, 40055, 393},
    {u"autoalign", VK_F3, 40056, 391},
    {u"delunusedvx", 0, 40081, 392},
    {u"editlock", C | 'L', 40161, 397},
}};

// Starts from the built-in defaults, so the codes are meaningful before any config is loaded. It
// must stay below the command table, which it reads while being initialised.
std::array<int32_t, kNumShortcuts> g_iShortcutCodes = [] {
  std::array<int32_t, kNumShortcuts> codes{};
  for (int i = 0; i < kNumShortcuts; ++i) codes[i] = g_scShortcutCommands[i].defaultCode;
  return codes;
}();

// Both arrays hold no valid pairs until UpdateAcceleratorFromOptions has run; until then each
// lookup reports no match.
std::array<KEYMENUPAIR, kNumShortcuts> g_kmpShortcutsSortKey{};
std::array<KEYMENUPAIR, kNumShortcuts> g_kmpShortcutsSortMenu{};
int g_iNumMenuShortcuts = 0;

namespace {

// Entries left at 0 make GetVirtualKeyText fall back to OwnKeyName, so a key needs an entry here
// only if its name comes from the string table.
std::array<uint16_t, 256> MakeVKToStringIndex() {
  std::array<uint16_t, 256> t{};
  t[0x11] = 334;  // Ctrl
  t[0x10] = 335;  // Shift
  t[0x12] = 336;  // Alt
  t[VK_BACK] = 337;
  t[VK_RETURN] = 338;
  t[9] = 339;  // Tab
  t[VK_ESCAPE] = 340;
  t[VK_SPACE] = 341;
  t[VK_DELETE] = 342;
  t[19] = 343;  // Pause
  t[20] = 344;  // Caps Lock
  t[VK_PRIOR] = 345;
  t[VK_NEXT] = 346;
  t[VK_END] = 347;
  t[VK_HOME] = 348;
  t[VK_LEFT] = 349;
  t[VK_UP] = 350;
  t[VK_RIGHT] = 351;
  t[VK_DOWN] = 352;
  t[VK_INSERT] = 353;
  return t;
}

// Names for the keys the string table does not name. There is no platform key-name
// lookup for Windows key numbers here, so these follow what a US layout shows.
std::u16string OwnKeyName(int vk) {
  // Digit and capital letter keys have the same numbers as their characters, so the code itself is
  // the name.
  if ((vk >= '0' && vk <= '9') || (vk >= 'A' && vk <= 'Z')) return std::u16string(1, char16_t(vk));
  // The function keys are consecutive from 0x70: key 116 (0x74) gives 116 - 112 + 1 = 5, hence
  // "F5". The range ends at F24.
  if (vk >= 0x70 && vk <= 0x87) {
    std::u16string name = u"F";
    name += IntToU16(vk - 0x70 + 1);
    return name;
  }
  if (vk >= 0x60 && vk <= 0x69) return u"Num " + std::u16string(1, char16_t(u'0' + vk - 0x60));
  switch (vk) {
    case 0x0C:
      return u"Clear";
    case 0x2C:
      return u"Print Screen";
    case 0x5B:
      return u"Left Windows";
    case 0x5C:
      return u"Right Windows";
    case 0x5D:
      return u"Application";
    case 0x6A:
      return u"Num *";
    case 0x6B:
      return u"Num +";
    case 0x6C:
      return u"Num Enter";
    case 0x6D:
      return u"Num -";
    case 0x6E:
      return u"Num .";
    case 0x6F:
      return u"Num /";
    case 0x90:
      return u"Num Lock";
    case 0x91:
      return u"Scroll Lock";
    case 0xBA:
      return u";";
    case 0xBB:
      return u"=";
    case 0xBC:
      return u",";
    case 0xBD:
      return u"-";
    case 0xBE:
      return u".";
    case 0xBF:
      return u"/";
    case 0xC0:
      return u"`";
    case 0xDB:
      return u"[";
    case 0xDC:
      return u"\\";
    case 0xDD:
      return u"]";
    case 0xDE:
      return u"'";
    case 0xE2:
      return u"\\";
    default:
      return u"";
  }
}

}  // namespace

std::array<uint16_t, 256> g_nVKToStringIndex = MakeVKToStringIndex();

void InitialiseKeyboard() { g_nVKToStringIndex = MakeVKToStringIndex(); }

// A stored 0 counts as existing, so a shortcut the user cleared does not get its default back on
// the next start.
void SetDefaultShortcuts(CONFIG* shortcuts) {
  if (!shortcuts) return;
  for (const SHORTCUTCOMMAND& c : g_scShortcutCommands)
    if (c.defaultCode != 0 && !ConfigNodeExists(shortcuts, c.key))
      ConfigSetInteger(shortcuts, c.key, c.defaultCode);
}

// Overwrites every live code. The pair arrays still hold the old bindings until
// UpdateAcceleratorFromOptions is called.
void LoadShortcutCodesFromOptions(const CONFIG* shortcuts) {
  for (int i = 0; i < kNumShortcuts; ++i)
    g_iShortcutCodes[i] = ConfigGetInteger(shortcuts, g_scShortcutCommands[i].key);
}

void StoreShortcutCodesToOptions(CONFIG* shortcuts) {
  if (!shortcuts) return;
  for (int i = 0; i < kNumShortcuts; ++i)
    ConfigSetInteger(shortcuts, g_scShortcutCommands[i].key, g_iShortcutCodes[i]);
}

void UpdateAcceleratorFromOptions() {
  int n = 0;
  for (int i = 0; i < kNumShortcuts; ++i) {
    const SHORTCUTCOMMAND& c = g_scShortcutCommands[i];
    // Commands without a menu id are left to the map window, and code 0 means unbound; a pair for
    // it would make code 0 match a command.
    if (c.menuId < 0 || g_iShortcutCodes[i] == 0) continue;
    g_kmpShortcutsSortKey[n] = {g_iShortcutCodes[i], static_cast<uint16_t>(c.menuId)};
    ++n;
  }
  g_iNumMenuShortcuts = n;
  // Copied before sorting, so both arrays hold the same n pairs. Entries past n may be left over
  // from an earlier, longer build and must not be read.
  std::copy_n(g_kmpShortcutsSortKey.begin(), n, g_kmpShortcutsSortMenu.begin());
  // The stable sort keeps table order among equal codes, which decides who wins a shared key: for
  // Ctrl+comma, thingrotateacw (40084) stays ahead of thingrotatecw (40083).
  std::stable_sort(g_kmpShortcutsSortKey.begin(), g_kmpShortcutsSortKey.begin() + n,
                   [](const KEYMENUPAIR& a, const KEYMENUPAIR& b) { return a.code < b.code; });
  std::stable_sort(g_kmpShortcutsSortMenu.begin(), g_kmpShortcutsSortMenu.begin() + n,
                   [](const KEYMENUPAIR& a, const KEYMENUPAIR& b) { return a.menuId < b.menuId; });
}

int32_t MakeShiftedKeyCode(int virtualKey, KeyModifiers modifiers) {
  // Masking keeps stray high bits of the key number from being read as modifiers. Ctrl+Space
  // becomes 0x20 | 0x20000 = 0x20020.
  int32_t code = virtualKey & SKC_KEYMASK;
  if (modifiers.shift) code |= SKC_SHIFT;
  if (modifiers.ctrl) code |= SKC_CTRL;
  if (modifiers.alt) code |= SKC_ALT;
  return code;
}

// Binary search for the first pair with exactly this code, modifiers included, so Z (0x5A) and
// Ctrl+Z (0x2005A) are separate bindings. When several commands share a code, the earliest in the
// command table is returned.
int GetMenuIDFromKeycode(int32_t code) {
  auto first = g_kmpShortcutsSortKey.begin(), last = first + g_iNumMenuShortcuts;
  auto it = std::lower_bound(first, last, code, [](const KEYMENUPAIR& p, int32_t c) { return p.code < c; });
  return it != last && it->code == code ? it->menuId : -1;
}

int32_t GetKeycodeFromMenuID(int menuId) {
  // Menu ids are stored in 16 bits, so nothing outside this range can match.
  if (menuId < 0 || menuId > 0xFFFF) return 0;
  auto first = g_kmpShortcutsSortMenu.begin(), last = first + g_iNumMenuShortcuts;
  auto it = std::lower_bound(first, last, menuId, [](const KEYMENUPAIR& p, int m) { return p.menuId < m; });
  return it != last && it->menuId == menuId ? it->code : 0;
}

int BespokeAcceleratorCommand(const KeyPress& press) {
  if (!press.keyDown) return -1;
  int menuId = GetMenuIDFromKeycode(MakeShiftedKeyCode(press.virtualKey, press.modifiers));
  // Keys bound only to commands with menu id -1, such as Space by default, are absent from the
  // lookup and end here, unconsumed.
  if (menuId < 0 || !press.haveMdiClient) return -1;
  // Shift alone still counts as a plain key, since it is part of ordinary typing. Outside the map
  // area Shift+F8 is therefore ignored, while Ctrl+S still gives 40003.
  if (!press.inMdiClient && !press.modifiers.ctrl && !press.modifiers.alt) return -1;
  return menuId;
}

// The range runs from 33 to 40: Page Up, Page Down, End, Home and the four arrows.
bool IsExtendedVirtualKey(int virtualKey) {
  return (virtualKey >= VK_PRIOR && virtualKey <= VK_DOWN) || virtualKey == VK_INSERT ||
         virtualKey == VK_DELETE;
}

uint16_t ShiftedKeycodeToHotkey(int32_t code) {
  int vk = code & SKC_KEYMASK;
  // The wheel pseudo-keys (4008 and 4009) stop here, as they cannot be expressed in the low byte.
  if (vk == 0 || vk > 0xFF) return 0;
  unsigned flags = 0;
  if (code & SKC_SHIFT) flags |= 1;
  if (code & SKC_CTRL) flags |= 2;
  if (code & SKC_ALT) flags |= 4;
  if (IsExtendedVirtualKey(vk)) flags |= 8;
  // Ctrl+Delete: key 0x2E with flags 2 | 8 = 0x0A gives 0x0A2E.
  return static_cast<uint16_t>(vk | (flags << 8));
}

int32_t HotkeyToShiftedKeycode(uint16_t hotkey) {
  int vk = hotkey & 0xFF;
  if (vk == 0) return 0;
  unsigned flags = hotkey >> 8;
  // The braces fill shift, ctrl and alt in the order KeyModifiers declares them. 0x0A2E turns back
  // into 0x2002E; flag 8 is recomputed from the key when converting the other way.
  return MakeShiftedKeyCode(vk, {(flags & 1) != 0, (flags & 2) != 0, (flags & 4) != 0});
}

std::u16string GetVirtualKeyText(int32_t code) {
  int vk = code & SKC_KEYMASK;
  // The wheel codes are above 0xFF, so they have to be handled before the range check below, which
  // also protects the 256-entry index.
  if (vk == VK_WHEELUP) return LoadStringFromTable(247);
  if (vk == VK_WHEELDOWN) return LoadStringFromTable(248);
  // Codes come from "tessaly.cfg": anything past the byte-sized key numbers has no name.
  if (vk > 0xFF) return u"";
  if (g_nVKToStringIndex[vk] != 0) return LoadStringFromTable(g_nVKToStringIndex[vk]);
  return OwnKeyName(vk);
}

// Code 0 gives an empty string, so an unbound command shows no text. A modifier with an unnamed
// key leaves a trailing "+".
std::u16string GetShiftedShortcutText(int32_t code) {
  std::u16string text;
  if (code & SKC_CTRL) text += LoadStringFromTable(334) + u"+";
  if (code & SKC_ALT) text += LoadStringFromTable(336) + u"+";
  if (code & SKC_SHIFT) text += LoadStringFromTable(335) + u"+";
  return text + GetVirtualKeyText(code);
}

}  // namespace tessaly
