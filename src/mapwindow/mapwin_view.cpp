/*
 * Changes which part of the map a window shows, by zooming, fitting a rectangle or scrolling, and
 * does the periodic work that turns redraw requests into repaints. The view's left and top are map
 * coordinates with y growing upwards, while the mouse is in pixels with y growing downwards, which
 * is why vertical changes carry the opposite sign to horizontal ones. MapWindowTick runs the two
 * scroll steps on copies of the mouse position, stores the shifted result, and repaints last.
 */
#include "mapwindow/mapwin_view.h"

#include <algorithm>
#include <bit>

#include "mapwindow/mapwin_mouse.h"
#include "mapwindow/mapwin_selection.h"

namespace tessaly {

namespace {

// Pixels a tick for a mouse `past` pixels beyond a limit: floor(log2 past) + 1.
int32_t EdgeStep(int32_t past) { return static_cast<int32_t>(std::bit_width(static_cast<uint32_t>(past))); }

}  // namespace

void ZoomMapWindow(MAPWINDATA& window, bool zoomIn) {
  MAPVIEW& view = window.view;
  // A negative zoomspeed counts as 0, which leaves the zoom as it is; 100 gives a factor of 1.1.
  const double factor = 1.0 + std::max(0, window.settings.zoomspeed) / 1000.0;
  const double oldZoom = view.zoom;
  // Rounded to float before use, so the shift of left and top and the call to SetZoom work from
  // the same value.
  const double newZoom = static_cast<float>(
      std::clamp(zoomIn ? oldZoom * factor : oldZoom / factor, double(kMinZoom), double(kMaxZoom)));
  // The map point under the mouse (or at the centre) stays where it is.
  double rx = 0.5, ry = 0.5;
  if (window.settings.zoommouse && window.mouseInWindow && view.width > 0 && view.height > 0) {
    rx = window.mouseX / double(view.width);
    ry = window.mouseY / double(view.height);
  }
  // The change in visible width is shared out by the mouse's relative position. With 800 pixels,
  // zoom 1 to 2 and rx 0.5, the width falls from 800 to 400 units and left grows by 200, so the
  // centre, once left + 400, is now the new left + 200, the same point.
  view.left -= static_cast<float>((view.width / newZoom - view.width / oldZoom) * rx);
  view.top += static_cast<float>((view.height / newZoom - view.height / oldZoom) * ry);
  SetZoom(view, newZoom, window.settings.render);
  if (window.operation == OP_NONE) UpdateHighlight(window, window.mouseX, window.mouseY);
  RequestRedraw(window);
  NotifyStatusBar(window, SBP_ZOOM);
}

MAPRECT WidenForFit(MAPRECT rect) {
  const int64_t width = static_cast<int64_t>(rect.right) - rect.left;
  if (width < kMinFitWidth) {
    // The shift drops an odd remainder: a width of 101 lacks 399, gains 199 on each side and ends
    // at 499.
    const int32_t d = static_cast<int32_t>((kMinFitWidth - width) >> 1);
    rect.left -= d;
    rect.right += d;
  }
  return rect;
}

bool ResetMapView(MAPWINDATA& window, ResetWhat what) {
  MAPRECT rect;
  if (what == ResetWhat::Map) {
    GetMapRect(*window.map, rect);
  } else {
    CancelCurrentOperation(window);
    // The auxiliary lists are borrowed only for measuring. The rectangle is read from them before
    // they are emptied, and they are emptied on both ways out.
    CreateAuxiliarySelection(window);
    const bool empty = window.aux.vertices.count() == 0 && window.aux.things.count() == 0;
    if (!empty) GetSelectionRect(*window.map, window.aux, rect);
    CleanAuxiliarySelection(window);
    if (empty) return false;
  }
  ZoomToRect(window.view, WidenForFit(rect), kFitMarginPercent, window.settings.render);
  UpdateHighlight(window, window.mouseX, window.mouseY);
  RequestRedraw(window);
  NotifyStatusBar(window, SBP_ZOOM);
  return true;
}

bool OperationScrollsAtEdge(int32_t operation) {
  switch (operation) {
    case OP_DRAG:
    case OP_DRAW:
    case OP_SELECTRECT:
    case OP_PASTE:
    case OP_ROTATETOMOUSE:
    case OP_INSERT:
      return true;
    default:
      return false;
  }
}

bool EdgeScrollStep(MAPWINDATA& window, int32_t& mx, int32_t& my) {
  MAPVIEW& view = window.view;
  const int32_t w = view.width, h = view.height;
  if (w <= 0 || h <= 0) return false;
  EDGESCROLLLIMITS& e = window.edgeScroll;
  // The left limit can only rise, up to the margin: from 5, a mouse at 20 makes it 20 and a mouse
  // at 50 makes it 32. A limit that starts below the margin therefore causes no scrolling until
  // the mouse turns back outwards.
  e.left = std::min(std::max(e.left, mx), kEdgeScrollMargin);
  e.right = std::min(e.right, mx);
  // The right side mirrors this: in a window 800 wide the limit comes to rest at 767, so pixel 768
  // is the first that scrolls.
  if (e.right < w - kEdgeScrollMargin) e.right = w - kEdgeScrollMargin - 1;
  e.top = std::min(std::max(e.top, my), kEdgeScrollMargin);
  e.bottom = std::min(e.bottom, my);
  if (e.bottom < h - kEdgeScrollMargin) e.bottom = h - kEdgeScrollMargin - 1;

  const double zoom = view.zoom;
  bool moved = false;
  if (mx < e.left) {
    // With the limit at 32 and the mouse at 0, the step is 6 pixels, which at zoom 2 moves the
    // view by 3 map units.
    const int32_t n = EdgeStep(e.left - mx);
    view.left -= static_cast<float>(n / zoom);
    mx += n;
    moved = true;
  } else if (mx > e.right) {
    const int32_t n = EdgeStep(mx - e.right);
    view.left += static_cast<float>(n / zoom);
    mx -= n;
    moved = true;
  }
  if (my < e.top) {
    const int32_t n = EdgeStep(e.top - my);
    view.top += static_cast<float>(n / zoom);
    my += n;
    moved = true;
  } else if (my > e.bottom) {
    const int32_t n = EdgeStep(my - e.bottom);
    view.top -= static_cast<float>(n / zoom);
    my -= n;
    moved = true;
  }
  return moved;
}

bool KeyScrollStep(MAPWINDATA& window, int32_t& mx, int32_t& my) {
  const uint8_t keys = window.keyScroll;
  if (!keys) return false;
  MAPVIEW& view = window.view;
  const int32_t s = window.settings.scrollspeed;
  // The plan view moves by pixels, the isometric view by map units.
  const bool plan = view.projection == 0;
  const double step = plan ? s / static_cast<double>(view.zoom) : s;
  // Each key is tested on its own, so two keys scroll diagonally and opposite keys cancel out,
  // though the result is still true.
  if (keys & KSF_UP) {
    view.top += static_cast<float>(step);
    if (!plan) view.isoOffsetY += s;
    my += s;
  }
  if (keys & KSF_DOWN) {
    view.top -= static_cast<float>(step);
    if (!plan) view.isoOffsetY -= s;
    my -= s;
  }
  if (keys & KSF_LEFT) {
    view.left -= static_cast<float>(step);
    if (!plan) view.isoOffsetX -= s;
    mx -= s;
  }
  if (keys & KSF_RIGHT) {
    view.left += static_cast<float>(step);
    if (!plan) view.isoOffsetX += s;
    mx += s;
  }
  return true;
}

void ClampViewToMapRange(MAPVIEW& view) {
  // At the lower bound the window's right edge lies at -32768, at the upper its left edge at
  // 32767. A window 800 pixels wide at zoom 0.5 shows 1600 units, so left may go down to -34368.
  view.left = std::clamp(view.left, -32768.0f - view.width / view.zoom, 32767.0f);
  // Here the lower bound puts the top edge at -32768 and the upper one puts the bottom edge at
  // 32767.
  view.top = std::clamp(view.top, -32768.0f, 32767.0f + view.height / view.zoom);
}

void MapWindowTick(MAPWINDATA& window, int32_t cursorX, int32_t cursorY, bool modal) {
  bool scrolled = false;
  int32_t mx = window.mouseX, my = window.mouseY;
  if (!modal && window.mouseInWindow && OperationScrollsAtEdge(window.operation))
    scrolled = EdgeScrollStep(window, mx, my);
  // The key step stands first in the expression because || would skip it whenever the edge had
  // already scrolled.
  scrolled = KeyScrollStep(window, mx, my) || scrolled;
  if (scrolled) {
    window.mouseX = ClampToInt16(mx);
    window.mouseY = ClampToInt16(my);
    if (window.mouseInWindow) MouseMove(window, cursorX, cursorY);
    RequestRedraw(window);
  }
  if (!window.redrawRequested) return;
  ClampViewToMapRange(window.view);
  if (window.hooks.repaint) window.hooks.repaint();
  window.redrawRequested = false;
}

}  // namespace tessaly
