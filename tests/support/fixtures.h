// Small helpers shared by tests: temporary folders, byte building, Freedoom paths and
// maps, the map lump names of a game configuration.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "foundation/config.h"
#include "wad/map.h"

namespace tessaly::test {

// A fresh empty folder under the temporary folder, removed when the guard goes.
struct TempDir {
  std::filesystem::path path;
  explicit TempDir(const std::string& tag);
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  std::filesystem::path operator/(const std::string& name) const { return path / name; }
};

// The Freedoom IWADs (Debian package freedoom).
std::filesystem::path FreedoomWad(const std::string& name);  // "freedoom1.wad" / "freedoom2.wad"
// A map of a Freedoom IWAD loaded with the engine's MapLoad (MLF_EDIT: as the editor loads
// it); null when the IWAD is missing or the load fails.
MapPtr LoadFreedoomMap(const std::string& wad, const std::string& map, unsigned flags = MLF_EDIT);

// The lumps that follow a Doom map's marker, THINGS to BLOCKMAP, in their order.
extern const std::vector<std::u16string> kDoomMapLumps;
// A game configuration holding a "maplumpnames" section of these names.
ConfigPtr MapLumpNamesConfig(const std::vector<std::u16string>& names = kDoomMapLumps);

// A wad image from (name, data) lumps, laid out header, data, directory.
std::vector<uint8_t> BuildWadBytes(const char ident[4],
                                   const std::vector<std::pair<std::string, std::vector<uint8_t>>>& lumps);

void WriteFileBytes(const std::filesystem::path& path, const std::vector<uint8_t>& bytes);
std::vector<uint8_t> ReadFileBytes(const std::filesystem::path& path);

// Runs `program` (a path, or a name looked up in $PATH) with `args` after its name, no
// shell, standard output and error sent to the given files. Its exit status, 128 plus
// the signal when killed, or -1 when it could not start.
int RunProgram(const std::string& program, const std::vector<std::string>& args,
               const std::filesystem::path& out = "/dev/null",
               const std::filesystem::path& err = "/dev/null");

void PutLE16(std::vector<uint8_t>& out, int v);
void PutLE32(std::vector<uint8_t>& out, int64_t v);

}  // namespace tessaly::test
