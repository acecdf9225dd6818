// "tessaly-tool resave --nodes" with the real zdbsp, killed at spread-out moments: the
// target is always the complete old file or a complete new one, and no node builder
// outlives the tool. A short pass by default; TESSALY_STRESS=1 runs many more trials.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "foundation/config.h"
#include "foundation/text.h"
#include "support/external_support.h"
#include "support/fixtures.h"
#include "support/options_env.h"
#include "wad/wad.h"

// Handed to posix_spawn, so the tool inherits this process's environment, including the
// XDG_CONFIG_HOME that the tests set.
extern char** environ;

namespace tessaly {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// Used only to decide whether the trials can run; the tool is not given this path.
const fs::path kZdbsp = "/usr/bin/zdbsp";

// The tool in a process group of its own, as a shell runs a command it may interrupt.
pid_t StartTool(const std::vector<std::string>& args) {
  std::vector<std::string> all{TESSALY_BINARY_DIR "/tessaly-tool"};
  all.insert(all.end(), args.begin(), args.end());
  // These pointers lead into the strings of `all`, so that vector must be complete before they are
  // taken and must outlive the spawn. The null pointer at the end marks the end of the list.
  std::vector<char*> argv;
  for (std::string& a : all) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The child's standard output and error are discarded, so nothing of the many runs mixes with
  // the test's own report.
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  // Group 0 means a new group whose number is the child's own pid. It takes effect only with the
  // flag set on the next line, and it lets a test signal the tool and its children through the
  // negative pid without hitting itself.
  posix_spawnattr_setpgroup(&attr, 0);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP);
  pid_t pid = -1;
  // posix_spawn returns an error number and need not leave a usable pid behind, so a failure is
  // turned into -1 here.
  if (posix_spawn(&pid, argv[0], &actions, &attr, argv.data(), environ) != 0) pid = -1;
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attr);
  return pid;
}

