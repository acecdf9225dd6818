// The view of one map window: which part of the map it shows, at what zoom, and the on-screen
// sizes that follow from the zoom. Map y grows upwards and screen y downwards; `left` and `top`
// are the map coordinates of the client area's upper-left corner, and a map point (x, y) lies
// at pixel ((x - left) * zoom, (top - y) * zoom).
//
// Invariants: only SetZoom writes `zoom`, which stays in kMinZoom..kMaxZoom, and it derives the
// three sizes from it in the same call; `width` and `height` are either both 0 (no size yet) or
// both positive, and only SetViewSize changes them. A fit asked for before the first real size
// is kept and applied when that size arrives, so a window never fits itself to a 0 x 0 client.
#pragma once

#include <cstdint>

#include "config/options.h"
#include "engine/editing.h"

namespace tessaly {

constexpr float kMinZoom = 0.01f;
constexpr float kMaxZoom = 100.0f;
// Largest client width or height the view takes; a bigger one is clamped to it.
constexpr int32_t kMaxViewSide = 32767;

struct MAPVIEW {
  int32_t projection = 0;                    // 0 plan view, 1 isometric view
  int32_t lastProjection = 0;                // the projection of the previous paint
  int32_t width = 0, height = 0;             // client size in device pixels; 0 until the first real size
  float left = 0, top = 0;                   // map coordinates of the upper-left corner
  float zoom = 1;                            // pixels per map unit
  int32_t indicatorLength = 0;               // a linedef's front tick, map units
  float vertexHalfSize = 0;                  // map units
  float thingRadius = 0;                     // map units
  uint16_t gridX = 32, gridY = 32;           // grid spacing; 0 counts as 1
  int16_t gridOffsetX = 0, gridOffsetY = 0;  // grid lines and snap points lie at offset + k * spacing
  bool showGrid = true, showGrid64 = false, showAxes = true;
  int32_t vertexSnapDistance = 8, lineSnapDistance = 6;  // map units
  uint32_t lineColourFlags = 3;                          // LCF_* below
  int32_t isoOffsetX = 0, isoOffsetY = 0;                // moved by the scroll keys in the isometric view
  bool resizePending = false;  // size or projection changed since the last paint set up GL

  // A fit asked for while the view had no size.
  bool fitPending = false;
  MAPRECT pendingRect;
  int32_t pendingMargin = 0;
};

// Line colour flags (the window's "linecolourflags" plus the tag bits added per frame).
constexpr uint32_t LCF_ZEROHEIGHTCOLOUR = 0x01;  // equal floors and ceilings: CLR_ZEROHEIGHTLINE
constexpr uint32_t LCF_CLOSEDASSOLID = 0x02;     // a side with floor = ceiling: drawn one-sided
constexpr uint32_t LCF_TAGBOTH = 0x08;           // tag highlighting tests line and sector tags
constexpr uint32_t LCF_TAGSECTORS = 0x40;        // a line whose front or back sector has the tag
constexpr uint32_t LCF_TAGLINES = 0x80;          // a line whose own tag is the tag

// Stores the zoom, clamped to kMinZoom..kMaxZoom (NaN leaves the view unchanged), and derives
// indicator length = ceil((1/z + 0.1) * indicatorsize), vertex half size = vertexsize / sqrt(z)
// and thing radius = min(ceil(8z) + 1, 32) / z.
void SetZoom(MAPVIEW& view, double zoom, const RENDEROPTIONS& options);

// Puts the map point (x, y) at the centre of the client area.
void CentreViewAt(MAPVIEW& view, double x, double y);

// Fits the rectangle (top is the larger y) into the client area with `marginPercent` per cent
// to spare and centres on it (integer halving). Before the view has a size the fit is only
// remembered, and SetViewSize applies it.
void ZoomToRect(MAPVIEW& view, const MAPRECT& rect, int32_t marginPercent, const RENDEROPTIONS& options);

// Takes a new client size in device pixels. A width or height of 0 or less is refused (false,
// the view unchanged); more than kMaxViewSide is clamped. The first accepted size applies a
// pending fit. Sets resizePending when the size changed.
bool SetViewSize(MAPVIEW& view, int32_t width, int32_t height, const RENDEROPTIONS& options);

// Map coordinates of the view's right and bottom edges.
inline double ViewRight(const MAPVIEW& view) {
  return view.left + view.width / static_cast<double>(view.zoom);
}
inline double ViewBottom(const MAPVIEW& view) {
  return view.top - view.height / static_cast<double>(view.zoom);
}

// Map to client pixels and back, unrounded.
double MapToPixelX(const MAPVIEW& view, double x);
double MapToPixelY(const MAPVIEW& view, double y);
double PixelToMapX(const MAPVIEW& view, double px);
double PixelToMapY(const MAPVIEW& view, double py);

// The map point under a mouse position in client pixels: floor(x / zoom + left + 0.5) and
// floor(-y / zoom + top + 0.5), clamped to -32768..32767; the _FLOAT forms unrounded, clamped
// to -32768.0..32767.0.
int32_t XMOUSE_WIN_TO_MAP(const MAPVIEW& view, double x);
int32_t YMOUSE_WIN_TO_MAP(const MAPVIEW& view, double y);
float XMOUSE_WIN_TO_MAP_FLOAT(const MAPVIEW& view, double x);
float YMOUSE_WIN_TO_MAP_FLOAT(const MAPVIEW& view, double y);

}  // namespace tessaly
