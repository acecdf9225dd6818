/*
 * Drives the editor's main configuration through its life cycle: load the file or start from
 * defaults, work on the live tree, then unload, which writes the tree back and destroys it.
 * Loading fills the global g_lpcfgMain and the live copies g_rendopts and g_iShortcutCodes, so a
 * test has to load before it touches any of them. To see what was saved, a test parses the file
 * afresh with ConfigLoad, reads its bytes, or loads a second time. Message boxes and file choosers
 * go to a scripted host, whose record shows whether the user was told of a failure. The
 * nodebuilder search at the end takes its folder and search path as arguments and needs no
 * configuration.
 */
#include "config/options.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>
#include <variant>

#include "config/keyboard.h"
#include "config/mapconfig.h"
#include "foundation/config.h"
#include "foundation/host.h"
#include "foundation/messages.h"
#include "foundation/text.h"
#include "support/fixtures.h"
#include "support/options_env.h"
#include "support/scripted_host.h"

using namespace tessaly;
using namespace tessaly::test;
namespace fs = std::filesystem;

namespace {

// The entry at a "section/sub/key" path, or null.
const CONFIG* Lookup(const CONFIG* root, std::string_view path) {
  const CONFIG* section = root;
  while (section) {
    // Each pass takes one name off the front. For "palette/CLR_GRID" the first pass descends into
    // "palette" and leaves "CLR_GRID"; the second finds no slash, so substr(0, npos) is the whole
    // rest and names the entry itself. A null section ends the loop, so a path through an absent
    // section gives null.
    size_t slash = path.find('/');
    std::u16string name = AnsiToU16(path.substr(0, slash));
    if (slash == std::string_view::npos) return ConfigFindEntry(section, name);
    section = ConfigGetSubsection(section, name);
    path = path.substr(slash + 1);
  }
  return nullptr;
}

using Value = std::variant<int32_t, std::u16string>;

// The alternative held by the variant also fixes the kind the entry must have, so an integer
// stored as a string fails even if its text looks right.
struct Expected {
  const char* path;
  Value value;
};

// The defaults every fresh configuration must hold, from the list of settings.
const Expected kDefaults[] = {
    {"type", u"ZEPH Tessaly Configuration"},
    {"vertexsize", 4},
    {"indicatorsize", 5},
    {"linemodevertices", 1},
    {"linecolourflags", 3},
    {"vertexsnapdistance", 8},
    {"linesnapdistance", 6},
    {"linesplitdistance", 2},
    {"autostitchdistance", 2},
    {"defaultstitch", 1},
    {"defaultsnap", 13},
    {"dragthreshold", 2},
    {"zoommouse", 1},
    {"zoomspeed", 200},
    {"scrollspeed", 9},
    {"nothingdeselects", 1},
    {"contextmenus", 1},
    {"contextcross", 1},
    {"detailsany", 1},
    {"autocompletetex", 1},
    {"usedonly", 1},
    {"rememberwindowpos", 1},
    {"drawaxes", 1},
    {"gridshow", 1},
    {"cxgrid", 32},
    {"cygrid", 32},
    {"xoffgrid", 0},
    {"yoffgrid", 0},
    {"undostitch", 1},
    {"persistentopenwad", 1},
    {"palette/CLR_BACKGROUND", 0x000000},
    {"palette/CLR_VERTEXSELECTED", 0xFF3311},
    {"palette/CLR_LINEDRAG", 0xAA9933},
    {"palette/CLR_THINGUNKNOWN", 0x808080},
    {"palette/CLR_GRID", 0x000036},
    {"palette/CLR_LINEBLOCKSOUND", 0x696798},
    {"palette/CLR_AXES", 0x560073},
    {"palette/CLR_GYRE", 0xFFFF00},
    {"shortcuts/editundo", 131162},
    {"shortcuts/copyprops", 196675},
    {"shortcuts/zoomin", 4008},
    {"shortcuts/togglesnap", 191},
    {"shortcuts/properties", 262157},
    {"defaulttexture/upper", u"GFZROCK"},
    {"defaulttexture/middle", u"GFZROCK"},
    {"defaulttexture/lower", u"GFZROCK"},
    {"defaultsector/tfloor", u"GFZFLR02"},
    {"defaultsector/tceiling", u"GFZFLR01"},
    {"defaultsector/hfloor", 128},
    {"defaultsector/hceiling", 512},
    {"defaultsector/brightness", 255},
    {"nodebuilder/binary", u""},
    {"nodebuilder/arguments", u"\"%F\" %L -o \"%F\""},
    {"wiki/queryurlfmt", u"http://wiki.zeph.example/wiki/Special:Search?search=%s&go=Go"},
    {"wiki/mainpage", u"Main_Page"},
    {"window/state", 1},
};

// Settings that have no default: reading them gives 0 until something writes them.
const char* const kNoDefault[] = {
    "secmodevertices", "additiveselect", "newsectordialogue", "newthingdialogue", "effectnumbers",
    "texbrowsertab",   "grid64show",     "showgyrepath",      "newsecfront",      "shortcuts/flipsidedefs",
};

// Checks both the kind and the value of each row. The ASSERT leaves only this helper: a missing
// entry ends the walk through the table, but the calling test goes on, while a wrong value is
// reported and the next row is still checked.
void ExpectDefaults(const CONFIG* root) {
  for (const Expected& e : kDefaults) {
    SCOPED_TRACE(e.path);
    const CONFIG* entry = Lookup(root, e.path);
    ASSERT_NE(entry, nullptr);
    if (auto* i = std::get_if<int32_t>(&e.value)) {
      EXPECT_EQ(entry->kind, ConfigKind::Integer);
      EXPECT_EQ(entry->integer, *i);
    } else {
      EXPECT_EQ(entry->kind, ConfigKind::String);
      EXPECT_EQ(entry->string, std::get<std::u16string>(e.value));
    }
  }
}

// Creates the parent folders first, so a test can put a configuration in place before any load has
// made the options folder.
void WriteText(const fs::path& path, const std::string& text) {
  fs::create_directories(path.parent_path());
  WriteFileBytes(path, std::vector<uint8_t>(text.begin(), text.end()));
}

// Takes the bytes as they are, without parsing, so a comparison with the text written earlier also
// notices a file that was rewritten with equal settings.
std::string ReadText(const fs::path& path) {
  std::vector<uint8_t> b = ReadFileBytes(path);
  return std::string(b.begin(), b.end());
}

// Keys are the numbers from "1" up and reading ends at the first one absent: with "1" and "3"
// present the result has one element. An entry left behind a gap is therefore invisible here and
// has to be looked for by counting the section's entries.
std::vector<std::u16string> RecentList() {
  std::vector<std::u16string> out;
  const CONFIG* recent = ConfigGetSubsection(g_lpcfgMain.get(), u"recent");
  for (int i = 1; ConfigNodeExists(recent, IntToU16(i)); ++i)
    out.push_back(ConfigGetStringValue(recent, IntToU16(i)));
  return out;
}

std::u16string U16Path(const fs::path& p) { return Utf8ToU16(p.string()); }

// The order of the members matters: script is built before the host that is given it, and
// destroyed after that host is gone.
class EditorOptions : public ::testing::Test {
 protected:
  OptionsEnv env;
  ScriptedHost script;
  ScopedScriptedHost host{script};
};

}  // namespace

