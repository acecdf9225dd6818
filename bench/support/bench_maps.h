// Freedoom Phase 2's MAP12, the largest Freedoom map, as the benchmarks load and reset
// it, and the map options the drawing benchmarks hand to the engine.
#pragma once

#include <benchmark/benchmark.h>

#include "foundation/config.h"
#include "wad/map.h"

namespace tessaly::bench {

// The Freedoom Phase 2 IWAD (Debian package freedoom).
inline constexpr const char* kFreedoom2Wad = "/usr/share/games/doom/freedoom2.wad";

// A fresh map holding freedoom2.wad's MAP12 loaded for editing; null when the wad or the
// map cannot be loaded.
MapPtr LoadMap12();
// One MAP12 loaded on first use and kept for the program's life, for benchmarks that only
// read it or copy it; null as for LoadMap12.
const MAP* Map12();
// Map12(); when it is null the benchmark is marked skipped with the missing-map error.
const MAP* Map12OrSkip(benchmark::State& state);
// LoadMap12(); when it is null the benchmark is marked skipped with the missing-map error.
MapPtr LoadMap12OrSkip(benchmark::State& state);

// Overwrites the used records of `from` and every count in `to` (records of `to` past
// the new counts are left as they were); `from` is unchanged.
void CopyMapRecords(MAP& to, const MAP& from);

// Map options whose "defaulttexture" gives new sidedefs GFZROCK on all three parts.
ConfigPtr MapOptionsWithDefaultTextures();

}  // namespace tessaly::bench
