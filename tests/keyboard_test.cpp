/*
 * Checks the shortcut table, the lookups built from it, and the conversions between key codes,
 * hot-key words and display text. A key code is one integer: the key in the low 16 bits, with
 * Shift, Ctrl and Alt added above it. The Shortcuts tests share global state: g_iShortcutCodes
 * holds the live codes, and UpdateAcceleratorFromOptions rebuilds the sorted lookups from it, so a
 * changed code shows up in a lookup only after that call. The ShortcutCodes tests work on plain
 * values or the key-name table and need no fixture.
 */
#include "config/keyboard.h"

#include <gtest/gtest.h>

#include <set>

#include "foundation/config.h"
#include "foundation/messages.h"
#include "foundation/text.h"

using namespace tessaly;

namespace {

// Puts the defaults into the live table and the lookups, and restores them after.
class Shortcuts : public ::testing::Test {
 protected:
  // The live table is global, so it is reset both before and after a test: one that rebinds a
  // command cannot affect those that run later, whatever their order.
  void SetUp() override { UseDefaults(); }
  void TearDown() override { UseDefaults(); }
  static void UseDefaults() {
    // The live codes must be filled before UpdateAcceleratorFromOptions runs, because the lookups
    // are built from them.
    for (int i = 0; i < kNumShortcuts; ++i) g_iShortcutCodes[i] = g_scShortcutCommands[i].defaultCode;
    UpdateAcceleratorFromOptions();
  }
};

int IndexOf(const char16_t* key) {
  // Wrapping the table's key in a string view makes == compare the characters; comparing the two
  // pointers would test addresses instead.
  for (int i = 0; i < kNumShortcuts; ++i)
    if (std::u16string_view(g_scShortcutCommands[i].key) == key) return i;
  return -1;
}

}  // namespace

TEST_F(Shortcuts, CommandTableHoldsUniqueKeysCommandsAndLabelsFromTheStringTable) {
  std::set<std::u16string> keys;
  std::set<int> menus, labels;
  for (int i = 0; i < kNumShortcuts; ++i) {
    const SHORTCUTCOMMAND& c = g_scShortcutCommands[i];
    SCOPED_TRACE(U16ToUtf8(c.key));
    EXPECT_TRUE(keys.insert(c.key).second);
    // A negative menuId marks a command without a menu entry. Several commands may carry it, so
    // only real ids have to be unique.
    if (c.menuId >= 0) {
      EXPECT_TRUE(menus.insert(c.menuId).second);
    }
    // This command has no label. Its 0 stays out of the label set and is not looked up in the
    // string table.
    if (i == SCK_EDIT3D) {
      EXPECT_EQ(c.label, 0);
    } else {
      EXPECT_TRUE(labels.insert(c.label).second);
      EXPECT_FALSE(LoadStringFromTable(c.label).empty());
    }
  }
  // The SCK_ constants index the same table as the loop above, so a row inserted or moved without
  // its constant would bind a code to the wrong command. These three keys spot-check that
  // agreement.
  EXPECT_EQ(IndexOf(u"editlock"), SCK_EDITLOCK);
  EXPECT_EQ(IndexOf(u"backtrackdraw"), SCK_BACKTRACKDRAW);
  EXPECT_EQ(IndexOf(u"autoalign"), SCK_AUTOALIGN);
}