TEST_F(EditorOptions, StartsWithoutAFileWithEveryDefaultAndWritesThemAtExit) {
  ASSERT_EQ(LoadMainConfigurationFile(), 1);
  ExpectDefaults(g_lpcfgMain.get());
  // These keys must be absent from the tree, not present with the value 0. A reader gets 0 either
  // way, so only a direct lookup can tell the two apart.
  for (const char* key : kNoDefault) {
    SCOPED_TRACE(key);
    EXPECT_EQ(Lookup(g_lpcfgMain.get(), key), nullptr);
  }
  // Loading creates the folder even though there was no file to read. The mask 0777 drops the file
  // type bits from st_mode and leaves the permissions, which must admit the owner alone.
  struct stat st;
  ASSERT_EQ(stat(env.Folder().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  EXPECT_EQ(g_szOptDir, env.Folder());

  UnloadMainConfigurationFile();
  EXPECT_EQ(g_lpcfgMain, nullptr);
  EXPECT_TRUE(script.messages.empty());
  // Parsed with ConfigLoad and not by loading the options again, because a load adds missing
  // defaults itself and would hide any that were not written.
  ConfigPtr written = ConfigLoad(env.File());
  ASSERT_TRUE(written);
  ExpectDefaults(written.get());
}

TEST_F(EditorOptions, ExistingValuesSurviveAndOnlyMissingKeysAreFilled) {
  // The sections named here hold one key each, so defaults must be filled in key by key. Filling
  // only absent sections would leave CLR_LASSO or the upper texture missing.
  WriteText(env.File(),
            "type = \"ZEPH Tessaly Configuration\"; vertexsize = 9; palette { CLR_GRID = 17; }\n"
            "defaulttexture { middle = \"BRICK\"; } wiki { mainpage = \"Start\"; }\n"
            "nodebuilder { binary = \"/opt/nb\"; }");
  ASSERT_EQ(LoadMainConfigurationFile(), 1);
  const CONFIG* root = g_lpcfgMain.get();
  EXPECT_EQ(ConfigGetInteger(root, u"vertexsize"), 9);
  // The renderer's live copy must take the value from the file, 9, and not the default of 4.
  EXPECT_EQ(g_rendopts.vertexsize, 9);
  EXPECT_EQ(ConfigGetInteger(root, u"indicatorsize"), 5);
  EXPECT_EQ(Lookup(root, "palette/CLR_GRID")->integer, 17);
  EXPECT_EQ(Lookup(root, "palette/CLR_LASSO")->integer, 0xFF9900);
  EXPECT_EQ(Lookup(root, "defaulttexture/middle")->string, u"BRICK");
  EXPECT_EQ(Lookup(root, "defaulttexture/upper")->string, u"GFZROCK");
  EXPECT_EQ(Lookup(root, "wiki/mainpage")->string, u"Start");
  // The two nodebuilder settings are filled independently: a binary chosen by the user stays, and
  // the absent arguments still get their default.
  EXPECT_EQ(Lookup(root, "nodebuilder/binary")->string, u"/opt/nb");
  EXPECT_EQ(Lookup(root, "nodebuilder/arguments")->string, u"\"%F\" %L -o \"%F\"");
}

TEST_F(EditorOptions, FileTypeIsComparedIgnoringCaseAndAForeignTypeIsNeverOverwritten) {
  struct Case {
    const char* contents;
    int result;
  } cases[] = {
      {"type = \"ZEPH Tessaly Configuration\"; vertexsize = 7;", 1},
      {"type = \"zeph TESSALY configuration\"; vertexsize = 7;", 1},
      {"type = \"ZEPH Tessaly Wad Options\"; vertexsize = 7;", 0},
      {"type = \"\"; vertexsize = 7;", 0},
      {"type = 5; vertexsize = 7;", 0},
      {"vertexsize = 7;", 0},
  };
  // The accepted rows differ only in letter case. The refused ones have another type, an empty
  // one, an integer where a string belongs, or no type at all; each of them parses, so it is the
  // type check that turns them away.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.contents);
    WriteText(env.File(), c.contents);
    EXPECT_EQ(LoadMainConfigurationFile(), c.result);
    EXPECT_EQ(g_lpcfgMain != nullptr, c.result == 1);
    UnloadMainConfigurationFile();
    // After a refused load there is no tree, and the unload that follows must leave the file byte
    // for byte as it was. After an accepted one the value 7 has to survive the rewrite.
    if (c.result == 0) {
      EXPECT_EQ(ReadText(env.File()), c.contents);
    } else {
      ConfigPtr written = ConfigLoad(env.File());
      EXPECT_EQ(ConfigGetInteger(written.get(), u"vertexsize"), 7);
    }
    // Moving a file aside is only for text that does not parse. A readable file of a foreign type
    // stays under its own name.
    EXPECT_FALSE(fs::exists(env.Folder() / "tessaly.cfg.bad"));
  }
}

TEST_F(EditorOptions, UnparsableFileIsKeptAsBadAndReplacedByDefaultsAtExit) {
  // The quote before 1 is never closed, so the string runs to the end of the text and the parse
  // fails.
  const std::string broken = "type = \"ZEPH Tessaly Configuration\"; palette { CLR_GRID = \"1; }";
  WriteText(env.File(), broken);
  ASSERT_EQ(LoadMainConfigurationFile(), 1);
  ExpectDefaults(g_lpcfgMain.get());
  // The copy must exist already after the load, before anything is saved, since the save at exit
  // reuses the original name.
  EXPECT_EQ(ReadText(env.Folder() / "tessaly.cfg.bad"), broken);
  UnloadMainConfigurationFile();
  EXPECT_TRUE(script.messages.empty());
  ConfigPtr written = ConfigLoad(env.File());
  ASSERT_TRUE(written);
  ExpectDefaults(written.get());
  // Looked at again because the save must not disturb the kept copy either.
  EXPECT_EQ(ReadText(env.Folder() / "tessaly.cfg.bad"), broken);
}

TEST_F(EditorOptions, UnparsableFileThatCannotBeMovedAsideIsNotOverwritten) {
  const std::string broken = "type = ";
  WriteText(env.File(), broken);
  // A non-empty folder in the way makes the move fail.
  WriteText(env.Folder() / "tessaly.cfg.bad" / "x", "x");
  // The load still succeeds, so the editor can run. The refusal shows only at unload: the
  // unreadable file is the sole copy of the user's text, so it is left in place and message 144 is
  // shown once.
  ASSERT_EQ(LoadMainConfigurationFile(), 1);
  UnloadMainConfigurationFile();
  EXPECT_EQ(ReadText(env.File()), broken);
  ASSERT_EQ(script.messages.size(), 1u);
  EXPECT_EQ(script.messages[0].text, LoadStringFromTable(144));
}

TEST_F(EditorOptions, FailureToWriteAtExitShowsMessage144AndStillDestroysTheTree) {
  ASSERT_EQ(LoadMainConfigurationFile(), 1);
  // Changed after the load, so only the save is affected. Neither "gone" nor "away" below it
  // exists, which leaves the writer without a folder to write into.
  g_szOptDir = env.home.path / "gone" / "away";
  UnloadMainConfigurationFile();
  EXPECT_EQ(g_lpcfgMain, nullptr);
  ASSERT_EQ(script.messages.size(), 1u);
  EXPECT_EQ(script.messages[0].text, u"An error occurred while trying to save the configuration file.");
  // The mask 0xF0 keeps the icon bits of the message box style, so the check does not depend on
  // which buttons are shown.
  EXPECT_EQ(script.messages[0].style & 0xF0, MB_ICONERROR);
}

TEST_F(EditorOptions, LoadFailsWhenTheOptionsFolderIsAFile) {
  // A plain file takes the name of the options folder, so the folder can be neither used nor
  // created. Unlike an unparsable configuration this is a failed load, with no tree left behind.
  WriteText(env.home.path / "xdg" / "ZEPH Tessaly", "not a folder");
  EXPECT_EQ(LoadMainConfigurationFile(), 0);
  EXPECT_EQ(g_lpcfgMain, nullptr);
}

TEST_F(EditorOptions, ShortcutCodesAndRendererOptionsGoLiveAndAreWrittenBack) {
  // Covers three states of a binding: editundo cleared with 0, editmove set to a code of the
  // file's own, and editredo left out so that its default applies.
  WriteText(env.File(),
            "type = \"ZEPH Tessaly Configuration\"; secmodevertices = 1;\n"
            "shortcuts { editundo = 0; editmove = 65613; }");
  ASSERT_EQ(LoadMainConfigurationFile(), 1);
  EXPECT_EQ(g_iShortcutCodes[SCK_EDITUNDO], 0);
  // The cleared binding is read from the menu side and the other two from the key side, so both
  // directions of the lookup have to agree with the loaded codes.
  EXPECT_EQ(GetKeycodeFromMenuID(40045), 0);
  EXPECT_EQ(GetMenuIDFromKeycode(65613), 40017);
  EXPECT_EQ(GetMenuIDFromKeycode('Y' | SKC_CTRL), 40046);
  EXPECT_EQ(g_rendopts.secmodevertices, 1);

  // These two lines change the live copies and not the tree, so the new values reach the file only
  // if unloading copies them back into the tree before it writes.
  g_iShortcutCodes[SCK_EDITREDO] = 0;
  g_rendopts.indicatorsize = 11;
  UnloadMainConfigurationFile();
  ConfigPtr written = ConfigLoad(env.File());
  EXPECT_EQ(Lookup(written.get(), "shortcuts/editundo")->integer, 0);
  EXPECT_EQ(Lookup(written.get(), "shortcuts/editredo")->integer, 0);
  // This shortcut has no default and was not in the file, yet it is written as 0: saving stores
  // its live code even though the tree had no entry for it.
  EXPECT_EQ(Lookup(written.get(), "shortcuts/flipsidedefs")->integer, 0);
  EXPECT_EQ(ConfigGetInteger(written.get(), u"indicatorsize"), 11);

  // A cleared binding stays cleared: the default does not come back.
  ASSERT_EQ(LoadMainConfigurationFile(), 1);
  // A stored 0 counts as a present value, so filling in defaults passes over it. If 0 were taken
  // for "not set", the user's cleared shortcut would return at each start.
  EXPECT_EQ(g_iShortcutCodes[SCK_EDITREDO], 0);
}

TEST_F(EditorOptions, RecentListDropsMissingFilesAndClosesTheGaps) {
  TempDir files("recent");
  fs::path a = files / "a.wad", b = files / "b.wad", c = files / "c.wad";
  for (const fs::path& p : {a, b, c}) WriteText(p, "x");
  fs::path gone = files / "gone.wad";
  struct Case {
    const char* name;
    std::vector<std::pair<std::string, fs::path>> entries;
    std::vector<fs::path> expected;
  } cases[] = {
      {"missing first", {{"1", gone}, {"2", a}, {"3", b}}, {a, b}},
      {"empty and missing inside", {{"1", a}, {"2", ""}, {"3", gone}, {"4", c}}, {a, c}},
      {"stops at the first absent key", {{"1", a}, {"3", b}}, {a}},
      {"all gone", {{"1", gone}}, {}},
  };
  // In the second case "2" is empty and "3" names a missing file, so c.wad moves from key 4 to key
  // 2. In the third, b.wad exists but sits behind the absent key "2" and is dropped with the gap.
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    std::string text = "type = \"ZEPH Tessaly Configuration\"; recent {";
    for (auto& [key, path] : k.entries) text += " " + key + " = \"" + path.string() + "\";";
    WriteText(env.File(), text + " }");
    ASSERT_EQ(LoadMainConfigurationFile(), 1);
    std::vector<std::u16string> expected;
    for (const fs::path& p : k.expected) expected.push_back(U16Path(p));
    EXPECT_EQ(RecentList(), expected);
    // RecentList stops at the first gap, so this count is what proves that no stale key, such as
    // the "3" of the third case, is left in the section.
    EXPECT_EQ(ConfigEntries(ConfigGetSubsection(g_lpcfgMain.get(), u"recent")).size(), expected.size());
    // Drops the tree without saving it; the next round writes its own file and loads that.
    g_lpcfgMain.reset();
  }
}

