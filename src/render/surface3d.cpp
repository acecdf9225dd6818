/*
 * Gives each distinct pair of kind and name one stable index into the model's texture list, asking
 * the look-up only the first time.
 */
#include "render/surface3d.h"

#include "wad/texture_names.h"

namespace tessaly {

int32_t ModelTexture(MODELTEXTURES& textures, const TextureSizeLookup& lookup, std::string_view name,
                     int kind) {
  if (!IsBonaFideTextureA(name) || !lookup) return -1;
  // Starting from -1 leaves a miss remembered when the size test below fails.
  auto [it, added] = textures.known.try_emplace({kind, std::string(name)}, -1);
  if (!added) return it->second;
  const std::optional<TEXTURESIZE> size = lookup(name, kind);
  if (size && size->width > 0 && size->height > 0) {
    it->second = static_cast<int32_t>(textures.list.size());
    textures.list.push_back({std::string(name), kind, *size});
  }
  return it->second;
}

}  // namespace tessaly
