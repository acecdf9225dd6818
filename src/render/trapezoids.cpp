/*
 * Builds a trapezoid map of the plane one segment at a time and answers point queries with the
 * same search the building uses. SeidelDecompose starts from a single unbounded trapezoid and
 * hands the non-horizontal segments to an Inserter. An insertion finds the trapezoid under the
 * upper end, follows neighbour links down to the lower end, replaces the trapezoids passed with
 * left and right parts, and turns their leaves into tests. Records refer to each other by index,
 * and retired trapezoids keep their place, so indices stay valid while the vectors grow.
 */
#include "render/trapezoids.h"

#include <array>

namespace tessaly {

namespace {

bool Same(const PLANARPOINT& a, const PLANARPOINT& b) { return a.x == b.x && a.y == b.y; }

// Which side of the segment the point lies on: > 0 the smaller-x side (left of the
// upward direction), < 0 the larger-x side, 0 on its line.
int64_t SideOf(const TRAPEZOIDMAP& map, int32_t segment, const PLANARPOINT& p) {
  const DECOMPSEGMENT& s = map.segments[size_t(segment)];
  const PLANARPOINT& lo = map.points[size_t(s.lower)];
  const PLANARPOINT& hi = map.points[size_t(s.upper)];
  return Orient(lo.x, lo.y, hi.x, hi.y, p.x, p.y);
}

// A path without a cycle meets no node twice, so a walk longer than the node count means a broken
// structure and gives -1. The steps counter is added to, not reset, which lets Inserter cap the
// total over all insertions.
int32_t Locate(const TRAPEZOIDMAP& map, const PLANARPOINT& p, const PLANARPOINT& direction, int64_t& steps) {
  int32_t node = map.root;
  for (size_t step = 0; step <= map.nodes.size(); ++step, ++steps) {
    if (node < 0 || size_t(node) >= map.nodes.size()) return -1;
    const QUERYNODE& n = map.nodes[size_t(node)];
    if (n.kind == QNODE_LEAF) return n.item;
    if (n.kind == QNODE_Y) {
      const PLANARPOINT& r = map.points[size_t(n.item)];
      // A point equal to the node's point is neither above nor below it, so the direction is
      // compared instead: with both at (0, 0) and direction (5, -9) the walk goes below.
      const bool below = Same(p, r) ? PointBelow(direction, r) : PointBelow(p, r);
      node = n.child[below ? 0 : 1];
    } else {
      int64_t side = SideOf(map, n.item, p);
      if (side == 0) side = SideOf(map, n.item, direction);
      // The direction is on the segment's line as well, so no side can be chosen.
      if (side == 0) return -1;
      node = n.child[side > 0 ? 0 : 1];
    }
  }
  return -1;
}

class Inserter {
 public:
  // Insertion is not shuffled, so a crafted order can make the query structure deep; the
  // steps of all locations together are capped as well as its size.
  Inserter(TRAPEZOIDMAP& map, int64_t nodeLimit)
      : map_(map), nodeLimit_(nodeLimit), stepLimit_(64 * nodeLimit) {}

  DecompositionResult Insert(int32_t segment, std::vector<char>& present);

 private:
  TRAPEZOID& T(int32_t t) { return map_.trapezoids[size_t(t)]; }

  // The index is taken before the push because leaf and record name each other. Both pushes can
  // reallocate, so a reference from T must not be held across a call.
  int32_t NewTrapezoid(int32_t top, int32_t bottom, int32_t left, int32_t right) {
    const int32_t t = static_cast<int32_t>(map_.trapezoids.size());
    TRAPEZOID trapezoid;
    trapezoid.top = top;
    trapezoid.bottom = bottom;
    trapezoid.left = left;
    trapezoid.right = right;
    trapezoid.node = NewNode(QNODE_LEAF, t, -1, -1);
    map_.trapezoids.push_back(trapezoid);
    return t;
  }

  int32_t NewNode(uint8_t kind, int32_t item, int32_t child0, int32_t child1) {
    QUERYNODE n;
    n.kind = kind;
    n.item = item;
    n.child[0] = child0;
    n.child[1] = child1;
    map_.nodes.push_back(n);
    return static_cast<int32_t>(map_.nodes.size() - 1);
  }

  // The part of a trapezoid above (keepAbove) or below a new point inside it, with the
  // old trapezoid's sides; the caller links it and retires the old record.
  int32_t SeidelSplitTrapezoidHorizontally(const TRAPEZOID& old, int32_t point, bool keepAbove) {
    return keepAbove ? NewTrapezoid(old.top, point, old.left, old.right)
                     : NewTrapezoid(point, old.bottom, old.left, old.right);
  }

