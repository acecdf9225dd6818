// The isometric model of freedoom2's MAP12, the largest Freedoom map: building it against
// loading the map for editing, and the walk
// for one 1280 x 1024 view against handing out every wall.
#include <benchmark/benchmark.h>

#include "engine/mapload.h"
#include "render/model3d.h"
#include "render/texture.h"
#include "support/bench_maps.h"
#include "wad/map.h"
#include "wad/wad.h"

using namespace tessaly;

namespace {

// Texture sizes are answered by kind alone, ignoring the name: 64 x 64 for flats and 64 x 128 for
// the rest. No texture is looked up, so that cost stays out of the model's timing.
MODELSETTINGS Settings() {
  MODELSETTINGS settings;
  settings.skyFlat = "F_SKY1";
  settings.textureSize = [](std::string_view, int kind) -> std::optional<TEXTURESIZE> {
    return kind == TEXTURE_FLAT ? TEXTURESIZE{64, 64} : TEXTURESIZE{64, 128};
  };
  return settings;
}

// The model is built once, on the first call, and kept until the process ends, so pointers to its
// surfaces stay valid. Without the map an empty model is stored, but callers get null.
const MAPSURFACES* Model12() {
  static const MAPSURFACES model =
      bench::Map12() ? GenerateMapSurfaces(*bench::Map12(), Settings()) : MAPSURFACES{};
  return bench::Map12() ? &model : nullptr;
}

void BM_MapLoadMap12ForEditing(benchmark::State& state) {
  WadPtr wad = OpenWad(bench::kFreedoom2Wad);
  if (!wad) return state.SkipWithError("freedoom2.wad missing");
  MapPtr map = AllocateMapStructure();
  // The wad is already open and the structure allocated, so the loop times the load alone, with
  // the flags used for editing.
  for (auto _ : state) benchmark::DoNotOptimize(MapLoad(map.get(), wad.get(), "MAP12", MLF_EDIT));
}
BENCHMARK(BM_MapLoadMap12ForEditing)->Unit(benchmark::kMillisecond);

void BM_GenerateMapSurfacesMap12(benchmark::State& state) {
  const MAP* map = bench::Map12OrSkip(state);
  if (!map) return;
  const MODELSETTINGS settings = Settings();
  MODELREPORT report;
  for (auto _ : state) {
    MAPSURFACES model = GenerateMapSurfaces(*map, settings);
    // The model dies with the iteration, so its report is copied out for the counters below, which
    // show the last build. Freeing the model is timed too.
    report = model.report;
    benchmark::DoNotOptimize(model.walls.data());
  }
  state.counters["linedefs"] = map->iLinedefs;
  state.counters["trapezoids"] = report.trapezoids;
  state.counters["nodes"] = report.nodes;
  state.counters["depth"] = report.depth;
  state.counters["leftout"] = double(report.leftOut.size());
}
BENCHMARK(BM_GenerateMapSurfacesMap12)->Unit(benchmark::kMillisecond);

// A 1280 x 1024 box (one map unit per pixel) around the middle of the map.
CLIPPOLYGON View(const MAPSURFACES& model) {
  // With a box from 0 to 4000 in x, cx is 2000 and the view runs from 1360 to 2640, which is 1280
  // wide; in y, 512 each way makes 1024.
  const double cx = (model.box.minX + model.box.maxX) / 2, cy = (model.box.minY + model.box.maxY) / 2;
  return ClipPolygonFromRect(cx - 640, cy - 512, cx + 640, cy + 512);
}

void BM_CollectMapSurfaces1280x1024(benchmark::State& state) {
  const MAPSURFACES* model = Model12();
  if (!model) return state.SkipWithError("freedoom2.wad MAP12 not available");
  const CLIPPOLYGON view = View(*model);
  // The walk state and the result list are kept across iterations; clear() leaves the list's
  // capacity, so later iterations need not grow it again.
  MODELWALK walk;
  std::vector<const SURFACE3D*> out;
  for (auto _ : state) {
    out.clear();
    CollectMapSurfaces(*model, view, walk, out);
    benchmark::DoNotOptimize(out.data());
  }
  // The list is emptied at the start of each iteration, so this is the count for one view, not a
  // running total.
  state.counters["surfaces"] = double(out.size());
}
BENCHMARK(BM_CollectMapSurfaces1280x1024);

void BM_LoopOverAllWalls(benchmark::State& state) {
  const MAPSURFACES* model = Model12();
  if (!model) return state.SkipWithError("freedoom2.wad MAP12 not available");
  std::vector<const SURFACE3D*> out;
  for (auto _ : state) {
    out.clear();
    // No view is tested here: each wall's three slots are checked for SURFACE_DRAW and handed out
    // wherever they lie, which is the work the walk for one view is measured against.
    for (const WALL3D& wall : model->walls)
      for (int slot : {WALL_LOWER, WALL_MIDDLE, WALL_UPPER})
        if (wall.surfaces[size_t(slot)].flags & SURFACE_DRAW) out.push_back(&wall.surfaces[size_t(slot)]);
    benchmark::DoNotOptimize(out.data());
  }
  state.counters["surfaces"] = double(out.size());
}
BENCHMARK(BM_LoopOverAllWalls);

}  // namespace
