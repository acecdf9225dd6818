// Node building as a job: the external node builder runs on a wad file once per map,
// on a thread of its own, while the caller goes on. The caller reads the progress (map
// k of n), may cancel, and learns of the end by a callback or by polling. Plain C++:
// an editor shows the progress in its status bar and posts the end to its own thread;
// the command-line tool waits and cancels on SIGINT or SIGTERM.
//
// Each builder runs in a process group of its own and dies with the job's thread (a
// parent-death signal); whatever it leaves running when it exits is killed with its
// group. A builder that does not end within the time limit, or whose job is cancelled,
// is asked to end (SIGTERM) and killed after a grace period.
#pragma once

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "external/process.h"

namespace tessaly {

// Why node building stopped (BuildNodesExternal and the job's result).
constexpr int NB_OK = 0;
constexpr int NB_NO_SECTION = -1;    // the settings are not present (no "nodebuilder" section)
constexpr int NB_NO_BINARY = -2;     // "binary" empty
constexpr int NB_NO_ARGUMENTS = -3;  // "arguments" empty
constexpr int NB_CANNOT_START = -4;  // no such executable, or it could not be started
constexpr int NB_FAILED = -5;        // it ran and ended with a non-zero status or a signal
constexpr int NB_TIMED_OUT = -6;     // it did not end within the limit and was stopped
constexpr int NB_CANCELLED = -7;     // the job was cancelled and the builder stopped

// Long enough for any real map; a builder that hangs must not block the editor forever.
constexpr std::chrono::milliseconds kNodebuilderTimeLimit = std::chrono::minutes(10);

// The node builder the editor settings name (NodebuilderSettingsFromConfig).
struct NODEBUILDERSETTINGS {
  bool present = false;      // the settings have a "nodebuilder" section
  std::u16string binary;     // the program, as stored: a path, or a name looked up in $PATH
  std::u16string arguments;  // the command-line template ("%F" the wad, "%L" the map)
};

struct NODEJOBLIMITS {
  std::chrono::milliseconds timeLimit = kNodebuilderTimeLimit;  // for each map
  std::chrono::milliseconds grace = std::chrono::seconds(2);    // from SIGTERM to SIGKILL
};

struct NODEJOBPROGRESS {
  int map = 0;          // the map being built, counted from 1; 0 before the first
  int maps = 0;         // how many maps the job builds
  std::u16string name;  // the map's lump name
};

struct NODEJOBRESULT {
  int code = NB_OK;      // NB_OK when every map was built, else why the job stopped
  std::u16string map;    // the map it stopped at
  PROCESSSTATUS status;  // how that map's builder ended (StillRunning when it was stopped)
  int built = 0;         // maps whose builder ended well
};

class NodeBuildJob {
 public:
  using DoneFn = std::function<void(const NODEJOBRESULT& result)>;

  // Runs the builder of `settings` on `wadFile` for each map in turn (the file's path is
  // passed absolute; the builder runs in its own folder). `done`, when given, is called
  // on the job's thread once the job has ended; it must not destroy the job. Never null.
  static std::unique_ptr<NodeBuildJob> Start(const std::filesystem::path& wadFile,
                                             std::vector<std::u16string> maps, NODEBUILDERSETTINGS settings,
                                             NODEJOBLIMITS limits = {}, DoneFn done = {});
  ~NodeBuildJob();  // cancels a job still running and waits for it to end

  NodeBuildJob(const NodeBuildJob&) = delete;
  NodeBuildJob& operator=(const NodeBuildJob&) = delete;

  NODEJOBPROGRESS Progress() const;
  // Asks the job to stop and returns at once: the running builder's group is stopped,
  // no further map is started, and the job ends with NB_CANCELLED (unless it ended
  // first).
  void Cancel();
  bool Finished() const;
  // Waits until the job has ended, at most `limit`; true when it has.
  bool Wait(std::optional<std::chrono::milliseconds> limit = std::nullopt);
  // What the job came to; meaningful once Finished().
  NODEJOBRESULT Result() const;

 private:
  NodeBuildJob() = default;
  void Run();
  NODEJOBRESULT BuildMap(size_t index);

  std::filesystem::path wadFile_;
  std::vector<std::u16string> maps_;
  NODEBUILDERSETTINGS settings_;
  NODEJOBLIMITS limits_;
  DoneFn done_;

  mutable std::mutex mutex_;
  std::condition_variable ended_;
  NODEJOBPROGRESS progress_;
  NODEJOBRESULT result_;
  bool finished_ = false;
  bool cancelled_ = false;
  int wake_[2] = {-1, -1};  // a byte written wakes the job's thread
  std::thread thread_;
};

}  // namespace tessaly
