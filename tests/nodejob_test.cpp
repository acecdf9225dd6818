// Saving with nodes against node builders that misbehave, and node building as a job
// that reports progress and can be cancelled. The builders are small scripts.
#include "external/nodejob.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "external/nodebuilder.h"
#include "foundation/messages.h"
#include "foundation/text.h"
#include "support/external_support.h"
#include "support/fixtures.h"
#include "support/scripted_host.h"
#include "wad/wad.h"
#include "wad/wadsave.h"

namespace tessaly {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Passing -1 appends, so the marker MAP01 gets index 0 and THINGS index 1. The payload goes in
// without its terminating zero.
WadPtr MapWad(const char* payload) {
  WadPtr wad = CreateWad();
  CreateLump(wad.get(), "MAP01", -1);
  const int32_t things = CreateLump(wad.get(), "THINGS", -1);
  SetLump(wad.get(), things, payload, std::strlen(payload));
  return wad;
}

// Sorted, because directory iteration has no fixed order and the callers compare the whole list.
std::vector<std::string> Entries(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename().native());
  std::sort(names.begin(), names.end());
  return names;
}

// Gives true at once when the pid file is absent or empty, so a case that starts no helper passes.
// Otherwise it polls up to 300 times at 10 ms, about three seconds, since a killed process may
// take a moment to disappear.
bool ProcessGone(const fs::path& pidFile) {
  std::vector<std::string> lines = test::ReadLines(pidFile);
  if (lines.empty()) return true;
  // Gone, or a zombie waiting for whoever inherited it to reap it.
  for (int i = 0; i < 300; ++i) {
    // The first three fields of the stat file are the pid, the name and the state. For a process
    // that is gone the file cannot be opened, so the extraction fails and counts as gone.
    std::ifstream stat("/proc/" + lines[0] + "/stat");
    std::string pid, name, state;
    if (!(stat >> pid >> name >> state) || state == "Z") return true;
    std::this_thread::sleep_for(10ms);
  }
  return false;
}

// Builders and reference wads live in `tools`, the saved file alone in `maps`, so that listing
// `maps` shows exactly what a save leaves behind.
class SavingWithNodes : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(tools);
    fs::create_directories(maps);
    // What a builder that works leaves: the wad with a NODES lump added.
    WadPtr built = MapWad("new things");
    // Appended after MAP01 and THINGS, the new lump gets index 2, the one SetLump fills next.
    CreateLump(built.get(), "NODES", -1);
    SetLump(built.get(), 2, "nodes!", 6);
    ASSERT_TRUE(WriteWad(built.get(), tools / "built.wad"));
  }

  // Reads the configuration at each call, so a test sets its node builder before calling this.
  NODEBUILDERSETTINGS Settings() const { return NodebuilderSettingsFromConfig(main.get()); }

  // Must stay ahead of `tools` and `maps`: members are initialised in declaration order and both
  // paths are made from it. In the same way `script` comes before `host`, which refers to it.
  test::TempDir dir{"savenodes"};
  fs::path tools = dir / "tools";
  fs::path maps = dir / "maps";
  test::ScopedMainConfig main;
  test::ScriptedHost script;
  test::ScopedScriptedHost host{script};
};

