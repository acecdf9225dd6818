// Plane geometry on map coordinates and linedefs.
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "engine/editing.h"

namespace tessaly {

namespace {

// Neither helper checks an index, so each function built on them needs a linedef in range whose
// two vertex indices are in range too. The result refers into the map's own array.
const VERTEX& FirstVertex(const MAP& map, int32_t linedef) { return map.vertices[map.linedefs[linedef].v1]; }
const VERTEX& SecondVertex(const MAP& map, int32_t linedef) { return map.vertices[map.linedefs[linedef].v2]; }

// A coordinate at the 0.1-unit resolution of the rectangle tests: the integer part of
// 10v + 0.5. Clamped first so that far-off intersection points (nearly parallel lines)
// cannot overflow the conversion.
int64_t Tenths(double v) {
  // The cast truncates towards zero, so 3.14 gives 31 and 3.15 gives 32, while -1 gives -9 rather
  // than -10. Both the rectangle and the point go through this same conversion, so equal inputs
  // still match and the order of values is kept.
  double s = 10.0 * v + 0.5;
  // Written as a negated comparison so that a NaN also ends up at the lower limit instead of
  // reaching the integer cast, where it would be undefined.
  if (!(s > -1e15)) s = -1e15;
  if (s > 1e15) s = 1e15;
  return static_cast<int64_t>(s);
}

// The corners may come in either order. With `corners` false, a point on both a vertical and a
// horizontal edge is refused. A vertical segment has left equal to right, so only its ends are
// lost: for (0,0)-(0,64) the point (0,32) passes and (0,64) does not.
bool InRectTenths(double x1, double y1, double x2, double y2, double px, double py, bool corners) {
  int64_t ax = Tenths(x1), bx = Tenths(x2), ay = Tenths(y1), by = Tenths(y2);
  int64_t qx = Tenths(px), qy = Tenths(py);
  int64_t left = std::min(ax, bx), right = std::max(ax, bx);
  int64_t bottom = std::min(ay, by), top = std::max(ay, by);
  if (qx < left || qx > right || qy < bottom || qy > top) return false;
  if (corners) return true;
  bool onVerticalEdge = qx == left || qx == right;
  bool onHorizontalEdge = qy == bottom || qy == top;
  return !(onVerticalEdge && onHorizontalEdge);
}

// Snaps one coordinate; g is already in 1..32768.
int32_t SnapCoordinate(int64_t v, int64_t g, int64_t o) {
  // Integer division truncates towards zero, so half a step is added above the offset and
  // subtracted below it. That rounds to the nearest grid line with halves going away from the
  // offset: with g = 64 and o = 0, 32 gives 64, -31 gives 0 and -40 gives -64.
  int64_t q = v < o ? (v - o - g / 2) / g : (v + g / 2 - o) / g;
  int64_t r = o + g * q;
  // Whole grid steps back into range, computed at once rather than one step at a time
  // (a huge offset would otherwise take billions of steps).
  if (r > 32767) r -= ((r - 32767 + g - 1) / g) * g;
  // Both corrections round the number of steps up, so the result is a grid line inside the range:
  // 32767 on a grid of 64 first rounds to 32768 and comes back to 32704. Because g is at most
  // 32768, a correction from one end cannot overshoot the other.
  if (r < -32768) r += ((-32768 - r + g - 1) / g) * g;
  return ClampToInt16(r);
}

}  // namespace

float distancei(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
  // One operand is widened before the subtraction, since the difference of two 32-bit values may
  // not fit in 32 bits.
  double dx = static_cast<double>(x2) - x1, dy = static_cast<double>(y2) - y1;
  return static_cast<float>(std::sqrt(dx * dx + dy * dy));
}

float distancef(float x1, float y1, float x2, float y2) {
  double dx = static_cast<double>(x2) - x1, dy = static_cast<double>(y2) - y1;
  return static_cast<float>(std::sqrt(dx * dx + dy * dy));
}

int64_t side_of_lineii(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t px, int32_t py) {
  // This is the cross product of the line's direction with the vector from its first point to P.
  // For a line from (0,0) up to (0,10) and P = (5,0) it gives 0*0 - 10*5 = -50, so the right-hand
  // side is the negative one.
  return (static_cast<int64_t>(x2) - x1) * (static_cast<int64_t>(py) - y1) -
         (static_cast<int64_t>(y2) - y1) * (static_cast<int64_t>(px) - x1);
}

double side_of_lineff(double x1, double y1, double x2, double y2, double px, double py) {
  return (x2 - x1) * (py - y1) - (y2 - y1) * (px - x1);
}

int SideOfLinedef(const MAP& map, int32_t linedef, double x, double y) {
  const VERTEX& a = FirstVertex(map, linedef);
  const VERTEX& b = SecondVertex(map, linedef);
  return side_of_lineff(a.x, a.y, b.x, b.y, x, y) < 0 ? 0 : 1;
}

int SideOfLinedefVertex(const MAP& map, int32_t linedef, const VERTEX& vertex) {
  const VERTEX& a = FirstVertex(map, linedef);
  const VERTEX& b = SecondVertex(map, linedef);
  return side_of_lineii(a.x, a.y, b.x, b.y, vertex.x, vertex.y) < 0 ? 0 : 1;
}

int SideOfLinedefInt2Coords(const MAP& map, int32_t linedef, int32_t x2, int32_t y2) {
  const VERTEX& a = FirstVertex(map, linedef);
  const VERTEX& b = SecondVertex(map, linedef);
  // Doubling lets a midpoint be tested without fractions: halfway between (0,0) and (3,1) is
  // passed as (3,1). Scaling everything by two multiplies the cross product by four and leaves its
  // sign alone.
  return side_of_lineii(2 * a.x, 2 * a.y, 2 * b.x, 2 * b.y, x2, y2) < 0 ? 0 : 1;
}

bool point_near_line(double x1, double y1, double x2, double y2, double px, double py, double tolerance) {
  // This tests the box, not the distance to the line: for (0,0)-(100,100) the point (100,0) passes
  // even with zero tolerance. Use it as a cheap filter before distance_to_line.
  return px >= std::min(x1, x2) - tolerance && px <= std::max(x1, x2) + tolerance &&
         py >= std::min(y1, y2) - tolerance && py <= std::max(y1, y2) + tolerance;
}

void nearest_point_on_line(double x1, double y1, double x2, double y2, double px, double py, double& qx,
                           double& qy) {
  double dx = x2 - x1, dy = y2 - y1;
  double length = std::sqrt(dx * dx + dy * dy);
  double t = 0.0;
  if (std::fabs(length) > 1e-8) {
    // t is the projection of P onto the segment as a fraction of its length. At length 10 it is
    // held to 0.1..0.9. The upper limit is applied last and therefore wins on short segments: at
    // length 1 it gives t = 0, the first point.
    t = ((px - x1) * dx + (py - y1) * dy) / (length * length);
    // Keep one unit clear of each end, so that a point near a vertex is nearer the
    // vertex than any linedef ending there.
    if (t < 1.0 / length) t = 1.0 / length;
    if (t > 1.0 - 1.0 / length) t = 1.0 - 1.0 / length;
  }
  qx = x1 + t * dx;
  qy = y1 + t * dy;
}

// Because the nearest point stays clear of the ends, the distance is not zero at a vertex: for
// (0,0)-(10,0) and P = (0,0) the nearest point is (1,0) and the result is 1.
float distance_to_line(double x1, double y1, double x2, double y2, double px, double py) {
  double qx, qy;
  nearest_point_on_line(x1, y1, x2, y2, px, py, qx, qy);
  double dx = px - qx, dy = py - qy;
  return static_cast<float>(std::sqrt(dx * dx + dy * dy));
}

float DistanceToLinedef(const MAP& map, int32_t linedef, double x, double y) {
  const VERTEX& a = FirstVertex(map, linedef);
  const VERTEX& b = SecondVertex(map, linedef);
  return distance_to_line(a.x, a.y, b.x, b.y, x, y);
}

int32_t LinedefLength(const MAP& map, int32_t linedef) {
  const VERTEX& a = FirstVertex(map, linedef);
  const VERTEX& b = SecondVertex(map, linedef);
  double dx = static_cast<double>(b.x) - a.x, dy = static_cast<double>(b.y) - a.y;
  return static_cast<int32_t>(std::floor(std::sqrt(dx * dx + dy * dy) + 0.5));
}

double LinedefAngleV1(const MAP& map, int32_t linedef) {
  const VERTEX& a = FirstVertex(map, linedef);
  const VERTEX& b = SecondVertex(map, linedef);
  return std::atan2(static_cast<double>(b.y) - a.y, static_cast<double>(b.x) - a.x);
}

double LinedefAngleV2(const MAP& map, int32_t linedef) {
  const VERTEX& a = FirstVertex(map, linedef);
  const VERTEX& b = SecondVertex(map, linedef);
  // Both differences are reversed from LinedefAngleV1, so a linedef running along +x gives 0 there
  // and pi here.
  return std::atan2(static_cast<double>(a.y) - b.y, static_cast<double>(a.x) - b.x);
}

void GetLineSideSpot(const MAP& map, int32_t linedef, int side, double distance, double& x, double& y) {
  const VERTEX& a = FirstVertex(map, linedef);
  const VERTEX& b = SecondVertex(map, linedef);
  // The direction turned a quarter clockwise, which points to the front side. For (0,0)-(0,64) it
  // is (64,0), so distance 8 gives (8,32) on side 0 and (-8,32) on side 1.
  double nx = static_cast<double>(b.y) - a.y, ny = static_cast<double>(a.x) - b.x;
  double length = std::sqrt(nx * nx + ny * ny);
  x = (static_cast<double>(a.x) + b.x) / 2.0;
  y = (static_cast<double>(a.y) + b.y) / 2.0;
  // The midpoint is already stored, so the outputs are set on this path too, and the divisions by
  // length below are never reached with zero.
  if (length == 0.0) return;
  if (side != 0) {
    nx = -nx;
    ny = -ny;
  }
  x += distance * nx / length;
  y += distance * ny / length;
}

double LinedefXAtY(const MAP& map, int32_t linedef, double y) {
  const VERTEX& a = FirstVertex(map, linedef);
  const VERTEX& b = SecondVertex(map, linedef);
  // The 0 returned here looks like any other x, so a caller that cares must rule out horizontal
  // linedefs itself. For other linedefs y may lie beyond the ends, and the line is extended.
  if (a.y == b.y) return 0.0;
  return a.x + (y - a.y) * (static_cast<double>(b.x) - a.x) / (static_cast<double>(b.y) - a.y);
}

bool LineSegmentIntersection(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t x3, int32_t y3,
                             int32_t x4, int32_t y4, int32_t& x, int32_t& y) {
  // 128-bit intermediates: the exact 64-bit result for map coordinates, and no
  // overflow for any 32-bit input.
  using wide = __int128;
  // The determinant of the two directions, zero when they are parallel or a segment has no length.
  // For (0,0)-(10,10) and (0,10)-(10,0) it is -200, both numerators below are -1000, and the
  // result is (5,5). The point may lie outside both segments, as only the supporting lines are
  // used.
  wide d = static_cast<wide>(static_cast<int64_t>(x1) - x2) * (static_cast<int64_t>(y3) - y4) -
           static_cast<wide>(static_cast<int64_t>(y1) - y2) * (static_cast<int64_t>(x3) - x4);
  if (d == 0) {
    x = x1;
    y = y1;
    return false;
  }
  wide a = static_cast<wide>(x1) * y2 - static_cast<wide>(y1) * x2;
  wide b = static_cast<wide>(x3) * y4 - static_cast<wide>(y3) * x4;
  wide nx = a * (static_cast<int64_t>(x3) - x4) - (static_cast<wide>(x1) - x2) * b;
  wide ny = a * (static_cast<int64_t>(y3) - y4) - (static_cast<wide>(y1) - y2) * b;
  wide qx = nx / d, qy = ny / d;
  // Nearly parallel lines can meet far outside the 32-bit range, so the quotients are limited
  // before they are narrowed.
  auto clamp32 = [](wide v) {
    return static_cast<int32_t>(v < INT32_MIN ? INT32_MIN : (v > INT32_MAX ? INT32_MAX : v));
  };
  x = clamp32(qx);
  y = clamp32(qy);
  return true;
}

bool LeftSideOfLinedef(const MAP& map, int32_t linedef) {
  return FirstVertex(map, linedef).y < SecondVertex(map, linedef).y;
}

int32_t GetBottomVertex(const MAP& map, int32_t linedef) {
  const LINEDEF& l = map.linedefs[linedef];
  return map.vertices[l.v1].y < map.vertices[l.v2].y ? l.v1 : l.v2;
}

int32_t GetTopVertex(const MAP& map, int32_t linedef) {
  const LINEDEF& l = map.linedefs[linedef];
  // The strict comparisons here and in GetBottomVertex make the two functions name opposite ends,
  // even on a horizontal linedef.
  return map.vertices[l.v2].y > map.vertices[l.v1].y ? l.v2 : l.v1;
}

bool PtInFRect(float x, float y, const FRECT& rect) {
  return x >= rect.left && x <= rect.right && y >= rect.top && y <= rect.bottom;
}

bool TurnsSooner(int64_t ux, int64_t uy, int64_t ax, int64_t ay, int64_t bx, int64_t by) {
  // Half 0: (0, pi); half 1: [pi, 2*pi); 2: the direction of u itself.
  auto half = [&](int64_t wx, int64_t wy) {
    const int64_t cross = ux * wy - uy * wx;
    if (cross > 0) return 0;
    if (cross < 0) return 1;
    // A zero cross product leaves two cases: the direction opposite to u, which opens half 1, and
    // u's own direction, which goes last.
    return ux * wx + uy * wy < 0 ? 1 : 2;
  };
  const int ha = half(ax, ay), hb = half(bx, by);
  if (ha != hb) return ha < hb;
  // Two directions in the same half are less than pi apart, so the sign of their cross product
  // orders them. Equal directions give false both ways round, which keeps the ordering strict.
  return ha != 2 && ax * by - ay * bx > 0;
}

bool InRect(double x1, double y1, double x2, double y2, double px, double py) {
  return InRectTenths(x1, y1, x2, y2, px, py, false);
}

bool InLDRectOpen(const MAP& map, int32_t linedef, double x, double y) {
  const VERTEX& a = FirstVertex(map, linedef);
  const VERTEX& b = SecondVertex(map, linedef);
  return InRectTenths(a.x, a.y, b.x, b.y, x, y, false);
}

bool InLDRectClosed(const MAP& map, int32_t linedef, double x, double y) {
  const VERTEX& a = FirstVertex(map, linedef);
  const VERTEX& b = SecondVertex(map, linedef);
  return InRectTenths(a.x, a.y, b.x, b.y, x, y, true);
}

bool VertexOnSegment(const MAP& map, int32_t vertex, const SEGMENT& s) {
  const VERTEX& v = map.vertices[vertex];
  if (!InRect(s.x1, s.y1, s.x2, s.y2, v.x, v.y)) return false;
  // The box of a vertical segment has no width, so passing InRect has already shown that the
  // vertex shares its x.
  if (s.x1 == s.x2) return true;
  // Equal slopes, compared exactly by cross-multiplying.
  return (static_cast<int64_t>(v.y) - s.y1) * (static_cast<int64_t>(s.x2) - s.x1) ==
         (static_cast<int64_t>(s.y2) - s.y1) * (static_cast<int64_t>(v.x) - s.x1);
}

namespace {

// One linedef's part of the even-odd test: -1 when the point is at one of its ends,
// else 1 when the rightward ray from the point crosses it, 0 when not.
int CrossingOfLinedef(const MAP& map, int32_t linedef, double px, double py) {
  const VERTEX& a = FirstVertex(map, linedef);
  const VERTEX& b = SecondVertex(map, linedef);
  double x1 = a.x, y1 = a.y, x2 = b.x, y2 = b.y;
  // This must come before the ray test, which would otherwise report an end as an ordinary
  // crossing or a miss.
  if ((px == x1 && py == y1) || (px == x2 && py == y2)) return -1;
  // The lower end is excluded and the upper one included, so a ray through a vertex shared by two
  // stacked linedefs counts once: at height 10, (0,0)-(0,10) counts and (0,10)-(0,20) does not.
  // Horizontal linedefs never pass, which also keeps the division below from dividing by zero.
  if ((y1 < py && py <= y2) || (y2 < py && py <= y1)) {
    if (px <= x1 + (py - y1) * (x2 - x1) / (y2 - y1)) return 1;
  }
  return 0;
}

}  // namespace

bool PointInLinedefs(const MAP& map, double x, double y, const int32_t* linedefs, int32_t count) {
  int crossings = 0;
  for (int32_t i = 0; i < count; ++i) {
    int c = CrossingOfLinedef(map, linedefs[i], x, y);
    // An end of a listed linedef settles the answer whatever the count so far. An empty list
    // leaves zero crossings and gives false.
    if (c < 0) return true;
    crossings += c;
  }
  return (crossings & 1) != 0;
}

bool PointInSidedefs(const MAP& map, double x, double y, const int32_t* sidedefs, int32_t count,
                     const int32_t* owners) {
  int crossings = 0;
  for (int32_t i = 0; i < count; ++i) {
    int32_t linedef = owners[sidedefs[i]];
    // CrossingOfLinedef indexes the map without checking, so a sidedef without an owner has to be
    // dropped before the call.
    if (linedef < 0) continue;
    int c = CrossingOfLinedef(map, linedef, x, y);
    if (c < 0) return true;
    crossings += c;
  }
  return (crossings & 1) != 0;
}

bool LinedefCrossesSegment(const MAP& map, int32_t linedef, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
                           double* along) {
  const VERTEX& a = FirstVertex(map, linedef);
  const VERTEX& b = SecondVertex(map, linedef);
  const int32_t x3 = a.x, y3 = a.y, x4 = b.x, y4 = b.y;
  const int64_t dx = static_cast<int64_t>(x2) - x1, dy = static_cast<int64_t>(y2) - y1;
  const int64_t ex = static_cast<int64_t>(x4) - x3, ey = static_cast<int64_t>(y4) - y3;
  const int64_t denom = dx * ey - dy * ex;
  if (denom == 0) return false;
  // Intersection of the supporting lines; a vertical or horizontal line gives its
  // own coordinate exactly.
  const int64_t num = (static_cast<int64_t>(x3) - x1) * ey - (static_cast<int64_t>(y3) - y1) * ex;
  // The position along the segment, not along the linedef. For (0,0)-(10,0) and a linedef
  // (4,-5)-(4,5), num is 40 and denom 100, so t = 0.4 and the crossing is at x = 4.
  const double t = static_cast<double>(num) / static_cast<double>(denom);
  double ix = x1 + t * static_cast<double>(dx);
  double iy = y1 + t * static_cast<double>(dy);
  if (x3 == x4) ix = x3;
  if (y3 == y4) iy = y3;
  if (x1 == x2) ix = x1;
  if (y1 == y2) iy = y1;
  // The point must lie within both boxes and at no corner of either, so a linedef that merely ends
  // on the segment is not a crossing: (4,0)-(4,5) against (0,0)-(10,0) is refused. `along` is left
  // untouched on every false return.
  if (!InRect(x1, y1, x2, y2, ix, iy) || !InRect(x3, y3, x4, y4, ix, iy)) return false;
  if (along) *along = t;
  return true;
}

int32_t LinedefIntersectingSegment(const MAP& map, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
                                   bool collinear) {
  const int64_t dx = static_cast<int64_t>(x2) - x1, dy = static_cast<int64_t>(y2) - y1;
  const int32_t minx = std::min(x1, x2), maxx = std::max(x1, x2);
  const int32_t miny = std::min(y1, y2), maxy = std::max(y1, y2);
  for (int32_t i = 0; i < map.iLinedefs; ++i) {
    const VERTEX& a = FirstVertex(map, i);
    const VERTEX& b = SecondVertex(map, i);
    const int32_t x3 = a.x, y3 = a.y, x4 = b.x, y4 = b.y;
    // Boxes more than a unit apart cannot share a point even at 0.1-unit resolution.
    if (std::max(x3, x4) < minx - 1 || std::min(x3, x4) > maxx + 1 || std::max(y3, y4) < miny - 1 ||
        std::min(y3, y4) > maxy + 1)
      continue;
    const int64_t ex = static_cast<int64_t>(x4) - x3, ey = static_cast<int64_t>(y4) - y3;
    if (dx * ey - dy * ex == 0) {
      if (!collinear) continue;
      if (side_of_lineii(x1, y1, x2, y2, x3, y3) != 0 || side_of_lineii(x1, y1, x2, y2, x4, y4) != 0)
        continue;
      // A segment without length makes both side tests above zero for every linedef, so it has to
      // be dropped here.
      if (dx == 0 && dy == 0) continue;
      // Overlap is measured on the axis where the segment is longer, since its extent on the other
      // one may be zero.
      bool alongX = std::llabs(dx) >= std::llabs(dy);
      int32_t s0 = alongX ? minx : miny, s1 = alongX ? maxx : maxy;
      int32_t l0 = alongX ? std::min(x3, x4) : std::min(y3, y4);
      int32_t l1 = alongX ? std::max(x3, x4) : std::max(y3, y4);
      // The strict comparison refuses contact at a single point: spans 0..64 and 64..128 do not
      // overlap, while 0..64 and 32..128 do. A linedef without length is never reported for the
      // same reason.
      if (std::max(s0, l0) < std::min(s1, l1)) return i;
      continue;
    }
    // The search stops at the first hit in index order, which need not be the crossing nearest the
    // segment's start.
    if (LinedefCrossesSegment(map, i, x1, y1, x2, y2, nullptr)) return i;
  }
  return -1;
}

void Snap(int32_t& x, int32_t& y, int32_t gridx, int32_t gridy, int32_t offsetx, int32_t offsety) {
  // A grid size of zero or less becomes 1, so SnapCoordinate never divides by zero, and the upper
  // limit ensures that some grid line falls inside the 16-bit range.
  int64_t gx = std::clamp<int64_t>(gridx, 1, 32768), gy = std::clamp<int64_t>(gridy, 1, 32768);
  x = SnapCoordinate(x, gx, offsetx);
  y = SnapCoordinate(y, gy, offsety);
}

}  // namespace tessaly
