// Drawing on the largest Freedoom map: the clicks of draw mode and a regular polygon.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "engine/drawing.h"
#include "foundation/config.h"
#include "wad/map.h"
#include "wad/wad.h"

namespace tessaly {
namespace {

const MAP* Map12() {
  static MapPtr map = [] {
    WadPtr wad = OpenWad("/usr/share/games/doom/freedoom2.wad");
    MapPtr m = AllocateMapStructure();
    if (!wad || MapLoad(m.get(), wad.get(), "MAP12", MLF_EDIT) != MAPLOAD_OK) return MapPtr();
    return m;
  }();
  return map.get();
}

template <class T>
void CopyRecords(const std::unique_ptr<T[]>& from, std::unique_ptr<T[]>& to, int32_t count) {
  std::memcpy(static_cast<void*>(to.get()), from.get(), sizeof(T) * static_cast<size_t>(count));
}

void Restore(const MAP& from, MAP& to) {
  CopyRecords(from.sectors, to.sectors, from.iSectors);
  CopyRecords(from.linedefs, to.linedefs, from.iLinedefs);
  CopyRecords(from.vertices, to.vertices, from.iVertices);
  CopyRecords(from.sidedefs, to.sidedefs, from.iSidedefs);
  CopyRecords(from.things, to.things, from.iThings);
  to.iSectors = from.iSectors;
  to.iLinedefs = from.iLinedefs;
  to.iVertices = from.iVertices;
  to.iSidedefs = from.iSidedefs;
  to.iThings = from.iThings;
}

ConfigPtr MapOptions() {
  ConfigPtr options = ConfigCreate();
  CONFIG* texture = ConfigAddSubsection(options.get(), u"defaulttexture");
  ConfigSetString(texture, u"upper", u"GFZROCK");
  ConfigSetString(texture, u"middle", u"GFZROCK");
  ConfigSetString(texture, u"lower", u"GFZROCK");
  return options;
}

// An empty stretch of sector 1010 of MAP12: nothing within 96 units of this point.
constexpr int32_t kX = -2024, kY = -1096;

// The fifth click of a 128-unit square, which closes it: a new sector copied from the
// room, the hand-over scan of every linedef.
void BM_ClickClosingASquareInMap12(benchmark::State& state) {
  const MAP* original = Map12();
  if (!original) {
    state.SkipWithError("freedoom2.wad MAP12 not available");
    return;
  }
  MapPtr map = AllocateMapStructure();
  ConfigPtr options = MapOptions();
  const int32_t corners[4][2] = {{kX - 64, kY - 64}, {kX - 64, kY + 64}, {kX + 64, kY + 64}, {kX + 64, kY - 64}};
  for (auto _ : state) {
    state.PauseTiming();
    Restore(*original, *map);
    DRAWOP op;
    BeginDrawOperation(op, *map, DRAWSETTINGS{});
    for (const auto& c : corners) DrawToNewVertex(*map, op, options.get(), c[0], c[1], true);
    state.ResumeTiming();
    const int result = DrawToNewVertex(*map, op, options.get(), corners[0][0], corners[0][1], true);
    benchmark::DoNotOptimize(result);
    state.PauseTiming();
    if (result != 0 || map->iSectors != original->iSectors + 1) state.SkipWithError("the square did not close");
    EndDrawOperation(*map, op, options.get(), "F_SKY1");
    state.ResumeTiming();
  }
  state.counters["linedefs"] = original->iLinedefs;
}
BENCHMARK(BM_ClickClosingASquareInMap12)->Unit(benchmark::kMicrosecond);

// A click in the middle of a drawing that closes nothing.
void BM_ClickDrawingALineInMap12(benchmark::State& state) {
  const MAP* original = Map12();
  if (!original) {
    state.SkipWithError("freedoom2.wad MAP12 not available");
    return;
  }
  MapPtr map = AllocateMapStructure();
  ConfigPtr options = MapOptions();
  for (auto _ : state) {
    state.PauseTiming();
    Restore(*original, *map);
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
  const MAP* original = Map12();
  if (!original) {
    state.SkipWithError("freedoom2.wad MAP12 not available");
    return;
  }
  MapPtr map = AllocateMapStructure();
  ConfigPtr options = MapOptions();
  for (auto _ : state) {
    state.PauseTiming();
    Restore(*original, *map);
    DRAWOP op;
    state.ResumeTiming();
    const bool made =
        CreatePolygonalSector(*map, kX, kY, 64, 32, true, op, options.get(), "F_SKY1", false, 0, 0, 0, 0, DRAWSETTINGS{});
    benchmark::DoNotOptimize(made);
    if (!made || map->iSectors != original->iSectors + 1) state.SkipWithError("the polygon was not made");
  }
  state.counters["clicks"] = 33;
  state.counters["per_click_us"] = benchmark::Counter(33, benchmark::Counter::kIsIterationInvariantRate |
                                                              benchmark::Counter::kInvert);
}
BENCHMARK(BM_PolygonalSector32SidesInMap12)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tessaly
