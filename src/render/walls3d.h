// The walls of the isometric model: for each side of each linedef up to three quads
// (upper, middle, lower), with the game's texture pegging.
//
// Which walls a side has: a lower wall and an upper wall where RequiredTextures asks for
// them; a middle wall where it asks for one or the side names a middle texture. Heights:
// lower from this side's floor up to the other side's floor, upper from the other side's
// ceiling up to this side's ceiling, middle from floor to ceiling of this side, or of the
// opening (the higher floor to the lower ceiling) on a two-sided linedef. A two-sided
// middle with a texture is one texture high from the bottom of the opening, never above
// its top, and is not repeated vertically. A wall that needs a sector the side or the
// linedef does not have is left out, and so is a wall without height.
//
// Pegging (rows as in surface3d.h). A wall is hung from its top, the texture's row
// `y offset` at the wall's top edge, when it is a lower wall (from the top of the side's
// own ceiling instead when the linedef is lower-unpegged), a middle wall of a linedef
// that is not lower-unpegged, or an upper wall of an upper-unpegged linedef. Every other
// wall stands on its bottom: the texture's last row, moved by the y offset, at its
// bottom edge. u starts at x offset / width and grows by the wall's length / width.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "render/surface3d.h"
#include "wad/map.h"

namespace tessaly {

enum : int { WALL_UPPER = 0, WALL_MIDDLE = 1, WALL_LOWER = 2 };

// Doom linedef flags the pegging reads.
constexpr uint16_t LDF_UPPER_UNPEGGED = 0x0008;
constexpr uint16_t LDF_LOWER_UNPEGGED = 0x0010;

// One side of a linedef: its three wall surfaces, indexed by WALL_UPPER... (drawn lower,
// middle, upper).
struct WALL3D {
  std::array<SURFACE3D, 3> surfaces{};
};

// What CreateWall needs to know about one wall.
struct WALLDESC {
  int32_t x1 = 0, y1 = 0, x2 = 0, y2 = 0;  // start and end on the map
  int32_t bottom = 0, top = 0;             // z before a two-sided middle is cut to its texture
  int slot = WALL_MIDDLE;
  bool twoSidedMiddle = false;  // the middle of a two-sided linedef with both sectors
  int32_t ceiling = 0;          // this side's ceiling
  int16_t xoffset = 0, yoffset = 0;
  uint16_t lineFlags = 0;
  int32_t texture = -1;  // the model's texture, -1 none
  TEXTURESIZE size;      // its size (ignored without a texture)
};

// The wall quad: (start, bottom), (end, bottom), (end, top), (start, top), counter-
// clockwise seen from the side it faces. Flags 0 (not drawn) when it has no height or no
// length; without a texture every u and v is 0.
SURFACE3D CreateWall(const WALLDESC& wall);

// Both sides' walls of the linedef: front from its first vertex to its second, back the
// other way round. Textures are taken through the look-up into the model's table.
void AddSurfacesForLinedef(const MAP& map, int32_t linedef, std::string_view skyFlat, MODELTEXTURES& textures,
                           const TextureSizeLookup& lookup, WALL3D& front, WALL3D& back);

}  // namespace tessaly
