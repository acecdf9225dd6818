// Starting outside programs (the node builder, the game) and waiting for them.
// Programs get an argument vector, never a shell command, so nothing in a path or a
// name can change what runs; each runs in a process group of its own, so that
// stopping it also stops whatever it started.
#pragma once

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

// Starts the executable `program` with `args` as its whole argument vector (args[0]
// included) in the folder `workingDir`, in a new process group, with the standard
// streams shared and every other descriptor closed. The process id, or -1 when it
// could not be started (errno-style reason in `error` when given).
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

// Waits, at most `limit`, until no process of the group is left; true when none is.
// Members that are not our children cannot be waited on, so this looks every few
// milliseconds.
bool WaitForProcessGroupToEnd(pid_t group, std::chrono::milliseconds limit);

// Stops the child's whole process group: SIGTERM, then SIGKILL to whatever of the
// group is left after `grace` (so that members get to clean up, a display server its
// lock file for one), and reaps the child. The child's status as WaitForProcess gives.
PROCESSSTATUS StopProcessGroup(pid_t pid, std::chrono::milliseconds grace = std::chrono::milliseconds(2000));

}  // namespace tessaly
