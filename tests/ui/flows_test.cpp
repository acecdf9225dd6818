// The frame's flows without widgets: a copy of freedoom2.wad in a temporary folder, a
// temporary options folder, the scripted host, and windows and dialogs that are records.
#include "frame/flows.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "config/mapconfig.h"
#include "config/options.h"
#include "document/openwads.h"
#include "foundation/messages.h"
#include "foundation/paths.h"
#include "foundation/safefile.h"
#include "foundation/text.h"
#include "support/external_support.h"
#include "support/fixtures.h"
#include "support/options_env.h"
#include "support/scripted_host.h"
#include "wad/wadopts.h"

namespace tessaly {
namespace {

namespace fs = std::filesystem;

// Map windows as records. A window holds its references like a real one and gives them
// back when it closes.
struct ScriptedWindows {
  // Keeps a reference to the registry, so the registry has to outlive this object.
  explicit ScriptedWindows(OPENWADS& registry) : wads(registry) {}

  // What a window was asked to be. linedefs is -1 when the request carried no map, which keeps
  // that apart from an empty map's 0. A test sets refuse to make the window stay open through
  // closeAll.
  struct Window {
    MapWindowId id;
    int32_t wad, iwad;
    std::u16string lump;
    CONFIG* config;
    int32_t linedefs;
    bool refuse = false;
  };
  OPENWADS& wads;
  // Windows stand in the order they were created, which is why the tests can pick them by
  // position.
  std::vector<Window> open;
  std::vector<MapWindowId> activated;
  std::vector<std::pair<MapWindowId, CONFIG*>> configChanges;
  int closeAllCalls = 0;
  MapWindowId next = 1;

  // The hooks capture this object by pointer, so it must stay in place for as long as the frame
  // may call them.
  FRAMEWINDOWS Hooks() {
    FRAMEWINDOWS h;
    h.windowsOfWad = [this](int32_t wad) {
      std::vector<MapWindowId> ids;
      for (const Window& w : open)
        if (w.wad == wad) ids.push_back(w.id);
      return ids;
    };
    h.lumpName = [this](MapWindowId id) {
      for (const Window& w : open)
        if (w.id == id) return w.lump;
      return std::u16string();
    };
    h.activate = [this](MapWindowId id) { activated.push_back(id); };
    h.changeMapConfig = [this](MapWindowId id, CONFIG* c) { configChanges.emplace_back(id, c); };
    // Takes over what the request carries. The line count has to be read before the map is reset.
    // No reference is added here: the ones that came with the request are given back later by
    // Release.
    h.create = [this](MAPWINDOWREQUEST& r) {
      open.push_back({next++, r.wadId, r.iwadId, r.lumpName, r.gameConfig, r.map ? r.map->iLinedefs : -1});
      r.map.reset();
      return true;
    };
    // Goes through all windows even when one refuses, and reports true when none is left. erase
    // returns the next position, so the loop steps forward by itself just for a refusing window.
    h.closeAll = [this] {
      ++closeAllCalls;
      for (auto it = open.begin(); it != open.end();) {
        if (it->refuse) {
          ++it;
          continue;
        }
        Release(*it);
        it = open.erase(it);
      }
      return open.empty();
    };
    return h;
  }

