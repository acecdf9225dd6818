// Texture autoalignment over the largest Freedoom map, with the sizes from the IWAD's
// texture directory. Baseline: BM_BuildLDLookupTableMap12/1 (editing_bench.cpp), the
// linedef lookup table the walk builds.
#include <benchmark/benchmark.h>

#include "engine/autoalign.h"
#include "render/texture.h"
#include "support/bench_maps.h"
#include "wad/map.h"
#include "wad/wad.h"

namespace tessaly {
namespace {

void BM_AutoalignAllTexturesMap12(benchmark::State& state) {
  MapPtr map = bench::LoadMap12OrSkip(state);
  if (!map) return;
  WadPtr wad = OpenWad(bench::kFreedoom2Wad);
  const WAD* wads[] = {wad.get()};
  const std::unique_ptr<TEXTUREDIRECTORY> directory = CreateTextureDirectory(wads);
  const WallTextureSizes sizes = [&](std::string_view name) -> std::optional<WALLTEXTURESIZE> {
    const std::optional<TEXDIMENSIONS> size = GetWallTextureSizeA(*directory, name);
    if (!size) return std::nullopt;
    return WALLTEXTURESIZE{size->width, size->height};
  };
  // After the first pass the offsets stay as they are, but every pass walks the same way.
  for (auto _ : state) benchmark::DoNotOptimize(AutoalignAllTextures(*map, sizes, 0x3F, false));
  state.counters["linedefs"] = map->iLinedefs;
}
BENCHMARK(BM_AutoalignAllTexturesMap12)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tessaly
