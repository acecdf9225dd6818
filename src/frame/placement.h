// Where the frame and its map windows go: the frame's stored rectangle and show state in
// the editor configuration ("window": "x", "y", "width", "height", "state"), a rectangle
// brought back onto the screens there are now, and the tiling of the map windows. Plain
// arithmetic; the frame applies it to its widgets.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "foundation/config.h"

namespace tessaly {

struct FRAMERECT {
  int32_t x = 0, y = 0, width = 0, height = 0;
  bool operator==(const FRAMERECT&) const = default;
};

// Show commands, with the values "state" is stored with.
enum : int32_t { SW_SHOWNORMAL = 1, SW_SHOWMINIMIZED = 2, SW_SHOWMAXIMIZED = 3 };

struct FRAMEPLACEMENT {
  std::optional<FRAMERECT> restored;  // the stored normal rectangle, when there is a usable one
  int32_t showCommand = SW_SHOWNORMAL;
};

// How the frame starts. With "rememberwindowpos" set and a "window" section: a request of
// SW_SHOWNORMAL becomes the stored "state" (a state other than minimised or maximised
// counts as normal, so a damaged file never starts the frame hidden), and the rectangle is
// used when all four of its keys exist and its size is positive. Otherwise the request as
// it is, without a rectangle.
FRAMEPLACEMENT StoredFramePlacement(const CONFIG* editorConfig, int32_t requestedShow);
// With "rememberwindowpos" set, stores the frame's normal rectangle and show state.
void StoreFramePlacement(CONFIG* editorConfig, const FRAMERECT& restored, int32_t state);

// The rectangle moved (and, if it must, shrunk) so that it lies wholly on one screen: the
// screen it overlaps most, else the one nearest to it. Unchanged without screens.
FRAMERECT ClampRectOntoScreens(const FRAMERECT& rect, const std::vector<FRAMERECT>& screens);

// Tiling `count` windows over the area. Horizontal tiling stacks them one above another,
// each as wide as the area; vertical tiling sets them side by side, each as high as the
// area. When a window would get less than `minimumSide` pixels across the stacking
// direction, further rows (or columns) are opened. The pieces cover the area exactly.
std::vector<FRAMERECT> TileRects(int32_t count, const FRAMERECT& area, bool horizontal,
                                 int32_t minimumSide = 100);

}  // namespace tessaly