// The codes are spelled out as numbers because they are what a configuration stores. For example,
// 131162 is 131072 (Ctrl) + 90 ('Z'), and 196675 is 65536 (Shift) + 131072 (Ctrl) + 67 ('C').
TEST_F(Shortcuts, DefaultCodesAreTheDocumentedNumbers) {
  struct Case {
    const char16_t* key;
    int32_t code;
  } cases[] = {
      {u"editquickmove", 32},
      {u"editcenterview", 131104},
      {u"editmove", 77},
      {u"edit3d", 87},
      {u"togglesnap", 191},
      {u"mergesector", 131146},
      {u"editundo", 131162},
      {u"editfliph", 188},
      {u"editflipv", 188},
      {u"filesaveas", 123},
      {u"incceil", 34},
      {u"decceil", 33},
      {u"inclight", 131106},
      {u"snapselection", 131085},
      {u"drawrect", 65581},
      {u"editdelete", 46},
      {u"cancel", 27},
      {u"editresize", 65618},
      {u"thingrotateacw", 131260},
      {u"thingrotatecw", 131260},
      {u"copyprops", 196675},
      {u"gridinc", 221},
      {u"griddec", 219},
      {u"editcenterviewsel", 196640},
      {u"scrollleft", 37},
      {u"quicktest", 65655},
      {u"backtrackdraw", 8},
      {u"properties", 262157},
      {u"editheader", 131185},
      {u"fixmisstex", 131186},
      {u"zoomin", 4008},
      {u"zoomout", 4009},
      {u"flipsidedefs", 0},
      {u"delunusedvx", 0},
      {u"editlock", 131148},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(U16ToUtf8(c.key));
    int i = IndexOf(c.key);
    // IndexOf gives -1 for an unknown key, so the test has to stop here before that value is used
    // as an index.
    ASSERT_GE(i, 0);
    EXPECT_EQ(g_scShortcutCommands[i].defaultCode, c.code);
  }
}

TEST_F(Shortcuts, DefaultsAreStoredOnlyWhereMissingAndNeverForUnboundCommands) {
  ConfigPtr section = ConfigCreate();
  // 70 differs from the default of 77, so an overwritten entry would be noticed.
  ConfigSetInteger(section.get(), u"editmove", 70);
  SetDefaultShortcuts(section.get());
  EXPECT_EQ(ConfigGetInteger(section.get(), u"editmove"), 70);
  EXPECT_EQ(ConfigGetInteger(section.get(), u"editundo"), 131162);
  // A default of 0 means unbound, and such a command gets no entry at all rather than an entry
  // holding 0.
  EXPECT_FALSE(ConfigNodeExists(section.get(), u"flipsidedefs"));
  EXPECT_FALSE(ConfigNodeExists(section.get(), u"stitchvertices"));
}

TEST_F(Shortcuts, LookupsHoldOnlyBoundCommandsThatHaveAMenuCommand) {
  int expected = 0;
  // The whole condition is evaluated before the addition, so each row adds 1 if it has both a menu
  // command and a default code, and 0 otherwise.
  for (const SHORTCUTCOMMAND& c : g_scShortcutCommands) expected += c.menuId >= 0 && c.defaultCode != 0;
  EXPECT_EQ(g_iNumMenuShortcuts, expected);

  // The result is -1 both for a code that nothing uses and for one whose command has no menu id,
  // so a caller cannot tell the two apart.
  struct Case {
    int32_t code;
    int menu;
  } byCode[] = {
      {32, -1},                               // Pan: the map window handles it
      {131104, 40036},                        // Ctrl+Space
      {'M', 40017},    {'M' | SKC_CTRL, -1},  // quick drag has no menu command
      {38, -1},                               // scrolling
      {131162, 40045}, {65655, 45000},       {0, -1}, {'Q', -1},
  };
  for (const Case& c : byCode) {
    SCOPED_TRACE(c.code);
    EXPECT_EQ(GetMenuIDFromKeycode(c.code), c.menu);
  }
  // Two commands share the comma and Ctrl+comma: either may answer.
  EXPECT_TRUE(GetMenuIDFromKeycode(188) == 40027 || GetMenuIDFromKeycode(188) == 40028);
  EXPECT_TRUE(GetMenuIDFromKeycode(131260) == 40083 || GetMenuIDFromKeycode(131260) == 40084);

  // The round trip is checked from menu id to code because menu ids are unique. The other
  // direction would be ambiguous for codes that two commands share, such as 188.
  for (int i = 0; i < g_iNumMenuShortcuts; ++i) {
    const KEYMENUPAIR& p = g_kmpShortcutsSortMenu[i];
    EXPECT_EQ(GetKeycodeFromMenuID(p.menuId), p.code);
  }
  EXPECT_EQ(GetKeycodeFromMenuID(40058), 0);  // flip sidedefs: unbound
  EXPECT_EQ(GetKeycodeFromMenuID(12345), 0);
  // -1 must not find a command without a menu entry, even though its code may be set.
  EXPECT_EQ(GetKeycodeFromMenuID(-1), 0);
}

