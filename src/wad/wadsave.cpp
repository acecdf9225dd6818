/*
 * Saves a wad to disk and then switches the in-memory wad over to the new file. Without maps or a
 * node builder the bytes go straight through an atomic writer. Otherwise StagedWadSave writes a
 * plain wad and a second copy for the builder, and Finish commits whichever is usable. Begin must
 * succeed before BuildFile and Finish are of use, and Finish ends the staging whatever its
 * outcome.
 */
#include "wad/wadsave.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

#include "foundation/config.h"
#include "foundation/text.h"

namespace tessaly {

namespace fs = std::filesystem;

namespace {

constexpr char kNodelessName[] = "nodeless.wad";
constexpr char kBuildName[] = "build.wad";

// Streams the wad to `write` in large pieces: a wad holds thousands of tiny lumps.
bool StreamWad(const WAD* wad, const std::function<bool(const void* data, size_t length)>& write) {
  std::vector<uint8_t> pending;
  pending.reserve(1 << 20);
  const bool emitted = EmitWadBytes(wad, [&](const uint8_t* p, size_t n) {
    // Flushes before the piece would overflow the reserved space, so the vector never reallocates.
    if (pending.size() + n > pending.capacity()) {
      if (!write(pending.data(), pending.size())) return false;
      pending.clear();
      // A piece as large as the buffer is written directly; pending was flushed just above, so the
      // byte order holds.
      if (n >= pending.capacity()) return write(p, n);
    }
    pending.insert(pending.end(), p, p + n);
    return true;
  });
  // Writes the remainder; a wad smaller than the buffer is written entirely here.
  return emitted && write(pending.data(), pending.size());
}

// Makes the in-memory wad read every lump from the committed file (taking `readFd`).
bool Reread(WAD* wad, int readFd) {
  // The descriptor is owned by this result from here on and is closed if the open fails, in which
  // case wad is still unchanged.
  WadPtr reread = OpenWadFromFd(readFd);
  if (!reread) return false;
  // The swap hands the old descriptor to the temporary, which closes it on return. Descriptor and
  // lumps must change together, since the offsets are valid for one file only.
  std::swap(wad->fd, reread->fd);
  wad->lumps = std::move(reread->lumps);
  std::memcpy(wad->identification, reread->identification, 4);
  return true;
}

FILERESULT WriteFault(int error) { return FILERESULT{FileFault::WriteFailed, error, 0}; }

}  // namespace

// Keeps the first occurrence of a repeated name, so the builder runs once per map.
std::vector<std::u16string> MapNamesOf(const CONFIG* maps) {
  std::vector<std::u16string> names;
  ConfigIterate(maps, [&names](CONFIG& entry) {
    if (std::find(names.begin(), names.end(), entry.name) == names.end()) names.push_back(entry.name);
    return true;
  });
  return names;
}

// Opening repeats the directory checks on the builder's output, and a lump must exist for each
// map. The node data itself is not examined.
bool BuiltWadIsUsable(const fs::path& file, const std::vector<std::u16string>& maps) {
  WadPtr wad = OpenWad(file);
  if (!wad) return false;
  for (const std::u16string& map : maps)
    if (GetLumpIndex(wad.get(), 0, -1, U16ToAnsi(map)) < 0) return false;
  return true;
}

// Drops any earlier staging first, so one object can serve several saves. On failure the staging
// is removed and BuildFile stays empty.
FILERESULT StagedWadSave::Begin(const WAD* wad, const fs::path& target) {
  Abandon();
  if (!wad) return WriteFault(EINVAL);
  FILERESULT r = staging_.Open(target);
  if (!r.ok()) return r;
  int fd = -1;
  r = staging_.CreateFile(kNodelessName, fd);
  if (r.ok()) {
    int error = 0;
    const bool written = StreamWad(
        wad, [&](const void* data, size_t length) { return WriteAllToFd(fd, data, length, error); });
    // The error is still 0 when the wad itself could not be emitted, for instance because a lump
    // was unreadable; EIO stands in for that.
    if (!written) r = WriteFault(error ? error : EIO);
    // Closing can report a delayed write error, but it must not replace an earlier fault.
    if (::close(fd) != 0 && r.ok()) r = WriteFault(errno);
  }
  // The builder gets its own copy, so whatever it does there, the plain file remains as the
  // fallback.
  if (r.ok()) r = staging_.CopyFile(kNodelessName, kBuildName);
  if (!r.ok()) {
    staging_.Remove();
    return r;
  }
  begun_ = true;
  return r;
}

fs::path StagedWadSave::BuildFile() const { return begun_ ? staging_.Path(kBuildName) : fs::path(); }

// A failed or unusable build is not a failed save: the plain wad is committed and the nodes
// outcome says so.
WADWRITERESULT StagedWadSave::Finish(WAD* wad, bool built, const std::vector<std::u16string>& maps) {
  WADWRITERESULT result;
  if (!begun_ || !wad) {
    result.file = WriteFault(EINVAL);
    Abandon();
    return result;
  }
  const bool useBuilt = built && BuiltWadIsUsable(BuildFile(), maps);
  int readFd = -1;
  result.file = staging_.Commit(useBuilt ? kBuildName : kNodelessName, &readFd);
  result.nodes = useBuilt ? NodesOutcome::Built : NodesOutcome::NotBuilt;
  if (useBuilt && result.file.fault == FileFault::WriteFailed) {
    // The builder's file went bad between the check and the rename: keep the wad.
    result.file = staging_.Commit(kNodelessName, &readFd);
    result.nodes = NodesOutcome::NotBuilt;
  }
  // Rereading needs the descriptor from a successful commit. If it fails, the target has already
  // been replaced although an error is reported.
  if (result.ok() && !Reread(wad, readFd)) result.file = WriteFault(EIO);
  Abandon();
  return result;
}

void StagedWadSave::Abandon() {
  staging_.Remove();
  begun_ = false;
}

WADWRITERESULT WriteWadFile(WAD* wad, const fs::path& path, const CONFIG* maps,
                            const NodeBuilderFn& buildNodes) {
  WADWRITERESULT result;
  if (!wad || path.empty()) {
    result.file = FILERESULT{FileFault::CannotCreate, EINVAL, 0};
    return result;
  }
  // Both a map list and a builder are needed for staging; an empty list also takes the direct path
  // below.
  const std::vector<std::u16string> names =
      maps && buildNodes ? MapNamesOf(maps) : std::vector<std::u16string>();
  if (!names.empty()) {
    StagedWadSave save;
    result.file = save.Begin(wad, path);
    if (!result.ok()) return result;
    bool built = true;
    for (const std::u16string& name : names) {
      // The first failure ends the loop, but Finish still runs and saves the wad without new
      // nodes.
      if (!buildNodes(save.BuildFile(), name)) {
        built = false;
        break;
      }
    }
    return save.Finish(wad, built, names);
  }

  AtomicFileWriter out;
  result.file = out.Open(path);
  if (!result.ok()) return result;
  if (!StreamWad(wad, [&out](const void* data, size_t length) { return out.Write(data, length); })) {
    // Without an error from the writer, the failure came from emitting the wad, so EIO is
    // reported.
    result.file = out.writeError().ok() ? WriteFault(EIO) : out.writeError();
    return result;
  }
  int readFd = -1;
  result.file = out.Commit(&readFd);
  if (result.ok() && !Reread(wad, readFd)) result.file = WriteFault(EIO);
  return result;
}

bool WriteWad(WAD* wad, const fs::path& path, const CONFIG* maps, const NodeBuilderFn& buildNodes) {
  return WriteWadFile(wad, path, maps, buildNodes).ok();
}

}  // namespace tessaly
