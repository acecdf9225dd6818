// The loop the property and preset units share to change the listed objects of a map.
#pragma once

#include <cstdint>

#include "foundation/general.h"
#include "wad/map.h"

namespace tessaly {

// Calls write(index) for every listed index that names one of the `count` records, in
// list order, then bumps the map's revision once when there was one. True when there was.
template <typename Write>
bool WriteEachExisting(MAP& map, const SELECTION_LIST& list, int32_t count, Write write) {
  bool wrote = false;
  for (const int32_t index : list.items) {
    if (index < 0 || index >= count) continue;
    write(index);
    wrote = true;
  }
  if (wrote) BumpRevision(map);
  return wrote;
}

}  // namespace tessaly