TEST_F(Shortcuts, ACodeOfZeroRemovesTheCommandFromTheLookups) {
  // Unbinds one command and binds another that has no default, so a single rebuild has to both
  // drop an entry and add one.
  g_iShortcutCodes[SCK_EDITUNDO] = 0;
  g_iShortcutCodes[SCK_FLIPSIDEDEFS] = 'Q';
  UpdateAcceleratorFromOptions();
  EXPECT_EQ(GetMenuIDFromKeycode(131162), -1);
  EXPECT_EQ(GetKeycodeFromMenuID(40045), 0);
  EXPECT_EQ(GetMenuIDFromKeycode('Q'), 40058);
  // A zero left in the key-sorted lookup would let key code 0 match an unbound command.
  for (int i = 0; i < g_iNumMenuShortcuts; ++i) EXPECT_NE(g_kmpShortcutsSortKey[i].code, 0);
}

TEST_F(Shortcuts, ShortcutCodesLoadAndStoreThroughTheSection) {
  ConfigPtr section = ConfigCreate();
  ConfigSetInteger(section.get(), u"editmove", 70);
  LoadShortcutCodesFromOptions(section.get());
  EXPECT_EQ(g_iShortcutCodes[SCK_EDITMOVE], 70);
  // The fixture had set this code to 131162. Loading replaces it with 0 because the section has no
  // such entry, so defaults have to be put into the section before loading if they are wanted.
  EXPECT_EQ(g_iShortcutCodes[SCK_EDITUNDO], 0);
  ConfigPtr out = ConfigCreate();
  StoreShortcutCodesToOptions(out.get());
  // Storing writes an entry for each command, including those whose code is 0, which is why
  // editundo exists in the output.
  EXPECT_EQ(ConfigEntries(out.get()).size(), size_t(kNumShortcuts));
  EXPECT_EQ(ConfigGetInteger(out.get(), u"editmove"), 70);
  EXPECT_TRUE(ConfigNodeExists(out.get(), u"editundo"));
}

