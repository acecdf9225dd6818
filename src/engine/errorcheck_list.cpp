// The error list: every detector over the whole map in the checker's order, the class
// table, and what the checker shows of an error.
#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>

#include "engine/editing.h"
#include "engine/errorcheck.h"
#include "engine/mapobjgrid.h"
#include "foundation/messages.h"
#include "foundation/text.h"

namespace tessaly {

// Gathers the errors of a whole map into one list and turns an entry into a sentence or a place on
// the map. FindAllMapErrors runs the detectors in a fixed order and stores plain object numbers,
// which DescribeMapError and MapErrorPosition later read according to the class. Crossings,
// coincident vertices and things outside are found by sorting or through a grid of linedef boxes,
// so that a large map does not need a test of every pair. The rows of this table follow the ERR_
// values, because the class number is used as the index.
const ERRORCLASSINFO g_errorclassinfo[kErrorClassCount] = {
    {197, 198, 1, 2, 2},  // coincident vertices
    {199, 200, 0, 2, 1},  // unused vertex
    {201, 202, 1, 3, 1},  // zero-length line
    {203, 204, 1, 5, 1},  // thing outside level
    {205, 206, 1, 4, 1},  // negative-height sector
    {207, 208, 1, 3, 1},  // missing front sidedef
    {207, 209, 1, 3, 1},  // missing back sidedef
    {210, 211, 1, 3, 1},  // extraneous sidedef
    {212, 213, 0, 1, 0},  // unused sidedef
    {214, 215, 0, 1, 0},  // unused sector
    {216, 217, 0, 3, 1},  // missing texture
    {218, 219, 1, 3, 2},  // crossing linedefs
    {220, 221, 1, 3, 2},  // unclosed sector
};

std::vector<std::pair<int32_t, int32_t>> FindAllCrossings(const MAP& map) {
  // Linedefs that cross share a point, so their bounding boxes meet: sweep the boxes
  // along x and test only pairs whose boxes overlap.
  struct Box {
    int32_t left, right, bottom, top, index;
  };
  std::vector<Box> boxes(static_cast<size_t>(map.iLinedefs));
  for (int32_t i = 0; i < map.iLinedefs; ++i) {
    const VERTEX& a = map.vertices[map.linedefs[i].v1];
    const VERTEX& b = map.vertices[map.linedefs[i].v2];
    boxes[i] = {std::min(a.x, b.x), std::max(a.x, b.x), std::min(a.y, b.y), std::max(a.y, b.y), i};
  }
  std::sort(boxes.begin(), boxes.end(), [](const Box& p, const Box& q) {
    // Equal left edges fall back to the index, so the order is fully determined.
    return p.left != q.left ? p.left < q.left : p.index < q.index;
  });
  std::vector<std::pair<int32_t, int32_t>> pairs;
  for (size_t k = 0; k < boxes.size(); ++k) {
    const Box& p = boxes[k];
    // The boxes are sorted by left edge, so the first one starting beyond p.right ends the search
    // for p. With p spanning 0..64, a box starting at 64 is still tested and one starting at 65
    // stops the loop.
    for (size_t n = k + 1; n < boxes.size() && boxes[n].left <= p.right; ++n) {
      const Box& q = boxes[n];
      if (q.top < p.bottom || q.bottom > p.top) continue;
      // The lower number goes first because LinedefsCross can answer differently for swapped
      // linedefs that lie on one line.
      const int32_t lo = std::min(p.index, q.index), hi = std::max(p.index, q.index);
      if (LinedefsCross(map, lo, hi)) pairs.emplace_back(lo, hi);
    }
  }
  // The sweep finds pairs by left edge; sorting puts them in order of linedef number.
  std::sort(pairs.begin(), pairs.end());
  return pairs;
}

std::vector<std::pair<int32_t, int32_t>> FindAllCoincidentVertices(const MAP& map) {
  std::vector<int32_t> order(static_cast<size_t>(map.iVertices));
  std::iota(order.begin(), order.end(), 0);
  auto place = [&](int32_t v) { return std::pair(map.vertices[v].x, map.vertices[v].y); };
  // Vertices on one spot become neighbours with rising numbers, so each is followed directly by
  // the next higher one there. Vertices 1, 4 and 6 on one spot give the pairs (1,4) and (4,6).
  std::sort(order.begin(), order.end(),
            [&](int32_t p, int32_t q) { return place(p) != place(q) ? place(p) < place(q) : p < q; });
  std::vector<std::pair<int32_t, int32_t>> pairs;
  // Written as k + 1 < size, since size - 1 would wrap round for a map without vertices.
  for (size_t k = 0; k + 1 < order.size(); ++k)
    if (place(order[k]) == place(order[k + 1])) pairs.emplace_back(order[k], order[k + 1]);
  std::sort(pairs.begin(), pairs.end());
  return pairs;
}

namespace {

// The distance the sector look-up measures: to the nearest point of the linedef kept a
// unit inside each end (nearest_point_on_line), computed as that look-up computes it so
// that the same linedef wins.
double LookupDistance(const MAP& map, int32_t l, double x, double y) {
  const VERTEX& a = map.vertices[map.linedefs[l].v1];
  const VERTEX& b = map.vertices[map.linedefs[l].v2];
  double qx, qy;
  nearest_point_on_line(a.x, a.y, b.x, b.y, x, y, qx, qy);
  return std::hypot(x - qx, y - qy);
}

// Linedefs by the cells of a uniform grid that their bounding boxes cover.
struct BoxGrid {
  int64_t left = 0, bottom = 0, size = 1;
  int32_t columns = 1, rows = 1;
  std::vector<std::vector<int32_t>> cells;  // column-major

