/*
 * Opens, edits and serialises wads held as a vector of lumps. Opening checks the header and the
 * directory entries up front but reads no lump data; a file lump records just its offset and
 * length, and GetLump fetches the bytes later through the descriptor the WAD keeps open. SetLump
 * and CreateLump make lumps that live in memory, and EmitWad walks both kinds to produce a
 * complete wad. Lump indexes are plain vector positions, so an insertion or deletion shifts the
 * ones after it.
 */
#include "wad/wad.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "foundation/bytes.h"
#include "foundation/config.h"
#include "foundation/safefile.h"
#include "foundation/text.h"

namespace tessaly {

namespace {

// Header and directory fields are signed 32-bit.
int32_t ReadSigned32(const uint8_t* p) { return static_cast<int32_t>(ReadLE32(p)); }
void WriteSigned32(uint8_t* p, int32_t v) { WriteLE32(p, static_cast<uint32_t>(v)); }

// Loops because pread may return fewer bytes than asked. Reaching the end of the file early counts
// as failure, and part of the buffer may be filled by then. The descriptor's own file position is
// neither used nor moved.
bool PreadAll(int fd, void* buffer, size_t length, int64_t offset) {
  char* p = static_cast<char*>(buffer);
  while (length > 0) {
    ssize_t n = ::pread(fd, p, length, static_cast<off_t>(offset));
    // A signal that interrupts the call before any data arrives is no error; the same read is
    // tried again.
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    p += n;
    length -= static_cast<size_t>(n);
    offset += n;
  }
  return true;
}

// Also rejects a null wad, so callers may index wad->lumps straight after it succeeds.
bool ValidIndex(const WAD* wad, int32_t index) {
  return wad && index >= 0 && static_cast<size_t>(index) < wad->lumps.size();
}

// Clearing all 8 bytes first matters because lookups compare whole fields: "MAP01" becomes five
// letters and three zeros. Longer names are cut to 8 bytes.
void StoreName(char dest[8], std::string_view name) {
  std::memset(dest, 0, 8);
  size_t n = std::min<size_t>(name.size(), 8);
  for (size_t i = 0; i < n; ++i) {
    if (name[i] == '\0') break;  // zero-padded after the first zero byte
    dest[i] = name[i];
  }
}

}  // namespace

WAD::~WAD() {
  if (fd >= 0) ::close(fd);
}

WadPtr CreateWad() { return std::make_unique<WAD>(); }

std::string_view WadFaultText(WadFault fault) {
  switch (fault) {
    case WadFault::None:
      return "no fault";
    case WadFault::CannotOpen:
      return "the file cannot be opened";
    case WadFault::NotAFile:
      return "not a regular file";
    case WadFault::TruncatedHeader:
      return "the file is shorter than a wad header";
    case WadFault::BadIdentification:
      return "the file does not begin with IWAD or PWAD";
    case WadFault::NegativeLumpCount:
      return "the header gives a negative lump count";
    case WadFault::NegativeDirectoryOffset:
      return "the header gives a negative directory offset";
    case WadFault::DirectoryOutsideFile:
      return "the directory lies past the end of the file";
    case WadFault::DirectoryUnreadable:
      return "the directory cannot be read";
    case WadFault::NegativeLumpSize:
      return "a lump has a negative size";
    case WadFault::LumpOutsideFile:
      return "a lump lies outside the file";
  }
  return "unknown fault";
}

// Each check depends on the ones before it: regular file, header, directory position, then the
// single entries. A failure at one entry discards the whole wad, so callers never see a partly
// filled lump list.
WADOPENRESULT OpenWadFromFd(int fd) {
  WADOPENRESULT result;
  // Dropping the wad also closes the descriptor, through its destructor. The errno argument is
  // evaluated before that, so the close cannot change it.
  auto fail = [&result](WadFault fault, int error = 0, int32_t lump = -1) {
    result.wad.reset();
    result.fault = fault;
    result.error = error;
    result.lump = lump;
    return std::move(result);
  };
  if (fd < 0) return fail(WadFault::CannotOpen, EBADF);
  result.wad = std::make_unique<WAD>();
  WAD* wad = result.wad.get();
  wad->fd = fd;  // closed by the WAD from here on
  struct stat st;
  if (::fstat(fd, &st) != 0) return fail(WadFault::CannotOpen, errno);
  if (!S_ISREG(st.st_mode)) return fail(WadFault::NotAFile);
  const int64_t fileSize = st.st_size;
  uint8_t header[12];
  if (fileSize < 12) return fail(WadFault::TruncatedHeader);
  if (!PreadAll(fd, header, 12, 0)) return fail(WadFault::TruncatedHeader);
  if (std::memcmp(header, "IWAD", 4) != 0 && std::memcmp(header, "PWAD", 4) != 0)
    return fail(WadFault::BadIdentification);
  std::memcpy(wad->identification, header, 4);
  // Count and offset are widened to 64 bits so that the bounds sum cannot overflow: even two
  // maximal fields give about 36 thousand million.
  const int64_t count = ReadSigned32(header + 4);
  const int64_t dirOffset = ReadSigned32(header + 8);
  if (count < 0) return fail(WadFault::NegativeLumpCount);
  if (dirOffset < 0) return fail(WadFault::NegativeDirectoryOffset);
  // Also bounds the allocation below.
  if (count > 0 && dirOffset + count * 16 > fileSize) return fail(WadFault::DirectoryOutsideFile);
  // With the directory known to fit in the file, this buffer is never larger than the file itself.
  std::vector<uint8_t> dir(static_cast<size_t>(count) * 16);
  if (count > 0 && !PreadAll(fd, dir.data(), dir.size(), dirOffset))
    return fail(WadFault::DirectoryUnreadable);
  wad->lumps.resize(static_cast<size_t>(count));
  for (int64_t i = 0; i < count; ++i) {
    const uint8_t* e = dir.data() + i * 16;
    LUMP& l = wad->lumps[static_cast<size_t>(i)];
    int64_t offset = ReadSigned32(e);
    int64_t size = ReadSigned32(e + 4);
    // The index goes into the result so that the caller can name the offending entry.
    if (size < 0) return fail(WadFault::NegativeLumpSize, 0, static_cast<int32_t>(i));
    // Markers often carry odd offsets; an empty lump's offset is never used.
    if (size > 0 && (offset < 0 || offset + size > fileSize))
      return fail(WadFault::LumpOutsideFile, 0, static_cast<int32_t>(i));
    l.source = LumpSource::File;
    // An empty lump gets offset 0 whatever the file said, so no unchecked offset is kept.
    l.offset = size > 0 ? offset : 0;
    l.length = static_cast<int32_t>(size);
    // Going through StoreName clears any bytes after the first zero, which GetLumpIndex needs for
    // its 8-byte comparison.
    StoreName(l.name, std::string_view(reinterpret_cast<const char*>(e + 8), 8));
  }
  return result;
}

WADOPENRESULT OpenWad(const std::filesystem::path& path) {
  // O_CLOEXEC keeps the descriptor, which stays open as long as the wad, from leaking into
  // programs this process executes.
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    WADOPENRESULT result;
    result.fault = WadFault::CannotOpen;
    result.error = errno;
    return result;
  }
  return OpenWadFromFd(fd);
}