  // Gives back the reference to the edited wad and, if there is one, to the IWAD; a negative id
  // means there is none.
  void Release(const Window& w) {
    ReleaseWad(wads, w.wad);
    if (w.iwad >= 0) ReleaseWad(wads, w.iwad);
  }
  // Closes one window as the person would after answering its own questions.
  void Close(MapWindowId id) {
    // A failed ASSERT leaves just this helper, not the test that called it. The references go
    // first, as erase makes the iterator invalid.
    auto it = std::find_if(open.begin(), open.end(), [id](const Window& w) { return w.id == id; });
    ASSERT_NE(it, open.end());
    Release(*it);
    open.erase(it);
  }
};

// Joins the real registry and configuration to scripted dialogs and windows. A test queues map
// choices, calls a flow, and then looks at the windows, the reference counts, the messages and the
// recent files.
class FrameFlows : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(fs::exists(test::FreedoomWad("freedoom2.wad"))) << "the freedoom package is needed";
    // The main configuration and the map configurations come first, because the lookup of doom2
    // and the IWAD setting below need both.
    ASSERT_EQ(LoadMainConfigurationFile(), 1);
    ASSERT_GT(test::LoadShippedMapConfigs(), 0);
    doom2 = GetMapConfigByID(u"Doom 2");
    ASSERT_NE(doom2, nullptr);
    // Two separate copies let the edited wad and the IWAD be different entries in the registry,
    // and saving cannot touch the installed file.
    fs::copy_file(test::FreedoomWad("freedoom2.wad"), wadPath);
    fs::copy_file(test::FreedoomWad("freedoom2.wad"), iwadPath);
    // This setting is what gives an opened window its IWAD, and with it a second reference to
    // release.
    ConfigSetString(GetOptionsForGame(g_lpcfgMain.get(), doom2), u"iwad", PathToU16(iwadPath));
    wads.editorConfig = g_lpcfgMain.get();
    frame.editorConfig = g_lpcfgMain.get();
    frame.windows = windows.Hooks();
    // Notes the offered list on every call, then hands out one queued choice. An empty queue acts
    // as a cancelled dialog.
    frame.dialogs.selectMap = [this](int32_t id) -> std::optional<MAPSELECTION> {
      offered.push_back(MapSelectionEntries(wads, id));
      if (choices.empty()) return std::nullopt;
      MAPSELECTION c = choices.front();
      choices.pop_front();
      return c;
    };
    frame.endProgram = [this] {
      // The options file is written here and by no other code of the fixture, so the exit tests
      // can take its presence as a sign that the program ended.
      ++ended;
      EXPECT_EQ(ConfigWrite(g_lpcfgMain.get(), env.File()), 0);  // what the program does once its loop ends
    };
  }
  void TearDown() override {
    InitOpenWadsList(wads);
    test::UnloadShippedMapConfigs();
  }

  int32_t OpenedId(const fs::path& path) {
    // Compares files, not spellings, so a path with a "." in it finds the same entry. Untitled
    // wads have no path and are skipped; -1 means not open.
    for (const OPENWAD& e : wads.entries)
      if (e.path && PathsReferToSameFile(*e.path, path)) return e.id;
    return -1;
  }
  std::u16string Recent1() {
    return ConfigGetStringValue(ConfigGetSubsection(g_lpcfgMain.get(), u"recent"), u"1");
  }
  // Deleting a map directly in the wad marks the wad itself as changed while no map window has
  // changes of its own.
  void ChangeOutsideMaps(int32_t id) { ASSERT_EQ(DeleteMapFromOpenWad(wads, id, u"MAP02"), 0); }

  // The order of the members matters, as they are built from top to bottom and destroyed in
  // reverse: the paths need dir, host needs script, and windows and frame refer to wads.
  test::OptionsEnv env;
  test::TempDir dir{"flows"};
  fs::path wadPath = dir / "freedoom2.wad";
  fs::path iwadPath = dir / "iwad.wad";
  CONFIG* doom2 = nullptr;
  OPENWADS wads;
  test::ScriptedHost script;
  test::ScopedScriptedHost host{script};
  ScriptedWindows windows{wads};
  FRAMECONTEXT frame{wads};
  std::deque<MAPSELECTION> choices;
  std::vector<std::vector<std::u16string>> offered;
  int ended = 0;
};

TEST_F(FrameFlows, OpeningAWadListsItsMapsSortedAndAsksForAWindowOfTheChosenMap) {
  choices.push_back({u"MAP07", doom2});
  ASSERT_EQ(OpenWadForEditing(frame, wadPath), OWE_DONE);

  ASSERT_EQ(offered.size(), 1u);
  const std::vector<std::u16string>& list = offered[0];
  ASSERT_EQ(list.size(), 33u);
  // The zero is added for the first nine names: i = 8 gives MAP09 and i = 9 gives MAP10.
  for (int i = 0; i < 32; ++i)
    EXPECT_EQ(list[i], AnsiToU16(i < 9 ? "MAP0" + std::to_string(i + 1) : "MAP" + std::to_string(i + 1)));
  EXPECT_EQ(list.back(), u"[New Map]");

  ASSERT_EQ(windows.open.size(), 1u);
  const auto& w = windows.open[0];
  const int32_t id = OpenedId(wadPath);
  EXPECT_EQ(w.wad, id);
  EXPECT_EQ(w.lump, u"MAP07");
  EXPECT_EQ(w.config, doom2);
  // The count comes from loading the same map separately, which shows that MAP07 itself reached
  // the window and not just its name.
  EXPECT_EQ(w.linedefs, test::LoadFreedoomMap("freedoom2.wad", "MAP07")->iLinedefs);
  EXPECT_EQ(w.iwad, OpenedId(iwadPath)) << "the configuration's IWAD";
  // The window's reference and the wad list's ("persistentopenwad" is on by default).
  EXPECT_TRUE(WadIsInList(wads, id));
  EXPECT_EQ(GetWadReferenceCount(wads, id), 2);
  EXPECT_EQ(ConfigGetStringValue(GetWadOptions(wads, id), u"mapconfig"), u"Doom 2");
  EXPECT_EQ(U16ToPath(Recent1()), fs::absolute(wadPath));
  EXPECT_TRUE(script.messages.empty());
}