// Waits for the child and folds both ways of ending into one number, as a shell does: the exit
// status, or 128 plus the signal, which makes 137 for SIGKILL.
int Reap(pid_t pid) {
  int status = 0;
  if (::waitpid(pid, &status, 0) != pid) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// One process as /proc showed it; `cmdline` holds the program and its arguments joined by blanks.
struct ProcInfo {
  pid_t pid;
  pid_t ppid;
  char state;
  std::string cmdline;
};

// Takes a snapshot of /proc. A process can end between the listing and the reading, so an entry
// whose stat file yields no line is passed over.
std::vector<ProcInfo> Processes() {
  std::vector<ProcInfo> out;
  for (const auto& e : fs::directory_iterator("/proc")) {
    const std::string name = e.path().filename().native();
    // Only the entries for processes start with a digit.
    if (name.empty() || name[0] < '0' || name[0] > '9') continue;
    std::ifstream stat(e.path() / "stat");
    std::string line;
    if (!std::getline(stat, line)) continue;
    // The program's name stands in brackets and may itself hold blanks or brackets, so parsing
    // starts after the last one. From "123 (a) b) S 45" that leaves " S 45", giving state S and
    // parent 45.
    const size_t close = line.rfind(')');
    if (close == std::string::npos) continue;
    std::istringstream rest(line.substr(close + 1));
    ProcInfo p{std::stoi(name), 0, '?', {}};
    rest >> p.state >> p.ppid;
    std::ifstream cmd(e.path() / "cmdline", std::ios::binary);
    // The arguments in this file are separated by zero bytes, not blanks.
    std::getline(cmd, p.cmdline, '\0');  // the program
    std::string arg;
    while (std::getline(cmd, arg, '\0')) p.cmdline += " " + arg;
    out.push_back(p);
  }
  return out;
}

// A live process whose command line names something in `folder` (our builders do).
bool BuilderRunsIn(const fs::path& folder) {
  // The tool has the folder on its command line too, so the name zdbsp is asked for as well. State
  // Z is a process that has ended but has not been waited for, and it does not count as running.
  for (const ProcInfo& p : Processes())
    if (p.state != 'Z' && p.cmdline.find(folder.native()) != std::string::npos &&
        p.cmdline.find("zdbsp") != std::string::npos)
      return true;
  return false;
}

// A builder may need a moment to go after the tool was killed, so this polls up to 200 times with
// 10 ms between, about two seconds, and returns at the first look that finds none.
bool NoBuilderSoon(const fs::path& folder) {
  for (int i = 0; i < 200; ++i) {
    if (!BuilderRunsIn(folder)) return true;
    std::this_thread::sleep_for(10ms);
  }
  return false;
}

// The tool's node builder, once it runs (0 when the tool ends first or `limit` passes).
pid_t WaitForBuilderOf(pid_t tool, std::chrono::milliseconds limit) {
  const Clock::time_point end = Clock::now() + limit;
  while (Clock::now() < end) {
    // Matching the parent's pid picks the tool's direct children, so a zdbsp started by some other
    // program is not taken for ours.
    for (const ProcInfo& p : Processes())
      if (p.ppid == tool && p.state != 'Z' && p.cmdline.find("zdbsp") != std::string::npos) return p.pid;
    if (::waitpid(tool, nullptr, WNOHANG | WNOWAIT) == tool) return 0;
    std::this_thread::sleep_for(1ms);
  }
  return 0;
}

// SetUp makes the reference files once per test: the old target, the result with nodes and the
// result without. A trial then compares the bytes of its target with these, so a half-written file
// matches none of them.
class ToolKillTrials : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!fs::exists(kZdbsp)) GTEST_SKIP() << "zdbsp is not installed";
    if (!fs::exists(test::FreedoomWad("freedoom2.wad"))) GTEST_SKIP() << "freedoom2.wad is not installed";
    // The folder stays empty, so no settings are found in it.
    fs::create_directories(dir / "xdg");
    // Four maps of Freedoom, so that the builder runs several times.
    WadPtr freedoom = OpenWad(test::FreedoomWad("freedoom2.wad"));
    ASSERT_TRUE(freedoom);
    WadPtr small = CreateWad();
    for (const char* map : {"MAP01", "MAP02", "MAP03", "MAP04"}) {
      const int32_t marker = GetLumpIndex(freedoom.get(), 0, -1, map);
      ASSERT_GE(marker, 0);
      // A map is its marker followed by ten lumps, THINGS to BLOCKMAP; the second condition stops
      // at the end of the wad.
      for (int32_t i = marker; i <= marker + 10 && i < GetLumpCount(freedoom.get()); ++i) {
        const int32_t at = CreateLump(small.get(), GetLumpNameString(freedoom.get(), i), -1);
        const std::vector<uint8_t> data = ReadLump(freedoom.get(), i).value_or(std::vector<uint8_t>{});
        SetLump(small.get(), at, data.data(), data.size());
      }
    }
    ASSERT_TRUE(WriteWad(small.get(), input));
    // The old target is a single lump unlike anything the tool makes from the input, so an
    // untouched file cannot be confused with a new one.
    WadPtr oldWad = CreateWad();
    SetLump(oldWad.get(), CreateLump(oldWad.get(), "OLDLUMP", -1), "old", 3);
    ASSERT_TRUE(WriteWad(oldWad.get(), dir / "old.wad"));
    old = test::ReadFileBytes(dir / "old.wad");

    // The complete new files: with nodes, and without (what a failed build leaves).
    const Clock::time_point start = Clock::now();
    // This run gives the reference with nodes and is timed as well, because the moments of the
    // kills are scaled to its length.
    ASSERT_EQ(Reap(StartTool({"resave", "--nodes", input.native(), (dir / "nodes.wad").native()})), 0);
    runTime = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start);
    ASSERT_EQ(Reap(StartTool({"resave", input.native(), (dir / "bare.wad").native()})), 0);
    withNodes = test::ReadFileBytes(dir / "nodes.wad");
    withoutNodes = test::ReadFileBytes(dir / "bare.wad");
    // If the two were equal, the trials could not tell a finished build from one that was given
    // up.
    ASSERT_NE(withNodes, withoutNodes);
    // The trials expect the very same bytes from each full run, which holds only if the builder
    // gives the same result twice.
    ASSERT_EQ(Reap(StartTool({"resave", "--nodes", input.native(), (dir / "again.wad").native()})), 0);
    ASSERT_EQ(test::ReadFileBytes(dir / "again.wad"), withNodes) << "zdbsp is not deterministic here";
  }

  // A fresh folder holding the old file as the target.
  fs::path Trial(int n) {
    // copy_file refuses to overwrite, so a number can be used again only after its folder has been
    // removed.
    const fs::path folder = dir / ("trial" + std::to_string(n));
    fs::create_directories(folder);
    fs::copy_file(dir / "old.wad", folder / "target.wad");
    return folder;
  }

  // The variable counts as set whatever its value, even 0.
  int Trials() const { return std::getenv("TESSALY_STRESS") ? 500 : 50; }

  // Comes before `xdg` and `input`, which are built from it.
  test::TempDir dir{"toolkill"};
  test::ScopedEnv xdg{"XDG_CONFIG_HOME", (dir / "xdg").native()};
  fs::path input = dir / "in.wad";
  std::vector<uint8_t> old, withNodes, withoutNodes;
  std::chrono::milliseconds runTime{0};
};

