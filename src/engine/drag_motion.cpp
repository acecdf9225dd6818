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
  std::vector<int32_t> reached;
  for (int32_t i = 0; i < map.iLinedefs; ++i) {
    const LINEDEF& l = map.linedefs[i];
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
        reached.push_back(i);
        break;
      }
    }
  }
  if (reached.empty()) return 0;
  // A linedef the motion left crossing a moved one reaches into the area that one
  // swept, so only those reached need be looked at. Where the motion carried linedefs
  // across others the drop is the person's doing, and deriving what it swept again would
  // only cost time there.
  std::vector<int32_t> moved;
  for (int32_t i = 0; i < map.iLinedefs; ++i)
    if (Moved(map.linedefs[i])) moved.push_back(i);
  for (const int32_t i : reached) {
    const VERTEX &va = map.vertices[map.linedefs[i].v1], &vb = map.vertices[map.linedefs[i].v2];
    const Pt a{va.x, va.y}, b{vb.x, vb.y};
    for (const int32_t m : moved) {
      const VERTEX &vc = map.vertices[map.linedefs[m].v1], &vd = map.vertices[map.linedefs[m].v2];
      const Pt c{vc.x, vc.y}, d{vd.x, vd.y};
      if (std::max(a.x, b.x) < std::min(c.x, d.x) || std::max(c.x, d.x) < std::min(a.x, b.x) ||
          std::max(a.y, b.y) < std::min(c.y, d.y) || std::max(c.y, d.y) < std::min(a.y, b.y))
        continue;
      const int64_t o1 = Cross(a, b, c), o2 = Cross(a, b, d), o3 = Cross(c, d, a), o4 = Cross(c, d, b);
      if (((o1 < 0 && o2 > 0) || (o1 > 0 && o2 < 0)) && ((o3 < 0 && o4 > 0) || (o3 > 0 && o4 < 0))) return 0;
    }
  }
  for (const int32_t i : reached) map.linedefs[i].editflags |= LEF_RS;
  return static_cast<int32_t>(reached.size());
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