  // Positions beyond the grid are clamped to its edge columns. With left -100 and size 50, x 30
  // gives 130 / 50 = column 2.
  int32_t Column(int64_t x) const {
    return static_cast<int32_t>(std::clamp<int64_t>((x - left) / size, 0, columns - 1));
  }
  int32_t Row(int64_t y) const {
    return static_cast<int32_t>(std::clamp<int64_t>((y - bottom) / size, 0, rows - 1));
  }
};

BoxGrid MakeBoxGrid(const MAP& map) {
  BoxGrid g;
  int64_t left = 0, right = 0, bottom = 0, top = 0;
  bool any = false;
  auto include = [&](int64_t x, int64_t y) {
    left = any ? std::min(left, x) : x;
    right = any ? std::max(right, x) : x;
    bottom = any ? std::min(bottom, y) : y;
    top = any ? std::max(top, y) : y;
    any = true;
  };
  for (int32_t i = 0; i < map.iVertices; ++i) include(map.vertices[i].x, map.vertices[i].y);
  // Things widen the grid as well as vertices, so a thing far outside the linedefs still lies
  // within the bounds of its own cell; the ring search measures its reach from those bounds.
  for (int32_t i = 0; i < map.iThings; ++i) include(map.things[i].x, map.things[i].y);
  // About two linedefs to a cell, at most 256 cells a side.
  const int64_t span = std::max<int64_t>({right - left, top - bottom, 1});
  // 800 linedefs give the square root of 400, so 20 cells along the longer side.
  const int64_t side = std::clamp<int64_t>(static_cast<int64_t>(std::sqrt(map.iLinedefs / 2.0)), 1, 256);
  // Adding side before dividing makes the size larger than span / side, so there are no more than
  // side columns or rows. A span of 1000 with side 20 gives size 51 and 1000 / 51 + 1 = 20
  // columns.
  g.size = std::max<int64_t>(1, (span + side) / side);
  g.left = left;
  g.bottom = bottom;
  g.columns = static_cast<int32_t>((right - left) / g.size + 1);
  g.rows = static_cast<int32_t>((top - bottom) / g.size + 1);
  g.cells.resize(static_cast<size_t>(g.columns) * g.rows);
  for (int32_t l = 0; l < map.iLinedefs; ++l) {
    const VERTEX& a = map.vertices[map.linedefs[l].v1];
    const VERTEX& b = map.vertices[map.linedefs[l].v2];
    // A linedef is entered in each cell its box covers, even cells the line itself misses, so a
    // search cannot overlook it; the same linedef may therefore be met several times.
    for (int32_t c = g.Column(std::min(a.x, b.x)); c <= g.Column(std::max(a.x, b.x)); ++c)
      for (int32_t r = g.Row(std::min(a.y, b.y)); r <= g.Row(std::max(a.y, b.y)); ++r)
        g.cells[static_cast<size_t>(c) * g.rows + r].push_back(l);
  }
  return g;
}

// The linedef nearest to (x, y) by LookupDistance, the lowest index among equals, or -1.
int32_t NearestLookupLinedef(const MAP& map, const BoxGrid& g, int32_t x, int32_t y) {
  const int32_t cx = g.Column(x), cy = g.Row(y);
  int32_t best = -1;
  // While nothing has been found, no box is skipped as too far and no reach ends the search.
  double bestDistance = std::numeric_limits<double>::infinity();
  auto consider = [&](int32_t l) {
    const VERTEX& a = map.vertices[map.linedefs[l].v1];
    const VERTEX& b = map.vertices[map.linedefs[l].v2];
    // The nearest point lies in the linedef's box: skip boxes out of reach.
    const double dx = std::max({0.0, double(std::min(a.x, b.x)) - x, double(x) - std::max(a.x, b.x)});
    // Distance from the point to the box along one axis, 0 when the point is level with it: for a
    // box from 10 to 50, y 4 gives 6 and y 30 gives 0.
    const double dy = std::max({0.0, double(std::min(a.y, b.y)) - y, double(y) - std::max(a.y, b.y)});
    // The small allowance keeps rounding from discarding a linedef at an equal distance, which may
    // still win by its lower index.
    if (std::sqrt(dx * dx + dy * dy) - 1e-6 > bestDistance) return;
    const double d = LookupDistance(map, l, x, y);
    // Cells are not visited in index order, so ties are settled here. Meeting the same linedef
    // again changes nothing.
    if (d < bestDistance || (d == bestDistance && l < best)) {
      bestDistance = d;
      best = l;
    }
  };
  // Searches square rings of cells outwards from the cell of the point until no unvisited cell can
  // hold anything as near as the best found.
  for (int32_t ring = 0;; ++ring) {
    if (ring > 0) {
      // Every cell of this ring lies outside the square of the rings before it.
      const int64_t inLeft = g.left + (int64_t(cx) - ring + 1) * g.size;
      const int64_t inRight = g.left + (int64_t(cx) + ring) * g.size;
      const int64_t inBottom = g.bottom + (int64_t(cy) - ring + 1) * g.size;
      const int64_t inTop = g.bottom + (int64_t(cy) + ring) * g.size;
      // The shortest way out of the square already searched. With size 50, left 0, x 120 in column
      // 2 and ring 1, that square spans 100..150, so the reach along x is min(20, 30) = 20.
      const int64_t reach = std::min({x - inLeft, inRight - x, y - inBottom, inTop - y});
      // Strictly greater, because a linedef exactly at the reach could tie with the best and have
      // a lower index.
      if (static_cast<double>(reach) > bestDistance) break;
      // The ring lies outside the grid on all four sides, so no cells are left. This is also how
      // the search ends on a map without linedefs.
      if (cx - ring < 0 && cy - ring < 0 && cx + ring >= g.columns && cy + ring >= g.rows) break;
    }
    for (int32_t c = cx - ring; c <= cx + ring; ++c) {
      if (c < 0 || c >= g.columns) continue;
      const bool edge = c == cx - ring || c == cx + ring;
      // The two outer columns take every row and those between only the top and bottom ones, 2 *
      // ring apart, so no cell is repeated. Ring 2 covers 5 + 2 + 2 + 2 + 5 = 16 cells.
      for (int32_t r = cy - ring; r <= cy + ring; r += (edge || ring == 0) ? 1 : 2 * ring) {
        if (r < 0 || r >= g.rows) continue;
        for (int32_t l : g.cells[static_cast<size_t>(c) * g.rows + r]) consider(l);
      }
    }
  }
  return best;
}

}  // namespace

std::vector<int32_t> FindThingsOutside(const MAP& map) {
  std::vector<int32_t> outside;
  if (map.iThings == 0) return outside;
  const BoxGrid grid = MakeBoxGrid(map);
  for (int32_t t = 0; t < map.iThings; ++t) {
    const int32_t x = map.things[t].x, y = map.things[t].y;
    const int32_t l = NearestLookupLinedef(map, grid, x, y);
    // Without linedefs there is no sector to stand in, so the thing is outside.
    if (l < 0) {
      outside.push_back(t);
      continue;
    }
    const VERTEX& a = map.vertices[map.linedefs[l].v1];
    const VERTEX& b = map.vertices[map.linedefs[l].v2];
    // A negative result selects the front sidedef; anything else, zero included, selects the back.
    const uint16_t sd =
        side_of_lineii(a.x, a.y, b.x, b.y, x, y) < 0 ? map.linedefs[l].s1 : map.linedefs[l].s2;
    const int32_t sector = SidedefExists(map, sd) ? map.sidedefs[sd].sector : -1;
    if (sector < 0 || sector >= map.iSectors) outside.push_back(t);
  }
  return outside;
}

std::vector<MAPERROR> FindAllMapErrors(const MAP& map, std::string_view skyFlat) {
  std::vector<MAPERROR> list;
  list.reserve(32);
  // Object numbers a class does not use stay -1.
  auto add = [&](uint8_t errorclass, int32_t a, int32_t b = -1, int32_t c = -1) {
    list.push_back({errorclass, {a, b, c}});
  };
  for (int32_t s = 0; s < map.iSectors; ++s)
    if (SectorHasNegativeHeight(map, s)) add(ERR_NEGATIVE_HEIGHT, s);
  for (const UNCLOSEDSECTOR& u : FindUnclosedSectors(map))
    add(ERR_UNCLOSED_SECTOR, u.linedef, u.adjacent, u.side);
  {
    const USEDTABLE used = UsedSectorMatrix(map);
    for (int32_t s = 0; s < map.iSectors; ++s)
      if (!used[s]) add(ERR_UNUSED_SECTOR, s);
  }
  for (int32_t l = 0; l < map.iLinedefs; ++l) {
    // One linedef can add two entries: with the two-sided flag and no valid sidedef at all it
    // lacks both front and back.
    const int bits = LinedefSidedefMismatches(map, l);
    if (bits & SDM_NO_FRONT) add(ERR_NO_FRONT_SIDEDEF, l);
    if (bits & SDM_NO_BACK) add(ERR_NO_BACK_SIDEDEF, l);
    if (bits & SDM_EXTRA_BACK) add(ERR_EXTRANEOUS_SIDEDEF, l);
  }
  for (int32_t l = 0; l < map.iLinedefs; ++l)
    if (LineIsZeroLength(map, l)) add(ERR_ZERO_LENGTH_LINE, l);
  for (int32_t l = 0; l < map.iLinedefs; ++l) {
    // The bits that are kept become the second object, so here objects[1] is not an object number.
    const int missing = MissingTexFlags(map, l, skyFlat) & 0xFF;
    if (missing) add(ERR_MISSING_TEXTURE, l, missing);
  }
  for (const auto& [i, j] : FindAllCrossings(map)) add(ERR_CROSSING_LINEDEFS, i, j);
  {
    const USEDTABLE used = UsedSidedefMatrix(map);
    for (int32_t s = 0; s < map.iSidedefs; ++s)
      if (!used[s]) add(ERR_UNUSED_SIDEDEF, s);
  }
  for (const auto& [v, next] : FindAllCoincidentVertices(map)) add(ERR_COINCIDENT_VERTICES, v, next);
  {
    const USEDTABLE used = UsedVertexMatrix(map);
    for (int32_t v = 0; v < map.iVertices; ++v)
      if (!used[v]) add(ERR_UNUSED_VERTEX, v);
  }
  for (int32_t t : FindThingsOutside(map)) add(ERR_THING_OUTSIDE, t);
  return list;
}

std::u16string DescribeMapError(const MAPERROR& error) {
  // The class is used as an index into the table below, so an unknown one gives empty text.
  if (error.errorclass >= kErrorClassCount) return {};
  const std::u16string format = LoadStringFromTable(g_errorclassinfo[error.errorclass].description);
  const std::u16string a = IntToU16(error.objects[0]), b = IntToU16(error.objects[1]);
  switch (error.errorclass) {
    case ERR_COINCIDENT_VERTICES:
    case ERR_CROSSING_LINEDEFS:
      return FormatMessage(format, {a, b});
    case ERR_UNCLOSED_SECTOR:
      // The name of the side comes first and the two linedefs after it, the order in which the
      // format receives them.
      return FormatMessage(format, {LoadStringFromTable(error.objects[2] == 0 ? 222 : 223), a, b});
    default:
      // For a missing texture this passes only the linedef, not the texture bits.
      return FormatMessage(format, {a});
  }
}

namespace {

bool LinedefMidpoint(const MAP& map, int32_t l, int32_t& x, int32_t& y) {
  if (l < 0 || l >= map.iLinedefs) return false;
  const VERTEX& a = map.vertices[map.linedefs[l].v1];
  const VERTEX& b = map.vertices[map.linedefs[l].v2];
  // Integer division drops the half towards zero: 10 and 15 give 12, -10 and -15 give -12.
  x = (a.x + b.x) / 2;
  y = (a.y + b.y) / 2;
  return true;
}

// The vertex two linedefs share (the one with no other linedef when they are one).
int32_t SharedVertex(const MAP& map, int32_t l, int32_t n) {
  const LINEDEF& a = map.linedefs[l];
  const LINEDEF& b = map.linedefs[n];
  if (l != n) {
    // v1 is tried first, so two linedefs that share both ends answer the first vertex of l.
    if (a.v1 == b.v1 || a.v1 == b.v2) return a.v1;
    if (a.v2 == b.v1 || a.v2 == b.v2) return a.v2;
    return a.v1;
  }
  for (int32_t i = 0; i < map.iLinedefs; ++i) {
    if (i == l) continue;
    const LINEDEF& o = map.linedefs[i];
    // Another linedef uses v1, so the open end is taken to be v2. For a linedef 3->7 with a second
    // one at vertex 3, the answer is 7.
    if (o.v1 == a.v1 || o.v2 == a.v1) return a.v2;
  }
  return a.v1;
}

}  // namespace

bool MapErrorPosition(const MAP& map, const MAPERROR& error, int32_t& x, int32_t& y) {
  const int32_t a = error.objects[0], b = error.objects[1];
  switch (error.errorclass) {
    case ERR_COINCIDENT_VERTICES:
    case ERR_UNUSED_VERTEX:
      // The numbers are checked in each case because a repair may have deleted or renumbered
      // objects since the list was made.
      if (a < 0 || a >= map.iVertices) return false;
      x = map.vertices[a].x;
      y = map.vertices[a].y;
      return true;
    case ERR_THING_OUTSIDE:
      if (a < 0 || a >= map.iThings) return false;
      x = map.things[a].x;
      y = map.things[a].y;
      return true;
    case ERR_NEGATIVE_HEIGHT: {
      // The middle of the box round the linedefs the sector's sidedefs belong to.
      if (a < 0 || a >= map.iSectors) return false;
      bool any = false;
      int32_t left = 0, right = 0, bottom = 0, top = 0;
      for (int32_t l = 0; l < map.iLinedefs; ++l) {
        if (!LinedefBelongsToSector(map, l, a)) continue;
        for (uint16_t v : {map.linedefs[l].v1, map.linedefs[l].v2}) {
          const VERTEX& p = map.vertices[v];
          left = any ? std::min<int32_t>(left, p.x) : p.x;
          right = any ? std::max<int32_t>(right, p.x) : p.x;
          bottom = any ? std::min<int32_t>(bottom, p.y) : p.y;
          top = any ? std::max<int32_t>(top, p.y) : p.y;
          any = true;
        }
      }
      // A sector that no linedef borders has no place to show.
      if (!any) return false;
      x = (left + right) / 2;
      y = (bottom + top) / 2;
      return true;
    }
    case ERR_CROSSING_LINEDEFS: {
      if (a < 0 || b < 0 || a >= map.iLinedefs || b >= map.iLinedefs) return false;
      const VERTEX& a1 = map.vertices[map.linedefs[a].v1];
      const VERTEX& a2 = map.vertices[map.linedefs[a].v2];
      const VERTEX& b1 = map.vertices[map.linedefs[b].v1];
      const VERTEX& b2 = map.vertices[map.linedefs[b].v2];
      // The same call with the same order of arguments as in the repair, so the place shown is the
      // one where the linedefs would be split.
      LineSegmentIntersection(a1.x, a1.y, a2.x, a2.y, b1.x, b1.y, b2.x, b2.y, x, y);
      return true;
    }
    case ERR_UNCLOSED_SECTOR: {
      if (a < 0 || b < 0 || a >= map.iLinedefs || b >= map.iLinedefs) return false;
      const VERTEX& v = map.vertices[SharedVertex(map, a, b)];
      x = v.x;
      y = v.y;
      return true;
    }
    case ERR_ZERO_LENGTH_LINE:
    case ERR_NO_FRONT_SIDEDEF:
    case ERR_NO_BACK_SIDEDEF:
    case ERR_EXTRANEOUS_SIDEDEF:
    case ERR_MISSING_TEXTURE:
      // For a zero-length linedef the midpoint is the spot where both its ends lie.
      return LinedefMidpoint(map, a, x, y);
    default:
      return false;
  }
}

}  // namespace tessaly
