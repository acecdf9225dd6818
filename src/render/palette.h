// The editor's colour palette for the plan view: 25 colours 0xRRGGBB. Entries 0 to 23 are
// stored in the editor configuration's "palette" section under the CLR_ keys of
// kPaletteKeys; entry 24 is always black and never stored. The palette is indexed only through
// these constants and that table, never by the order of the configuration's own default table,
// which keeps "CLR_LINEDRAG" (not a palette entry) among them.
#pragma once

#include <array>
#include <cstdint>

namespace tessaly {

struct CONFIG;

enum : int32_t {
  CLR_BACKGROUND = 0,
  CLR_VERTEX = 1,
  CLR_VERTEXSELECTED = 2,
  CLR_VERTEXHIGHLIGHT = 3,
  CLR_LINE = 4,
  CLR_LINEDOUBLE = 5,
  CLR_LINESPECIAL = 6,
  CLR_LINESPECIALDOUBLE = 7,
  CLR_LINESELECTED = 8,
  CLR_LINEHIGHLIGHT = 9,
  CLR_SECTORTAG = 10,
  CLR_THINGUNKNOWN = 11,
  CLR_THINGSELECTED = 12,
  CLR_THINGHIGHLIGHT = 13,
  CLR_GRID = 14,
  CLR_GRID64 = 15,
  CLR_LINEBLOCKSOUND = 16,
  CLR_MAPBOUNDARY = 17,
  CLR_AXES = 18,
  CLR_ZEROHEIGHTLINE = 19,
  CLR_FOFSECTOR = 20,
  CLR_TEXBROWSER = 21,
  CLR_LASSO = 22,
  CLR_GYRE = 23,
  CLR_BLACK = 24,
};
constexpr int32_t kStoredPaletteEntries = 24;
constexpr int32_t kPaletteEntries = 25;

using PALETTE = std::array<uint32_t, kPaletteEntries>;

struct PALETTEKEY {
  const char16_t* key;
  uint32_t defaultColour;  // what the editor configuration holds when it has no value
};
// Entries 0 to 23 in index order.
extern const PALETTEKEY kPaletteKeys[kStoredPaletteEntries];

// The default colours, entry 24 black.
PALETTE DefaultPalette();
// Entries 0 to 23 from `section` (the editor configuration's "palette"), each masked to 24
// bits; a missing key, or a null section, keeps the entry's default. Entry 24 becomes black.
void LoadUserPalette(PALETTE& palette, const CONFIG* section);
// Writes entries 0 to 23 into `section` under their keys (nothing for a null section).
void SaveUserPalette(const PALETTE& palette, CONFIG* section);

}  // namespace tessaly
