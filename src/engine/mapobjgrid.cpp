#include "engine/mapobjgrid.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>

#if defined(__SSE2__) && !defined(TESSALY_SCALAR_GRID_SCAN)
#include <emmintrin.h>
#endif

#include "engine/marks.h"

namespace tessaly {

namespace {

// Raw element access: these sit in every scan, where unique_ptr's operator[] costs a
// call per use in unoptimised builds.
const VERTEX& V1(const MAP& map, int32_t linedef) {
  return map.vertices.get()[map.linedefs.get()[linedef].v1];
}
const VERTEX& V2(const MAP& map, int32_t linedef) {
  return map.vertices.get()[map.linedefs.get()[linedef].v2];
}

int32_t TruncatedDistance(double dx, double dy) { return static_cast<int32_t>(std::sqrt(dx * dx + dy * dy)); }

// The sector of the linedef's sidedef on `side`, or -1 when the side has no sidedef
// or the sidedef names no existing sector.
int32_t SideSector(const MAP& map, int32_t linedef, int side) {
  const uint16_t sd = side == 0 ? map.linedefs[linedef].s1 : map.linedefs[linedef].s2;
  if (sd >= map.iSidedefs) return kHalfLineNoSidedef;
  const int32_t sector = map.sidedefs[sd].sector;
  return sector >= 0 && sector < map.iSectors ? sector : kHalfLineNoSidedef;
}

// The grid's cells seen as a continuous plane, optionally scaled (2 for doubled
// coordinates). Cell c covers [origin + c * w, origin + (c + 1) * w); the border cells
// reach on to infinity, so every point lies in exactly one cell.
struct Lattice {
  int64_t ox, oy, w, h;
  int32_t columns, rows;
};

Lattice LatticeOf(const MOG& grid, int64_t scale) {
  return Lattice{grid.originX * scale,    grid.originY * scale, grid.cellWidth * scale,
                 grid.cellHeight * scale, grid.columns,         grid.rows};
}

int32_t LatticeCell(int64_t v, int64_t origin, int64_t size, int32_t count) {
  // Floor division; below the origin it makes no difference after the clamp.
  int64_t d = v - origin;
  int64_t c = d >= 0 ? d / size : -((-d + size - 1) / size);
  return static_cast<int32_t>(std::clamp<int64_t>(c, 0, count - 1));
}

// One step of the walk along the line (x1, y1) -> (x2, y2), in lattice units.
bool LatticeStep(const Lattice& g, int64_t x1, int64_t y1, int64_t x2, int64_t y2, int32_t& column,
                 int32_t& row, double* distance, bool halfLine) {
  const int64_t dx = x2 - x1, dy = y2 - y1;
  bool stepX = false, stepY = false;
  int64_t nx = 0, ny = 0;  // distances along each axis to the boundary crossed next
  if (dx > 0 && column < g.columns - 1) {
    stepX = true;
    nx = g.ox + (column + 1) * g.w - x1;
  } else if (dx < 0 && column > 0) {
    stepX = true;
    nx = x1 - (g.ox + column * g.w);
  }
  if (dy > 0 && row < g.rows - 1) {
    stepY = true;
    ny = g.oy + (row + 1) * g.h - y1;
  } else if (dy < 0 && row > 0) {
    stepY = true;
    ny = y1 - (g.oy + row * g.h);
  }
  if (!stepX && !stepY) return false;
  const int64_t adx = dx < 0 ? -dx : dx, ady = dy < 0 ? -dy : dy;
  // The crossing parameters are nx / adx and ny / ady; compare them exactly.
  if (stepX && stepY) {
    const __int128 lhs = static_cast<__int128>(nx) * ady, rhs = static_cast<__int128>(ny) * adx;
    if (lhs < rhs)
      stepY = false;
    else if (rhs < lhs)
      stepX = false;
  }
  const int64_t num = stepX ? nx : ny, den = stepX ? adx : ady;
  if (!halfLine && num > den) return false;  // the segment ends first
  if (distance)
    *distance = static_cast<double>(num) / static_cast<double>(den) * std::hypot(double(dx), double(dy));
  if (stepX) column += dx > 0 ? 1 : -1;
  if (stepY) row += dy > 0 ? 1 : -1;
  return true;
}

// A lower bound, in truncated map units, on the distance from the point to anything
// inside the cell: the closed continuous cell, less a little slack for the rounding of
// the distances it is compared with.
constexpr double kBoundSlack = 0.01;

int32_t BoundFromDistance(double d) {
  d -= kBoundSlack;
  return d <= 0 ? 0 : static_cast<int32_t>(d);
}

struct CellBox {
  double left, bottom, right, top;
};

CellBox ContinuousCell(const MOG& g, int32_t c, int32_t r) {
  constexpr double kFar = 1e9;
  CellBox box;
  box.left = c == 0 ? -kFar : g.originX + double(c) * g.cellWidth;
  box.right = c == g.columns - 1 ? kFar : g.originX + double(c + 1) * g.cellWidth;
  box.bottom = r == 0 ? -kFar : g.originY + double(r) * g.cellHeight;
  box.top = r == g.rows - 1 ? kFar : g.originY + double(r + 1) * g.cellHeight;
  return box;
}

// Squared distance between integer points, exact for any 32-bit query point and
// 16-bit object position: each square stays below 2^63 and their sum below 2^64.
inline uint64_t SquaredDistance(int64_t dx, int64_t dy) {
  return static_cast<uint64_t>(dx * dx) + static_cast<uint64_t>(dy * dy);
}

// The exact integer square root: the truncated distance of a squared one.
uint64_t TruncatedSqrt(uint64_t n) {
  // Below 2^52 the double square root truncates to the exact root: short of the next
  // square k^2 it stays at least 1/(2k) below k, more than its rounding error.
  if (n < (uint64_t(1) << 52))
    return static_cast<uint64_t>(
        static_cast<int64_t>(std::sqrt(static_cast<double>(static_cast<int64_t>(n)))));
  uint64_t r = static_cast<uint64_t>(std::sqrt(static_cast<double>(n)));
  while (r * r > n) --r;
  while ((r + 1) * (r + 1) <= n) ++r;
  return r;
}

// The nearest vertex so far, compared by squared distance without square roots: with
// d the best truncated distance, a vertex at squared distance n is nearer when
// n < d^2 and as near when d^2 <= n < (d + 1)^2, where the lower index wins.
struct NearestVertexSoFar {
  int32_t index = -1;
  uint64_t distance = 0;
  uint64_t below = UINT64_MAX;  // d^2
  uint64_t reach = UINT64_MAX;  // (d + 1)^2: no vertex at or beyond it can win
  bool Beaten(uint64_t n, int32_t v) const { return n < below || (n < reach && v < index); }
  void Take(uint64_t n, int32_t v) {
    index = v;
    distance = TruncatedSqrt(n);
    below = distance * distance;
    reach = (distance + 1) * (distance + 1);
  }
  int32_t Distance() const {
    return distance > uint64_t(kNoVertexDistance) ? kNoVertexDistance : static_cast<int32_t>(distance);
  }
};

// Calls scan(c, r) on every cell that may hold a point at squared distance below
// reach() from (x, y), reading reach() afresh as the scans narrow it. The box of
// cells scanned starts as the point's own cell and grows by one column or row at a
// time on the side nearest to the point, so cells come roughly nearest first; it
// stops when everything outside the box is out of reach or the box covers the grid.
template <class Reach, class Scan>
void ScanCellsAroundPoint(const MOG& g, int32_t x, int32_t y, Reach reach, Scan scan) {
  const int64_t ox = g.originX, oy = g.originY, w = g.cellWidth, h = g.cellHeight;
  const int32_t c0 = LatticeCell(x, ox, w, g.columns), r0 = LatticeCell(y, oy, h, g.rows);
  // Distance along one axis from the point to a column (row), 0 for its own.
  auto columnDistance = [&](int32_t c) -> uint64_t {
    if (c < c0) return static_cast<uint64_t>(x - (ox + (c + 1) * w));
    return c > c0 ? static_cast<uint64_t>(ox + c * w - x) : 0;
  };
  auto rowDistance = [&](int32_t r) -> uint64_t {
    if (r < r0) return static_cast<uint64_t>(y - (oy + (r + 1) * h));
    return r > r0 ? static_cast<uint64_t>(oy + r * h - y) : 0;
  };
  if (reach() > 0) scan(c0, r0);
  constexpr uint64_t kNoSide = UINT64_MAX;
  int32_t left = c0, right = c0, bottom = r0, top = r0;
  for (;;) {
    const uint64_t dl = left > 0 ? columnDistance(left - 1) : kNoSide;
    const uint64_t dr = right < g.columns - 1 ? columnDistance(right + 1) : kNoSide;
    const uint64_t db = bottom > 0 ? rowDistance(bottom - 1) : kNoSide;
    const uint64_t dt = top < g.rows - 1 ? rowDistance(top + 1) : kNoSide;
    const uint64_t m = std::min(std::min(dl, dr), std::min(db, dt));
    if (m == kNoSide) return;
    const uint64_t m2 = m * m;
    if (m2 >= reach()) return;
    if (m == dl || m == dr) {
      const int32_t c = m == dl ? --left : ++right;
      for (int32_t r = bottom; r <= top; ++r) {
        const uint64_t e = rowDistance(r);
        if (m2 + e * e < reach()) scan(c, r);
      }
    } else {
      const int32_t r = m == db ? --bottom : ++top;
      for (int32_t c = left; c <= right; ++c) {
        const uint64_t e = columnDistance(c);
        if (m2 + e * e < reach()) scan(c, r);
      }
    }
  }
}

double PointBoxDistance(const CellBox& b, double x, double y) {
  const double dx = x < b.left ? b.left - x : (x > b.right ? x - b.right : 0.0);
  const double dy = y < b.bottom ? b.bottom - y : (y > b.top ? y - b.top : 0.0);
  return std::sqrt(dx * dx + dy * dy);
}

// True distance from a point to a segment (no clamping inside the ends).
double PointSegmentDistance(double x1, double y1, double x2, double y2, double px, double py) {
  const double dx = x2 - x1, dy = y2 - y1, len2 = dx * dx + dy * dy;
  double t = len2 > 0 ? ((px - x1) * dx + (py - y1) * dy) / len2 : 0.0;
  t = std::clamp(t, 0.0, 1.0);
  return std::hypot(px - (x1 + t * dx), py - (y1 + t * dy));
}

// Whether the segment meets the box (Liang-Barsky clipping).
bool SegmentMeetsBox(const CellBox& b, double x1, double y1, double x2, double y2) {
  double t0 = 0.0, t1 = 1.0;
  const double dx = x2 - x1, dy = y2 - y1;
  const double p[4] = {-dx, dx, -dy, dy};
  const double q[4] = {x1 - b.left, b.right - x1, y1 - b.bottom, b.top - y1};
  for (int i = 0; i < 4; ++i) {
    if (p[i] == 0) {
      if (q[i] < 0) return false;
    } else {
      const double t = q[i] / p[i];
      if (p[i] < 0)
        t0 = std::max(t0, t);
      else
        t1 = std::min(t1, t);
      if (t0 > t1) return false;
    }
  }
  return true;
}

double SegmentBoxDistance(const CellBox& b, double x1, double y1, double x2, double y2) {
  if (SegmentMeetsBox(b, x1, y1, x2, y2)) return 0.0;
  double d = std::min(PointBoxDistance(b, x1, y1), PointBoxDistance(b, x2, y2));
  const double cx[2] = {b.left, b.right}, cy[2] = {b.bottom, b.top};
  for (double x : cx)
    for (double y : cy) d = std::min(d, PointSegmentDistance(x1, y1, x2, y2, x, y));
  return d;
}

// The generic grid search. `mayHold(c, r, best)` is false only when nothing in cell
// (c, r) can lie within truncated distance `best`; `key(c, r)` is a lower bound of the
// distance to the cell that grows with it (mayHold is monotone in it);
// `search(c, r, best, bestIndex)` improves (best, bestIndex) from the objects of cell
// (c, r), preferring the lower index among equal distances.
//
// The box of cells within a growing reach of the source is searched, ring by ring,
// until something is found (or the box covers the grid: nothing passes). Then only
// cells within the best distance can still hold a nearer object or an equal one of
// lower index: the rest of that box is searched nearest cell first, stopping at the
// first cell that cannot hold anything near enough. The reach grows in map units,
// not cells, so that long thin cells do not make the rings run ahead along them.
template <class MayHold, class Key, class Search>
int32_t FindNearestObjectInMOG(const MOG& g, const MAPRECT& source, MayHold mayHold, Key key, Search search,
                               int32_t& best) {
  struct Box {
    int32_t c0, c1, r0, r1;
    bool Holds(int32_t c, int32_t r) const { return c >= c0 && c <= c1 && r >= r0 && r <= r1; }
  };
  // Clamping the source towards the grid only widens the boxes, and keeps them finite
  // and the divisions in 32 bits.
  auto clampCoord = [](int64_t v) { return static_cast<int32_t>(std::clamp<int64_t>(v, -65536, 65536)); };
  auto cellOf = [](int32_t v, int32_t origin, int32_t size, int32_t count) {
    return std::clamp((v - origin) / size, 0, count - 1);
  };
  const int32_t left = clampCoord(source.left), right = clampCoord(source.right);
  const int32_t bottom = clampCoord(source.bottom), top = clampCoord(source.top);
  auto boxAt = [&](int64_t reach) {
    return Box{cellOf(clampCoord(left - reach), g.originX, g.cellWidth, g.columns),
               cellOf(clampCoord(right + reach), g.originX, g.cellWidth, g.columns),
               cellOf(clampCoord(bottom - reach), g.originY, g.cellHeight, g.rows),
               cellOf(clampCoord(top + reach), g.originY, g.cellHeight, g.rows)};
  };
  auto cell = [&](int32_t c, int32_t r) -> const DYNAMICINTARRAY& {
    return g.cells[static_cast<size_t>(c) * g.rows + r];
  };
  int32_t bestIndex = -1;
  auto visit = [&](int32_t c, int32_t r) {
    const DYNAMICINTARRAY& items = cell(c, r);
    if (items.items.empty()) return;
    if (bestIndex >= 0 && !mayHold(c, r, best)) return;
    search(c, r, best, bestIndex);
  };

  Box done = boxAt(0);
  for (int32_t c = done.c0; c <= done.c1; ++c)
    for (int32_t r = done.r0; r <= done.r1; ++r) visit(c, r);
  const int64_t step =
      std::max<int64_t>(std::min(g.cellWidth, g.cellHeight), std::max(g.cellWidth, g.cellHeight) / 8);
  for (int64_t reach = step; bestIndex < 0; reach += step) {
    if (done.c0 == 0 && done.c1 == g.columns - 1 && done.r0 == 0 && done.r1 == g.rows - 1) return -1;
    const Box next = boxAt(reach);
    for (int32_t c = next.c0; c <= next.c1; ++c)
      for (int32_t r = next.r0; r <= next.r1; ++r)
        if (!done.Holds(c, r)) visit(c, r);
    done = next;
  }

  struct Candidate {
    double key;
    int32_t c, r;
  };
  thread_local std::vector<Candidate> candidates;
  candidates.clear();
  const Box within = boxAt(int64_t(best) + 1);
  for (int32_t c = within.c0; c <= within.c1; ++c)
    for (int32_t r = within.r0; r <= within.r1; ++r) {
      if (done.Holds(c, r) || cell(c, r).items.empty() || !mayHold(c, r, best)) continue;
      candidates.push_back(Candidate{key(c, r), c, r});
    }
  // Usually a handful: insertion sort.
  for (size_t i = 1; i < candidates.size(); ++i)
    for (size_t j = i; j > 0 && candidates[j].key < candidates[j - 1].key; --j)
      std::swap(candidates[j], candidates[j - 1]);
  for (const Candidate& next : candidates) {
    if (!mayHold(next.c, next.r, best)) break;  // keys ascend: no later cell can either
    search(next.c, next.r, best, bestIndex);
  }
  return bestIndex;
}

inline void Improve(int32_t d, int32_t index, int32_t& best, int32_t& bestIndex) {
  if (d < best || (d == best && (bestIndex < 0 || index < bestIndex))) {
    best = d;
    bestIndex = index;
  }
}

int32_t LinedefPointDistance(const MAP& map, int32_t linedef, double x, double y) {
  const VERTEX& a = V1(map, linedef);
  const VERTEX& b = V2(map, linedef);
  return static_cast<int32_t>(distance_to_line(a.x, a.y, b.x, b.y, x, y));
}

double ExactLinedefPointDistance(const MAP& map, int32_t linedef, double x, double y) {
  const VERTEX& a = V1(map, linedef);
  const VERTEX& b = V2(map, linedef);
  double qx, qy;
  nearest_point_on_line(a.x, a.y, b.x, b.y, x, y, qx, qy);
  return std::hypot(x - qx, y - qy);
}

void WriteDistance(int32_t* out, int32_t value) {
  if (out) *out = value;
}

// The sector facing a point from the linedef nearest to it by exact distance.
template <class Side>
int32_t SectorFromNearestLinedef(const MAP& map, double x, double y, MOGPREDICATE predicate, const void* data,
                                 Side sideOf) {
  int32_t nearest = -1;
  double best = std::numeric_limits<double>::infinity();
  for (int32_t l = 0; l < map.iLinedefs; ++l) {
    const VERTEX& a = V1(map, l);
    const VERTEX& b = V2(map, l);
    // The tolerance admits every linedef; it is kept in floating point, where widening
    // by it cannot wrap round.
    if (!point_near_line(a.x, a.y, b.x, b.y, x, y, 2147483640.0)) continue;
    if (predicate && !predicate(map, l, data)) continue;
    // The nearest point lies in the linedef's box, so a box farther away than the best
    // (with a margin for rounding) cannot hold a nearer one. This keeps a look-up under
    // the mouse cheap on large maps without changing any answer.
    const double bx = std::max({double(std::min(a.x, b.x)) - x, 0.0, x - double(std::max(a.x, b.x))});
    const double by = std::max({double(std::min(a.y, b.y)) - y, 0.0, y - double(std::max(a.y, b.y))});
    if (bx * bx + by * by > best * best * (1 + 1e-9)) continue;
    const double d = ExactLinedefPointDistance(map, l, x, y);
    if (d < best) {
      best = d;
      nearest = l;
    }
  }
  if (nearest < 0) return -1;
  return SideSector(map, nearest, sideOf(nearest) ? 0 : 1);
}

}  // namespace

// ---------------------------------------------------------------------------------

MogPtr AllocateMapObjGrid(const MAP& map, int32_t expectedCount) {
  int32_t minX = 0, maxX = 0, minY = 0, maxY = 0;
  auto widen = [&](int32_t x, int32_t y) {
    minX = std::min(minX, x);
    maxX = std::max(maxX, x);
    minY = std::min(minY, y);
    maxY = std::max(maxY, y);
  };
  for (int32_t i = 0; i < map.iVertices; ++i) widen(map.vertices[i].x, map.vertices[i].y);
  for (int32_t i = 0; i < map.iThings; ++i) widen(map.things[i].x, map.things[i].y);
  const int64_t width = int64_t(maxX) - minX, height = int64_t(maxY) - minY;

  const int64_t n = std::max(expectedCount, 0);
  const double d = std::trunc(std::sqrt(static_cast<double>(n / 16)));
  const double r = std::fabs(static_cast<double>(width) / static_cast<double>(height > 0 ? height : 1));
  // More rows than the box has units (or columns) only adds empty cells above (right
  // of) it: the cell size is 1 either way, so the count is capped there.
  auto count = [](double q, int64_t cap) -> int32_t {
    if (!std::isfinite(q) || q < 1) return 1;
    return static_cast<int32_t>(std::min<double>(std::trunc(q), double(cap)));
  };
  auto grid = std::make_unique<MOG>();
  grid->rows = count(d * r, height + 1);
  grid->columns = count(d / r, width + 1);
  grid->cellWidth = static_cast<int32_t>(std::max<int64_t>((width - 1) / grid->columns + 1, 1));
  grid->cellHeight = static_cast<int32_t>(std::max<int64_t>((height - 1) / grid->rows + 1, 1));
  grid->originX = static_cast<int16_t>(minX);
  grid->originY = static_cast<int16_t>(minY);
  grid->revision = map.revision;
  const int64_t cells = int64_t(grid->columns) * grid->rows;
  grid->cells.resize(static_cast<size_t>(cells));
  const int32_t capacity = static_cast<int32_t>(std::max<int64_t>(4, n / cells));
  for (DYNAMICINTARRAY& cell : grid->cells) cell.items.reserve(static_cast<size_t>(capacity));
  // The position lists get their room when the first vertex is added: linedef grids
  // never need them.
  return grid;
}

void DestroyMapObjGrid(MogPtr& grid) { grid.reset(); }

bool MOGIsCurrent(const MOG& grid, const MAP& map) { return grid.revision == map.revision; }

void MarkMOGCurrent(MOG& grid, const MAP& map) { grid.revision = map.revision; }

MogPtr CreateVertexMOG(const MAP& map) {
  MogPtr grid = AllocateMapObjGrid(map, map.iVertices);
  for (int32_t v = 0; v < map.iVertices; ++v) AddVertexToMOG(*grid, map, v);
  return grid;
}

MogPtr CreateConditionedVertexMOG(const MAP& map, MOGPREDICATE predicate, const void* data) {
  int64_t passing = 0;
  if (map.iVertices > 0)
    for (int64_t i = 0; i < 16; ++i)
      if (!predicate || predicate(map, static_cast<int32_t>(i * map.iVertices / 16), data)) ++passing;
  MogPtr grid = AllocateMapObjGrid(map, static_cast<int32_t>(passing * map.iVertices / 16));
  for (int32_t v = 0; v < map.iVertices; ++v)
    if (!predicate || predicate(map, v, data)) AddVertexToMOG(*grid, map, v);
  return grid;
}

MogPtr CreateLinedefMOG(const MAP& map) {
  MogPtr grid = AllocateMapObjGrid(map, map.iLinedefs);
  for (int32_t l = 0; l < map.iLinedefs; ++l) AddLinedefToMOG(*grid, map, l);
  return grid;
}

void AddVertexToMOG(MOG& grid, const MAP& map, int32_t vertex) {
  const VERTEX& v = map.vertices[vertex];
  int32_t c, r;
  GetMOGCellFromPoint(grid, v.x, v.y, c, r);
  const size_t cell = static_cast<size_t>(c) * grid.rows + r;
  if (grid.vertexCells.size() != grid.cells.size()) {
    grid.vertexCells.resize(grid.cells.size());
    for (size_t i = 0; i < grid.cells.size(); ++i)
      grid.vertexCells[i].blocks.reserve((grid.cells[i].items.capacity() + 7) / 8);
  }
  AddToDynamicIntArray(grid.cells[cell], vertex);
  MOGVERTEXCELL& kept = grid.vertexCells[cell];
  if (kept.count % 8 == 0) kept.blocks.emplace_back();
  MOGVERTEXBLOCK& block = kept.blocks.back();
  const int32_t at = kept.count % 8;
  block.x[at] = v.x;
  block.y[at] = v.y;
  block.index[at] = vertex;
  ++kept.count;
  kept.left = std::min(kept.left, v.x);
  kept.right = std::max(kept.right, v.x);
  kept.bottom = std::min(kept.bottom, v.y);
  kept.top = std::max(kept.top, v.y);
}

void AddLinedefToMOG(MOG& grid, const MAP& map, int32_t linedef) {
  const VERTEX& a = V1(map, linedef);
  const VERTEX& b = V2(map, linedef);
  int32_t c, r;
  GetMOGCellFromPoint(grid, a.x, a.y, c, r);
  const Lattice lattice = LatticeOf(grid, 1);
  do {
    AddToDynamicIntArray(grid.cells[static_cast<size_t>(c) * grid.rows + r], linedef);
  } while (LatticeStep(lattice, a.x, a.y, b.x, b.y, c, r, nullptr, false));
}

int32_t GetMOGColFromAbscissa(const MOG& grid, int32_t x) {
  const int64_t c = (int64_t(x) - grid.originX) / grid.cellWidth;
  return static_cast<int32_t>(std::clamp<int64_t>(c, 0, grid.columns - 1));
}

int32_t GetMOGRowFromOrdinate(const MOG& grid, int32_t y) {
  const int64_t r = (int64_t(y) - grid.originY) / grid.cellHeight;
  return static_cast<int32_t>(std::clamp<int64_t>(r, 0, grid.rows - 1));
}

void GetMOGCellFromPoint(const MOG& grid, int32_t x, int32_t y, int32_t& column, int32_t& row) {
  column = GetMOGColFromAbscissa(grid, x);
  row = GetMOGRowFromOrdinate(grid, y);
}

void GetMOGCellRect(const MOG& grid, int32_t column, int32_t row, MAPRECT& rect) {
  const int64_t left = grid.originX + int64_t(column) * grid.cellWidth;
  const int64_t bottom = grid.originY + int64_t(row) * grid.cellHeight;
  rect.left = column == 0 ? -32768 : static_cast<int32_t>(left);
  rect.right = column == grid.columns - 1 ? 32767 : static_cast<int32_t>(left + grid.cellWidth - 1);
  rect.bottom = row == 0 ? -32768 : static_cast<int32_t>(bottom);
  rect.top = row == grid.rows - 1 ? 32767 : static_cast<int32_t>(bottom + grid.cellHeight - 1);
}

int32_t MOGCellDistFromPoint(const MOG& grid, int32_t column, int32_t row, int32_t x, int32_t y) {
  MAPRECT rect;
  GetMOGCellRect(grid, column, row, rect);
  const int64_t dx = x < rect.left ? int64_t(rect.left) - x : (x > rect.right ? int64_t(x) - rect.right : 0);
  const int64_t dy = y < rect.bottom ? int64_t(rect.bottom) - y : (y > rect.top ? int64_t(y) - rect.top : 0);
  return TruncatedDistance(double(dx), double(dy));
}

bool GetNextLineSegmentMOGCell(const MOG& grid, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
                               int32_t& column, int32_t& row, double* distance, bool halfLine) {
  return LatticeStep(LatticeOf(grid, 1), x1, y1, x2, y2, column, row, distance, halfLine);
}

void GetLinedefBounds(const MAP& map, int32_t linedef, MAPRECT& rect) {
  const VERTEX& a = V1(map, linedef);
  const VERTEX& b = V2(map, linedef);
  rect.left = std::min(a.x, b.x);
  rect.right = std::max(a.x, b.x);
  rect.bottom = std::min(a.y, b.y);
  rect.top = std::max(a.y, b.y);
}

// ---------------------------------------------------------------------------------

namespace {

bool ValidIndex(int32_t index, int32_t count) {
  return static_cast<uint32_t>(index) < static_cast<uint32_t>(count);
}

// Whether the grid keeps vertex positions (AddVertexToMOG gives it them).
bool KeepsPositions(const MOG& grid) { return grid.vertexCells.size() == grid.cells.size(); }

// The vertices of a grid cell, through the positions kept with them, else (a grid
// filled by other means) through the map.
template <class Consider>
void ForEachVertexInCell(const MAP& map, const MOG& grid, size_t cell, Consider consider) {
  if (KeepsPositions(grid)) {
    const MOGVERTEXCELL& kept = grid.vertexCells[cell];
    for (int32_t i = 0; i < kept.count; ++i) {
      const MOGVERTEXBLOCK& block = kept.blocks[static_cast<size_t>(i / 8)];
      consider(block.index[i % 8], block.x[i % 8], block.y[i % 8]);
    }
  } else {
    const VERTEX* vertices = map.vertices.get();
    for (int32_t v : grid.cells[cell].items)
      if (ValidIndex(v, map.iVertices)) consider(v, vertices[v].x, vertices[v].y);
  }
}

// Squared distance from the point to the box of a cell's kept vertices; an empty cell
// lies at least 32768 away from any point.
uint64_t KeptBoxDistSq(const MOGVERTEXCELL& kept, int32_t x, int32_t y) {
  // Written as selections of values, which compile without branches.
  const int64_t l = int64_t(kept.left) - x, r = int64_t(x) - kept.right;
  const int64_t b = int64_t(kept.bottom) - y, t = int64_t(y) - kept.top;
  int64_t dx = l > r ? l : r, dy = b > t ? b : t;
  dx = dx > 0 ? dx : 0;
  dy = dy > 0 ? dy : 0;
  return SquaredDistance(dx, dy);
}

// The cell of a coordinate for search bounds, in 32-bit division (much the cheaper):
// coordinates far outside the grid are clamped first, which keeps their border cell.
int32_t CellOf(int64_t v, int32_t origin, int32_t size, int32_t count) {
  constexpr int64_t kFar = int64_t(1) << 18;  // beyond every grid's extent
  const int32_t offset = static_cast<int32_t>(std::clamp<int64_t>(v, -kFar, kFar)) - origin;
  return std::clamp(offset / size, 0, count - 1);
}

// Calls consider(index, x, y) on every kept vertex of the cell that may be nearer to
// (x, y) than the best so far (squared distance below reach()) and, of those, only on
// the ones at the cell's smallest truncated distance: anything farther loses to them,
// unless consider() refused one of them (returned true), when the others within reach
// are considered too. Eight vertices at a time get, without a branch, a lower bound of
// their squared distance in 32 bits: the point clamped into the 16-bit range (which
// brings it no farther from any vertex) and differences saturated to +-32767. Below
// 32767^2 the bound is exact, so the cell's nearest is known before any vertex is
// considered and most cells are dismissed whole; consider() measures exactly.
template <class Reach, class Consider>
void ScanKeptCell(const MOGVERTEXCELL& kept, int32_t x, int32_t y, Reach reach, Consider consider) {
  const MOGVERTEXBLOCK* blocks = kept.blocks.data();
  const size_t count = static_cast<size_t>(kept.count);
#if defined(__SSE2__) && !defined(TESSALY_SCALAR_GRID_SCAN)
  const size_t used = (count + 7) / 8;
  // The bounds of up to kHeld blocks stay in registers or on the stack between the two
  // passes; a larger cell computes them again.
  constexpr size_t kHeld = 16;
  if (used == 0) return;
  const __m128i px = _mm_set1_epi16(ClampToInt16(x)), py = _mm_set1_epi16(ClampToInt16(y));
  const __m128i floor = _mm_set1_epi16(-32767);
  const __m128i top = _mm_set1_epi32(INT32_MAX);
  const __m128i lanes03 = _mm_setr_epi32(0, 1, 2, 3), lanes47 = _mm_setr_epi32(4, 5, 6, 7);
  // The bounds of one block, lanes past the end at 2^31 - 1 (selected without a branch).
  auto bounds = [&](size_t b, __m128i& low, __m128i& high) {
    const __m128i xs = _mm_loadu_si128(reinterpret_cast<const __m128i*>(blocks[b].x));
    const __m128i ys = _mm_loadu_si128(reinterpret_cast<const __m128i*>(blocks[b].y));
    const __m128i dx = _mm_max_epi16(_mm_subs_epi16(xs, px), floor);
    const __m128i dy = _mm_max_epi16(_mm_subs_epi16(ys, py), floor);
    const __m128i l = _mm_unpacklo_epi16(dx, dy), h = _mm_unpackhi_epi16(dx, dy);
    const __m128i filled = _mm_set1_epi32(static_cast<int32_t>(std::min<size_t>(count - 8 * b, 8)));
    low = _mm_or_si128(_mm_madd_epi16(l, l), _mm_andnot_si128(_mm_cmpgt_epi32(filled, lanes03), top));
    high = _mm_or_si128(_mm_madd_epi16(h, h), _mm_andnot_si128(_mm_cmpgt_epi32(filled, lanes47), top));
  };
  auto minimum = [](__m128i a, __m128i b) {
    const __m128i greater = _mm_cmpgt_epi32(a, b);
    return _mm_or_si128(_mm_and_si128(greater, b), _mm_andnot_si128(greater, a));
  };
  __m128i held[2 * kHeld];
  __m128i nearest = top;
  for (size_t b = 0; b < used; ++b) {
    __m128i low, high;
    bounds(b, low, high);
    if (b < kHeld) {
      held[2 * b] = low;
      held[2 * b + 1] = high;
    }
    nearest = minimum(nearest, minimum(low, high));
  }
  nearest = minimum(nearest, _mm_shuffle_epi32(nearest, _MM_SHUFFLE(1, 0, 3, 2)));
  nearest = minimum(nearest, _mm_shuffle_epi32(nearest, _MM_SHUFFLE(2, 3, 0, 1)));
  const uint64_t least = static_cast<uint32_t>(_mm_cvtsi128_si32(nearest));
  uint64_t limit = reach();
  if (least >= limit) return;
  constexpr uint64_t kExactBelow = uint64_t(32767) * 32767;
  if (least < kExactBelow) {
    const uint64_t d = TruncatedSqrt(least);
    limit = std::min(limit, (d + 1) * (d + 1));
  }
  // Considers the vertices whose bound lies below `below`; true when one was refused.
  auto admit = [&](uint64_t below) {
    // Every bound is below 2^31 - 1: a limit beyond it admits them all.
    const __m128i within = _mm_set1_epi32(static_cast<int32_t>(std::min<uint64_t>(below, INT32_MAX)));
    bool refused = false;
    for (size_t b = 0; b < used; ++b) {
      __m128i low, high;
      if (b < kHeld) {
        low = held[2 * b];
        high = held[2 * b + 1];
      } else {
        bounds(b, low, high);
      }
      unsigned lanes =
          static_cast<unsigned>(_mm_movemask_ps(_mm_castsi128_ps(_mm_cmpgt_epi32(within, low)))) |
          static_cast<unsigned>(_mm_movemask_ps(_mm_castsi128_ps(_mm_cmpgt_epi32(within, high)))) << 4;
      while (lanes) {
        const unsigned lane = static_cast<unsigned>(__builtin_ctz(lanes));
        lanes &= lanes - 1;
        refused |= consider(blocks[b].index[lane], blocks[b].x[lane], blocks[b].y[lane]);
      }
    }
    return refused;
  };
  // A refused vertex among the nearest leaves the farther ones in the running.
  if (admit(limit) && limit < reach()) admit(reach());
#else
  // Without SSE2 every kept vertex is measured exactly: the same answers in about one and a
  // half times the time of the bounded scan above on MAP12 (the scalar grid tests build it).
  (void)reach, (void)x, (void)y;
  for (size_t i = 0; i < count; ++i)
    consider(blocks[i / 8].index[i % 8], blocks[i / 8].x[i % 8], blocks[i / 8].y[i % 8]);
#endif
}

// The nearest-vertex search through the kept positions. The point's own cell comes
// first; while nothing is found, the box of cells scanned grows by a column or a row
// on the side nearest to the point. What is found, at truncated distance d, bounds the
// rest to the cells meeting the square of half-side d around the point (a vertex as
// near lies within it). Cells whose kept vertices' box lies out of reach are skipped.
template <class Consider>
void SearchKeptVertices(const MOG& g, int32_t x, int32_t y, NearestVertexSoFar& best, Consider consider) {
  auto reach = [&] { return best.reach; };
  // Scans the cell unless it is empty or the box of its vertices lies out of reach.
  auto visit = [&](int32_t c, int32_t r) {
    const MOGVERTEXCELL& kept = g.vertexCells[static_cast<size_t>(c) * g.rows + r];
    if (kept.count > 0 && KeptBoxDistSq(kept, x, y) < best.reach) ScanKeptCell(kept, x, y, reach, consider);
  };
  const int64_t ox = g.originX, oy = g.originY, w = g.cellWidth, h = g.cellHeight;
  const int32_t c0 = CellOf(x, g.originX, g.cellWidth, g.columns),
                r0 = CellOf(y, g.originY, g.cellHeight, g.rows);
  visit(c0, r0);
  int32_t left = c0, right = c0, bottom = r0, top = r0;
  while (best.index < 0) {
    constexpr int64_t kNoSide = INT64_MAX;
    const int64_t dl = left > 0 ? x - (ox + left * w) : kNoSide;
    const int64_t dr = right < g.columns - 1 ? ox + (right + 1) * w - x : kNoSide;
    const int64_t db = bottom > 0 ? y - (oy + bottom * h) : kNoSide;
    const int64_t dt = top < g.rows - 1 ? oy + (top + 1) * h - y : kNoSide;
    const int64_t m = std::min(std::min(dl, dr), std::min(db, dt));
    if (m == kNoSide) return;  // the whole grid holds nothing
    if (m == dl || m == dr) {
      const int32_t c = m == dl ? --left : ++right;
      for (int32_t r = bottom; r <= top; ++r) visit(c, r);
    } else {
      const int32_t r = m == db ? --bottom : ++top;
      for (int32_t c = left; c <= right; ++c) visit(c, r);
    }
  }
  const int64_t d = static_cast<int64_t>(best.distance);
  const int32_t cl = CellOf(x - d, g.originX, g.cellWidth, g.columns);
  const int32_t cr = CellOf(x + d, g.originX, g.cellWidth, g.columns);
  const int32_t rb = CellOf(y - d, g.originY, g.cellHeight, g.rows);
  const int32_t rt = CellOf(y + d, g.originY, g.cellHeight, g.rows);
  // The cells of that square, less the box already scanned.
  for (int32_t c = cl; c <= cr; ++c)
    for (int32_t r = rb; r <= rt; ++r)
      if (c < left || c > right || r < bottom || r > top) visit(c, r);
}

}  // namespace

int32_t NearestConditionedVertex(const MAP& map, const MOG* grid, int32_t x, int32_t y, int32_t* distance,
                                 MOGPREDICATE predicate, const void* data) {
  NearestVertexSoFar best;
  const int32_t count = map.iVertices;
  // True when the vertex would have won but is refused.
  auto consider = [&](int32_t v, int32_t vx, int32_t vy) {
    const uint64_t n = SquaredDistance(int64_t(vx) - x, int64_t(vy) - y);
    if (n >= best.reach || !best.Beaten(n, v)) return false;  // most candidates fail here
    if (!ValidIndex(v, count)) return true;                   // a grid gone stale by deletions
    if (predicate && !predicate(map, v, data)) return true;
    best.Take(n, v);
    return false;
  };
  if (grid && KeepsPositions(*grid)) {
    SearchKeptVertices(*grid, x, y, best, consider);
  } else if (grid) {
    ScanCellsAroundPoint(
        *grid, x, y, [&] { return best.reach; },
        [&](int32_t c, int32_t r) {
          ForEachVertexInCell(map, *grid, static_cast<size_t>(c) * grid->rows + r, consider);
        });
  } else {
    const VERTEX* vertices = map.vertices.get();
    for (int32_t v = 0; v < count; ++v) consider(v, vertices[v].x, vertices[v].y);
  }
  WriteDistance(distance, best.index >= 0 ? best.Distance() : kNoVertexDistance);
  return best.index;
}

int32_t NearestVertex(const MAP& map, const MOG* grid, int32_t x, int32_t y, int32_t* distance) {
  return NearestConditionedVertex(map, grid, x, y, distance, nullptr, nullptr);
}

int32_t NearestOtherVertex(const MAP& map, int32_t vertex, int32_t* distance) {
  int32_t best = kNoVertexDistance, bestIndex = -1;
  if (vertex >= 0 && vertex < map.iVertices) {
    const VERTEX& from = map.vertices[vertex];
    for (int32_t v = 0; v < map.iVertices; ++v) {
      if (v == vertex) continue;
      const int32_t d =
          TruncatedDistance(double(map.vertices[v].x) - from.x, double(map.vertices[v].y) - from.y);
      if (d < best) {
        best = d;
        bestIndex = v;
      }
    }
  }
  WriteDistance(distance, best);
  return bestIndex;
}

int32_t NearestConditionedVertexToLinedef(const MAP& map, const MOG* grid, int32_t linedef, int32_t* distance,
                                          MOGPREDICATE predicate, const void* data) {
  int32_t best = kNoVertexDistance, bestIndex = -1;
  if (linedef < 0 || linedef >= map.iLinedefs) {
    WriteDistance(distance, best);
    return -1;
  }
  const LINEDEF& ld = map.linedefs[linedef];
  const VERTEX& a = V1(map, linedef);
  const VERTEX& b = V2(map, linedef);
  const VERTEX* vertices = map.vertices.get();
  auto consider = [&](int32_t v, int32_t vx, int32_t vy, int32_t& bd, int32_t& bi) {
    if (!ValidIndex(v, map.iVertices)) return;  // a grid gone stale by deletions
    const int32_t d = static_cast<int32_t>(distance_to_line(a.x, a.y, b.x, b.y, vx, vy));
    if (d > bd || (d == bd && bi >= 0 && v > bi)) return;
    if (predicate && !predicate(map, v, data)) return;
    Improve(d, v, bd, bi);
  };
  if (grid) {
    MAPRECT source;
    GetLinedefBounds(map, linedef, source);
    bestIndex = FindNearestObjectInMOG(
        *grid, source,
        [&](int32_t c, int32_t r, int32_t bd) {
          return BoundFromDistance(SegmentBoxDistance(ContinuousCell(*grid, c, r), a.x, a.y, b.x, b.y)) <= bd;
        },
        [&](int32_t c, int32_t r) {
          return SegmentBoxDistance(ContinuousCell(*grid, c, r), a.x, a.y, b.x, b.y);
        },
        [&](int32_t c, int32_t r, int32_t& bd, int32_t& bi) {
          ForEachVertexInCell(map, *grid, static_cast<size_t>(c) * grid->rows + r,
                              [&](int32_t v, int32_t vx, int32_t vy) { consider(v, vx, vy, bd, bi); });
        },
        best);
  } else {
    for (int32_t v = 0; v < map.iVertices; ++v)
      if (v != ld.v1 && v != ld.v2) consider(v, vertices[v].x, vertices[v].y, best, bestIndex);
  }
  WriteDistance(distance, bestIndex >= 0 ? best : kNoVertexDistance);
  return bestIndex;
}

int32_t NearestConditionedLinedef(const MAP& map, const MOG* grid, int32_t x, int32_t y, int32_t* distance,
                                  MOGPREDICATE predicate, const void* data) {
  int32_t best = kNoLinedefDistance, bestIndex = -1;
  auto consider = [&](int32_t l, int32_t& bd, int32_t& bi) {
    if (!ValidIndex(l, map.iLinedefs)) return;  // a grid gone stale by deletions
    // The distance to the linedef's box is a lower bound of the distance to it.
    const VERTEX& a = V1(map, l);
    const VERTEX& b = V2(map, l);
    const int64_t ex = x < std::min(a.x, b.x) ? std::min(a.x, b.x) - int64_t(x)
                                              : std::max<int64_t>(x - std::max(a.x, b.x), 0);
    const int64_t ey = y < std::min(a.y, b.y) ? std::min(a.y, b.y) - int64_t(y)
                                              : std::max<int64_t>(y - std::max(a.y, b.y), 0);
    if (ex * ex + ey * ey >= (int64_t(bd) + 1) * (int64_t(bd) + 1)) return;
    const int32_t d = LinedefPointDistance(map, l, x, y);
    if (d > bd || (d == bd && bi >= 0 && l >= bi)) return;
    if (predicate && !predicate(map, l, data)) return;
    // Nothing at or beyond the "not found" distance counts.
    if (d >= kNoLinedefDistance) return;
    Improve(d, l, bd, bi);
  };
  if (grid) {
    ScanCellsAroundPoint(
        *grid, x, y, [&] { return (uint64_t(best) + 1) * (uint64_t(best) + 1); },
        [&](int32_t c, int32_t r) {
          for (int32_t l : grid->cells[static_cast<size_t>(c) * grid->rows + r].items)
            consider(l, best, bestIndex);
        });
  } else {
    for (int32_t l = 0; l < map.iLinedefs; ++l) consider(l, best, bestIndex);
  }
  WriteDistance(distance, bestIndex >= 0 ? best : kNoLinedefDistance);
  return bestIndex;
}

int32_t NearestLinedef(const MAP& map, const MOG* grid, int32_t x, int32_t y, int32_t* distance) {
  return NearestConditionedLinedef(map, grid, x, y, distance, nullptr, nullptr);
}

int32_t NearestLinedefFloat(double x, double y, const MAP& map, int32_t* distance) {
  int32_t best = kNoLinedefDistance, bestIndex = -1;
  for (int32_t l = 0; l < map.iLinedefs; ++l) {
    const int32_t d = LinedefPointDistance(map, l, x, y);
    if (d < best) {
      best = d;
      bestIndex = l;
    }
  }
  WriteDistance(distance, best);
  return bestIndex;
}

int32_t NearestThing(const MAP& map, int32_t x, int32_t y, int32_t* distance) {
  int32_t best = kNoVertexDistance, bestIndex = -1;
  for (int32_t t = 0; t < map.iThings; ++t) {
    const int32_t d = TruncatedDistance(double(map.things[t].x) - x, double(map.things[t].y) - y);
    if (d < best) {
      best = d;
      bestIndex = t;
    }
  }
  WriteDistance(distance, best);
  return bestIndex;
}

// ---------------------------------------------------------------------------------

bool LinedefNoInvalidSD(const MAP& map, int32_t linedef, const void*) {
  return !(map.linedefs[linedef].editflags & LEF_SIDES_PENDING);
}

bool LinedefUnlabelled(const MAP& map, int32_t linedef, const void*) {
  return !(map.linedefs[linedef].editflags & LEF_LABEL);
}

bool LinedefNotAttachedToVertex(const MAP& map, int32_t linedef, const void* vertex) {
  const int32_t v = *static_cast<const int32_t*>(vertex);
  return map.linedefs[linedef].v1 != v && map.linedefs[linedef].v2 != v;
}

bool VertexUnlabelled(const MAP& map, int32_t vertex, const void*) {
  return !(map.vertices[vertex].editflags & VEF_LABEL);
}

bool VertexUnlabelledAndNotAttToLine(const MAP& map, int32_t vertex, const void* linedef) {
  const LINEDEF& ld = map.linedefs[*static_cast<const int32_t*>(linedef)];
  return !(map.vertices[vertex].editflags & VEF_LABEL) && ld.v1 != vertex && ld.v2 != vertex;
}

bool VertexNotDragging(const MAP& map, int32_t vertex, const void*) {
  return !(map.vertices[vertex].editflags & VEF_DRAGGING);
}

bool VertexOnSegment(const MAP& map, int32_t vertex, const void* segment) {
  return VertexOnSegment(map, vertex, *static_cast<const SEGMENT*>(segment));
}

// ---------------------------------------------------------------------------------

int32_t IntersectSector(int32_t x, int32_t y, const MAP& map, MOGPREDICATE predicate, const void* data) {
  return SectorFromNearestLinedef(map, x, y, predicate, data, [&](int32_t l) {
    const VERTEX& a = V1(map, l);
    const VERTEX& b = V2(map, l);
    return side_of_lineii(a.x, a.y, b.x, b.y, x, y) < 0;
  });
}

int32_t IntersectSectorFloat(double x, double y, const MAP& map, MOGPREDICATE predicate, const void* data) {
  return SectorFromNearestLinedef(map, x, y, predicate, data, [&](int32_t l) {
    const VERTEX& a = V1(map, l);
    const VERTEX& b = V2(map, l);
    return side_of_lineff(a.x, a.y, b.x, b.y, x, y) < 0;
  });
}

bool ThingInLevel(const MAP& map, int32_t thing) {
  if (thing < 0 || thing >= map.iThings) return false;
  return IntersectSector(map.things[thing].x, map.things[thing].y, map) >= 0;
}

bool LinedefIntersectsHalfLine(const MAP& map, int32_t linedef, int64_t px, int64_t py, int64_t qx,
                               int64_t qy, double& hitX, double& hitY) {
  const VERTEX& a = V1(map, linedef);
  const VERTEX& b = V2(map, linedef);
  const int64_t s1x = 2 * int64_t(a.x), s1y = 2 * int64_t(a.y);
  const int64_t sx = 2 * (int64_t(b.x) - a.x), sy = 2 * (int64_t(b.y) - a.y);
  const int64_t dx = qx - px, dy = qy - py;
  const int64_t ax = s1x - px, ay = s1y - py;
  auto cross = [](__int128 ux, __int128 uy, __int128 vx, __int128 vy) { return ux * vy - uy * vx; };
  const __int128 v = cross(dx, dy, sx, sy);
  if (v == 0) return false;
  __int128 t = -cross(dx, dy, ax, ay), s = cross(ax, ay, sx, sy);
  __int128 den = v;
  if (den < 0) {
    den = -den;
    t = -t;
    s = -s;
  }
  if (t < 0 || t > den || s <= 0) return false;
  const double tt = static_cast<double>(t) / static_cast<double>(den);
  hitX = a.x + tt * (double(b.x) - a.x);
  hitY = a.y + tt * (double(b.y) - a.y);
  return true;
}

bool PointOnLineVertex(const MAP& map, int32_t linedef, double x, double y) {
  const VERTEX& a = V1(map, linedef);
  const VERTEX& b = V2(map, linedef);
  return (std::fabs(x - a.x) < 0.005 && std::fabs(y - a.y) < 0.005) ||
         (std::fabs(x - b.x) < 0.005 && std::fabs(y - b.y) < 0.005);
}

namespace {

// The distance from P / 2 at which the half-line from P through Q hits the linedef,
// counting a hit at one of its ends only if a slightly turned half-line hits it too.
bool HalfLineHitDistance(const MAP& map, int32_t linedef, int64_t px, int64_t py, int64_t qx, int64_t qy,
                         double& distance) {
  double hx, hy;
  if (!LinedefIntersectsHalfLine(map, linedef, px, py, qx, qy, hx, hy)) return false;
  if (PointOnLineVertex(map, linedef, hx, hy)) {
    const int64_t e = std::abs(qx - px) + std::abs(qy - py);
    if (e <= 999) {
      const int64_t m = 1000 / e;  // e > 0: a hit needs a direction
      qx += m * (qx - px);
      qy += m * (qy - py);
    }
    if (!LinedefIntersectsHalfLine(map, linedef, px, py, qx + 1, qy, hx, hy)) return false;
  }
  distance = std::hypot(hx - px / 2.0, hy - py / 2.0);
  return true;
}

constexpr double kHalfLineStart = 100000.0;

// SideOfLinedefInt2Coords for any 64-bit doubled point: 0 strictly in front, else 1.
int SideOfLinedefDoubled(const MAP& map, int32_t linedef, int64_t x, int64_t y) {
  const VERTEX& a = V1(map, linedef);
  const VERTEX& b = V2(map, linedef);
  const __int128 side = static_cast<__int128>(2 * (int64_t(b.x) - a.x)) * (y - 2 * int64_t(a.y)) -
                        static_cast<__int128>(2 * (int64_t(b.y) - a.y)) * (x - 2 * int64_t(a.x));
  return side < 0 ? 0 : 1;
}

}  // namespace

int32_t FindNearestLinedefOnHalfLine(const MAP& map, const MOG* grid, int64_t px, int64_t py, int64_t qx,
                                     int64_t qy) {
  double best = kHalfLineStart;
  int32_t bestIndex = -1;
  auto consider = [&](int32_t l) {
    if (l >= map.iLinedefs) return;  // a grid gone stale by deletions
    double d;
    if (!HalfLineHitDistance(map, l, px, py, qx, qy, d)) return;
    if (d < best || (d == best && bestIndex >= 0 && l < bestIndex)) {
      best = d;
      bestIndex = l;
    }
  };
  if (!grid) {
    for (int32_t l = 0; l < map.iLinedefs; ++l) consider(l);
    return bestIndex;
  }
  // Walk in doubled coordinates so that the cells visited are exactly those the
  // half-line passes through.
  const Lattice lattice = LatticeOf(*grid, 2);
  int32_t c = LatticeCell(px, lattice.ox, lattice.w, lattice.columns);
  int32_t r = LatticeCell(py, lattice.oy, lattice.h, lattice.rows);
  for (;;) {
    for (int32_t l : grid->cells[static_cast<size_t>(c) * grid->rows + r].items) consider(l);
    double entry;
    if (!LatticeStep(lattice, px, py, qx, qy, c, r, &entry, true)) break;
    // A hit in a later cell lies at least `entry` away; the slack keeps a hit of
    // equal distance with a lower index, and the turned test's tiny shifts, in reach.
    if (bestIndex >= 0 && best + kBoundSlack < entry / 2.0) break;
  }
  return bestIndex;
}

void GetOrthHLPointsIn2Coords(const MAP& map, int32_t linedef, int side, int64_t& ox, int64_t& oy,
                              int64_t& qx, int64_t& qy) {
  const VERTEX& a = V1(map, linedef);
  const VERTEX& b = V2(map, linedef);
  ox = int64_t(a.x) + b.x;
  oy = int64_t(a.y) + b.y;
  const int64_t nx = 2 * (int64_t(b.y) - a.y), ny = 2 * (int64_t(a.x) - b.x);
  qx = side == 0 ? ox + nx : ox - nx;
  qy = side == 0 ? oy + ny : oy - ny;
}

int32_t GetSectorByHalfLineMethod(MAP& map, const MOG& grid, int64_t ox, int64_t oy, int64_t qx, int64_t qy) {
  // The method looks past an untrusted linedef by two secondary half-lines from its
  // middle; the first that finds a sector answers, else the second's code. Walked with
  // an explicit stack: each look past labels a new linedef and a labelled hit ends a
  // branch, so there are fewer pending entries than linedefs.
  struct Pending {
    int64_t mx, my;            // origin of both secondary half-lines
    int64_t secondX, secondY;  // direction point of the second
    bool secondTried;
  };
  std::vector<Pending> stack;

  for (;;) {
    int32_t result;
    const int32_t l = FindNearestLinedefOnHalfLine(map, &grid, ox, oy, qx, qy);
    if (l < 0) {
      result = kHalfLineNoHit;
    } else if (map.linedefs[l].editflags & LEF_LABEL) {
      result = kHalfLineLabelledHit;
    } else {
      const int b = SideOfLinedefDoubled(map, l, ox, oy);
      const uint32_t flags = map.linedefs[l].editflags;
      const uint32_t rs = b == 0 ? LEF_RS_FRONT : LEF_RS_BACK;
      const uint32_t settled =
          b == 0 ? (LEF_ENCLOSED_FRONT | LEF_RESOLVED_FRONT) : (LEF_ENCLOSED_BACK | LEF_RESOLVED_BACK);
      if (!(flags & rs) || (flags & settled)) {
        result = SideSector(map, l, b);
      } else {
        map.linedefs[l].editflags |= LEF_LABEL;
        const VERTEX& v1 = V1(map, l);
        const VERTEX& v2 = V2(map, l);
        const int64_t dx = int64_t(v2.x) - v1.x, dy = int64_t(v2.y) - v1.y;
        const int64_t mx = int64_t(v1.x) + v2.x, my = int64_t(v1.y) + v2.y;
        int64_t nx = 2 * dy, ny = -2 * dx;
        if (b == 1) {
          nx = -nx;
          ny = -ny;
        }
        stack.push_back(Pending{mx, my, mx + 201 * dx + nx, my + 201 * dy + ny, false});
        ox = mx;
        oy = my;
        qx = mx - 201 * dx + nx;
        qy = my - 201 * dy + ny;
        continue;
      }
    }
    // Hand the result up until some pending linedef still has its second half-line.
    while (!stack.empty()) {
      Pending& top = stack.back();
      if (top.secondTried || result >= 0) {
        stack.pop_back();
        continue;
      }
      top.secondTried = true;
      break;
    }
    if (stack.empty()) return result;
    ox = stack.back().mx;
    oy = stack.back().my;
    qx = stack.back().secondX;
    qy = stack.back().secondY;
  }
}

int32_t FindLineSideSector(MAP& map, int32_t linedef, int side) {
  if (linedef < 0 || linedef >= map.iLinedefs) return kHalfLineNoHit;
  MogPtr grid = CreateLinedefMOG(map);
  int64_t ox, oy, qx, qy;
  GetOrthHLPointsIn2Coords(map, linedef, side, ox, oy, qx, qy);
  const int32_t result = GetSectorByHalfLineMethod(map, *grid, ox, oy, qx, qy);
  ClearLinedefsLabelFlag(map);
  DestroyMapObjGrid(grid);
  return result;
}

}  // namespace tessaly
