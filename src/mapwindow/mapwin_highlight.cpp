// What lies under the mouse, and where a position snaps to.
#include <cmath>
#include <limits>

#include "engine/mapobjgrid.h"
#include "engine/stitching.h"
#include "mapwindow/mapwin_mouse.h"

namespace tessaly {

namespace {

// Distances at which objects count as under the mouse, in pixels.
constexpr double kVertexWinsPixels = 4;  // a vertex this near hides linedefs and sectors
constexpr double kNearPixels = 16;       // anything farther is not highlighted (sectors aside)

void SetHighlightMarks(MAP& map, const MAPOBJREF& object, uint8_t value) {
  const int32_t i = object.index;
  switch (object.kind) {
    case OBJ_VERTEX:
      if (i >= 0 && i < map.iVertices) map.vertices[i].highlighted = value;
      break;
    case OBJ_LINEDEF:
      if (i >= 0 && i < map.iLinedefs) map.linedefs[i].highlighted = value;
      break;
    case OBJ_THING:
      if (i >= 0 && i < map.iThings) map.things[i].highlighted = value;
      break;
    case OBJ_SECTOR:
      // A sector shows through its linedefs. Clearing takes every linedef's mark, so a
      // sector whose linedefs changed since it was marked leaves nothing behind.
      for (int32_t l = 0; l < map.iLinedefs; ++l)
        if (!value)
          map.linedefs[l].highlighted = 0;
        else if (LinedefBelongsToSector(map, l, i))
          map.linedefs[l].highlighted = value;
      break;
    default:
      break;
  }
}

}  // namespace

namespace {

// The window's grid of vertices or linedefs for the mouse's queries, made again when the
// map has changed since it was made (a grid's answers are the full scan's).
const MOG* PointerGrid(MogPtr& grid, const MAP& map, bool linedefs) {
  if (!grid || !MOGIsCurrent(*grid, map)) grid = linedefs ? CreateLinedefMOG(map) : CreateVertexMOG(map);
  return grid.get();
}

}  // namespace

MAPOBJREF ChooseHighlight(MAPWINDATA& window, int32_t px, int32_t py) {
  const int32_t mode = window.editMode;
  if (px < 0 || py < 0 || !window.mouseInWindow || mode == EM_MOVE) return {};
  const MAP& map = *window.map;
  const int32_t x = XMOUSE_WIN_TO_MAP(window.view, px), y = YMOUSE_WIN_TO_MAP(window.view, py);
  const double zoom = window.view.zoom;

  bool lineCandidate = mode == EM_ANY || mode == EM_LINES;
  bool sectorCandidate = mode == EM_ANY || mode == EM_SECTORS;
  bool thingCandidate = mode == EM_ANY || mode == EM_THINGS;
  bool vertexCandidate = mode == EM_ANY || mode == EM_VERTICES;

  int32_t line = -1, dl = kNoLinedefDistance;
  if (lineCandidate || sectorCandidate) {
    line = NearestLinedef(map, PointerGrid(window.pointerLinedefGrid, map, true), x, y, &dl);
    if (line < 0) lineCandidate = sectorCandidate = false;
  }
  int32_t thing = -1, dt = kNoVertexDistance;
  if (thingCandidate) {
    thing = NearestThing(map, x, y, &dt);
    thingCandidate = thing >= 0;
  }
  int32_t vertex = -1, dv = kNoVertexDistance;
  if (vertexCandidate) {
    vertex = NearestVertex(map, PointerGrid(window.pointerVertexGrid, map, false), x, y, &dv);
    vertexCandidate = vertex >= 0;
  }

  if (vertexCandidate && dv * zoom <= kVertexWinsPixels) lineCandidate = sectorCandidate = false;
  // A linedef within reach hides the sector around it; only when none is does it matter
  // whether the mouse is inside a sector at all (the costly question, so asked last).
  if (lineCandidate && sectorCandidate && dl * zoom <= kNearPixels) sectorCandidate = false;
  int32_t sector = -1;
  if (sectorCandidate) {
    sector = IntersectSector(x, y, map);
    sectorCandidate = sector >= 0;
    if (sectorCandidate) lineCandidate = false;
  }

  // On equal distances a thing beats a vertex, which beats a linedef.
  MAPOBJREF best;
  double bestDistance = std::numeric_limits<double>::infinity();
  if (thingCandidate) {
    best = {OBJ_THING, thing};
    bestDistance = dt;
  }
  if (vertexCandidate && dv < bestDistance) {
    best = {OBJ_VERTEX, vertex};
    bestDistance = dv;
  }
  if (lineCandidate && dl < bestDistance) {
    best = {OBJ_LINEDEF, line};
    bestDistance = dl;
  }
  if (bestDistance * zoom > kNearPixels) best = {};
  if (sectorCandidate && (dl < bestDistance || best.kind == OBJ_NONE)) best = {OBJ_SECTOR, sector};
  return best;
}

bool UpdateHighlight(MAPWINDATA& window, int32_t x, int32_t y) {
  const MAPOBJREF best = ChooseHighlight(window, x, y);
  const MAPOBJREF& current = window.highlight;
  if (best.kind == current.kind && (best.kind == OBJ_NONE || best.index == current.index)) return false;
  SetHighlightMarks(*window.map, window.highlight, 0);
  SetHighlightMarks(*window.map, best, 1);
  window.highlight = best;
  RequestRedraw(window);
  NotifyInfoBar(window);
  return true;
}

void ClearHighlight(MAPWINDATA& window) {
  if (window.highlight.kind == OBJ_NONE) return;
  SetHighlightMarks(*window.map, window.highlight, 0);
  window.highlight = {};
  RequestRedraw(window);
  NotifyInfoBar(window);
}

void ClearHighlightBruteForce(MAPWINDATA& window) {
  MAP& map = *window.map;
  for (int32_t i = 0; i < map.iVertices; ++i) map.vertices[i].highlighted = 0;
  for (int32_t i = 0; i < map.iLinedefs; ++i) map.linedefs[i].highlighted = 0;
  for (int32_t i = 0; i < map.iThings; ++i) map.things[i].highlighted = 0;
  window.highlight = {};
}

void RefreshHighlight(MAPWINDATA& window) {
  const bool had = window.highlight.kind != OBJ_NONE;
  ClearHighlightBruteForce(window);
  if (had) RequestRedraw(window);
  if (window.operation == OP_NONE) UpdateHighlight(window, window.mouseX, window.mouseY);
}

void RequiredSnapping(const MAPWINDATA& window, uint8_t flags, int32_t& x, int32_t& y) {
  const MAP& map = *window.map;
  const MAPVIEW& view = window.view;
  const int32_t mx = x, my = y;  // the position before snapping
  int32_t rx = x, ry = y;

  // A drawing never snaps back onto the vertices it placed last: that would close it
  // on itself or lay a linedef back along the last one.
  int32_t last = -1, secondLast = -1;
  if (window.operation == OP_DRAW && window.drawing) {
    const std::vector<int32_t>& placed = window.drawop.vertices;
    if (!placed.empty()) last = placed.back();
    if (placed.size() >= 2) secondLast = placed[placed.size() - 2];
  }

  bool gridApplied = false;
  if (flags & SNAP_GRID) {
    Snap(rx, ry, std::max<int32_t>(1, view.gridX), std::max<int32_t>(1, view.gridY), view.gridOffsetX,
         view.gridOffsetY);
    gridApplied = true;
  }
  const double gridDistance = std::hypot(double(rx) - mx, double(ry) - my);
  // How much nearer than the grid point an object must be to win over it.
  const double margin = view.vertexSnapDistance / (3.0 * view.zoom);

  bool vertexWon = false;
  if (flags & SNAP_VERTICES) {
    const MOG* grid = nullptr;
    if (window.drawing && window.drawop.vertexGrid && MOGIsCurrent(*window.drawop.vertexGrid, map))
      grid = window.drawop.vertexGrid.get();
    int32_t distance = 0;
    const int32_t v = NearestConditionedVertex(map, grid, mx, my, &distance, VertexNotDragging, nullptr);
    if (v >= 0 && v != last && v != secondLast && distance <= view.vertexSnapDistance) {
      const int32_t vx = map.vertices[v].x, vy = map.vertices[v].y;
      const double vertexDistance = std::hypot(double(vx) - mx, double(vy) - my);
      if (!gridApplied || gridDistance > vertexDistance + margin) {
        rx = vx;
        ry = vy;
        vertexWon = true;
      }
    }
  }

  if (!vertexWon && (flags & SNAP_LINEDEFS)) {
    int32_t qx = 0, qy = 0;
    if (NearestPointOnSnappableLine(map, mx, my, qx, qy)) {
      const double e = std::hypot(double(qx) - mx, double(qy) - my);
      if (e <= view.lineSnapDistance && (!gridApplied || gridDistance > e + margin)) {
        rx = qx;
        ry = qy;
      }
    }
  }
  x = rx;
  y = ry;
}

uint8_t InsertionSnapFlags(const MAPWINDATA& window) {
  return window.insertMode == INS_THING ? static_cast<uint8_t>(window.snapFlags & ~SNAP_LINEDEFS)
                                        : window.snapFlags;
}

void SnappedMousePosition(const MAPWINDATA& window, uint8_t flags, int32_t& x, int32_t& y) {
  x = MouseMapX(window);
  y = MouseMapY(window);
  RequiredSnapping(window, flags, x, y);
}

}  // namespace tessaly