TEST_F(FrameFlows, OpeningAMapAlreadyOpenActivatesItsWindowAndKeepsTheReferenceCount) {
  choices.push_back({u"MAP07", doom2});
  ASSERT_EQ(OpenWadForEditing(frame, wadPath), OWE_DONE);
  const int32_t id = OpenedId(wadPath);
  const int32_t before = GetWadReferenceCount(wads, id);
  // The list is emptied so that the entry found at the end must come from the second opening.
  MRUClear(g_lpcfgMain.get());

  // A different configuration is chosen on purpose: the window that is already there has to be
  // told about it, since no new one is created.
  CONFIG* doom = GetMapConfigByID(u"Doom");
  choices.push_back({u"MAP07", doom});
  // The extra "." spells the same file differently, and it must still be recognised as the wad
  // that is open.
  ASSERT_EQ(OpenWadForEditing(frame, dir / "." / "freedoom2.wad"), OWE_DONE);
  EXPECT_EQ(windows.open.size(), 1u);
  EXPECT_EQ(windows.activated, std::vector<MapWindowId>{windows.open[0].id});
  ASSERT_EQ(windows.configChanges.size(), 1u);
  EXPECT_EQ(windows.configChanges[0].second, doom);
  // Whatever reference the second opening takes for itself must be given back, or the wad would
  // never close.
  EXPECT_EQ(GetWadReferenceCount(wads, id), before);
  EXPECT_EQ(U16ToPath(Recent1()), fs::absolute(wadPath)) << "still the most recent file";
}

// An empty map name in the selection stands for a new map. The wad holds MAP01 to MAP32, so the
// new one is MAP33, and it is already in the wad when the window appears. Its 0 lines, not -1,
// show that a real but empty map was handed over.
TEST_F(FrameFlows, NewMapInMapSelectionTakesTheFirstFreeName) {
  choices.push_back({u"", doom2});
  ASSERT_EQ(OpenWadForEditing(frame, wadPath), OWE_DONE);
  ASSERT_EQ(windows.open.size(), 1u);
  EXPECT_EQ(windows.open[0].lump, u"MAP33");
  EXPECT_EQ(windows.open[0].linedefs, 0);
  EXPECT_GE(GetLumpIndex(GetWad(wads, OpenedId(wadPath)), 0, -1, "MAP33"), 0);
}

