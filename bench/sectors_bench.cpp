// Sector resolution and whole drags (marks, moves, stitching, sector correction) on
// the largest Freedoom map.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

#include "engine/editing.h"
#include "engine/sectors.h"
#include "engine/stitching.h"
#include "support/bench_maps.h"
#include "wad/map.h"

namespace tessaly {
namespace {

using bench::CopyMapRecords;
using bench::Map12OrSkip;

// The 50 vertices nearest the middle of the map, and the linedefs between them
// selected, as a drag of part of a room would have them.
SELECTION_LIST PrepareSelection(MAP& map) {
  MAPRECT box;
  GetMapRect(map, box);
  const int32_t cx = (box.left + box.right) / 2, cy = (box.top + box.bottom) / 2;
  std::vector<int32_t> order(static_cast<size_t>(map.iVertices));
  for (int32_t i = 0; i < map.iVertices; ++i) order[i] = i;
  auto d2 = [&](int32_t v) {
    const int64_t dx = map.vertices[v].x - cx, dy = map.vertices[v].y - cy;
    return dx * dx + dy * dy;
  };
  std::partial_sort(order.begin(), order.begin() + 50, order.end(),
                    [&](int32_t a, int32_t b) { return d2(a) < d2(b) || (d2(a) == d2(b) && a < b); });
  SELECTION_LIST vertices;
  vertices.items.assign(order.begin(), order.begin() + 50);
  std::vector<char> in(static_cast<size_t>(map.iVertices), 0);
  for (int32_t v : vertices.items) in[v] = 1;
  for (int32_t i = 0; i < map.iLinedefs; ++i)
    map.linedefs[i].selected = (in[map.linedefs[i].v1] && in[map.linedefs[i].v2]) ? 1 : 0;
  return vertices;
}

// Begin, 32 mouse moves across a quarter of the map's width, drop with autostitch.
void BM_DragFiftyVerticesAcrossMap12(benchmark::State& state) {
  const MAP* source = Map12OrSkip(state);
  if (!source) return;
  MapPtr map = AllocateMapStructure();
  CopyMapRecords(*map, *source);
  const SELECTION_LIST vertices = PrepareSelection(*map);
  MAPRECT box;
  GetMapRect(*map, box);
  const int32_t total = (box.right - box.left) / 4;
  MapPtr start = AllocateMapStructure();
  CopyMapRecords(*start, *map);
  const STITCHSETTINGS settings{2};
  for (auto _ : state) {
    state.PauseTiming();
    CopyMapRecords(*map, *start);
    state.ResumeTiming();
    DRAGRESECTORING drag = BeginDragResectoring(*map, vertices);
    int32_t done = 0;
    for (int step = 1; step <= 32; ++step) {
      int32_t dx = total * step / 32 - done, dy = 0;
      MoveDraggedObjects(*map, vertices, SELECTION_LIST{}, dx, dy);
      done += dx;
    }
    benchmark::DoNotOptimize(FinishDragResectoring(*map, drag, vertices, true, false, settings));
  }
}
BENCHMARK(BM_DragFiftyVerticesAcrossMap12)->Unit(benchmark::kMillisecond);

// The same vertices nudged by (3, 2) in three moves, so that the drop lands beside the
// walls they left and the stitch has work without any linedef carried across another:
// the drag a person makes. With the argument 1 the drop also reports what it left open,
// as the map window asks.
void BM_NudgeFiftyVerticesInMap12(benchmark::State& state) {
  const MAP* source = Map12OrSkip(state);
  if (!source) return;
  MapPtr map = AllocateMapStructure();
  CopyMapRecords(*map, *source);
  const SELECTION_LIST vertices = PrepareSelection(*map);
  MapPtr start = AllocateMapStructure();
  CopyMapRecords(*start, *map);
  const STITCHSETTINGS settings{2};
  const bool report = state.range(0) != 0;
  for (auto _ : state) {
    state.PauseTiming();
    CopyMapRecords(*map, *start);
    state.ResumeTiming();
    DRAGRESECTORING drag = BeginDragResectoring(*map, vertices);
    for (const int32_t up : {1, 1, 0}) {
      int32_t dx = 1, dy = up;
      MoveDraggedObjects(*map, vertices, SELECTION_LIST{}, dx, dy);
    }
    bool opened = false;
    benchmark::DoNotOptimize(FinishDragResectoring(*map, drag, vertices, true, false, settings, nullptr,
                                                   report ? &opened : nullptr));
    benchmark::DoNotOptimize(opened);
  }
}
BENCHMARK(BM_NudgeFiftyVerticesInMap12)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_ResolveEverySectorOfMap12(benchmark::State& state) {
  const MAP* source = Map12OrSkip(state);
  if (!source) return;
  MapPtr map = AllocateMapStructure();
  SELECTION_LIST all;
  for (int32_t s = 0; s < source->iSectors; ++s) all.items.push_back(s);
  for (auto _ : state) {
    state.PauseTiming();
    CopyMapRecords(*map, *source);
    state.ResumeTiming();
    ResolveSelectedSectors(*map, all);
    benchmark::DoNotOptimize(map->iSectors);
  }
}
BENCHMARK(BM_ResolveEverySectorOfMap12)->Unit(benchmark::kMillisecond);

void BM_MergeIdenticalSectorsOfMap12(benchmark::State& state) {
  const MAP* source = Map12OrSkip(state);
  if (!source) return;
  MapPtr map = AllocateMapStructure();
  for (auto _ : state) {
    state.PauseTiming();
    CopyMapRecords(*map, *source);
    state.ResumeTiming();
    benchmark::DoNotOptimize(MergeIdenticalSectors(*map, false));
  }
}
BENCHMARK(BM_MergeIdenticalSectorsOfMap12)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tessaly
