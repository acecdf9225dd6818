// Nearest-object queries on the largest Freedoom map, by grid and by full scan.
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "engine/editing.h"
#include "engine/mapload.h"
#include "engine/mapobjgrid.h"
#include "wad/map.h"
#include "wad/wad.h"

namespace tessaly {
namespace {

// Loads a fresh map on each call, owned by the caller, or returns an empty pointer when the wad
// cannot be opened or the load fails. The wad is released on return, while the map lives on.
MapPtr LoadMap12() {
  WadPtr wad = OpenWad("/usr/share/games/doom/freedoom2.wad");
  MapPtr m = AllocateMapStructure();
  if (!wad || MapLoad(m.get(), wad.get(), "MAP12", MLF_EDIT) != MAPLOAD_OK) return MapPtr();
  return m;
}

// One map shared by the benchmarks that only read it, loaded on first use. A failed load is
// remembered, so each caller must check for null.
const MAP* LoadedMap12() {
  static MapPtr map = LoadMap12();
  return map.get();
}

// Both point sets have this size, and RunQueries counts its items by it, so the three must stay in
// step.
constexpr int kQueryPoints = 100000;

// Random points over the map's bounding box, the same every run.
const std::vector<std::pair<int32_t, int32_t>>& QueryPoints(const MAP& map) {
  // Built once from the first map passed in; later calls ignore their argument, which works
  // because RunQueries hands over the shared map each time.
  static const std::vector<std::pair<int32_t, int32_t>> points = [&] {
    MAPRECT box;
    GetMapRect(map, box);
    std::mt19937 rng(2024);
    std::uniform_int_distribution<int32_t> x(box.left, box.right), y(box.bottom, box.top);
    std::vector<std::pair<int32_t, int32_t>> out(kQueryPoints);
    // A braced list is evaluated left to right, so x is drawn before y and the sequence stays
    // repeatable.
    for (auto& p : out) p = {x(rng), y(rng)};
    return out;
  }();
  return points;
}

// Points within 20 units of random vertices: where the mouse usually is.
const std::vector<std::pair<int32_t, int32_t>>& PointsNearVertices(const MAP& map) {
  static const std::vector<std::pair<int32_t, int32_t>> points = [&] {
    std::mt19937 rng(7);
    std::vector<std::pair<int32_t, int32_t>> out(kQueryPoints);
    for (auto& p : out) {
      const VERTEX& v = map.vertices[rng() % static_cast<uint32_t>(map.iVertices)];
      // The remainder is 0 to 40, so the offset runs from -20 to 20 on each axis: 0 gives -20 and
      // 40 gives 20. The cast comes before the subtraction because the generator's values are
      // unsigned and would wrap below zero.
      p = {v.x + static_cast<int32_t>(rng() % 41) - 20, v.y + static_cast<int32_t>(rng() % 41) - 20};
    }
    return out;
  }();
  return points;
}

// Times `query` over a whole point set per iteration, so a reported 5 ms means 50 ns a query. The
// map and the points are fetched before the loop and stay out of the timing.
template <class Query>
void RunQueries(benchmark::State& state, Query query, bool nearVertices = false) {
  const MAP* map = LoadedMap12();
  if (!map) {
    state.SkipWithError("freedoom2.wad MAP12 not available");
    return;
  }
  const auto& points = nearVertices ? PointsNearVertices(*map) : QueryPoints(*map);
  for (auto _ : state) {
    int64_t sum = 0;
    // Summing the results gives every query a visible use, so the compiler cannot drop the calls.
    for (const auto& [x, y] : points) sum += query(*map, x, y);
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * kQueryPoints);
}

void BM_NearestVertexGrid(benchmark::State& state) {
  const MAP* map = LoadedMap12();
  // Without a map the grid stays null, but RunQueries then skips the benchmark before the lambda
  // is called.
  MogPtr grid = map ? CreateVertexMOG(*map) : nullptr;
  RunQueries(state, [&](const MAP& m, int32_t x, int32_t y) {
    int32_t d;
    return NearestVertex(m, grid.get(), x, y, &d);
  });
}
BENCHMARK(BM_NearestVertexGrid)->Unit(benchmark::kMillisecond);

void BM_NearestVertexScan(benchmark::State& state) {
  RunQueries(state, [](const MAP& m, int32_t x, int32_t y) {
    int32_t d;
    // A null grid makes this the full scan that the grid is compared with.
    return NearestVertex(m, nullptr, x, y, &d);
  });
}
// One iteration already makes 100000 full scans, so the count is fixed instead of letting the
// library repeat it.
BENCHMARK(BM_NearestVertexScan)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_NearestVertexGridNearVertices(benchmark::State& state) {
  const MAP* map = LoadedMap12();
  MogPtr grid = map ? CreateVertexMOG(*map) : nullptr;
  RunQueries(
      state,
      [&](const MAP& m, int32_t x, int32_t y) {
        int32_t d;
        return NearestVertex(m, grid.get(), x, y, &d);
      },
      true);
}
BENCHMARK(BM_NearestVertexGridNearVertices)->Unit(benchmark::kMillisecond);

void BM_NearestVertexScanNearVertices(benchmark::State& state) {
  RunQueries(
      state,
      [](const MAP& m, int32_t x, int32_t y) {
        int32_t d;
        return NearestVertex(m, nullptr, x, y, &d);
      },
      true);
}
BENCHMARK(BM_NearestVertexScanNearVertices)->Unit(benchmark::kMillisecond)->Iterations(1);

// With a predicate, as stitching asks: vertices not being dragged (here all of them).
void BM_NearestConditionedVertexGrid(benchmark::State& state) {
  const MAP* map = LoadedMap12();
  // The grid is made with the same predicate and argument that the query below passes; change them
  // together, or the two would disagree about which vertices count.
  MogPtr grid = map ? CreateConditionedVertexMOG(*map, VertexNotDragging, nullptr) : nullptr;
  RunQueries(state, [&](const MAP& m, int32_t x, int32_t y) {
    int32_t d;
    return NearestConditionedVertex(m, grid.get(), x, y, &d, VertexNotDragging, nullptr);
  });
}
BENCHMARK(BM_NearestConditionedVertexGrid)->Unit(benchmark::kMillisecond);

void BM_NearestLinedefGrid(benchmark::State& state) {
  const MAP* map = LoadedMap12();
  MogPtr grid = map ? CreateLinedefMOG(*map) : nullptr;
  RunQueries(state, [&](const MAP& m, int32_t x, int32_t y) {
    int32_t d;
    return NearestLinedef(m, grid.get(), x, y, &d);
  });
}
BENCHMARK(BM_NearestLinedefGrid)->Unit(benchmark::kMillisecond);

void BM_NearestLinedefScan(benchmark::State& state) {
  RunQueries(state, [](const MAP& m, int32_t x, int32_t y) {
    int32_t d;
    return NearestLinedef(m, nullptr, x, y, &d);
  });
}
BENCHMARK(BM_NearestLinedefScan)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_CreateVertexMOG(benchmark::State& state) {
  const MAP* map = LoadedMap12();
  if (!map) return state.SkipWithError("freedoom2.wad MAP12 not available");
  for (auto _ : state) {
    // The grid is destroyed at the end of each iteration, so the time covers freeing it as well as
    // building it.
    MogPtr grid = CreateVertexMOG(*map);
    benchmark::DoNotOptimize(grid.get());
  }
}
BENCHMARK(BM_CreateVertexMOG)->Unit(benchmark::kMicrosecond);

void BM_CreateLinedefMOG(benchmark::State& state) {
  const MAP* map = LoadedMap12();
  if (!map) return state.SkipWithError("freedoom2.wad MAP12 not available");
  for (auto _ : state) {
    MogPtr grid = CreateLinedefMOG(*map);
    benchmark::DoNotOptimize(grid.get());
  }
}
BENCHMARK(BM_CreateLinedefMOG)->Unit(benchmark::kMicrosecond);

// The sector on the front of linedefs spread over the map, with a grid built once.
void BM_HalfLineSectorOfLinedefSide(benchmark::State& state) {
  // Loads a map of its own, because m is not const and the shared map is handed out as const.
  MapPtr map = LoadMap12();
  if (!map) return state.SkipWithError("freedoom2.wad MAP12 not available");
  MogPtr grid = CreateLinedefMOG(*map);
  MAP& m = *map;
  int32_t l = 0;
  for (auto _ : state) {
    int64_t ox, oy, qx, qy;
    // Turns side 0 of linedef l into the two points that the sector query below takes; both calls
    // are timed together.
    GetOrthHLPointsIn2Coords(m, l, 0, ox, oy, qx, qy);
    benchmark::DoNotOptimize(GetSectorByHalfLineMethod(m, *grid, ox, oy, qx, qy));
    // Steps of 97 keep successive queries on different linedefs, and the remainder keeps l in
    // range: with 1000 linedefs, 970 is followed by 67. As 97 is prime, every linedef gets its
    // turn unless their number is a multiple of 97.
    l = (l + 97) % m.iLinedefs;
  }
}
BENCHMARK(BM_HalfLineSectorOfLinedefSide)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace tessaly