// What opening does when it does not get to a window; in every row the wad is closed again
// and no reference is left behind, the wad list's included.
TEST_F(FrameFlows, OpeningThatEndsWithoutAWindowLeavesNothingOpen) {
  // A wad whose map names are all taken: MAP01 to MAPZZ.
  std::vector<std::pair<std::string, std::vector<uint8_t>>> lumps;
  // The number of names adds up as 99 for MAP01 to MAP99, plus 26 letters times 36 letters or
  // digits, which is 936: together 1035.
  for (int n = 1; n <= 1035; ++n) {
    // Five characters and the terminating zero.
    char name[6];
    ASSERT_EQ(MapLumpnameFromNumber(n, name), 0);
    lumps.push_back({name, {}});
  }
  const fs::path full = dir / "full.wad";
  test::WriteFileBytes(full, test::BuildWadBytes("PWAD", lumps));
  test::WriteFileBytes(dir / "junk.wad", {'n', 'o', 't', ' ', 'a', ' ', 'w', 'a', 'd', 0, 0, 0});

  struct Case {
    const char* what;
    fs::path path;
    std::optional<MAPSELECTION> choice;
    int result;
    int message;  // 0: none
  };
  // Cancelling is a normal end and so gives OWE_DONE without a message. The other rows fail with
  // one error message each.
  const Case cases[] = {
      {"map selection cancelled", wadPath, std::nullopt, OWE_DONE, 0},
      {"no free map name for [New Map]", full, MAPSELECTION{u"", doom2}, OWE_FAILED, 174},
      {"a map that is not there", wadPath, MAPSELECTION{u"MAP99", doom2}, OWE_FAILED, 36},
      {"not a wad", dir / "junk.wad", MAPSELECTION{u"MAP01", doom2}, OWE_FAILED, 4},
      {"no such file", dir / "missing.wad", MAPSELECTION{u"MAP01", doom2}, OWE_FAILED, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    script.messages.clear();
    // A row that fails before the map selection leaves its choice in the queue, where the next row
    // would pick it up.
    choices.clear();
    if (c.choice) choices.push_back(*c.choice);
    EXPECT_EQ(OpenWadForEditing(frame, c.path), c.result);
    EXPECT_TRUE(windows.open.empty());
    EXPECT_EQ(OpenedId(c.path), -1) << "the wad is closed again";
    // Looks further than the line above: the IWAD must not stay behind either.
    EXPECT_TRUE(wads.entries.empty());
    ASSERT_EQ(script.messages.size(), c.message ? 1u : 0u);
    if (c.message) {
      EXPECT_EQ(script.messages[0].text, LoadStringFromTable(c.message));
      EXPECT_EQ(script.messages[0].style, MB_ICONERROR);
    }
    EXPECT_TRUE(Recent1().empty());
  }
}

TEST_F(FrameFlows, APathLongerThanTheOldLimitOpens) {
  // The length comes from many folders of 60 characters each, so no single name is too long for
  // the file system while the whole path passes 400.
  fs::path deep = dir.path;
  while (PathToU16(deep).size() < 400) deep /= std::string(60, 'd');
  fs::create_directories(deep);
  const fs::path far = deep / "freedoom2 & more.wad";
  fs::copy_file(wadPath, far);
  choices.push_back({u"MAP01", doom2});
  ASSERT_EQ(OpenWadForEditing(frame, far), OWE_DONE);
  EXPECT_EQ(windows.open.size(), 1u);
  // The ampersand in the name must be stored as it is; doubling belongs to the menu text.
  EXPECT_EQ(U16ToPath(Recent1()), far);
}

TEST_F(FrameFlows, NewMapGoesIntoANewWadOrIntoAnOpenOneWithAReferenceForItsWindow) {
  std::deque<NEWMAPDLGDATA> answers;
  std::vector<NEWMAPDLGDATA> asked;
  // Keeps a copy of what the flow proposes before overwriting it with the answer. Each call uses
  // up one answer, so one must be queued before every NewMapFlow while this hook is set.
  frame.dialogs.newMap = [&](NEWMAPDLGDATA& data) {
    asked.push_back(data);
    data = answers.front();
    answers.pop_front();
    return true;
  };

  // A wad id of -1 asks for a new wad; the later answers give the id of an open one.
  answers.push_back({doom2, u"MAP05", -1});
  ASSERT_TRUE(NewMapFlow(frame));
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0].gameConfig, GetDefaultMapConfig());
  EXPECT_EQ(asked[0].lumpName, u"MAP01");
  EXPECT_EQ(asked[0].wad, -1);
  ASSERT_EQ(windows.open.size(), 1u);
  const int32_t untitled = windows.open[0].wad;
  EXPECT_TRUE(WadIsNewByID(wads, untitled));
  EXPECT_TRUE(WadIsInList(wads, untitled));
  EXPECT_EQ(GetWadReferenceCount(wads, untitled), 2) << "the window and the wad list";
  EXPECT_GE(GetLumpIndex(GetWad(wads, untitled), 0, -1, "MAP05"), 0);
  EXPECT_EQ(windows.open[0].lump, u"MAP05");

  choices.push_back({u"MAP01", doom2});
  ASSERT_EQ(OpenWadForEditing(frame, wadPath), OWE_DONE);
  const int32_t id = OpenedId(wadPath);
  const int32_t before = GetWadReferenceCount(wads, id);
  answers.push_back({doom2, u"MAP40", id});
  ASSERT_TRUE(NewMapFlow(frame));
  ASSERT_EQ(windows.open.size(), 3u);
  EXPECT_EQ(windows.open[2].wad, id);
  EXPECT_EQ(windows.open[2].lump, u"MAP40");
  EXPECT_GE(GetLumpIndex(GetWad(wads, id), 0, -1, "MAP40"), 0);
  // The list's reference is already there from opening the wad, so just the new window's is added.
  EXPECT_EQ(GetWadReferenceCount(wads, id), before + 1);
  // The new map's window goes: the wad stays open for the other window and the list.
  windows.Close(windows.open[2].id);
  EXPECT_EQ(GetWadReferenceCount(wads, id), before);

  // A name the open wad holds already is refused, whatever the dialog let through: the
  // empty map would replace that map.
  script.messages.clear();
  answers.push_back({doom2, u"MAP02", id});
  EXPECT_FALSE(NewMapFlow(frame));
  ASSERT_EQ(script.messages.size(), 1u);
  EXPECT_EQ(script.messages[0].text, LoadStringFromTable(172));
  EXPECT_EQ(GetWadReferenceCount(wads, id), before);
  MapPtr kept = AllocateMapStructure();
  // Loading the map again shows that its content survived, which a check for the lump's name alone
  // would not.
  ASSERT_EQ(MapLoad(wads, kept.get(), id, "MAP02", MLF_EDIT), MAPLOAD_OK);
  EXPECT_EQ(kept->iLinedefs, test::LoadFreedoomMap("freedoom2.wad", "MAP02")->iLinedefs);

  frame.dialogs.newMap = [](NEWMAPDLGDATA&) { return false; };
  EXPECT_FALSE(NewMapFlow(frame));
  EXPECT_EQ(windows.open.size(), 2u);
}

