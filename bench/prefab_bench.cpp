// Prefabs of the largest Freedoom map: copying all of MAP12 into a block and pasting
// the block into an empty map, against plainly copying its records.
#include <benchmark/benchmark.h>

#include <vector>

#include "engine/prefab.h"
#include "support/bench_maps.h"
#include "wad/map.h"

namespace tessaly {
namespace {

using bench::CopyMapRecords;
using bench::Map12OrSkip;

// MAP12 with every linedef and thing selected.
MapPtr AllOfMap12Selected(const MAP& source) {
  MapPtr map = AllocateMapStructure();
  CopyMapRecords(*map, source);
  for (int32_t i = 0; i < map->iLinedefs; ++i) map->linedefs[i].selected = 1;
  for (int32_t i = 0; i < map->iThings; ++i) map->things[i].selected = 1;
  return map;
}

// The baseline: every record of MAP12 copied into another map.
void BM_CopyRecordsOfMap12(benchmark::State& state) {
  const MAP* source = Map12OrSkip(state);
  if (!source) return;
  MapPtr map = AllocateMapStructure();
  for (auto _ : state) {
    CopyMapRecords(*map, *source);
    benchmark::DoNotOptimize(map->iLinedefs);
  }
}
BENCHMARK(BM_CopyRecordsOfMap12)->Unit(benchmark::kMillisecond);

void BM_PrefabOfAllOfMap12(benchmark::State& state) {
  const MAP* source = Map12OrSkip(state);
  if (!source) return;
  MapPtr map = AllOfMap12Selected(*source);
  size_t bytes = 0;
  for (auto _ : state) {
    std::vector<uint8_t> block = CreatePrefabFromSelection(*map);
    bytes = block.size();
    benchmark::DoNotOptimize(block.data());
  }
  state.counters["block_bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_PrefabOfAllOfMap12)->Unit(benchmark::kMillisecond);

void BM_PastePrefabOfAllOfMap12(benchmark::State& state) {
  const MAP* source = Map12OrSkip(state);
  if (!source) return;
  MapPtr selected = AllOfMap12Selected(*source);
  const std::vector<uint8_t> block = CreatePrefabFromSelection(*selected);
  MapPtr map = AllocateMapStructure();
  for (auto _ : state) {
    map->iSectors = map->iLinedefs = map->iSidedefs = map->iVertices = map->iThings = 0;
    if (InsertPrefab(*map, block, nullptr) != PrefabStatus::Ok) state.SkipWithError("the block was refused");
    benchmark::DoNotOptimize(map->iLinedefs);
  }
}
BENCHMARK(BM_PastePrefabOfAllOfMap12)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tessaly