TEST_F(EditorOptions, AddingARecentFileMovesOnlyTheEntriesAboveIt) {
  TempDir files("mru");
  std::vector<fs::path> f;
  // Eleven files, one more than the list holds, so that adding to a full list can be tried with a
  // file that is not in it yet.
  for (int i = 0; i < 11; ++i) {
    f.push_back(files / ("m" + std::to_string(i) + ".wad"));
    WriteText(f.back(), "x");
  }
  struct Case {
    const char* name;
    std::vector<int> before;  // indices into f, "1" first
    int added;
    std::vector<int> after;
  } cases[] = {
      {"into an empty list", {}, 0, {0}},
      {"a new file", {0, 1, 2}, 3, {3, 0, 1, 2}},
      {"the third of five", {0, 1, 2, 3, 4}, 2, {2, 0, 1, 3, 4}},
      {"the first", {0, 1, 2}, 0, {0, 1, 2}},
      {"a new file to a full list", {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}, 10, {10, 0, 1, 2, 3, 4, 5, 6, 7, 8}},
      {"the tenth of a full list", {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}, 9, {9, 0, 1, 2, 3, 4, 5, 6, 7, 8}},
      {"the ninth of a full list", {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}, 8, {8, 0, 1, 2, 3, 4, 5, 6, 7, 9}},
  };
  ASSERT_EQ(LoadMainConfigurationFile(), 1);
  // An added file goes to key 1, and only the entries that stood before its old place move down.
  // With 0 1 2 3 4 and file 2 added, 0 and 1 move to keys 2 and 3 while 3 and 4 stay. A new file
  // counts as coming from behind the end, so in a full list the tenth entry falls out.
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    MRUClear(g_lpcfgMain.get());
    // Fetched anew in each round, after MRUClear, so that no section pointer is held across the
    // clearing.
    CONFIG* recent = ConfigGetSubsection(g_lpcfgMain.get(), u"recent");
    for (size_t i = 0; i < k.before.size(); ++i)
      ConfigSetString(recent, IntToU16(i + 1), U16Path(f[k.before[i]]));
    MRUAdd(g_lpcfgMain.get(), f[k.added]);
    std::vector<std::u16string> expected;
    for (int i : k.after) expected.push_back(U16Path(f[i]));
    EXPECT_EQ(RecentList(), expected);
  }
}

