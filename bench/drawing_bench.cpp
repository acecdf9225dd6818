// Drawing on the largest Freedoom map: the clicks of draw mode and a regular polygon.
#include <benchmark/benchmark.h>

#include "engine/drawing.h"
#include "foundation/config.h"
#include "support/bench_maps.h"
#include "wad/map.h"

namespace tessaly {
namespace {

using bench::CopyMapRecords;
using bench::Map12OrSkip;
using bench::MapOptionsWithDefaultTextures;

// An empty stretch of sector 1010 of MAP12: nothing within 96 units of this point.
constexpr int32_t kX = -2024, kY = -1096;

// The fifth click of a 128-unit square, which closes it: a new sector copied from the
// room, the hand-over scan of every linedef.
void BM_ClickClosingASquareInMap12(benchmark::State& state) {
  const MAP* original = Map12OrSkip(state);
  if (!original) return;
  MapPtr map = AllocateMapStructure();
  ConfigPtr options = MapOptionsWithDefaultTextures();
  const int32_t corners[4][2] = {
      {kX - 64, kY - 64}, {kX - 64, kY + 64}, {kX + 64, kY + 64}, {kX + 64, kY - 64}};
  for (auto _ : state) {
    state.PauseTiming();
    CopyMapRecords(*map, *original);
    DRAWOP op;
    BeginDrawOperation(op, *map, DRAWSETTINGS{});
    for (const auto& c : corners) DrawToNewVertex(*map, op, options.get(), c[0], c[1], true);
    state.ResumeTiming();
    const int result = DrawToNewVertex(*map, op, options.get(), corners[0][0], corners[0][1], true);
    benchmark::DoNotOptimize(result);
    state.PauseTiming();
    if (result != 0 || map->iSectors != original->iSectors + 1)
      state.SkipWithError("the square did not close");
    EndDrawOperation(*map, op, options.get(), "F_SKY1");
    state.ResumeTiming();
  }
  state.counters["linedefs"] = original->iLinedefs;
}
BENCHMARK(BM_ClickClosingASquareInMap12)->Unit(benchmark::kMicrosecond);

// A click in the middle of a drawing that closes nothing.
void BM_ClickDrawingALineInMap12(benchmark::State& state) {
  const MAP* original = Map12OrSkip(state);
  if (!original) return;
  MapPtr map = AllocateMapStructure();
  ConfigPtr options = MapOptionsWithDefaultTextures();
  for (auto _ : state) {
    state.PauseTiming();
    CopyMapRecords(*map, *original);
    DRAWOP op;
    BeginDrawOperation(op, *map, DRAWSETTINGS{});
    DrawToNewVertex(*map, op, options.get(), kX - 64, kY - 64, true);
    state.ResumeTiming();
    benchmark::DoNotOptimize(DrawToNewVertex(*map, op, options.get(), kX - 64, kY + 64, true));
    state.PauseTiming();
    EndDrawOperation(*map, op, options.get(), "F_SKY1");
    state.ResumeTiming();
  }
}
BENCHMARK(BM_ClickDrawingALineInMap12)->Unit(benchmark::kMicrosecond);

// Insert Sector with 32 sides: the grids, 33 clicks and the end of the drawing.
void BM_PolygonalSector32SidesInMap12(benchmark::State& state) {
  const MAP* original = Map12OrSkip(state);
  if (!original) return;
  MapPtr map = AllocateMapStructure();
  ConfigPtr options = MapOptionsWithDefaultTextures();
  for (auto _ : state) {
    state.PauseTiming();
    CopyMapRecords(*map, *original);
    DRAWOP op;
    state.ResumeTiming();
    const bool made = CreatePolygonalSector(*map, kX, kY, 64, 32, true, op, options.get(), "F_SKY1", false, 0,
                                            0, 0, 0, DRAWSETTINGS{});
    benchmark::DoNotOptimize(made);
    if (!made || map->iSectors != original->iSectors + 1) state.SkipWithError("the polygon was not made");
  }
  state.counters["clicks"] = 33;
  state.counters["per_click_us"] =
      benchmark::Counter(33, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_PolygonalSector32SidesInMap12)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tessaly
