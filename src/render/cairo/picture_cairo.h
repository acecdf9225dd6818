// The Cairo sink of the plan view: draws a frame's primitive list into an image without any
// display, for pictures of maps (the command-line tool). It draws what the GL sink draws,
// with the same pixel placement and disc image, so the two pictures agree away from smoothed
// edges.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "render/glyphs.h"
#include "render/planview.h"
#include "render/primitives.h"

namespace tessaly {

struct MAP;

// An opaque picture: rows top-down, each pixel 0xFFRRGGBB.
struct PICTURE {
  int32_t width = 0, height = 0;
  std::vector<uint32_t> pixels;
  uint32_t At(int32_t x, int32_t y) const { return pixels[static_cast<size_t>(y) * width + x]; }
};

// The label glyphs rasterised by Cairo from DejaVu Sans (through fontconfig) at the label
// size, without antialiasing. Made once and kept.
const GLYPHSET& CairoLabelGlyphs();

// Draws the list as `view` sees it into a new view-sized picture. Empty for a view without size.
PICTURE DrawPrimitivesToPicture(const PRIMITIVELIST& list, const MAPVIEW& view, const GLYPHSET& glyphs);
// Builds and draws one frame of the map.
PICTURE RenderPlanView(const MAP& map, const REDRAWPARAMS& params);

// Writes the picture as a PNG file; empty on success, else what went wrong.
std::string WritePicturePng(const PICTURE& picture, const std::filesystem::path& path);

}  // namespace tessaly
