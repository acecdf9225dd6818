// The map window under the mouse on the largest Freedoom map: the highlight per mouse move
// against one nearest-vertex query, and a rubber-band move over a quarter of the map
// against selecting the same objects one list operation at a time.
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "engine/editing.h"
#include "engine/mapobjgrid.h"
#include "mapwindow/mapwin.h"
#include "mapwindow/mapwin_mouse.h"
#include "support/bench_maps.h"

namespace tessaly {
namespace {

constexpr int32_t kWidth = 1024, kHeight = 768;

// A window over a fresh MAP12 fitted into a 1024 x 768 view, in any-object mode.
MapWinPtr Map12Window(benchmark::State& state) {
  MapPtr map = bench::LoadMap12OrSkip(state);
  if (!map) return nullptr;
  MapWinPtr window = CreateMapWindowData(std::move(map), "MAP12", nullptr, nullptr, MAPWINSETTINGS{});
  MAPRECT box;
  GetMapRect(*window->map, box);
  SetViewSize(window->view, kWidth, kHeight, RENDEROPTIONS{});
  ZoomToRect(window->view, box, 10, RENDEROPTIONS{});
  window->mouseInWindow = true;
  return window;
}

// Client points near random vertices, where the mouse usually is.
std::vector<std::pair<int32_t, int32_t>> PixelsNearVertices(const MAPWINDATA& window, int count) {
  std::mt19937 rng(7);
  const MAP& map = *window.map;
  std::vector<std::pair<int32_t, int32_t>> out;
  while (static_cast<int>(out.size()) < count) {
    const VERTEX& v = map.vertices[rng() % static_cast<uint32_t>(map.iVertices)];
    const int32_t x =
        static_cast<int32_t>(MapToPixelX(window.view, v.x)) + static_cast<int32_t>(rng() % 21) - 10;
    const int32_t y =
        static_cast<int32_t>(MapToPixelY(window.view, v.y)) + static_cast<int32_t>(rng() % 21) - 10;
    if (x >= 0 && y >= 0 && x < kWidth && y < kHeight) out.emplace_back(x, y);
  }
  return out;
}

// Highlight updates at points near MAP12's vertices, in `mode`; with `changeEachMove` the map
// changes before every move, so the window's look-up grids are made again each time.
void HighlightMoves(benchmark::State& state, int32_t mode, bool changeEachMove) {
  MapWinPtr window = Map12Window(state);
  if (!window) return;
  window->editMode = mode;
  const auto pixels = PixelsNearVertices(*window, 4096);
  size_t i = 0;
  for (auto _ : state) {
    if (changeEachMove) BumpRevision(*window->map);
    const auto& [x, y] = pixels[i++ % pixels.size()];
    benchmark::DoNotOptimize(UpdateHighlight(*window, x, y));
  }
}

void BM_UpdateHighlightPerMove(benchmark::State& state) { HighlightMoves(state, EM_ANY, false); }
BENCHMARK(BM_UpdateHighlightPerMove)->Unit(benchmark::kMicrosecond);

// In sectors mode every move asks which sector holds the mouse (a full scan of the linedefs).
void BM_UpdateHighlightSectorsModePerMove(benchmark::State& state) {
  HighlightMoves(state, EM_SECTORS, false);
}
BENCHMARK(BM_UpdateHighlightSectorsModePerMove)->Unit(benchmark::kMicrosecond);

// The first move after any change of the map makes the window's look-up grids again.
void BM_UpdateHighlightFirstMoveAfterAChange(benchmark::State& state) { HighlightMoves(state, EM_ANY, true); }
BENCHMARK(BM_UpdateHighlightFirstMoveAfterAChange)->Unit(benchmark::kMicrosecond);

// The baseline: one nearest-vertex query over the same points, by full scan or by grid.
void NearestVertexMoves(benchmark::State& state, bool byGrid) {
  MapWinPtr window = Map12Window(state);
  if (!window) return;
  MogPtr grid = byGrid ? CreateVertexMOG(*window->map) : nullptr;
  const auto pixels = PixelsNearVertices(*window, 4096);
  size_t i = 0;
  for (auto _ : state) {
    const auto& [x, y] = pixels[i++ % pixels.size()];
    int32_t d;
    benchmark::DoNotOptimize(NearestVertex(*window->map, grid.get(), XMOUSE_WIN_TO_MAP(window->view, x),
                                           YMOUSE_WIN_TO_MAP(window->view, y), &d));
  }
}

void BM_NearestVertexScanPerMove(benchmark::State& state) { NearestVertexMoves(state, false); }
BENCHMARK(BM_NearestVertexScanPerMove)->Unit(benchmark::kMicrosecond);

void BM_NearestVertexGridPerMove(benchmark::State& state) { NearestVertexMoves(state, true); }
BENCHMARK(BM_NearestVertexGridPerMove)->Unit(benchmark::kMicrosecond);

// A rubber band from the map's lower-left corner to its centre (a quarter of the map), the
// far corner moving by a pixel each move so that every move changes a few objects.
void BM_RubberBandMoveOverAQuarter(benchmark::State& state) {
  MapWinPtr window = Map12Window(state);
  if (!window) return;
  MAPRECT box;
  GetMapRect(*window->map, box);
  const int32_t cx = static_cast<int32_t>(MapToPixelX(window->view, (box.left + box.right) / 2));
  const int32_t cy = static_cast<int32_t>(MapToPixelY(window->view, (box.top + box.bottom) / 2));
  window->mouseX = static_cast<int16_t>(MapToPixelX(window->view, box.left));
  window->mouseY = static_cast<int16_t>(MapToPixelY(window->view, box.bottom));
  BeginPreDrag(*window);
  window->operation = OP_SELECTRECT;
  int step = 0;
  for (auto _ : state) MouseMove(*window, cx + (step++ & 1), cy);
  state.counters["selected"] =
      static_cast<double>(window->selection.linedefs.count() + window->selection.vertices.count() +
                          window->selection.things.count());
}
BENCHMARK(BM_RubberBandMoveOverAQuarter)->Unit(benchmark::kMicrosecond);

// The baseline: the same quarter's objects put into the lists one list operation each
// (each object looked for in its list before it is appended).
void BM_PerObjectListOperationsOverAQuarter(benchmark::State& state) {
  MapWinPtr window = Map12Window(state);
  if (!window) return;
  const MAP& map = *window->map;
  MAPRECT box;
  GetMapRect(map, box);
  const int32_t mx = (box.left + box.right) / 2, my = (box.top + box.bottom) / 2;
  auto inside = [&](int32_t x, int32_t y) { return x <= mx && y <= my; };
  for (auto _ : state) {
    SELECTION_SET set;
    for (int32_t v = 0; v < map.iVertices; ++v)
      if (inside(map.vertices[v].x, map.vertices[v].y)) AddToSelectionList(set.vertices, v);
    for (int32_t l = 0; l < map.iLinedefs; ++l) {
      const LINEDEF& ld = map.linedefs[l];
      if (inside(map.vertices[ld.v1].x, map.vertices[ld.v1].y) &&
          inside(map.vertices[ld.v2].x, map.vertices[ld.v2].y))
        AddToSelectionList(set.linedefs, l);
    }
    for (int32_t t = 0; t < map.iThings; ++t)
      if (inside(map.things[t].x, map.things[t].y)) AddToSelectionList(set.things, t);
    benchmark::DoNotOptimize(set.linedefs.items.data());
  }
}
BENCHMARK(BM_PerObjectListOperationsOverAQuarter)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace tessaly
