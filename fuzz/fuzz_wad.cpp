// Any bytes as a wad file: opening must end cleanly, and every lump of a wad that
// opens must read back within the file.
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>

#include "wad/wad.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  int fd = memfd_create("fuzzwad", MFD_CLOEXEC);
  if (fd < 0) return 0;
  if (size > 0 && write(fd, data, size) != static_cast<ssize_t>(size)) {
    close(fd);
    return 0;
  }
  tessaly::WadPtr wad = tessaly::OpenWadFromFd(fd);
  if (!wad) return 0;
  for (int32_t i = 0; i < tessaly::GetLumpCount(wad.get()); ++i) {
    auto lump = tessaly::ReadLump(wad.get(), i);
    if (!lump) __builtin_trap();
  }
  auto copy = tessaly::DuplicateWadToMemory(wad.get());
  if (!copy) __builtin_trap();
  return 0;
}
