/*
 * Fills a palette from built-in defaults, lays the user's stored colours over them and writes the
 * result back. One key table drives both directions, so a row's position is also the palette
 * index, and loading and saving agree without any other mapping.
 */
#include "render/palette.h"

#include "foundation/config.h"

namespace tessaly {

// Rows must stay in the order of the CLR_ constants: row 4 supplies palette[4], CLR_LINE. Moving a
// row would attach its key and default to another colour.
const PALETTEKEY kPaletteKeys[kStoredPaletteEntries] = {
    {u"CLR_BACKGROUND", 0x000000},     {u"CLR_VERTEX", 0x0099FF},
    {u"CLR_VERTEXSELECTED", 0xFF3311}, {u"CLR_VERTEXHIGHLIGHT", 0xFF9900},
    {u"CLR_LINE", 0xFFFFFF},           {u"CLR_LINEDOUBLE", 0xAAAAAA},
    {u"CLR_LINESPECIAL", 0xAAFFAA},    {u"CLR_LINESPECIALDOUBLE", 0x80AA80},
    {u"CLR_LINESELECTED", 0xFF0000},   {u"CLR_LINEHIGHLIGHT", 0xFF9900},
    {u"CLR_SECTORTAG", 0xFFFF80},      {u"CLR_THINGUNKNOWN", 0x808080},
    {u"CLR_THINGSELECTED", 0xFF0000},  {u"CLR_THINGHIGHLIGHT", 0xFF9900},
    {u"CLR_GRID", 0x000036},           {u"CLR_GRID64", 0x00005E},
    {u"CLR_LINEBLOCKSOUND", 0x696798}, {u"CLR_MAPBOUNDARY", 0xFF0000},
    {u"CLR_AXES", 0x560073},           {u"CLR_ZEROHEIGHTLINE", 0x555555},
    {u"CLR_FOFSECTOR", 0xAAFFAA},      {u"CLR_TEXBROWSER", 0xFFFFFF},
    {u"CLR_LASSO", 0xFF9900},          {u"CLR_GYRE", 0xFFFF00},
};

PALETTE DefaultPalette() {
  PALETTE palette{};
  for (int32_t i = 0; i < kStoredPaletteEntries; ++i) palette[i] = kPaletteKeys[i].defaultColour;
  palette[CLR_BLACK] = 0;
  return palette;
}

void LoadUserPalette(PALETTE& palette, const CONFIG* section) {
  // Starting from the defaults overwrites whatever the caller's palette held, so a missing key
  // can't leave a colour from an earlier load.
  palette = DefaultPalette();
  if (!section) return;
  for (int32_t i = 0; i < kStoredPaletteEntries; ++i)
    if (ConfigNodeExists(section, kPaletteKeys[i].key))
      palette[i] = static_cast<uint32_t>(ConfigGetInteger(section, kPaletteKeys[i].key)) & 0xFFFFFFu;
}

void SaveUserPalette(const PALETTE& palette, CONFIG* section) {
  if (!section) return;
  for (int32_t i = 0; i < kStoredPaletteEntries; ++i)
    ConfigSetInteger(section, kPaletteKeys[i].key, static_cast<int32_t>(palette[i] & 0xFFFFFFu));
}

}  // namespace tessaly