TEST_F(FrameFlows, TheWadListsReferenceIsTakenOnlyForAListedWadAndOnlyWhenPersistent) {
  // Set before opening, so that the wad list takes no reference and the window's is the only one.
  ConfigSetInteger(g_lpcfgMain.get(), u"persistentopenwad", 0);
  choices.push_back({u"MAP01", doom2});
  ASSERT_EQ(OpenWadForEditing(frame, wadPath), OWE_DONE);
  const int32_t id = OpenedId(wadPath);
  EXPECT_EQ(GetWadReferenceCount(wads, id), 1);
  windows.Close(windows.open[0].id);
  EXPECT_EQ(OpenedId(wadPath), -1) << "without the setting the last window takes the wad along";
}

// Each test starts with one window on MAP01, two references to the wad, and a change outside the
// map windows, so that closing the frame has a question to ask. The panel hooks note their calls
// in order.
class FrameExit : public FrameFlows {
 protected:
  void SetUp() override {
    FrameFlows::SetUp();
    choices.push_back({u"MAP01", doom2});
    ASSERT_EQ(OpenWadForEditing(frame, wadPath), OWE_DONE);
    id = OpenedId(wadPath);
    ASSERT_GE(id, 0);
    ChangeOutsideMaps(id);
    panelCalls.clear();
    frame.panels.storePlacements = [this] { panelCalls.push_back("store"); };
    frame.panels.destroy = [this] { panelCalls.push_back("destroy"); };
  }
  // The question is the file's name followed directly by the text from the string table.
  std::u16string Question() { return u"freedoom2.wad" + LoadStringFromTable(70); }

  int32_t id = -1;
  std::vector<std::string> panelCalls;
};

TEST_F(FrameExit, CancelAtTheQuestionAboutAWadsOwnChangesClosesNothing) {
  script.answers = {IDCANCEL};
  EXPECT_FALSE(CloseFrame(frame));
  ASSERT_EQ(script.messages.size(), 1u);
  EXPECT_EQ(script.messages[0].text, Question());
  EXPECT_EQ(script.messages[0].style, MB_YESNOCANCEL | MB_ICONWARNING);
  // The question about the wad comes before any window is closed, so Cancel can still leave
  // everything as it was.
  EXPECT_EQ(windows.closeAllCalls, 0);
  EXPECT_EQ(windows.open.size(), 1u);
  EXPECT_TRUE(WadIsModified(wads, id));
  EXPECT_TRUE(panelCalls.empty());
  EXPECT_EQ(ended, 0);
  EXPECT_FALSE(fs::exists(env.File())) << "tessaly.cfg is written only when the program ends";
}

