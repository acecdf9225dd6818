/*
 * Gives tests their raw material: scratch folders, Freedoom maps, a lump name configuration, child
 * processes and wad images built byte by byte. LoadFreedoomMap finds its wad through FreedoomWad,
 * while BuildWadBytes assembles an image in memory with PutLE32, which WriteFileBytes can then put
 * on disk. Loading, running and reading report failure through the returned value (null, -1, an
 * empty vector) and not through a test assertion, so the caller has to check it.
 */
#include "support/fixtures.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <fstream>

#include "engine/mapload.h"
#include "foundation/safefile.h"
#include "wad/wad.h"

extern "C" char** environ;

namespace tessaly::test {

namespace fs = std::filesystem;

TempDir::TempDir(const std::string& tag) {
  // The process id keeps test programs running side by side apart, and the counter keeps folders
  // of one program apart even when their tags are equal.
  static std::atomic<int> counter{0};
  path = fs::temp_directory_path() /
         ("tessaly-" + tag + "-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
  // Process ids get reused, so a folder of this name may remain from a run that ended without its
  // destructor.
  fs::remove_all(path);
  fs::create_directories(path);
}

TempDir::~TempDir() {
  // The error_code overloads keep the destructor from throwing. Owner rights come back first,
  // since a test may have made the folder read-only, and its entries could not be removed then.
  std::error_code ec;
  fs::permissions(path, fs::perms::owner_all, fs::perm_options::add, ec);
  fs::remove_all(path, ec);
}

fs::path FreedoomWad(const std::string& name) { return fs::path("/usr/share/games/doom") / name; }

MapPtr LoadFreedoomMap(const std::string& wad, const std::string& map, unsigned flags) {
  WadPtr opened = OpenWad(FreedoomWad(wad));
  if (!opened) return nullptr;
  MapPtr loaded = AllocateMapStructure();
  if (MapLoad(loaded.get(), opened.get(), map, flags) != MAPLOAD_OK) return nullptr;
  return loaded;
}

const std::vector<std::u16string> kDoomMapLumps = {u"THINGS", u"LINEDEFS", u"SIDEDEFS", u"VERTEXES",
                                                   u"SEGS",   u"SSECTORS", u"NODES",    u"SECTORS",
                                                   u"REJECT", u"BLOCKMAP"};

ConfigPtr MapLumpNamesConfig(const std::vector<std::u16string>& names) {
  ConfigPtr config = ConfigCreate();
  CONFIG* section = ConfigAddSubsection(config.get(), u"maplumpnames");
  for (const std::u16string& name : names) ConfigSetAtom(section, name);
  return config;
}

int RunProgram(const std::string& program, const std::vector<std::string>& args, const fs::path& out,
               const fs::path& err) {
  std::vector<std::string> copies{program};
  copies.insert(copies.end(), args.begin(), args.end());
  // argv points into the strings of `copies`, so it is filled only once `copies` has stopped
  // growing; a later insertion could move them.
  std::vector<char*> argv;
  for (std::string& a : copies) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  pid_t pid = 0;
  const int started = posix_spawnp(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (started != 0) return -1;
  int status = 0;
  if (waitpid(pid, &status, 0) != pid) return -1;
  // A child killed by SIGTERM (15) gives 143, the same as one that exits with 143 itself.
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

void PutLE16(std::vector<uint8_t>& out, int v) {
  out.push_back(static_cast<uint8_t>(v & 0xFF));
  out.push_back(static_cast<uint8_t>((v >> 8) & 0xFF));
}

void PutLE32(std::vector<uint8_t>& out, int64_t v) {
  // Keeps the low 32 bits, so -1 is written as FF FF FF FF.
  uint32_t u = static_cast<uint32_t>(v);
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(u >> (8 * i)));
}

std::vector<uint8_t> BuildWadBytes(const char ident[4],
                                   const std::vector<std::pair<std::string, std::vector<uint8_t>>>& lumps) {
  std::vector<uint8_t> out(ident, ident + 4);
  PutLE32(out, static_cast<int64_t>(lumps.size()));
  size_t dataSize = 0;
  for (auto& l : lumps) dataSize += l.second.size();
  // The directory offset goes into the header before any data is written, hence the sum above:
  // lumps of 3 and 5 bytes put the directory at 12 + 8 = 20.
  PutLE32(out, static_cast<int64_t>(12 + dataSize));
  std::vector<uint8_t> dir;
  for (auto& l : lumps) {
    // The size of `out` is the lump's offset only until its data is appended below; the first lump
    // gets 12.
    PutLE32(dir, static_cast<int64_t>(out.size()));
    PutLE32(dir, static_cast<int64_t>(l.second.size()));
    // Short names are padded with zeros and longer ones cut; a name of eight characters has no
    // terminator.
    char name[8] = {};
    std::memcpy(name, l.first.data(), std::min<size_t>(8, l.first.size()));
    dir.insert(dir.end(), name, name + 8);
    out.insert(out.end(), l.second.begin(), l.second.end());
  }
  out.insert(out.end(), dir.begin(), dir.end());
  return out;
}

void WriteFileBytes(const fs::path& path, const std::vector<uint8_t>& bytes) {
  std::ofstream f(path, std::ios::binary | std::ios::trunc);
  f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

std::vector<uint8_t> ReadFileBytes(const fs::path& path) {
  std::string bytes;
  // An unreadable file and an empty one look the same to the caller.
  if (!ReadWholeFile(path, bytes)) return {};
  return std::vector<uint8_t>(bytes.begin(), bytes.end());
}

}  // namespace tessaly::test
