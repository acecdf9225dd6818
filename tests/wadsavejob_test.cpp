// Saving a registered wad with its nodes built as a job: what the wad, its windows (the
// registry's hooks, standing in for them) and the file come to for each ending, and
// what may not change the wad while the job runs.
#include "document/wadsavejob.h"

#include <gtest/gtest.h>

#include <chrono>

#include "config/mapconfig.h"
#include "document/openwads.h"
#include "engine/mapload.h"
#include "external/nodebuilder.h"
#include "support/external_support.h"
#include "support/fixtures.h"
#include "support/scripted_host.h"
#include "wad/map.h"

namespace tessaly {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Each test starts with a registered wad that has a file on disk, is marked modified and has hooks
// that record what the save tells its windows. A test can change writeBackSucceeds or written
// after SetUp, as the hooks read the members when called.
class WadSaveJobTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A wad of freedoom2's MAP01 and MAP02, saved once without nodes.
    WadPtr iwad = OpenWad(test::FreedoomWad("freedoom2.wad"));
    // A skip ends SetUp and keeps the test body from running, but TearDown still runs, here with
    // no wad registered.
    if (!iwad) GTEST_SKIP() << "freedoom2.wad is not installed";
    id = NewWad(wads);
    for (const char* name : {"MAP01", "MAP02"}) {
      MapPtr map = AllocateMapStructure();
      ASSERT_EQ(MapLoad(map.get(), iwad.get(), name, MLF_EDIT), MAPLOAD_OK);
      ASSERT_TRUE(UpdateMap(wads, map.get(), id, name, lumps.get()));
    }
    // This save comes before the hooks are set, so writeBacks is 0 and ended is empty when a test
    // begins.
    ASSERT_EQ(SaveWadAs(wads, id, path, nullptr), SAVEWAD_OK);
    // The save above left the wad unmodified. Marking it again lets the tests tell a completed
    // save, which clears the mark, from a refused or dropped one, which keeps it.
    SetWadNonMapModified(wads, id);
    // The comma counts the call first and then returns whether the write-back succeeded.
    wads.hooks.writeBackMaps = [this](int32_t) { return ++writeBacks, writeBackSucceeds; };
    wads.hooks.mapsWrittenBack = [this](int32_t) { return written; };
    wads.hooks.saveEnded = [this](int32_t, bool saved) { ended.push_back(saved); };
  }
  void TearDown() override { InitOpenWadsList(wads); }

  // Asks for the nodes of MAP01 alone and leaves the path unset, which saves to the wad's present
  // file. MAP02 joins the build only through the mapsWrittenBack hook.
  WADSAVEREQUEST Request(const fs::path& builder, std::u16string arguments = u"\"%F\" %L") {
    WADSAVEREQUEST request;
    request.wadId = id;
    request.buildNodes = true;
    request.maps = {u"MAP01"};
    request.builder = {true, builder.u16string(), std::move(arguments)};
    return request;
  }
  // Puts a shell script in the place of the node builder, so a test decides how long the build
  // lasts and with which status it ends.
  fs::path Script(const std::string& name, const std::string& body) {
    const fs::path file = dir / name;
    test::WriteShellScript(file, body);
    return file;
  }

  // The order of these members matters: path is built from dir and host from script, and members
  // are initialised in the order declared. Destruction runs backwards, so the temporary folder
  // goes last.
  test::TempDir dir{"wadsavejob"};
  fs::path path = dir / "maps.wad";
  ConfigPtr lumps = test::MapLumpNamesConfig();
  OPENWADS wads;
  int32_t id = -1;
  test::ScriptedHost script;
  test::ScopedScriptedHost host{script};
  int writeBacks = 0;
  bool writeBackSucceeds = true;
  std::vector<std::u16string> written{u"MAP02"};
  // One entry for each saveEnded call, true when the wad was saved. Comparing the whole vector
  // also catches a second call or a missing one.
  std::vector<bool> ended;
};

