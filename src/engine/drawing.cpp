// Line drawing and sector creation.
#include "engine/drawing.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <numbers>
#include <set>

namespace tessaly {

namespace {

constexpr double kTwoPi = 2.0 * std::numbers::pi;
constexpr double kNoTurn = 3.0 * std::numbers::pi;
constexpr size_t kListGrowth = 64;

bool LinedefValid(const MAP& map, int32_t linedef) { return linedef >= 0 && linedef < map.iLinedefs; }
bool VertexValid(const MAP& map, int32_t vertex) { return vertex >= 0 && vertex < map.iVertices; }

// The sector a sidedef names, any negative value folded to -1.
int32_t SidedefSector(const MAP& map, uint16_t sidedef) {
  const int32_t s = map.sidedefs[sidedef].sector;
  return s < 0 ? -1 : s;
}

uint16_t& SideRef(LINEDEF& l, int side) { return side == 0 ? l.s1 : l.s2; }

// Whether `next` carries on from `current` head to tail, so that the walk keeps the
// same side number on it.
bool ContinuesHeadToTail(const LINEDEF& current, const LINEDEF& next) {
  return next.v2 == current.v1 || current.v2 == next.v1;
}

// Appends to a drawing list, growing its capacity 64 entries at a time.
void AppendToList(std::vector<int32_t>& list, int32_t value) {
  if (list.size() == list.capacity()) list.reserve(list.capacity() + kListGrowth);
  list.push_back(value);
}

void TakeSnapshot(const MAP& map, DRAWSNAPSHOT& s) {
  s.sectorCount = map.iSectors;
  s.linedefCount = map.iLinedefs;
  s.vertexCount = map.iVertices;
  s.sidedefCount = map.iSidedefs;
  // Sectors are only ever appended by a drawing, so their count is enough.
  s.linedefs.assign(map.linedefs.get(), map.linedefs.get() + map.iLinedefs);
  s.sidedefs.assign(map.sidedefs.get(), map.sidedefs.get() + map.iSidedefs);
  s.vertices.assign(map.vertices.get(), map.vertices.get() + map.iVertices);
}

template <class T>
void RestoreArray(T* records, int32_t& count, const std::vector<T>& saved) {
  const int32_t old = static_cast<int32_t>(saved.size());
  if (count > old)
    std::memset(static_cast<void*>(records + old), 0, sizeof(T) * static_cast<size_t>(count - old));
  std::copy(saved.begin(), saved.end(), records);
  count = old;
}

void RestoreSnapshot(MAP& map, const DRAWSNAPSHOT& s) {
  if (map.iSectors > s.sectorCount)
    std::memset(static_cast<void*>(&map.sectors[s.sectorCount]), 0,
                sizeof(SECTOR) * static_cast<size_t>(map.iSectors - s.sectorCount));
  map.iSectors = s.sectorCount;
  RestoreArray(map.linedefs.get(), map.iLinedefs, s.linedefs);
  RestoreArray(map.sidedefs.get(), map.iSidedefs, s.sidedefs);
  RestoreArray(map.vertices.get(), map.iVertices, s.vertices);
}

void ReleaseSnapshot(DRAWSNAPSHOT& s) {
  std::vector<LINEDEF>().swap(s.linedefs);
  std::vector<SIDEDEF>().swap(s.sidedefs);
  std::vector<VERTEX>().swap(s.vertices);
}

void GridAddVertex(DRAWOP& op, const MAP& map, int32_t vertex) {
  if (op.vertexGrid) AddVertexToMOG(*op.vertexGrid, map, vertex);
}

void GridAddLinedef(DRAWOP& op, const MAP& map, int32_t linedef) {
  if (op.linedefGrid) AddLinedefToMOG(*op.linedefGrid, map, linedef);
}

// The used vertex lying strictly inside the linedef (exactly on it, not at an end)
// nearest its first vertex, or -1. Exact.
int32_t VertexInsideLinedef(const MAP& map, int32_t linedef) {
  const LINEDEF& l = map.linedefs[linedef];
  const VERTEX a = map.vertices[l.v1], b = map.vertices[l.v2];
  const int32_t left = std::min(a.x, b.x), right = std::max(a.x, b.x);
  const int32_t bottom = std::min(a.y, b.y), top = std::max(a.y, b.y);
  int32_t best = -1;
  int64_t bestDistance = 0;
  for (int32_t v = 0; v < map.iVertices; ++v) {
    const VERTEX& p = map.vertices[v];
    if (p.x < left || p.x > right || p.y < bottom || p.y > top) continue;
    if ((p.x == a.x && p.y == a.y) || (p.x == b.x && p.y == b.y)) continue;
    if (side_of_lineii(a.x, a.y, b.x, b.y, p.x, p.y) != 0) continue;
    const int64_t d = std::abs(int64_t(p.x) - a.x) + std::abs(int64_t(p.y) - a.y);
    if (best < 0 || d < bestDistance) {
      best = v;
      bestDistance = d;
    }
  }
  if (best < 0) return -1;
  // Only a vertex some linedef uses makes a junction; a lone one is left alone.
  for (int32_t i = 0; i < map.iLinedefs; ++i)
    if (map.linedefs[i].v1 == best || map.linedefs[i].v2 == best) return best;
  return -1;
}

// Splits `linedef` at `vertex`, keeping the grid and the line list current. The new
// half, or -1 (nothing changed) when the records do not fit.
int32_t SplitOnce(MAP& map, DRAWOP& op, int32_t linedef, int32_t vertex) {
  const int32_t half = SplitLinedef(map, linedef, vertex);
  if (half < 0) return -1;
  GridAddLinedef(op, map, linedef);
  GridAddLinedef(op, map, half);
  if (map.linedefs[linedef].editflags & LEF_DRAWN) AddLinedefToDrawList(map.linedefs.get(), op, half);
  return half;
}

// SplitOnce, then, since a split at a point off the linedef bends it, a split of either
// piece at every vertex the piece now runs exactly through: a bent piece must meet what
// it touches rather than pass through a vertex. False when the records do not fit
// (the caller takes the click back).
bool SplitForDrawing(MAP& map, DRAWOP& op, int32_t linedef, int32_t vertex) {
  const int32_t half = SplitOnce(map, op, linedef, vertex);
  if (half < 0) return false;
  for (int32_t piece : {linedef, half}) {
    // Each split shortens the piece from its second end: the rest stays in `piece`.
    for (int32_t guard = 0; guard < map.iVertices; ++guard) {
      const int32_t w = VertexInsideLinedef(map, piece);
      if (w < 0) break;
      if (SplitOnce(map, op, piece, w) < 0) return false;
    }
  }
  return true;
}

// The sector of the area on the left of the direction (ux, uy) leaving `pivot`, as the
// linedefs meeting there bound it: the side facing back of the first linedef met
// turning anticlockwise from that direction. False when no linedef but `exclude` meets
// the pivot. -1 for an area of no sector.
bool SectorLeftOf(const MAP& map, int32_t pivot, int32_t exclude, int64_t ux, int64_t uy, int32_t& sector) {
  const VERTEX p = map.vertices[pivot];
  int32_t best = -1;
  int64_t bx = 0, by = 0;
  for (int32_t i = 0; i < map.iLinedefs; ++i) {
    if (i == exclude) continue;
    const LINEDEF& l = map.linedefs[i];
    if ((l.v1 == pivot) == (l.v2 == pivot)) continue;
    const VERTEX& o = map.vertices[l.v1 == pivot ? l.v2 : l.v1];
    const int64_t wx = int64_t(o.x) - p.x, wy = int64_t(o.y) - p.y;
    if (wx == 0 && wy == 0) continue;
    if (best < 0 || TurnsSooner(ux, uy, wx, wy, bx, by)) {
      best = i;
      bx = wx;
      by = wy;
    }
  }
  if (best < 0) return false;
  // The area lies clockwise of the linedef seen from the pivot: on its right when it
  // leaves the pivot, on its left when it arrives there.
  const LINEDEF& l = map.linedefs[best];
  const uint16_t sd = l.v1 == pivot ? l.s1 : l.s2;
  sector = SidedefExists(map, sd) ? SidedefSector(map, sd) : -1;
  return true;
}

// The sector the new linedef N is drawn in. Where N meets other linedefs the answer
// comes from how they bound the area around N's end, which is exact however short
// they are; a point look-up beside N could take the side of a one-unit piece it does
// not face. Only a linedef meeting nothing is looked up at its middle.
int32_t SectorAroundNewLinedef(const MAP& map, int32_t n) {
  const LINEDEF& l = map.linedefs[n];
  const VERTEX a = map.vertices[l.v1], b = map.vertices[l.v2];
  const int64_t ux = int64_t(b.x) - a.x, uy = int64_t(b.y) - a.y;
  int32_t sector = -1;
  if (SectorLeftOf(map, l.v1, n, ux, uy, sector)) return sector;
  if (SectorLeftOf(map, l.v2, n, -ux, -uy, sector)) return sector;
  double mx, my;
  GetLineSideSpot(map, n, 0, 0.0, mx, my);
  return IntersectSectorFloat(mx, my, map, &LinedefNoInvalidSD, nullptr);
}

// Whether `to` can be reached from `from` over the linedefs (those a lookup table
// would hold), by a breadth-first search over a compact adjacency table.
bool VerticesConnected(const MAP& map, int32_t from, int32_t to) {
  if (from == to) return true;
  const int32_t n = map.iVertices;
  std::vector<int32_t> start(static_cast<size_t>(n) + 1, 0);
  auto usable = [&](const LINEDEF& l) { return !(l.editflags & LEF_NOLOOKUP) && l.v1 < n && l.v2 < n; };
  for (int32_t i = 0; i < map.iLinedefs; ++i) {
    const LINEDEF& l = map.linedefs[i];
    if (!usable(l)) continue;
    ++start[l.v1 + 1];
    ++start[l.v2 + 1];
  }
  for (int32_t v = 0; v < n; ++v) start[v + 1] += start[v];
  if (start[from + 1] == start[from] || start[to + 1] == start[to]) return false;
  std::vector<int32_t> fill(start.begin(), start.end() - 1);
  std::vector<int32_t> neighbours(static_cast<size_t>(start[n]));
  for (int32_t i = 0; i < map.iLinedefs; ++i) {
    const LINEDEF& l = map.linedefs[i];
    if (!usable(l)) continue;
    neighbours[fill[l.v1]++] = l.v2;
    neighbours[fill[l.v2]++] = l.v1;
  }
  std::vector<uint8_t> seen(static_cast<size_t>(n), 0);
  std::vector<int32_t> queue{from};
  seen[from] = 1;
  for (size_t head = 0; head < queue.size(); ++head) {
    const int32_t v = queue[head];
    for (int32_t k = start[v]; k < start[v + 1]; ++k) {
      const int32_t w = neighbours[k];
      if (w == to) return true;
      if (!seen[w]) {
        seen[w] = 1;
        queue.push_back(w);
      }
    }
  }
  return false;
}

// The even-odd test against a set of linedefs, with their bounding box as a quick
// rejection (a point outside the box cannot be inside).
struct PolygonTest {
  const MAP& map;
  std::vector<int32_t> lines;
  double left = 0, right = -1, bottom = 0, top = -1;