// Runs one save per kind of builder. Whatever happens, the save itself succeeds; only the nodes
// outcome, the message and which of two byte-exact files ends up at the target differ.
TEST_F(SavingWithNodes, WhateverTheBuilderDoesTheTargetHoldsAWadAndNothingStaysBehind) {
  struct Case {
    const char* what;
    std::string body;  // the builder, given the wad as $1
    NodesOutcome nodes;
    int message;            // 0: none
    std::u16string number;  // the message's number argument
  };
  const std::string built = (tools / "built.wad").native();
  // The numbers come from the scripts: exit status 3, signal 9 for KILL, and 300 for the 300 ms
  // limit given to ExternalNodeBuilder below. In the wad without the map, the octal \14 is 12, the
  // directory offset, so those 12 bytes are a valid header with no lumps. In the last case the
  // helper records its pid and then execs, which keeps that pid; the builder waits for the pid
  // file before it ends, so the check cannot run too early.
  const Case cases[] = {
      {"builds the nodes", "cp '" + built + "' \"$1\"\n", NodesOutcome::Built, 0, u""},
      {"fails", "exit 3\n", NodesOutcome::NotBuilt, 460, u"3"},
      {"hangs", "exec sleep 600\n", NodesOutcome::NotBuilt, 471, u"300"},
      {"is killed half-way", "printf 'PWAD half' > \"$1\"\nkill -KILL $$\n", NodesOutcome::NotBuilt, 461,
       u"9"},
      {"writes garbage", "printf 'garbage' > \"$1\"\n", NodesOutcome::NotBuilt, 473, u""},
      {"deletes its input", "rm -f \"$1\"\n", NodesOutcome::NotBuilt, 473, u""},
      {"leaves a wad without the map",
       "cp '" + built + "' \"$1\"; printf 'PWAD\\0\\0\\0\\0\\14\\0\\0\\0' > \"$1\"\n", NodesOutcome::NotBuilt,
       473, u""},
      {"writes files beside its input and leaves a helper running",
       "touch \"${1%.wad}.daw\" \"$(dirname \"$1\")/other\"\n"
       "sh -c 'echo $$ > \"$0.helper\"; exec sleep 600' \"$0\" &\n"
       "while [ ! -s \"$0.helper\" ]; do sleep 0.01; done\n"
       "cp '" +
           built + "' \"$1\"\n",
       NodesOutcome::Built, 0, u""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // One scripted host serves all cases, so messages of the case before must go.
    script.messages.clear();
    const fs::path builder = tools / "builder";
    // The scripts see the builder's path as $0, so "$0.helper" is this file. A stale one would
    // make ProcessGone look at the wrong process.
    fs::remove(builder.native() + ".helper");
    test::WriteShellScript(builder, c.body);
    test::SetNodebuilder(builder, u"\"%F\"");
    const fs::path target = maps / "level.wad";
    {
      // The old payload differs from the new one, so a save that left the old file in place would
      // fail the byte comparison below.
      WadPtr old = MapWad("old things");
      ASSERT_TRUE(WriteWad(old.get(), target));
    }
    // The wad as written without nodes, from an identical copy.
    ASSERT_TRUE(WriteWad(MapWad("new things").get(), tools / "nodeless.wad"));
    const std::vector<uint8_t> nodeless = test::ReadFileBytes(tools / "nodeless.wad");
    WadPtr wad = MapWad("new things");
    ConfigPtr list = ConfigCreate();
    ConfigSetAtom(list.get(), u"MAP01");

    // The file result and the nodes result are separate: a builder that fails still gives ok(),
    // with the wad saved without nodes.
    const WADWRITERESULT r =
        WriteWadFile(wad.get(), target, list.get(), ExternalNodeBuilder(Settings(), 300ms));
    ASSERT_TRUE(r.ok()) << DescribeFileResult(r.file);
    EXPECT_EQ(r.nodes, c.nodes);
    const std::vector<uint8_t> now = test::ReadFileBytes(target);
    EXPECT_EQ(now, c.nodes == NodesOutcome::Built ? test::ReadFileBytes(tools / "built.wad") : nodeless);
    // The in-memory wad now reads from the file in the target's place.
    ASSERT_TRUE(WriteWad(wad.get(), tools / "reread.wad"));
    EXPECT_EQ(test::ReadFileBytes(tools / "reread.wad"), now);
    // The streamed at(0) is evaluated only when the check fails, that is, when there is a message
    // to show.
    if (c.message == 0) {
      EXPECT_TRUE(script.messages.empty()) << U16ToUtf8(script.messages.at(0).text);
    } else {
      ASSERT_EQ(script.messages.size(), 1u);
      // Message 473 takes just the map's name; the others take the number first and then the name.
      const std::u16string expected =
          c.message == 473 ? FormatMessage(LoadStringFromTable(473), {u"MAP01"})
                           : FormatMessage(LoadStringFromTable(c.message), {c.number, u"MAP01"});
      EXPECT_EQ(script.messages[0].text, expected);
    }
    // A temporary file, or one the builder wrote beside its input, would show up here if it were
    // left in the target's folder.
    EXPECT_EQ(Entries(maps), std::vector<std::string>{"level.wad"});
    EXPECT_TRUE(ProcessGone(builder.native() + ".helper"));
  }
}

TEST_F(SavingWithNodes, ABuilderThatFailsBeforeTheFirstSaveStillLeavesTheNewFile) {
  // No old file: the target appears, holding the wad without nodes.
  const fs::path builder = tools / "failing";
  test::WriteShellScript(builder, "exit 1\n");
  test::SetNodebuilder(builder, u"\"%F\"");
  WadPtr wad = MapWad("first save");
  ConfigPtr list = ConfigCreate();
  ConfigSetAtom(list.get(), u"MAP01");
  ASSERT_TRUE(WriteWad(wad.get(), maps / "fresh.wad", list.get(), ExternalNodeBuilder(Settings())));
  EXPECT_EQ(Entries(maps), std::vector<std::string>{"fresh.wad"});
  EXPECT_TRUE(BuiltWadIsUsable(maps / "fresh.wad", {u"MAP01"}));
}

// A builder that writes its map's name to a log and waits until the test lets it end
// (by writing to that map's FIFO), so that the test sees each step of the job.
class NodeJob : public ::testing::Test {
 protected:
  // Each map gets its own FIFO. The script blocks on it until Let writes a line, so a builder runs
  // for as long as the test wants.
  void SetUp() override {
    for (const char* map : {"MAP01", "MAP02", "MAP03"})
      ASSERT_EQ(::mkfifo((dir / ("go-" + std::string(map))).c_str(), 0600), 0);
    // The pid is written before the log line. Once ReachesMap has seen the log grow, the pid file
    // is there for ProcessGone to read.
    test::WriteShellScript(builder,
                           "echo $$ > \"$0.$2.pid\"\n"
                           "echo \"$2\" >> \"$0.log\"\n"
                           "read line < '" +
                               dir.path.native() + "/go-'\"$2\"\n");
    settings.binary = Utf8ToU16(builder.native());
    // The script gets the wad as $1 and the map's name as $2.
    settings.arguments = u"\"%F\" %L";
    settings.present = true;
    limits.grace = 200ms;
    WadPtr wad = MapWad("x");
    ASSERT_TRUE(WriteWad(wad.get(), dir / "work.wad"));
  }

  // Opening a FIFO for writing blocks until a reader opens it, so call this only for a map whose
  // builder has started. The newline ends the script's `read`.
  void Let(const std::string& map) {
    int fd = ::open((dir / ("go-" + map)).c_str(), O_WRONLY);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::write(fd, "go\n", 3), 3);
    ::close(fd);
  }

  // Waits until the job's progress reaches map `k`.
  bool ReachesMap(NodeBuildJob& job, int k) {
    // Progress alone is not enough, as it may move on before the script has run; the log must hold
    // k lines too. Gives up after at least five seconds, so a stuck job fails the test instead of
    // hanging it.
    for (int i = 0; i < 1000; ++i) {
      if (job.Progress().map == k &&
          test::ReadLines(builder.native() + ".log").size() == static_cast<size_t>(k))
        return true;
      std::this_thread::sleep_for(5ms);
    }
    return false;
  }

  test::TempDir dir{"nodejob"};
  fs::path builder = dir / "builder";
  NODEBUILDERSETTINGS settings;
  NODEJOBLIMITS limits;
};