TEST_F(ToolKillTrials, KillingTheToolLeavesTheOldOrTheNewFileAndNoBuilder) {
  // A fixed seed repeats the same jitter in each run of the test, though the system's scheduling
  // still varies.
  std::mt19937 rng(21);
  const int trials = Trials();
  int keptOld = 0, gotNew = 0;
  for (int i = 0; i < trials; ++i) {
    SCOPED_TRACE("trial " + std::to_string(i));
    const fs::path folder = Trial(i);
    // Moments spread over the whole run and a little beyond, each jittered.
    const auto span = runTime * 13 / 10;
    // With a run of 1000 ms the span is 1300 ms, so trial 25 of 50 waits 650 ms plus less than 2
    // ms. The last trials fall after the usual end of the run and normally meet a finished file.
    const auto at = span * i / trials + std::chrono::microseconds(rng() % 2000);
    const pid_t tool = StartTool({"resave", "--nodes", input.native(), (folder / "target.wad").native()});
    // Must stop the test on -1, since kill would take that as every process the user may signal.
    ASSERT_GT(tool, 0);
    std::this_thread::sleep_for(at);
    ::kill(tool, SIGKILL);
    // SIGKILL gives the tool no chance to clean up. The status is ignored, because the tool may
    // have finished before the signal; its pid stays reserved until this wait, so the signal could
    // not hit a stranger.
    Reap(tool);
    EXPECT_TRUE(NoBuilderSoon(folder));
    const std::vector<uint8_t> now = test::ReadFileBytes(folder / "target.wad");
    const bool isOld = now == old, isNew = now == withNodes;
    // A file without nodes is not accepted here: nothing disturbed the builder before the tool
    // itself died.
    EXPECT_TRUE(isOld || isNew) << now.size() << " bytes";
    keptOld += isOld;
    gotNew += isNew;
    fs::remove_all(folder);
  }
  // The split between old and new is printed and not checked, because it depends on the speed of
  // the machine.
  std::printf("killing the tool %d times: %d old files, %d complete new files (run %lld ms)\n", trials,
              keptOld, gotNew, static_cast<long long>(runTime.count()));
}