  PolygonTest(const MAP& m, std::vector<int32_t> l) : map(m), lines(std::move(l)) {
    bool first = true;
    for (int32_t i : lines) {
      for (uint16_t v : {map.linedefs[i].v1, map.linedefs[i].v2}) {
        const double x = map.vertices[v].x, y = map.vertices[v].y;
        if (first) {
          left = right = x;
          bottom = top = y;
          first = false;
        }
        left = std::min(left, x);
        right = std::max(right, x);
        bottom = std::min(bottom, y);
        top = std::max(top, y);
      }
    }
  }

  bool Inside(double x, double y) const {
    if (x < left || x > right || y < bottom || y > top) return false;
    return PointInLinedefs(map, x, y, lines.data(), static_cast<int32_t>(lines.size()));
  }
};

// Twice the signed area enclosed by a walk of linedef sides, each walked with that
// side on the right (side 0 from the first vertex to the second, side 1 the other
// way): negative when the walk runs clockwise, i.e. keeps a bounded region on its
// right, positive when it runs round the outside of what it encloses. Exact.
int64_t WalkArea2(const MAP& map, const std::vector<std::pair<int32_t, int>>& walk) {
  int64_t area = 0;
  for (const auto& [l, side] : walk) {
    const VERTEX& a = map.vertices[side == 0 ? map.linedefs[l].v1 : map.linedefs[l].v2];
    const VERTEX& b = map.vertices[side == 0 ? map.linedefs[l].v2 : map.linedefs[l].v1];
    area += static_cast<int64_t>(a.x) * b.y - static_cast<int64_t>(b.x) * a.y;
  }
  return area;
}

// Walks the region boundary from side `side` of `linedef` the way PropagateNewSector
// will, without changing anything, and tells whether the region lies outside that
// boundary. False when the walk does not come back (a damaged map).
bool RegionLiesOutside(const MAP& map, const LDLOOKUP& table, int32_t linedef, int side) {
  std::vector<std::pair<int32_t, int>> walk;
  int32_t a = linedef;
  int s = side;
  const int64_t limit = 2 * static_cast<int64_t>(map.iLinedefs) + 2;
  for (int64_t steps = 0;; ++steps) {
    if (steps > limit) return false;
    walk.emplace_back(a, s);
    const int32_t next = FindNearestAdjacentLinedef(map, table, a, s, s == 0, nullptr, nullptr);
    if (!ContinuesHeadToTail(map.linedefs[a], map.linedefs[next])) s = 1 - s;
    a = next;
    if (a == linedef && s == side) break;
  }
  return WalkArea2(map, walk) > 0;
}

// Whether a side faces away from the loop it lies on (the outside of a structure)
// rather than into it (the inside of a pillar); a side on no loop counts as facing out.
bool SideFacesOutOfItsLoop(MAP& map, const LDLOOKUP& table, int32_t linedef, int side) {
  DYNAMICINTARRAY lines, sides;
  if (!FindLoopFromLine(map, linedef, side, linedef, side, -1, lines, &sides, table)) return true;
  std::vector<std::pair<int32_t, int>> walk;
  for (int32_t i = 0; i < lines.count(); ++i)
    walk.emplace_back(lines.items[i], sides.items[i] ? side : 1 - side);
  return WalkArea2(map, walk) > 0;
}

// Whether segments a-b and c-d cross properly (each strictly through the other's
// inside), by exact orientation tests.
bool SegmentsCrossProperly(const VERTEX& a, const VERTEX& b, const VERTEX& c, const VERTEX& d) {
  auto orient = [](const VERTEX& p, const VERTEX& q, const VERTEX& r) {
    const int64_t v = side_of_lineii(p.x, p.y, q.x, q.y, r.x, r.y);
    return (v > 0) - (v < 0);
  };
  return orient(a, b, c) * orient(a, b, d) < 0 && orient(c, d, a) * orient(c, d, b) < 0;
}

// The linedef whose crossing with the segment a-b lies nearest a (lowest index on a
// tie), or -1. A crossing is one LinedefCrossesSegment sees, which works at a tenth of
// a unit and takes a crossing that close to an end of either segment for a touch, or a
// proper crossing it takes for such a touch (left alone, that would leave two linedefs
// crossing without a vertex). Nearest first, because the crossing's vertex is rounded:
// rounded back towards a past a farther crossing's linedef, it would bend the crossed
// linedef across that one, and the piece drawn to it would take its sectors from walls
// lying the wrong way round.
int32_t NearestCrossedLinedef(const MAP& map, const VERTEX& a, const VERTEX& b) {
  const int32_t left = std::min(a.x, b.x), right = std::max(a.x, b.x);
  const int32_t bottom = std::min(a.y, b.y), top = std::max(a.y, b.y);
  const int64_t dx = int64_t(b.x) - a.x, dy = int64_t(b.y) - a.y;
  int32_t best = -1;
  double bestAlong = 0;
  for (int32_t l = 0; l < map.iLinedefs; ++l) {
    const VERTEX& c = map.vertices[map.linedefs[l].v1];
    const VERTEX& d = map.vertices[map.linedefs[l].v2];
    // Boxes more than a unit apart cannot share a point even at 0.1-unit resolution.
    if (std::max(c.x, d.x) < left - 1 || std::min(c.x, d.x) > right + 1 || std::max(c.y, d.y) < bottom - 1 ||
        std::min(c.y, d.y) > top + 1)
      continue;
    double along = 0;
    if (!LinedefCrossesSegment(map, l, a.x, a.y, b.x, b.y, &along)) {
      if (!SegmentsCrossProperly(a, b, c, d)) continue;
      const int64_t ex = int64_t(d.x) - c.x, ey = int64_t(d.y) - c.y;
      along = static_cast<double>((int64_t(c.x) - a.x) * ey - (int64_t(c.y) - a.y) * ex) /
              static_cast<double>(dx * ey - dy * ex);
    }
    if (best < 0 || along < bestAlong) {
      best = l;
      bestAlong = along;
    }
  }
  return best;
}

// A new sector T for the area enclosed by the new linedef N (which joined vertex v),
// inside surrounding sector K (-1: none). False when a record does not fit; the
// caller then takes the whole click back.
bool CloseLoop(MAP& map, DRAWOP& op, const CONFIG* configuration, int32_t n, int32_t v, int32_t k) {
  const int32_t t = AddSector(map);
  if (t < 0) return false;
  if (k >= 0) {
    // The wad fields only: the copy must not inherit K's selected mark.
    std::memcpy(&map.sectors[t], &map.sectors[k], kSectorDiskSize);
  } else {
    ApplySectorDefaults(map.sectors.get(), configuration, t);
  }

  const LDLOOKUP table = BuildLDLookupTable(map, 1);
  int side = 0;
  if ((map.vertices[v].editflags & VEF_DRAWN) && op.settings.newsecfront == 0) {
    double fx, fy;
    GetLineSideSpot(map, n, 0, 0.1, fx, fy);
    side = PointInLinedefs(map, fx, fy, op.lines.data(), static_cast<int32_t>(op.lines.size())) ? 0 : 1;
  }
  const int other = 1 - side;
  int chosen = other;
  int64_t ox, oy, qx, qy;
  GetOrthHLPointsIn2Coords(map, n, side, ox, oy, qx, qy);
  const int32_t hit = FindNearestLinedefOnHalfLine(map, op.linedefGrid.get(), ox, oy, qx, qy);
  if (hit >= 0) {
    DYNAMICINTARRAY loop;
    if (FindLoopFromLine(map, n, side, n, side, -1, loop, nullptr, table)) {
      // The probe lies halfway to the point the half-line hits: nothing lies between,
      // so it is inside the region on that side however thin. (Halfway to the hit
      // linedef's own midpoint can fall outside a region that is not convex.)
      double hx, hy;
      if (!LinedefIntersectsHalfLine(map, hit, ox, oy, qx, qy, hx, hy))
        GetLineSideSpot(map, hit, 0, 0.0, hx, hy);
      const double px = (static_cast<double>(ox) / 2.0 + hx) / 2.0;
      const double py = (static_cast<double>(oy) / 2.0 + hy) / 2.0;
      chosen = PointInLinedefs(map, px, py, loop.items.data(), loop.count()) ? side : other;
    }
  }
  // In empty space the region outside the new loop is no sector's: a new sector there
  // would be unbounded. (The test above can miss, e.g. when a dangling linedef inside
  // the loop keeps the tracer from closing it.)
  if (k < 0 && RegionLiesOutside(map, table, n, chosen)) chosen = 1 - chosen;

  DYNAMICINTARRAY given;
  if (!PropagateNewSector(map, table, n, chosen, t, &given)) return false;

  // T's boundary: the linedefs owning the sidedefs just given T, walked with T on the
  // right.
  std::vector<int32_t> owners(static_cast<size_t>(map.iSidedefs), -1);
  for (int32_t i = 0; i < map.iLinedefs; ++i) {
    const LINEDEF& l = map.linedefs[i];
    if (SidedefExists(map, l.s1)) owners[l.s1] = i;
    if (SidedefExists(map, l.s2)) owners[l.s2] = i;
  }
  std::vector<int32_t> boundary;
  std::vector<std::pair<int32_t, int>> walk;
  std::vector<uint8_t> onBoundary(static_cast<size_t>(map.iLinedefs), 0);
  for (int32_t sd : given.items) {
    if (sd < 0 || sd >= map.iSidedefs || owners[sd] < 0) continue;
    const int32_t l = owners[sd];
    boundary.push_back(l);
    walk.emplace_back(l, map.linedefs[l].s1 == sd ? 0 : 1);
    onBoundary[l] = 1;
  }
  // T turned out to be the area outside its boundary: the walk runs anticlockwise.
  // (Exact, where a point a fixed distance beside N can land beyond a thin region.)
  const int64_t area2 = WalkArea2(map, walk);
  const PolygonTest polygon(map, std::move(boundary));
  bool outside = area2 > 0;
  if (area2 == 0) {
    const LINEDEF& nl = map.linedefs[n];
    const int tside = SidedefExists(map, nl.s1) && map.sidedefs[nl.s1].sector == t ? 0 : 1;
    double dx, dy;
    GetLineSideSpot(map, n, tside, 0.5, dx, dy);
    outside = !polygon.Inside(dx, dy);
  }

  // Hand-over: the sides of K that now lie in T, and in empty space the sides facing
  // it that have no sidedef yet (the outer walls of structures the loop surrounds).
  // Sides without a sidedef inside a loop drawn within a sector are the insides of its
  // pillars, and stay empty. A linedef off T's boundary does not cross it, so both its
  // sides lie where its midpoint lies; the sides of boundary linedefs other than T's
  // stay as they are.
  for (int32_t i = 0; i < map.iLinedefs; ++i) {
    if ((map.linedefs[i].editflags & LEF_DRAWN) || onBoundary[i]) continue;
    int8_t in = -1;  // worked out when first needed
    for (int s = 0; s < 2; ++s) {
      const uint16_t sd = SideRef(map.linedefs[i], s);
      const bool has = SidedefExists(map, sd);
      if (has ? SidedefSector(map, sd) != k : (k >= 0 || outside)) continue;
      if (in < 0) {
        double mx, my;
        GetLineSideSpot(map, i, 0, 0.0, mx, my);
        in = polygon.Inside(mx, my) ? 1 : 0;
      }
      if (!has) {
        if (in && SideFacesOutOfItsLoop(map, table, i, s)) {
          const int32_t fresh = AddSidedef(map, t);
          if (fresh == kNoSidedef) return false;
          SetLinedefSidedef(map, i, static_cast<uint16_t>(fresh), s);
        }
      } else if ((in != 0) != outside) {
        map.sidedefs[sd].sector = static_cast<int16_t>(t);
      }
    }
    // A single-sided linedef keeps its one sidedef in front.
    const LINEDEF& l = map.linedefs[i];
    if (!SidedefExists(map, l.s1) && SidedefExists(map, l.s2)) FlipLinedef(map, i);
  }
  return true;
}

// Distance from the point to the nearest point of the linedef's segment, ends included.
double SegmentDistance(const MAP& map, int32_t linedef, double px, double py) {
  const VERTEX& a = map.vertices[map.linedefs[linedef].v1];
  const VERTEX& b = map.vertices[map.linedefs[linedef].v2];
  const double dx = double(b.x) - a.x, dy = double(b.y) - a.y, length2 = dx * dx + dy * dy;
  const double t = length2 > 0 ? std::clamp(((px - a.x) * dx + (py - a.y) * dy) / length2, 0.0, 1.0) : 0.0;
  return std::hypot(px - (a.x + t * dx), py - (a.y + t * dy));
}

bool NotListed(const MAP&, int32_t linedef, const void* list) {
  const auto* l = static_cast<const std::vector<int32_t>*>(list);
  return std::find(l->begin(), l->end(), linedef) == l->end();
}

// The linedef a click at (x, y) splits: one within the split distance and, of those the
// grid finds equally near (it compares truncated distances), the one truly nearest, so
// that a click exactly on a linedef splits that one and not a neighbour less than a
// unit away. -1 when none is near enough.
int32_t LinedefToSplit(const MAP& map, const DRAWOP& op, int32_t x, int32_t y) {
  std::vector<int32_t> tied;
  int32_t distance = 0;
  const int32_t first =
      NearestConditionedLinedef(map, op.linedefGrid.get(), x, y, &distance, NotListed, &tied);
  if (first < 0 || distance > op.settings.linesplitdistance) return -1;
  const int32_t nearest = distance;
  tied.push_back(first);
  // Only a few linedefs can pass within a couple of units of one point.
  while (tied.size() < 64) {
    const int32_t next =
        NearestConditionedLinedef(map, op.linedefGrid.get(), x, y, &distance, NotListed, &tied);
    if (next < 0 || distance != nearest) break;
    tied.push_back(next);
  }
  int32_t best = -1;
  double bestDistance = 0;
  for (int32_t l : tied) {
    const double d = SegmentDistance(map, l, x, y);
    if (best < 0 || d < bestDistance || (d == bestDistance && l < best)) {
      best = l;
      bestDistance = d;
    }
  }
  return best;
}

// The vertex strictly between the segment's ends and exactly on it (VertexOnSegment)
// that is nearest its first end (truncated distance, lowest index on a tie), or -1.
// A scan of the vertices in the segment's box: the same answer as a grid search with
// that predicate, which would have to visit every cell when no vertex passes.
int32_t NearestVertexOnSegment(const MAP& map, const VERTEX& a, const VERTEX& b) {
  const SEGMENT segment{a.x, a.y, b.x, b.y};
  const int32_t left = std::min(a.x, b.x), right = std::max(a.x, b.x);
  const int32_t bottom = std::min(a.y, b.y), top = std::max(a.y, b.y);
  int32_t best = -1, bestDistance = 0;
  for (int32_t v = 0; v < map.iVertices; ++v) {
    const VERTEX& p = map.vertices[v];
    if (p.x < left || p.x > right || p.y < bottom || p.y > top) continue;
    if (!VertexOnSegment(map, v, segment)) continue;
    const double dx = double(p.x) - a.x, dy = double(p.y) - a.y;
    const int32_t d = static_cast<int32_t>(std::sqrt(dx * dx + dy * dy));
    if (best < 0 || d < bestDistance) {
      best = v;
      bestDistance = d;
    }
  }
  return best;
}

enum class Step { Continue, Complete, Refused, Push, Retry };

struct Target {
  int32_t x, y;
};

// One pass of a click at `target` (steps of the click up to the crossings). Push
// asks for a click at `first` before this one is tried again; Retry asks for this one
// again at once. On Push and Retry `target` becomes the position of the clicked vertex.
Step ClickOnce(MAP& map, DRAWOP& op, const CONFIG* configuration, Target& target, bool autostitch,
               Target& first) {
  const int32_t prev = op.vertices.empty() ? -1 : op.vertices.back();
  bool joined = false;
  int32_t distance = 0;
  int32_t v = NearestVertex(map, op.vertexGrid.get(), target.x, target.y, &distance);
  const int32_t stitch = autostitch ? op.settings.autostitchdistance : 0;
  if (v >= 0 && distance <= stitch) {
    joined = true;
  } else {
    v = AddVertex(map, target.x, target.y);
    if (v < 0) return Step::Refused;
    GridAddVertex(op, map, v);
    const int32_t l = LinedefToSplit(map, op, target.x, target.y);
    if (l >= 0) {
      if (!SplitForDrawing(map, op, l, v)) return Step::Refused;
      joined = true;
    }
  }
  target = {map.vertices[v].x, map.vertices[v].y};

  Step result = Step::Continue;
  if (v == prev) {
    result = Step::Complete;
  } else if (prev >= 0) {
    const int32_t existing = FindLinedefBetweenVertices(map, prev, v);
    if (existing >= 0) {
      if (map.linedefs[existing].v1 == v) FlipLinedef(map, existing);
      AddLinedefToDrawList(map.linedefs.get(), op, existing);
    } else {
      const VERTEX a = map.vertices[prev];
      const VERTEX b = map.vertices[v];
      auto at = [&](int32_t vertex, const VERTEX& p) {
        return map.vertices[vertex].x == p.x && map.vertices[vertex].y == p.y;
      };
      const int32_t crossed = NearestCrossedLinedef(map, a, b);
      if (crossed >= 0) {
        const LINEDEF c = map.linedefs[crossed];
        int32_t ix, iy;
        LineSegmentIntersection(a.x, a.y, b.x, b.y, map.vertices[c.v1].x, map.vertices[c.v1].y,
                                map.vertices[c.v2].x, map.vertices[c.v2].y, ix, iy);
        ix = ClampToInt16(ix);
        iy = ClampToInt16(iy);
        int32_t w;
        if (map.vertices[c.v1].x == ix && map.vertices[c.v1].y == iy) {
          // The crossing rounds onto an end of the crossed linedef: go through that
          // vertex rather than split off a linedef of length zero.
          w = c.v1;
        } else if (map.vertices[c.v2].x == ix && map.vertices[c.v2].y == iy) {
          w = c.v2;
        } else {
          int32_t d = 0;
          w = NearestVertex(map, op.vertexGrid.get(), ix, iy, &d);
          if (w < 0 || d != 0) {
            w = AddVertex(map, ix, iy);
            if (w < 0) return Step::Refused;
            GridAddVertex(op, map, w);
          }
          if (!SplitForDrawing(map, op, crossed, w)) return Step::Refused;
          // A crossing that rounds onto an end of the new segment bends the crossed
          // linedef through that end; the segment is then tried again.
          if (at(w, a) || at(w, b)) return Step::Retry;
          first = {map.vertices[w].x, map.vertices[w].y};
          return Step::Push;
        }
        // Only coincident vertices (a damaged map) could put that end on an end of
        // the segment; the click cannot go through it.
        if (at(w, a) || at(w, b)) return Step::Refused;
        first = {map.vertices[w].x, map.vertices[w].y};
        return Step::Push;
      }
      const int32_t on = NearestVertexOnSegment(map, a, b);
      if (on >= 0) {
        first = {map.vertices[on].x, map.vertices[on].y};
        return Step::Push;
      }

      const bool closes = joined && VerticesConnected(map, v, prev);
      const int32_t n = AddLinedef(map, prev, v);
      if (n < 0) return Step::Refused;
      GridAddLinedef(op, map, n);
      AddLinedefToDrawList(map.linedefs.get(), op, n);
      map.linedefs[n].editflags |= LEF_SIDES_PENDING;

      const int32_t k = SectorAroundNewLinedef(map, n);
      if (k >= 0) {
        const int32_t front = AddSidedef(map, k);
        if (front == kNoSidedef) return Step::Refused;
        const int32_t back = AddSidedef(map, k);
        if (back == kNoSidedef) return Step::Refused;
        SetLinedefSidedef(map, n, static_cast<uint16_t>(front), 0);
        SetLinedefSidedef(map, n, static_cast<uint16_t>(back), 1);
      }
      if (closes && !CloseLoop(map, op, configuration, n, v, k)) return Step::Refused;
    }
    if (map.vertices[v].editflags & VEF_DRAWN) result = Step::Complete;
  }
  AppendToList(op.vertices, v);
  map.vertices[v].editflags |= VEF_DRAWN;
  return result;
}

// A whole click: the crossings found on the way are clicked first, from a work list
// (a click at a crossing may find crossings of its own). Bounded, so that a damaged
// map cannot keep it going.
Step Click(MAP& map, DRAWOP& op, const CONFIG* configuration, int32_t x, int32_t y, bool autostitch) {
  std::vector<Target> targets{{x, y}};
  int64_t budget = 4 * (static_cast<int64_t>(map.iLinedefs) + map.iVertices) + 64;
  Step last = Step::Continue;
  while (!targets.empty()) {
    if (--budget < 0) return Step::Refused;
    Target first{};
    const Step step = ClickOnce(map, op, configuration, targets.back(), autostitch, first);
    switch (step) {
      case Step::Push:
        targets.push_back(first);
        break;
      case Step::Retry:
        break;
      case Step::Refused:
        return Step::Refused;
      case Step::Continue:
      case Step::Complete:
        last = step;
        targets.pop_back();
        break;
    }
  }
  return last;
}

// Whether two linedefs lie on one line and share more than a point.
bool LinedefsOverlap(const MAP& map, int32_t a, int32_t b) {
  const VERTEX& a1 = map.vertices[map.linedefs[a].v1];
  const VERTEX& a2 = map.vertices[map.linedefs[a].v2];
  const VERTEX& b1 = map.vertices[map.linedefs[b].v1];
  const VERTEX& b2 = map.vertices[map.linedefs[b].v2];
  if (side_of_lineii(a1.x, a1.y, a2.x, a2.y, b1.x, b1.y) != 0 ||
      side_of_lineii(a1.x, a1.y, a2.x, a2.y, b2.x, b2.y) != 0)
    return false;
  // Along the line's longer axis.
  const bool alongX = std::abs(a2.x - a1.x) >= std::abs(a2.y - a1.y);
  const int32_t p1 = alongX ? a1.x : a1.y, p2 = alongX ? a2.x : a2.y;
  const int32_t q1 = alongX ? b1.x : b1.y, q2 = alongX ? b2.x : b2.y;
  return std::max(std::min(p1, p2), std::min(q1, q2)) < std::min(std::max(p1, p2), std::max(q1, q2));
}

// Whether a linedef the click made or moved has no length, lies on top of another one
// or crosses another without a vertex. Integer coordinates can force that: a split or
// a crossing rounded onto a vertex bends a linedef, which where a sector is thinner
// than a unit can then lie along or across a neighbour. Such a click is taken back
// rather than leave a map no sector can follow.
bool ClickMadeBadGeometry(const MAP& map, const DRAWSNAPSHOT& before) {
  for (int32_t l = 0; l < map.iLinedefs; ++l) {
    const LINEDEF& ld = map.linedefs[l];
    if (l < before.linedefCount) {
      const LINEDEF& old = before.linedefs[l];
      const bool same = (old.v1 == ld.v1 && old.v2 == ld.v2) || (old.v1 == ld.v2 && old.v2 == ld.v1);
      if (same) continue;
    }
    if (LineIsZeroLength(map, l) || VertexInsideLinedef(map, l) >= 0) return true;
    const VERTEX& a = map.vertices[ld.v1];
    const VERTEX& b = map.vertices[ld.v2];
    const int32_t left = std::min(a.x, b.x), right = std::max(a.x, b.x);
    const int32_t bottom = std::min(a.y, b.y), top = std::max(a.y, b.y);
    for (int32_t o = 0; o < map.iLinedefs; ++o) {
      if (o == l) continue;
      const VERTEX& c = map.vertices[map.linedefs[o].v1];
      const VERTEX& d = map.vertices[map.linedefs[o].v2];
      if (std::max(c.x, d.x) < left || std::min(c.x, d.x) > right || std::max(c.y, d.y) < bottom ||
          std::min(c.y, d.y) > top)
        continue;
      if (LinedefsOverlap(map, l, o) || SegmentsCrossProperly(a, b, c, d)) return true;
    }
  }
  // A new vertex inside a linedef the click left as it was.
  for (int32_t v = before.vertexCount; v < map.iVertices; ++v) {
    const VERTEX& p = map.vertices[v];
    for (int32_t l = 0; l < map.iLinedefs; ++l) {
      const LINEDEF& ld = map.linedefs[l];
      if (ld.v1 == v || ld.v2 == v) continue;
      const VERTEX& a = map.vertices[ld.v1];
      const VERTEX& b = map.vertices[ld.v2];
      if (p.x < std::min(a.x, b.x) || p.x > std::max(a.x, b.x) || p.y < std::min(a.y, b.y) ||
          p.y > std::max(a.y, b.y))
        continue;
      if ((p.x == a.x && p.y == a.y) || (p.x == b.x && p.y == b.y)) continue;
      if (side_of_lineii(a.x, a.y, b.x, b.y, p.x, p.y) == 0) return true;
    }
  }
  return false;
}

// The (sector, vertex) pairs at which the sides of a touched sector, each walked with
// its sector on the right, do not enter as often as they leave.
std::set<std::pair<int32_t, int32_t>> OpenEnds(const LINEDEF* lines, int32_t lineCount, const SIDEDEF* sides,
                                               int32_t sideCount, const std::vector<uint8_t>& touched) {
  std::map<std::pair<int32_t, int32_t>, int32_t> balance;
  for (int32_t i = 0; i < lineCount; ++i) {
    const LINEDEF& l = lines[i];
    for (int side = 0; side < 2; ++side) {
      const uint16_t sd = side == 0 ? l.s1 : l.s2;
      if (sd >= sideCount) continue;
      const int32_t sector = sides[sd].sector;
      if (sector < 0 || sector >= static_cast<int32_t>(touched.size()) || !touched[sector]) continue;
      ++balance[{sector, side == 0 ? l.v1 : l.v2}];
      --balance[{sector, side == 0 ? l.v2 : l.v1}];
    }
  }
  std::set<std::pair<int32_t, int32_t>> open;
  for (const auto& [at, net] : balance)
    if (net != 0) open.insert(at);
  return open;
}

// Whether the click left a sector it touched unclosed where it was closed before: the
// safety net under the rules above, for geometry finer than they can follow (slivers a
// unit wide); such a click is taken back.
bool ClickOpenedSectors(const MAP& map, const DRAWSNAPSHOT& before) {
  std::vector<uint8_t> touched(static_cast<size_t>(map.iSectors), 0);
  bool any = false;
  auto touch = [&](const SIDEDEF& sd) {
    if (sd.sector >= 0 && sd.sector < map.iSectors) touched[sd.sector] = any = 1;
  };
  for (int32_t i = 0; i < map.iSidedefs; ++i) {
    if (i < before.sidedefCount && std::memcmp(&before.sidedefs[i], &map.sidedefs[i], sizeof(SIDEDEF)) == 0)
      continue;
    touch(map.sidedefs[i]);
    if (i < before.sidedefCount) touch(before.sidedefs[i]);
  }
  for (int32_t i = 0; i < map.iLinedefs; ++i) {
    const LINEDEF& l = map.linedefs[i];
    if (i < before.linedefCount) {
      const LINEDEF& o = before.linedefs[i];
      if (o.v1 == l.v1 && o.v2 == l.v2 && o.s1 == l.s1 && o.s2 == l.s2) continue;
    }
    for (uint16_t sd : {l.s1, l.s2})
      if (SidedefExists(map, sd)) touch(map.sidedefs[sd]);
  }
  if (!any) return false;
  const auto now = OpenEnds(map.linedefs.get(), map.iLinedefs, map.sidedefs.get(), map.iSidedefs, touched);
  if (now.empty()) return false;
  const auto then = OpenEnds(before.linedefs.data(), before.linedefCount, before.sidedefs.data(),
                             before.sidedefCount, touched);
  return !std::includes(then.begin(), then.end(), now.begin(), now.end());
}

// Rebuilds the grids when the map changed since the last click (an undo, another
// operation), even when its counts did not, and drops list entries that no longer exist.
void SyncWithMap(const MAP& map, DRAWOP& op) {
  if ((op.vertexGrid && !MOGIsCurrent(*op.vertexGrid, map)) ||
      (op.linedefGrid && !MOGIsCurrent(*op.linedefGrid, map))) {
    RecalcDrawOpMOGs(map, op);
  }
  std::erase_if(op.vertices, [&](int32_t v) { return !VertexValid(map, v); });
  std::erase_if(op.lines, [&](int32_t l) { return !LinedefValid(map, l); });
}

// The click kept its grids in step with every record it added.
void MarkGridsCurrent(const MAP& map, DRAWOP& op) {
  if (op.vertexGrid) MarkMOGCurrent(*op.vertexGrid, map);
  if (op.linedefGrid) MarkMOGCurrent(*op.linedefGrid, map);
}

// One click with its undo buffer: Refused leaves map and drawing as they were.
Step GuardedClick(MAP& map, DRAWOP& op, const CONFIG* configuration, int32_t x, int32_t y, bool autostitch) {
  op.refused = false;
  SyncWithMap(map, op);
  const size_t vertexCount = op.vertices.size(), lineCount = op.lines.size();
  TakeSnapshot(map, op.snapshot);
  Step step = Click(map, op, configuration, ClampToInt16(x), ClampToInt16(y), autostitch);
  if (step != Step::Refused &&
      (ClickMadeBadGeometry(map, op.snapshot) || ClickOpenedSectors(map, op.snapshot)))
    step = Step::Refused;
  if (step == Step::Refused) {
    RestoreSnapshot(map, op.snapshot);
    op.vertices.resize(vertexCount);
    op.lines.resize(lineCount);
    RecalcDrawOpMOGs(map, op);
    op.refused = true;
  }
  MarkGridsCurrent(map, op);
  return step;
}

void FreeDrawOp(DRAWOP& op) {
  std::vector<int32_t>().swap(op.vertices);
  std::vector<int32_t>().swap(op.lines);
  op.lineCounts = DYNAMICINTARRAY{};
  op.vertexCounts = DYNAMICINTARRAY{};
  DestroyMapObjGrid(op.vertexGrid);
  DestroyMapObjGrid(op.linedefGrid);
  ReleaseSnapshot(op.snapshot);
}

// Begin, the clicks, End; on a refused click everything is taken back.
bool DrawShape(MAP& map, DRAWOP& op, const CONFIG* configuration, std::string_view skyFlat,
               const DRAWSETTINGS& settings, const std::vector<Target>& points) {
  DRAWSNAPSHOT before;
  TakeSnapshot(map, before);
  BeginDrawOperation(op, map, settings);
  for (const Target& p : points) {
    if (GuardedClick(map, op, configuration, p.x, p.y, false) == Step::Refused) {
      RestoreSnapshot(map, before);
      FreeDrawOp(op);
      return false;
    }
  }
  EndDrawOperation(map, op, configuration, skyFlat);
  return true;
}

}  // namespace

DRAWSETTINGS DrawSettingsFromConfig(const CONFIG* editorConfig) {
  DRAWSETTINGS s;
  auto read = [&](std::u16string_view key, int32_t& value) {
    if (editorConfig && ConfigNodeExists(editorConfig, key)) value = ConfigGetInteger(editorConfig, key);
  };
  read(u"autostitchdistance", s.autostitchdistance);
  read(u"linesplitdistance", s.linesplitdistance);
  read(u"newsecfront", s.newsecfront);
  s.autostitchdistance = std::max(s.autostitchdistance, 0);
  s.linesplitdistance = std::max(s.linesplitdistance, 0);
  return s;
}

void BeginDrawOperation(DRAWOP& drawop, const MAP& map, const DRAWSETTINGS& settings) {
  FreeDrawOp(drawop);
  drawop.vertices.reserve(kListGrowth);
  drawop.lines.reserve(kListGrowth);
  InitialiseDynamicIntArray(drawop.lineCounts, 8);
  InitialiseDynamicIntArray(drawop.vertexCounts, 8);
  drawop.vertexGrid = CreateVertexMOG(map);
  drawop.linedefGrid = CreateLinedefMOG(map);
  drawop.settings = settings;
  drawop.refused = false;
}

int DrawToNewVertex(MAP& map, DRAWOP& drawop, const CONFIG* configuration, int32_t x, int32_t y,
                    bool autostitch) {
  // No bump here: the click's own additions bump the revision, and a bump before the
  // click would make it take its own grids for stale and rebuild them every time.
  return GuardedClick(map, drawop, configuration, x, y, autostitch) == Step::Complete ? 0 : 1;
}

void EndDrawOperation(MAP& map, DRAWOP& drawop, const CONFIG* configuration, std::string_view skyFlat) {
  BumpRevision(map);
  const CONFIG* defaults = configuration ? ConfigGetSubsection(configuration, u"defaulttexture") : nullptr;
  const std::u16string upper = ConfigGetStringValue(defaults, u"upper");
  const std::u16string middle = ConfigGetStringValue(defaults, u"middle");
  const std::u16string lower = ConfigGetStringValue(defaults, u"lower");
  // An empty name would leave the slot without any texture, which the game rejects;
  // such a slot keeps what it has.
  auto put = [&](uint16_t sidedef, char(SIDEDEF::*slot)[8], const std::u16string& name) {
    if (name.empty() || !SidedefExists(map, sidedef)) return;
    FillTexNameBufferW(map.sidedefs[sidedef].*slot, name);
  };
  for (int32_t l : drawop.lines) {
    if (!LinedefValid(map, l)) continue;
    if (!SidedefExists(map, map.linedefs[l].s1) && SidedefExists(map, map.linedefs[l].s2))
      FlipLinedef(map, l);
    const int bits = RequiredTextures(map, l, skyFlat);
    const LINEDEF& ld = map.linedefs[l];
    if (bits & TEX_FRONT_UPPER) put(ld.s1, &SIDEDEF::upper, upper);
    if (bits & TEX_BACK_UPPER) put(ld.s2, &SIDEDEF::upper, upper);
    if (bits & TEX_FRONT_MIDDLE) put(ld.s1, &SIDEDEF::middle, middle);
    if (bits & TEX_BACK_MIDDLE) put(ld.s2, &SIDEDEF::middle, middle);
    if (bits & TEX_FRONT_LOWER) put(ld.s1, &SIDEDEF::lower, lower);
    if (bits & TEX_BACK_LOWER) put(ld.s2, &SIDEDEF::lower, lower);
  }
  for (int32_t v : drawop.vertices)
    if (VertexValid(map, v)) map.vertices[v].editflags &= static_cast<uint8_t>(~VEF_DRAWN);
  for (int32_t l : drawop.lines)
    if (LinedefValid(map, l)) map.linedefs[l].editflags &= ~(LEF_DRAWN | LEF_SIDES_PENDING);
  FreeDrawOp(drawop);
}

void PushDrawOpState(DRAWOP& drawop) {
  AddToDynamicIntArray(drawop.lineCounts, static_cast<int32_t>(drawop.lines.size()));
  AddToDynamicIntArray(drawop.vertexCounts, static_cast<int32_t>(drawop.vertices.size()));
}

void PopDrawOpState(DRAWOP& drawop) {
  if (drawop.lineCounts.items.empty() || drawop.vertexCounts.items.empty()) return;
  const int32_t lines = drawop.lineCounts.items.back();
  const int32_t vertices = drawop.vertexCounts.items.back();
  drawop.lineCounts.items.pop_back();
  drawop.vertexCounts.items.pop_back();
  if (lines >= 0 && static_cast<size_t>(lines) < drawop.lines.size())
    drawop.lines.resize(static_cast<size_t>(lines));
  if (vertices >= 0 && static_cast<size_t>(vertices) < drawop.vertices.size())
    drawop.vertices.resize(static_cast<size_t>(vertices));
}

void AddLinedefToDrawList(LINEDEF* linedefs, DRAWOP& drawop, int32_t linedef) {
  AppendToList(drawop.lines, linedef);
  linedefs[linedef].editflags |= LEF_DRAWN;
}

void RecalcDrawOpMOGs(const MAP& map, DRAWOP& drawop) {
  if (drawop.vertexGrid) drawop.vertexGrid = CreateVertexMOG(map);
  if (drawop.linedefGrid) drawop.linedefGrid = CreateLinedefMOG(map);
}

bool CreateRectangularSector(MAP& map, const MAPRECT& rectangle, DRAWOP& drawop, const CONFIG* configuration,
                             std::string_view skyFlat, const DRAWSETTINGS& settings) {
  const int32_t x1 = ClampToInt16(rectangle.left), y1 = ClampToInt16(rectangle.top);
  const int32_t x2 = ClampToInt16(rectangle.right), y2 = ClampToInt16(rectangle.bottom);
  if (x1 == x2 || y1 == y2) return false;
  return DrawShape(map, drawop, configuration, skyFlat, settings,
                   {{x1, y1}, {x2, y1}, {x2, y2}, {x1, y2}, {x1, y1}});
}

bool CreatePolygonalSector(MAP& map, int32_t centreX, int32_t centreY, int32_t radius, int32_t sides,
                           bool radiusToVertices, DRAWOP& drawop, const CONFIG* configuration,
                           std::string_view skyFlat, bool snap, int32_t gridX, int32_t gridY,
                           int32_t gridOffsetX, int32_t gridOffsetY, const DRAWSETTINGS& settings) {
  if (sides < 3 || sides >= kMaxMapRecords) return false;
  constexpr double pi = 3.1415927;
  const double r = radiusToVertices ? radius : radius / std::cos(pi / sides);
  std::vector<Target> points;
  points.reserve(static_cast<size_t>(sides) + 1);
  for (int32_t i = 0; i < sides; ++i) {
    const double angle = (2.0 * i + 1.0) * pi / sides;
    int32_t x = ClampToInt16(Round(centreX + r * std::cos(angle)));
    int32_t y = ClampToInt16(Round(centreY - r * std::sin(angle)));
    if (snap) Snap(x, y, gridX, gridY, gridOffsetX, gridOffsetY);
    points.push_back({x, y});
  }
  // Corners on one spot, or all on one line, would not enclose anything.
  std::vector<Target> sorted = points;
  std::sort(sorted.begin(), sorted.end(),
            [](const Target& a, const Target& b) { return a.x != b.x ? a.x < b.x : a.y < b.y; });
  for (size_t i = 1; i < sorted.size(); ++i)
    if (sorted[i].x == sorted[i - 1].x && sorted[i].y == sorted[i - 1].y) return false;
  int64_t area2 = 0;
  for (size_t i = 0; i < points.size(); ++i) {
    const Target& a = points[i];
    const Target& b = points[(i + 1) % points.size()];
    area2 += static_cast<int64_t>(a.x) * b.y - static_cast<int64_t>(b.x) * a.y;
  }
  if (area2 == 0) return false;
  // The closing click goes exactly to the first corner; recomputing it from the angle
  // can round one unit away.
  points.push_back(points.front());
  return DrawShape(map, drawop, configuration, skyFlat, settings, points);
}

int32_t FindNearestAdjacentLinedef(const MAP& map, const LDLOOKUP& table, int32_t linedef, int side,
                                   bool atSecondVertex, int32_t* position, double* angle,
                                   MOGPREDICATE predicate, const void* data) {
  int32_t best = linedef, bestPosition = -1;
  double bestTurn = kNoTurn;
  const LINEDEF& a = map.linedefs[linedef];
  const int32_t pivot = atSecondVertex ? a.v2 : a.v1;
  if (pivot < static_cast<int32_t>(table.size())) {
    const double angleA = atSecondVertex ? LinedefAngleV2(map, linedef) : LinedefAngleV1(map, linedef);
    const std::vector<int32_t>& list = table[pivot].items;
    for (size_t i = position ? static_cast<size_t>(std::max(*position, 0)) : 0; i < list.size(); ++i) {
      const int32_t d = list[i];
      if (d == linedef || !LinedefValid(map, d)) continue;
      if (predicate && !predicate(map, d, data)) continue;
      const LINEDEF& ld = map.linedefs[d];
      double angleD;
      if (ld.v1 == pivot) {
        angleD = LinedefAngleV1(map, d);
      } else if (ld.v2 == pivot) {
        angleD = LinedefAngleV2(map, d);
      } else {
        continue;  // a table older than the linedef
      }
      double turn = atSecondVertex ? angleD - angleA : angleA - angleD;
      if (turn < 0) turn += kTwoPi;
      if (turn >= kTwoPi) turn -= kTwoPi;
      if (side == 1) turn = kTwoPi - turn;
      if (turn < bestTurn) {
        bestTurn = turn;
        best = d;
        bestPosition = static_cast<int32_t>(i);
      }
    }
  }
  if (position && bestPosition >= 0) *position = bestPosition;
  if (angle) *angle = bestTurn;
  return best;
}

bool FindLoopFromLine(MAP& map, int32_t linedef, int side, int32_t startLinedef, int startSide,
                      int32_t sector, DYNAMICINTARRAY& loopLines, DYNAMICINTARRAY* loopSides,
                      const LDLOOKUP& table, MOGPREDICATE predicate, const void* data) {
  if (!LinedefValid(map, linedef)) return false;
  // The depth-first search with an explicit stack: every step deeper labels a new
  // linedef, so the stack never holds more frames than there are linedefs.
  struct Frame {
    int32_t linedef;
    int side;
    double bound;        // candidates turning further than this are not tried
    int32_t position;    // next place in the pivot's list
    double pendingTurn;  // turn of the candidate being explored below this frame
  };
  std::vector<Frame> stack{{linedef, side, 2.0 * kTwoPi, 0, 0.0}};
  std::vector<int32_t> labelled;
  bool found = false;
  while (!stack.empty()) {
    Frame& f = stack.back();
    int32_t position = f.position;
    double turn = 0.0;
    const int32_t d = FindNearestAdjacentLinedef(map, table, f.linedef, f.side, f.side == 0, &position, &turn,
                                                 predicate, data);
    if (d == f.linedef || turn > f.bound) {
      stack.pop_back();
      if (!stack.empty()) stack.back().bound = stack.back().pendingTurn;
      continue;
    }
    f.position = position + 1;
    LINEDEF& ld = map.linedefs[d];
    if (!(ld.editflags & LEF_LABEL)) {
      ld.editflags |= LEF_LABEL;
      labelled.push_back(d);
      const int nextSide = ContinuesHeadToTail(map.linedefs[f.linedef], ld) ? f.side : 1 - f.side;
      bool matches = true;
      if (sector != -1) {
        const uint16_t sd = nextSide == 0 ? ld.s1 : ld.s2;
        matches = SidedefExists(map, sd) && map.sidedefs[sd].sector == sector;
      }
      if (matches) {
        if (d == startLinedef && nextSide == startSide) {
          found = true;
          break;
        }
        f.pendingTurn = turn;
        stack.push_back({d, nextSide, 2.0 * kTwoPi, 0, 0.0});
        continue;
      }
    }
    f.bound = turn;
  }
  if (found) {
    for (auto it = stack.rbegin(); it != stack.rend(); ++it) {
      AddToDynamicIntArray(loopLines, it->linedef);
      if (loopSides) AddToDynamicIntArray(*loopSides, it->side == startSide ? 1 : 0);
    }
  }
  for (int32_t l : labelled) map.linedefs[l].editflags &= ~LEF_LABEL;
  return found;
}

bool PropagateNewSector(MAP& map, const LDLOOKUP& table, int32_t linedef, int side, int32_t sector,
                        DYNAMICINTARRAY* sidedefs) {
  BumpRevision(map);
  if (!LinedefValid(map, linedef)) return false;
  int32_t a = linedef;
  int s = side;
  // Each step gives one more side the sector, and a side that has it ends the walk,
  // so every side is visited at most once.
  const int64_t limit = 2 * static_cast<int64_t>(map.iLinedefs) + 2;
  for (int64_t steps = 0; steps <= limit; ++steps) {
    {
      const uint16_t sd = SideRef(map.linedefs[a], s);
      if (SidedefExists(map, sd) && map.sidedefs[sd].sector == sector) return true;
    }
    if (s == 1 && !SidedefExists(map, map.linedefs[a].s1)) {
      FlipLinedef(map, a);
      s = 0;
    }
    uint16_t sd = SideRef(map.linedefs[a], s);
    if (!SidedefExists(map, sd)) {
      const int32_t fresh = AddSidedef(map, sector);
      if (fresh == kNoSidedef) return false;
      sd = static_cast<uint16_t>(fresh);
      SetLinedefSidedef(map, a, sd, s);
    }
    map.linedefs[a].editflags &= ~LEF_SIDES_PENDING;
    if (sidedefs) AddToDynamicIntArray(*sidedefs, sd);
    map.sidedefs[sd].sector = static_cast<int16_t>(sector);
    const int32_t next = FindNearestAdjacentLinedef(map, table, a, s, s == 0, nullptr, nullptr);
    if (!ContinuesHeadToTail(map.linedefs[a], map.linedefs[next])) s = 1 - s;
    a = next;
  }
  return false;
}

}  // namespace tessaly
