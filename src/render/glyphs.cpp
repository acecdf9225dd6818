/*
 * Turns one rasterised character into a packed 1-bit glyph: a first pass finds the box of covered
 * pixels, a second copies that box bottom-up.
 */
#include "render/glyphs.h"

#include <algorithm>

namespace tessaly {

GLYPH GlyphFromCoverage(const uint8_t* coverage, int32_t width, int32_t height, int32_t stride, int32_t penX,
                        int32_t baseline, float advance) {
  GLYPH glyph;
  glyph.advance = advance;
  int32_t x0 = width, x1 = -1, y0 = height, y1 = -1;
  for (int32_t y = 0; y < height; ++y)
    for (int32_t x = 0; x < width; ++x)
      if (coverage[static_cast<size_t>(y) * stride + x] >= 128) {
        x0 = std::min(x0, x);
        x1 = std::max(x1, x);
        y0 = std::min(y0, y);
        y1 = std::max(y1, y);
      }
  // x1 is still -1 when no pixel reached 128, so a space returns with zero size and no bits.
  if (x1 < 0) return glyph;
  glyph.width = x1 - x0 + 1;
  glyph.height = y1 - y0 + 1;
  glyph.xorig = static_cast<float>(penX - x0);
  // With baseline 9 and lowest set row 10, yorig is 2: rows 9 and 10 hang below the pen.
  glyph.yorig = static_cast<float>(y1 - baseline + 1);
  const int32_t rowBytes = (glyph.width + 7) / 8;
  glyph.bits.assign(static_cast<size_t>(rowBytes) * glyph.height, 0);
  for (int32_t k = 0; k < glyph.height; ++k) {
    const int32_t y = y1 - k;  // bottom-up
    for (int32_t i = 0; i < glyph.width; ++i)
      if (coverage[static_cast<size_t>(y) * stride + x0 + i] >= 128)
        glyph.bits[static_cast<size_t>(k) * rowBytes + i / 8] |= static_cast<uint8_t>(0x80 >> (i % 8));
  }
  return glyph;
}

}  // namespace tessaly
