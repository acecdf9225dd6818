// Model settings for tests that need no real textures: F_SKY1 is the sky, every flat is
// 64 x 64 and every wall texture 64 x 128.
#pragma once

#include <optional>
#include <string_view>

#include "render/model3d.h"
#include "render/texture.h"

namespace tessaly::test {

inline MODELSETTINGS FixedTextureModelSettings() {
  MODELSETTINGS settings;
  settings.skyFlat = "F_SKY1";
  settings.textureSize = [](std::string_view, int kind) -> std::optional<TEXTURESIZE> {
    return kind == TEXTURE_FLAT ? TEXTURESIZE{64, 64} : TEXTURESIZE{64, 128};
  };
  return settings;
}

}  // namespace tessaly::test
