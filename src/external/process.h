// Starting outside programs (the node builder, the game) and waiting for them.
// Programs get an argument vector, never a shell command, so nothing in a path or a
// name can change what runs; each runs in a process group of its own, so that
// stopping it also stops whatever it started.
//
// Children die with us: each is sent a signal (SIGKILL unless asked otherwise) when
// the thread that started it ends, which is when the program ends for the threads that
// start programs here (the user-interface thread, a node-building job's own thread).
// A child starts with every signal at its default disposition and none blocked,
// whatever the starting program ignores or blocks, and with no descriptor of ours
// beyond the standard three.
//
// A group is only ever signalled while its leader has not been reaped: until then the
// leader's id cannot be reused, so a group id can never reach somebody else's
// processes.
#pragma once

#include <signal.h>
#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tessaly {

// Splits a command-line template into arguments: blanks (space, tab, CR, LF) separate
// them, a double quote starts or ends a quoted part in which blanks are kept, the
// quotes themselves are dropped, and there are no escapes. "" makes an empty argument.
std::vector<std::u16string> SplitCommandLine(std::u16string_view text);

// The program to start: a name with a "/" made absolute (against the current folder),
// a bare name looked up in $PATH; nothing when no such executable file exists.
std::optional<std::filesystem::path> ResolveProgram(const std::filesystem::path& program);

struct PROCESSOPTIONS {
  std::filesystem::path workingDir;  // empty: ours
  int parentDeathSignal = SIGKILL;   // sent to the child when the starting thread ends; 0: none
};

// Starts the executable `program` with `args` as its whole argument vector (args[0]
// included), in a new process group of which it is the leader. The process id, or -1
// when it could not be started; `error` then holds the errno of the step that failed
// (the working folder, the program itself, ...). The child's failures before it runs
// the program are reported here, not as an exit status.
pid_t StartProcess(const std::filesystem::path& program, const std::vector<std::string>& args,
                   const PROCESSOPTIONS& options, int* error = nullptr);
pid_t StartProcess(const std::filesystem::path& program, const std::vector<std::string>& args,
                   const std::filesystem::path& workingDir, int* error = nullptr);

enum class ProcessEnd { Exited, Signalled, StillRunning, Failed };

struct PROCESSSTATUS {
  ProcessEnd end = ProcessEnd::Failed;
  int code = 0;  // the exit status, or the signal's number
};

// Waits for the child `pid` to end, at most `limit` (std::nullopt: no limit). An ended
// child is reaped; one still running at the limit is left as it is (StillRunning).
PROCESSSTATUS WaitForProcess(pid_t pid, std::optional<std::chrono::milliseconds> limit);
// Waits as WaitForProcess but leaves an ended child unreaped, so that its group id
// stays ours to signal. True when it has ended.
bool WaitForExitWithoutReaping(pid_t pid, std::optional<std::chrono::milliseconds> limit);
// Reaps an ended child (waiting for it when it has not ended yet).
PROCESSSTATUS ReapProcess(pid_t pid);

// Whether a process of the group is alive (zombies that wait to be reaped do not count).
bool ProcessGroupHasLiveMembers(pid_t group);
// Waits, at most `limit` (std::nullopt: no limit), until no live process of the group
// is left; true when none is. Members that are not our children cannot be waited on,
// so this looks every few milliseconds.
bool WaitForProcessGroupToEnd(pid_t group, std::optional<std::chrono::milliseconds> limit);

// Stops the child's whole process group: SIGTERM, then, after `grace` or as soon as
// the group has no live member left (so that members get to clean up, a display server
// its lock file for one), SIGKILL to whatever of the group is left, while the child is
// still unreaped; then reaps the child. The child's status as WaitForProcess gives.
PROCESSSTATUS StopProcessGroup(pid_t pid, std::chrono::milliseconds grace = std::chrono::milliseconds(2000));

}  // namespace tessaly
