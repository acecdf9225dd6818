// Building the texture directory of freedoom2.wad, and decoding all of its wall
// textures (composed from their patches), flats and sprites; texture cache look-ups.
#include <benchmark/benchmark.h>

#include "foundation/text.h"
#include "render/texture.h"
#include "support/bench_maps.h"
#include "wad/wad.h"

using namespace tessaly;

namespace {

struct Resources {
  WadPtr wad = OpenWad(bench::kFreedoom2Wad);
  // Declared after wad because members are initialised in declaration order and this one reads
  // wad. Without a wad or a palette in it, all 256 entries are zero.
  std::array<uint32_t, 256> palette =
      wad ? LoadPaletteFromWad(wad.get()).value_or(std::array<uint32_t, 256>{}) : std::array<uint32_t, 256>{};
};

Resources& Shared() {
  // Opened on the first call and then shared, so the benchmarks that ask for it before their loops
  // do not time the opening.
  static Resources r;
  return r;
}

void BM_CreateTextureDirectory(benchmark::State& state) {
  const WAD* wads[] = {Shared().wad.get()};
  if (!wads[0]) return state.SkipWithError("freedoom2.wad is missing");
  for (auto _ : state) benchmark::DoNotOptimize(CreateTextureDirectory(wads));
}
BENCHMARK(BM_CreateTextureDirectory)->Unit(benchmark::kMillisecond);

void DecodeAll(benchmark::State& state, int kind) {
  const WAD* wads[] = {Shared().wad.get()};
  if (!wads[0]) return state.SkipWithError("freedoom2.wad is missing");
  auto directory = CreateTextureDirectory(wads);
  std::vector<std::string> names;
  if (kind == TEXTURE_PICTURE) {
    // Sprite names come from the lumps strictly between the two markers: with S_START at 10 and
    // S_END at 14, lumps 11, 12 and 13 are taken.
    int32_t first = GetLumpIndex(wads[0], 0, -1, "S_START"), last = GetLumpIndex(wads[0], 0, -1, "S_END");
    for (int32_t i = first + 1; i < last; ++i) names.push_back(GetLumpNameString(wads[0], i));
  } else {
    // The names are converted before the timed loop, so only the loading is measured.
    for (const auto& n : (kind == TEXTURE_WALL ? directory->textureNames : directory->flatNames).names)
      names.push_back(U16ToAnsi(n));
  }
  int64_t pixels = 0;
  for (auto _ : state)
    for (const std::string& name : names) {
      TexturePtr t = LoadTextureA(*directory, name, kind, Shared().palette);
      // One factor is widened first so the product is computed in 64 bits. A texture that fails to
      // load adds no pixels, yet still counts as an item below.
      if (t) pixels += int64_t{t->width} * t->height;
      benchmark::DoNotOptimize(t);
    }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(names.size()));
  // The sum covers all iterations, and kIsRate divides it by the measured time.
  state.counters["pixels/s"] = benchmark::Counter(static_cast<double>(pixels), benchmark::Counter::kIsRate);
}

void BM_DecodeAllWallTextures(benchmark::State& state) { DecodeAll(state, TEXTURE_WALL); }
void BM_DecodeAllFlats(benchmark::State& state) { DecodeAll(state, TEXTURE_FLAT); }
void BM_DecodeAllSprites(benchmark::State& state) { DecodeAll(state, TEXTURE_PICTURE); }
BENCHMARK(BM_DecodeAllWallTextures)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodeAllFlats)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodeAllSprites)->Unit(benchmark::kMillisecond);

// Looking names up in a cache of N textures: the time must not grow with N.
void BM_TextureCacheLookup(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  TEXCACHE cache;
  // The largest possible limit keeps eviction from disturbing the look-ups, whatever N is.
  SetTextureCacheLimit(cache, SIZE_MAX);
  std::vector<std::u16string> names;
  for (int i = 0; i < count; ++i) {
    names.push_back(u"T" + IntToU16(i));
    TexturePtr t(new TEXTURE);  // empty: only the lookup is measured
    AddToTextureCache(cache, names.back(), std::move(t));
  }
  size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(GetTextureFromCache(cache, names[i]));
    // 7919 is prime and divides neither count, so every name is visited once before any repeats,
    // in scattered order. With 100 names the index goes 0, 19, 38; with 10000 it goes 0, 7919,
    // 5838. A count that is a multiple of 7919 would visit only a fraction of the names.
    i = (i + 7919) % names.size();
  }
}
BENCHMARK(BM_TextureCacheLookup)->Arg(100)->Arg(10000);

}  // namespace
