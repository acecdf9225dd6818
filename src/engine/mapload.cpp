/*
 * Reads a map's lumps and, for an editing load, separates shared sidedefs, drops unused vertices
 * and zero-length linedefs, and bumps the revision, so that search grids built earlier no longer
 * count as current.
 */
#include "engine/mapload.h"

#include <vector>

#include "engine/editing.h"

namespace tessaly {

int MapLoad(MAP* map, const WAD* wad, std::string_view lumpName, unsigned flags) {
  const int result = LoadMapLumps(map, wad, lumpName, flags);
  if (result != MAPLOAD_OK || !(flags & MLF_EDITING)) return result;
  PrepareMapForEditing(*map, flags);
  return MAPLOAD_OK;
}

void PrepareMapForEditing(MAP& map, unsigned flags) {
  if ((flags & MLF_LINEDEFS) && (flags & MLF_SIDEDEFS)) UnshareSidedefs(map);
  if ((flags & MLF_LINEDEFS) && (flags & MLF_VERTICES)) {
    RemoveUnusedVertices(map, 0);
    DeleteZeroLengthLinedefs(map);
  }
  BumpRevision(map);
}

void UnshareSidedefs(MAP& map) {
  BumpRevision(map);
  std::vector<bool> used(static_cast<size_t>(map.iSidedefs), false);
  for (int32_t i = 0; i < map.iLinedefs; ++i) {
    // Pointers, so that the linedef itself is redirected to the copy. With 10 sidedefs and both
    // sides on 5, the front keeps 5 and the back gets 10.
    for (uint16_t* side : {&map.linedefs[i].s1, &map.linedefs[i].s2}) {
      if (*side >= map.iSidedefs) continue;  // none (0xFFFF or past the count)
      if (!used[*side]) {
        used[*side] = true;
        continue;
      }
      if (map.iSidedefs >= kMaxAddressableSidedefs) return;
      map.sidedefs[map.iSidedefs] = map.sidedefs[*side];
      *side = static_cast<uint16_t>(map.iSidedefs++);
    }
  }
}

}  // namespace tessaly
