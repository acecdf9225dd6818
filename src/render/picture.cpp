/*
 * Sets up the view for a picture of a whole map: takes the map's bounds, widens narrow ones and
 * zooms a fresh view to them.
 */
#include "render/picture.h"

#include <algorithm>

#include "engine/editing.h"
#include "wad/map.h"

namespace tessaly {

MAPRECT MapFitRect(const MAP& map) {
  MAPRECT rect;
  GetMapRect(map, rect);
  if (rect.right - rect.left < 500) {
    // A map 100 units wide gets 400 >> 1 = 200 more on each side.
    const int32_t d = (500 - (rect.right - rect.left)) >> 1;
    rect.left -= d;
    rect.right += d;
  }
  return rect;
}

REDRAWPARAMS WholeMapFrame(const MAP& map, int32_t width, int32_t height, const PALETTE* palette) {
  REDRAWPARAMS params;
  params.editMode = EM_ANY;
  // Only the pointer is kept, so the palette must outlive the returned frame.
  params.palette = palette;
  const RENDEROPTIONS options{};
  MAPVIEW& view = params.view;
  SetZoom(view, 1, options);
  (void)SetViewSize(view, std::clamp(width, 1, kMaxViewSide), std::clamp(height, 1, kMaxViewSide), options);
  ZoomToRect(view, MapFitRect(map), 10, options);
  return params;
}

}  // namespace tessaly
