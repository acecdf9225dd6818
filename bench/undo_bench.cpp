// Undo frames on the largest Freedoom map: what sharing unchanged records saves.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "engine/undo.h"
#include "support/bench_maps.h"
#include "wad/map.h"

namespace tessaly {
namespace {

using bench::LoadMap12OrSkip;

// Pushes a frame after `edit` each iteration. The frame is popped again, but its
// blocks stay with the stack, so the stack is renewed (untimed) now and then.
template <class Edit>
void PushAfter(benchmark::State& state, Edit edit) {
  MapPtr map = LoadMap12OrSkip(state);
  if (!map) return;
  UndoStackPtr stack = CreateUndoStack(*map, 50);
  size_t copied = 0, runs = 0;
  int64_t n = 0;
  for (auto _ : state) {
    edit(*map, n);
    PushNewUndoFrame(*stack, *map, 50);
    // The edit alternates, so every other frame matches the base again: report the
    // frame that differs.
    const UNDOFRAME& top = stack->frames.back();
    if (top.copiedBytes >= copied) {
      copied = top.copiedBytes;
      runs = 0;
      for (const auto& list : top.runs) runs += list.size();
    }
    PopUndoFrame(*stack);
    if (++n % 512 == 0) {
      state.PauseTiming();
      stack = CreateUndoStack(*map, 50);
      state.ResumeTiming();
    }
  }
  state.counters["copied_bytes"] = static_cast<double>(copied);
  state.counters["runs"] = static_cast<double>(runs);
  state.counters["frame_bytes"] = static_cast<double>(copied + runs * sizeof(UNDORUN));
}

void BM_PushUndoFrameAfterMovingOneVertex(benchmark::State& state) {
  PushAfter(state, [](MAP& map, int64_t n) {
    VERTEX& v = map.vertices[map.iVertices / 2];
    v.x = static_cast<int16_t>(v.x + (n % 2 ? -8 : 8));
  });
}
BENCHMARK(BM_PushUndoFrameAfterMovingOneVertex)->Unit(benchmark::kMicrosecond);

void BM_PushUndoFrameAfterChangingEverySectorFloor(benchmark::State& state) {
  PushAfter(state, [](MAP& map, int64_t n) {
    for (int32_t i = 0; i < map.iSectors; ++i)
      map.sectors[i].hfloor = static_cast<int16_t>(map.sectors[i].hfloor + (n % 2 ? -8 : 8));
  });
}
BENCHMARK(BM_PushUndoFrameAfterChangingEverySectorFloor)->Unit(benchmark::kMicrosecond);

// The alternative without sharing: a fresh copy of every live record.
void BM_CopyWholeMap(benchmark::State& state) {
  MapPtr map = LoadMap12OrSkip(state);
  if (!map) return;
  const size_t bytes = sizeof(SECTOR) * map->iSectors + sizeof(LINEDEF) * map->iLinedefs +
                       sizeof(SIDEDEF) * map->iSidedefs + sizeof(VERTEX) * map->iVertices +
                       sizeof(THING) * map->iThings;
  for (auto _ : state) {
    std::vector<uint8_t> copy(bytes);
    uint8_t* out = copy.data();
    auto put = [&](const void* records, size_t size) {
      std::memcpy(out, records, size);
      out += size;
    };
    put(map->sectors.get(), sizeof(SECTOR) * map->iSectors);
    put(map->linedefs.get(), sizeof(LINEDEF) * map->iLinedefs);
    put(map->sidedefs.get(), sizeof(SIDEDEF) * map->iSidedefs);
    put(map->vertices.get(), sizeof(VERTEX) * map->iVertices);
    put(map->things.get(), sizeof(THING) * map->iThings);
    benchmark::DoNotOptimize(copy.data());
  }
  state.counters["copied_bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_CopyWholeMap)->Unit(benchmark::kMicrosecond);

void BM_CreateUndoStack(benchmark::State& state) {
  MapPtr map = LoadMap12OrSkip(state);
  if (!map) return;
  for (auto _ : state) {
    UndoStackPtr stack = CreateUndoStack(*map, 50);
    benchmark::DoNotOptimize(stack.get());
  }
}
BENCHMARK(BM_CreateUndoStack)->Unit(benchmark::kMicrosecond);

void BM_PerformTopUndo(benchmark::State& state) {
  MapPtr map = LoadMap12OrSkip(state);
  if (!map) return;
  UndoStackPtr stack = CreateUndoStack(*map, 50);
  map->vertices[0].x += 8;
  PushNewUndoFrame(*stack, *map, 50);
  for (auto _ : state) {
    PerformTopUndo(*stack, *map);
    benchmark::DoNotOptimize(map->vertices[0].x);
  }
}
BENCHMARK(BM_PerformTopUndo)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace tessaly