void FreeWad(WadPtr wad) { wad.reset(); }

int32_t GetLumpCount(const WAD* wad) { return wad ? static_cast<int32_t>(wad->lumps.size()) : 0; }

// Both ends are inclusive, and a last beyond the end is pulled back to the final lump. An empty
// wad gives last = -1, so the loop does not run. With duplicate names, the lowest index in the
// range wins.
int32_t GetLumpIndex(const WAD* wad, int32_t first, int32_t last, std::string_view name) {
  if (!wad) return -1;
  int32_t count = GetLumpCount(wad);
  if (last < 0 || last >= count) last = count - 1;
  if (first < 0) first = 0;
  char probe[8];
  // The probe is cut and padded like the stored names, so a longer name matches on its first 8
  // bytes.
  StoreName(probe, name);
  for (int32_t i = first; i <= last; ++i)
    if (std::memcmp(wad->lumps[static_cast<size_t>(i)].name, probe, 8) == 0) return i;
  return -1;
}

// Copies the raw field, so a name of 8 characters arrives without a terminator; on failure the
// output is left untouched.
bool GetLumpNameA(const WAD* wad, int32_t index, char name[8]) {
  if (!ValidIndex(wad, index)) return false;
  std::memcpy(name, wad->lumps[static_cast<size_t>(index)].name, 8);
  return true;
}