  TRAPEZOIDMAP& map_;
  int64_t nodeLimit_, stepLimit_, steps_ = 0;
  std::vector<int32_t> crossed_;
  std::vector<TRAPEZOID> before_;  // the crossed trapezoids as they were
  // For each crossed trapezoid, the new one covering it on that side; entries repeat where parts
  // merged.
  std::vector<int32_t> leftPart_, rightPart_;
};

// Adds one segment from its upper end q to its lower end p. The map is unchanged until the node
// limit has been checked; the link checks after that can fail halfway through the rewiring, so a
// result other than Ok has to end the whole decomposition.
DecompositionResult Inserter::Insert(int32_t segment, std::vector<char>& present) {
  const DECOMPSEGMENT s = map_.segments[size_t(segment)];
  const int32_t q = s.upper, p = s.lower;
  const PLANARPOINT& qp = map_.points[size_t(q)];
  const PLANARPOINT& pp = map_.points[size_t(p)];
  const bool qNew = !present[size_t(q)], pNew = !present[size_t(p)];

  // The crossed trapezoids, from the one just below the upper end down.
  crossed_.clear();
  // Directing the search at p picks, among the trapezoids meeting at a q already present, the one
  // the segment enters.
  const int32_t first = Locate(map_, qp, pp, steps_);
  if (steps_ > stepLimit_) return DecompositionResult::TooLarge;
  if (first < 0 || size_t(first) >= map_.trapezoids.size() || !T(first).alive)
    return DecompositionResult::Inconsistent;
  {
    const TRAPEZOID& t0 = T(first);
    // A new q must lie below the top; a known q must be the top itself, since its horizontal line
    // has already cut here.
    const bool topOk = qNew ? (t0.top < 0 || PointBelow(qp, map_.points[size_t(t0.top)])) : t0.top == q;
    const bool bottomOk = t0.bottom < 0 || PointBelow(map_.points[size_t(t0.bottom)], qp);
    if (!topOk || !bottomOk) return DecompositionResult::Inconsistent;
  }
  crossed_.push_back(first);
  for (;;) {
    const TRAPEZOID& t = T(crossed_.back());
    // The segment runs on through the bottom while that point is above p; a bottom at p, lower or
    // missing ends the walk.
    if (t.bottom < 0 || !PointBelow(pp, map_.points[size_t(t.bottom)])) break;
    const int64_t side = SideOf(map_, segment, map_.points[size_t(t.bottom)]);
    if (side == 0) return DecompositionResult::Inconsistent;
    // With the bottom point on the larger-x side, the segment passes it on the smaller-x side and
    // leaves through the lower left neighbour.
    const int32_t next = side < 0 ? t.lowerLeft : t.lowerRight;
    if (next < 0 || size_t(next) >= map_.trapezoids.size() || !T(next).alive ||
        crossed_.size() >= map_.trapezoids.size())
      return DecompositionResult::Inconsistent;
    crossed_.push_back(next);
  }
  {
    const TRAPEZOID& tk = T(crossed_.back());
    const bool bottomOk =
        pNew ? (tk.bottom < 0 || PointBelow(map_.points[size_t(tk.bottom)], pp)) : tk.bottom == p;
    if (!bottomOk) return DecompositionResult::Inconsistent;
  }
  const size_t k = crossed_.size() - 1;
  // An upper bound on the nodes added below. With k = 0 and two new ends there are four new leaves
  // and two extra tests, 6 nodes against 16 reserved; each further crossing adds one leaf against
  // 4.
  if (int64_t(map_.nodes.size()) + 4 * int64_t(k) + 16 > nodeLimit_) return DecompositionResult::TooLarge;

  before_.clear();
  // Copies, since the pushes below may move the records and the rewiring overwrites links that
  // later steps still read.
  for (int32_t t : crossed_) before_.push_back(T(t));
  const TRAPEZOID& t0 = before_.front();
  const TRAPEZOID& tk = before_.back();

  // Top: a new end splits the first trapezoid; the part above keeps its upper neighbours.
  int32_t above = -1;
  if (qNew) above = SeidelSplitTrapezoidHorizontally(t0, q, true);
  int32_t curLeft = NewTrapezoid(q, -1, t0.left, segment);
  int32_t curRight = NewTrapezoid(q, -1, segment, t0.right);
  if (above >= 0) {
    TRAPEZOID& a = T(above);
    a.upperLeft = t0.upperLeft;
    a.upperRight = t0.upperRight;
    for (int32_t u : {t0.upperLeft, t0.upperRight}) {
      if (u < 0) continue;
      // Both upper neighbours can be the same trapezoid, and one may have another lower link, so
      // just the links naming the old trapezoid are moved.
      if (T(u).lowerLeft == crossed_[0]) T(u).lowerLeft = above;
      if (T(u).lowerRight == crossed_[0]) T(u).lowerRight = above;
    }
    a.lowerLeft = curLeft;
    a.lowerRight = curRight;
    // The inner upper links stay -1: the segment starts at q, so no trapezoid above shares it.
    T(curLeft).upperLeft = above;
    T(curRight).upperRight = above;
  } else {
    T(curLeft).upperLeft = t0.upperLeft;
    T(curRight).upperRight = t0.upperRight;
    if (t0.upperLeft >= 0) {
      if (T(t0.upperLeft).lowerLeft != crossed_[0]) return DecompositionResult::Inconsistent;
      T(t0.upperLeft).lowerLeft = curLeft;
    }
    if (t0.upperRight >= 0) {
      if (T(t0.upperRight).lowerRight != crossed_[0]) return DecompositionResult::Inconsistent;
      T(t0.upperRight).lowerRight = curRight;
    }
  }

  // Down the crossed trapezoids: at each bottom point the parts on the side of the
  // segment where the point lies are cut there; the parts on the other side merge.
  leftPart_.assign(k + 1, -1);
  rightPart_.assign(k + 1, -1);
  leftPart_[0] = curLeft;
  rightPart_[0] = curRight;
  for (size_t j = 0; j < k; ++j) {
    const TRAPEZOID& tj = before_[j];
    const TRAPEZOID& tn = before_[j + 1];
    const int32_t idj = crossed_[j], idn = crossed_[j + 1];
    const int32_t b = tj.bottom;
    if (SideOf(map_, segment, map_.points[size_t(b)]) < 0) {
      // Only the right part ends at b. The left part carries on into the next crossed trapezoid,
      // so leftPart_ repeats its index at j + 1.
      const int32_t cut = curRight;
      const int32_t next = NewTrapezoid(b, -1, segment, tn.right);
      T(cut).bottom = b;
      T(cut).lowerLeft = next;
      // The old lower right neighbour is either the next crossed trapezoid, now represented by its
      // right part, or one off the segment's path, which is kept and linked back to the cut part.
      if (tj.lowerRight == idn) {
        T(cut).lowerRight = next;
      } else {
        T(cut).lowerRight = tj.lowerRight;
        if (tj.lowerRight >= 0) T(tj.lowerRight).upperRight = cut;
      }
      T(next).upperLeft = cut;
      if (tn.upperRight == idj) {
        T(next).upperRight = cut;
      } else {
        T(next).upperRight = tn.upperRight;
        if (tn.upperRight >= 0) T(tn.upperRight).lowerRight = next;
      }
      curRight = next;
    } else {
      const int32_t cut = curLeft;
      const int32_t next = NewTrapezoid(b, -1, tn.left, segment);
      T(cut).bottom = b;
      T(cut).lowerRight = next;
      if (tj.lowerLeft == idn) {
        T(cut).lowerLeft = next;
      } else {
        T(cut).lowerLeft = tj.lowerLeft;
        if (tj.lowerLeft >= 0) T(tj.lowerLeft).upperLeft = cut;
      }
      T(next).upperRight = cut;
      if (tn.upperLeft == idj) {
        T(next).upperLeft = cut;
      } else {
        T(next).upperLeft = tn.upperLeft;
        if (tn.upperLeft >= 0) T(tn.upperLeft).lowerLeft = next;
      }
      curLeft = next;
    }
    leftPart_[j + 1] = curLeft;
    rightPart_[j + 1] = curRight;
  }

  // Bottom: a new end splits the last trapezoid; the part below keeps its lower neighbours.
  T(curLeft).bottom = p;
  T(curRight).bottom = p;
  int32_t below = -1;
  if (pNew) {
    below = SeidelSplitTrapezoidHorizontally(tk, p, false);
    TRAPEZOID& bt = T(below);
    bt.lowerLeft = tk.lowerLeft;
    bt.lowerRight = tk.lowerRight;
    for (int32_t d : {tk.lowerLeft, tk.lowerRight}) {
      if (d < 0) continue;
      if (T(d).upperLeft == crossed_[k]) T(d).upperLeft = below;
      if (T(d).upperRight == crossed_[k]) T(d).upperRight = below;
    }
    bt.upperLeft = curLeft;
    bt.upperRight = curRight;
    T(curLeft).lowerLeft = below;
    T(curRight).lowerRight = below;
  } else {
    T(curLeft).lowerLeft = tk.lowerLeft;
    T(curRight).lowerRight = tk.lowerRight;
    if (tk.lowerLeft >= 0) {
      if (T(tk.lowerLeft).upperLeft != crossed_[k]) return DecompositionResult::Inconsistent;
      T(tk.lowerLeft).upperLeft = curLeft;
    }
    if (tk.lowerRight >= 0) {
      if (T(tk.lowerRight).upperRight != crossed_[k]) return DecompositionResult::Inconsistent;
      T(tk.lowerRight).upperRight = curRight;
    }
  }

  // The query structure: each crossed trapezoid's leaf becomes the test against the
  // segment, under the tests against new ends where the ends lie in it.
  for (size_t j = 0; j <= k; ++j) {
    const int32_t leaf = before_[j].node;
    const int32_t leftLeaf = T(leftPart_[j]).node, rightLeaf = T(rightPart_[j]).node;
    const bool top = j == 0 && above >= 0, bottom = j == k && below >= 0;
    if (!top && !bottom) {
      // Overwriting the leaf at its index changes it for all its parents at once. A merged part
      // has one leaf, shared by several of these x-nodes.
      map_.nodes[size_t(leaf)] = QUERYNODE{QNODE_X, segment, {leftLeaf, rightLeaf}};
    } else if (!top) {
      const int32_t x = NewNode(QNODE_X, segment, leftLeaf, rightLeaf);
      map_.nodes[size_t(leaf)] = QUERYNODE{QNODE_Y, p, {T(below).node, x}};
    } else {
      // NewNode can move the nodes, so it runs before the indexed write. The tests nest as q, then
      // p if it is new and lies here, then the segment.
      const int32_t x = NewNode(QNODE_X, segment, leftLeaf, rightLeaf);
      const int32_t inner = bottom ? NewNode(QNODE_Y, p, T(below).node, x) : x;
      map_.nodes[size_t(leaf)] = QUERYNODE{QNODE_Y, q, {inner, T(above).node}};
    }
  }
  for (int32_t t : crossed_) T(t).alive = false;
  present[size_t(q)] = 1;
  present[size_t(p)] = 1;
  return DecompositionResult::Ok;
}

}  // namespace

int32_t SeidelGetTrapezoidForVertexDirected(const TRAPEZOIDMAP& map, PLANARPOINT point,
                                            PLANARPOINT direction) {
  int64_t steps = 0;
  return Locate(map, point, direction, steps);
}

int32_t SeidelGetTrapezoidForVertex(const TRAPEZOIDMAP& map, PLANARPOINT point) {
  // Steeply up and a little to the right: never along a segment of the 16-bit plane.
  return SeidelGetTrapezoidForVertexDirected(map, point, PLANARPOINT{point.x + 1, point.y + 65536});
}

// Segment ends must be valid indices into set.points. A set with no segments, or horizontal ones
// alone, gives Ok and one trapezoid covering the plane.
DecompositionResult SeidelDecompose(const PLANARSET& set, int64_t nodeLimit, TRAPEZOIDMAP& out) {
  out = TRAPEZOIDMAP{};
  out.points = set.points;
  for (size_t i = 0; i < set.segments.size(); ++i) {
    const PLANARSEGMENT& piece = set.segments[i];
    const PLANARPOINT& a = set.points[size_t(piece.a)];
    const PLANARPOINT& b = set.points[size_t(piece.b)];
    if (a.y == b.y) continue;
    const bool aBelow = PointBelow(a, b);
    // Skipped horizontals make the numberings differ: if piece 0 is horizontal, piece 1 becomes
    // segment 0 with piece = 1.
    out.segments.push_back({aBelow ? piece.b : piece.a, aBelow ? piece.a : piece.b, static_cast<int32_t>(i)});
  }
  TRAPEZOID all;
  all.node = 0;
  out.trapezoids.push_back(all);
  out.nodes.push_back(QUERYNODE{QNODE_LEAF, 0, {-1, -1}});
  out.root = 0;

  std::vector<char> present(out.points.size(), 0);
  Inserter inserter(out, nodeLimit);
  for (size_t i = 0; i < out.segments.size(); ++i) {
    const DecompositionResult r = inserter.Insert(static_cast<int32_t>(i), present);
    if (r != DecompositionResult::Ok) return r;
  }
  return DecompositionResult::Ok;
}

}  // namespace tessaly
