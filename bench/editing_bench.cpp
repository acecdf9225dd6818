// Engine operations on the largest Freedoom map.
#include <benchmark/benchmark.h>

#include "engine/editing.h"
#include "support/bench_maps.h"
#include "wad/map.h"

namespace tessaly {
namespace {

using bench::CopyMapRecords;
using bench::Map12OrSkip;

// 1000 vertices spread evenly over the map's index range, deleted from the highest
// index down so that the ones still to go keep their indices.
void BM_Delete1000VerticesFromMap12(benchmark::State& state) {
  const MAP* original = Map12OrSkip(state);
  if (!original) return;
  MapPtr map = AllocateMapStructure();
  const int32_t step = original->iVertices / 1000;
  for (auto _ : state) {
    state.PauseTiming();
    CopyMapRecords(*map, *original);
    state.ResumeTiming();
    for (int32_t i = 999; i >= 0; --i) DeleteVertex(*map, i * step);
    benchmark::DoNotOptimize(map->iLinedefs);
  }
  state.counters["vertices"] = original->iVertices;
  state.counters["linedefs"] = original->iLinedefs;
}
BENCHMARK(BM_Delete1000VerticesFromMap12)->Unit(benchmark::kMillisecond);

void BM_BuildLDLookupTableMap12(benchmark::State& state) {
  const MAP* map = Map12OrSkip(state);
  if (!map) return;
  const int kind = static_cast<int>(state.range(0));
  for (auto _ : state) {
    LDLOOKUP table = BuildLDLookupTable(*map, kind);
    benchmark::DoNotOptimize(table.data());
  }
}
BENCHMARK(BM_BuildLDLookupTableMap12)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void BM_RequiredTexturesAllLinedefsMap12(benchmark::State& state) {
  const MAP* map = Map12OrSkip(state);
  if (!map) return;
  for (auto _ : state) {
    int bits = 0;
    for (int32_t i = 0; i < map->iLinedefs; ++i) bits += RequiredTextures(*map, i, "F_SKY1");
    benchmark::DoNotOptimize(bits);
  }
  state.SetItemsProcessed(state.iterations() * map->iLinedefs);
}
BENCHMARK(BM_RequiredTexturesAllLinedefsMap12)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace tessaly
