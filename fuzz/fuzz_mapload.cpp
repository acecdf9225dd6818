// A wad built in memory from fuzzed lumps, loaded as a map with fuzzed flags. A load
// must end cleanly; a successful load must leave every reference valid, and the map
// written back and loaded again must give the same records.
//
// Input: one flags byte, then lumps, each a name byte (an index into kNames), a
// little-endian 16-bit length and that many bytes of data (cut short at the end).
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <iterator>

#include "engine/mapload.h"
#include "foundation/config.h"
#include "wad/map.h"
#include "wad/wad.h"

namespace {

using namespace tessaly;

constexpr const char* kNames[] = {"MAP01",    "THINGS",   "LINEDEFS", "SIDEDEFS", "VERTEXES", "SECTORS",
                                  "SEGS",     "NODES",    "BEHAVIOR", "MAP02",    "E1M1",     "REJECT",
                                  "SSECTORS", "BLOCKMAP", "DEMO1",    "things"};

ConfigPtr MakeConfig(bool nybble) {
  ConfigPtr config = ConfigCreate();
  CONFIG* names = ConfigAddSubsection(config.get(), u"maplumpnames");
  for (const char16_t* name : {u"THINGS", u"LINEDEFS", u"SIDEDEFS", u"VERTEXES", u"SEGS", u"SSECTORS",
                               u"NODES", u"SECTORS", u"REJECT", u"BLOCKMAP", u"BEHAVIOR"})
    ConfigSetAtom(names, name);
  if (nybble) ConfigSetInteger(config.get(), u"thingeffectnybble", 1);
  return config;
}

void CheckReferences(const MAP& map, unsigned flags) {
  const bool all = (flags & MLF_ALLLUMPS) == MLF_ALLLUMPS;
  if (!all) return;
  for (int32_t i = 0; i < map.iLinedefs; ++i) {
    const LINEDEF& l = map.linedefs[i];
    if (l.v1 >= map.iVertices || l.v2 >= map.iVertices) __builtin_trap();
    if ((l.s1 != kNoSidedef && l.s1 >= map.iSidedefs) || (l.s2 != kNoSidedef && l.s2 >= map.iSidedefs))
      __builtin_trap();
  }
  for (int32_t i = 0; i < map.iSidedefs; ++i)
    if (map.sidedefs[i].sector >= map.iSectors) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Each map holds about 8 MB of arrays: make them once.
  static MapPtr map = AllocateMapStructure();
  static MapPtr again = AllocateMapStructure();
  static ConfigPtr plain = MakeConfig(false), nybble = MakeConfig(true);
  if (size < 1) return 0;
  const unsigned flags = data[0] & 0x7F;
  WadPtr wad = CreateWad();
  size_t at = 1;
  while (at + 3 <= size) {
    const char* name = kNames[data[at] % std::size(kNames)];
    size_t length = static_cast<size_t>(data[at + 1]) | static_cast<size_t>(data[at + 2]) << 8;
    at += 3;
    if (length > size - at) length = size - at;
    SetLump(wad.get(), CreateLump(wad.get(), name, -1), data + at, length);
    at += length;
  }

  if (MapLoad(map.get(), wad.get(), "MAP01", flags) != MAPLOAD_OK) return 0;
  CheckReferences(*map, flags);
  if ((flags & MLF_ALLLUMPS) != MLF_ALLLUMPS) return 0;

  const CONFIG* config = (flags & MLF_THINGNYBBLE) ? nybble.get() : plain.get();
  if (!UpdateMapToWadStructure(map.get(), wad.get(), "MAP01", config)) __builtin_trap();
  if (MapLoad(again.get(), wad.get(), "MAP01", MLF_ALLLUMPS | (flags & MLF_THINGNYBBLE)) != MAPLOAD_OK)
    __builtin_trap();
  if (again->iSectors != map->iSectors || again->iLinedefs != map->iLinedefs ||
      again->iVertices != map->iVertices || again->iSidedefs != map->iSidedefs ||
      again->iThings != map->iThings)
    __builtin_trap();
  for (int32_t i = 0; i < map->iLinedefs; ++i)
    if (std::memcmp(&again->linedefs[i], &map->linedefs[i], kLinedefDiskSize) != 0) __builtin_trap();
  for (int32_t i = 0; i < map->iThings; ++i)
    if (std::memcmp(&again->things[i], &map->things[i], kThingCompareSize) != 0) __builtin_trap();
  return 0;
}
