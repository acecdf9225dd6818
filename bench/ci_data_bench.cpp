// The summary of every linedef of the largest Freedoom map, against a plain loop that
// reads the same fields.
#include <benchmark/benchmark.h>

#include <cstring>

#include "engine/ci_data.h"
#include "support/bench_maps.h"
#include "wad/map.h"

namespace tessaly {
namespace {

void BM_CheckLinesMap12(benchmark::State& state) {
  const MAP* map = bench::Map12OrSkip(state);
  if (!map) return;
  SELECTION_LIST all;
  for (int32_t i = 0; i < map->iLinedefs; ++i) all.items.push_back(i);
  for (auto _ : state) {
    LINEDEFDISPLAYINFO info;
    uint32_t mask = CheckLines(*map, all, nullptr, info);
    benchmark::DoNotOptimize(mask);
  }
  state.counters["linedefs"] = static_cast<double>(map->iLinedefs);
}
BENCHMARK(BM_CheckLinesMap12)->Unit(benchmark::kMicrosecond);

// The baseline: each linedef's effect, tag, extent and, per side, sidedef, sector
// height, offsets and three names compared with the first linedef's.
void BM_PlainLoopOverMap12LineFields(benchmark::State& state) {
  const MAP* map = bench::Map12OrSkip(state);
  if (!map) return;
  for (auto _ : state) {
    const LINEDEF& a = map->linedefs[0];
    uint32_t differ = 0;
    for (int32_t i = 1; i < map->iLinedefs; ++i) {
      const LINEDEF& l = map->linedefs[i];
      differ |= (l.effect != a.effect) | (l.tag != a.tag) << 1;
      differ |=
          (map->vertices[l.v2].x - map->vertices[l.v1].x != map->vertices[a.v2].x - map->vertices[a.v1].x)
          << 2;
      for (int side = 0; side < 2; ++side) {
        const uint16_t s = side ? l.s2 : l.s1, t = side ? a.s2 : a.s1;
        if (s >= map->iSidedefs || t >= map->iSidedefs) continue;
        const SIDEDEF& p = map->sidedefs[s];
        const SIDEDEF& q = map->sidedefs[t];
        differ |= (p.sector != q.sector) << 3 | (p.tx != q.tx) << 4 | (p.ty != q.ty) << 5;
        if (p.sector >= 0 && p.sector < map->iSectors && q.sector >= 0 && q.sector < map->iSectors) {
          const SECTOR& x = map->sectors[p.sector];
          const SECTOR& y = map->sectors[q.sector];
          differ |= (x.hceiling - x.hfloor != y.hceiling - y.hfloor) << 6;
        }
        differ |= (std::strncmp(p.upper, q.upper, 8) != 0) << 7 |
                  (std::strncmp(p.middle, q.middle, 8) != 0) << 8 |
                  (std::strncmp(p.lower, q.lower, 8) != 0) << 9;
      }
    }
    benchmark::DoNotOptimize(differ);
  }
}
BENCHMARK(BM_PlainLoopOverMap12LineFields)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace tessaly
