/*
 * Compares a generated model with the raw linedefs, sidedefs and sectors of its map and collects
 * each mismatch as text instead of stopping at the first. CheckModel goes from whole sectors to
 * single trapezoids and then to walls, and the areas from its first step are used again to find
 * sectors that lack flats. A separate search casts a half-line from beside each linedef with the
 * same sector on both sides to learn what surrounds it. Map and model are only read, and broken
 * references are turned into -1 or skipped before they are used as an index.
 */
#include "render/model_check.h"

#include <cmath>
#include <sstream>

#include "support/sector_check.h"

namespace tessaly::test {

namespace {

int32_t SideSector(const MAP& map, uint16_t sidedef) {
  if (!SidedefExists(map, sidedef)) return -1;
  const int32_t s = map.sidedefs[sidedef].sector;
  return s >= 0 && s < map.iSectors ? s : -1;
}

bool Valid(const MAP& map, const LINEDEF& l) { return l.v1 < map.iVertices && l.v2 < map.iVertices; }

// The test for f >= 0 matters: without it a linedef with no sector on either side would count,
// since -1 equals -1.
bool SelfReferencing(const MAP& map, const LINEDEF& l) {
  const int32_t f = SideSector(map, l.s1);
  return f >= 0 && f == SideSector(map, l.s2);
}

// The sector facing the point on the first linedef hit by the half-line from it (points
// in eighths of a unit, the direction of support/sector_check's cast), looking through
// every self-referencing linedef; -1 for a side without a sector, -2 when nothing is hit.
int32_t CastIgnoringSelfReferences(const MAP& map, int64_t px, int64_t py) {
  // The direction rises 1 in 2097151. Map points differ by at most 524280 eighths in x, so from a
  // start within the map's range the half-line cannot pass exactly through any other whole point.
  // This spares the cast the case of hitting a shared vertex.
  constexpr int64_t kRayX = 2097151, kRayY = 1;
  using i128 = __int128;
  int32_t best = -2;
  i128 bestNum = 0, bestDen = 1;
  for (int32_t i = 0; i < map.iLinedefs; ++i) {
    const LINEDEF& l = map.linedefs[i];
    if (!Valid(map, l) || SelfReferencing(map, l)) continue;
    const int64_t ax = 8 * int64_t(map.vertices[l.v1].x), ay = 8 * int64_t(map.vertices[l.v1].y);
    const int64_t bx = 8 * int64_t(map.vertices[l.v2].x), by = 8 * int64_t(map.vertices[l.v2].y);
    const int64_t ex = bx - ax, ey = by - ay;
    int64_t den = kRayX * ey - kRayY * ex;
    // For 16-bit coordinates this happens only when both ends are at one position.
    if (den == 0) continue;
    const int64_t apx = ax - px, apy = ay - py;
    int64_t tn = apx * ey - apy * ex;        // along the half-line
    int64_t un = apx * kRayY - apy * kRayX;  // along the linedef
    // Making the denominator positive lets the range tests below compare numerators alone.
    if (den < 0) {
      den = -den;
      tn = -tn;
      un = -un;
    }
    if (tn <= 0 || un < 0 || un > den) continue;
    // Compares tn / den with the best so far by cross-multiplying, which keeps it exact. The
    // products can need about 80 bits, hence the 128-bit type.
    if (best == -2 || i128(tn) * bestDen < bestNum * i128(den)) {
      bestNum = tn;
      bestDen = den;
      // A negative cross product puts the point on the right of v1 to v2, the front. For a linedef
      // from (0, 0) to (0, 64) and the point (1, 32) it is -64.
      const bool front = (bx - ax) * (py - ay) - (by - ay) * (px - ax) < 0;
      best = SideSector(map, front ? l.s1 : l.s2);
    }
  }
  return best;
}

}  // namespace

int64_t ShoelaceArea2(const MAP& map, int32_t sector) {
  int64_t sum = 0;
  for (int32_t i = 0; i < map.iLinedefs; ++i) {
    const LINEDEF& l = map.linedefs[i];
    if (!Valid(map, l)) continue;
    const int64_t x1 = map.vertices[l.v1].x, y1 = map.vertices[l.v1].y;
    const int64_t x2 = map.vertices[l.v2].x, y2 = map.vertices[l.v2].y;
    // Walking fronts backwards keeps the sector on the left, so its outline counts as positive and
    // its holes as negative. A square of 64 gives 8192. A linedef with the sector on both sides
    // adds two terms that cancel.
    if (SideSector(map, l.s1) == sector) sum += x2 * y1 - x1 * y2;  // v2 -> v1
    if (SideSector(map, l.s2) == sector) sum += x1 * y2 - x2 * y1;  // v1 -> v2
  }
  return sum;
}

std::vector<double> TrapezoidAreas(const MAP& map, const MAPSURFACES& model) {
  std::vector<double> areas(size_t(std::max(0, map.iSectors)), 0.0);
  for (const TRAPEZOIDSHAPE& t : model.trapezoids) {
    if (!t.bounded || t.sector < 0 || t.sector >= map.iSectors) continue;
    areas[size_t(t.sector)] +=
        (t.top - t.bottom) * ((t.rightTop - t.leftTop) + (t.rightBottom - t.leftBottom)) / 2;
  }
  return areas;
}

std::vector<std::string> CheckModel(const MAP& map, const MAPSURFACES& model, const MODELCHECK& options) {
  std::vector<std::string> faults;
  auto checked = [&](int32_t s) { return options.onlySectors.empty() || options.onlySectors.count(s) > 0; };
  auto fault = [&](const std::string& text) { faults.push_back(text); };

  const std::vector<double> areas = TrapezoidAreas(map, model);
  for (int32_t s = 0; s < map.iSectors; ++s) {
    if (!checked(s) || options.excused.count(s)) continue;
    const double expected = double(ShoelaceArea2(map, s)) / 2;
    // The tolerance grows with the sector: about 0.0104 for an area of 4096, and about 429 for a
    // square of 65535.
    if (std::abs(areas[size_t(s)] - expected) > 1e-7 * std::abs(expected) + 0.01) {
      std::ostringstream o;
      o.precision(12);
      o << "sector " << s << ": trapezoids cover " << areas[size_t(s)] << ", shoelace area " << expected;
      fault(o.str());
    }
  }

  std::vector<char> hasFlats(size_t(std::max(0, map.iSectors)), 0);
  for (size_t t = 0; t < model.trapezoids.size(); ++t) {
    const TRAPEZOIDSHAPE& shape = model.trapezoids[t];
    const bool drawn = t < model.flats.size() && (model.flats[t].floor.flags & SURFACE_DRAW) &&
                       (model.flats[t].ceiling.flags & SURFACE_DRAW);
    const bool own = shape.sector >= 0 && shape.sector < map.iSectors;
    if (!shape.bounded) {
      if (drawn) fault("trapezoid " + std::to_string(t) + " without a height has flats");
      continue;
    }
    if (!checked(shape.sector)) continue;
    // Space without a sector is never open, so flats there are a fault.
    const bool open = own && map.sectors[shape.sector].hfloor < map.sectors[shape.sector].hceiling;
    if (drawn != open)
      fault("trapezoid " + std::to_string(t) + " of sector " + std::to_string(shape.sector) +
            (drawn ? " has flats" : " has no flats"));
    if (drawn && own) hasFlats[size_t(shape.sector)] = 1;

    // The centroid of the quad (top edge, then bottom edge).
    const double xs[4] = {shape.leftTop, shape.rightTop, shape.rightBottom, shape.leftBottom};
    const double ys[4] = {shape.top, shape.top, shape.bottom, shape.bottom};
    double a = 0, cx = 0, cy = 0;
    for (int i = 0; i < 4; ++i) {
      const int j = (i + 1) % 4;
      const double c = xs[i] * ys[j] - xs[j] * ys[i];
      a += c;
      cx += (xs[i] + xs[j]) * c;
      cy += (ys[i] + ys[j]) * c;
    }
    if (std::abs(a / 2) < 1.0) continue;  // slivers: the cast rounds to eighths of a unit
    // a is twice the signed area, so the usual division by six areas becomes 3 * a. The corners
    // run clockwise and make a negative, but the sign cancels in the quotient.
    cx /= 3 * a;
    cy /= 3 * a;
    // The fraction of the height at which the centroid lies, 0 at the bottom and 1 at the top. It
    // blends the two edge lengths into the width there.
    const double f = (cy - shape.bottom) / (shape.top - shape.bottom);
    const double width =
        (shape.rightBottom - shape.leftBottom) * (1 - f) + (shape.rightTop - shape.leftTop) * f;
    // In a narrower piece, rounding the point to eighths could carry it across a side.
    if (width < 0.5) continue;
    const int32_t found = SectorByHalfLine(map, cx, cy);
    if (options.excused.count(shape.sector) || options.excused.count(found)) continue;
    // Any two negative numbers agree, since both mean that there is no sector.
    if (found != shape.sector && !(found < 0 && shape.sector < 0)) {
      std::ostringstream o;
      o << "trapezoid " << t << " at (" << cx << ", " << cy << ") claims sector " << shape.sector
        << ", the half-line finds " << found;
      fault(o.str());
    }
  }
  const std::vector<double>& covered = areas;
  for (int32_t s = 0; s < map.iSectors; ++s)
    if (checked(s) && map.sectors[s].hfloor < map.sectors[s].hceiling && covered[size_t(s)] > 0 &&
        !hasFlats[size_t(s)])
      fault("sector " + std::to_string(s) + " has no flats");

  if (options.walls) {
    std::vector<char> listed(model.walls.size(), 0);
    // A node with neither child is a leaf. Walls listed by inner nodes alone do not count.
    for (const BSP2DNODE& n : model.bsp.nodes)
      if (n.nonNegative < 0 && n.negative < 0)
        for (int32_t w : n.walls)
          if (w >= 0 && size_t(w) < listed.size()) listed[size_t(w)] = 1;
    for (size_t w = 0; w < model.walls.size(); ++w) {
      bool drawable = false;
      for (const SURFACE3D& s : model.walls[w].surfaces) drawable |= (s.flags & SURFACE_DRAW) != 0;
      const LINEDEF& l = map.linedefs[w / 2];
      const int32_t sector = SideSector(map, w % 2 == 0 ? l.s1 : l.s2);
      if (drawable && !listed[w] && checked(sector))
        fault("wall " + std::to_string(w) + " of linedef " + std::to_string(w / 2) + " is in no leaf");
    }
  }
  return faults;
}

std::vector<SELFREFERENCE> SelfReferencingInsideOther(const MAP& map) {
  std::vector<SELFREFERENCE> found;
  for (int32_t i = 0; i < map.iLinedefs; ++i) {
    const LINEDEF& l = map.linedefs[i];
    if (!Valid(map, l) || !SelfReferencing(map, l)) continue;
    const VERTEX &a = map.vertices[l.v1], &b = map.vertices[l.v2];
    const double dx = b.x - a.x, dy = b.y - a.y, length = std::hypot(dx, dy);
    if (length == 0) continue;
    // An eighth of a unit off the middle, on the front.
    const int64_t px = 4 * (int64_t(a.x) + b.x) + std::llround(dy / length);
    // Four times the sum of the ends is the middle in eighths. The offset is the unit normal to
    // the right, (dy, -dx) / length, rounded: (1, 0) for a linedef going straight up, (1, -1) for
    // one going up at 45 degrees. It never rounds to (0, 0), as one part is at least 0.7.
    const int64_t py = 4 * (int64_t(a.y) + b.y) + std::llround(-dx / length);
    const int32_t sector = SideSector(map, l.s1);
    const int32_t around = CastIgnoringSelfReferences(map, px, py);
    // The result also differs when the cast meets a side without a sector or hits nothing, so such
    // linedefs are listed with -1 or -2 as the surrounding.
    if (around != sector) found.push_back({i, sector, around});
  }
  return found;
}

}  // namespace tessaly::test