// Runs the real zdbsp. The request names MAP01 and the hook reports MAP02 as written back, so two
// maps are built. Until Finish the registry still shows the wad as saving and held by the job;
// afterwards the hold is gone and the wad's path is the new file.
TEST_F(WadSaveJobTest, ZdbspBuildsTheNodesOfThisMapAndOfEveryMapWrittenBackUnderTheNewName) {
  const fs::path renamed = dir / "renamed.wad";
  WADSAVEREQUEST request = Request("zdbsp", u"-R -m %L -o \"%F\" \"%F\"");
  request.path = renamed;
  std::unique_ptr<WadSaveJob> job = WadSaveJob::Begin(wads, request);
  EXPECT_EQ(writeBacks, 1);
  EXPECT_TRUE(job->Building());
  EXPECT_TRUE(WadIsSaving(wads, id));
  EXPECT_EQ(GetWadReferenceCount(wads, id), 2) << "the job holds the wad";
  EXPECT_EQ(job->Progress().maps, 2);
  ASSERT_TRUE(job->Wait(60s));

  const WADSAVEOUTCOME outcome = job->Finish();
  EXPECT_EQ(outcome.code, SAVEWAD_OK);
  EXPECT_EQ(outcome.nodes, NodesOutcome::Built);
  EXPECT_EQ(outcome.build.built, 2);
  EXPECT_EQ(outcome.maps, (std::vector<std::u16string>{u"MAP01", u"MAP02"}));
  EXPECT_EQ(ended, std::vector<bool>{true});
  EXPECT_FALSE(WadIsSaving(wads, id));
  EXPECT_FALSE(WadIsModified(wads, id));
  EXPECT_EQ(GetWadPath(wads, id), fs::absolute(renamed));
  EXPECT_EQ(GetWadReferenceCount(wads, id), 1);
  WadPtr saved = OpenWad(renamed);
  ASSERT_TRUE(saved);
  for (const char* map : {"MAP01", "MAP02"}) {
    const int32_t marker = GetLumpIndex(saved.get(), 0, -1, map);
    ASSERT_GE(marker, 0);
    // A map's lumps follow its marker, ten in the Doom format, so the search ends at marker + 10.
    // A wider range could find the NODES of MAP02 when MAP01 has none.
    EXPECT_GT(GetLumpLength(saved.get(), GetLumpIndex(saved.get(), marker, marker + 10, "NODES")), 0) << map;
  }
  // The wad in memory reads from the new file now, and another save may begin.
  EXPECT_EQ(SaveWad(wads, id, nullptr), SAVEWAD_OK);
}

// The sleeping script keeps the save running while each kind of change is tried. The refusals
// differ in form: UpdateMap returns false, renaming and deleting return 1, and both ways of saving
// give SAVEWAD_BUSY.
TEST_F(WadSaveJobTest, NothingChangesTheWadWhileItsSaveRuns) {
  std::unique_ptr<WadSaveJob> job = WadSaveJob::Begin(wads, Request(Script("slow", "sleep 5\n")));
  ASSERT_FALSE(job->Ready());
  MapPtr empty = AllocateMapStructure();
  EXPECT_FALSE(UpdateMap(wads, empty.get(), id, "MAP03", lumps.get()));
  EXPECT_EQ(RenameMapInWad(wads, id, "MAP01", "MAP09"), 1);
  EXPECT_EQ(DeleteMapFromOpenWad(wads, id, u"MAP02"), 1);
  EXPECT_EQ(SaveWad(wads, id, nullptr), SAVEWAD_BUSY);
  std::unique_ptr<WadSaveJob> second = WadSaveJob::Begin(wads, Request("zdbsp"));
  // The refused job is ready at once and leaves the first one's hold alone, so it can be finished
  // while the first still builds.
  EXPECT_TRUE(second->Ready());
  EXPECT_EQ(second->Finish().code, SAVEWAD_BUSY);
  // Cancelling stops the node build, not the save: the wad is still written and the windows are
  // told it was saved. Only the build's own code shows the cancellation.
  job->Cancel();
  const WADSAVEOUTCOME outcome = job->Finish();
  EXPECT_EQ(outcome.code, SAVEWAD_OK);
  EXPECT_EQ(outcome.build.code, NB_CANCELLED);
  EXPECT_EQ(outcome.nodes, NodesOutcome::NotBuilt) << "saved as written, without new nodes";
  EXPECT_EQ(ended, std::vector<bool>{true});
  // The call refused above succeeds now, as Finish has released the wad.
  EXPECT_TRUE(UpdateMap(wads, empty.get(), id, "MAP03", lumps.get()));
}

struct RefusalRow {
  // Serves as the test's name and also selects the setup in the test body, so renaming a row means
  // changing the comparison there as well.
  const char* name;
  int code;
  bool endsWithFailure;  // the windows had written back and are told
};

class WadSaveJobRefusals : public WadSaveJobTest, public ::testing::WithParamInterface<RefusalRow> {};

