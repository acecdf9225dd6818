// The texts of the frame's ten status-bar parts for a map window (the SBP_* bits of
// mapwin.h name them). Every part but the game's name starts with a tab, which centres
// it; each holds at most 255 characters.
//
//   0 the mode ("\tAny-object mode"; move mode shows the mode it returns to)
//   1-5 the counts of sectors, linedefs, sidedefs, vertices and things ("\t12 sectors")
//   6 the grid ("\tGrid: 32", or "\tGrid: (32, 64)" when the spacings differ)
//   7 the zoom in per cent, rounded ("\tZoom: 150%")
//   8 the map point under the mouse while it is in the window ("\t(-96, 1024)"), else ""
//   9 the game configuration's "game"
#pragma once

#include <cstdint>
#include <string>

#include "mapwindow/mapwin.h"

namespace tessaly {

constexpr int kStatusBarParts = 10;
constexpr uint32_t SBP_ALL = (1u << kStatusBarParts) - 1;

// The text of one part (0 .. 9); empty for any other number.
std::u16string StatusBarPartText(const MAPWINDATA& window, int part);
// The string-table number of a mode's name (11 to 15).
int ModeStringNumber(int32_t mode);

}  // namespace tessaly
