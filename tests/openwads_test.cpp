/*
 * Checks the registry of open wads, which gives each wad an id, counts its references and asks
 * before changes are dropped. Tests write small wads to a temporary folder, open them by path or
 * create untitled ones, and then follow by id what happens to counts, paths, titles, flags and the
 * files on disk. A scripted host takes the person's place: answers and files are queued before a
 * call, and the messages shown are checked after it. Hooks set on the registry play the part of
 * windows and the wad list. Tests that need game configurations use a second fixture, which loads
 * them once for its whole suite.
 */
#include "document/openwads.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "config/mapconfig.h"
#include "config/options.h"
#include "engine/mapload.h"
#include "foundation/messages.h"
#include "foundation/text.h"
#include "support/external_support.h"
#include "support/fixtures.h"
#include "support/scripted_host.h"
#include "wad/map.h"
#include "wad/wadopts.h"

namespace tessaly {
namespace {

namespace fs = std::filesystem;

using Lumps = std::vector<std::pair<std::string, std::vector<uint8_t>>>;

// A map marker and its five lumps (empty), then a lump that is not the map's.
Lumps OneMapLumps(const std::string& map) {
  // Seven lumps in all. Tests count on that number, and on ENDOOM being the one that remains when
  // the map is deleted.
  return {{map, {}},        {"THINGS", {}},  {"LINEDEFS", {}},     {"SIDEDEFS", {}},
          {"VERTEXES", {}}, {"SECTORS", {}}, {"ENDOOM", {1, 2, 3}}};
}

// Declaration order matters: `main` comes before `wads`, which is built from g_lpcfgMain, and
// `script` before `host`, which refers to it.
class OpenWadsTest : public ::testing::Test {
 protected:
  void SetUp() override { InitOpenWadsList(wads); }
  // Runs before the members are destroyed, so the registry is emptied while the configuration and
  // the scripted host still exist.
  void TearDown() override { InitOpenWadsList(wads); }

  fs::path WriteTestWad(const std::string& name, const Lumps& lumps) {
    fs::path path = dir / name;
    test::WriteFileBytes(path, test::BuildWadBytes("PWAD", lumps));
    return path;
  }