std::string GetLumpNameString(const WAD* wad, int32_t index) {
  if (!ValidIndex(wad, index)) return {};
  const char* n = wad->lumps[static_cast<size_t>(index)].name;
  // Bounded at 8 because a full-length name has no zero byte to stop at.
  return std::string(n, strnlen(n, 8));
}

std::u16string GetLumpName(const WAD* wad, int32_t index) { return AnsiToU16(GetLumpNameString(wad, index)); }

int32_t GetLumpLength(const WAD* wad, int32_t index) {
  return ValidIndex(wad, index) ? wad->lumps[static_cast<size_t>(index)].length : -1;
}

int64_t GetLump(const WAD* wad, int32_t index, void* buffer, size_t capacity) {
  if (!ValidIndex(wad, index)) return -1;
  const LUMP& l = wad->lumps[static_cast<size_t>(index)];
  size_t n = std::min<size_t>(static_cast<size_t>(std::max<int32_t>(l.length, 0)), capacity);
  // Returns before the buffer is touched, so a null buffer is fine for an empty lump or capacity
  // 0.
  if (n == 0) return 0;
  if (l.source == LumpSource::Memory) {
    std::memcpy(buffer, l.data.data(), n);
    return static_cast<int64_t>(n);
  }
  // A failed read may already have overwritten part of the buffer.
  if (wad->fd < 0 || !PreadAll(wad->fd, buffer, n, l.offset)) return -1;
  return static_cast<int64_t>(n);
}

// An empty lump gives an empty vector, while a bad index or failed read gives nullopt, so callers
// can tell them apart.
std::optional<std::vector<uint8_t>> ReadLump(const WAD* wad, int32_t index) {
  int32_t len = GetLumpLength(wad, index);
  if (len < 0) return std::nullopt;
  std::vector<uint8_t> out(static_cast<size_t>(len));
  if (GetLump(wad, index, out.data(), out.size()) != len) return std::nullopt;
  return out;
}

// The size limit guarantees that the length fits the signed 32-bit field. Just the in-memory entry
// changes; a lump that came from the file stops referring to it.
bool SetLump(WAD* wad, int32_t index, const void* bytes, size_t length) {
  if (!ValidIndex(wad, index) || length > static_cast<size_t>(kMaxWadBytes)) return false;
  LUMP& l = wad->lumps[static_cast<size_t>(index)];
  const uint8_t* b = static_cast<const uint8_t*>(bytes);
  std::vector<uint8_t> copy(b, b + length);  // the bytes may alias the lump's own data
  l.data = std::move(copy);
  l.source = LumpSource::Memory;
  l.length = static_cast<int32_t>(length);
  l.offset = 0;
  return true;
}

// Out-of-range positions append: with 3 lumps, position 7 becomes 3. The insertion may move the
// vector's storage, so LUMP references held across this call become invalid.
int32_t CreateLump(WAD* wad, std::string_view name, int32_t position) {
  if (!wad) return -1;
  int32_t count = GetLumpCount(wad);
  if (position < 0 || position > count) position = count;
  LUMP l;
  StoreName(l.name, name);
  l.source = LumpSource::Memory;
  wad->lumps.insert(wad->lumps.begin() + position, std::move(l));
  return position;
}

bool SetLumpName(WAD* wad, int32_t index, std::string_view name) {
  if (!ValidIndex(wad, index)) return false;
  StoreName(wad->lumps[static_cast<size_t>(index)].name, name);
  return true;
}

