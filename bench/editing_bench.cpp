// Engine operations on the largest Freedoom map.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "engine/editing.h"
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

// 1000 vertices spread evenly over the map's index range, deleted from the highest
// index down so that the ones still to go keep their indices.
void BM_Delete1000VerticesFromMap12(benchmark::State& state) {
  const MAP* original = Map12();
  if (!original) {
    state.SkipWithError("freedoom2.wad MAP12 not available");
    return;
  }
  MapPtr map = AllocateMapStructure();
  const int32_t step = original->iVertices / 1000;
  for (auto _ : state) {
    state.PauseTiming();
    Restore(*original, *map);
    state.ResumeTiming();
    for (int32_t i = 999; i >= 0; --i) DeleteVertex(*map, i * step);
    benchmark::DoNotOptimize(map->iLinedefs);
  }
  state.counters["vertices"] = original->iVertices;
  state.counters["linedefs"] = original->iLinedefs;
}
BENCHMARK(BM_Delete1000VerticesFromMap12)->Unit(benchmark::kMillisecond);

void BM_BuildLDLookupTableMap12(benchmark::State& state) {
  const MAP* map = Map12();
  if (!map) {
    state.SkipWithError("freedoom2.wad MAP12 not available");
    return;
  }
  const int kind = static_cast<int>(state.range(0));
  for (auto _ : state) {
    LDLOOKUP table = BuildLDLookupTable(*map, kind);
    benchmark::DoNotOptimize(table.data());
  }
}
BENCHMARK(BM_BuildLDLookupTableMap12)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void BM_RequiredTexturesAllLinedefsMap12(benchmark::State& state) {
  const MAP* map = Map12();
  if (!map) {
    state.SkipWithError("freedoom2.wad MAP12 not available");
    return;
  }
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
