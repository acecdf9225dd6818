#include "support/sector_check.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <sstream>

#include "engine/mapobjgrid.h"

namespace tessaly::test {

namespace {

using i128 = __int128;

// Points are taken in eighths of a unit, so that a sample fits inside a sector even
// a fraction of a unit wide. The half-line direction, in eighths: a half-line from such
// a point through a vertex would need |dx| = 2097151 * |dy| with |dy| >= 1, that is
// more than 262143 units across, which no two points of the 16-bit plane are; and no
// linedef can be parallel to it.
constexpr int64_t kScale = 8;
constexpr int64_t kRayX = 2097151, kRayY = 1;

struct P2 {
  int64_t x, y;
};

P2 Doubled(const VERTEX& v) { return {kScale * int64_t(v.x), kScale * int64_t(v.y)}; }

int64_t Cross(int64_t ax, int64_t ay, int64_t bx, int64_t by) { return ax * by - ay * bx; }

int Sign(int64_t v) { return (v > 0) - (v < 0); }

bool OnSegment(P2 a, P2 b, P2 p) {
  return std::min(a.x, b.x) <= p.x && p.x <= std::max(a.x, b.x) && std::min(a.y, b.y) <= p.y &&
         p.y <= std::max(a.y, b.y);
}

// Whether two closed segments share a point.
bool SegmentsTouch(P2 a, P2 b, P2 c, P2 d) {
  const int d1 = Sign(Cross(b.x - a.x, b.y - a.y, c.x - a.x, c.y - a.y));
  const int d2 = Sign(Cross(b.x - a.x, b.y - a.y, d.x - a.x, d.y - a.y));
  const int d3 = Sign(Cross(d.x - c.x, d.y - c.y, a.x - c.x, a.y - c.y));
  const int d4 = Sign(Cross(d.x - c.x, d.y - c.y, b.x - c.x, b.y - c.y));
  if (d1 * d2 < 0 && d3 * d4 < 0) return true;
  return (d1 == 0 && OnSegment(a, b, c)) || (d2 == 0 && OnSegment(a, b, d)) ||
         (d3 == 0 && OnSegment(c, d, a)) || (d4 == 0 && OnSegment(c, d, b));
}

int32_t SideSector(const MAP& map, int32_t linedef, int side) {
  const uint16_t sd = side == 0 ? map.linedefs[linedef].s1 : map.linedefs[linedef].s2;
  if (!SidedefExists(map, sd)) return -1;
  const int32_t s = map.sidedefs[sd].sector;
  return s >= 0 && s < map.iSectors ? s : -1;
}

int32_t HalfLineSector(const MAP& map, P2 p) {
  int32_t best = -1;
  i128 bestNum = 0, bestDen = 1;
  const LINEDEF* lines = map.linedefs.get();
  const VERTEX* vertices = map.vertices.get();
  for (int32_t l = 0; l < map.iLinedefs; ++l) {
    const LINEDEF& ld = lines[l];
    if (ld.v1 >= map.iVertices || ld.v2 >= map.iVertices) continue;
    const P2 a = Doubled(vertices[ld.v1]), b = Doubled(vertices[ld.v2]);
    // Only linedefs reaching the half-line's height from the point rightwards.
    if (std::max(a.y, b.y) < p.y || std::min(a.y, b.y) > p.y + 1 || std::max(a.x, b.x) < p.x) continue;
    const int64_t ex = b.x - a.x, ey = b.y - a.y;
    int64_t den = Cross(kRayX, kRayY, ex, ey);
    if (den == 0) continue;
    const int64_t apx = a.x - p.x, apy = a.y - p.y;
    int64_t tn = Cross(apx, apy, ex, ey), un = Cross(apx, apy, kRayX, kRayY);
    if (den < 0) {
      den = -den;
      tn = -tn;
      un = -un;
    }
    if (tn <= 0 || un < 0 || un > den) continue;
    if (best < 0 || i128(tn) * bestDen < bestNum * i128(den)) {
      best = l;
      bestNum = tn;
      bestDen = den;
    }
  }
  if (best < 0) return -2;
  const LINEDEF& ld = map.linedefs[best];
  const P2 a = Doubled(map.vertices[ld.v1]), b = Doubled(map.vertices[ld.v2]);
  const int side = Cross(b.x - a.x, b.y - a.y, p.x - a.x, p.y - a.y) < 0 ? 0 : 1;
  return SideSector(map, best, side);
}

P2 ToEighths(double x, double y) { return {std::llround(kScale * x), std::llround(kScale * y)}; }

// The first hit of the ray from `from` towards `towards` (doubled) on a linedef other
// than `skip`, as a fraction of that direction; a large value when nothing is hit.
double RayReach(const MAP& map, P2 from, double dx, double dy, int32_t skip) {
  double best = 1e18;
  const LINEDEF* lines = map.linedefs.get();
  const VERTEX* vertices = map.vertices.get();
  for (int32_t l = 0; l < map.iLinedefs; ++l) {
    if (l == skip) continue;
    const LINEDEF& ld = lines[l];
    if (ld.v1 >= map.iVertices || ld.v2 >= map.iVertices) continue;
    const P2 a = Doubled(vertices[ld.v1]), b = Doubled(vertices[ld.v2]);
    const double ex = double(b.x - a.x), ey = double(b.y - a.y);
    const double den = dx * ey - dy * ex;
    if (den == 0) continue;
    const double apx = double(a.x - from.x), apy = double(a.y - from.y);
    const double t = (apx * ey - apy * ex) / den, u = (apx * dy - apy * dx) / den;
    if (t > 0 && u >= 0 && u <= 1) best = std::min(best, t);
  }
  return best;
}

// A point (doubled) in the region beside the middle of the linedef's side: on the
// side's normal, halfway to whatever the normal meets first (at most 16 units out),
// strictly on that side and joined to the middle without touching any other linedef.
// False when the geometry there is too tight to place one.
bool SamplePoint(const MAP& map, int32_t linedef, int side, P2& out) {
  const LINEDEF& ld = map.linedefs[linedef];
  const P2 a = Doubled(map.vertices[ld.v1]), b = Doubled(map.vertices[ld.v2]);
  const P2 mid{(a.x + b.x) / 2, (a.y + b.y) / 2};
  double nx = double(b.y - a.y), ny = double(a.x - b.x);
  const double length = std::hypot(nx, ny);
  if (length == 0) return false;
  nx /= length;
  ny /= length;
  if (side == 1) {
    nx = -nx;
    ny = -ny;
  }
  // In eighths: 128 is 16 map units.
  const double reach = std::min(RayReach(map, mid, nx, ny, linedef) / 2.0, 128.0);
  for (double r : {reach, 4.0, 2.0, 1.0}) {
    if (r > reach) continue;
    const P2 p{mid.x + std::llround(r * nx), mid.y + std::llround(r * ny)};
    const int64_t s = Cross(b.x - a.x, b.y - a.y, p.x - a.x, p.y - a.y);
    if (s == 0 || (s < 0) != (side == 0)) continue;
    bool clear = true;
    const LINEDEF* lines = map.linedefs.get();
    const VERTEX* vertices = map.vertices.get();
    const int64_t left = std::min(mid.x, p.x), right = std::max(mid.x, p.x);
    const int64_t bottom = std::min(mid.y, p.y), top = std::max(mid.y, p.y);
    for (int32_t l = 0; l < map.iLinedefs && clear; ++l) {
      if (l == linedef) continue;
      const LINEDEF& o = lines[l];
      if (o.v1 >= map.iVertices || o.v2 >= map.iVertices) continue;
      const P2 c = Doubled(vertices[o.v1]), d = Doubled(vertices[o.v2]);
      if (std::max(c.x, d.x) < left || std::min(c.x, d.x) > right || std::max(c.y, d.y) < bottom ||
          std::min(c.y, d.y) > top)
        continue;
      if (SegmentsTouch(mid, p, c, d)) clear = false;
    }
    if (clear) {
      out = p;
      return true;
    }
  }
  return false;
}

double TrueDistance(const MAP& map, int32_t linedef, double px, double py) {
  const VERTEX* vertices = map.vertices.get();
  const LINEDEF& ld = map.linedefs.get()[linedef];
  const VERTEX& a = vertices[ld.v1];
  const VERTEX& b = vertices[ld.v2];
  const double dx = double(b.x) - a.x, dy = double(b.y) - a.y, len2 = dx * dx + dy * dy;
  double t = len2 > 0 ? ((px - a.x) * dx + (py - a.y) * dy) / len2 : 0;
  t = std::clamp(t, 0.0, 1.0);
  return std::hypot(px - (a.x + t * dx), py - (a.y + t * dy));
}

// Whether the nearest-linedef query can be taken at its word at the point: the
// linedef it picks is the truly nearest one, alone, and its distance is measured to
// the truly nearest point. (The query measures to a point kept a unit inside each
// end, which beside very short linedefs can pick one the point does not face.)
bool NearestLinedefIsSure(const MAP& map, double px, double py) {
  int32_t pick = -1;
  double pickDistance = 0;
  for (int32_t l = 0; l < map.iLinedefs; ++l) {
    const double d = DistanceToLinedef(map, l, px, py);
    if (pick < 0 || d < pickDistance) {
      pick = l;
      pickDistance = d;
    }
  }
  if (pick < 0) return false;
  const double exact = TrueDistance(map, pick, px, py);
  if (std::fabs(exact - pickDistance) > 1e-6) return false;
  for (int32_t l = 0; l < map.iLinedefs; ++l)
    if (l != pick && TrueDistance(map, l, px, py) <= exact + 1e-6) return false;
  return true;
}

std::string Coord(P2 p) {
  std::ostringstream s;
  s << "(" << double(p.x) / kScale << ", " << double(p.y) / kScale << ")";
  return s.str();
}

::testing::AssertionResult Faults(const std::vector<std::string>& faults) {
  if (faults.empty()) return ::testing::AssertionSuccess();
  ::testing::AssertionResult result = ::testing::AssertionFailure();
  result << faults.size() << " sector fault(s):";
  for (size_t i = 0; i < faults.size() && i < 20; ++i) result << "\n  " << faults[i];
  return result;
}

}  // namespace

int32_t SectorByNearestLinedef(const MAP& map, double x, double y) { return IntersectSectorFloat(x, y, map); }

int32_t SectorByHalfLine(const MAP& map, double x, double y) { return HalfLineSector(map, ToEighths(x, y)); }

std::vector<std::string> CheckSectors(const MAP& map, const std::vector<int32_t>& sectors) {
  std::vector<std::string> faults;
  std::vector<uint8_t> inScope(static_cast<size_t>(map.iSectors), sectors.empty() ? 1 : 0);
  for (int32_t s : sectors) {
    if (s < 0 || s >= map.iSectors)
      faults.push_back("sector " + std::to_string(s) + " does not exist");
    else
      inScope[s] = 1;
  }
  // Closure: balance of directed sides at each vertex, per sector.
  std::map<std::pair<int32_t, int32_t>, int32_t> balance;  // (sector, vertex) -> leaving - entering
  std::vector<int32_t> sides(static_cast<size_t>(map.iSectors), 0);
  for (int32_t l = 0; l < map.iLinedefs; ++l) {
    const LINEDEF& ld = map.linedefs[l];
    for (int side = 0; side < 2; ++side) {
      const int32_t s = SideSector(map, l, side);
      if (s < 0 || !inScope[s]) continue;
      ++sides[s];
      const int32_t from = side == 0 ? ld.v1 : ld.v2, to = side == 0 ? ld.v2 : ld.v1;
      ++balance[{s, from}];
      --balance[{s, to}];
    }
  }
  for (int32_t s = 0; s < map.iSectors; ++s)
    if (inScope[s] && sides[s] == 0) faults.push_back("sector " + std::to_string(s) + " has no sides");
  for (const auto& [key, net] : balance) {
    if (net == 0) continue;
    faults.push_back("sector " + std::to_string(key.first) + " is not closed at vertex " +
                     std::to_string(key.second) + ": its sides leave it " + (net > 0 ? "more" : "less") +
                     " often than they enter it (by " + std::to_string(std::abs(net)) + ")");
  }
  // Agreement beside every side.
  for (int32_t l = 0; l < map.iLinedefs; ++l) {
    for (int side = 0; side < 2; ++side) {
      const int32_t s = SideSector(map, l, side);
      if (s < 0 || !inScope[s]) continue;
      P2 p;
      if (!SamplePoint(map, l, side, p)) continue;
      const double x = double(p.x) / kScale, y = double(p.y) / kScale;
      const int32_t nearest = NearestLinedefIsSure(map, x, y) ? IntersectSectorFloat(x, y, map) : s;
      const int32_t cast = HalfLineSector(map, p);
      if (nearest != s || cast != s) {
        faults.push_back("sector " + std::to_string(s) + " beside " + (side ? "back" : "front") +
                         " of linedef " + std::to_string(l) + " at " + Coord(p) + ": nearest linedef finds " +
                         std::to_string(nearest) + ", half-line finds " + std::to_string(cast));
      }
    }
  }
  return faults;
}

::testing::AssertionResult SectorsAreConsistent(const MAP& map, const std::vector<int32_t>& sectors) {
  return Faults(CheckSectors(map, sectors));
}

::testing::AssertionResult SectorAtPoint(const MAP& map, double x, double y, int32_t expected) {
  const int32_t nearest = SectorByNearestLinedef(map, x, y);
  const int32_t cast = SectorByHalfLine(map, x, y);
  if (nearest == expected && cast == expected) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure()
         << "at (" << x << ", " << y << ") expected sector " << expected << ": nearest linedef finds "
         << nearest << ", half-line finds " << cast;
}

std::vector<Loop> SectorLoops(const MAP& map, int32_t sector) {
  struct Edge {
    int32_t from, to;
    bool used = false;
  };
  std::vector<Edge> edges;
  std::multimap<int32_t, size_t> leaving;
  for (int32_t l = 0; l < map.iLinedefs; ++l) {
    const LINEDEF& ld = map.linedefs[l];
    for (int side = 0; side < 2; ++side) {
      if (SideSector(map, l, side) != sector) continue;
      const Edge e{side == 0 ? ld.v1 : ld.v2, side == 0 ? ld.v2 : ld.v1};
      leaving.emplace(e.from, edges.size());
      edges.push_back(e);
    }
  }
  auto angle = [&](int32_t from, int32_t to) {
    return std::atan2(double(map.vertices[to].y) - map.vertices[from].y,
                      double(map.vertices[to].x) - map.vertices[from].x);
  };
  std::vector<Loop> loops;
  for (size_t first = 0; first < edges.size(); ++first) {
    if (edges[first].used) continue;
    Loop loop;
    size_t e = first;
    for (;;) {
      edges[e].used = true;
      loop.push_back({map.vertices[edges[e].from].x, map.vertices[edges[e].from].y});
      const int32_t at = edges[e].to;
      if (at == edges[first].from) break;
      // The sharpest right turn keeps the sector on the right.
      const double back = angle(at, edges[e].from);
      size_t next = edges.size();
      double bestTurn = 10.0;
      auto [lo, hi] = leaving.equal_range(at);
      for (auto it = lo; it != hi; ++it) {
        if (edges[it->second].used) continue;
        double turn = angle(at, edges[it->second].to) - back;
        while (turn <= 0) turn += 2.0 * M_PI;
        while (turn > 2.0 * M_PI) turn -= 2.0 * M_PI;
        if (turn < bestTurn) {
          bestTurn = turn;
          next = it->second;
        }
      }
      if (next == edges.size()) {
        loop.push_back({map.vertices[at].x, map.vertices[at].y});  // open: leave the end visible
        break;
      }
      e = next;
    }
    loops.push_back(std::move(loop));
  }
  return NormalisedLoops(std::move(loops));
}

std::vector<Loop> NormalisedLoops(std::vector<Loop> loops) {
  for (Loop& loop : loops) {
    bool changed = true;
    while (changed && loop.size() > 2) {
      changed = false;
      for (size_t i = 0; i < loop.size() && loop.size() > 2; ++i) {
        const Point& a = loop[(i + loop.size() - 1) % loop.size()];
        const Point& b = loop[i];
        const Point& c = loop[(i + 1) % loop.size()];
        const int64_t cross = Cross(b.x - a.x, b.y - a.y, c.x - b.x, c.y - b.y);
        const int64_t dot = int64_t(b.x - a.x) * (c.x - b.x) + int64_t(b.y - a.y) * (c.y - b.y);
        if ((a == b) || (cross == 0 && dot > 0)) {
          loop.erase(loop.begin() + static_cast<std::ptrdiff_t>(i));
          changed = true;
          break;
        }
      }
    }
    std::rotate(loop.begin(), std::min_element(loop.begin(), loop.end()), loop.end());
  }
  std::sort(loops.begin(), loops.end());
  return loops;
}

std::string LoopsToString(const std::vector<Loop>& loops) {
  std::ostringstream s;
  for (const Loop& loop : loops) {
    s << "{";
    for (size_t i = 0; i < loop.size(); ++i)
      s << (i ? " " : "") << "(" << loop[i].x << "," << loop[i].y << ")";
    s << "}";
  }
  return s.str();
}

}  // namespace tessaly::test