TEST_F(ToolKillTrials, KillingTheBuilderAndThenTheToolLeavesAWholeFile) {
  std::mt19937 rng(2121);
  const int trials = Trials();
  int keptOld = 0, gotNodes = 0, gotBare = 0, builderSeen = 0;
  for (int i = 0; i < trials; ++i) {
    SCOPED_TRACE("trial " + std::to_string(i));
    const fs::path folder = Trial(i);
    const pid_t tool = StartTool({"resave", "--nodes", input.native(), (folder / "target.wad").native()});
    ASSERT_GT(tool, 0);
    // One of the four builds, at a moment within it, then the tool soon after.
    const int skip = static_cast<int>(rng() % 4);
    pid_t builder = 0;
    for (int k = 0; k <= skip; ++k) {
      // When no builder turns up, the last one found is kept, which may be none at all.
      pid_t next = WaitForBuilderOf(tool, runTime * 3);
      if (!next) break;
      builder = next;
      if (k < skip)
        while (::kill(builder, 0) == 0 && WaitForBuilderOf(tool, 0ms) == builder)
          std::this_thread::sleep_for(1ms);
    }
    if (builder) {
      ++builderSeen;
      // Up to 5 ms, so that the builder is hit at differing points of its work.
      std::this_thread::sleep_for(std::chrono::microseconds(rng() % 5000));
      ::kill(builder, SIGKILL);
    }
    // The factor of 250 turns milliseconds into a quarter of the run in microseconds: for 1000 ms
    // the wait is at most 250000, a quarter of a second. Adding one keeps the divisor above zero
    // for a run timed as 0 ms.
    std::this_thread::sleep_for(std::chrono::microseconds(rng() % (runTime.count() * 250 + 1)));
    ::kill(tool, SIGKILL);
    Reap(tool);
    EXPECT_TRUE(NoBuilderSoon(folder));
    const std::vector<uint8_t> now = test::ReadFileBytes(folder / "target.wad");
    // A third outcome is allowed here, since a tool that outlives its killed builder may still
    // save the wad without nodes.
    const bool isOld = now == old, isNodes = now == withNodes, isBare = now == withoutNodes;
    EXPECT_TRUE(isOld || isNodes || isBare) << now.size() << " bytes";
    keptOld += isOld;
    gotNodes += isNodes;
    gotBare += isBare;
    fs::remove_all(folder);
  }
  // With 50 trials at least 26 must have caught a builder; otherwise the test would mostly repeat
  // the one before it.
  EXPECT_GT(builderSeen, trials / 2);
  std::printf(
      "killing builder and tool %d times (builder caught %d times): %d old, %d with nodes, %d without\n",
      trials, builderSeen, keptOld, gotNodes, gotBare);
}

TEST_F(ToolKillTrials, InterruptingTheToolStopsTheBuilderAndSavesWithoutNodes) {
  const int trials = std::getenv("TESSALY_STRESS") ? 50 : 5;
  int interrupted = 0;
  for (int i = 0; i < trials; ++i) {
    SCOPED_TRACE("trial " + std::to_string(i));
    const fs::path folder = Trial(i);
    const pid_t tool = StartTool({"resave", "--nodes", input.native(), (folder / "target.wad").native()});
    ASSERT_GT(tool, 0);
    // The result is not needed: this only holds the signal back until a builder is likely to be
    // running, and both outcomes are handled below.
    WaitForBuilderOf(tool, runTime * 3);
    // Ctrl-C: the signal goes to the tool's whole process group.
    ::kill(-tool, SIGINT);
    // The check that follows allows no time for the builder to go, unlike the SIGKILL trials,
    // because the tool can handle this signal and has to stop its builder before it ends.
    const int status = Reap(tool);
    // The builder is gone by the time the tool has ended.
    EXPECT_FALSE(BuilderRunsIn(folder));
    const std::vector<uint8_t> now = test::ReadFileBytes(folder / "target.wad");
    // 130 is 128 plus SIGINT's number, 2. The comparison below shows that the tool still saved the
    // wad before it ended.
    if (status == 130) {
      ++interrupted;
      EXPECT_EQ(now, withoutNodes);
    } else {
      EXPECT_EQ(status, 0);  // it had finished before the signal came
      EXPECT_EQ(now, withNodes);
    }
    // Counts the folder's entries: the target must be the only one, with no temporary file left
    // beside it.
    EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1);
    fs::remove_all(folder);
  }
  // If each run had finished before its signal, the test would have shown nothing about
  // interrupting.
  EXPECT_GT(interrupted, 0);
}

TEST_F(ToolKillTrials, TheBuilderTouchesNothingBesideTheTargetAndALinkKeepsNamingItsFile) {
  const fs::path folder = Trial(0);
  // zdbsp writes "<name>.daw" beside the file it rebuilds; ours must survive.
  const std::vector<uint8_t> mine = {'m', 'i', 'n', 'e'};
  test::WriteFileBytes(folder / "target.daw", mine);
  // The link's text is relative, so it resolves within the trial's own folder.
  fs::create_symlink("target.wad", folder / "link.wad");
  // The output is named through the link: the file behind it must get the new bytes while the link
  // itself stays a link.
  ASSERT_EQ(Reap(StartTool({"resave", "--nodes", input.native(), (folder / "link.wad").native()})), 0);
  EXPECT_TRUE(fs::is_symlink(folder / "link.wad"));
  EXPECT_EQ(test::ReadFileBytes(folder / "target.wad"), withNodes);
  EXPECT_EQ(test::ReadFileBytes(folder / "target.daw"), mine);
  // The target, the .daw file and the link, and nothing left over from the build.
  EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 3);
}