TEST_F(FrameExit, AFailedSaveStopsTheExitAndLosesNothing) {
  // Renaming the whole folder makes the save fail, since the file's directory is no longer there.
  // The new name lies beside the folder, as a folder cannot be moved into itself.
  const fs::path moved = dir.path.parent_path() / (dir.path.filename().string() + "-away");
  fs::rename(dir.path, moved);
  script.answers = {IDYES};
  EXPECT_FALSE(CloseFrame(frame));
  // Moved back before the checks, so that a failing one does not leave the folder under the other
  // name.
  fs::rename(moved, dir.path);
  // First the question, then the error about the save.
  ASSERT_EQ(script.messages.size(), 2u);
  const std::u16string reason = Utf8ToU16(DescribeFileResult({FileFault::CannotCreate, ENOENT, 0}));
  EXPECT_EQ(script.messages[1].text, FormatMessage(LoadStringFromTable(480), {reason})) << "it says why";
  EXPECT_EQ(script.messages[1].style, MB_ICONERROR);
  EXPECT_EQ(windows.closeAllCalls, 0);
  EXPECT_EQ(windows.open.size(), 1u);
  EXPECT_TRUE(WadIsModified(wads, id)) << "the changes are still there to be saved";
  // The deletion is still in the wad in memory, where -1 means not found.
  EXPECT_EQ(GetLumpIndex(GetWad(wads, id), 0, -1, "MAP02"), -1);
  EXPECT_EQ(ended, 0);
  EXPECT_FALSE(fs::exists(env.File()));

  // With the folder back, Yes saves the wad and the exit goes through.
  script.messages.clear();
  script.answers = {IDYES};
  EXPECT_TRUE(CloseFrame(frame));
  EXPECT_EQ(script.messages.size(), 1u);
  // Read again from the disk, so the checks concern the file and not the registry's copy. MAP02
  // being gone shows that the change was saved, and MAP03 that the rest was kept.
  WadPtr saved = OpenWad(wadPath);
  ASSERT_TRUE(saved);
  EXPECT_EQ(GetLumpIndex(saved.get(), 0, -1, "MAP02"), -1);
  EXPECT_GE(GetLumpIndex(saved.get(), 0, -1, "MAP03"), 0);
  // The placements have to be stored while the panels still exist.
  EXPECT_EQ(panelCalls, (std::vector<std::string>{"store", "destroy"}));
  EXPECT_EQ(ended, 1);
  EXPECT_TRUE(wads.entries.empty());
  EXPECT_TRUE(fs::exists(env.File()));
}

TEST_F(FrameExit, NoDropsTheChangesAndIsAskedOnce) {
  const std::vector<uint8_t> before = test::ReadFileBytes(wadPath);
  script.answers = {IDNO};
  EXPECT_TRUE(CloseFrame(frame));
  EXPECT_EQ(script.messages.size(), 1u) << "releasing the wad asks nothing more";
  // The bytes on the disk are compared, so even a rewrite with other content would show.
  EXPECT_EQ(test::ReadFileBytes(wadPath), before);
  EXPECT_TRUE(wads.entries.empty());
  EXPECT_EQ(ended, 1);
}

TEST_F(FrameExit, AMapWindowThatRefusesKeepsTheDeclinedChangesMarked) {
  windows.open[0].refuse = true;
  // Answering No takes effect just when the exit goes through. Here the window stays, so the wad
  // must keep its mark for the next attempt.
  script.answers = {IDNO};
  EXPECT_FALSE(CloseFrame(frame));
  EXPECT_TRUE(WadIsModified(wads, id)) << "the exit did not happen, so the changes are kept";
  EXPECT_TRUE(panelCalls.empty()) << "the panels' placements are not stored yet";
  EXPECT_EQ(ended, 0);
}

// The question depends on the reference count. With two references the wad outlives the window,
// but with one it would go along with it, and its changes too.
TEST_F(FrameExit, TheLastWindowOfAChangedWadAsksBeforeItCloses) {
  // With the wad list holding the wad it stays open, so nothing needs asking.
  EXPECT_TRUE(ConfirmCloseOfWadWindow(frame, id));
  EXPECT_TRUE(script.messages.empty());

  ReleaseUserWad(wads, id);  // now only the window holds it
  ASSERT_EQ(GetWadReferenceCount(wads, id), 1);
  script.answers = {IDCANCEL};
  EXPECT_FALSE(ConfirmCloseOfWadWindow(frame, id));
  EXPECT_TRUE(WadIsModified(wads, id));
  script.answers = {IDNO};
  EXPECT_TRUE(ConfirmCloseOfWadWindow(frame, id));
  // Unlike in a refused exit, No clears the mark at once.
  EXPECT_FALSE(WadIsModified(wads, id));
  EXPECT_EQ(script.messages.size(), 2u);
}