TEST_F(EditorOptions, RecentFilesAreStoredAbsoluteAndMatchedByIdentity) {
  TempDir files("mru-rel");
  WriteText(files / "x.wad", "x");
  WriteText(files / "y.wad", "y");
  ASSERT_EQ(LoadMainConfigurationFile(), 1);
  fs::path old = fs::current_path();
  // The names added below are relative, so they can be made absolute only against the folder that
  // is current at the time of the call. The old folder is restored before the list is read, which
  // shows that the stored text no longer depends on it.
  fs::current_path(files.path);
  MRUAdd(g_lpcfgMain.get(), "x.wad");
  MRUAdd(g_lpcfgMain.get(), "y.wad");
  // Another spelling of x.wad, through a folder "sub" that does not exist. It must be recognised
  // as the file already listed and move it from second place to the top; compared as text it would
  // become a third entry.
  MRUAdd(g_lpcfgMain.get(), "./sub/../x.wad");
  fs::current_path(old);
  EXPECT_EQ(RecentList(), (std::vector<std::u16string>{U16Path(files / "x.wad"), U16Path(files / "y.wad")}));
}

TEST_F(EditorOptions, GameOptionsAreKeptPerConfigurationIdWithTestingDefaults) {
  ASSERT_EQ(LoadMainConfigurationFile(), 1);
  ConfigPtr game = ConfigCreate();
  ConfigSetString(game.get(), u"id", u"zeph");
  CONFIG* options = GetOptionsForGame(g_lpcfgMain.get(), game.get());
  ASSERT_NE(options, nullptr);
  // The result is the very section inside the main tree, not a copy. Changes made through it are
  // therefore saved with the tree, and it must not be used after the tree is destroyed.
  EXPECT_EQ(options, Lookup(g_lpcfgMain.get(), "gameconfigs/zeph")->subsection.get());
  EXPECT_EQ(GetOptionsForGame(g_lpcfgMain.get(), game.get()), options);

  // The section exists beforehand with one value of its own, so GetTestingOptions has to complete
  // it: difficulty stays 4 while sfx, music, gametype and skin are added.
  CONFIG* testing = ConfigAddSubsection(options, u"testing");
  ConfigSetInteger(testing, u"difficulty", 4);
  EXPECT_EQ(GetTestingOptions(options), testing);
  EXPECT_EQ(ConfigGetInteger(testing, u"difficulty"), 4);
  EXPECT_EQ(ConfigGetInteger(testing, u"sfx"), 1);
  EXPECT_EQ(ConfigGetInteger(testing, u"music"), 1);
  EXPECT_EQ(ConfigGetInteger(testing, u"gametype"), 7);
  EXPECT_EQ(ConfigGetStringValue(testing, u"skin"), u"Kestrix");
}

