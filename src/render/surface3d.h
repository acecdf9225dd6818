// The surfaces of the isometric model and the textures they use.
//
// Texture coordinates. u runs along a texture's columns in texture widths, v down its
// rows in texture heights: v = 0 is the top edge of row 0, the way the core's decoded
// pictures are stored (rows top-down). A wall's v grows from its top towards its bottom;
// a flat's v grows towards smaller map y, so a flat's top row faces north, as in the
// game. A sink that uploads the rows as stored, row 0 at texture coordinate 0, draws
// everything upright.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tessaly {

enum : uint16_t {
  SURFACE_DRAW = 0x1,     // draw this surface
  SURFACE_CLAMP_V = 0x2,  // clamp the texture vertically instead of repeating it
};

struct SURFACEVERTEX {
  float x = 0, y = 0, z = 0, u = 0, v = 0;
};

// One textured convex quad.
struct SURFACE3D {
  int32_t texture = -1;  // into MAPSURFACES::textures; -1 untextured
  uint16_t flags = 0;
  std::array<SURFACEVERTEX, 4> vertices{};
};

// The true size of a texture, before any rounding of its decoded image.
struct TEXTURESIZE {
  uint16_t width = 0, height = 0;
};

// The size of the named wall texture (kind TEXTURE_WALL) or flat (TEXTURE_FLAT), none when
// the wads do not have it.
using TextureSizeLookup = std::function<std::optional<TEXTURESIZE>(std::string_view name, int kind)>;

// A texture the model uses, by name and kind; the sink finds the picture for it.
struct MODELTEXTURE {
  std::string name;
  int kind = 0;
  TEXTURESIZE size;
};

// The model's textures with the answers already given (misses too).
struct MODELTEXTURES {
  std::vector<MODELTEXTURE> list;
  std::map<std::pair<int, std::string>, int32_t> known;
};

// The model's texture for the name: -1 when the name is no texture name
// (IsBonaFideTextureA), the look-up is missing or does not know it, or a side is 0.
int32_t ModelTexture(MODELTEXTURES& textures, const TextureSizeLookup& lookup, std::string_view name,
                     int kind);

}  // namespace tessaly
