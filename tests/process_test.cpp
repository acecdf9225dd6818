// Outside programs start clean (default signal dispositions, nothing blocked, none of
// our descriptors), report why they could not start, die with us, and are stopped
// with their whole group.
#include "external/process.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "support/external_support.h"
#include "support/fixtures.h"

namespace tessaly {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// The value of a "Name:\tvalue" line of /proc/<pid>/status as the child wrote it.
std::string StatusField(const std::vector<std::string>& lines, const std::string& name) {
  for (const std::string& l : lines)
    if (l.rfind(name + ":", 0) == 0) return l.substr(name.size() + 2);
  return "?";
}

// Waits until the file has content (the child wrote it), at most a few seconds.
bool AppearsSoon(const fs::path& file) {
  for (int i = 0; i < 500; ++i) {
    std::error_code ec;
    if (fs::file_size(file, ec) > 0 && !ec) return true;
    std::this_thread::sleep_for(10ms);
  }
  return false;
}

bool Alive(pid_t pid) { return ::kill(pid, 0) == 0; }

TEST(StartProcess, TheChildStartsWithDefaultSignalsNothingBlockedAndOnlyTheStandardDescriptors) {
  test::TempDir dir("startclean");
  const fs::path script = dir / "report";
  test::WriteShellScript(script,
                         // Builtins only: the shell blocks signals for a moment whenever it
                         // waits for a command, and a command would see that.
                         "while read -r line; do case \"$line\" in SigIgn*|SigBlk*) echo \"$line\";; esac; "
                         "done < /proc/$$/status > \"$0.status\"\n"
                         "ls /proc/$$/fd > \"$0.fds\"\n");
  // What programs that start us often leave behind: ignored and blocked signals, and a
  // descriptor opened without close-on-exec.
  struct sigaction ignore {
  }, oldAlrm{}, oldXfsz{}, oldPipe{};
  ignore.sa_handler = SIG_IGN;
  ::sigaction(SIGALRM, &ignore, &oldAlrm);
  ::sigaction(SIGXFSZ, &ignore, &oldXfsz);
  ::sigaction(SIGPIPE, &ignore, &oldPipe);
  sigset_t block, oldMask;
  sigemptyset(&block);
  sigaddset(&block, SIGUSR1);
  ::pthread_sigmask(SIG_BLOCK, &block, &oldMask);
  const int leaked = ::open("/dev/null", O_RDONLY);  // no O_CLOEXEC on purpose

  int error = 0;
  const pid_t pid = StartProcess(script, {script.native()}, dir.path, &error);
  ::pthread_sigmask(SIG_SETMASK, &oldMask, nullptr);
  ::sigaction(SIGALRM, &oldAlrm, nullptr);
  ::sigaction(SIGXFSZ, &oldXfsz, nullptr);
  ::sigaction(SIGPIPE, &oldPipe, nullptr);
  ASSERT_GT(pid, 0) << error;
  EXPECT_EQ(WaitForProcess(pid, 10s).code, 0);
  ::close(leaked);

  const std::vector<std::string> status = test::ReadLines(script.native() + ".status");
  EXPECT_EQ(StatusField(status, "SigIgn"), "0000000000000000");
  EXPECT_EQ(StatusField(status, "SigBlk"), "0000000000000000");
  // The shell's own descriptors for the listing aside, nothing of ours is there.
  for (const std::string& fd : test::ReadLines(script.native() + ".fds")) {
    SCOPED_TRACE(fd);
    EXPECT_NE(fd, std::to_string(leaked));
  }
}

TEST(StartProcess, ReportsTheStepThatFailed) {
  test::TempDir dir("startfail");
  const fs::path script = dir / "ok";
  test::WriteShellScript(script, "exit 0\n");
  const fs::path plain = dir / "not-executable";
  test::WriteFileBytes(plain, {'#', '!'});
  struct Case {
    const char* what;
    fs::path program;
    fs::path folder;
    int error;
  };
  const Case cases[] = {
      {"a working folder that does not exist", script, dir / "absent", ENOENT},
      {"a program that is not executable", plain, dir.path, EACCES},
      {"a program that does not exist", dir / "absent-program", dir.path, ENOENT},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    int error = 0;
    EXPECT_EQ(StartProcess(c.program, {c.program.native()}, c.folder, &error), -1);
    EXPECT_EQ(error, c.error);
  }
}

TEST(StartProcess, TheChildDiesWhenItsStarterEnds) {
  // A helper process starts the "program" and ends; the program must not outlive it.
  test::TempDir dir("pdeath");
  const fs::path sleeper = dir / "sleeper";
  test::WriteShellScript(sleeper, "echo $$ > \"$0.pid\"\nexec sleep 600\n");
  const pid_t helper = ::fork();
  ASSERT_GE(helper, 0);
  if (helper == 0) {
    const pid_t child = StartProcess(sleeper, {sleeper.native()}, dir.path);
    if (child > 0) AppearsSoon(sleeper.native() + ".pid");
    ::_exit(child > 0 ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(helper, &status, 0), helper);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  const std::vector<std::string> lines = test::ReadLines(sleeper.native() + ".pid");
  ASSERT_EQ(lines.size(), 1u);
  const pid_t child = std::stoi(lines[0]);
  bool gone = false;
  for (int i = 0; i < 500 && !gone; ++i) {
    gone = !Alive(child) || [&] {
      std::ifstream stat("/proc/" + lines[0] + "/stat");
      std::string pid, name, state;
      stat >> pid >> name >> state;
      return state == "Z";
    }();
    if (!gone) std::this_thread::sleep_for(10ms);
  }
  EXPECT_TRUE(gone);
}

TEST(StopProcessGroup, EndsEveryMemberEvenOnesThatIgnoreTheRequest) {
  test::TempDir dir("stopgroup");
  const fs::path script = dir / "stubborn";
  // The leader ignores SIGTERM and so does a member it started.
  test::WriteShellScript(script,
                         "trap '' TERM\n"
                         "sh -c \"trap '' TERM; echo \\$\\$ > '$0.member'; while :; do sleep 1; done\" &\n"
                         "while :; do sleep 1; done\n");
  const pid_t pid = StartProcess(script, {script.native()}, dir.path);
  ASSERT_GT(pid, 0);
  ASSERT_TRUE(AppearsSoon(script.native() + ".member"));
  const auto start = std::chrono::steady_clock::now();
  const PROCESSSTATUS status = StopProcessGroup(pid, 300ms);
  EXPECT_LT(std::chrono::steady_clock::now() - start, 5s);
  EXPECT_EQ(status.end, ProcessEnd::Signalled);
  EXPECT_EQ(status.code, SIGKILL);
  EXPECT_TRUE(WaitForProcessGroupToEnd(pid, 5s));
  // Reaped: the group id is not ours any more, and stopping it again signals nobody.
  EXPECT_EQ(StopProcessGroup(pid, 10ms).end, ProcessEnd::Failed);
}

TEST(StopProcessGroup, MembersThatEndOnTheRequestAreNotKilled) {
  test::TempDir dir("stopclean");
  const fs::path script = dir / "polite";
  // A member that takes a moment to clean up after SIGTERM, as a display server does.
  test::WriteShellScript(script,
                         "exec 2>/dev/null\n"
                         "sh -c \"trap 'sleep 0.2; echo done > \\\"$0.cleaned\\\"; exit 0' TERM; "
                         "echo up > '$0.up'; while :; do sleep 0.05; done\" &\n"
                         "wait\n");
  const pid_t pid = StartProcess(script, {script.native()}, dir.path);
  ASSERT_GT(pid, 0);
  ASSERT_TRUE(AppearsSoon(script.native() + ".up"));
  StopProcessGroup(pid, 3s);
  EXPECT_EQ(test::ReadLines(script.native() + ".cleaned"), std::vector<std::string>{"done"});
}

TEST(ProcessGroups, AnUnreapedLeaderDoesNotCountButItsChildrenDo) {
  test::TempDir dir("groupwait");
  const fs::path script = dir / "launcher";
  // A launcher that starts the "game" and exits at once.
  test::WriteShellScript(script, "sh -c 'sleep 0.3' &\nexit 0\n");
  const pid_t pid = StartProcess(script, {script.native()}, dir.path);
  ASSERT_GT(pid, 0);
  ASSERT_TRUE(WaitForExitWithoutReaping(pid, 5s));
  EXPECT_TRUE(ProcessGroupHasLiveMembers(pid));
  EXPECT_TRUE(WaitForProcessGroupToEnd(pid, 5s));
  EXPECT_FALSE(ProcessGroupHasLiveMembers(pid));
  const PROCESSSTATUS status = ReapProcess(pid);
  EXPECT_EQ(status.end, ProcessEnd::Exited);
  EXPECT_EQ(status.code, 0);
}

}  // namespace
}  // namespace tessaly
