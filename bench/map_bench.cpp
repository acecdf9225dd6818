// Loading freedoom2's MAP12, the largest Freedoom map, for editing against plainly
// reading its five record lumps; and writing it back into a wad in memory.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <vector>

#include "engine/mapload.h"
#include "foundation/config.h"
#include "support/bench_maps.h"
#include "wad/map.h"
#include "wad/wad.h"

using namespace tessaly;

namespace {

constexpr const char* kMap = "MAP12";
// BM_PlainReadMapLumps reads exactly these lumps, which makes it the yardstick for the
// MLF_ALLLUMPS run of BM_MapLoad.
constexpr const char* kRecordLumps[] = {"THINGS", "LINEDEFS", "SIDEDEFS", "VERTEXES", "SECTORS"};

// The wad is opened on the first call and kept until the process ends, so callers borrow the
// pointer and must not free it. A failed open is kept as well: later calls return null again
// without retrying.
const WAD* Freedoom2() {
  static WadPtr wad = OpenWad(bench::kFreedoom2Wad);
  return wad.get();
}

// Builds the "maplumpnames" subsection that UpdateMapToWadStructure is given, with the lump names
// in the order in which they follow a map's marker.
ConfigPtr DoomConfig() {
  ConfigPtr config = ConfigCreate();
  CONFIG* names = ConfigAddSubsection(config.get(), u"maplumpnames");
  for (const char16_t* name : {u"THINGS", u"LINEDEFS", u"SIDEDEFS", u"VERTEXES", u"SEGS", u"SSECTORS",
                               u"NODES", u"SECTORS", u"REJECT", u"BLOCKMAP", u"BEHAVIOR"})
    ConfigSetAtom(names, name);
  return config;
}

void BM_PlainReadMapLumps(benchmark::State& state) {
  const WAD* wad = Freedoom2();
  if (!wad) return state.SkipWithError("freedoom2.wad missing");
  // The record lumps are looked up from this marker on, because every map in the wad uses the same
  // lump names and a search from index 0 could find another map's THINGS.
  const int32_t marker = GetLumpIndex(wad, 0, -1, kMap);
  std::vector<const LUMP*> lumps;
  for (const char* name : kRecordLumps)
    lumps.push_back(&wad->lumps[static_cast<size_t>(GetLumpIndex(wad, marker, -1, name))]);
  // The buffers outlive the loop, so after the first iteration resize finds the size already right
  // and no allocation is timed.
  std::vector<std::vector<uint8_t>> buffers(lumps.size());
  int64_t bytes = 0;
  for (auto _ : state) {
    for (size_t i = 0; i < lumps.size(); ++i) {
      buffers[i].resize(static_cast<size_t>(lumps[i]->length));
      // pread takes its offset as an argument and leaves the descriptor's file position alone.
      // Anything but the full length, including -1 on failure, ends the benchmark.
      if (::pread(wad->fd, buffers[i].data(), buffers[i].size(), lumps[i]->offset) != lumps[i]->length)
        return state.SkipWithError("short read");
      bytes += lumps[i]->length;
    }
    benchmark::DoNotOptimize(buffers.data());
  }
  // The total runs over all iterations, which is what the library divides by the measured time to
  // get a rate.
  state.SetBytesProcessed(bytes);
}
BENCHMARK(BM_PlainReadMapLumps);

void BM_MapLoad(benchmark::State& state) {
  const WAD* wad = Freedoom2();
  if (!wad) return state.SkipWithError("freedoom2.wad missing");
  // Every iteration loads into this one structure, so its allocation stays out of the timing.
  MapPtr map = AllocateMapStructure();
  const unsigned flags = static_cast<unsigned>(state.range(0));
  for (auto _ : state) {
    if (MapLoad(map.get(), wad, kMap, flags) != MAPLOAD_OK) return state.SkipWithError("load failed");
    benchmark::DoNotOptimize(map->iVertices);
  }
}
// 0x1F: the five lumps alone; 0x5F: as the editor opens the map.
BENCHMARK(BM_MapLoad)->Arg(MLF_ALLLUMPS)->Arg(MLF_EDIT);

void BM_UpdateMapToWadStructure(benchmark::State& state) {
  const WAD* source = Freedoom2();
  if (!source) return state.SkipWithError("freedoom2.wad missing");
  MapPtr map = AllocateMapStructure();
  if (MapLoad(map.get(), source, kMap, MLF_EDIT) != MAPLOAD_OK) return state.SkipWithError("load failed");
  // Writing goes to a copy in memory, leaving the shared source wad as it was for the other
  // benchmarks. From the second iteration on, the map is written into a wad that has already
  // received it.
  WadPtr wad = DuplicateWadToMemory(source);
  ConfigPtr config = DoomConfig();
  for (auto _ : state) {
    if (!UpdateMapToWadStructure(map.get(), wad.get(), kMap, config.get()))
      return state.SkipWithError("write failed");
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_UpdateMapToWadStructure);

}  // namespace
