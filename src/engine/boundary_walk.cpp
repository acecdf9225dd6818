/*
 * Follows the outline of map areas from one linedef side to the next and measures what an outline
 * encloses. BuildAdjacency groups the linedefs by vertex, NextOnBoundary reads that grouping to
 * choose the way on at a corner, and WalkClosedBoundary repeats the choice until it is back at its
 * start, leaving its marks in the caller's `seen`. WalkDoubleArea then works on the finished walk
 * alone. An Adjacency must be rebuilt once linedefs are added, removed or given other vertices.
 */
#include "engine/boundary_walk.h"

#include "engine/editing.h"

namespace tessaly {

Adjacency BuildAdjacency(const MAP& map) {
  Adjacency a;
  const int32_t n = map.iVertices;
  a.start.assign(static_cast<size_t>(n) + 1, 0);
  for (int32_t i = 0; i < map.iLinedefs; ++i) {
    const LINEDEF& l = map.linedefs[i];
    if ((l.editflags & LEF_NOLOOKUP) || l.v1 >= n || l.v2 >= n) continue;
    // Counts are kept one place up so that the running sum below turns them into offsets: vertices
    // with 2, 0 and 3 linedefs give start 0, 2, 2, 5.
    ++a.start[l.v1 + 1];
    ++a.start[l.v2 + 1];
  }
  for (int32_t v = 0; v < n; ++v) a.start[v + 1] += a.start[v];
  a.lines.resize(static_cast<size_t>(a.start[n]));
  // A copy of the offsets serves as write positions, so `start` stays intact. The second pass must
  // skip exactly the linedefs the first one skipped, or the slices overflow.
  std::vector<int32_t> fill(a.start.begin(), a.start.end() - 1);
  for (int32_t i = 0; i < map.iLinedefs; ++i) {
    const LINEDEF& l = map.linedefs[i];
    if ((l.editflags & LEF_NOLOOKUP) || l.v1 >= n || l.v2 >= n) continue;
    a.lines[fill[l.v1]++] = i;
    a.lines[fill[l.v2]++] = i;
  }
  return a;
}

SideOf NextOnBoundary(const MAP& map, const Adjacency& table, SideOf at, const VERTEX* vertices) {
  const VERTEX* at_ = vertices ? vertices : map.vertices.get();
  const LINEDEF& l = map.linedefs[at.linedef];
  const int32_t pivot = at.side == 0 ? l.v2 : l.v1, from = at.side == 0 ? l.v1 : l.v2;
  const VERTEX p = at_[pivot];
  const int64_t ux = int64_t(at_[from].x) - p.x, uy = int64_t(at_[from].y) - p.y;
  SideOf best{at.linedef, 1 - at.side};
  int64_t bx = ux, by = uy;
  bool found = false;
  if (pivot + 1 >= static_cast<int32_t>(table.start.size())) return best;
  for (int32_t k = table.start[pivot]; k < table.start[pivot + 1]; ++k) {
    const int32_t d = table.lines[k];
    const LINEDEF& ld = map.linedefs[d];
    if ((ld.v1 == pivot) == (ld.v2 == pivot)) continue;
    const VERTEX& o = at_[ld.v1 == pivot ? ld.v2 : ld.v1];
    const int64_t wx = int64_t(o.x) - p.x, wy = int64_t(o.y) - p.y;
    if (wx == 0 && wy == 0) continue;
    if (!found || TurnsSooner(ux, uy, wx, wy, bx, by)) {
      best = {d, ld.v1 == pivot ? 0 : 1};
      bx = wx;
      by = wy;
      found = true;
    }
  }
  return best;
}

bool WalkClosedBoundary(const MAP& map, const Adjacency& table, SideOf start, std::vector<uint8_t>& seen,
                        std::vector<SideOf>& walk, const VERTEX* vertices) {
  walk.clear();
  const int64_t limit = 2 * static_cast<int64_t>(map.iLinedefs) + 2;
  SideOf at = start;
  for (int64_t steps = 0; steps < limit; ++steps) {
    uint8_t& mark = seen[2 * static_cast<size_t>(at.linedef) + at.side];
    if (mark) return false;  // runs into another walk: no closed boundary
    mark = 1;
    walk.push_back(at);
    at = NextOnBoundary(map, table, at, vertices);
    // Tested before the next mark check, since the start side is already marked and would
    // otherwise count as a collision.
    if (at == start) return true;
  }
  return false;
}

int64_t WalkDoubleArea(const MAP& map, const std::vector<SideOf>& walk, const VERTEX* vertices) {
  const VERTEX* at = vertices ? vertices : map.vertices.get();
  int64_t sum = 0;
  for (const SideOf& w : walk) {
    const LINEDEF& l = map.linedefs[w.linedef];
    const VERTEX& a = at[w.side == 0 ? l.v1 : l.v2];
    const VERTEX& b = at[w.side == 0 ? l.v2 : l.v1];
    // Shoelace sum: the clockwise unit square (0,0), (0,1), (1,1), (1,0) adds 0, -1, -1, 0 and
    // gives -2.
    sum += int64_t(a.x) * b.y - int64_t(b.x) * a.y;
  }
  return sum;
}

}  // namespace tessaly
