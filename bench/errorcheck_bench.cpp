// The error checker on the largest Freedoom map as stored in the wad (not cleaned up).
// Baseline: BM_RequiredTexturesAllLinedefsMap12 (editing_bench.cpp), one RequiredTextures
// pass over the same linedefs.
#include <benchmark/benchmark.h>

#include "engine/errorcheck.h"
#include "engine/mapload.h"
#include "engine/mapobjgrid.h"
#include "support/bench_maps.h"
#include "wad/map.h"
#include "wad/wad.h"

namespace tessaly {
namespace {

// MAP12 as stored (unused vertices kept), loaded once.
const MAP* RawMap12(benchmark::State& state) {
  // The static is filled on the first call and shared by every benchmark here, so none of them may
  // change the map. A failed load leaves it null for the rest of the run: it is not tried again,
  // and each benchmark skips in turn.
  static const MapPtr map = [] {
    WadPtr wad = OpenWad(bench::kFreedoom2Wad);
    MapPtr m = AllocateMapStructure();
    if (!wad || MapLoad(m.get(), wad.get(), "MAP12", MLF_ALLLUMPS) != MAPLOAD_OK) return MapPtr();
    return m;
  }();
  // SkipWithError only marks the run as failed and then returns, so each caller still has to leave
  // on the null pointer.
  if (!map) state.SkipWithError("freedoom2.wad's MAP12 cannot be loaded");
  return map.get();
}

void BM_FindAllMapErrorsMap12(benchmark::State& state) {
  const MAP* map = RawMap12(state);
  if (!map) return;
  // Declared outside the loop so that the last pass's count is still there for the counter, which
  // is set after timing ends.
  size_t errors = 0;
  for (auto _ : state) {
    errors = FindAllMapErrors(*map, "F_SKY1").size();
    benchmark::DoNotOptimize(errors);
  }
  state.counters["errors"] = static_cast<double>(errors);
  state.counters["linedefs"] = map->iLinedefs;
}
BENCHMARK(BM_FindAllMapErrorsMap12)->Unit(benchmark::kMillisecond);

void BM_CrossingScanMap12(benchmark::State& state) {
  const MAP* map = RawMap12(state);
  if (!map) return;
  // Only the size is kept, but building and freeing the whole list falls inside the timed loop.
  for (auto _ : state) benchmark::DoNotOptimize(FindAllCrossings(*map).size());
}
BENCHMARK(BM_CrossingScanMap12)->Unit(benchmark::kMillisecond);

// The same list from the one-linedef detector, every pair in turn.
void BM_CrossingPairsByDetectorMap12(benchmark::State& state) {
  const MAP* map = RawMap12(state);
  if (!map) return;
  for (auto _ : state) {
    size_t found = 0;
    // Starting at i + 1 counts a pair once, from its lower index, and j + 1 resumes just past the
    // last hit. If linedefs 3 and 7 cross, they count at i = 3 and not again at i = 7. A negative
    // result ends the row.
    for (int32_t i = 0; i < map->iLinedefs; ++i)
      for (int32_t j = FindCrossingLinedef(*map, i, i + 1); j >= 0; j = FindCrossingLinedef(*map, i, j + 1))
        ++found;
    benchmark::DoNotOptimize(found);
  }
}
BENCHMARK(BM_CrossingPairsByDetectorMap12)->Unit(benchmark::kMillisecond);

void BM_CoincidentVertexScanMap12(benchmark::State& state) {
  const MAP* map = RawMap12(state);
  if (!map) return;
  for (auto _ : state) benchmark::DoNotOptimize(FindAllCoincidentVertices(*map).size());
  state.counters["vertices"] = map->iVertices;
}
BENCHMARK(BM_CoincidentVertexScanMap12)->Unit(benchmark::kMillisecond);

void BM_CoincidentVerticesByDetectorMap12(benchmark::State& state) {
  const MAP* map = RawMap12(state);
  if (!map) return;
  for (auto _ : state) {
    size_t found = 0;
    // The comparison adds 0 or 1, so a vertex counts once however many others share its spot.
    // Index 0 is a valid hit, hence >= 0.
    for (int32_t v = 0; v < map->iVertices; ++v) found += FindNextCoincidentVertex(*map, v) >= 0;
    benchmark::DoNotOptimize(found);
  }
}
BENCHMARK(BM_CoincidentVerticesByDetectorMap12)->Unit(benchmark::kMillisecond);

void BM_ThingsOutsideScanMap12(benchmark::State& state) {
  const MAP* map = RawMap12(state);
  if (!map) return;
  for (auto _ : state) benchmark::DoNotOptimize(FindThingsOutside(*map).size());
  state.counters["things"] = map->iThings;
}
BENCHMARK(BM_ThingsOutsideScanMap12)->Unit(benchmark::kMillisecond);

void BM_ThingsOutsideByThingInLevelMap12(benchmark::State& state) {
  const MAP* map = RawMap12(state);
  if (!map) return;
  for (auto _ : state) {
    size_t outside = 0;
    // One separate query per thing, as the baseline for the single FindThingsOutside scan above;
    // the negation adds 1 for each thing outside.
    for (int32_t t = 0; t < map->iThings; ++t) outside += !ThingInLevel(*map, t);
    benchmark::DoNotOptimize(outside);
  }
}
BENCHMARK(BM_ThingsOutsideByThingInLevelMap12)->Unit(benchmark::kMillisecond);

void BM_UnclosedSectorScanMap12(benchmark::State& state) {
  const MAP* map = RawMap12(state);
  if (!map) return;
  for (auto _ : state) benchmark::DoNotOptimize(FindUnclosedSectors(*map).size());
}
BENCHMARK(BM_UnclosedSectorScanMap12)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tessaly
