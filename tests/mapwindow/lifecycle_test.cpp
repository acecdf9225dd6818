// A map window's record from creation to destruction against a real registry: the wads
// it holds and gives back, another game configuration, writing the map back for a save
// and what a failed save leaves, the status texts, and the decisions of Save, Save As and
// the close question (with the scripted host answering).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "config/options.h"
#include "document/openwads.h"
#include "engine/mapload.h"
#include "foundation/messages.h"
#include "foundation/paths.h"
#include "foundation/text.h"
#include "mapwindow/mapwin_lifecycle.h"
#include "mapwindow/mapwin_save.h"
#include "mapwindow/mapwin_status.h"
#include "mapwindow/window_harness.h"
#include "support/fixtures.h"
#include "support/scripted_host.h"
#include "wad/wadopts.h"

namespace tessaly {
namespace {

namespace fs = std::filesystem;

// A game configuration with an id, its own IWAD path in the editor's game options, and
// optionally the nybble switch.
ConfigPtr Game(CONFIG* editor, const char16_t* id, const fs::path& iwad, bool nybble = false) {
  // The id and the IWAD path live apart: the id goes into the game's own configuration, the path
  // into the options the editor keeps for that game. GetIWadForConfig is later given the registry,
  // which was built on the same editor configuration, so both halves are needed for a window to
  // get its IWAD.
  ConfigPtr game = test::MapLumpNamesConfig();
  ConfigSetString(game.get(), u"id", id);
  ConfigSetString(game.get(), u"game", std::u16string(u"Game ") + id);
  // The key is written for a game that uses the nybble and left out otherwise, so A and B differ
  // in this switch and a change between them makes ChangeMapConfig convert the things.
  if (nybble) ConfigSetInteger(game.get(), u"thingeffectnybble", 1);
  ConfigSetString(GetOptionsForGame(editor, game.get()), u"iwad", PathToU16(iwad));
  return game;
}

// Each test gets its own directory with maps.wad (one map, MAP01) and other.wad, a real registry,
// and two games whose IWADs have the same contents but different paths. The registry is built on
// the editor configuration, so editor is declared before wads and outlives it; script likewise
// stands before the host that refers to it.
class Lifecycle : public ::testing::Test {
 protected:
  // A skip here leaves the test body unrun, but GoogleTest still calls TearDown, which therefore
  // has to cope with a window that was never created.
  void SetUp() override {
    iwadPath = test::FreedoomWad("freedoom2.wad");
    WadPtr iwad = OpenWad(iwadPath);
    if (!iwad) GTEST_SKIP() << "freedoom2.wad is not installed";
    // A wad of freedoom2's MAP01, and a second IWAD: a copy of the first.
    const int32_t made = NewWad(wads);
    // The map is read through a wad opened outside the registry and written into a new registry
    // wad. That wad is released once it is on disk, so a test starts with no entry left over and
    // Open reads maps.wad through the registry itself.
    MapPtr map = AllocateMapStructure();
    ASSERT_EQ(MapLoad(map.get(), iwad.get(), "MAP01", MLF_EDIT), MAPLOAD_OK);
    ASSERT_TRUE(UpdateMap(wads, map.get(), made, "MAP01", lumps.get()));
    ASSERT_EQ(SaveWadAs(wads, made, wadPath, nullptr), SAVEWAD_OK);
    ReleaseWad(wads, made);
    fs::copy_file(iwadPath, otherIwad);
    a = Game(editor.get(), u"A", iwadPath);
    b = Game(editor.get(), u"B", otherIwad, true);
    // The hook keeps the ids of wads taken off the list, in order. Tests look in it both for an id
    // that must be there and for the absence of any.
    wads.hooks.removeFromWadList = [this](int32_t id) { unlisted.push_back(id); };
  }
  // The window goes first because its record holds plain pointers to registry wads, in iwad and in
  // the texture directory; emptying the registry before it would leave them dangling.
  void TearDown() override {
    window.reset();
    InitOpenWadsList(wads);
  }

