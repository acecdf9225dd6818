// Saving a wad so that the file is never lost, with or without node building.
//
// Without nodes the wad goes to a temporary file beside the target, flushed and renamed
// over it (foundation/safefile). With nodes the wad is written once, complete and
// flushed, into a private folder beside the target ("nodeless.wad") and copied for the
// node builder ("build.wad"): the builder works on the copy, in that folder, with its
// own files there too. Whatever it does (fail, hang, be killed or cancelled, write
// garbage, delete its input) the file that replaces the target is either its result,
// when that is a wad holding every map it was asked for, or the wad as written without
// new nodes; the target is never missing, and the folder and all in it go when the
// save ends. A save killed before the rename leaves the old target as it was.
//
// Why a failed build keeps the new wad without nodes rather than the old file: the
// person asked for their changes to be saved, and the node builder's messages say that
// the wad has been saved; engines that build their own nodes still play it, and the
// next save builds them again.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "foundation/safefile.h"
#include "wad/wad.h"

namespace tessaly {

enum class NodesOutcome : uint8_t {
  NotAsked,  // saved without node building
  Built,     // the builder's result is in the target's place
  NotBuilt,  // a build failed, was cancelled or left no usable wad: saved without new nodes
};

struct WADWRITERESULT {
  FILERESULT file;
  NodesOutcome nodes = NodesOutcome::NotAsked;
  bool ok() const { return file.ok(); }
};

// WriteWad (wad/wad.h) with the reason for a failure and what became of the nodes.
[[nodiscard]] WADWRITERESULT WriteWadFile(WAD* wad, const std::filesystem::path& path,
                                          const CONFIG* maps = nullptr,
                                          const NodeBuilderFn& buildNodes = nullptr);

// A save with node building in two steps, so that the builder may run while the
// caller goes on (external/nodejob): Begin writes the wad, Finish puts a result in
// the target's place. Destroying an unfinished save leaves the target as it was.
class StagedWadSave {
 public:
  // Writes the wad and the builder's copy. On failure nothing is left behind.
  [[nodiscard]] FILERESULT Begin(const WAD* wad, const std::filesystem::path& target);
  // The file the node builder works on (empty before a successful Begin).
  std::filesystem::path BuildFile() const;
  const std::filesystem::path& target() const { return staging_.target(); }
  // Replaces the target by the builder's file when `built` and it is a wad holding
  // every map of `maps` (BuiltWadIsUsable), else by the wad as written, then makes the
  // in-memory wad read from the new file. The staging folder is removed either way.
  [[nodiscard]] WADWRITERESULT Finish(WAD* wad, bool built, const std::vector<std::u16string>& maps);
  // Leaves the target as it was and removes the staging folder.
  void Abandon();

 private:
  StagingFolder staging_;
  bool begun_ = false;
};

// A wad file that opens and holds a marker lump for each of the maps.
bool BuiltWadIsUsable(const std::filesystem::path& file, const std::vector<std::u16string>& maps);

// The map atoms of a set of names, in iteration order, each once.
std::vector<std::u16string> MapNamesOf(const CONFIG* maps);

}  // namespace tessaly
