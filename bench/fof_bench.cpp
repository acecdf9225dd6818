// Placing a FOF control sector in the largest Freedoom map, against the two look-ups
// that decide whether one candidate spot is free.
#include <benchmark/benchmark.h>

#include "engine/drawing.h"
#include "engine/fof_control.h"
#include "engine/mapobjgrid.h"
#include "support/bench_maps.h"
#include "wad/map.h"

namespace tessaly {
namespace {

using bench::CopyMapRecords;
using bench::Map12OrSkip;

// One control square placed from a fresh cursor in a fresh copy of MAP12.
void BM_PlaceControlSectorInMap12(benchmark::State& state) {
  const MAP* source = Map12OrSkip(state);
  if (!source) return;
  MapPtr map = AllocateMapStructure();
  ConfigPtr options = bench::MapOptionsWithDefaultTextures();
  DRAWOP drawop;
  for (auto _ : state) {
    state.PauseTiming();
    CopyMapRecords(*map, *source);
    CTRLSECCURSOR cursor;
    FOFPLACEMENT placement{cursor, drawop, options.get(), "F_SKY1"};
    int32_t sector = -1, linedef = -1;
    state.ResumeTiming();
    if (!CreateControlSector(*map, sector, linedef, placement)) state.SkipWithError("no room in MAP12");
    benchmark::DoNotOptimize(sector);
  }
}
BENCHMARK(BM_PlaceControlSectorInMap12)->Unit(benchmark::kMillisecond);

// The test of one candidate spot that passes, as the placement above makes it for the
// spot it settles on: nothing of the map on or in its square, no sector at its centre.
void BM_IntersectSectorAndObstructionTestInMap12(benchmark::State& state) {
  const MAP* source = Map12OrSkip(state);
  if (!source) return;
  MapPtr map = AllocateMapStructure();
  CopyMapRecords(*map, *source);
  ConfigPtr options = bench::MapOptionsWithDefaultTextures();
  DRAWOP drawop;
  CTRLSECCURSOR cursor;
  FOFPLACEMENT placement{cursor, drawop, options.get(), "F_SKY1"};
  int32_t sector = -1, linedef = -1;
  if (!CreateControlSector(*map, sector, linedef, placement)) {
    state.SkipWithError("no room in MAP12");
    return;
  }
  const VERTEX& corner = map->vertices[map->linedefs[linedef].v1];
  const int32_t cx = corner.x - 32, cy = corner.y - 32;
  for (auto _ : state) {
    benchmark::DoNotOptimize(IntersectSector(cx, cy, *source));
    benchmark::DoNotOptimize(IsRectangleUnobstructed(*source, cx - 33, cx + 33, cy + 33, cy - 33));
  }
  // How far the walk went: each step of 128 units towards -x tries three spots.
  state.counters["cursor_x"] = cursor.x;
}
BENCHMARK(BM_IntersectSectorAndObstructionTestInMap12)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace tessaly
