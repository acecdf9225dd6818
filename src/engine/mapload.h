// Loading a map from a wad as the editor wants it: the map format's reader
// (LoadMapLumps), then, with MLF_EDITING, the clean-up an editing session starts from.
#pragma once

#include <string_view>

#include "wad/map.h"
#include "wad/wad.h"

namespace tessaly {

// LoadMapLumps, then with MLF_EDITING (and a successful read) PrepareMapForEditing.
// 0, or a negative MAPLOAD_* code; after a failure the records already loaded stay in
// the map for the caller to discard.
[[nodiscard]] int MapLoad(MAP* map, const WAD* wad, std::string_view lumpName, unsigned flags);

// The clean-up after an editing load, each step only when the kinds it needs were loaded
// (per `flags`): with linedefs and sidedefs, UnshareSidedefs; with linedefs and vertices,
// the unused vertices and then the zero-length linedefs are removed.
void PrepareMapForEditing(MAP& map, unsigned flags);

// Gives every side its own sidedef: walking the linedefs in order, front then back, the
// first side to use a sidedef keeps it and every later one gets a copy at the end. Stops
// (leaving the rest shared) when a copy would take the sidedef count past what a linedef
// can address (kMaxAddressableSidedefs), so the map still loads after it is saved.
void UnshareSidedefs(MAP& map);

}  // namespace tessaly
