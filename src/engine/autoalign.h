// Texture autoalignment: walks from linedef to linedef along connected walls that
// carry the same texture and sets sidedef offsets so that the texture runs on
// seamlessly, horizontally by the accumulated wall lengths, vertically by the heights
// the walls' textures are anchored to.
//
// Design notes.
// - Slots are the required-texture bits of RequiredTextures (TEX_* in editing.h):
//   front upper, middle, lower, then the same for the back. The walk's visited marks
//   are those bits shifted into LEF_ALIGNED; both entry points clear every LEF_ALIGNED
//   bit before they return.
// - Anchors follow the game's pegging: an upper is anchored to the near ceiling when
//   upper-unpegged, else the far ceiling; a lower to the near ceiling when
//   lower-unpegged, else the far floor; a middle to the far sector's ceiling (floor
//   when lower-unpegged), or on a one-sided wall to its own sector's, so one-sided
//   walls are aligned too.
// - The walk is depth-first with an explicit stack, in the order of a recursion that
//   visits, at each linedef, its first vertex's neighbours then its second's; each
//   linedef is aligned from the first neighbour that reaches it.
// - Texture sizes come through a look-up by name (no window, no decoding); each entry
//   point asks at most once per name. A width or height of 0 counts as not found.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "engine/editing.h"
#include "wad/map.h"

namespace tessaly {

// The width and height a wall texture repeats at.
struct WALLTEXTURESIZE {
  int32_t width = 0, height = 0;
};

// Wall texture sizes by 8-character name (case-sensitive as stored); none when the
// name is not a texture.
using WallTextureSizes = std::function<std::optional<WALLTEXTURESIZE>(std::string_view name)>;

// The answers of a look-up kept for one walk.
struct TEXSIZECACHE {
  const WallTextureSizes* lookup = nullptr;
  std::unordered_map<std::string, std::optional<WALLTEXTURESIZE>> sizes;
};
// The size of the texture, asking the look-up on first use; none for a name the
// look-up does not know, an empty or blank ("-") name, or a width or height below 1.
std::optional<WALLTEXTURESIZE> CachedTextureSize(TEXSIZECACHE& cache, std::string_view name);

// The slot bits (0x01..0x20) as LEF_ALIGNED visited bits and back.
constexpr uint32_t TexFlagsToVisitedFlags(int slots) {
  return (static_cast<uint32_t>(slots) & 0x3F) << LEF_ALIGNED_SHIFT;
}
constexpr int VisitedFlagsToTexFlags(uint32_t editflags) {
  return static_cast<int>((editflags & LEF_ALIGNED) >> LEF_ALIGNED_SHIFT);
}
// The visited bits of a whole side.
constexpr uint32_t kVisitedFront = 0x700, kVisitedBack = 0x3800;

// Aligns outward from the chosen slots of one linedef; the linedef itself is not
// changed. With selectedOnly the walk only enters selected linedefs. True when any
// offset changed.
bool AutoalignTexturesFromLinedef(MAP& map, const WallTextureSizes& sizes, int32_t linedef, int slots,
                                  bool selectedOnly);

// For each linedef in index order (only selected ones with selectedOnly) whose visited
// bits do not cover all the chosen slots yet: marks the chosen slots not yet visited
// and aligns outward from them, marking what it aligns. True when any offset changed.
bool AutoalignAllTextures(MAP& map, const WallTextureSizes& sizes, int slots, bool selectedOnly);

// The walk from one linedef whose source slots are `slots` (nothing for 0), over a
// kind 1 lookup table. Outside marking mode each linedef the walk enters first gets
// all six visited bits; in marking mode only the slots aligned are marked. Leaves the
// visited bits set (the entry points clear them). True when any offset changed.
bool AutoalignRecursion(MAP& map, TEXSIZECACHE& sizes, int32_t linedef, int slots, bool selectedOnly,
                        const LDLOOKUP& table, bool markingMode);

}  // namespace tessaly
