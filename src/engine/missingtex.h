// Missing-texture repair: every wall slot that the geometry needs (RequiredTextures)
// but that holds no texture name (empty, or the blank name "-") gets a default name
// for its kind of slot. Names that are present are never changed.
#pragma once

#include <cstdint>
#include <string_view>

#include "wad/map.h"

namespace tessaly {

// The default names per kind of slot, normally the map options' "defaulttexture"
// values (at most 8 characters are used). An empty name leaves that kind alone.
struct DEFAULTTEXTURES {
  std::string_view upper, middle, lower;
};

// The required slots of the linedef (TEX_* bits, skyFlat as for RequiredTextures)
// that hold no texture name.
int MissingTexFlags(const MAP& map, int32_t linedef, std::string_view skyFlat);

// Writes the defaults into the linedef's missing slots; true when a name changed.
// Nothing for an index out of range.
bool FixMissingTexturesLinedef(MAP& map, int32_t linedef, const DEFAULTTEXTURES& defaults,
                               std::string_view skyFlat);

// FixMissingTexturesLinedef on every linedef (only the selected ones with
// selectedOnly); the number of linedefs changed.
int32_t FixMissingTextures(MAP& map, const DEFAULTTEXTURES& defaults, std::string_view skyFlat,
                           bool selectedOnly);

}  // namespace tessaly
