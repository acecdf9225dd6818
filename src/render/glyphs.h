// Glyph records for the plan view's labels: one 1-bit bitmap per character 32 to 127, laid
// out as glBitmap takes it. The user interface rasterises them from a font (the render layer
// knows no font system); the GL sink turns them into display lists and the Cairo sink masks
// with them.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace tessaly {

constexpr int32_t kFirstGlyph = 32;
constexpr int32_t kLastGlyph = 127;
constexpr int32_t kGlyphCount = kLastGlyph - kFirstGlyph + 1;

// The height in pixels the labels' characters are rasterised at.
constexpr int32_t kLabelFontPixels = 9;

struct GLYPH {
  int32_t width = 0, height = 0;  // bitmap size in pixels
  // Where the pen position lies in the bitmap, from its lower-left corner: the bitmap's
  // lower-left pixel is drawn at (pen x - xorig, pen y - yorig), window y upwards.
  float xorig = 0, yorig = 0;
  float advance = 0;  // pen movement to the next character
  // Rows bottom-up, each (width + 7) / 8 bytes, the leftmost pixel in the most significant bit.
  std::vector<uint8_t> bits;

  bool Pixel(int32_t x, int32_t rowFromBottom) const {
    return (bits[static_cast<size_t>(rowFromBottom) * ((width + 7) / 8) + x / 8] >> (7 - x % 8)) & 1;
  }
};

struct GLYPHSET {
  std::array<GLYPH, kGlyphCount> glyphs;  // glyphs[c - kFirstGlyph] for character c

  const GLYPH& Of(char c) const { return glyphs[static_cast<unsigned char>(c) - kFirstGlyph]; }
  // The widest advance among the digits: what one digit of a length label takes.
  float DigitAdvance() const {
    float widest = 0;
    for (char c = '0'; c <= '9'; ++c)
      if (Of(c).advance > widest) widest = Of(c).advance;
    return widest;
  }
};

// A glyph from a rasterised character: `coverage` holds rows top-down of `width` bytes each
// (`stride` apart); a pixel is set where its coverage is at least half. The pen stood at
// column `penX` on the baseline `baseline` (rows above it are above the baseline). The bitmap is
// cut to the set pixels; a character without any (a space) keeps only its advance.
GLYPH GlyphFromCoverage(const uint8_t* coverage, int32_t width, int32_t height, int32_t stride, int32_t penX,
                        int32_t baseline, float advance);

// True for a character that has a glyph (32 to 127); others are skipped when drawing.
inline bool HasGlyph(char c) {
  const unsigned char u = static_cast<unsigned char>(c);
  return u >= kFirstGlyph && u <= kLastGlyph;
}

}  // namespace tessaly
