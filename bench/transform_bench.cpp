// Rotating the whole of the largest Freedoom map, against copying its records.
#include <benchmark/benchmark.h>

#include "engine/editing.h"
#include "engine/editing_transform.h"
#include "support/bench_maps.h"
#include "wad/map.h"

namespace tessaly {
namespace {

SELECTION_LIST All(int32_t count) {
  SELECTION_LIST list;
  for (int32_t i = 0; i < count; ++i) list.items.push_back(i);
  return list;
}

// Every vertex and thing of MAP12 turned about the map's centre, things' directions too.
void RotateMap12(benchmark::State& state, double degrees) {
  MapPtr map = bench::LoadMap12OrSkip(state);
  if (!map) return;
  MAPRECT rect;
  GetMapRect(*map, rect);
  const int32_t cx = (rect.left + rect.right) / 2, cy = (rect.bottom + rect.top) / 2;
  const SELECTION_LIST vertices = All(map->iVertices), things = All(map->iThings);
  for (auto _ : state) {
    TransformResult result = RotateSelectionAboutPoint(*map, vertices, things, cx, cy, degrees, true);
    benchmark::DoNotOptimize(result);
  }
  state.counters["objects"] = static_cast<double>(map->iVertices + map->iThings);
}

void BM_RotateMap12QuarterTurn(benchmark::State& state) { RotateMap12(state, 90); }
BENCHMARK(BM_RotateMap12QuarterTurn)->Unit(benchmark::kMicrosecond);

void BM_RotateMap12By33Degrees(benchmark::State& state) { RotateMap12(state, 33); }
BENCHMARK(BM_RotateMap12By33Degrees)->Unit(benchmark::kMicrosecond);

// The baseline: copying every record of MAP12 over another map.
void BM_CopyMap12Records(benchmark::State& state) {
  const MAP* source = bench::Map12OrSkip(state);
  if (!source) return;
  MapPtr map = AllocateMapStructure();
  for (auto _ : state) {
    bench::CopyMapRecords(*map, *source);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_CopyMap12Records)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace tessaly
