// Keyboard shortcuts: the command list with its default keys, the live table of
// codes, the key-to-command lookups and the display names of keys.
//
// A shifted key code is a Windows virtual-key code in the low 16 bits plus the
// modifier bits below; the codes stay in that numbering because they are stored in
// "tessaly.cfg". The user interface maps its own key events to these codes.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "foundation/config.h"

namespace tessaly {

constexpr int32_t SKC_SHIFT = 0x10000;
constexpr int32_t SKC_CTRL = 0x20000;
constexpr int32_t SKC_ALT = 0x40000;
constexpr int32_t SKC_KEYMASK = 0xFFFF;

// Pseudo-keys for the mouse wheel.
constexpr int32_t VK_WHEELUP = 4008;
constexpr int32_t VK_WHEELDOWN = 4009;

constexpr int kNumShortcuts = 89;

// Indices into the command table and g_iShortcutCodes.
enum : int {
  SCK_EDITQUICKMOVE,
  SCK_ZOOMIN,
  SCK_ZOOMOUT,
  SCK_EDITCENTERVIEW,
  SCK_EDITMOVE,
  SCK_EDITANY,
  SCK_EDITLINES,
  SCK_EDITSECTORS,
  SCK_EDITVERTICES,
  SCK_EDITTHINGS,
  SCK_EDIT3D,
  SCK_TOGGLESNAP,
  SCK_FLIPLINEDEFS,
  SCK_FLIPSIDEDEFS,
  SCK_SPLITLINEDEFS,
  SCK_JOINSECTOR,
  SCK_MERGESECTOR,
  SCK_EDITUNDO,
  SCK_EDITREDO,
  SCK_EDITFLIPH,
  SCK_EDITFLIPV,
  SCK_EDITCOPY,
  SCK_EDITPASTE,
  SCK_FILESAVEAS,
  SCK_INCFLOOR,
  SCK_DECFLOOR,
  SCK_INCCEIL,
  SCK_DECCEIL,
  SCK_INCLIGHT,
  SCK_DECLIGHT,
  SCK_INCTHINGZ,
  SCK_DECTHINGZ,
  SCK_SNAPSELECTION,
  SCK_GRADIENTFLOORS,
  SCK_GRADIENTCEILINGS,
  SCK_GRADIENTBRIGHTNESS,
  SCK_DRAWSECTOR,
  SCK_DRAWRECT,
  SCK_EDITCUT,
  SCK_EDITDELETE,
  SCK_CANCEL,
  SCK_GRADIENTTHINGZ,
  SCK_EDITROTATE,
  SCK_EDITRESIZE,
  SCK_THINGROTATEACW,
  SCK_THINGROTATECW,
  SCK_EDITSELECTALL,
  SCK_EDITSELECTNONE,
  SCK_EDITSELECTINVERT,
  SCK_COPYPROPS,
  SCK_PASTEPROPS,
  SCK_GRIDINC,
  SCK_GRIDDEC,
  SCK_EDITFIND,
  SCK_EDITREPLACE,
  SCK_FILENEW,
  SCK_FILEOPEN,
  SCK_FILESAVE,
  SCK_EDITOPTIONS,
  SCK_THINGSMOUSEROTATE,
  SCK_STITCHVERTICES,
  SCK_SCROLLUP,
  SCK_SCROLLDOWN,
  SCK_SCROLLLEFT,
  SCK_SCROLLRIGHT,
  SCK_FILETEST,
  SCK_QUICKTEST,
  SCK_SECTORSIDENT,
  SCK_EDITCENTERVIEWSEL,
  SCK_LINESMAKESINGLE,
  SCK_LINESMAKEDOUBLE,
  SCK_SECTORSREMOVEINTERIOR,
  SCK_SECTORSRESOLVE,
  SCK_BACKTRACKDRAW,
  SCK_SELECTTAGDUAL,
  SCK_EDITFOF,
  SCK_QUICKDRAG,
  SCK_QUICKFOF,
  SCK_OPTIONS,
  SCK_ERRORCHECKER,
  SCK_PROPERTIES,
  SCK_TOGGLEVXSNAP,
  SCK_TOGGLELINESNAP,
  SCK_TOGGLEAUTOSTITCH,
  SCK_EDITHEADER,
  SCK_FIXMISSTEX,
  SCK_AUTOALIGN,
  SCK_DELUNUSEDVX,
  SCK_EDITLOCK,
};

struct SHORTCUTCOMMAND {
  const char16_t* key;  // name in the "shortcuts" section
  int32_t defaultCode;  // 0: no default binding
  int menuId;           // -1: the map window handles the key itself
  int label;            // string-table number; 0: not listed in the shortcut editor
};

extern const std::array<SHORTCUTCOMMAND, kNumShortcuts> g_scShortcutCommands;

// The live bindings, in command order.
extern std::array<int32_t, kNumShortcuts> g_iShortcutCodes;

struct KEYMENUPAIR {
  int32_t code;
  uint16_t menuId;
};
// The same pairs sorted by code and by menu command; g_iNumMenuShortcuts are valid.
extern std::array<KEYMENUPAIR, kNumShortcuts> g_kmpShortcutsSortKey;
extern std::array<KEYMENUPAIR, kNumShortcuts> g_kmpShortcutsSortMenu;
extern int g_iNumMenuShortcuts;

// String number of each virtual key's name (0-255); 0 for keys without one.
extern std::array<uint16_t, 256> g_nVKToStringIndex;

// Fills g_nVKToStringIndex (it is also filled before main, so this only resets it).
void InitialiseKeyboard();

// Stores each command's default under its key when the key is missing; commands
// without a default get no key. Existing values are left alone.
void SetDefaultShortcuts(CONFIG* shortcuts);
// Reads every command's code from the section into g_iShortcutCodes (missing: 0).
void LoadShortcutCodesFromOptions(const CONFIG* shortcuts);
// Writes every live code, zeros included, so a cleared binding stays cleared.
void StoreShortcutCodesToOptions(CONFIG* shortcuts);

// Rebuilds both lookup tables from g_iShortcutCodes: one pair per command that has
// a menu command and a nonzero code.
void UpdateAcceleratorFromOptions();

struct KeyModifiers {
  bool shift = false;
  bool ctrl = false;
  bool alt = false;
};

// The virtual key plus the bits of the given modifiers.
int32_t MakeShiftedKeyCode(int virtualKey, KeyModifiers modifiers);

// The menu command bound to the code, or -1.
int GetMenuIDFromKeycode(int32_t code);
// The code bound to the menu command, or 0.
int32_t GetKeycodeFromMenuID(int menuId);

// What the application-wide key translation needs to know about one key message.
struct KeyPress {
  bool keyDown = false;  // a key-down or system-key-down message
  int virtualKey = 0;
  KeyModifiers modifiers;
  bool haveMdiClient = false;
  bool inMdiClient = false;  // the message's window is the MDI client or inside it
};
// The menu command the frame should run for this key press, or -1 when the press
// is not consumed. Plain keys count only inside the map windows' area, so typing
// into panels and dialogues is left alone; Ctrl or Alt combinations work anywhere.
int BespokeAcceleratorCommand(const KeyPress& press);

// Hot-key control value: low byte the virtual key, next byte Shift 1, Ctrl 2,
// Alt 4, extended key 8. Codes whose key does not fit a byte give 0.
bool IsExtendedVirtualKey(int virtualKey);
uint16_t ShiftedKeycodeToHotkey(int32_t code);
// The extended-key flag is dropped; a value without a key gives 0.
int32_t HotkeyToShiftedKeycode(uint16_t hotkey);

// The key's display name (modifiers ignored); empty for keys with no name.
std::u16string GetVirtualKeyText(int32_t code);
// The modifiers in the order Ctrl, Alt, Shift, each followed by "+", then the key.
std::u16string GetShiftedShortcutText(int32_t code);

}  // namespace tessaly
