// The command table's texts: shortcuts after a tab, recent files and windows shown as named.
#include "frame/commands.h"

#include <gtest/gtest.h>

#include <set>

#include "config/keyboard.h"
#include "foundation/messages.h"
#include "foundation/text.h"

namespace tessaly {
namespace {

// The expected texts show how a code is built: 131150 is 2 * 65536 + 78, and 78 is the character
// code of N, hence Ctrl+N. In the same way 196675 is 3 * 65536 + 67, which gives Ctrl+Shift+C, and
// 0 stands for no shortcut.
TEST(MenuTexts, TheShortcutFollowsATabAndGoesWhenTheBindingGoes) {
  struct Case {
    const char16_t* text;
    int32_t code;
    const char16_t* expected;
  };
  // Rows whose text already holds a tab check that the old shortcut is replaced, not added to:
  // Ctrl+X gives way to Ctrl+Shift+C.
  const Case cases[] = {
      {u"&New...", 131150, u"&New...\tCtrl+N"},
      {u"&New...\tCtrl+N", 0, u"&New..."},  // a removed shortcut leaves the menu too
      {u"&Undo Draw\tCtrl+Z", 131162, u"&Undo Draw\tCtrl+Z"},
      {u"&Copy Properties\tCtrl+X", 196675, u"&Copy Properties\tCtrl+Shift+C"},
      {u"&Properties", 262157, u"&Properties\tAlt+Enter"},
      {u"Snap to Grid A&utomatically", 191, u"Snap to Grid A&utomatically\t/"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(U16ToUtf8(c.text));
    EXPECT_EQ(MenuTextWithShortcut(c.text, c.code), c.expected);
  }
}

// A single ampersand marks the mnemonic, so those in names are doubled. The number gets its own:
// entry 10 puts it before the 0, and window 12 has none.
TEST(MenuTexts, FileNamesAndTitlesAreShownAsTheyAre) {
  EXPECT_EQ(EscapeMnemonics(u"R&D maps/a&&b.wad"), u"R&&D maps/a&&&&b.wad");
  EXPECT_EQ(RecentFileItemText(1, "/maps/tom&jerry.wad"), u"&1 /maps/tom&&jerry.wad");
  EXPECT_EQ(RecentFileItemText(9, "/x.wad"), u"&9 /x.wad");
  EXPECT_EQ(RecentFileItemText(10, "/x.wad"), u"1&0 /x.wad");
  EXPECT_EQ(WindowListItemText(3, u"a&b.wad - MAP01"), u"&3 a&&b.wad - MAP01");
  EXPECT_EQ(WindowListItemText(12, u"c.wad - MAP12"), u"12 c.wad - MAP12");
}

TEST(MenuTables, EveryCommandAppearsOnceInEachBarAndEveryPopupIsNamed) {
  for (const std::vector<MENUENTRY>* bar : {&MapMenuTable(), &NoMapMenuTable()}) {
    // A multiset keeps repeats, so a command listed twice can be counted after the walk.
    std::multiset<int> commands;
    std::set<int> popups;
    std::vector<const MENUENTRY*> pending;
    for (const MENUENTRY& e : *bar) pending.push_back(&e);
    while (!pending.empty()) {
      const MENUENTRY* e = pending.back();
      pending.pop_back();
      if (e->kind == MenuEntryKind::Popup) {
        // insert reports false for an id already seen, so two popups with one id fail here.
        EXPECT_TRUE(popups.insert(e->id).second) << e->id;
        for (const MENUENTRY& child : e->children) pending.push_back(&child);
      } else if (e->kind != MenuEntryKind::Separator) {
        commands.insert(e->id);
        EXPECT_FALSE(e->text.empty());
      }
    }
    // Erasing by key removes all copies of this id at once.
    commands.erase(IDM_EDIT_FOF);  // Lines and Sectors both edit FOFs
    for (int id : commands) EXPECT_EQ(commands.count(id), 1u) << id;
  }
}

TEST(MenuTables, TooltipsOfTheToolbar) {
  EXPECT_EQ(LoadStringFromTable(TooltipStringForCommand(IDM_FILE_NEW)), u"New Map");
  EXPECT_EQ(LoadStringFromTable(TooltipStringForCommand(IDM_TOOL_INSERTTHING)), u"Insert Thing");
  EXPECT_EQ(LoadStringFromTable(TooltipStringForCommand(IDM_EDIT_SNAPTOLINES)),
            u"Snap to Lines Automatically");
  // Zero means that the command has no tooltip string.
  EXPECT_EQ(TooltipStringForCommand(IDM_EDIT_UNDO), 0) << "the window's caption instead";
  EXPECT_EQ(TooltipStringForCommand(IDM_HELP_ABOUT), 0);
}

}  // namespace
}  // namespace tessaly
