// The WAD container: a header, the lumps' data and a directory of named lumps.
// Lumps live either in the file the wad was read from (read on demand) or in memory.
// Every offset, size and index read from the file is checked before use.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tessaly {

struct CONFIG;

enum class LumpSource : uint8_t { Memory, File };

struct LUMP {
  char name[8] = {};  // zero-padded after the first zero byte; no terminator at 8
  LumpSource source = LumpSource::Memory;
  int32_t length = 0;
  std::vector<uint8_t> data;  // when in memory
  int64_t offset = 0;         // when in the file
};

struct WAD {
  std::vector<LUMP> lumps;
  int fd = -1;  // the file, kept open read-only while lumps refer to it; -1 for none
  char identification[4] = {'P', 'W', 'A', 'D'};

  WAD() = default;
  WAD(const WAD&) = delete;
  WAD& operator=(const WAD&) = delete;
  ~WAD();
};

using WadPtr = std::unique_ptr<WAD>;

// Node builder run by WriteWad once per listed map: (file, map lump name) -> success.
using NodeBuilderFn = std::function<bool(const std::filesystem::path& file, std::u16string_view map)>;

// Largest wad we write or accept: offsets are signed 32-bit in the format.
constexpr int64_t kMaxWadBytes = 0x7FFFFFFF;

// Why a wad could not be opened; each check of the file has its own.
enum class WadFault : int {
  None = 0,
  CannotOpen,               // the file cannot be opened for reading (see `error`)
  NotAFile,                 // a folder or device, not a regular file
  TruncatedHeader,          // shorter than the 12-byte header, or the header cannot be read
  BadIdentification,        // neither "IWAD" nor "PWAD"
  NegativeLumpCount,        // the header's lump count is negative
  NegativeDirectoryOffset,  // the header's directory offset is negative
  DirectoryOutsideFile,     // the directory runs past the end of the file
  DirectoryUnreadable,      // reading the directory failed
  NegativeLumpSize,         // a directory entry gives a negative size
  LumpOutsideFile,          // a lump with data starts before the file or ends past it
};

// A short English description of the fault, for error lines and test messages.
std::string_view WadFaultText(WadFault fault);

// What opening a wad gave: the wad, or null and why not. Converts to the WadPtr for
// callers that need only the wad.
struct [[nodiscard]] WADOPENRESULT {
  WadPtr wad;
  WadFault fault = WadFault::None;
  int error = 0;      // errno for CannotOpen, else 0
  int32_t lump = -1;  // the directory entry of NegativeLumpSize and LumpOutsideFile
  explicit operator bool() const { return wad != nullptr; }
  operator WadPtr() && { return std::move(wad); }
};

WadPtr CreateWad();
WADOPENRESULT OpenWad(const std::filesystem::path& path);
WADOPENRESULT OpenWadFromFd(int fd);  // takes ownership of fd
void FreeWad(WadPtr wad);

int32_t GetLumpCount(const WAD* wad);
// First lump named `name` (at most 8 bytes, case-sensitive) in [first, last]; last < 0
// means the last lump. -1 when none.
int32_t GetLumpIndex(const WAD* wad, int32_t first, int32_t last, std::string_view name);
bool GetLumpNameA(const WAD* wad, int32_t index, char name[8]);
std::string GetLumpNameString(const WAD* wad, int32_t index);  // up to 8 bytes, empty if out of range
std::u16string GetLumpName(const WAD* wad, int32_t index);     // converted from ANSI
int32_t GetLumpLength(const WAD* wad, int32_t index);          // -1 out of range
// Copies min(length, capacity) bytes; the count obtained, or -1 (bad index or failed read).
int64_t GetLump(const WAD* wad, int32_t index, void* buffer, size_t capacity);
std::optional<std::vector<uint8_t>> ReadLump(const WAD* wad, int32_t index);
bool SetLump(WAD* wad, int32_t index, const void* bytes, size_t length);
// Inserts an empty in-memory lump before `position` (at the end when negative or past it).
int32_t CreateLump(WAD* wad, std::string_view name, int32_t position);
bool SetLumpName(WAD* wad, int32_t index, std::string_view name);
bool DeleteMultipleLumps(WAD* wad, int32_t first, int32_t last);
WadPtr DuplicateWadToMemory(const WAD* wad);  // null if a lump cannot be read
// Writes the wad safely to `path` (wad/wadsave.h tells how, WriteWadFile why it
// failed): with a node builder and maps, the builder runs for each map atom of `maps`
// (in iteration order; a failing build stops the builds) on a copy in a private folder,
// and the target receives its result, or, when a build failed, the wad as written
// without new nodes. Then the directory is reread from the new file. On failure the
// target and the in-memory wad are unchanged, except that a failure after the file
// was replaced (the folder could not be flushed) leaves the wad reading from its old
// (still open) file.
[[nodiscard]] bool WriteWad(WAD* wad, const std::filesystem::path& path, const CONFIG* maps = nullptr,
                            const NodeBuilderFn& buildNodes = nullptr);
// The bytes WriteWad writes without a node builder, streamed to `write` in order
// (header, data, directory); false when a lump cannot be read, the wad would exceed
// kMaxWadBytes, or `write` fails.
[[nodiscard]] bool EmitWadBytes(const WAD* wad,
                                const std::function<bool(const uint8_t* data, size_t length)>& write);

}  // namespace tessaly