TEST_F(Shortcuts, KeyPressesRunCommandsInMapWindowsAndCombinationsEverywhere) {
  // The modifier flags are in the order Shift, Ctrl, Alt.
  const KeyModifiers none, ctrl{false, true, false}, alt{false, false, true};
  // The last two flags of a press say whether there is an MDI client and whether the map window
  // has the key. Without the latter a plain key is left to the control being typed into, so M
  // gives -1 in a panel, while Ctrl+Z still gives 40045.
  struct Case {
    const char* name;
    KeyPress press;
    int command;
  } cases[] = {
      {"Ctrl+Z in the map window", {true, 'Z', ctrl, true, true}, 40045},
      {"Ctrl+Z in a panel's edit box", {true, 'Z', ctrl, true, false}, 40045},
      {"M typed into a panel", {true, 'M', none, true, false}, -1},
      {"M in the map window", {true, 'M', none, true, true}, 40017},
      {"Alt+Enter in a panel", {true, 13, alt, true, false}, 40129},
      {"key release", {false, 'M', none, true, true}, -1},
      {"no MDI client", {true, 'Z', ctrl, false, false}, -1},
      {"unbound key", {true, 'Q', none, true, true}, -1},
      {"pan key is the map window's own", {true, 32, none, true, true}, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(BespokeAcceleratorCommand(c.press), c.command);
  }
}

TEST(ShortcutCodes, ModifiersAddTheirBits) {
  EXPECT_EQ(MakeShiftedKeyCode('C', {true, true, false}), 196675);
  EXPECT_EQ(MakeShiftedKeyCode(13, {false, false, true}), 262157);
  EXPECT_EQ(MakeShiftedKeyCode(45, {true, false, false}), 65581);
  // With no modifiers the code comes back unchanged, which also holds for the wheel codes that lie
  // above the byte range of real keys.
  EXPECT_EQ(MakeShiftedKeyCode(4008, {}), 4008);
}

// A hot-key word holds the key in its low byte and flags in its high byte: 1 Shift, 2 Ctrl, 4 Alt,
// 8 extended key. Ctrl+Page Down is therefore 0x22 with 0x0A (8 + 2) above it. The extended flag
// is dropped on the way back, and a key that does not fit in one byte gives 0.
TEST(ShortcutCodes, HotkeyValuesCarryModifiersAndTheExtendedFlag) {
  struct Case {
    int32_t code;
    uint16_t hotkey;
    int32_t back;
  } cases[] = {
      {196675, 0x0343, 196675},         // Ctrl+Shift+C
      {46, 0x082E, 46},                 // Delete is an extended key
      {131106, 0x0A22, 131106},         // Ctrl+Page Down
      {262157, 0x040D, 262157},         // Alt+Enter
      {45 | SKC_SHIFT, 0x092D, 65581},  // Shift+Insert
      {4008, 0, 0},                     // the wheel has no hot-key form
      {0x1234 | SKC_CTRL, 0, 0},
      {0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    EXPECT_EQ(ShiftedKeycodeToHotkey(c.code), c.hotkey);
    EXPECT_EQ(HotkeyToShiftedKeycode(c.hotkey), c.back);
  }
  EXPECT_EQ(HotkeyToShiftedKeycode(0x0300), 0);  // modifiers without a key
}

TEST(ShortcutCodes, TextsNameModifiersInOrderThenTheKey) {
  // Modifier names come from the bits alone and stay even when the key has no name. In -1 all bits
  // are set, so all three prefixes appear, followed by nothing.
  struct Case {
    int32_t code;
    std::u16string text;
  } cases[] = {
      {196675, u"Ctrl+Shift+C"},
      {4008, u"Wheel Up"},
      {4009 | SKC_CTRL, u"Ctrl+Wheel Down"},
      {262157, u"Alt+Enter"},
      {0x70 | SKC_CTRL | SKC_ALT | SKC_SHIFT, u"Ctrl+Alt+Shift+F1"},
      {0x7B, u"F12"},
      {0x87, u"F24"},
      {'7', u"7"},
      {32, u"Space"},
      {46, u"Del"},
      {33, u"Page Up"},
      {37, u"Left Arrow"},
      {8, u"Backspace"},
      {0x11, u"Ctrl"},
      {191, u"/"},
      {188 | SKC_CTRL, u"Ctrl+,"},
      {219, u"["},
      {221, u"]"},
      {0x60, u"Num 0"},
      {0x6A, u"Num *"},
      {0xFF, u""},
      // Codes read from the file may hold any number: keys past the table have no name.
      {0x1234, u""},
      {0xFFFF | SKC_CTRL, u"Ctrl+"},
      {-1, u"Ctrl+Alt+Shift+"},
      {0, u""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    EXPECT_EQ(GetShiftedShortcutText(c.code), c.text);
  }
}

TEST(ShortcutCodes, InitialisingTheKeyboardRestoresTheKeyNames) {
  const std::u16string del = GetVirtualKeyText(46);
  // Makes sure the table was filled to begin with; otherwise the comparison after the rebuild
  // could succeed on two empty strings.
  ASSERT_EQ(del, u"Del");
  // Wipes the shared key-name index so that the names found below can only come from
  // InitialiseKeyboard.
  g_nVKToStringIndex.fill(0);
  InitialiseKeyboard();
  EXPECT_EQ(GetVirtualKeyText(46), del);
  EXPECT_EQ(GetVirtualKeyText(46 | SKC_CTRL), del) << "modifiers are not part of the name";
}