TEST_F(EditorOptions, EveryGamesOptionsSurviveARestartUnderAnyId) {
  // The shipped configurations, and two written here whose ids hold the grammar's own
  // characters.
  TempDir confs("roundtrip-confs");
  for (const auto& e : fs::directory_iterator(fs::path(TESSALY_SOURCE_DIR) / "conf" / "map"))
    fs::copy_file(e.path(), confs.path / e.path().filename());
  const std::u16string odd = u"Odd: {x} = \"y\"; /* z */", comment = u"// Commented\tout";
  for (const auto& [file, id] : {std::pair{"odd.cfg", odd}, std::pair{"comment.cfg", comment}}) {
    // The least a game configuration needs here. The id is set afterwards through the tree,
    // because its quotes and braces would otherwise have to be escaped by hand; ConfigWrite takes
    // care of that.
    ConfigPtr game = ConfigParse(
        u"type = \"ZEPH Tessaly Game Configuration\"; game = \"G\";"
        u"maplumpnames { THINGS; } thingtypes { } linedeftypes { } sectortypes { }");
    ConfigSetString(game.get(), u"id", id);
    ASSERT_EQ(ConfigWrite(game.get(), confs / file), 0);
  }
  SetMapConfigDirectory(confs.path);
  // Three shipped configurations and the two written above, matching the five rows below.
  ASSERT_EQ(LoadMapConfigs(), 5);

  struct Row {
    std::u16string id;
    std::u16string iwad, binary, skin, params;
    int difficulty;
  };
  // Ids and values carry quotes, braces, semicolons and comment marks on purpose: each has meaning
  // in the file's grammar and must come back as plain text.
  const Row rows[] = {
      {u"ZEPH", u"/games/zeph.wad", u"/games/zeph", u"Kestrix", u"", 2},
      {u"Doom", u"/games/freedoom1.wad", u"/usr/games/chocolate-doom", u"Sir Kestrix", u"-nomonsters", 3},
      {u"Doom 2", U16Path(FreedoomWad("freedoom2.wad")), u"/usr/games/chocolate-doom", u"A \"quoted\" skin",
       u"-file \"/my maps/x.wad\"", 4},
      {odd, u"/odd/{x}.wad", u"/odd/game; run", u"}", u"= ;", 0},
      {comment, u"/c/c.wad", u"/c/game", u"//", u"/* not a comment */", 1},
  };

  ASSERT_EQ(LoadMainConfigurationFile(), 1);
  for (const Row& r : rows) {
    SCOPED_TRACE(U16ToUtf8(r.id));
    const CONFIG* game = GetMapConfigByID(r.id);
    ASSERT_NE(game, nullptr);
    CONFIG* options = GetOptionsForGame(g_lpcfgMain.get(), game);
    ConfigSetString(options, u"iwad", r.iwad);
    ConfigSetString(options, u"binary", r.binary);
    CONFIG* testing = GetTestingOptions(options);
    ConfigSetInteger(testing, u"difficulty", r.difficulty);
    ConfigSetString(testing, u"skin", r.skin);
    ConfigSetString(testing, u"params", r.params);
  }
  // A setting outside the game sections, changed from its default of 200, shows that the rest of
  // the file survives beside the awkward names.
  ConfigSetInteger(g_lpcfgMain.get(), u"zoomspeed", 321);
  UnloadMainConfigurationFile();
  EXPECT_TRUE(script.messages.empty());

  ASSERT_EQ(LoadMainConfigurationFile(), 1);
  // A file that does not parse would be moved to this name and replaced by defaults, so its
  // absence shows that the saved text could be read back.
  EXPECT_FALSE(fs::exists(env.Folder() / "tessaly.cfg.bad"));
  EXPECT_EQ(ConfigGetInteger(g_lpcfgMain.get(), u"zoomspeed"), 321);
  for (const Row& r : rows) {
    SCOPED_TRACE(U16ToUtf8(r.id));
    const CONFIG* options = GetOptionsForGame(g_lpcfgMain.get(), GetMapConfigByID(r.id));
    EXPECT_EQ(ConfigGetStringValue(options, u"iwad"), r.iwad);
    EXPECT_EQ(ConfigGetStringValue(options, u"binary"), r.binary);
    // GetTestingOptions takes a mutable section because it adds missing defaults; the constness
    // here is only that of the local pointer.
    const CONFIG* testing = GetTestingOptions(const_cast<CONFIG*>(options));
    EXPECT_EQ(ConfigGetInteger(testing, u"difficulty"), r.difficulty);
    EXPECT_EQ(ConfigGetStringValue(testing, u"skin"), r.skin);
    EXPECT_EQ(ConfigGetStringValue(testing, u"params"), r.params);
    EXPECT_EQ(ConfigGetInteger(testing, u"gametype"), 7);
  }
  // One section per game, none lost or doubled.
  EXPECT_EQ(ConfigEntries(ConfigGetSubsection(g_lpcfgMain.get(), u"gameconfigs")).size(), std::size(rows));
  // The map configurations and their folder name are global, so they are released here and do not
  // carry over into later tests.
  UnloadMapConfigs();
  FreeMapConfigDirectoryName();
}