// Needs neither zdbsp nor Freedoom, since a script plays the builder, and so it stands outside the
// fixture.
TEST(ToolSignals, SigtermStopsAHangingBuilderAndTheWadIsSavedWithoutNodes) {
  test::TempDir dir("toolterm");
  test::ScopedEnv xdg{"XDG_CONFIG_HOME", (dir / "xdg").native()};
  // The script writes its pid to "hanging.pid", and exec lets sleep take over that same pid, so
  // the number read later belongs to the process that hangs.
  const fs::path builder = dir / "hanging";
  // It spoils its copy before it hangs: that copy must never reach OUT.
  test::WriteShellScript(builder, "printf spoilt >> \"$1\"\necho $$ > \"$0.pid\"\nexec /bin/sleep 600\n");
  ConfigPtr settings = ConfigCreate();
  ConfigSetString(settings.get(), u"type", u"ZEPH Tessaly Configuration");
  CONFIG* nb = ConfigAddSubsection(settings.get(), u"nodebuilder");
  ConfigSetString(nb, u"binary", Utf8ToU16(builder.native()));
  // The quotes keep a path with blanks in one piece, which the script receives as its first
  // argument.
  ConfigSetString(nb, u"arguments", u"\"%F\"");
  fs::create_directories(dir / "xdg" / "ZEPH Tessaly");
  ASSERT_EQ(ConfigWrite(settings.get(), dir / "xdg" / "ZEPH Tessaly" / "tessaly.cfg"), 0);
  WadPtr wad = CreateWad();
  CreateLump(wad.get(), "MAP01", -1);
  // One thing record of ten bytes, mostly zeros, so the length is given explicitly and not taken
  // from the string.
  SetLump(wad.get(), CreateLump(wad.get(), "THINGS", -1), "\0\0\0\0\0\0\1\0\0\0", 10);
  for (const char* lump : {"LINEDEFS", "SIDEDEFS", "VERTEXES", "SECTORS"}) CreateLump(wad.get(), lump, -1);
  ASSERT_TRUE(WriteWad(wad.get(), dir / "in.wad"));

  const pid_t tool = StartTool({"resave", "--nodes", (dir / "in.wad").native(), (dir / "out.wad").native()});
  ASSERT_GT(tool, 0);
  // Waits up to about five seconds for the pid file, so that the signal arrives while the builder
  // hangs and not before it has started.
  for (int i = 0; i < 500 && test::ReadLines(builder.native() + ".pid").empty(); ++i)
    std::this_thread::sleep_for(10ms);
  // One line means that the builder was started once; the test also reads that line by index
  // below.
  ASSERT_EQ(test::ReadLines(builder.native() + ".pid").size(), 1u);
  ::kill(tool, SIGTERM);
  // 128 plus 15, the number of SIGTERM.
  EXPECT_EQ(Reap(tool), 143);
  const std::string pid = test::ReadLines(builder.native() + ".pid")[0];
  // A failed read means that the process is gone, and Z that it has ended but was not yet waited
  // for; both count as stopped. Splitting at blanks works here because the name "(sleep)" has
  // none.
  std::ifstream stat("/proc/" + pid + "/stat");
  std::string id, name, state;
  EXPECT_TRUE(!(stat >> id >> name >> state) || state == "Z") << "the builder still runs";
  // The same input saved without --nodes is the reference, so the text the script appended to its
  // copy would show up as a difference.
  ASSERT_EQ(Reap(StartTool({"resave", (dir / "in.wad").native(), (dir / "bare.wad").native()})), 0);
  EXPECT_EQ(test::ReadFileBytes(dir / "out.wad"), test::ReadFileBytes(dir / "bare.wad"));
}

}  // namespace
}  // namespace tessaly
