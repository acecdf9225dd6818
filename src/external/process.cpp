#include "external/process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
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

// One non-blocking look at the child: ended (and reaped), still running, or gone.
std::optional<PROCESSSTATUS> TryReap(pid_t pid) {
  int status = 0;
  pid_t r;
  do r = ::waitpid(pid, &status, WNOHANG);
  while (r < 0 && errno == EINTR);
  if (r == 0) return std::nullopt;
  if (r < 0) return PROCESSSTATUS{ProcessEnd::Failed, errno};
  return StatusFrom(status);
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

pid_t StartProcess(const fs::path& program, const std::vector<std::string>& args, const fs::path& workingDir,
                   int* error) {
  std::vector<char*> argv;
  argv.reserve(args.size() + 1);
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attr;
  posix_spawn_file_actions_init(&actions);
  posix_spawnattr_init(&attr);
  if (!workingDir.empty()) posix_spawn_file_actions_addchdir_np(&actions, workingDir.c_str());
  // Our wad files and sockets are none of the child's business.
  posix_spawn_file_actions_addclosefrom_np(&actions, 3);

  sigset_t none, defaults;
  sigemptyset(&none);
  sigemptyset(&defaults);
  // Ignored signals survive exec; give the child the usual dispositions.
  for (int sig :
       {SIGPIPE, SIGCHLD, SIGHUP, SIGINT, SIGQUIT, SIGTERM, SIGTSTP, SIGTTIN, SIGTTOU, SIGUSR1, SIGUSR2})
    sigaddset(&defaults, sig);
  posix_spawnattr_setsigmask(&attr, &none);
  posix_spawnattr_setsigdefault(&attr, &defaults);
  posix_spawnattr_setpgroup(&attr, 0);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

  pid_t pid = -1;
  int rc =
      argv.size() > 1 ? posix_spawn(&pid, program.c_str(), &actions, &attr, argv.data(), environ) : EINVAL;
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attr);
  if (error) *error = rc;
  return rc == 0 ? pid : -1;
}

PROCESSSTATUS WaitForProcess(pid_t pid, std::optional<std::chrono::milliseconds> limit) {
  if (pid <= 0) return {ProcessEnd::Failed, EINVAL};
  if (!limit) return BlockingReap(pid);

  using Clock = std::chrono::steady_clock;
  const Clock::time_point deadline = Clock::now() + *limit;
  // A process descriptor (through syscall: the C library declares it for C only).
  int pidfd = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
  for (;;) {
    if (std::optional<PROCESSSTATUS> ended = TryReap(pid)) {
      if (pidfd >= 0) ::close(pidfd);
      return *ended;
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
  return {ProcessEnd::StillRunning, 0};
}

bool WaitForProcessGroupToEnd(pid_t group, std::chrono::milliseconds limit) {
  if (group <= 0) return true;
  using Clock = std::chrono::steady_clock;
  const Clock::time_point deadline = Clock::now() + limit;
  for (;;) {
    if (::kill(-group, 0) != 0 && errno == ESRCH) return true;
    if (Clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

PROCESSSTATUS StopProcessGroup(pid_t pid, std::chrono::milliseconds grace) {
  if (pid <= 0) return {ProcessEnd::Failed, EINVAL};
  using Clock = std::chrono::steady_clock;
  const Clock::time_point deadline = Clock::now() + grace;
  ::kill(-pid, SIGTERM);
  PROCESSSTATUS status = WaitForProcess(pid, grace);
  if (status.end != ProcessEnd::StillRunning) {
    // The leader is gone; its group keeps its id while members remain, so it cannot
    // name anybody else's processes yet.
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    WaitForProcessGroupToEnd(pid, std::max(left, std::chrono::milliseconds(0)));
  }
  ::kill(-pid, SIGKILL);
  if (status.end == ProcessEnd::StillRunning) status = BlockingReap(pid);
  return status;
}

}  // namespace tessaly