TEST_F(EditorOptions, ASettingThatCannotBeWrittenKeepsTheOldFileAndNamesTheSetting) {
  ASSERT_EQ(LoadMainConfigurationFile(), 1);
  // A first full cycle leaves a known good file, with a value other than the default, against
  // which the failed save can be compared.
  ConfigSetInteger(g_lpcfgMain.get(), u"zoomspeed", 250);
  UnloadMainConfigurationFile();
  const std::string good = ReadText(env.File());

  ASSERT_EQ(LoadMainConfigurationFile(), 1);
  // Something outside the options' own code names a section after a person's text.
  ConfigAddSubsection(ConfigGetSubsection(g_lpcfgMain.get(), u"window"), u"my panel");
  UnloadMainConfigurationFile();
  // One section name that cannot be written stops the whole save, and the earlier file stays whole
  // instead of being cut short or partly replaced.
  EXPECT_EQ(ReadText(env.File()), good);
  ASSERT_EQ(script.messages.size(), 1u);
  // The general message comes first, then a blank line and the path of the offending section, so
  // the user can tell which setting is at fault.
  EXPECT_EQ(script.messages[0].text, LoadStringFromTable(144) + u"\r\n\r\n" +
                                         FormatMessage(LoadStringFromTable(470), {u"window/my panel"}));
  ASSERT_EQ(LoadMainConfigurationFile(), 1);
  EXPECT_EQ(ConfigGetInteger(g_lpcfgMain.get(), u"zoomspeed"), 250);
}

