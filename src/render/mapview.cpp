/*
 * Keeps a view's zoom, corner and client size consistent and converts between client pixels and
 * map units. A fit goes through ZoomToRect, which either stores it for SetViewSize or runs
 * ApplyFit at once; ApplyFit sets the zoom and then the centre. The conversions read only the
 * corner and the zoom, so their results hold until either changes.
 */
#include "render/mapview.h"

#include <algorithm>
#include <cmath>

namespace tessaly {

namespace {

// The tighter side decides: a 200 x 100 rectangle in a 100 x 100 view is limited by its width and
// gets zoom 0.5 before the margin. A margin of 25 then scales that by 100/125 to 0.4; a negative
// margin counts as 0.
void ApplyFit(MAPVIEW& view, const MAPRECT& rect, int32_t marginPercent, const RENDEROPTIONS& options) {
  const double w = static_cast<double>(rect.right) - rect.left;
  const double h = static_cast<double>(rect.top) - rect.bottom;
  // A degenerate rectangle gives an infinite zoom, which SetZoom clamps to its largest.
  double zoom = h * view.width < w * view.height ? view.width / w : view.height / h;
  zoom *= 100.0 / (std::max(marginPercent, 0) + 100.0);
  SetZoom(view, zoom, options);
  const int64_t cx = (static_cast<int64_t>(rect.left) + rect.right) / 2;
  const int64_t cy = (static_cast<int64_t>(rect.top) + rect.bottom) / 2;
  // Centring divides by view.zoom, so it has to follow SetZoom.
  CentreViewAt(view, static_cast<double>(cx), static_cast<double>(cy));
}

double ClampMap(double v) { return std::clamp(v, -32768.0, 32767.0); }

}  // namespace

void SetZoom(MAPVIEW& view, double zoom, const RENDEROPTIONS& options) {
  // std::clamp would let a NaN through, so it is turned away before anything is written.
  if (std::isnan(zoom)) return;
  const float z = std::clamp(static_cast<float>(zoom), kMinZoom, kMaxZoom);
  view.zoom = z;
  // The small allowance keeps representation noise (0.1 is not exact) from rounding a whole
  // number of units up: at zoom 2 and size 5 the tick is 3 units, not 4.
  const double ticks = (1.0 / z + 0.1) * options.indicatorsize;
  view.indicatorLength = static_cast<int32_t>(std::ceil(ticks - 1e-6));
  view.vertexHalfSize = static_cast<float>(options.vertexsize) / std::sqrt(z);
  // The radius on screen stops growing at 32 pixels: 9 map units at zoom 1, 3.2 at zoom 10.
  view.thingRadius = std::min(std::ceil(8.0f * z) + 1.0f, 32.0f) / z;
}

void CentreViewAt(MAPVIEW& view, double x, double y) {
  view.left = static_cast<float>(x - view.width / (2.0 * view.zoom));
  view.top = static_cast<float>(y + view.height / (2.0 * view.zoom));
}

void ZoomToRect(MAPVIEW& view, const MAPRECT& rect, int32_t marginPercent, const RENDEROPTIONS& options) {
  if (view.width <= 0 || view.height <= 0) {
    view.fitPending = true;
    view.pendingRect = rect;
    view.pendingMargin = marginPercent;
    return;
  }
  view.fitPending = false;
  ApplyFit(view, rect, marginPercent, options);
}

bool SetViewSize(MAPVIEW& view, int32_t width, int32_t height, const RENDEROPTIONS& options) {
  if (width <= 0 || height <= 0) return false;
  width = std::min(width, kMaxViewSide);
  height = std::min(height, kMaxViewSide);
  // The comparison uses the clamped size, so repeating an oversized request does not ask for
  // another resize.
  if (width != view.width || height != view.height) view.resizePending = true;
  view.width = width;
  view.height = height;
  if (view.fitPending) {
    view.fitPending = false;
    ApplyFit(view, view.pendingRect, view.pendingMargin, options);
  }
  return true;
}

double MapToPixelX(const MAPVIEW& view, double x) { return (x - view.left) * view.zoom; }
double MapToPixelY(const MAPVIEW& view, double y) { return (view.top - y) * view.zoom; }
double PixelToMapX(const MAPVIEW& view, double px) { return px / view.zoom + view.left; }
double PixelToMapY(const MAPVIEW& view, double py) { return view.top - py / view.zoom; }

int32_t XMOUSE_WIN_TO_MAP(const MAPVIEW& view, double x) {
  // Adding 0.5 before the floor picks the nearest map unit, halves going up: 2.5 gives 3 and -2.5
  // gives -2. The clamp comes before the cast so that the value fits the integer.
  return static_cast<int32_t>(ClampMap(std::floor(x / view.zoom + view.left + 0.5)));
}
int32_t YMOUSE_WIN_TO_MAP(const MAPVIEW& view, double y) {
  return static_cast<int32_t>(ClampMap(std::floor(-y / view.zoom + view.top + 0.5)));
}
float XMOUSE_WIN_TO_MAP_FLOAT(const MAPVIEW& view, double x) {
  return static_cast<float>(ClampMap(x / view.zoom + view.left));
}
float YMOUSE_WIN_TO_MAP_FLOAT(const MAPVIEW& view, double y) {
  return static_cast<float>(ClampMap(-y / view.zoom + view.top));
}

}  // namespace tessaly
