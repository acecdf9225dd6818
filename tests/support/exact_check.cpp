/*
 * Indexes a map's linedefs and used vertices in a grid, then runs three passes over it that append
 * faults to separate lists. The index refers to the map, so the map must stay alive and unchanged
 * while the passes run. Linedefs whose vertex numbers are out of range do not enter the index, so
 * the passes skip them. Points are integers in doubled coordinates, and fractions are compared by
 * cross multiplying instead of dividing. Two checks are matched by fault keys, which is why keys
 * hold coordinates while texts hold indices.
 */
#include "support/exact_check.h"

#include <algorithm>
#include <map>
#include <sstream>
#include <unordered_map>

namespace tessaly::test {

namespace {

using i128 = __int128;

// Points in doubled coordinates, so that the middle of a linedef is a point too.
struct P {
  int64_t x, y;
};

// The half-line direction (doubled units). Two doubled points of the 16-bit plane differ
// by at most 131070 on each axis, so a half-line from one through another would need
// |dx| = kRay * |dy| with 1 <= |dy|: more than that. No linedef is parallel to it either.
constexpr int64_t kRay = 2097151;

// Differences of doubled points reach 131070, and even with kRay as one factor the result stays
// near 2.7e11, well within 64 bits.
int64_t Cross(int64_t ax, int64_t ay, int64_t bx, int64_t by) { return ax * by - ay * bx; }
int Sign(int64_t v) { return (v > 0) - (v < 0); }
// Gives 1 when c lies left of a->b, -1 when right, and 0 when on its line or when a and b
// coincide. With a (0,0), b (0,128) and c (64,0) the cross product is 0*0 - 128*64 = -8192, so -1.
int Orient(P a, P b, P c) { return Sign(Cross(b.x - a.x, b.y - a.y, c.x - a.x, c.y - a.y)); }

// Text from pieces, through a stream (GCC 12 warns falsely about chains of string +).
template <class... T>
std::string Cat(const T&... parts) {
  std::ostringstream s;
  (s << ... << parts);
  return s.str();
}

std::string Pt(int32_t x, int32_t y) { return Cat("(", x, ",", y, ")"); }

struct Segment {
  int32_t linedef;
  P a, b;
  int64_t left, right, bottom, top;
};

// A bucket grid over the map's box: each linedef in every cell its box touches, each
// used vertex in the cell it stands in; and rows of linedefs for the half-lines.
class Index {
 public:
  static constexpr int64_t kCell = 256;  // doubled units

  explicit Index(const MAP& map) : map_(map) {
    int64_t minX = 0, minY = 0, maxX = 0, maxY = 0;
    bool first = true;
    for (int32_t l = 0; l < map.iLinedefs; ++l) {
      const LINEDEF& ld = map.linedefs[l];
      if (ld.v1 >= map.iVertices || ld.v2 >= map.iVertices) continue;
      const P a = At(ld.v1), b = At(ld.v2);
      Segment s{l, a, b, std::min(a.x, b.x), std::max(a.x, b.x), std::min(a.y, b.y), std::max(a.y, b.y)};
      // The box starts from the first linedef, so a map far from (0,0) gets no cells reaching back
      // to it. Without linedefs there is one cell.
      if (first) {
        minX = s.left, maxX = s.right, minY = s.bottom, maxY = s.top;
        first = false;
      }
      minX = std::min(minX, s.left), maxX = std::max(maxX, s.right);
      minY = std::min(minY, s.bottom), maxY = std::max(maxY, s.top);
      segments_.push_back(s);
    }
    originX_ = minX;
    originY_ = minY;
    columns_ = static_cast<int32_t>((maxX - minX) / kCell + 1);
    rows_ = static_cast<int32_t>((maxY - minY) / kCell + 1);
    cells_.resize(static_cast<size_t>(columns_) * rows_);
    cellVertices_.resize(cells_.size());
    rowSegments_.resize(static_cast<size_t>(rows_));
    for (size_t i = 0; i < segments_.size(); ++i) {
      const Segment& s = segments_[i];
      for (int32_t c = Column(s.left); c <= Column(s.right); ++c)
        for (int32_t r = Row(s.bottom); r <= Row(s.top); ++r) cells_[Cell(c, r)].push_back(i);
      for (int32_t r = Row(s.bottom); r <= Row(s.top); ++r) rowSegments_[r].push_back(i);
    }
    // Vertices that no linedef ends at are left out, so a stray one lying on a linedef is not
    // reported.
    std::vector<uint8_t> used(static_cast<size_t>(map.iVertices), 0);
    for (const Segment& s : segments_) {
      used[map.linedefs[s.linedef].v1] = 1;
      used[map.linedefs[s.linedef].v2] = 1;
    }
    for (int32_t v = 0; v < map.iVertices; ++v)
      if (used[v]) cellVertices_[Cell(Column(At(v).x), Row(At(v).y))].push_back(v);
  }

