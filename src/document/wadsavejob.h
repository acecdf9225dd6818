// Saving a wad of the registry while the external node builder runs on a thread of its
// own (external/nodejob), so that an editor stays responsive: the caller starts the
// save, polls it (or waits), may cancel the build, and finishes it on its own thread.
//
//   auto job = WadSaveJob::Begin(wads, request);
//   while (!job->Ready()) { show job->Progress(); maybe job->Cancel(); }
//   const WADSAVEOUTCOME outcome = job->Finish();
//
// Design notes.
// - One path for every outcome: Begin never returns null. A save that is refused, that
//   fails to write, or that builds no nodes is over when Begin returns (Ready at once);
//   Finish then hands over its outcome.
// - Begin does what SaveWadAs does first (PrepareWadSave: the refusals, the windows'
//   write-back), then writes the wad and the builder's copy (wad/wadsave's
//   StagedWadSave). Finish puts the builder's result, or the wad as written, in the
//   target's place, and then the wad takes the new path and "modified" is cleared as a
//   synchronous save would (CompleteWadSave, which also tells the windows).
// - While the job lives the wad is marked as being saved, so nothing changes the wad
//   in memory that Finish is about to re-read from the new file, and the job holds a
//   reference on it, so closing its last window cannot free it under the job.
// - Destroying a job that was not finished cancels the build and leaves the target as
//   it was (the windows are told the save failed).
#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "external/nodejob.h"
#include "foundation/safefile.h"
#include "wad/wadsave.h"

namespace tessaly {

struct OPENWADS;

struct WADSAVEREQUEST {
  int32_t wadId = -1;
  std::optional<std::filesystem::path> path;  // none: the wad's own path
  // Build nodes: for these maps, and for every map a window wrote back for this save.
  bool buildNodes = false;
  std::vector<std::u16string> maps;
  NODEBUILDERSETTINGS builder;  // the editor's node builder (NodebuilderSettingsFromConfig)
  NODEJOBLIMITS limits;
};

struct WADSAVEOUTCOME {
  int code = -1;    // SAVEWAD_* of document/openwads.h once finished; -1 before
  FILERESULT file;  // why writing failed
  NodesOutcome nodes = NodesOutcome::NotAsked;
  NODEJOBRESULT build;               // the builder's result when one ran
  std::vector<std::u16string> maps;  // the maps nodes were built for
  std::filesystem::path target;      // the file written
  bool ok() const { return code == 0; }
};

class WadSaveJob {
 public:
  static std::unique_ptr<WadSaveJob> Begin(OPENWADS& wads, const WADSAVEREQUEST& request);
  ~WadSaveJob();

  WadSaveJob(const WadSaveJob&) = delete;
  WadSaveJob& operator=(const WadSaveJob&) = delete;

  int32_t wadId() const { return request_.wadId; }
  // Nothing more to wait for: Finish returns at once.
  bool Ready() const;
  // Whether the node builder runs (or ran) for this save.
  bool Building() const { return job_ != nullptr; }
  NODEJOBPROGRESS Progress() const;
  // Stops the build; the save then ends with the wad as written, without new nodes.
  void Cancel();
  // Waits until Ready, at most `limit`; true when it is.
  bool Wait(std::optional<std::chrono::milliseconds> limit = std::nullopt);
  // Ends the save (waiting for the builder if need be) and gives its outcome; a later
  // call gives the same outcome again.
  WADSAVEOUTCOME Finish();

 private:
  WadSaveJob(OPENWADS& wads, const WADSAVEREQUEST& request) : wads_(wads), request_(request) {}
  void Start();
  // The wad is told how the save ended, stops being marked and loses our reference.
  void EndHolding(bool saved);

  OPENWADS& wads_;
  WADSAVEREQUEST request_;
  WADSAVEOUTCOME outcome_;
  StagedWadSave staged_;
  std::unique_ptr<NodeBuildJob> job_;
  bool holding_ = false;  // the save is under way: the reference and the "saving" mark are ours
};

}  // namespace tessaly