  // Opens the map in a new record, as the frame's flows do: one reference on the wad and
  // one on the configuration's IWAD, handed over.
  MAPWINDATA& Open(const CONFIG* game, std::string_view lump = "MAP01") {
    // LoadWad and GetIWadForConfig each take a reference, and CreateMapWindow receives both.
    // Nothing is released here, so a test that loads the same wad beforehand has to give back its
    // own reference before it can expect a count of 1.
    const int32_t id = LoadWad(wads, wadPath);
    MapPtr map = AllocateMapStructure();
    // This is an EXPECT because the fatal ASSERT macros return without a value and cannot stand in
    // a function that returns a reference.
    EXPECT_EQ(MapLoad(wads, map.get(), id, lump, MLF_EDIT), MAPLOAD_OK);
    // The assignment replaces the record of an earlier Open, so a reference from that call must
    // not be used afterwards. A test that needs two windows moves the first one out of the member
    // before it opens the second.
    window = CreateMapWindow(wads, std::move(map), lump, game, id, GetIWadForConfig(wads, game),
                             test::DefaultSettings());
    return *window;
  }

  test::TempDir dir{"lifecycle"};
  fs::path iwadPath, wadPath = dir / "maps.wad", otherIwad = dir / "other.wad";
  ConfigPtr editor = ConfigCreate();
  ConfigPtr lumps = test::MapLumpNamesConfig();
  OPENWADS wads{editor.get()};
  ConfigPtr a, b;
  MapWinPtr window;
  std::vector<int32_t> unlisted;
  test::ScriptedHost script;
  test::ScopedScriptedHost host{script};
};

// Follows the reference counts through a whole life. The test's own LoadWad makes the map wad's
// count 2 while the window is open; its release brings it to 1, the window's share, and
// DestroyMapWindow must then bring all three wads to nothing.
TEST_F(Lifecycle, AWindowHoldsItsThreeWadsAndGivesThemBack) {
  const fs::path resource = dir / "res.wad";
  fs::copy_file(wadPath, resource);
  {
    // The resource wad has to be in the map's options before Open, because the window looks it up
    // while it is being created. Holding this reference keeps the entry, and the options just set
    // on it, until the window has its own.
    const int32_t id = LoadWad(wads, wadPath);
    ConfigSetString(GetMapOptionsFromWadOpt(GetWadOptions(wads, id), u"MAP01", editor.get()), u"resourcewad",
                    PathToU16(resource));
    MAPWINDATA& w = Open(a.get());
    ReleaseWad(wads, id);
    EXPECT_EQ(GetWadReferenceCount(wads, w.wadId), 1);
    EXPECT_EQ(GetWadReferenceCount(wads, w.iwadId), 1);
    ASSERT_GE(w.resourceWadId, 0);
    EXPECT_EQ(GetWadReferenceCount(wads, w.resourceWadId), 1);
    ASSERT_NE(w.textureDirectory, nullptr);
    // The order is part of the contract: resource wad, then the map's wad, then the IWAD at the
    // back. The configuration tests below rely on the IWAD being the last element.
    EXPECT_EQ(w.textureDirectory->wads,
              (std::vector<const WAD*>{GetWad(wads, w.resourceWadId), GetWad(wads, w.wadId),
                                       GetWad(wads, w.iwadId)}));
    EXPECT_EQ(w.palette, *LoadPaletteFromWad(GetWad(wads, w.iwadId)));
    EXPECT_EQ(MapWindowTitle(wads, w), u"maps.wad - MAP01");
    // Eight characters is the longest name a lump can have, so the title is checked with a name
    // that fills the field completely.
    RenameMapInWindow(w, "MAP31AND");
    EXPECT_EQ(MapWindowTitle(wads, w), u"maps.wad - MAP31AND");
    EXPECT_TRUE(w.modified);
    // Renaming marks the map modified, so the name and the flag are both put back before the
    // checks below expect a window without changes.
    RenameMapInWindow(w, "MAP01");
    w.modified = false;
    EXPECT_EQ(ReferencesOnWad(w, w.wadId), 1);
    EXPECT_EQ(w.editMode, EM_ANY);
    EXPECT_TRUE(w.view.fitPending) << "fitted at the first size";
    EXPECT_FALSE(w.modified || w.headerModified);
    // Every field a map needs, as far as the configuration's header flags let it.
    EXPECT_EQ(w.header.flags & kMapHeaderRequiredFields, kMapHeaderRequiredFields & kMapHeaderAlwaysAllowed);
  }
  MAPWINDATA& w = *window;
  // The two spacings differ so that exchanging x and y on the way into the editor configuration
  // would be noticed.
  w.view.gridX = 64;
  w.view.gridY = 16;
  w.view.showAxes = false;
  DestroyMapWindow(wads, w, false);
  EXPECT_TRUE(wads.entries.empty()) << "every wad released";
  EXPECT_EQ(ConfigGetInteger(editor.get(), u"cxgrid"), 64);
  EXPECT_EQ(ConfigGetInteger(editor.get(), u"cygrid"), 16);
  EXPECT_EQ(ConfigGetInteger(editor.get(), u"drawaxes"), 0);
  EXPECT_TRUE(ConfigNodeExists(editor.get(), u"yoffgrid"));
}

// MAPTEXTURE separates use from ownership: texture is what to draw, while owned is set when the
// caller has to free it. Walls and flats come back with owned empty because the window's cache
// holds them; sprites and colourmaps are handed over.
TEST_F(Lifecycle, TexturesComeFromTheCachesAndSpritesAndColourmapsAreTheCallers) {
  MAPWINDATA& w = Open(a.get());
  std::u16string wall;
  // Looks for the first sidedef with a middle texture, since "-" stands for none. The name is
  // measured with strnlen because a name of eight characters fills the field and has no
  // terminator.
  for (int32_t s = 0; s < w.map->iSidedefs && wall.empty(); ++s) {
    const std::string name(w.map->sidedefs[s].middle, strnlen(w.map->sidedefs[s].middle, 8));
    if (name != "-") wall = AnsiToU16(name);
  }
  ASSERT_FALSE(wall.empty());
  MAPTEXTURE first = GetTextureForMap(w, wall, TEXTURE_WALL);
  ASSERT_NE(first.texture, nullptr);
  EXPECT_EQ(first.owned, nullptr) << "the cache keeps it";
  // The same address the second time shows that the texture was found in the cache and not built
  // again.
  EXPECT_EQ(GetTextureForMap(w, wall, TEXTURE_WALL).texture, first.texture) << "found again in the cache";
  MAPTEXTURE flat = GetTextureForMap(w, u"FLOOR0_1", TEXTURE_FLAT);
  EXPECT_TRUE(flat.texture && !flat.owned);
  MAPTEXTURE sprite = GetTextureForMap(w, u"PLAYA1", TEXTURE_PICTURE);
  EXPECT_TRUE(sprite.texture && sprite.owned) << "sprites are never cached";
  MAPTEXTURE colour = GetTextureForMap(w, u"#FF0000A", TEXTURE_WALL);
  ASSERT_TRUE(colour.texture && colour.owned) << "a colourmap is a solid texture";
  EXPECT_EQ(GetTextureForMap(w, u"NOSUCHTX", TEXTURE_WALL).texture, nullptr);
  // Freeing the caches drops the directory too, so a lookup afterwards has to give an empty result
  // instead of reaching into a directory that is gone.
  FreeTextureCaches(w);
  EXPECT_EQ(w.textureDirectory, nullptr);
  EXPECT_EQ(GetTextureForMap(w, wall, TEXTURE_WALL).texture, nullptr);
}

// A resource wad that fails to open does not stop the window from being created: its id stays at
// -1 and the person gets a single message.
TEST_F(Lifecycle, AResourceWadThatCannotBeOpenedIsSaidAndLeftOut) {
  const int32_t id = LoadWad(wads, wadPath);
  ConfigSetString(GetMapOptionsFromWadOpt(GetWadOptions(wads, id), u"MAP01", editor.get()), u"resourcewad",
                  PathToU16(dir / "missing.wad"));
  MAPWINDATA& w = Open(a.get());
  ReleaseWad(wads, id);
  EXPECT_EQ(w.resourceWadId, -1);
  ASSERT_EQ(script.messages.size(), 1u);
  EXPECT_EQ(script.messages[0].text, LoadStringFromTable(376));
}

// A wad leaves the list when no other window shows it and persistentopenwad is 0. The three rows
// cover that case, then each of the two conditions that keeps it listed.
TEST_F(Lifecycle, TheLastWindowOfAWadTakesItOffTheListUnlessOpenWadsPersist) {
  struct Row {
    int persistent;
    bool others;
    bool staysListed;
  };
  for (const Row& row : {Row{0, false, false}, Row{0, true, true}, Row{1, false, true}}) {
    SCOPED_TRACE(testing::Message() << "persistentopenwad " << row.persistent << ", others " << row.others);
    ConfigSetInteger(editor.get(), u"persistentopenwad", row.persistent);
    MAPWINDATA& w = Open(a.get());
    const int32_t id = w.wadId;
    SetWadListed(wads, id, true);
    // Without this extra reference DestroyMapWindow would release the wad's last one, and there
    // would be no entry left to ask whether it is listed.
    IncrementWadReferenceCount(wads, id);  // another holder keeps it open
    // Cleared after Open and just before the destruction, so the count below covers this row's
    // DestroyMapWindow and nothing from an earlier row.
    unlisted.clear();
    DestroyMapWindow(wads, w, row.others);
    EXPECT_EQ(WadIsInList(wads, id), row.staysListed);
    EXPECT_EQ(std::count(unlisted.begin(), unlisted.end(), id), row.staysListed ? 0 : 1);
    ReleaseWad(wads, id);
  }
}

TEST_F(Lifecycle, AnotherConfigurationTakesItsIwadBeforeTheOldOneGoes) {
  MAPWINDATA& w = Open(a.get());
  const int32_t first = w.iwadId;
  // The same IWAD again: held throughout, never freed and made anew.
  ChangeMapConfig(wads, w, a.get());
  // The window's reference is the only one on this IWAD. Releasing it first would take the count
  // from 1 to 0 and free the wad; taking the new one first goes 1, 2, 1 and keeps the id and the
  // WAD pointer valid.
  EXPECT_EQ(w.iwadId, first);
  EXPECT_EQ(GetWadReferenceCount(wads, first), 1);
  EXPECT_EQ(w.textureDirectory->wads.back(), GetWad(wads, first));
  EXPECT_TRUE(unlisted.empty()) << "the IWAD was never released to nothing";

  ChangeMapConfig(wads, w, b.get());
  EXPECT_NE(w.iwadId, first);
  EXPECT_EQ(GetOpenWad(wads, first), nullptr) << "the old IWAD is released";
  EXPECT_EQ(GetWadPath(wads, w.iwadId), fs::absolute(otherIwad));
  EXPECT_EQ(w.textureDirectory->wads.back(), GetWad(wads, w.iwadId));
  EXPECT_EQ(w.iwad, GetWad(wads, w.iwadId));
  EXPECT_EQ(w.gameConfig, b.get());
  // The wad's options remember the id of the chosen game, not its title or its path.
  EXPECT_EQ(ConfigGetStringValue(GetWadOptions(wads, w.wadId), u"mapconfig"), u"B");
}

TEST_F(Lifecycle, TheThingTypeNybbleIsDecodedAndEncodedOnlyWhenTheSwitchChanges) {
  MAPWINDATA& w = Open(a.get());
  ASSERT_GT(w.map->iThings, 0);
  // In 0x3007 the top four bits are 3 and the lower twelve are 7. Going to B, which has the
  // switch, splits them into typeparam 3 and type 7; going back to A joins them into 0x3007 again.
  w.map->things[0].type = 0x3007;
  ChangeMapConfig(wads, w, b.get());
  EXPECT_EQ(w.map->things[0].type, 7);
  EXPECT_EQ(w.map->things[0].typeparam, 3);
  // From B to B the switch stays the same, so nothing may be converted. Decoding 7 a second time
  // would take its top four bits, 0, as the parameter and lose the 3.
  ChangeMapConfig(wads, w, b.get());
  EXPECT_EQ(w.map->things[0].type, 7) << "not decoded twice";
  EXPECT_EQ(w.map->things[0].typeparam, 3);
  ChangeMapConfig(wads, w, a.get());
  EXPECT_EQ(w.map->things[0].type, 0x3007);
}

// WriteMapBack clears the flags before the file is on disk, so the window remembers what it wrote
// until SaveEnded tells the outcome. Failure sets those flags again, success forgets them, and a
// further failure then has nothing to restore.
TEST_F(Lifecycle, WritingBackClearsTheFlagsAndAFailedSaveSetsThemAgain) {
  MAPWINDATA& w = Open(a.get());
  EXPECT_EQ(WriteMapBack(wads, w), WriteBack::NotModified);
  w.modified = w.headerModified = true;
  w.header.levelname = "Test";
  w.header.flags |= MHF_LEVELNAME;
  EXPECT_EQ(WriteMapBack(wads, w), WriteBack::Written);
  EXPECT_FALSE(w.modified || w.headerModified);
  EXPECT_GE(GetLumpIndex(GetWad(wads, w.wadId), 0, -1, "MAP01D"), 0) << "the header's lump";
  SaveEnded(w, false);
  EXPECT_TRUE(w.modified && w.headerModified);
  EXPECT_EQ(WriteMapBack(wads, w), WriteBack::Written);
  SaveEnded(w, true);
  EXPECT_FALSE(w.modified || w.headerModified);
  SaveEnded(w, false);
  EXPECT_FALSE(w.modified) << "nothing was written for that save";
}

TEST_F(Lifecycle, AMapThatCannotBeWrittenBackKeepsItsFlagAndWritesNothing) {
  MAPWINDATA& w = Open(a.get());
  w.modified = true;
  w.map->things[0].x += 8;
  // A copy of the lump's bytes, taken before the attempt, so that the comparison at the end is
  // with the old contents and not with the wad itself.
  const std::vector<uint8_t> before =
      *ReadLump(GetWad(wads, w.wadId), GetLumpIndex(GetWad(wads, w.wadId), 0, -1, "THINGS"));
  SetWadSaving(wads, w.wadId, true);  // a save of the wad under way refuses changes
  EXPECT_EQ(WriteMapBack(wads, w), WriteBack::Failed);
  SetWadSaving(wads, w.wadId, false);
  EXPECT_TRUE(w.modified);
  // With wroteMapBack unset, a later SaveEnded does not take this attempt for one that had put the
  // map into the wad.
  EXPECT_FALSE(w.wroteMapBack);
  ASSERT_EQ(script.messages.size(), 1u);
  EXPECT_EQ(script.messages[0].text, LoadStringFromTable(43));
  EXPECT_EQ(*ReadLump(GetWad(wads, w.wadId), GetLumpIndex(GetWad(wads, w.wadId), 0, -1, "THINGS")), before);
}

TEST_F(Lifecycle, AHeaderWithoutAMapNumberStaysModifiedAndSaysSo) {
  const int32_t id = LoadWad(wads, wadPath);
  // The rename exists in the open wad but not in maps.wad on disk. The reference from LoadWad
  // therefore has to last until Open has taken its own, or Open would read the file again and find
  // MAP01.
  ASSERT_EQ(RenameMapInWad(wads, id, "MAP01", "E1M1"), 0);
  MAPWINDATA& w = Open(a.get(), "E1M1");
  ReleaseWad(wads, id);
  w.headerModified = true;
  // The result is NotModified, not Failed, so a header that cannot be stored under this map name
  // does not stop a save. Its flag stays set, because the change is still not in the wad.
  EXPECT_EQ(WriteMapBack(wads, w), WriteBack::NotModified);
  EXPECT_TRUE(w.headerModified);
  ASSERT_EQ(script.messages.size(), 1u);
  EXPECT_EQ(script.messages[0].text, FormatMessage(LoadStringFromTable(482), {u"E1M1"}));
}

// Two windows of one wad, hooked to the registry as the frame hooks them: a save that
// fails gives both their changes back.
TEST_F(Lifecycle, AFailedSaveMarksEveryWindowThatWroteBackAgain) {
  MAPWINDATA& one = Open(a.get());
  // Moved out of the member so that the next Open does not destroy the first window.
  MapWinPtr first = std::move(window);
  MAPWINDATA& two = Open(a.get());
  std::vector<MAPWINDATA*> windows{&one, &two};
  wads.hooks.writeBackMaps = [&](int32_t) {
    for (MAPWINDATA* w : windows)
      if (WriteMapBack(wads, *w) == WriteBack::Failed) return false;
    return true;
  };
  wads.hooks.saveEnded = [&](int32_t, bool saved) {
    for (MAPWINDATA* w : windows) SaveEnded(*w, saved);
  };
  // One window has a change in the map and the other in the header, which shows that each gets
  // back the kind of change it had.
  one.modified = true;
  two.headerModified = true;
  // The directory "gone" does not exist, so the save gets as far as writing the maps back and then
  // fails on the file. That is the moment when the cleared flags have to return.
  EXPECT_EQ(SaveWadAs(wads, one.wadId, dir / "gone" / "x.wad", nullptr), SAVEWAD_WRITE_FAILED);
  EXPECT_TRUE(one.modified);
  EXPECT_TRUE(two.headerModified);
  EXPECT_EQ(SaveWad(wads, one.wadId, nullptr), SAVEWAD_OK);
  EXPECT_FALSE(one.modified || two.headerModified);
  window.reset();
  first.reset();
}

TEST(StatusTexts, ArePartsOfTheFrameStatusBar) {
  test::TwoRoomsFixture rooms;
  ConfigPtr game = ConfigCreate();
  ConfigSetString(game.get(), u"game", u"Doom II");
  test::Window w(std::move(rooms.map), test::DefaultSettings(), game.get());
  w.SetView(-64, 192, 1.5f);
  struct Row {
    int part;
    std::u16string text;
  };
  // Parts 1 to 5 are the fixture's counts: the wall shared by the two rooms is one linedef with
  // two sidedefs, hence 7 linedefs and 8 sidedefs. Part 8 is empty because the mouse has not
  // entered the window yet.
  for (const Row& row : {Row{0, u"\tAny-object mode"}, Row{1, u"\t2 sectors"}, Row{2, u"\t7 linedefs"},
                         Row{3, u"\t8 sidedefs"}, Row{4, u"\t6 vertices"}, Row{5, u"\t0 things"},
                         Row{6, u"\tGrid: 32"}, Row{7, u"\tZoom: 150%"}, Row{8, u""}, Row{9, u"Doom II"}}) {
    SCOPED_TRACE(row.part);
    EXPECT_EQ(StatusBarPartText(*w, row.part), row.text);
  }
  w->view.gridY = 64;
  EXPECT_EQ(StatusBarPartText(*w, 6), u"\tGrid: (32, 64)");
  // 0.125 is 12.5 percent, which tells rounding half up (13) from cutting off (12).
  SetZoom(w->view, 0.125, w->settings.render);
  EXPECT_EQ(StatusBarPartText(*w, 7), u"\tZoom: 13%") << "rounded half up";
  w.Send(MoveEvent(w.PixelX(-8), w.PixelY(40)));
  EXPECT_EQ(StatusBarPartText(*w, 8), u"\t(-8, 40)");
  w.Send(LeaveEvent());
  EXPECT_EQ(StatusBarPartText(*w, 8), u"");
  w->previousMode = EM_LINES;
  w->editMode = EM_MOVE;
  EXPECT_EQ(StatusBarPartText(*w, 0), u"\tLines mode") << "move mode shows where it returns";
}

TEST_F(Lifecycle, SaveAndSaveAsAskForWhatTheyNeed) {
  MAPWINDATA& w = Open(a.get());
  // Save of a saved wad: no question, its own path, this map's nodes when "nodebuild" is 2.
  std::optional<WADSAVEREQUEST> save = PlanMapWindowSave(wads, w, false);
  ASSERT_TRUE(save);
  // An empty path means the wad is saved where it already is.
  EXPECT_FALSE(save->path);
  EXPECT_FALSE(save->buildNodes) << "no node builder set up, and none chosen";
  // Once a binary and its arguments are set, the next plan asks for nodes although "nodebuild" has
  // not been touched; setting that option to 0 on the wad then turns building off even with a
  // builder present.
  ConfigSetString(ConfigGetOrAddSubsection(editor.get(), u"nodebuilder"), u"binary", u"zdbsp");
  ConfigSetString(ConfigGetOrAddSubsection(editor.get(), u"nodebuilder"), u"arguments", u"%F");
  save = PlanMapWindowSave(wads, w, false);
  ASSERT_TRUE(save && save->buildNodes);
  EXPECT_EQ(save->maps, std::vector<std::u16string>{u"MAP01"});
  EXPECT_EQ(save->builder.binary, u"zdbsp");
  ConfigSetInteger(GetWadOptions(wads, w.wadId), u"nodebuild", 0);
  EXPECT_FALSE(PlanMapWindowSave(wads, w, false)->buildNodes);

  // Save As asks for the file; cancelled, nothing.
  script.files.push_back(std::nullopt);
  EXPECT_FALSE(PlanMapWindowSave(wads, w, true));
  script.files.push_back(dir / "as.wad");
  save = PlanMapWindowSave(wads, w, true);
  ASSERT_TRUE(save && save->path);
  EXPECT_EQ(*save->path, dir / "as.wad");
  EXPECT_TRUE(save->maps.empty()) << "Save As builds what the windows write back";
}

// The rows with message 0 must stay silent. For maps that were not written back this avoids
// telling the person twice, since WriteMapBack has already shown its own message when it fails.
TEST_F(Lifecycle, TheOutcomeOfASaveIsToldAndAGoodOneIsRecorded) {
  MAPWINDATA& w = Open(a.get());
  WADSAVEREQUEST request;
  request.wadId = w.wadId;
  struct Row {
    int code;
    int message;  // what the person is told first, 0 nothing
    bool saved;
  };
  for (const Row& row : {Row{SAVEWAD_FILE_IN_USE, 464, false}, Row{SAVEWAD_BUSY, 483, false},
                         Row{SAVEWAD_WRITE_FAILED, 43, false}, Row{SAVEWAD_MAPS_NOT_WRITTEN_BACK, 0, false},
                         Row{SAVEWAD_OK, 0, true}}) {
    SCOPED_TRACE(row.code);
    script.messages.clear();
    WADSAVEOUTCOME outcome;
    outcome.code = row.code;
    outcome.target = wadPath;
    EXPECT_EQ(ReportMapWindowSave(wads, outcome, request), row.saved);
    if (row.message) {
      ASSERT_EQ(script.messages.size(), 1u);
      // Compared by its beginning, because the message may go on after the text from the table.
      EXPECT_TRUE(script.messages[0].text.starts_with(LoadStringFromTable(row.message)));
    } else {
      EXPECT_TRUE(script.messages.empty());
    }
  }
  // Save As: the most recent file, and the options beside it.
  const fs::path as = dir / "as.wad";
  request.path = as;
  WADSAVEOUTCOME outcome;
  outcome.code = SAVEWAD_OK;
  outcome.target = as;
  // The file was saved but its nodes were not built. That is still a successful save: the person
  // is told which map it was, and the file is recorded as for any other.
  outcome.nodes = NodesOutcome::NotBuilt;
  outcome.build.code = NB_CANCELLED;
  outcome.build.map = u"MAP01";
  script.messages.clear();
  EXPECT_TRUE(ReportMapWindowSave(wads, outcome, request));
  ASSERT_EQ(script.messages.size(), 1u);
  EXPECT_EQ(script.messages[0].text, FormatMessage(LoadStringFromTable(474), {u"MAP01"}));
  EXPECT_EQ(ConfigGetStringValue(ConfigGetSubsection(editor.get(), u"recent"), u"1"), PathToU16(as));
  EXPECT_TRUE(fs::exists(dir / "as.kvo"));
}

TEST_F(Lifecycle, TheCloseQuestionAndWhatEachAnswerDoes) {
  MAPWINDATA& w = Open(a.get());
  int saves = 0;
  auto saveWith = [&](bool result) { return [&saves, result] { return ++saves, result; }; };
  EXPECT_EQ(AskAboutMapChanges(w, u"maps.wad - MAP01", saveWith(true)), CloseAnswer::Close);
  EXPECT_TRUE(script.messages.empty()) << "an unmodified map asks nothing";
  w.modified = true;
  struct Row {
    int answer;
    bool saveSucceeds;
    CloseAnswer result;
    int saves;
  };
  // Cancel stays and No closes, both without saving. Yes saves once and closes if that succeeded;
  // a failed save keeps the window open so that the changes are not lost.
  for (const Row& row : {Row{IDCANCEL, true, CloseAnswer::Stay, 0}, Row{IDNO, true, CloseAnswer::Close, 0},
                         Row{IDYES, true, CloseAnswer::Close, 1}, Row{IDYES, false, CloseAnswer::Stay, 1}}) {
    SCOPED_TRACE(row.answer);
    saves = 0;
    script.messages.clear();
    script.answers.push_back(row.answer);
    EXPECT_EQ(AskAboutMapChanges(w, u"maps.wad - MAP01", saveWith(row.saveSucceeds)), row.result);
    EXPECT_EQ(saves, row.saves);
    ASSERT_EQ(script.messages.size(), 1u);
    EXPECT_EQ(script.messages[0].text, u"maps.wad - MAP01" + LoadStringFromTable(70));
  }
}

}  // namespace
}  // namespace tessaly
