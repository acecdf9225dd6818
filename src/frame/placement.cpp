/*
 * Turns stored configuration values, screen rectangles and window counts into rectangles. A stored
 * placement is read only when remembering is switched on and is checked before use; storing writes
 * the same keys back. Reading does not look at the screens, so a rectangle from an earlier monitor
 * layout has to go through the clamping step separately. Tiling splits an area first into lines
 * and then into windows within each line.
 */
#include "frame/placement.h"

#include <algorithm>
#include <cstdlib>
#include <limits>

namespace tessaly {

namespace {

bool RememberWindowPos(const CONFIG* editorConfig) {
  return ConfigGetInteger(editorConfig, u"rememberwindowpos") != 0;
}

// Edges are added in 64 bits because x plus width can exceed the 32-bit range. Rectangles that
// merely touch give 0, so they do not count as overlapping.
int64_t OverlapArea(const FRAMERECT& a, const FRAMERECT& b) {
  const int64_t left = std::max<int64_t>(a.x, b.x),
                right = std::min<int64_t>(int64_t(a.x) + a.width, int64_t(b.x) + b.width);
  const int64_t top = std::max<int64_t>(a.y, b.y),
                bottom = std::min<int64_t>(int64_t(a.y) + a.height, int64_t(b.y) + b.height);
  return right > left && bottom > top ? (right - left) * (bottom - top) : 0;
}

// Distance from the point to the rectangle (0 inside), squared.
int64_t DistanceSquared(int64_t px, int64_t py, const FRAMERECT& r) {
  // A point at x 2000 beside a screen spanning 0 to 1920 gives 80; one on either edge gives 0. The
  // square is enough for comparing distances and needs no root.
  const int64_t dx = px < r.x ? r.x - px : (px > int64_t(r.x) + r.width ? px - (int64_t(r.x) + r.width) : 0);
  const int64_t dy =
      py < r.y ? r.y - py : (py > int64_t(r.y) + r.height ? py - (int64_t(r.y) + r.height) : 0);
  return dx * dx + dy * dy;
}

// `count` pieces of `length` starting at `start`; the last takes what division leaves.
std::vector<std::pair<int32_t, int32_t>> Split(int32_t start, int32_t length, int32_t count) {
  std::vector<std::pair<int32_t, int32_t>> pieces;
  // A length of 100 in 3 pieces gives 33, 33 and 34. The count must be at least 1, which TileRects
  // ensures for lines and for windows in a line.
  const int32_t step = length / count;
  for (int32_t i = 0; i < count; ++i) {
    const int32_t from = start + i * step;
    pieces.emplace_back(from, i + 1 == count ? start + length - from : step);
  }
  return pieces;
}

}  // namespace

FRAMEPLACEMENT StoredFramePlacement(const CONFIG* editorConfig, int32_t requestedShow) {
  FRAMEPLACEMENT placement;
  placement.showCommand = requestedShow;
  const CONFIG* window = ConfigGetSubsection(editorConfig, u"window");
  if (!RememberWindowPos(editorConfig) || !window) return placement;
  // Only a plain normal request yields to the stored state; a request to start minimised or
  // maximised wins over it.
  if (requestedShow == SW_SHOWNORMAL && ConfigNodeExists(window, u"state")) {
    const int32_t state = ConfigGetInteger(window, u"state");
    placement.showCommand = state == SW_SHOWMINIMIZED || state == SW_SHOWMAXIMIZED ? state : SW_SHOWNORMAL;
  }
  // One missing key drops the whole rectangle, but the show command already taken from the state
  // is kept.
  for (const char16_t* key : {u"x", u"y", u"width", u"height"})
    if (!ConfigNodeExists(window, key)) return placement;
  FRAMERECT rect{ConfigGetInteger(window, u"x"), ConfigGetInteger(window, u"y"),
                 ConfigGetInteger(window, u"width"), ConfigGetInteger(window, u"height")};
  if (rect.width > 0 && rect.height > 0) placement.restored = rect;
  return placement;
}

void StoreFramePlacement(CONFIG* editorConfig, const FRAMERECT& restored, int32_t state) {
  if (!RememberWindowPos(editorConfig)) return;
  // Creates the section on the first save; without it StoredFramePlacement would return the bare
  // request.
  CONFIG* window = ConfigGetOrAddSubsection(editorConfig, u"window");
  ConfigSetInteger(window, u"x", restored.x);
  ConfigSetInteger(window, u"y", restored.y);
  ConfigSetInteger(window, u"width", restored.width);
  ConfigSetInteger(window, u"height", restored.height);
  ConfigSetInteger(window, u"state", state);
}

FRAMERECT ClampRectOntoScreens(const FRAMERECT& rect, const std::vector<FRAMERECT>& screens) {
  if (screens.empty()) return rect;
  const FRAMERECT* best = nullptr;
  int64_t bestOverlap = 0;
  for (const FRAMERECT& screen : screens) {
    const int64_t overlap = OverlapArea(rect, screen);
    // The strict comparison keeps the earlier screen on a tie and leaves best null when nothing
    // overlaps, which leads to the distance search below.
    if (overlap > bestOverlap) bestOverlap = overlap, best = &screen;
  }
  if (!best) {
    const int64_t cx = int64_t(rect.x) + rect.width / 2, cy = int64_t(rect.y) + rect.height / 2;
    int64_t nearest = std::numeric_limits<int64_t>::max();
    for (const FRAMERECT& screen : screens) {
      const int64_t d = DistanceSquared(cx, cy, screen);
      if (d < nearest) nearest = d, best = &screen;
    }
  }
  FRAMERECT result = rect;
  // The size is fitted before the position because the limits below use the fitted size. With a
  // screen from 0 to 1920, a rectangle at x 1800 and 400 wide keeps its width and moves to x 1520.
  result.width = std::clamp(rect.width, 1, std::max(best->width, 1));
  result.height = std::clamp(rect.height, 1, std::max(best->height, 1));
  result.x = std::clamp<int64_t>(rect.x, best->x, int64_t(best->x) + best->width - result.width);
  result.y = std::clamp<int64_t>(rect.y, best->y, int64_t(best->y) + best->height - result.height);
  return result;
}

std::vector<FRAMERECT> TileRects(int32_t count, const FRAMERECT& area, bool horizontal, int32_t minimumSide) {
  std::vector<FRAMERECT> rects;
  if (count <= 0 || area.width <= 0 || area.height <= 0) return rects;
  // Stacking runs along y for horizontal tiling, along x for vertical tiling.
  const int32_t along = horizontal ? area.height : area.width;
  const int32_t across = horizontal ? area.width : area.height;
  // At least one window goes in a line even when the area is shorter than minimumSide, so the
  // minimum is a wish and not a guarantee.
  const int32_t perLine = std::clamp(along / std::max(minimumSide, 1), 1, count);
  const int32_t lines = (count + perLine - 1) / perLine;
  const auto linePieces = Split(horizontal ? area.x : area.y, across, lines);
  int32_t left = count;
  for (int32_t line = 0; line < lines; ++line) {
    // Shares the remaining windows over the remaining lines, rounding up, so earlier lines take
    // the extra ones. Five windows stacked in a height of 350 with a minimum of 100 allow 3 per
    // line, hence 2 lines: the first takes 3 and the second takes 2.
    const int32_t inLine = (left + (lines - line) - 1) / (lines - line);
    left -= inLine;
    for (const auto& [from, length] : Split(horizontal ? area.y : area.x, along, inLine)) {
      const auto& [lineFrom, lineLength] = linePieces[line];
      rects.push_back(horizontal ? FRAMERECT{lineFrom, from, lineLength, length}
                                 : FRAMERECT{from, lineFrom, length, lineLength});
    }
  }
  return rects;
}

}  // namespace tessaly