TEST_F(EditorOptions, DockPlacementsRoundTripAndAMissingPanelGivesZero) {
  ASSERT_EQ(LoadMainConfigurationFile(), 1);
  // The eight values all differ and two are negative, so swapped fields or a lost sign would show
  // in the comparison.
  DOCKPLACEMENT in{3, 1, 200, 90, -5, 40, 26, -12};
  SetDockWndPosOptions(g_lpcfgMain.get(), in, u"toolbar");
  DOCKPLACEMENT out;
  ASSERT_EQ(GetDockWndPosOptions(g_lpcfgMain.get(), out, u"toolbar"), 1);
  EXPECT_EQ(std::memcmp(&in, &out, sizeof in), 0);
  EXPECT_EQ(Lookup(g_lpcfgMain.get(), "window/toolbar/cxfloat")->integer, 200);

  // Filled with a recognisable value beforehand, because for an unknown panel the function returns
  // 0 and the caller's own placement must remain in force.
  DOCKPLACEMENT untouched{7, 7, 7, 7, 7, 7, 7, 7};
  EXPECT_EQ(GetDockWndPosOptions(g_lpcfgMain.get(), untouched, u"wadlist"), 0);
  EXPECT_EQ(untouched.docktype, 7);

  // A panel named with a space is stored so that the file still reads back.
  SetDockWndPosOptions(g_lpcfgMain.get(), in, u"texture browser");
  UnloadMainConfigurationFile();
  EXPECT_TRUE(script.messages.empty());
  ASSERT_EQ(LoadMainConfigurationFile(), 1);
  ASSERT_EQ(GetDockWndPosOptions(g_lpcfgMain.get(), out, u"texture browser"), 1);
  EXPECT_EQ(std::memcmp(&in, &out, sizeof in), 0);
}