TEST_F(NodeJob, ReportsMapKOfNAndStopsTheBuilderWhenCancelled) {
  // Both variables are declared before the job, which is destroyed first, so the callback's
  // references stay valid for the job's life.
  std::atomic<int> calls{0};
  NODEJOBRESULT told;
  auto job = NodeBuildJob::Start(dir / "work.wad", {u"MAP01", u"MAP02", u"MAP03"}, settings, limits,
                                 [&](const NODEJOBRESULT& r) {
                                   told = r;
                                   ++calls;
                                 });
  ASSERT_TRUE(ReachesMap(*job, 1));
  NODEJOBPROGRESS p = job->Progress();
  EXPECT_EQ(p.maps, 3);
  EXPECT_EQ(p.name, u"MAP01");
  EXPECT_FALSE(job->Finished());
  Let("MAP01");
  ASSERT_TRUE(ReachesMap(*job, 2));
  EXPECT_EQ(job->Progress().name, u"MAP02");

  // Nobody writes to MAP02's FIFO, so its builder can end only by being stopped. MAP01 had
  // finished, hence one map built.
  job->Cancel();
  ASSERT_TRUE(job->Wait(5s));
  const NODEJOBRESULT r = job->Result();
  EXPECT_EQ(r.code, NB_CANCELLED);
  EXPECT_EQ(r.map, u"MAP02");
  EXPECT_EQ(r.built, 1);
  EXPECT_EQ(calls.load(), 1);
  EXPECT_EQ(told.code, NB_CANCELLED);
  EXPECT_TRUE(ProcessGone(builder.native() + ".MAP02.pid"));
  // MAP03 was never started.
  EXPECT_EQ(test::ReadLines(builder.native() + ".log"), (std::vector<std::string>{"MAP01", "MAP02"}));
  EXPECT_EQ(NodeJobFailureText(r, limits.timeLimit), FormatMessage(LoadStringFromTable(474), {u"MAP02"}));
}