TEST_F(FrameFlows, AnUntitledWadChangedOutsideItsMapsIsSavedAsAFileOfTheirChoice) {
  const int32_t untitled = NewWad(wads);
  CreateLump(GetWad(wads, untitled), "EXTRA", -1);
  // The lump was put straight into the wad, so the registry is told separately that there is
  // something to save.
  SetWadNonMapModified(wads, untitled);
  const fs::path chosen = dir / "chosen.wad";

  // Yes leads on to a file dialog, and with no file queued that ends as cancelled. An untitled wad
  // has no path to fall back on, so the answer becomes Cancelled and the changes stay.
  script.answers = {IDYES};
  EXPECT_EQ(AskAboutWadChanges(frame, untitled), WadChangesAnswer::Cancelled) << "no file chosen";
  EXPECT_TRUE(WadIsModified(wads, untitled));

  script.answers = {IDYES};
  script.files = {chosen};
  EXPECT_EQ(AskAboutWadChanges(frame, untitled), WadChangesAnswer::Saved);
  EXPECT_FALSE(WadIsModified(wads, untitled));
  EXPECT_TRUE(fs::exists(chosen));
  EXPECT_TRUE(fs::exists(WadOptionsPath(chosen)));
  EXPECT_EQ(U16ToPath(Recent1()), chosen);
}

TEST_F(FrameFlows, RecentFilesOpenByNumberAndTheOpenDialogueTakesWads) {
  MRUAdd(g_lpcfgMain.get(), dir / "gone.wad");
  MRUAdd(g_lpcfgMain.get(), wadPath);  // now "1"; the missing one is "2"
  choices.push_back({u"MAP02", doom2});
  // The command numbers count on from the first entry: 57616 opens "1", 57617 opens "2", and 57620
  // would be "5", which does not exist.
  EXPECT_EQ(OpenRecentFile(frame, 57616), OWE_DONE);
  ASSERT_EQ(windows.open.size(), 1u);
  EXPECT_EQ(windows.open[0].lump, u"MAP02");
  EXPECT_EQ(OpenRecentFile(frame, 57617), OWE_FAILED);
  EXPECT_EQ(OpenRecentFile(frame, 57620), OWE_DONE) << "no such entry: nothing happens";

  // Drops the error about the missing file, so that the check at the end covers the file dialog
  // alone.
  script.messages.clear();
  // An empty entry in the queue plays a cancelled file dialog, which is not a failure.
  script.files = {std::nullopt};
  EXPECT_EQ(OpenWadFromFileDialog(frame), OWE_DONE);
  script.files = {wadPath};
  choices.push_back({u"MAP03", doom2});
  EXPECT_EQ(OpenWadFromFileDialog(frame), OWE_DONE);
  EXPECT_EQ(windows.open.size(), 2u);
  EXPECT_TRUE(script.messages.empty());
}

TEST_F(FrameFlows, OptionsMakeTheWadListsReferencesFollowTheSetting) {
  choices.push_back({u"MAP01", doom2});
  ASSERT_EQ(OpenWadForEditing(frame, wadPath), OWE_DONE);
  const int32_t id = OpenedId(wadPath);
  int changed = 0, rewritten = 0;
  frame.windows.optionsChanged = [&] { ++changed; };
  frame.shortcutsChanged = [&] { ++rewritten; };
  // Changes the setting as the dialog would and returns true for OK. The flow then has to bring
  // the references of wads already open into line: 2 becomes 1, and 2 again once the setting is
  // back.
  frame.dialogs.options = [&] {
    ConfigSetInteger(g_lpcfgMain.get(), u"persistentopenwad", 0);
    return true;
  };
  EXPECT_TRUE(OptionsFlow(frame));
  EXPECT_EQ(GetWadReferenceCount(wads, id), 1);
  frame.dialogs.options = [&] {
    ConfigSetInteger(g_lpcfgMain.get(), u"persistentopenwad", 1);
    return true;
  };
  EXPECT_TRUE(OptionsFlow(frame));
  EXPECT_EQ(GetWadReferenceCount(wads, id), 2);
  frame.dialogs.options = [] { return false; };
  EXPECT_FALSE(OptionsFlow(frame));
  // Three calls but two notifications each, because the cancelled dialog triggers neither hook.
  EXPECT_EQ(changed, 2);
  EXPECT_EQ(rewritten, 2);
}

}  // namespace
}  // namespace tessaly
