#include "external/process.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/close_range.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

extern char** environ;

namespace tessaly {

namespace fs = std::filesystem;

namespace {

bool IsBlank(char16_t c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n'; }

PROCESSSTATUS StatusFrom(int status) {
  if (WIFEXITED(status)) return {ProcessEnd::Exited, WEXITSTATUS(status)};
  if (WIFSIGNALED(status)) return {ProcessEnd::Signalled, WTERMSIG(status)};
  return {ProcessEnd::Failed, 0};
}

PROCESSSTATUS BlockingReap(pid_t pid) {
  int status = 0;
  pid_t r;
  do r = ::waitpid(pid, &status, 0);
  while (r < 0 && errno == EINTR);
  if (r < 0) return {ProcessEnd::Failed, errno};
  return StatusFrom(status);
}

}  // namespace

std::vector<std::u16string> SplitCommandLine(std::u16string_view text) {
  std::vector<std::u16string> args;
  size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && IsBlank(text[i])) ++i;
    if (i == text.size()) break;
    std::u16string arg;
    bool quoted = false;
    for (; i < text.size() && (quoted || !IsBlank(text[i])); ++i) {
      if (text[i] == u'"')
        quoted = !quoted;
      else
        arg += text[i];
    }
    args.push_back(std::move(arg));
  }
  return args;
}

std::optional<fs::path> ResolveProgram(const fs::path& program) {
  auto executable = [](const fs::path& p) {
    std::error_code ec;
    return fs::is_regular_file(p, ec) && ::access(p.c_str(), X_OK) == 0;
  };
  if (program.empty()) return std::nullopt;
  if (program.native().find('/') != std::string::npos) {
    std::error_code ec;
    fs::path full = fs::absolute(program, ec).lexically_normal();
    if (ec || !executable(full)) return std::nullopt;
    return full;
  }
  const char* env = std::getenv("PATH");
  std::string_view search = env ? env : "";
  while (!search.empty()) {
    size_t colon = search.find(':');
    std::string_view dir = search.substr(0, colon);
    search = colon == std::string_view::npos ? std::string_view() : search.substr(colon + 1);
    // Relative entries would make what runs depend on the current folder.
    if (dir.empty() || dir.front() != '/') continue;
    fs::path candidate = fs::path(dir) / program;
    if (executable(candidate)) return candidate;
  }
  return std::nullopt;
}

namespace {

// The child's half of StartProcess: between fork and exec only async-signal-safe calls.
[[noreturn]] void ChildFails(int reportFd, int error) {
  ssize_t ignored = ::write(reportFd, &error, sizeof error);
  (void)ignored;
  ::_exit(127);
}

void MarkDescriptorsCloseOnExec(int maxFd) {
  if (::syscall(SYS_close_range, 3u, ~0u, CLOSE_RANGE_CLOEXEC) == 0) return;
  for (int fd = 3; fd < maxFd; ++fd) {
    int flags = ::fcntl(fd, F_GETFD);
    if (flags >= 0 && !(flags & FD_CLOEXEC)) ::fcntl(fd, F_SETFD, flags | FD_CLOEXEC);
  }
}

[[noreturn]] void RunChild(const char* program, char* const* argv, const char* workingDir, int deathSignal,
                           pid_t parent, int reportFd, int maxFd) {
  // Every signal is blocked here (the parent saw to it). Ignoring each one drops what
  // reached us while we were still in the parent's process group (a Ctrl-C meant for
  // the tool, say); nobody else signals the new group before the program runs.
  struct sigaction action {};
  sigemptyset(&action.sa_mask);
  action.sa_handler = SIG_IGN;
  for (int sig = 1; sig < NSIG; ++sig)
    if (sig != SIGKILL && sig != SIGSTOP) ::sigaction(sig, &action, nullptr);
  if (::setpgid(0, 0) != 0) ChildFails(reportFd, errno);
  // Dispositions a program ignores survive exec (SIGALRM, SIGXFSZ, SIGPIPE are often
  // ignored by the programs that start us); the child gets the defaults of all.
  action.sa_handler = SIG_DFL;
  for (int sig = 1; sig < NSIG; ++sig)
    if (sig != SIGKILL && sig != SIGSTOP) ::sigaction(sig, &action, nullptr);
  if (deathSignal != 0) {
    if (::prctl(PR_SET_PDEATHSIG, deathSignal) != 0) ChildFails(reportFd, errno);
    // We may have ended before the request was made.
    if (::getppid() != parent) ::_exit(127);
  }
  if (workingDir && ::chdir(workingDir) != 0) ChildFails(reportFd, errno);
  // Our wad files and sockets are none of the child's business.
  MarkDescriptorsCloseOnExec(maxFd);
  sigset_t none;
  sigemptyset(&none);
  ::sigprocmask(SIG_SETMASK, &none, nullptr);
  ::execve(program, argv, environ);
  ChildFails(reportFd, errno);
}

bool ExitedWithoutReaping(pid_t pid, int flags, int* error) {
  siginfo_t info{};
  int r;
  do r = ::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOWAIT | flags);
  while (r < 0 && errno == EINTR);
  if (r < 0) {
    if (error) *error = errno;
    return false;
  }
  if (error) *error = 0;
  return info.si_pid == pid;
}

