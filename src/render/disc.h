// The soft disc that things are drawn with: opaque to 29/32 of the radius, fading to clear at
// 31/32. Both sinks draw from this one image, so their things look alike.
#pragma once

#include <array>
#include <cmath>
#include <cstdint>

namespace tessaly {

constexpr int32_t kDiscSide = 64;

// Opacity of texel (x, y), 0 to 255; rows top-down.
inline std::array<uint8_t, kDiscSide * kDiscSide> ThingDiscAlpha() {
  std::array<uint8_t, kDiscSide * kDiscSide> alpha{};
  const double centre = kDiscSide / 2.0, inner = centre * 29 / 32, outer = centre * 31 / 32;
  for (int32_t y = 0; y < kDiscSide; ++y)
    for (int32_t x = 0; x < kDiscSide; ++x) {
      const double d = std::hypot(x + 0.5 - centre, y + 0.5 - centre);
      const double a = d <= inner ? 1.0 : d >= outer ? 0.0 : (outer - d) / (outer - inner);
      alpha[static_cast<size_t>(y) * kDiscSide + x] = static_cast<uint8_t>(std::lround(a * 255));
    }
  return alpha;
}

}  // namespace tessaly