  P At(int32_t v) const { return {2 * int64_t(map_.vertices[v].x), 2 * int64_t(map_.vertices[v].y)}; }
  const std::vector<Segment>& Segments() const { return segments_; }
  int32_t Column(int64_t x) const {
    return static_cast<int32_t>(std::clamp<int64_t>((x - originX_) / kCell, 0, columns_ - 1));
  }
  int32_t Row(int64_t y) const {
    return static_cast<int32_t>(std::clamp<int64_t>((y - originY_) / kCell, 0, rows_ - 1));
  }
  size_t Cell(int32_t c, int32_t r) const { return static_cast<size_t>(c) * rows_ + r; }
  int32_t Columns() const { return columns_; }
  int32_t Rows() const { return rows_; }
  const std::vector<size_t>& CellSegments(int32_t c, int32_t r) const { return cells_[Cell(c, r)]; }
  const std::vector<int32_t>& CellVertices(int32_t c, int32_t r) const { return cellVertices_[Cell(c, r)]; }
  const std::vector<size_t>& RowSegments(int32_t r) const { return rowSegments_[r]; }

 private:
  const MAP& map_;
  std::vector<Segment> segments_;
  int64_t originX_ = 0, originY_ = 0;
  int32_t columns_ = 1, rows_ = 1;
  std::vector<std::vector<size_t>> cells_;
  std::vector<std::vector<int32_t>> cellVertices_;
  std::vector<std::vector<size_t>> rowSegments_;
};

std::string SegmentText(const MAP& map, int32_t l) {
  const LINEDEF& ld = map.linedefs[l];
  return Cat("linedef ", l, " ", Pt(map.vertices[ld.v1].x, map.vertices[ld.v1].y), "-",
             Pt(map.vertices[ld.v2].x, map.vertices[ld.v2].y));
}

// The two ends in a fixed order, for keys that do not depend on a linedef's direction.
std::string UndirectedKey(const MAP& map, int32_t l) {
  const VERTEX& a = map.vertices[map.linedefs[l].v1];
  const VERTEX& b = map.vertices[map.linedefs[l].v2];
  // Orders by x, then by y when both x are equal: (64,0)-(0,0) and (0,0)-(64,0) both give
  // "(0,0)(64,0)".
  const bool swap = a.x != b.x ? a.x > b.x : a.y > b.y;
  return swap ? Cat(Pt(b.x, b.y), Pt(a.x, a.y)) : Cat(Pt(a.x, a.y), Pt(b.x, b.y));
}

void CheckGeometry(const MAP& map, const Index& index, std::vector<ExactFault>& out) {
  const std::vector<Segment>& segments = index.Segments();
  for (const Segment& s : segments) {
    if (s.a.x == s.b.x && s.a.y == s.b.y)
      out.push_back({Cat("zero ", UndirectedKey(map, s.linedef)),
                     Cat(SegmentText(map, s.linedef), " has length zero")});
  }
  // A used vertex strictly inside a linedef.
  for (const Segment& s : segments) {
    if (s.a.x == s.b.x && s.a.y == s.b.y) continue;
    for (int32_t c = index.Column(s.left); c <= index.Column(s.right); ++c)
      for (int32_t r = index.Row(s.bottom); r <= index.Row(s.top); ++r)
        for (int32_t v : index.CellVertices(c, r)) {
          const P p = index.At(v);
          if (p.x < s.left || p.x > s.right || p.y < s.bottom || p.y > s.top) continue;
          if ((p.x == s.a.x && p.y == s.a.y) || (p.x == s.b.x && p.y == s.b.y)) continue;
          // The point is in the box and is neither end, so being on the line means lying strictly
          // between the ends.
          if (Orient(s.a, s.b, p) != 0) continue;
          const std::string at = Pt(map.vertices[v].x, map.vertices[v].y);
          out.push_back({Cat("through ", UndirectedKey(map, s.linedef), at),
                         Cat(SegmentText(map, s.linedef), " passes through vertex ", v, " ", at)});
        }
  }
  // Pairs crossing or lying along each other, each pair tested in the first cell both touch.
  for (int32_t c = 0; c < index.Columns(); ++c)
    for (int32_t r = 0; r < index.Rows(); ++r) {
      const std::vector<size_t>& here = index.CellSegments(c, r);
      for (size_t i = 0; i < here.size(); ++i)
        for (size_t j = i + 1; j < here.size(); ++j) {
          const Segment& s = segments[here[i]];
          const Segment& t = segments[here[j]];
          const int64_t left = std::max(s.left, t.left), right = std::min(s.right, t.right);
          const int64_t bottom = std::max(s.bottom, t.bottom), top = std::min(s.top, t.top);
          if (left > right || bottom > top) continue;
          // A pair can share several cells; only the cell holding the lower left corner of the
          // boxes' common part reports it. With the origin at 0, boxes spanning 0 to 1000 and 600
          // to 2000 count in column 600 / 256 = 2 alone.
          if (index.Column(left) != c || index.Row(bottom) != r) continue;
          const int o1 = Orient(s.a, s.b, t.a), o2 = Orient(s.a, s.b, t.b);
          const int o3 = Orient(t.a, t.b, s.a), o4 = Orient(t.a, t.b, s.b);
          std::string what;
          // Each linedef has its ends strictly on opposite sides of the other. A shared end gives
          // a 0 and is no crossing; an end inside the other linedef is left to the vertex test
          // above.
          if (o1 * o2 < 0 && o3 * o4 < 0) {
            what = "cross";
          } else if (o1 == 0 && o2 == 0) {
            // Along the longer axis of s: overlapping by more than a point.
            const bool alongX = std::abs(s.b.x - s.a.x) >= std::abs(s.b.y - s.a.y);
            const int64_t p1 = alongX ? s.a.x : s.a.y, p2 = alongX ? s.b.x : s.b.y;
            const int64_t q1 = alongX ? t.a.x : t.a.y, q2 = alongX ? t.b.x : t.b.y;
            // Spans 0-128 and 64-256 give 64 < 128, an overlap; 0-128 and 128-256 give 128 < 128,
            // so linedefs meeting end to end pass. A linedef of length zero cannot satisfy this.
            if (std::max(std::min(p1, p2), std::min(q1, q2)) < std::min(std::max(p1, p2), std::max(q1, q2)))
              what = "overlap";
          }
          if (what.empty()) continue;
          std::string k1 = UndirectedKey(map, s.linedef), k2 = UndirectedKey(map, t.linedef);
          // Sorted so that the key does not depend on which linedef has the lower number.
          if (k2 < k1) std::swap(k1, k2);
          out.push_back({Cat(what, " ", k1, k2),
                         Cat(SegmentText(map, s.linedef), what == "cross" ? " crosses " : " lies along ",
                             SegmentText(map, t.linedef)),
                         s.linedef, t.linedef});
        }
    }
}

int32_t SideSector(const MAP& map, int32_t l, int side) {
  const uint16_t sd = side == 0 ? map.linedefs[l].s1 : map.linedefs[l].s2;
  if (sd >= map.iSidedefs) return -1;
  const int32_t s = map.sidedefs[sd].sector;
  return s >= 0 && s < map.iSectors ? s : -1;
}

void CheckClosure(const MAP& map, const Index& index, std::vector<ExactFault>& out) {
  // (sector, point) -> sides leaving minus sides entering.
  std::map<std::tuple<int32_t, int32_t, int32_t>, int32_t> balance;
  for (const Segment& s : index.Segments()) {
    const LINEDEF& ld = map.linedefs[s.linedef];
    for (int side = 0; side < 2; ++side) {
      const int32_t sector = SideSector(map, s.linedef, side);
      if (sector < 0) continue;
      // The back side runs from v2 to v1, which puts its sector on the right as well. A linedef
      // with the same sector on both sides adds and subtracts at each end and so cancels out.
      const VERTEX& from = map.vertices[side == 0 ? ld.v1 : ld.v2];
      const VERTEX& to = map.vertices[side == 0 ? ld.v2 : ld.v1];
      ++balance[{sector, from.x, from.y}];
      --balance[{sector, to.x, to.y}];
    }
  }
  for (const auto& [where, net] : balance) {
    if (net == 0) continue;
    const auto [sector, x, y] = where;
    // A square lacking one side has net 1 at one corner and -1 at another, which makes two faults.
    // The key leaves out the sector because its number can change.
    out.push_back(
        {Cat("open ", Pt(x, y)), Cat("sector ", sector, " is not closed at ", Pt(x, y), ": its sides leave ",
                                     net > 0 ? "more" : "less", " often than they enter")});
  }
}

// A linedef without any sidedef (a drawing not yet closed) bounds no area: the areas on
// its two sides are one.
bool Bare(const MAP& map, int32_t l) {
  return map.linedefs[l].s1 >= map.iSidedefs && map.linedefs[l].s2 >= map.iSidedefs;
}

// The sector the half-line from `p` in direction (dir * kRay, dir) finds on the facing
// side of the first linedef it meets (skipping `self` and bare linedefs); -1 when that
// side names none, -2 when it meets nothing.
int32_t CastSector(const MAP& map, const Index& index, P p, int dir, int32_t self, int32_t* hit) {
  const int64_t dx = dir * kRay, dy = dir;
  int32_t best = -1;
  i128 bestNum = 0, bestDen = 1;
  // Across the whole plane the half-line rises or falls by less than a doubled unit.
  const int32_t r0 = index.Row(p.y - 1), r1 = index.Row(p.y + 1);
  for (int32_t r = r0; r <= r1; ++r)
    for (size_t i : index.RowSegments(r)) {
      const Segment& s = index.Segments()[i];
      if (s.linedef == self || Bare(map, s.linedef)) continue;
      if (dir > 0 ? s.right < p.x : s.left > p.x) continue;
      if (s.top < p.y - 1 || s.bottom > p.y + 1) continue;
      const int64_t ex = s.b.x - s.a.x, ey = s.b.y - s.a.y;
      // Solves p + t*d = a + u*e, where d is the half-line's direction and e runs from a to b: t
      // is tn / den and u is un / den.
      int64_t den = Cross(dx, dy, ex, ey);
      if (den == 0) continue;
      const int64_t apx = s.a.x - p.x, apy = s.a.y - p.y;
      int64_t tn = Cross(apx, apy, ex, ey), un = Cross(apx, apy, dx, dy);
      // A positive den lets the tests below compare numerators directly, without dividing or
      // reversing an inequality.
      if (den < 0) den = -den, tn = -tn, un = -un;
      // t must be above 0, ahead of the start, and u from 0 to 1 keeps the hit on the linedef,
      // ends included.
      if (tn <= 0 || un < 0 || un > den) continue;
      // Keeps the smallest t. tn can reach about 3.4e10 and den about 2.7e11, so their products
      // need more than 64 bits. A linedef listed in two rows is met twice, but the strict
      // comparison makes the second time change nothing.
      if (best < 0 || i128(tn) * bestDen < bestNum * i128(den)) {
        best = static_cast<int32_t>(i);
        bestNum = tn;
        bestDen = den;
      }
    }
  if (best < 0) return -2;
  const Segment& s = index.Segments()[static_cast<size_t>(best)];
  *hit = s.linedef;
  // With p to the right of a->b the front side faces back, otherwise the back side does. p cannot
  // be on the line, since tn would have been 0.
  const int side = Cross(s.b.x - s.a.x, s.b.y - s.a.y, p.x - s.a.x, p.y - s.a.y) < 0 ? 0 : 1;
  return SideSector(map, s.linedef, side);
}

void CheckFacing(const MAP& map, const Index& index, std::vector<ExactFault>& out) {
  for (const Segment& s : index.Segments()) {
    if (s.a.x == s.b.x && s.a.y == s.b.y) continue;
    // Doubled coordinates are even, so halving is exact: map x 0 and 5 become 0 and 10, with the
    // middle at 5.
    const P mid{(s.a.x + s.b.x) / 2, (s.a.y + s.b.y) / 2};
    // Which of the two directions leaves on the front (the right of a->b).
    const int frontDir = Cross(s.b.x - s.a.x, s.b.y - s.a.y, kRay, 1) < 0 ? 1 : -1;
    for (int side = 0; side < 2; ++side) {
      const int32_t sector = SideSector(map, s.linedef, side);
      if (sector < 0) continue;
      int32_t hit = -1;
      const int32_t found = CastSector(map, index, mid, side == 0 ? frontDir : -frontDir, s.linedef, &hit);
      if (found == sector) continue;
      const LINEDEF& ld = map.linedefs[s.linedef];
      const VERTEX& from = map.vertices[side == 0 ? ld.v1 : ld.v2];
      const VERTEX& to = map.vertices[side == 0 ? ld.v2 : ld.v1];
      const std::string faced = found == -2   ? std::string("nothing")
                                : found == -1 ? Cat("a side without sector (", SegmentText(map, hit), ")")
                                              : Cat("sector ", found, " (", SegmentText(map, hit), ")");
      // The key follows the side's own direction, so front and back differ, and reversing a
      // linedef together with its sides keeps both keys.
      out.push_back({Cat("facing ", Pt(from.x, from.y), Pt(to.x, to.y)),
                     Cat(SegmentText(map, s.linedef), side ? " back" : " front", " names sector ", sector,
                         " but faces ", faced)});
    }
  }
}

}  // namespace

ExactFaults ExactFaults::Without(const ExactFaults& earlier) const {
  auto filter = [](const std::vector<ExactFault>& now, const std::vector<ExactFault>& before) {
    std::multiset<std::string> old;
    for (const ExactFault& f : before) old.insert(f.key);
    std::vector<ExactFault> out;
    for (const ExactFault& f : now) {
      // Each earlier fault cancels one with the same key: a key found once before and three times
      // now leaves two. A plain set would not keep that count.
      auto it = old.find(f.key);
      if (it != old.end())
        old.erase(it);
      else
        out.push_back(f);
    }
    return out;
  };
  return {filter(geometry, earlier.geometry), filter(closure, earlier.closure),
          filter(facing, earlier.facing)};
}

std::string ExactFaults::Describe(size_t limit) const {
  std::ostringstream s;
  size_t n = 0;
  for (const auto* list : {&geometry, &closure, &facing})
    for (const ExactFault& f : *list) {
      // The count runs across all three lists: 25 faults with a limit of 20 give 20 lines and then
      // the dots.
      if (n++ == limit) {
        s << "\n  ...";
        return s.str();
      }
      s << "\n  " << f.text;
    }
  return s.str();
}

ExactFaults CheckExactly(const MAP& map) {
  const Index index(map);
  ExactFaults faults;
  CheckGeometry(map, index, faults.geometry);
  CheckClosure(map, index, faults.closure);
  CheckFacing(map, index, faults.facing);
  return faults;
}

std::vector<ExactFault> GeometryFaults(const MAP& map) {
  const Index index(map);
  std::vector<ExactFault> out;
  CheckGeometry(map, index, out);
  return out;
}

std::vector<ExactFault> GeometryFaultsWithout(const MAP& map, const ExactFaults& earlier) {
  ExactFaults now;
  now.geometry = GeometryFaults(map);
  return now.Without(earlier).geometry;
}

::testing::AssertionResult ExactlySound(const MAP& map, const ExactFaults& before) {
  // With the default empty before, any fault at all fails the assertion.
  const ExactFaults added = CheckExactly(map).Without(before);
  if (added.empty()) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure()
         << added.geometry.size() << " geometry, " << added.closure.size() << " closure and "
         << added.facing.size() << " facing fault(s):" << added.Describe();
}

}  // namespace tessaly::test