// One /proc/<pid>/stat line: its state letter and process group.
bool ReadStat(const char* pidName, char& state, long& group) {
  char path[64];
  std::snprintf(path, sizeof path, "/proc/%s/stat", pidName);
  int fd = ::open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  char buf[512];
  ssize_t n = ::read(fd, buf, sizeof buf - 1);
  ::close(fd);
  if (n <= 0) return false;
  buf[n] = '\0';
  // "pid (name) S ppid pgrp ...": the name may hold anything, so read after its last ")".
  const char* close = std::strrchr(buf, ')');
  long ppid = 0;
  return close && std::sscanf(close + 1, " %c %ld %ld", &state, &ppid, &group) == 3;
}

}  // namespace

pid_t StartProcess(const fs::path& program, const std::vector<std::string>& args,
                   const PROCESSOPTIONS& options, int* error) {
  if (error) *error = 0;
  if (args.empty() || program.empty()) {
    if (error) *error = EINVAL;
    return -1;
  }
  // Everything the child uses is made before the fork: after it, nothing may allocate.
  std::vector<char*> argv;
  argv.reserve(args.size() + 1);
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  const std::string path = program.native();
  const std::string dir = options.workingDir.native();
  struct rlimit files {};
  int maxFd = 1024;
  if (::getrlimit(RLIMIT_NOFILE, &files) == 0 && files.rlim_cur != RLIM_INFINITY)
    maxFd = static_cast<int>(std::min<rlim_t>(files.rlim_cur, 1 << 20));
  int report[2];
  if (::pipe2(report, O_CLOEXEC) != 0) {
    if (error) *error = errno;
    return -1;
  }
  const pid_t parent = ::getpid();
  // No handler of ours may run in the child before its dispositions are reset.
  sigset_t all, old;
  sigfillset(&all);
  ::pthread_sigmask(SIG_SETMASK, &all, &old);
  const pid_t pid = ::fork();
  if (pid == 0)
    RunChild(path.c_str(), argv.data(), dir.empty() ? nullptr : dir.c_str(), options.parentDeathSignal,
             parent, report[1], maxFd);
  const int forkError = errno;
  ::pthread_sigmask(SIG_SETMASK, &old, nullptr);
  ::close(report[1]);
  if (pid < 0) {
    ::close(report[0]);
    if (error) *error = forkError;
    return -1;
  }
  // From this side too, so that the group exists when we return (this fails harmlessly
  // once the child has run the program).
  ::setpgid(pid, pid);
  int childError = 0;
  ssize_t n;
  do n = ::read(report[0], &childError, sizeof childError);
  while (n < 0 && errno == EINTR);
  ::close(report[0]);
  if (n == static_cast<ssize_t>(sizeof childError)) {
    BlockingReap(pid);
    if (error) *error = childError;
    return -1;
  }
  return pid;
}

pid_t StartProcess(const fs::path& program, const std::vector<std::string>& args, const fs::path& workingDir,
                   int* error) {
  PROCESSOPTIONS options;
  options.workingDir = workingDir;
  return StartProcess(program, args, options, error);
}

