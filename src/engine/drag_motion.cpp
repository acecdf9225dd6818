#include "engine/drag_motion.h"

#include <algorithm>
#include <array>
#include <vector>

#include "engine/boundary_walk.h"
#include "engine/editing.h"

namespace tessaly {

namespace {

struct Pt {
  int64_t x, y;
};

int64_t Cross(const Pt& o, const Pt& a, const Pt& b) {
  return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x);
}

// The area a moved linedef swept: a convex polygon, anticlockwise, with its box.
struct Swept {
  std::array<Pt, 4> hull;
  int n = 0;
  int64_t minX, minY, maxX, maxY;
};

// The convex hull of up to four points (monotone chain); fewer than three corners when
// the points lie on one line, which sweeps no area.
Swept HullOf(std::array<Pt, 4> p) {
  std::sort(p.begin(), p.end(), [](const Pt& a, const Pt& b) { return a.x != b.x ? a.x < b.x : a.y < b.y; });
  std::array<Pt, 8> h{};
  int k = 0;
  for (int i = 0; i < 4; ++i) {
    while (k >= 2 && Cross(h[k - 2], h[k - 1], p[i]) <= 0) --k;
    h[k++] = p[i];
  }
  for (int i = 2, t = k + 1; i >= 0; --i) {
    while (k >= t && Cross(h[k - 2], h[k - 1], p[i]) <= 0) --k;
    h[k++] = p[i];
  }
  Swept s;
  s.n = std::max(0, k - 1);
  s.minX = s.maxX = p[0].x;
  s.minY = s.maxY = p[0].y;
  for (int i = 0; i < s.n; ++i) {
    s.hull[i] = h[i];
    s.minX = std::min(s.minX, h[i].x);
    s.maxX = std::max(s.maxX, h[i].x);
    s.minY = std::min(s.minY, h[i].y);
    s.maxY = std::max(s.maxY, h[i].y);
  }
  return s;
}

// Whether the segment a-b meets the inside of the convex polygon (not only its edge):
// the two are apart exactly when a line along one of the polygon's edges or along the
// segment has them on its two closed sides.
bool ReachesInto(const Swept& s, const Pt& a, const Pt& b) {
  for (int i = 0; i < s.n; ++i) {
    const Pt& p = s.hull[i];
    const Pt& q = s.hull[(i + 1) % s.n];
    if (Cross(p, q, a) <= 0 && Cross(p, q, b) <= 0) return false;
  }
  bool left = false, right = false;
  for (int i = 0; i < s.n; ++i) {
    const int64_t c = Cross(a, b, s.hull[i]);
    left = left || c > 0;
    right = right || c < 0;
  }
  return left && right;
}

bool Moved(const LINEDEF& l) { return (l.editflags & LEF_MOVED) != 0; }

}  // namespace

int32_t LabelSweptLinesRS(MAP& map, const VERTEX* start) {
  std::vector<Swept> swept;
  int64_t minX = 0, minY = 0, maxX = -1, maxY = -1;
  for (int32_t i = 0; i < map.iLinedefs; ++i) {
    const LINEDEF& l = map.linedefs[i];
    if (!Moved(l)) continue;
    const VERTEX &a = start[l.v1], &b = start[l.v2], &c = map.vertices[l.v1], &d = map.vertices[l.v2];
    const Swept s = HullOf({Pt{a.x, a.y}, Pt{b.x, b.y}, Pt{c.x, c.y}, Pt{d.x, d.y}});
    if (s.n < 3) continue;
    if (swept.empty()) {
      minX = s.minX, minY = s.minY, maxX = s.maxX, maxY = s.maxY;
    } else {
      minX = std::min(minX, s.minX), minY = std::min(minY, s.minY);
      maxX = std::max(maxX, s.maxX), maxY = std::max(maxY, s.maxY);
    }
    swept.push_back(s);
  }
  if (swept.empty()) return 0;
  // Boxes that only touch leave the inside untouched, so the comparisons are strict.
  std::sort(swept.begin(), swept.end(), [](const Swept& p, const Swept& q) { return p.minX < q.minX; });
  int32_t marked = 0;
  for (int32_t i = 0; i < map.iLinedefs; ++i) {
    LINEDEF& l = map.linedefs[i];
    if (Moved(l) || (l.editflags & LEF_RS) == LEF_RS) continue;
    const VERTEX &va = map.vertices[l.v1], &vb = map.vertices[l.v2];
    const Pt a{va.x, va.y}, b{vb.x, vb.y};
    const int64_t lx = std::min(a.x, b.x), hx = std::max(a.x, b.x);
    const int64_t ly = std::min(a.y, b.y), hy = std::max(a.y, b.y);
    if (hx <= minX || lx >= maxX || hy <= minY || ly >= maxY) continue;
    for (const Swept& s : swept) {
      if (s.minX >= hx) break;  // sorted: no later one reaches this far left
      if (s.maxX <= lx || s.maxY <= ly || s.minY >= hy) continue;
      if (ReachesInto(s, a, b)) {
        l.editflags |= LEF_RS;
        ++marked;
        break;
      }
    }
  }
  return marked;
}

int32_t TurnInsideOutAreasBack(MAP& map, const VERTEX* start) {
  const Adjacency table = BuildAdjacency(map);
  std::vector<uint8_t> seen(2 * static_cast<size_t>(map.iLinedefs), 0);
  std::vector<uint8_t> reverse(static_cast<size_t>(map.iLinedefs), 0);
  std::vector<SideOf> walk;
  for (int32_t l = 0; l < map.iLinedefs; ++l) {
    if (!Moved(map.linedefs[l])) continue;
    for (int side = 0; side < 2; ++side) {
      if (seen[2 * static_cast<size_t>(l) + side]) continue;
      if (!WalkClosedBoundary(map, table, {l, side}, seen, walk, start)) continue;
      const int64_t before = WalkDoubleArea(map, walk, start), after = WalkDoubleArea(map, walk);
      if ((before < 0 && after > 0) || (before > 0 && after < 0))
        for (const SideOf& w : walk) reverse[static_cast<size_t>(w.linedef)] = 1;
    }
  }
  int32_t reversed = 0;
  for (int32_t l = 0; l < map.iLinedefs; ++l)
    if (reverse[static_cast<size_t>(l)]) {
      std::swap(map.linedefs[l].v1, map.linedefs[l].v2);
      ++reversed;
    }
  if (reversed) BumpRevision(map);
  return reversed;
}

}  // namespace tessaly
