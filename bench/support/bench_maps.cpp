/*
 * Supplies benchmarks with MAP12 either as one shared read-only map or as a fresh map the caller
 * owns and may change. Both come from the same loader, and the skipping variants turn a failed
 * load into a skipped benchmark. A benchmark that alters a map restores it by copying the shared
 * map's records over its own.
 */
#include "support/bench_maps.h"

#include <cstring>

#include "engine/mapload.h"
#include "wad/wad.h"

namespace tessaly::bench {

namespace {

constexpr const char* kMissingMap12 = "freedoom2.wad MAP12 not available";

template <class T>
void CopyRecords(std::unique_ptr<T[]>& to, const std::unique_ptr<T[]>& from, int32_t count) {
  // Both arrays must already have room for count records and must not overlap, since nothing is
  // grown or checked here.
  std::memcpy(static_cast<void*>(to.get()), from.get(), sizeof(T) * static_cast<size_t>(count));
}

}  // namespace

MapPtr LoadMap12() {
  WadPtr wad = OpenWad(kFreedoom2Wad);
  MapPtr map = AllocateMapStructure();
  if (!wad || MapLoad(map.get(), wad.get(), "MAP12", MLF_EDIT) != MAPLOAD_OK) return MapPtr();
  return map;
}

const MAP* Map12() {
  // A failed load is kept as well: later calls return the same null without trying again.
  static const MapPtr map = LoadMap12();
  return map.get();
}

const MAP* Map12OrSkip(benchmark::State& state) {
  const MAP* map = Map12();
  // SkipWithError does not leave the calling benchmark, so the caller must still return on null.
  if (!map) state.SkipWithError(kMissingMap12);
  return map;
}

MapPtr LoadMap12OrSkip(benchmark::State& state) {
  MapPtr map = LoadMap12();
  if (!map) state.SkipWithError(kMissingMap12);
  return map;
}

void CopyMapRecords(MAP& to, const MAP& from) {
  CopyRecords(to.sectors, from.sectors, from.iSectors);
  CopyRecords(to.linedefs, from.linedefs, from.iLinedefs);
  CopyRecords(to.vertices, from.vertices, from.iVertices);
  CopyRecords(to.sidedefs, from.sidedefs, from.iSidedefs);
  CopyRecords(to.things, from.things, from.iThings);
  to.iSectors = from.iSectors;
  to.iLinedefs = from.iLinedefs;
  to.iVertices = from.iVertices;
  to.iSidedefs = from.iSidedefs;
  to.iThings = from.iThings;
}

ConfigPtr MapOptionsWithDefaultTextures() {
  ConfigPtr options = ConfigCreate();
  CONFIG* texture = ConfigAddSubsection(options.get(), u"defaulttexture");
  ConfigSetString(texture, u"upper", u"GFZROCK");
  ConfigSetString(texture, u"middle", u"GFZROCK");
  ConfigSetString(texture, u"lower", u"GFZROCK");
  return options;
}

}  // namespace tessaly::bench