TEST(EditorOptionsNodebuilder, DefaultIsZennodeBesideTheProgramElseZdbspOnThePath) {
  TempDir d("nodebuilder");
  fs::path prog = d / "prog", withZennode = d / "withzennode", bin = d / "bin", bin2 = d / "bin2";
  for (const fs::path& p : {prog, withZennode, bin, bin2}) fs::create_directories(p);
  WriteFileBytes(withZennode / "zennode", {'x'});
  WriteFileBytes(bin / "zdbsp", {'x'});
  fs::permissions(bin / "zdbsp", fs::perms::owner_all);
  WriteFileBytes(bin2 / "zdbsp", {'x'});  // not executable
  fs::permissions(bin2 / "zdbsp", fs::perms::owner_read);

  // The two programs take their arguments in different forms, so the arguments have to be chosen
  // together with the binary. When neither is found, the binary is empty and zennode's arguments
  // are still given.
  const std::u16string zennodeArgs = u"\"%F\" %L -o \"%F\"", zdbspArgs = u"-R -m %L -o \"%F\" \"%F\"";
  struct Case {
    const char* name;
    fs::path folder;
    std::string path;
    fs::path binary;
    std::u16string arguments;
  } cases[] = {
      {"zennode beside", withZennode, bin.string(), withZennode / "zennode", zennodeArgs},
      {"zdbsp on the path", prog, (d / "none").string() + ":" + bin.string(), bin / "zdbsp", zdbspArgs},
      {"not executable", prog, bin2.string(), {}, zennodeArgs},
      {"relative entries are ignored", prog, "bin", {}, zennodeArgs},
      {"nothing anywhere", prog, "", {}, zennodeArgs},
  };
  fs::path old = fs::current_path();
  // Makes the relative entry "bin" name a folder that does hold an executable zdbsp. An empty
  // result in that case therefore proves that the entry was passed over, not that nothing was
  // there.
  fs::current_path(d.path);
  // The first case offers both programs, and the zennode beside the editor wins. The second puts a
  // folder that does not exist first on the path, and the search must go on to the next entry.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    NodebuilderDefault nb = FindDefaultNodebuilder(c.folder, c.path);
    EXPECT_EQ(nb.binary, c.binary);
    EXPECT_EQ(nb.arguments, c.arguments);
  }
  fs::current_path(old);
}

TEST(EditorOptionsNodebuilder, ProgramFolderIsWhereTheRunningProgramIs) {
  // Relies on the test executable being named tessaly_tests; the folder must come from the running
  // program and not from the current directory.
  EXPECT_TRUE(fs::exists(ProgramFolder() / "tessaly_tests"));
}

TEST_F(EditorOptions, EnsureHaveNodebuilderAsksOnlyWhenNoneIsSet) {
  ASSERT_EQ(LoadMainConfigurationFile(), 1);
  CONFIG* nb = ConfigGetSubsection(g_lpcfgMain.get(), u"nodebuilder");

  // Declining the question ends the matter: the result is 0 and no file is asked for.
  script.answers = {IDNO};
  EXPECT_EQ(EnsureHaveNodebuilder(g_lpcfgMain.get()), 0);
  ASSERT_EQ(script.messages.size(), 1u);
  EXPECT_EQ(script.messages[0].text, LoadStringFromTable(394));
  EXPECT_EQ(script.messages[0].style, MB_YESNO | MB_ICONWARNING);

  script.answers = {IDYES};
  // An empty optional stands for a file chooser closed without a choice. The answer was yes, but
  // the binary must stay empty and the result is still 0.
  script.files = {std::nullopt};
  EXPECT_EQ(EnsureHaveNodebuilder(g_lpcfgMain.get()), 0);
  EXPECT_EQ(ConfigGetStringValue(nb, u"binary"), u"");

  script.answers = {IDYES};
  script.files = {fs::path("/usr/bin/zdbsp")};
  EXPECT_EQ(EnsureHaveNodebuilder(g_lpcfgMain.get()), 1);
  EXPECT_EQ(ConfigGetStringValue(nb, u"binary"), u"/usr/bin/zdbsp");

  // Clears the earlier questions from the record, so an empty list afterwards means that the
  // stored binary was accepted without asking again.
  script.messages.clear();
  EXPECT_EQ(EnsureHaveNodebuilder(g_lpcfgMain.get()), 1);
  EXPECT_TRUE(script.messages.empty());
}