// The first three rows are refused before the windows are asked to write back, so saveEnded is not
// called. The last two fail after that, and the windows must hear false. The checks at the end
// look at the fixture's wad, even where the request named another.
TEST_P(WadSaveJobRefusals, EndAtOnceWithTheirCodeAndLeaveTheWadAsItWas) {
  const RefusalRow& row = GetParam();
  const std::vector<uint8_t> before = test::ReadFileBytes(path);
  WADSAVEREQUEST request = Request(Script("ok", "exit 0\n"));
  const std::string name = row.name;
  if (name == "unregistered") request.wadId = 999;
  if (name == "untitled") request.wadId = NewWad(wads);
  if (name == "in use") {
    // The target is a valid wad that is itself open in the registry; saving over it would replace
    // the file under that other wad.
    request.path = dir / "other.wad";
    test::WriteFileBytes(*request.path, before);
    ASSERT_GE(LoadWad(wads, *request.path), 0);
  }
  if (name == "write-back failed") writeBackSucceeds = false;
  if (name == "folder gone") request.path = dir / "gone" / "maps.wad";

  std::unique_ptr<WadSaveJob> job = WadSaveJob::Begin(wads, request);
  EXPECT_TRUE(job->Ready());
  const WADSAVEOUTCOME outcome = job->Finish();
  EXPECT_EQ(outcome.code, row.code);
  EXPECT_EQ(ended, row.endsWithFailure ? std::vector<bool>{false} : std::vector<bool>{});
  EXPECT_FALSE(WadIsSaving(wads, id));
  // Finish alone gives up the hold on the wad, since the job object still exists here.
  EXPECT_EQ(GetWadReferenceCount(wads, id), 1);
  EXPECT_EQ(GetWadPath(wads, id), fs::absolute(path));
  EXPECT_TRUE(WadIsModified(wads, id));
  EXPECT_EQ(test::ReadFileBytes(path), before);
  EXPECT_FALSE(fs::exists(dir / "gone"));
}

INSTANTIATE_TEST_SUITE_P(Rows, WadSaveJobRefusals,
                         ::testing::Values(RefusalRow{"unregistered", SAVEWAD_NOT_REGISTERED, false},
                                           RefusalRow{"untitled", SAVEWAD_NO_PATH, false},
                                           RefusalRow{"in use", SAVEWAD_FILE_IN_USE, false},
                                           RefusalRow{"write-back failed", SAVEWAD_MAPS_NOT_WRITTEN_BACK,
                                                      true},
                                           RefusalRow{"folder gone", SAVEWAD_WRITE_FAILED, true}),
                         [](const auto& info) {
                           // GoogleTest accepts only letters, digits and underscores in these
                           // names, so "write-back failed" becomes "write_back_failed".
                           std::string name = info.param.name;
                           for (char& c : name)
                             if (c == ' ' || c == '-') c = '_';
                           return name;
                         });

TEST_F(WadSaveJobTest, WithoutNodesTheSaveIsOverWhenItBegins) {
  // The script would fail if it were run, so an outcome of NotAsked shows that the builder was
  // left out.
  WADSAVEREQUEST request = Request(Script("never", "exit 1\n"));
  request.buildNodes = false;
  std::unique_ptr<WadSaveJob> job = WadSaveJob::Begin(wads, request);
  EXPECT_TRUE(job->Ready());
  EXPECT_FALSE(job->Building());
  // Begin has already told the windows, before Finish is called.
  EXPECT_EQ(ended, std::vector<bool>{true});
  const WADSAVEOUTCOME outcome = job->Finish();
  EXPECT_EQ(outcome.code, SAVEWAD_OK);
  EXPECT_EQ(outcome.nodes, NodesOutcome::NotAsked);
  EXPECT_FALSE(WadIsModified(wads, id));
}

// Dropping a job differs from cancelling it and calling Finish: here nothing is saved, the file
// keeps its bytes, the wad stays modified and the windows hear false.
TEST_F(WadSaveJobTest, AJobDroppedUnfinishedLeavesTheFileAsItWasAndTellsTheWindows) {
  const std::vector<uint8_t> before = test::ReadFileBytes(path);
  {
    std::unique_ptr<WadSaveJob> job = WadSaveJob::Begin(wads, Request(Script("slow", "sleep 30\n")));
    ASSERT_FALSE(job->Ready());
  }
  EXPECT_EQ(ended, std::vector<bool>{false});
  EXPECT_EQ(test::ReadFileBytes(path), before);
  EXPECT_FALSE(WadIsSaving(wads, id));
  EXPECT_EQ(GetWadReferenceCount(wads, id), 1);
  EXPECT_TRUE(WadIsModified(wads, id));
  for (const auto& entry : fs::directory_iterator(dir.path))
    EXPECT_FALSE(entry.is_directory()) << "no staging folder is left: " << entry.path();
}

// A synchronous save that fails lets every window that wrote back mark its map again.
TEST_F(WadSaveJobTest, AFailedSynchronousSaveTellsTheWindowsThatWroteBack) {
  EXPECT_EQ(SaveWadAs(wads, id, dir / "gone" / "x.wad", nullptr), SAVEWAD_WRITE_FAILED);
  EXPECT_EQ(ended, std::vector<bool>{false});
  // The failed save left the wad's path alone, so a plain save still goes to the first file.
  EXPECT_EQ(SaveWad(wads, id, nullptr), SAVEWAD_OK);
  EXPECT_EQ(ended, (std::vector<bool>{false, true}));
}

}  // namespace
}  // namespace tessaly
