// A find over every linedef of the largest Freedoom map, against a plain loop doing the
// same test.
#include <benchmark/benchmark.h>
#include <strings.h>

#include <cstring>

#include "engine/find.h"
#include "support/bench_maps.h"
#include "wad/map.h"

namespace tessaly {
namespace {

// Two-sided linedefs by their flags (a count, nothing selected or written).
void BM_FindTwoSidedLinedefsMap12(benchmark::State& state) {
  MapPtr map = bench::LoadMap12OrSkip(state);
  if (!map) return;
  for (auto _ : state) {
    int32_t n = FindReplaceInt(*map, FF_LINEDEFFLAGS, FC_BITWISEAND, 4, 0, false, 0, nullptr);
    benchmark::DoNotOptimize(n);
  }
  state.counters["linedefs"] = static_cast<double>(map->iLinedefs);
}
BENCHMARK(BM_FindTwoSidedLinedefsMap12)->Unit(benchmark::kMicrosecond);

void BM_PlainLoopTwoSidedLinedefsMap12(benchmark::State& state) {
  const MAP* map = bench::Map12OrSkip(state);
  if (!map) return;
  for (auto _ : state) {
    int32_t n = 0;
    for (int32_t i = 0; i < map->iLinedefs; ++i) n += (map->linedefs[i].flags & 4) != 0;
    benchmark::DoNotOptimize(n);
  }
}
BENCHMARK(BM_PlainLoopTwoSidedLinedefsMap12)->Unit(benchmark::kMicrosecond);

// Linedefs with a blank wall slot, the name in any case.
void BM_FindBlankTexturesMap12(benchmark::State& state) {
  MapPtr map = bench::LoadMap12OrSkip(state);
  if (!map) return;
  for (auto _ : state) {
    int32_t n = FindReplaceStr(*map, FF_LINEDEFTEXTURE, FC_EQUAL, "-", "", false, 0);
    benchmark::DoNotOptimize(n);
  }
}
BENCHMARK(BM_FindBlankTexturesMap12)->Unit(benchmark::kMicrosecond);

void BM_PlainLoopBlankTexturesMap12(benchmark::State& state) {
  const MAP* map = bench::Map12OrSkip(state);
  if (!map) return;
  for (auto _ : state) {
    int32_t n = 0;
    for (int32_t i = 0; i < map->iLinedefs; ++i) {
      bool any = false;
      for (uint16_t s : {map->linedefs[i].s1, map->linedefs[i].s2}) {
        if (s >= map->iSidedefs) continue;
        const SIDEDEF& sd = map->sidedefs[s];
        any |= strncasecmp(sd.upper, "-", 8) == 0 || strncasecmp(sd.middle, "-", 8) == 0 ||
               strncasecmp(sd.lower, "-", 8) == 0;
      }
      n += any;
    }
    benchmark::DoNotOptimize(n);
  }
}
BENCHMARK(BM_PlainLoopBlankTexturesMap12)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace tessaly
