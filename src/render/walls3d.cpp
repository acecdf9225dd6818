/*
 * Turns the two sides of a linedef into textured quads. AddSurfacesForLinedef checks the indices
 * and asks RequiredTextures once for both sides; AddSide then picks each side's walls and heights
 * and describes them in a WALLDESC; CreateWall cuts, rejects and pegs the quad. A wall left out
 * stays a default surface in its slot.
 */
#include "render/walls3d.h"

#include <algorithm>

#include "engine/editing.h"
#include "render/texture.h"
#include "wad/texture_names.h"

namespace tessaly {

namespace {

const SECTOR* SideSector(const MAP& map, uint16_t sidedef) {
  if (!SidedefExists(map, sidedef)) return nullptr;
  const int32_t s = map.sidedefs[sidedef].sector;
  return s >= 0 && s < map.iSectors ? &map.sectors[s] : nullptr;
}

// Side 1 swaps the vertices as well as the sidedefs, so its quads face the other way, and its bits
// in required lie three above the front's.
void AddSide(const MAP& map, const LINEDEF& line, int side, int required, MODELTEXTURES& textures,
             const TextureSizeLookup& lookup, WALL3D& out) {
  out = WALL3D{};
  const uint16_t own = side == 0 ? line.s1 : line.s2, other = side == 0 ? line.s2 : line.s1;
  if (!SidedefExists(map, own)) return;
  const SIDEDEF& sd = map.sidedefs[own];
  const SECTOR* f = SideSector(map, own);
  const SECTOR* b = SideSector(map, other);
  if (!f) return;
  const VERTEX& v1 = map.vertices[side == 0 ? line.v1 : line.v2];
  const VERTEX& v2 = map.vertices[side == 0 ? line.v2 : line.v1];
  const int shift = side == 0 ? 0 : 3;

  auto make = [&](int slot, const char(&name)[8], int32_t bottom, int32_t top, bool twoSidedMiddle) {
    WALLDESC w;
    w.x1 = v1.x;
    w.y1 = v1.y;
    w.x2 = v2.x;
    w.y2 = v2.y;
    w.bottom = bottom;
    w.top = top;
    w.slot = slot;
    w.twoSidedMiddle = twoSidedMiddle;
    w.ceiling = f->hceiling;
    w.xoffset = sd.tx;
    w.yoffset = sd.ty;
    w.lineFlags = line.flags;
    w.texture = ModelTexture(textures, lookup, NameField(name), TEXTURE_WALL);
    if (w.texture >= 0) w.size = textures.list[size_t(w.texture)].size;
    out.surfaces[size_t(slot)] = CreateWall(w);
  };

  // RequiredTextures only sets the upper and lower bits when both sectors exist.
  if (b && (required & (TEX_FRONT_LOWER << shift))) make(WALL_LOWER, sd.lower, f->hfloor, b->hfloor, false);
  if (IsBonaFideTextureA(NameField(sd.middle)) || (required & (TEX_FRONT_MIDDLE << shift))) {
    // A line flagged two-sided but lacking the other sector gets a full-height middle, like a
    // one-sided line.
    if ((line.flags & LDF_TWOSIDED) && b) {
      make(WALL_MIDDLE, sd.middle, std::max(f->hfloor, b->hfloor), std::min(f->hceiling, b->hceiling), true);
    } else {
      make(WALL_MIDDLE, sd.middle, f->hfloor, f->hceiling, false);
    }
  }
  if (b && (required & (TEX_FRONT_UPPER << shift)))
    make(WALL_UPPER, sd.upper, b->hceiling, f->hceiling, false);
}

}  // namespace

SURFACE3D CreateWall(const WALLDESC& w) {
  SURFACE3D s;
  s.texture = w.texture;
  const bool textured = w.texture >= 0 && w.size.width > 0 && w.size.height > 0;
  int32_t top = w.top;
  if (w.twoSidedMiddle && textured) {
    // A texture 72 high in an opening from 0 to 128 ends at 72; in an opening from 0 to 56 it is
    // cut at 56.
    top = std::min<int32_t>(w.bottom + w.size.height, w.top);
    s.flags |= SURFACE_CLAMP_V;
  }
  // Tested after the cut. A fresh surface is returned so that no clamp flag or texture stays on an
  // undrawn wall.
  if (top <= w.bottom || (w.x1 == w.x2 && w.y1 == w.y2)) return SURFACE3D{};
  s.flags |= SURFACE_DRAW;
  const float x1 = float(w.x1), y1 = float(w.y1), x2 = float(w.x2), y2 = float(w.y2);
  const float z0 = float(w.bottom), z1 = float(top);
  s.vertices = {SURFACEVERTEX{x1, y1, z0, 0, 0}, SURFACEVERTEX{x2, y2, z0, 0, 0},
                SURFACEVERTEX{x2, y2, z1, 0, 0}, SURFACEVERTEX{x1, y1, z1, 0, 0}};
  if (!textured) return s;

  const double width = w.size.width, height = w.size.height;
  const double length = distancei(w.x1, w.y1, w.x2, w.y2);
  // Length 128, width 64 and x offset 16 give u from 0.25 to 2.25.
  const double u0 = w.xoffset / width, u1 = u0 + length / width;
  const double rows = double(top - w.bottom) / height;
  const bool lowerUnpegged = (w.lineFlags & LDF_LOWER_UNPEGGED) != 0;
  const bool hung = w.slot == WALL_LOWER || (w.slot == WALL_MIDDLE && !lowerUnpegged) ||
                    (w.slot == WALL_UPPER && (w.lineFlags & LDF_UPPER_UNPEGGED));
  double vTop, vBottom;
  if (hung) {
    // Lower-unpegged with ceiling 128, top 24, height 128 and no offset: the drop is 104, so v
    // runs from 0.8125 at the top to 1.0 at the bottom.
    const double drop = (w.slot == WALL_LOWER && lowerUnpegged) ? double(w.ceiling - top) : 0.0;
    vTop = (w.yoffset + drop) / height;
    vBottom = vTop + rows;
  } else {
    // v grows downwards: a wall 72 high with a texture 128 high and no offset runs from 0.4375 at
    // the top to 1.0.
    vBottom = 1.0 + w.yoffset / height;
    vTop = vBottom - rows;
  }
  s.vertices[0].u = s.vertices[3].u = float(u0);
  s.vertices[1].u = s.vertices[2].u = float(u1);
  s.vertices[0].v = s.vertices[1].v = float(vBottom);
  s.vertices[2].v = s.vertices[3].v = float(vTop);
  return s;
}

void AddSurfacesForLinedef(const MAP& map, int32_t linedef, std::string_view skyFlat, MODELTEXTURES& textures,
                           const TextureSizeLookup& lookup, WALL3D& front, WALL3D& back) {
  // Cleared before the checks, so a bad index gives empty walls and not the caller's old ones.
  front = WALL3D{};
  back = WALL3D{};
  if (linedef < 0 || linedef >= map.iLinedefs) return;
  const LINEDEF& line = map.linedefs[linedef];
  if (line.v1 >= map.iVertices || line.v2 >= map.iVertices) return;
  const int required = RequiredTextures(map, linedef, skyFlat);
  AddSide(map, line, 0, required, textures, lookup, front);
  AddSide(map, line, 1, required, textures, lookup, back);
}

}  // namespace tessaly
