// Game configurations for the tool ("-c DIR") and the node building of "resave --nodes".
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "commands.h"
#include "config/mapconfig.h"
#include "config/options.h"
#include "external/nodebuilder.h"
#include "external/nodejob.h"
#include "foundation/config.h"
#include "foundation/messages.h"
#include "foundation/text.h"
#include "wad/map.h"
#include "wad/wad.h"
#include "wad/wadopts.h"
#include "wad/wadsave.h"

namespace tessaly::tool {

namespace fs = std::filesystem;

namespace {

// Chooses the game configuration for a wad and saves a wad whose nodes an external program builds.
// Configurations are loaded at most once per run, guarded by this flag, and a wad's options file
// then selects among them. The save is staged: it begins a build file, runs the node builder on it
// as a job, and finishes the output with or without the new nodes. Meanwhile SIGINT and SIGTERM
// only set a shared variable, which the save polls to cancel the job and to form the exit status.
bool s_configsLoaded = false;

// The editor's node-builder settings, read from the person's "tessaly.cfg" without
// creating or writing anything; the editor's defaults fill what is missing.
NODEBUILDERSETTINGS LoadNodebuilderSettings() {
  const fs::path folder = OptionsFolderPath();
  ConfigPtr settings = folder.empty() ? nullptr : ConfigLoad(folder / "tessaly.cfg");
  if (!settings) settings = ConfigCreate();
  SetDefaultNodebuilderOptions(settings.get());
  return NodebuilderSettingsFromConfig(settings.get());
}

// The three setup codes share one message that says where a builder was looked for; other codes
// get their text from the job result, with the time limit passed along.
std::string NodebuilderFailure(const NODEJOBRESULT& result, std::chrono::milliseconds limit) {
  switch (result.code) {
    case NB_NO_SECTION:
    case NB_NO_BINARY:
    case NB_NO_ARGUMENTS:
      return U16ToUtf8(LoadStringFromTable(394)) +
             " (no \"nodebuilder\" program and arguments in tessaly.cfg, "
             "and no zdbsp on the path)";
    default:
      return U16ToUtf8(NodeJobFailureText(result, limit));
  }
}

// The handler does nothing but store the number, because little else is permitted inside a signal
// handler; volatile makes the polling loop read it afresh.
volatile sig_atomic_t s_stopSignal = 0;
void OnStopSignal(int signal) { s_stopSignal = signal; }

// While it lives, SIGINT and SIGTERM are noted instead of ending the tool at once, so
// that the node builder is stopped and the save finished first.
class StopSignals {
 public:
  StopSignals() {
    // Cleared before the handlers are installed, so that a signal arriving right after
    // installation is not wiped out.
    s_stopSignal = 0;
    struct sigaction sa {};
    sa.sa_handler = OnStopSignal;
    sigemptyset(&sa.sa_mask);
    ::sigaction(SIGINT, &sa, &oldInt_);
    ::sigaction(SIGTERM, &sa, &oldTerm_);
  }
  // Puts back the dispositions saved by the constructor, so after the save a signal acts as it did
  // before.
  ~StopSignals() {
    ::sigaction(SIGINT, &oldInt_, nullptr);
    ::sigaction(SIGTERM, &oldTerm_, nullptr);
  }
  // A copy would restore the old handlers a second time, possibly while the original still needs
  // its own.
  StopSignals(const StopSignals&) = delete;
  StopSignals& operator=(const StopSignals&) = delete;

 private:
  struct sigaction oldInt_ {};
  struct sigaction oldTerm_ {};
};

}  // namespace

int LoadToolGameConfigs(const std::optional<fs::path>& directory) {
  // After the first call the directory argument is ignored and only the size of the list is
  // returned. This is why main loads the "-c" directory before a command runs: the call in
  // GameConfigForWad then changes nothing.
  if (s_configsLoaded) return static_cast<int>(AddMapConfigsToList().size());
  // Set before loading, so a run that finds no configurations does not search again.
  s_configsLoaded = true;
  SetMapConfigDirectory(directory);
  return LoadMapConfigs();
}

const CONFIG* GameConfigForWad(const fs::path& wadPath) {
  LoadToolGameConfigs(std::nullopt);
  ConfigPtr options = LoadWadOptions(wadPath);
  // An empty identifier, or one that no loaded configuration has, falls through to the default.
  const std::u16string wanted = ConfigGetStringValue(options.get(), u"mapconfig");
  if (!wanted.empty())
    if (const CONFIG* config = GetMapConfigByID(wanted)) return config;
  return GetDefaultMapConfig();
}

int SaveWithNodes(WAD* wad, const fs::path& out, const std::vector<std::string>& maps) {
  const NODEBUILDERSETTINGS settings = LoadNodebuilderSettings();
  std::vector<std::u16string> names;
  for (const std::string& map : maps) names.push_back(AnsiToU16(map));

  // Declared before the staged save and so destroyed after it: the handlers stay in place until
  // the save object is gone.
  StopSignals signals;
  StagedWadSave save;
  const FILERESULT begun = save.Begin(wad, out);
  if (!begun.ok()) {
    ReportError(out, 43, DescribeFileResult(begun));
    return kExitBadInput;
  }
  // Catches a signal that came while the save was beginning, before a builder is started. SIGINT
  // is 2 and SIGTERM 15, which gives 130 and 143.
  if (s_stopSignal) {
    save.Abandon();
    ReportError(out, "stopped before the nodes were built; the file was left as it was");
    return 128 + s_stopSignal;
  }

  NODEJOBRESULT result;
  const NODEJOBLIMITS limits;
  // With no maps there is nothing to build, so no job starts and result keeps its initial value.
  if (!names.empty()) {
    std::unique_ptr<NodeBuildJob> job = NodeBuildJob::Start(save.BuildFile(), names, settings, limits);
    // Wakes about every 50 ms to look for a signal. After Cancel the loop goes on waiting until
    // the job reports its end, so Result is read only then.
    while (!job->Wait(std::chrono::milliseconds(50)))
      if (s_stopSignal) job->Cancel();
    result = job->Result();
  }
  // Stopped: however the builder ended, the tool ends as the signal asked.
  const int stoppedBy = result.code != NB_OK ? s_stopSignal : 0;

  // Called after a failed or cancelled build too, with false as the second argument, so that OUT
  // still receives the maps.
  const WADWRITERESULT written = save.Finish(wad, result.code == NB_OK, names);
  if (!written.ok()) {
    ReportError(out, 43, DescribeFileResult(written.file));
    return kExitBadInput;
  }
  std::printf("%s: %zu maps written\n", out.c_str(), maps.size());
  if (result.code != NB_OK) {
    ReportError(out, NodebuilderFailure(result, limits.timeLimit));
    return stoppedBy ? 128 + stoppedBy : kExitBadInput;
  }
  // The builder can report success and its output still not be taken over; the message then names
  // all the maps, joined by commas.
  if (written.nodes != NodesOutcome::Built) {
    std::u16string all;
    for (const std::u16string& n : names) all += (all.empty() ? u"" : u", ") + n;
    ReportError(out, U16ToUtf8(NodebuilderUnusableText(all)));
    return kExitBadInput;
  }
  std::printf("%s: nodes built for %zu maps by %s\n", out.c_str(), maps.size(),
              U16ToUtf8(settings.binary).c_str());
  return kExitOk;
}

}  // namespace tessaly::tool