// Both ends are inclusive, so 2 to 4 removes three lumps. Unlike in GetLumpIndex, a negative last
// is refused instead of meaning the end.
bool DeleteMultipleLumps(WAD* wad, int32_t first, int32_t last) {
  if (!ValidIndex(wad, first) || !ValidIndex(wad, last) || first > last) return false;
  wad->lumps.erase(wad->lumps.begin() + first, wad->lumps.begin() + last + 1);
  return true;
}

// The copy holds its own bytes and has no descriptor, so it stays valid after the source is
// changed or freed. One unreadable lump abandons the whole copy.
WadPtr DuplicateWadToMemory(const WAD* wad) {
  if (!wad) return nullptr;
  auto copy = std::make_unique<WAD>();
  // Keep the identification, so a copy of an IWAD written out is still an IWAD.
  std::memcpy(copy->identification, wad->identification, 4);
  copy->lumps.reserve(wad->lumps.size());
  for (size_t i = 0; i < wad->lumps.size(); ++i) {
    const LUMP& src = wad->lumps[i];
    LUMP l;
    std::memcpy(l.name, src.name, 8);
    l.source = LumpSource::Memory;
    l.length = std::max<int32_t>(src.length, 0);
    if (l.length > 0) {
      auto data = ReadLump(wad, static_cast<int32_t>(i));
      if (!data) return nullptr;
      l.data = std::move(*data);
    }
    copy->lumps.push_back(std::move(l));
  }
  return copy;
}

namespace {

// Streams the wad's bytes to `sink` in file order: header, data, directory.
template <typename Sink>
bool EmitWad(const WAD* wad, Sink&& sink) {
  // Two lumps of 100 and 0 bytes give 12 + 32 + 100 = 144, which puts the directory at 144 - 32 =
  // 112.
  int64_t total = 12 + static_cast<int64_t>(wad->lumps.size()) * 16;
  for (const LUMP& l : wad->lumps) total += std::max<int32_t>(l.length, 0);
  // Checked before the first sink call, so an oversized wad emits nothing. It also makes the
  // 32-bit casts of offsets below lossless.
  if (total > kMaxWadBytes) return false;

  // The header goes out first but the directory last, so entries are collected here while the data
  // is streamed.
  std::vector<uint8_t> dir(wad->lumps.size() * 16);
  uint8_t header[12];
  std::memcpy(header, wad->identification, 4);
  WriteSigned32(header + 4, static_cast<int32_t>(wad->lumps.size()));
  WriteSigned32(header + 8, static_cast<int32_t>(total - static_cast<int64_t>(dir.size())));
  if (!sink(header, 12)) return false;

  int64_t offset = 12;
  std::vector<uint8_t> buffer(16384);
  for (size_t i = 0; i < wad->lumps.size(); ++i) {
    const LUMP& l = wad->lumps[i];
    int32_t len = std::max<int32_t>(l.length, 0);
    uint8_t* e = dir.data() + i * 16;
    // An empty lump records the current offset, the same one the next lump gets.
    WriteSigned32(e, static_cast<int32_t>(offset));
    WriteSigned32(e + 4, len);
    std::memcpy(e + 8, l.name, 8);
    if (len == 0) continue;
    if (l.source == LumpSource::Memory) {
      if (!sink(l.data.data(), static_cast<size_t>(len))) return false;
    } else {
      // The buffer grows to the largest file lump met and is reused for the later ones.
      if (buffer.size() < static_cast<size_t>(len)) buffer.resize(static_cast<size_t>(len));
      // Failing here leaves earlier bytes already sent, so the receiver must discard its partial
      // output when the result is false.
      if (wad->fd < 0 || !PreadAll(wad->fd, buffer.data(), static_cast<size_t>(len), l.offset)) return false;
      if (!sink(buffer.data(), static_cast<size_t>(len))) return false;
    }
    offset += len;
  }
  return sink(dir.data(), dir.size());
}

}  // namespace

bool EmitWadBytes(const WAD* wad, const std::function<bool(const uint8_t* data, size_t length)>& write) {
  return wad && EmitWad(wad, write);
}

}  // namespace tessaly
