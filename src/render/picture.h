// The frame of a picture of a whole map: what a new map window shows with the editor's
// defaults (any-object mode, the 32-unit grid and the axes, the default colours), fitted to
// the map the way a window fits itself. The GL view's pictures and `tessaly-tool render` both
// start from it, so the two can be compared.
#pragma once

#include <cstdint>

#include "render/planview.h"

namespace tessaly {

struct MAP;

// The map's bounding rectangle widened symmetrically to at least 500 units, as a window fits
// the map (an empty map gives the 500-unit square around the origin).
MAPRECT MapFitRect(const MAP& map);

// A width x height frame (both clamped to 1..kMaxViewSide) of the whole map fitted with a 10
// per cent margin; `palette` may be null for the default colours.
REDRAWPARAMS WholeMapFrame(const MAP& map, int32_t width, int32_t height, const PALETTE* palette = nullptr);

}  // namespace tessaly
