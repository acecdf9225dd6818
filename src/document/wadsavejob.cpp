/*
 * Carries one wad save from request to outcome while a node builder may run. Start either ends the
 * save at once (a refusal, no maps to build, a failed write) or leaves holding_ set with a build
 * started, which Finish or the destructor then ends through EndHolding. The registry passed to
 * Begin must outlive the job, which keeps a reference to it.
 */
#include "document/wadsavejob.h"

#include <algorithm>

#include "document/openwads.h"

namespace tessaly {

namespace fs = std::filesystem;

namespace {

int CodeOf(const FILERESULT& file) {
  if (file.fault == FileFault::NotRegularFile) return SAVEWAD_NOT_A_FILE;
  return file.ok() ? SAVEWAD_OK : SAVEWAD_WRITE_FAILED;
}

}  // namespace

std::unique_ptr<WadSaveJob> WadSaveJob::Begin(OPENWADS& wads, const WADSAVEREQUEST& request) {
  std::unique_ptr<WadSaveJob> job(new WadSaveJob(wads, request));
  job->Start();
  return job;
}

void WadSaveJob::Start() {
  const int32_t id = request_.wadId;
  fs::path target;
  const int refused = PrepareWadSave(wads_, id, request_.path, target);
  outcome_.target = target;
  if (refused != SAVEWAD_OK) {
    outcome_.code = refused;
    return;
  }
  if (request_.buildNodes) {
    std::vector<std::u16string> maps = request_.maps;
    // Adds the maps just written back without repeating one already asked for: MAP01 requested,
    // then MAP01 and MAP02 written back, gives MAP01 and MAP02.
    for (const std::u16string& name : GetMapsWrittenBack(wads_, id))
      if (std::find(maps.begin(), maps.end(), name) == maps.end()) maps.push_back(name);
    outcome_.maps = std::move(maps);
  }
  IncrementWadReferenceCount(wads_, id);
  SetWadSaving(wads_, id, true);
  holding_ = true;
  WAD* wad = GetWad(wads_, id);

  if (outcome_.maps.empty()) {
    const WADWRITERESULT written = WriteWadFile(wad, target);
    outcome_.file = written.file;
    outcome_.code = CodeOf(written.file);
    EndHolding(written.ok());
    return;
  }
  outcome_.file = staged_.Begin(wad, target);
  if (!outcome_.file.ok()) {
    outcome_.code = CodeOf(outcome_.file);
    EndHolding(false);
    return;
  }
  job_ = NodeBuildJob::Start(staged_.BuildFile(), outcome_.maps, request_.builder, request_.limits);
}

WadSaveJob::~WadSaveJob() {
  if (!holding_) return;
  if (job_) job_->Cancel();
  job_.reset();  // waits for the builder to stop
  staged_.Abandon();
  EndHolding(false);
}

bool WadSaveJob::Ready() const { return !holding_ || !job_ || job_->Finished(); }

NODEJOBPROGRESS WadSaveJob::Progress() const {
  if (job_) return job_->Progress();
  NODEJOBPROGRESS none;
  none.maps = static_cast<int>(outcome_.maps.size());
  return none;
}

void WadSaveJob::Cancel() {
  if (job_) job_->Cancel();
}

bool WadSaveJob::Wait(std::optional<std::chrono::milliseconds> limit) { return Ready() || job_->Wait(limit); }

WADSAVEOUTCOME WadSaveJob::Finish() {
  if (!holding_) return outcome_;
  job_->Wait();
  outcome_.build = job_->Result();
  const WADWRITERESULT written =
      staged_.Finish(GetWad(wads_, request_.wadId), outcome_.build.code == NB_OK, outcome_.maps);
  outcome_.file = written.file;
  outcome_.nodes = written.nodes;
  // The code follows the file write alone, so a failed or cancelled build can still end in
  // SAVEWAD_OK; build and nodes tell what became of the nodes.
  outcome_.code = CodeOf(written.file);
  EndHolding(written.ok());
  return outcome_;
}

void WadSaveJob::EndHolding(bool saved) {
  holding_ = false;
  const int32_t id = request_.wadId;
  // The order matters because ReleaseWad may drop the last reference and offer to save. The mark
  // must be off by then, or that save would return SAVEWAD_BUSY, and CompleteWadSave must have
  // cleared modified, or the question would come up after a good save.
  SetWadSaving(wads_, id, false);
  CompleteWadSave(wads_, id, request_.path, outcome_.target, saved);
  ReleaseWad(wads_, id);
}

}  // namespace tessaly