  test::TempDir dir{"openwads"};
  test::ScopedMainConfig main;
  OPENWADS wads{g_lpcfgMain.get()};
  test::ScriptedHost script;
  test::ScopedScriptedHost host{script};
};

// Entries are matched by the file itself, not by how its path is spelled. Three loads, one of them
// through ".." and one through a symbolic link, give one id with a count of 3.
TEST_F(OpenWadsTest, OpeningOneFileThroughDifferentPathFormsSharesOneEntry) {
  const fs::path path = WriteTestWad("a.wad", OneMapLumps("MAP01"));
  fs::create_symlink(path, dir / "link.wad");
  // The folder has to exist, or the path through "sub/.." would lead nowhere.
  fs::create_directories(dir / "sub");

  int32_t id = LoadWad(wads, path);
  ASSERT_GE(id, 0);
  EXPECT_EQ(LoadWad(wads, dir / "sub" / ".." / "a.wad"), id);
  EXPECT_EQ(LoadWad(wads, dir / "link.wad"), id);
  EXPECT_EQ(GetWadReferenceCount(wads, id), 3);
  EXPECT_FALSE(WadIsNewByID(wads, id));
  EXPECT_TRUE(WadRefersToFile(*GetOpenWad(wads, id), dir / "link.wad"));
}

// The count runs 2 after both loads, 1 after a release, 2 after the increment, then 1 and 0.
// ReleaseWad returns 0 for success, not the references left, and -1 once the id is unknown.
// Nothing was modified, so no question is asked.
TEST_F(OpenWadsTest, AWadStaysOpenUntilItsLastReferenceIsReleased) {
  const fs::path path = WriteTestWad("a.wad", OneMapLumps("MAP01"));
  int32_t id = LoadWad(wads, path);
  ASSERT_EQ(LoadWad(wads, path), id);
  EXPECT_EQ(ReleaseWad(wads, id), 0);
  EXPECT_NE(GetWad(wads, id), nullptr);
  EXPECT_TRUE(IncrementWadReferenceCount(wads, id));
  EXPECT_EQ(ReleaseWad(wads, id), 0);
  EXPECT_EQ(ReleaseWad(wads, id), 0);
  EXPECT_EQ(GetWad(wads, id), nullptr);
  EXPECT_EQ(GetWadOptions(wads, id), nullptr);
  EXPECT_EQ(ReleaseWad(wads, id), -1);
  EXPECT_FALSE(IncrementWadReferenceCount(wads, id));
  EXPECT_TRUE(script.messages.empty());
}

// Emptying the registry drops the entries but does not start the ids again. A holder of an old id
// therefore gets null, not some other wad.
TEST_F(OpenWadsTest, IdsAreNeverReusedEvenAfterTheRegistryIsEmptied) {
  int32_t first = NewWad(wads);
  ReleaseWad(wads, first);
  int32_t second = NewWad(wads);
  InitOpenWadsList(wads);
  int32_t third = NewWad(wads);
  EXPECT_LT(first, second);
  EXPECT_LT(second, third);
  EXPECT_EQ(GetWad(wads, first), nullptr);
}

// Covers a file that does not exist, one of six bytes, which is shorter than a wad's 12-byte
// header, and an empty path.
TEST_F(OpenWadsTest, FilesThatCannotBeOpenedGiveMinusOne) {
  test::WriteFileBytes(dir / "short.wad", {'P', 'W', 'A', 'D', 1, 0});
  for (const fs::path& path : {dir / "absent.wad", dir / "short.wad", fs::path()}) {
    SCOPED_TRACE(path.native());
    EXPECT_EQ(LoadWad(wads, path), -1);
  }
  EXPECT_EQ(AddWad(wads, nullptr, std::nullopt), -1);
  // The callback refuses to go on, so the walk can return true only if it was never called, that
  // is, if the failed loads left no entry.
  EXPECT_TRUE(EnumOpenWads(wads, [](int32_t) { return false; }));  // nothing registered
}

// An unknown id, 12345 here, counts as new just like an untitled wad, but has no title: the buffer
// form gives -1. WadIsNewByID alone thus does not tell whether an id is registered.
TEST_F(OpenWadsTest, NewWadHasNoPathFreshOptionsAndTheUntitledTitle) {
  int32_t id = NewWad(wads);
  EXPECT_TRUE(WadIsNewByID(wads, id));
  EXPECT_EQ(GetWadFilename(wads, id, nullptr, 0), -1);
  EXPECT_EQ(GetWadTitle(wads, id), LoadStringFromTable(61));
  EXPECT_EQ(ConfigGetInteger(GetWadOptions(wads, id), u"nodebuild"), 2);
  EXPECT_TRUE(WadIsNewByID(wads, 12345));
  EXPECT_EQ(GetWadTitle(wads, 12345, nullptr, 0), -1);
}

// The options file must be written before the wad is loaded, as opening the wad is what reads it.
TEST_F(OpenWadsTest, OptionsAreReadFromTheFileBesideTheWad) {
  const fs::path path = WriteTestWad("opts.wad", OneMapLumps("MAP01"));
  ConfigPtr options = NewWadOptions();
  ConfigSetString(options.get(), u"mapconfig", u"Doom 2");
  ASSERT_EQ(WriteWadOptions(path, options.get()), 0);
  int32_t id = LoadWad(wads, path);
  EXPECT_EQ(ConfigGetStringValue(GetWadOptions(wads, id), u"mapconfig"), u"Doom 2");
}

// Lengths include the terminating zero. A null buffer asks for the size needed; a buffer that is
// too small gets a cut, still terminated text, and the call returns the capacity instead of the
// size needed.
TEST_F(OpenWadsTest, GetWadFilenameCutsToTheCapacityAndSaysSo) {
  const fs::path path = WriteTestWad("name.wad", OneMapLumps("MAP01"));
  int32_t id = LoadWad(wads, path);
  const std::u16string full = Utf8ToU16(fs::absolute(path).native());
  const int32_t needed = static_cast<int32_t>(full.size()) + 1;
  EXPECT_EQ(GetWadFilename(wads, id, nullptr, 0), needed);
  EXPECT_EQ(GetWadFilename(wads, id + 1000, nullptr, 0), -1);

  struct Case {
    size_t capacity;
    int32_t result;
    std::u16string text;
  };
  // With capacity 5, four characters and the zero fit and the result is 5. One short of the need
  // loses just the last character; spare room changes nothing, and the result stays at the size
  // needed.
  const Case cases[] = {
      {1, 1, u""},
      {5, 5, full.substr(0, 4)},
      {static_cast<size_t>(needed) - 1, needed - 1, full.substr(0, full.size() - 1)},
      {static_cast<size_t>(needed), needed, full},
      {static_cast<size_t>(needed) + 10, needed, full},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.capacity);
    // One element more than the call is told about, filled with a mark that must survive.
    std::vector<char16_t> buffer(c.capacity + 1, u'#');
    EXPECT_EQ(GetWadFilename(wads, id, buffer.data(), c.capacity), c.result);
    EXPECT_EQ(std::u16string(buffer.data()), c.text);
    EXPECT_EQ(buffer[c.capacity], u'#');  // nothing written past the capacity
  }
}

// "My Level.wad" has 12 characters, so the result is 13 with the zero. Unlike GetWadFilename, the
// buffer form returns this full size even when it cuts: four places hold "My " and the zero, and
// the call still gives 13.
TEST_F(OpenWadsTest, TitleIsTheFileNameAndItsBufferFormCuts) {
  int32_t id = LoadWad(wads, WriteTestWad("My Level.wad", OneMapLumps("MAP01")));
  EXPECT_EQ(GetWadTitle(wads, id), u"My Level.wad");
  char16_t buffer[4];
  EXPECT_EQ(GetWadTitle(wads, id, buffer, 4), 13);
  EXPECT_EQ(std::u16string(buffer), u"My ");
  EXPECT_EQ(GetWadTitle(wads, id, nullptr, 0), 13);
}

// Follows the question asked when the last reference to a modified wad goes. The wad is released
// in every case; what varies is whether its changes reach a file and whether a second message says
// they did not.
TEST_F(OpenWadsTest, ReleasingAModifiedWadAsksAndKeepsWhatThePersonAskedToKeep) {
  const fs::path chosen = dir / "chosen.wad";
  struct Case {
    const char* what;
    bool untitled;
    std::vector<int> answers;
    std::vector<std::optional<fs::path>> files;
    bool savedSomewhere;
    bool toldNotSaved;
  };
  // An untitled wad needs a file from the dialogue after Yes, while a titled one is saved to its
  // own path without asking for one. The path in the folder "no" cannot be written because that
  // folder does not exist.
  const Case cases[] = {
      {"untitled, No", true, {IDNO}, {}, false, false},
      {"untitled, Yes then cancel the file dialogue", true, {IDYES}, {std::nullopt}, false, true},
      {"untitled, Yes then a file", true, {IDYES}, {chosen}, true, false},
      {"untitled, Yes then a file that cannot be written",
       true,
       {IDYES},
       {dir / "no" / "such.wad"},
       false,
       true},
      {"titled, Yes", false, {IDYES}, {}, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // An earlier case may have saved here, and the cases that save nothing check that the file is
    // absent.
    fs::remove(chosen);
    script.messages.clear();
    script.answers.assign(c.answers.begin(), c.answers.end());
    script.files.assign(c.files.begin(), c.files.end());
    const fs::path titled = WriteTestWad("titled.wad", OneMapLumps("MAP01"));

    int32_t id = c.untitled ? NewWad(wads) : LoadWad(wads, titled);
    CreateLump(GetWad(wads, id), "EXTRA", -1);
    // ReleaseWad goes by the modified state, so the test marks the wad itself after adding the
    // lump.
    SetWadNonMapModified(wads, id);
    // The id holds a single reference, so this release is the last one and brings up the question.
    EXPECT_EQ(ReleaseWad(wads, id), 0);

    EXPECT_EQ(GetWad(wads, id), nullptr);  // released whatever the answer
    ASSERT_GE(script.messages.size(), 1u);
    const std::u16string title = c.untitled ? LoadStringFromTable(61) : u"titled.wad";
    EXPECT_EQ(script.messages[0].text, title + LoadStringFromTable(70));
    EXPECT_EQ(script.messages[0].style, MB_YESNO | MB_ICONWARNING);
    // The question alone, or the question followed by the notice that the wad was not saved.
    EXPECT_EQ(script.messages.size(), c.toldNotSaved ? 2u : 1u);
    if (c.toldNotSaved) {
      EXPECT_EQ(script.messages[1].text, LoadStringFromTable(463));
    }
    if (c.savedSomewhere) {
      WadPtr reread = OpenWad(c.untitled ? chosen : titled);
      ASSERT_TRUE(reread);
      EXPECT_GE(GetLumpIndex(reread.get(), 0, -1, "EXTRA"), 0);
    } else {
      EXPECT_FALSE(fs::exists(chosen));
    }
  }
}

// After a failed write the wad must keep its old path and stay modified, or a later save would go
// to the wrong file and a release would drop the changes without asking.
TEST_F(OpenWadsTest, SaveWadAsTakesTheNewPathOnlyAfterASuccessfulWrite) {
  const fs::path original = WriteTestWad("orig.wad", OneMapLumps("MAP01"));
  int32_t id = LoadWad(wads, original);
  SetWadNonMapModified(wads, id);

  EXPECT_EQ(SaveWadAs(wads, id, dir / "missing-folder" / "x.wad", nullptr), SAVEWAD_WRITE_FAILED);
  EXPECT_EQ(GetWadPath(wads, id), fs::absolute(original));
  EXPECT_TRUE(WadIsModified(wads, id));

  EXPECT_EQ(SaveWadAs(wads, id, dir / "copy.wad", nullptr), SAVEWAD_OK);
  EXPECT_EQ(GetWadPath(wads, id), dir / "copy.wad");
  EXPECT_FALSE(WadIsModified(wads, id));
  WadPtr reread = OpenWad(dir / "copy.wad");
  ASSERT_TRUE(reread);
  // The marker, the map's five lumps and ENDOOM.
  EXPECT_EQ(GetLumpCount(reread.get()), 7);
  // The registry now finds the wad by its new file.
  EXPECT_EQ(LoadWad(wads, dir / "copy.wad"), id);
}

// The hook runs before anything is written and can stop the save: while it returns false, the file
// keeps its bytes. When it agrees, the lump it has just added must be in the saved file, which
// shows that writing comes after the hook.
TEST_F(OpenWadsTest, SavingAsksTheWadsWindowsToWriteTheirMapsBackFirst) {
  const fs::path path = WriteTestWad("held.wad", OneMapLumps("MAP01"));
  const std::vector<uint8_t> before = test::ReadFileBytes(path);
  int32_t id = LoadWad(wads, path);
  int32_t other = NewWad(wads);
  std::vector<int32_t> asked;
  bool windowsWrite = false;
  wads.hooks.writeBackMaps = [&](int32_t wad) {
    asked.push_back(wad);
    // A window writing its map back changes the wad before it is written.
    if (windowsWrite) CreateLump(GetWad(wads, wad), "FROMWIN", -1);
    return windowsWrite;
  };

  EXPECT_EQ(SaveWad(wads, id, nullptr), SAVEWAD_MAPS_NOT_WRITTEN_BACK);
  EXPECT_EQ(test::ReadFileBytes(path), before);
  windowsWrite = true;
  EXPECT_EQ(SaveWad(wads, id, nullptr), SAVEWAD_OK);
  // One call for each SaveWad, the refused one included.
  EXPECT_EQ(asked, (std::vector<int32_t>{id, id}));
  WadPtr reread = OpenWad(path);
  ASSERT_TRUE(reread);
  EXPECT_GE(GetLumpIndex(reread.get(), 0, -1, "FROMWIN"), 0);
  EXPECT_EQ(SaveWadAs(wads, other, dir / "other.wad", nullptr), SAVEWAD_OK);
  EXPECT_EQ(asked.back(), other);
}

// Without hooks a wad has no windows and closing them succeeds. The close hook then removes one
// name per call: the first call takes MAP07 and leaves MAP01, so it reports false, and the second
// empties the list and reports true.
TEST_F(OpenWadsTest, TheWindowsOfAWadAreListedAndClosedThroughTheHooks) {
  int32_t id = NewWad(wads);
  EXPECT_TRUE(GetWadWindows(wads, id).empty()) << "no hook: no windows";
  EXPECT_TRUE(CloseWadWindows(wads, id));
  std::vector<std::u16string> open{u"MAP01", u"MAP07"};
  wads.hooks.wadWindows = [&](int32_t wad) { return wad == id ? open : std::vector<std::u16string>{}; };
  wads.hooks.closeWadWindows = [&](int32_t wad) {
    if (wad == id) open.pop_back();  // one window refuses to close
    return open.empty();
  };
  EXPECT_EQ(GetWadWindows(wads, id), (std::vector<std::u16string>{u"MAP01", u"MAP07"}));
  EXPECT_TRUE(GetWadWindows(wads, id + 1).empty()) << "an unregistered id has none";
  EXPECT_FALSE(CloseWadWindows(wads, id));
  EXPECT_EQ(GetWadWindows(wads, id), std::vector<std::u16string>{u"MAP01"});
  EXPECT_TRUE(CloseWadWindows(wads, id));
}

// The same file is loaded into both registries. Each has its own wad object and its own count, so
// releasing one leaves the other open.
TEST_F(OpenWadsTest, TwoRegistriesShareNothing) {
  const fs::path path = WriteTestWad("a.wad", OneMapLumps("MAP01"));
  OPENWADS second;
  int32_t here = LoadWad(wads, path), there = LoadWad(second, path);
  EXPECT_EQ(GetWadReferenceCount(wads, here), 1);
  EXPECT_EQ(GetWadReferenceCount(second, there), 1);
  EXPECT_NE(GetWad(wads, here), GetWad(second, there));
  EXPECT_EQ(ReleaseWad(second, there), 0);
  EXPECT_NE(GetWad(wads, here), nullptr);
}

// Writing over a file that another entry has open would change that wad's file under it. The
// refusal must hold for a symbolic link to the file as well, leave the bytes alone and give the
// edited wad no path.
TEST_F(OpenWadsTest, SaveWadAsRefusesAFileThatIsOpenAsAnotherWad) {
  const fs::path iwad = WriteTestWad("game.wad", OneMapLumps("MAP01"));
  const std::vector<uint8_t> before = test::ReadFileBytes(iwad);
  int32_t game = LoadWad(wads, iwad);
  int32_t edited = NewWad(wads);
  CreateLump(GetWad(wads, edited), "MAP02", -1);

  EXPECT_EQ(SaveWadAs(wads, edited, iwad, nullptr), SAVEWAD_FILE_IN_USE);
  fs::create_symlink(iwad, dir / "alias.wad");
  EXPECT_EQ(SaveWadAs(wads, edited, dir / "alias.wad", nullptr), SAVEWAD_FILE_IN_USE);
  EXPECT_EQ(test::ReadFileBytes(iwad), before);
  EXPECT_TRUE(WadIsNewByID(wads, edited));
  // Saving a wad over its own file is an ordinary save.
  EXPECT_EQ(SaveWadAs(wads, game, iwad, nullptr), SAVEWAD_OK);
}

// An untitled wad has nowhere to be saved, which is a different code from an unknown id. Setting
// and clearing the modified mark return 0 for success and 1 for an id that is not registered.
TEST_F(OpenWadsTest, SaveWadCodes) {
  int32_t untitled = NewWad(wads);
  EXPECT_EQ(SaveWad(wads, untitled, nullptr), SAVEWAD_NO_PATH);
  EXPECT_EQ(SaveWadAs(wads, untitled + 100, dir / "x.wad", nullptr), SAVEWAD_NOT_REGISTERED);
  EXPECT_EQ(SetWadNonMapModified(wads, untitled + 100), 1);
  EXPECT_EQ(SetWadNonMapModified(wads, untitled), 0);
  EXPECT_TRUE(WadIsModified(wads, untitled));
  // Once the changes were declined, releasing the wad asks nothing.
  EXPECT_EQ(ClearWadNonMapModified(wads, untitled + 100), 1);
  EXPECT_EQ(ClearWadNonMapModified(wads, untitled), 0);
  EXPECT_FALSE(WadIsModified(wads, untitled));
  EXPECT_EQ(ReleaseWad(wads, untitled), 0);
  EXPECT_TRUE(script.messages.empty());
}

// The callback may release wads during the walk. Here b goes while a is being visited, so b is
// skipped and c is still reached. A callback that returns false ends the walk, and the walk then
// returns false too.
TEST_F(OpenWadsTest, EnumOpenWadsVisitsInOrderOfOpeningAndSurvivesReleases) {
  int32_t a = NewWad(wads), b = NewWad(wads), c = NewWad(wads);
  std::vector<int32_t> seen;
  EXPECT_TRUE(EnumOpenWads(wads, [&](int32_t id) {
    seen.push_back(id);
    if (id == a) ReleaseWad(wads, b);  // a later entry goes while the walk runs
    return true;
  }));
  EXPECT_EQ(seen, (std::vector<int32_t>{a, c}));

  seen.clear();
  EXPECT_FALSE(EnumOpenWads(wads, [&](int32_t id) {
    seen.push_back(id);
    return false;
  }));
  EXPECT_EQ(seen, std::vector<int32_t>{a});
}

// A user reference is added just to a wad marked as listed. The listed one goes from 1 to 2 and
// back to 1; for the unlisted one both adding and releasing do nothing, so it stays at 1.
TEST_F(OpenWadsTest, UserReferencesFollowTheListedFlag) {
  int32_t listed = NewWad(wads), unlisted = NewWad(wads);
  SetWadListed(wads, listed, true);
  AddAllUserWadsRef(wads);
  AddUserWadRef(wads, unlisted);
  EXPECT_EQ(GetWadReferenceCount(wads, listed), 2);
  EXPECT_EQ(GetWadReferenceCount(wads, unlisted), 1);
  ReleaseAllUserWads(wads);
  ReleaseUserWad(wads, unlisted);
  EXPECT_EQ(GetWadReferenceCount(wads, listed), 1);
  EXPECT_EQ(GetWadReferenceCount(wads, unlisted), 1);
}

// CloseWad must change nothing until the windows agree. While one refuses, it returns 0 with the
// count still 2 and the wad still listed. Once they agree, it takes the wad off the list and gives
// up the user reference, leaving 1 for the other holder.
TEST_F(OpenWadsTest, CloseWadStopsWhenAWindowStaysOpen) {
  bool windowsAgree = false;
  std::vector<int32_t> removed;
  OPENWADHOOKS hooks;
  hooks.closeWadWindows = [&](int32_t) { return windowsAgree; };
  hooks.removeFromWadList = [&](int32_t id) { removed.push_back(id); };
  wads.hooks = hooks;
  ConfigSetInteger(g_lpcfgMain.get(), u"persistentopenwad", 1);

  int32_t id = NewWad(wads);
  SetWadListed(wads, id, true);
  AddUserWadRef(wads, id);  // the panel's; the other stands for a holder elsewhere
  EXPECT_EQ(CloseWad(wads, id), 0);
  EXPECT_EQ(GetWadReferenceCount(wads, id), 2);
  EXPECT_TRUE(removed.empty());

  windowsAgree = true;
  EXPECT_EQ(CloseWad(wads, id), 1);
  EXPECT_EQ(GetWadReferenceCount(wads, id), 1);
  EXPECT_FALSE(WadIsInList(wads, id));
  EXPECT_EQ(removed, std::vector<int32_t>{id});
  EXPECT_EQ(CloseWad(wads, id + 100), 0);
}

// The configurations are shared by the whole suite and loaded before its first test, so the tests
// can look games up by name while filling their tables.
class OpenWadsWithConfigs : public OpenWadsTest {
 protected:
  static void SetUpTestSuite() { ASSERT_GT(test::LoadShippedMapConfigs(), 0); }
  static void TearDownTestSuite() { test::UnloadShippedMapConfigs(); }
};

// A name that is not installed and a missing name both lead to the default, and so does an id that
// is not registered, such as -5.
TEST_F(OpenWadsWithConfigs, TheWadsGameConfigurationFallsBackToTheDefault) {
  struct Case {
    const char* what;
    std::optional<std::u16string> mapconfig;
    CONFIG* expected;
  };
  const Case cases[] = {
      {"named and loaded", u"Doom 2", GetMapConfigByID(u"Doom 2")},
      {"named but not installed", u"No Such Game", GetDefaultMapConfig()},
      {"not named", std::nullopt, GetDefaultMapConfig()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    int32_t id = NewWad(wads);
    if (c.mapconfig) ConfigSetString(GetWadOptions(wads, id), u"mapconfig", *c.mapconfig);
    ASSERT_NE(c.expected, nullptr);
    EXPECT_EQ(GetDefaultMapConfigForWad(wads, id), c.expected);
  }
  EXPECT_EQ(GetDefaultMapConfigForWad(wads, -5), GetDefaultMapConfig());
}

// The window is closed before it is known whether the map exists: MAP09 is not in the wad, yet its
// name reaches the hook. Such a call returns 1, as an unknown id does, and leaves the wad
// unmodified.
TEST_F(OpenWadsWithConfigs, DeletingAMapClosesItsWindowRemovesItsLumpsAndMarksTheWad) {
  std::vector<std::u16string> closed;
  OPENWADHOOKS hooks;
  hooks.closeMapWindow = [&](int32_t, std::u16string_view name) { closed.emplace_back(name); };
  wads.hooks = hooks;
  int32_t id = LoadWad(wads, WriteTestWad("maps.wad", OneMapLumps("MAP01")));
  ConfigSetString(GetWadOptions(wads, id), u"mapconfig", u"Doom 2");

  EXPECT_EQ(DeleteMapFromOpenWad(wads, id, u"MAP09"), 1);
  EXPECT_FALSE(WadIsModified(wads, id));
  EXPECT_EQ(DeleteMapFromOpenWad(wads, id, u"MAP01"), 0);
  EXPECT_TRUE(WadIsModified(wads, id));
  EXPECT_EQ(closed, (std::vector<std::u16string>{u"MAP09", u"MAP01"}));
  ASSERT_EQ(GetLumpCount(GetWad(wads, id)), 1);  // the lump after the map stays
  EXPECT_EQ(GetLumpNameString(GetWad(wads, id), 0), "ENDOOM");
  EXPECT_EQ(DeleteMapFromOpenWad(wads, id + 100, u"MAP01"), 1);
}

// RenameMapInWad returns 0 for success, 1 for an unknown wad and 2 when the map is not there. The
// second rename gives 2 because MAP01 is already called MAP40. The renamed map keeps its place, so
// it is still the first name listed.
TEST_F(OpenWadsWithConfigs, MapsAreLoadedAndRenamedByWadId) {
  int32_t id = LoadWad(wads, test::FreedoomWad("freedoom2.wad"));
  ASSERT_GE(id, 0);
  MapPtr map = AllocateMapStructure();
  EXPECT_EQ(MapLoad(wads, map.get(), id, "MAP01", MLF_EDIT), MAPLOAD_OK);
  EXPECT_GT(map->iLinedefs, 0);
  EXPECT_EQ(MapLoad(wads, map.get(), id + 100, "MAP01", MLF_EDIT), MAPLOAD_NO_WAD);

  EXPECT_EQ(RenameMapInWad(wads, id, "MAP01", "MAP40"), 0);  // in memory only
  EXPECT_EQ(RenameMapInWad(wads, id, "MAP01", "MAP41"), 2);
  EXPECT_EQ(RenameMapInWad(wads, id + 100, "MAP40", "MAP01"), 1);
  std::vector<std::u16string> names;
  IterateMapLumpNames(wads, id, [&](const std::u16string& name) { names.push_back(name); });
  ASSERT_FALSE(names.empty());
  EXPECT_EQ(names.front(), u"MAP40");

  MapPtr copy = AllocateMapStructure();
  int32_t fresh = NewWad(wads);
  // Puts the map into a wad that was empty and loads it back into a second structure; an equal
  // number of linedefs shows that it made the round trip.
  EXPECT_TRUE(UpdateMap(wads, map.get(), fresh, "MAP01", GetMapConfigByID(u"Doom 2")));
  EXPECT_EQ(MapLoad(wads, copy.get(), fresh, "MAP01", MLF_EDIT), MAPLOAD_OK);
  EXPECT_EQ(copy->iLinedefs, map->iLinedefs);
  EXPECT_FALSE(UpdateMap(wads, map.get(), fresh + 100, "MAP01", nullptr));
}

// A stored path that loads is used without a word. Otherwise the person is asked whether to choose
// a file, and the choice is written to the game's options.
TEST_F(OpenWadsWithConfigs, TheGamesIwadIsOpenedFromItsOptionsOrChosenByThePerson) {
  CONFIG* game = GetMapConfigByID(u"Doom 2");
  ASSERT_NE(game, nullptr);
  CONFIG* options = GetOptionsForGame(g_lpcfgMain.get(), game);
  const fs::path freedoom = test::FreedoomWad("freedoom2.wad");
  test::WriteFileBytes(dir / "junk.wad", {'j', 'u', 'n', 'k'});

  struct Case {
    const char* what;
    std::u16string stored;
    std::vector<int> answers;
    std::vector<std::optional<fs::path>> files;
    bool found;
    std::vector<int> messages;
    std::u16string storedAfter;
  };
  const std::u16string good = Utf8ToU16(freedoom.native());
  const std::u16string absent = Utf8ToU16((dir / "absent.wad").native());
  // Message 169 is the question and 170 follows when the chosen file cannot be opened. No and a
  // cancelled dialogue leave the stored path as it was, but a chosen file is stored even when it
  // turns out not to be a wad, as the last row shows.
  const Case cases[] = {
      {"stored and loadable", good, {}, {}, true, {}, good},
      {"stored but missing, No", absent, {IDNO}, {}, false, {169}, absent},
      {"none, Yes, chosen", u"", {IDYES}, {freedoom}, true, {169}, good},
      {"none, Yes, cancelled", u"", {IDYES}, {std::nullopt}, false, {169}, u""},
      {"none, Yes, not a wad",
       u"",
       {IDYES},
       {dir / "junk.wad"},
       false,
       {169, 170},
       Utf8ToU16((dir / "junk.wad").native())},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Closes the wad an earlier case opened, so that each case has to find the file from its own
    // stored path or answers.
    InitOpenWadsList(wads);
    script.messages.clear();
    script.answers.assign(c.answers.begin(), c.answers.end());
    script.files.assign(c.files.begin(), c.files.end());
    ConfigSetString(options, u"iwad", c.stored);

    int32_t id = GetIWadForConfig(wads, game);
    EXPECT_EQ(id >= 0, c.found);
    if (c.found) {
      // Compared by file, since ids are not reused and differ from case to case.
      EXPECT_TRUE(WadRefersToFile(*GetOpenWad(wads, id), freedoom));
    }
    ASSERT_EQ(script.messages.size(), c.messages.size());
    for (size_t i = 0; i < c.messages.size(); ++i)
      EXPECT_EQ(script.messages[i].text, LoadStringFromTable(c.messages[i]));
    EXPECT_EQ(ConfigGetStringValue(options, u"iwad"), c.storedAfter);
  }
}

}  // namespace
}  // namespace tessaly
