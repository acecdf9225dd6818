// The detectors of the error checker.
#include "engine/errorcheck.h"

#include "engine/drawing.h"
#include "engine/editing.h"

namespace tessaly {

namespace {

// Finds defects in a map without changing it. The matrix functions mark in one pass what linedefs
// or sidedefs refer to, and LinedefsCross decides crossings by the signs of triangle areas worked
// out in 64-bit integers. FindUnclosedSectors turns round each vertex with the help of a lookup
// table, comparing the two sides that face the wedge between neighbouring linedefs.
struct P64 {
  int64_t x, y;
};

P64 At(const MAP& map, uint16_t vertex) { return {map.vertices[vertex].x, map.vertices[vertex].y}; }

// Twice the signed area of the triangle a, b, c: positive when c lies left of a->b.
int64_t Orient(const P64& a, const P64& b, const P64& c) {
  // With a (0,0), b (10,0) and c (5,3) this gives 10 * 3 - 0 * 5 = 30, so c is on the left; 0
  // means the three points lie on one line.
  return (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
}

bool StrictlyBetween(int64_t v, int64_t a, int64_t b) { return (a < v && v < b) || (b < v && v < a); }

// Zero fails both tests, so an end that merely touches the other line does not count as passing
// through it.
bool OppositeSides(int64_t a, int64_t b) { return (a < 0 && b > 0) || (a > 0 && b < 0); }

uint16_t SideRef(const LINEDEF& l, int side) { return side == 0 ? l.s1 : l.s2; }

}  // namespace

int32_t FindNextCoincidentVertex(const MAP& map, int32_t vertex) {
  if (vertex < 0 || vertex >= map.iVertices) return -1;
  const VERTEX& v = map.vertices[vertex];
  // Looking only upwards chains a group: with vertices 2, 5 and 9 on one spot, 2 answers 5, 5
  // answers 9 and 9 answers -1.
  for (int32_t i = vertex + 1; i < map.iVertices; ++i)
    if (map.vertices[i].x == v.x && map.vertices[i].y == v.y) return i;
  return -1;
}

USEDTABLE UsedVertexMatrix(const MAP& map) {
  USEDTABLE used(static_cast<size_t>(map.iVertices), 0);
  for (int32_t i = 0; i < map.iLinedefs; ++i) {
    const LINEDEF& l = map.linedefs[i];
    if (l.v1 < map.iVertices) used[l.v1] = 1;
    if (l.v2 < map.iVertices) used[l.v2] = 1;
  }
  return used;
}

USEDTABLE UsedSidedefMatrix(const MAP& map) {
  USEDTABLE used(static_cast<size_t>(map.iSidedefs), 0);
  for (int32_t i = 0; i < map.iLinedefs; ++i) {
    const LINEDEF& l = map.linedefs[i];
    if (SidedefExists(map, l.s1)) used[l.s1] = 1;
    if (SidedefExists(map, l.s2)) used[l.s2] = 1;
  }
  return used;
}

USEDTABLE UsedSectorMatrix(const MAP& map) {
  USEDTABLE used(static_cast<size_t>(map.iSectors), 0);
  for (int32_t i = 0; i < map.iSidedefs; ++i) {
    // Sidedefs count whether or not a linedef refers to them, so an unused sidedef still keeps its
    // sector in use.
    const int32_t s = map.sidedefs[i].sector;
    if (s >= 0 && s < map.iSectors) used[s] = 1;
  }
  return used;
}

int LinedefSidedefMismatches(const MAP& map, int32_t linedef) {
  if (linedef < 0 || linedef >= map.iLinedefs) return 0;
  const LINEDEF& l = map.linedefs[linedef];
  int bits = SidedefExists(map, l.s1) ? 0 : SDM_NO_FRONT;
  if (l.flags & LDF_TWOSIDED) {
    if (!SidedefExists(map, l.s2)) bits |= SDM_NO_BACK;
  } else if (SidedefExists(map, l.s2)) {
    bits |= SDM_EXTRA_BACK;
  }
  return bits;
}

bool LinedefsCross(const MAP& map, int32_t linedef, int32_t other) {
  if (linedef == other || linedef < 0 || other < 0 || linedef >= map.iLinedefs || other >= map.iLinedefs)
    return false;
  const LINEDEF& i = map.linedefs[linedef];
  const LINEDEF& j = map.linedefs[other];
  if ((i.v1 == j.v1 && i.v2 == j.v2) || (i.v1 == j.v2 && i.v2 == j.v1)) return false;
  const P64 a = At(map, i.v1), b = At(map, i.v2), c = At(map, j.v1), d = At(map, j.v2);
  const bool iVertical = a.x == b.x, jVertical = c.x == d.x;
  // Only the height of a is tested, so the order of the arguments matters: on one x, 10..50
  // against 0..30 crosses because 10 lies inside 0..30, but 0..30 against 10..50 does not.
  if (iVertical && jVertical) return a.x == c.x && StrictlyBetween(a.y, c.y, d.y);
  if (!iVertical && !jVertical && (b.x - a.x) * (d.y - c.y) == (b.y - a.y) * (d.x - c.x))
    return Orient(c, d, a) == 0 && StrictlyBetween(a.y, c.y, d.y);
  // Each strictly through the inside of the other. A zero-length linedef, parallel to
  // everything, never passes.
  return OppositeSides(Orient(a, b, c), Orient(a, b, d)) && OppositeSides(Orient(c, d, a), Orient(c, d, b));
}

int32_t FindCrossingLinedef(const MAP& map, int32_t linedef, int32_t first) {
  for (int32_t j = first < 0 ? 0 : first; j < map.iLinedefs; ++j)
    if (LinedefsCross(map, linedef, j)) return j;
  return -1;
}

std::vector<UNCLOSEDSECTOR> FindUnclosedSectors(const MAP& map) {
  std::vector<UNCLOSEDSECTOR> found;
  found.reserve(8);
  const LDLOOKUP table = BuildLDLookupTable(map, 1);
  for (int32_t v = 0; v < static_cast<int32_t>(table.size()); ++v) {
    const std::vector<int32_t>& list = table[v].items;
    if (list.empty()) continue;
    const int32_t first = list[0];
    int32_t l = first;
    int s = 0;
    // A full turn round the vertex takes one step per linedef listed there;
    // zero-length or doubled linedefs can keep the walk from coming back.
    const size_t limit = 2 * list.size() + 2;
    for (size_t steps = 0; steps < limit; ++steps) {
      const LINEDEF& ll = map.linedefs[l];
      const int32_t n = FindNearestAdjacentLinedef(map, table, l, s, ll.v1 != v, nullptr, nullptr);
      const LINEDEF& nl = map.linedefs[n];
      // f is 1 when one linedef ends at v and the other starts there; the wedge between them then
      // touches the same side of both. When both start or both end at v, it touches opposite
      // sides.
      const int f = ((ll.v1 == v) != (nl.v1 == v)) ? 1 : 0;
      const int sn = f ? s : 1 - s;
      const uint16_t a = SideRef(ll, s), b = SideRef(nl, sn);
      const bool hasA = SidedefExists(map, a), hasB = SidedefExists(map, b);
      if ((hasA || hasB) && (!hasA || !hasB || map.sidedefs[a].sector != map.sidedefs[b].sector))
        found.push_back({l, n, s});
      // Moves to the side of n that faces away from the wedge just compared: with l ending at v, n
      // starting there and s 0, front is compared with front and the walk goes on from the back of
      // n.
      s ^= f;
      l = n;
      if (l == first) break;
    }
  }
  return found;
}

}  // namespace tessaly