PROCESSSTATUS WaitForProcess(pid_t pid, std::optional<std::chrono::milliseconds> limit) {
  if (pid <= 0) return {ProcessEnd::Failed, EINVAL};
  if (!limit) return BlockingReap(pid);
  if (!WaitForExitWithoutReaping(pid, limit)) {
    int error = 0;
    ExitedWithoutReaping(pid, WNOHANG, &error);
    if (error != 0) return {ProcessEnd::Failed, error};
    return {ProcessEnd::StillRunning, 0};
  }
  return BlockingReap(pid);
}

bool WaitForExitWithoutReaping(pid_t pid, std::optional<std::chrono::milliseconds> limit) {
  if (pid <= 0) return false;
  if (!limit) return ExitedWithoutReaping(pid, 0, nullptr);

  using Clock = std::chrono::steady_clock;
  const Clock::time_point deadline = Clock::now() + *limit;
  // A process descriptor (through syscall: the C library declares it for C only); it is
  // always close-on-exec.
  int pidfd = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
  bool ended = false;
  for (;;) {
    int error = 0;
    if (ExitedWithoutReaping(pid, WNOHANG, &error) || error != 0) {
      ended = error == 0;
      break;
    }
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    if (left.count() <= 0) break;
    if (pidfd >= 0) {
      // The descriptor becomes readable when the child ends.
      pollfd p{pidfd, POLLIN, 0};
      ::poll(&p, 1, static_cast<int>(std::min<long long>(left.count(), 60000)));
    } else {
      // Kernels without process descriptors: look again shortly.
      std::this_thread::sleep_for(std::min(left, std::chrono::milliseconds(10)));
    }
  }
  if (pidfd >= 0) ::close(pidfd);
  return ended;
}

PROCESSSTATUS ReapProcess(pid_t pid) {
  if (pid <= 0) return {ProcessEnd::Failed, EINVAL};
  return BlockingReap(pid);
}

bool ProcessGroupHasLiveMembers(pid_t group) {
  if (group <= 0) return false;
  // Nobody at all, zombies included: the common case, without reading /proc.
  if (::kill(-group, 0) != 0 && errno == ESRCH) return false;
  DIR* proc = ::opendir("/proc");
  if (!proc) return true;
  bool live = false;
  while (const dirent* e = ::readdir(proc)) {
    if (e->d_name[0] < '0' || e->d_name[0] > '9') continue;
    char state = 0;
    long pgrp = 0;
    if (ReadStat(e->d_name, state, pgrp) && pgrp == group && state != 'Z' && state != 'X') {
      live = true;
      break;
    }
  }
  ::closedir(proc);
  return live;
}

bool WaitForProcessGroupToEnd(pid_t group, std::optional<std::chrono::milliseconds> limit) {
  if (group <= 0) return true;
  using Clock = std::chrono::steady_clock;
  const Clock::time_point start = Clock::now();
  auto pause = std::chrono::milliseconds(5);
  for (;;) {
    if (!ProcessGroupHasLiveMembers(group)) return true;
    if (limit && Clock::now() - start >= *limit) return false;
    std::this_thread::sleep_for(pause);
    // A game may run for an hour: look less often the longer it takes.
    pause = std::min(pause * 2, std::chrono::milliseconds(200));
  }
}

PROCESSSTATUS StopProcessGroup(pid_t pid, std::chrono::milliseconds grace) {
  if (pid <= 0) return {ProcessEnd::Failed, EINVAL};
  // Only a child not reaped yet: its id still names its group and nobody else.
  int error = 0;
  ExitedWithoutReaping(pid, WNOHANG, &error);
  if (error != 0) return {ProcessEnd::Failed, error};
  using Clock = std::chrono::steady_clock;
  const Clock::time_point deadline = Clock::now() + grace;
  ::kill(-pid, SIGTERM);
  if (WaitForExitWithoutReaping(pid, grace)) {
    while (Clock::now() < deadline && ProcessGroupHasLiveMembers(pid))
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ::kill(-pid, SIGKILL);
  return BlockingReap(pid);
}

}  // namespace tessaly