TEST_F(NodeJob, EndsWellAfterTheLastMapAndByItsTimeLimitOtherwise) {
  auto job = NodeBuildJob::Start(dir / "work.wad", {u"MAP01", u"MAP02"}, settings, limits);
  ASSERT_TRUE(ReachesMap(*job, 1));
  Let("MAP01");
  ASSERT_TRUE(ReachesMap(*job, 2));
  Let("MAP02");
  ASSERT_TRUE(job->Wait(5s));
  EXPECT_EQ(job->Result().code, NB_OK);
  EXPECT_EQ(job->Result().built, 2);

  fs::remove(builder.native() + ".log");
  // MAP03 is never let go, so this job can end only through the limit.
  limits.timeLimit = 150ms;
  auto slow = NodeBuildJob::Start(dir / "work.wad", {u"MAP03"}, settings, limits);
  ASSERT_TRUE(slow->Wait(5s));
  EXPECT_EQ(slow->Result().code, NB_TIMED_OUT);
  EXPECT_EQ(slow->Result().status.end, ProcessEnd::StillRunning);
  EXPECT_TRUE(ProcessGone(builder.native() + ".MAP03.pid"));
}

// No Cancel here: leaving the inner scope destroys the job while its builder still waits on the
// FIFO.
TEST_F(NodeJob, DestroyingARunningJobStopsItsBuilder) {
  {
    auto job = NodeBuildJob::Start(dir / "work.wad", {u"MAP01"}, settings, limits);
    ASSERT_TRUE(ReachesMap(*job, 1));
  }
  EXPECT_TRUE(ProcessGone(builder.native() + ".MAP01.pid"));
}

TEST_F(NodeJob, SettingsThatCannotRunEndTheJobAtOnce) {
  struct Case {
    const char* what;
    std::u16string binary, arguments;
    int code;
  };
  // Each row spoils one setting. The codes differ, but all three give the same text, and the
  // result names the first map although no builder ran.
  const Case cases[] = {
      {"no program", u"", u"%F", NB_NO_BINARY},
      {"no arguments", settings.binary, u"", NB_NO_ARGUMENTS},
      {"a program that is not there", Utf8ToU16((dir / "absent").native()), u"%F", NB_CANNOT_START},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    NODEBUILDERSETTINGS s = settings;
    s.binary = c.binary;
    s.arguments = c.arguments;
    auto job = NodeBuildJob::Start(dir / "work.wad", {u"MAP01"}, s, limits);
    ASSERT_TRUE(job->Wait(5s));
    EXPECT_EQ(job->Result().code, c.code);
    EXPECT_EQ(job->Result().map, u"MAP01");
    EXPECT_EQ(NodeJobFailureText(job->Result(), limits.timeLimit), LoadStringFromTable(167));
  }
}

}  // namespace
}  // namespace tessaly
