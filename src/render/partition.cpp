/*
 * Builds, extends and walks partition trees. BranchMaker turns a query graph into nodes with an
 * explicit stack, reusing shared branches and numbering walled trapezoids as it meets them.
 * Segments can then be sent down the finished tree to add walls; this only extends leaves that
 * already list some, so the conversion must come first. WalkBSP finally lists the nodes with
 * content that a view region overlaps. All three share one sign rule: a positive SideOfPlane2D
 * leads to the nonNegative child, a negative one to the other.
 */
#include "render/partition.h"

#include <algorithm>
#include <limits>
#include <unordered_map>

namespace tessaly {

namespace {

// The band belongs to the key because one query node can convert differently under two bands: a
// y-node that splits one band may lie outside the other and vanish.
struct BranchKey {
  int32_t node, lower, upper;
  bool operator==(const BranchKey&) const = default;
};

// Each step is invertible modulo 2^64, so distinct words stay distinct while their bits spread
// over the whole result. Neighbouring node numbers would otherwise give neighbouring hashes.
uint64_t Mix(uint64_t x) {
  x ^= x >> 30;
  x *= 0xBF58476D1CE4E5B9ull;
  x ^= x >> 27;
  x *= 0x94D049BB133111EBull;
  return x ^ (x >> 31);
}

struct BranchKeyHash {
  size_t operator()(const BranchKey& k) const {
    // The casts through uint32_t keep a negative upper from sign-extending over the bits that hold
    // lower.
    return size_t(
        Mix(Mix(uint64_t(uint32_t(k.node))) ^ (uint64_t(uint32_t(k.lower)) << 32 | uint32_t(k.upper))));
  }
};

// The x where the line through a and b has height y; a and b must differ in height. For (0, 0) to
// (10, 20) at y = 5 it gives 0 + 10 * 5 / 20 = 2.5.
double XAtY(const PLANARPOINT& a, const PLANARPOINT& b, double y) {
  return double(a.x) + double(b.x - a.x) * (y - double(a.y)) / double(b.y - a.y);
}

class BranchMaker {
 public:
  BranchMaker(const TRAPEZOIDMAP& d, const PLANARSET& set, int64_t nodeLimit, BSPTREE& tree,
              std::vector<TRAPEZOIDSHAPE>& shapes)
      : d_(d),
        set_(set),
        tree_(tree),
        shapes_(shapes),
        firstNode_(int64_t(tree.nodes.size())),
        nodeLimit_(nodeLimit),
        leafOf_(d.trapezoids.size(), -2),
        shared_(d.nodes.size(), 0) {
    // Only a node with several parents can be reached twice with the same band without
    // its parent being reached twice first: those are the ones worth remembering.
    for (const QUERYNODE& n : d.nodes)
      if (n.kind != QNODE_LEAF)
        for (int32_t c : n.child)
          if (c >= 0 && size_t(c) < shared_.size() && shared_[size_t(c)] < 2) ++shared_[size_t(c)];
  }

  PartitionResult Make(int32_t& root);

 private:
  struct Frame {
    int32_t node, lower, upper;
    uint8_t stage;  // 0 new, 1 first child pending, 2 both pending, 3 one child stands for it
  };

  bool Full() const { return int64_t(tree_.nodes.size()) - firstNode_ >= nodeLimit_; }

  // Nodes are only appended, so the index returned stays valid, and a child emitted before its
  // parent has the smaller index. BSPDepth relies on that order.
  int32_t Emit(BSP2DNODE node) {
    tree_.nodes.push_back(std::move(node));
    return static_cast<int32_t>(tree_.nodes.size() - 1);
  }

  // The leaf of a trapezoid bounded by linedefs on both sides (-1 for any other).
  int32_t Leaf(int32_t t) {
    if (leafOf_[size_t(t)] != -2) return leafOf_[size_t(t)];
    const TRAPEZOID& tr = d_.trapezoids[size_t(t)];
    if (tr.left < 0 || tr.right < 0) return leafOf_[size_t(t)] = -1;
    // A trapezoid's sides index the decomposition's segments; their piece field leads to the set's
    // segments, which hold the linedef, the sectors and the end points.
    const PLANARSEGMENT& l = set_.segments[size_t(d_.segments[size_t(tr.left)].piece)];
    const PLANARSEGMENT& r = set_.segments[size_t(d_.segments[size_t(tr.right)].piece)];
    const PLANARPOINT &la = set_.points[size_t(l.a)], &lb = set_.points[size_t(l.b)];
    const PLANARPOINT &ra = set_.points[size_t(r.a)], &rb = set_.points[size_t(r.b)];
    TRAPEZOIDSHAPE shape;
    shape.leftLinedef = l.linedef;
    shape.rightLinedef = r.linedef;
    // The side facing the trapezoid: the front of a left linedef that runs upwards.
    const bool leftUp = la.y < lb.y;
    shape.sector = l.sector[leftUp ? 0 : 1];
    // Without both a top and a bottom point the corners stay 0 and bounded stays false, so they
    // mean something only when bounded is set.
    if (tr.top >= 0 && tr.bottom >= 0) {
      shape.top = d_.points[size_t(tr.top)].y;
      shape.bottom = d_.points[size_t(tr.bottom)].y;
      shape.bounded = shape.top != shape.bottom;
      shape.leftTop = XAtY(la, lb, shape.top);
      shape.leftBottom = XAtY(la, lb, shape.bottom);
      shape.rightTop = XAtY(ra, rb, shape.top);
      shape.rightBottom = XAtY(ra, rb, shape.bottom);
    }
    BSP2DNODE leaf;
    leaf.trapezoid = static_cast<int32_t>(shapes_.size());
    // The right linedef shows its left side here, so the test is reversed: running up, it turns
    // its back (side 1) to the trapezoid. Left linedef 3 and right linedef 5, both running up,
    // give records 6 and 11.
    leaf.walls = {2 * l.linedef + (leftUp ? 0 : 1), 2 * r.linedef + (rb.y >= ra.y ? 1 : 0)};
    shapes_.push_back(shape);
    return leafOf_[size_t(t)] = Emit(std::move(leaf));
  }

  const TRAPEZOIDMAP& d_;
  const PLANARSET& set_;
  BSPTREE& tree_;
  std::vector<TRAPEZOIDSHAPE>& shapes_;
  // Nodes already in the tree when the conversion starts don't count towards the limit.
  int64_t firstNode_, nodeLimit_;
  // By trapezoid: -2 not asked yet, -1 no leaf, otherwise its node. A trapezoid reached along
  // several paths thus gets one node and one shape.
  std::vector<int32_t> leafOf_;
  std::vector<uint8_t> shared_;  // parents counted up to 2
  // Holds only branches whose query node has several parents. An empty branch is remembered too,
  // as -1.
  std::unordered_map<BranchKey, int32_t, BranchKeyHash> made_;
};

// A depth-first walk without recursion, so a deep query graph can't exhaust the call stack. A
// frame stays on the stack while its children run, and each finished branch leaves exactly one
// entry in results, -1 for nothing, which its parent takes off.
PartitionResult BranchMaker::Make(int32_t& root) {
  root = -1;
  std::vector<Frame> stack;
  std::vector<int32_t> results;
  // The full int32 range stands for a band open at both ends.
  stack.push_back({d_.root, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max(), 0});
  // Each step either finishes a frame or starts a child; the work is bounded by the
  // branches remembered, so a budget above the node cap only guards against surprises.
  int64_t budget = 8 * nodeLimit_ + 64 * int64_t(d_.nodes.size()) + 1024;
  while (!stack.empty()) {
    if (--budget < 0 || Full()) return PartitionResult::TooLarge;
    // A copy, because pushing a child may move the stack's storage. A change of stage therefore
    // has to go through stack.back() before the push.
    const Frame f = stack.back();
    const QUERYNODE& n = d_.nodes[size_t(f.node)];
    if (f.stage == 0) {
      if (auto it = shared_[size_t(f.node)] > 1 ? made_.find({f.node, f.lower, f.upper}) : made_.end();
          it != made_.end()) {
        results.push_back(it->second);
        stack.pop_back();
        continue;
      }
      if (n.kind == QNODE_LEAF) {
        results.push_back(Leaf(n.item));
        stack.pop_back();
        continue;
      }
      if (n.kind == QNODE_Y) {
        const int32_t y = d_.points[size_t(n.item)].y;
        // Child 0 lies below the line and child 1 above. In the band 0 to 64, a node at 32 splits
        // it into 0 to 32 and 32 to 64; one at 64 leaves the whole band below, so child 0 alone
        // stands for it, and one at 0 leaves child 1.
        if (y >= f.upper || y <= f.lower) {
          stack.back().stage = 3;
          stack.push_back({n.child[y >= f.upper ? 0 : 1], f.lower, f.upper, 0});
        } else {
          stack.back().stage = 1;
          stack.push_back({n.child[0], f.lower, y, 0});
        }
      } else {
        stack.back().stage = 1;
        stack.push_back({n.child[0], f.lower, f.upper, 0});
      }
      continue;
    }
    if (f.stage == 1) {
      stack.back().stage = 2;
      if (n.kind == QNODE_Y) {
        stack.push_back({n.child[1], d_.points[size_t(n.item)].y, f.upper, 0});
      } else {
        stack.push_back({n.child[1], f.lower, f.upper, 0});
      }
      continue;
    }
    int32_t made = -1;
    if (f.stage == 3) {
      made = results.back();
      results.pop_back();
    } else {
      // The second child finished last, so its result comes off first.
      const int32_t second = results.back();
      results.pop_back();
      const int32_t first = results.back();
      results.pop_back();
      // A split with nothing on either side makes no node. Each inner node thus has at least one
      // child, which lets the other functions take a childless node for a leaf.
      if (first >= 0 || second >= 0) {
        BSP2DNODE node;
        if (n.kind == QNODE_Y) {
          // y - y_node <= 0 below: the non-negative side is below the line.
          node.line = {0, -1, double(d_.points[size_t(n.item)].y)};
          node.nonNegative = first;
          node.negative = second;
        } else {
          const PLANARSEGMENT& piece = set_.segments[size_t(d_.segments[size_t(n.item)].piece)];
          const PLANARPOINT &a = set_.points[size_t(piece.a)], &b = set_.points[size_t(piece.b)];
          // Converting before subtracting keeps far-apart int32 coordinates from overflowing.
          const double la = double(b.y) - a.y, lb = double(a.x) - b.x;
          node.line = {la, lb, -la * a.x - lb * a.y};
          // Positive on the linedef's front, its right: the larger-x side of one running up.
          const bool up = a.y < b.y;
          // Child 1 of an x-node is the larger-x side. For a linedef from (0, 0) to (0, 10) the
          // line is 10x: x = 5 gives 50, so the second child is the non-negative one. Running down
          // flips the sign and with it the children.
          node.nonNegative = up ? second : first;
          node.negative = up ? first : second;
        }
        made = Emit(std::move(node));
      }
    }
    if (shared_[size_t(f.node)] > 1) made_[{f.node, f.lower, f.upper}] = made;
    results.push_back(made);
    stack.pop_back();
  }
  // The loop tests the cap only before a step, so a node emitted by the last step is caught here.
  if (Full()) return PartitionResult::TooLarge;
  root = results.empty() ? -1 : results.back();
  return PartitionResult::Ok;
}

}  // namespace

// Cramer's rule. The lines x - 2 = 0 and y - 3 = 0 give det = 1 and the point (2, 3). Only an
// exact zero counts as parallel, which includes two equal lines.
bool IntersectPlane2D(const PLANE2D& p, const PLANE2D& q, double& x, double& y) {
  const double det = p.a * q.b - p.b * q.a;
  if (det == 0) return false;
  x = (p.b * q.d - q.b * p.d) / det;
  y = (q.a * p.d - p.a * q.d) / det;
  return true;
}

PartitionResult SeidelMakeBSPBranch(const TRAPEZOIDMAP& decomposition, const PLANARSET& set,
                                    int64_t nodeLimit, BSPTREE& tree, std::vector<TRAPEZOIDSHAPE>& shapes,
                                    int32_t& root) {
  // The remembered branches last for this one call, so separate conversions share no nodes.
  BranchMaker maker(decomposition, set, nodeLimit, tree, shapes);
  return maker.Make(root);
}

int32_t BSPDepth(const BSPTREE& tree, int32_t root) {
  if (root < 0) return 0;
  // Children come before parents, so one pass up to the root settles every depth.
  std::vector<int32_t> depth(size_t(root) + 1, 0);
  // This may also measure nodes outside the root's own tree, which costs time but can't change
  // depth[root]. Taking each node once keeps the work linear however many paths share it.
  for (size_t i = 0; i <= size_t(root); ++i) {
    const BSP2DNODE& n = tree.nodes[i];
    int32_t below = 0;
    for (int32_t c : {n.nonNegative, n.negative})
      if (c >= 0 && size_t(c) < i) below = std::max(below, depth[size_t(c)]);
    depth[i] = below + 1;
  }
  return depth[size_t(root)];
}

int32_t AddHorizLDSegmentToBSPTree(BSPTREE& tree, int32_t root, double x1, double y1, double x2, double y2,
                                   std::span<const int32_t> walls) {
  if (root < 0 || walls.empty() || (x1 == x2 && y1 == y2)) return 0;
  struct Piece {
    int32_t node;
    double x1, y1, x2, y2;
  };
  std::vector<Piece> stack{{root, x1, y1, x2, y2}};
  int32_t reached = 0;
  // A segment can reach a shared node along several paths; bound the walk all the same.
  int64_t budget = 16 * int64_t(tree.nodes.size()) + 1024;
  while (!stack.empty() && --budget >= 0) {
    const Piece p = stack.back();
    stack.pop_back();
    // The reference stays valid because the walk adds walls to nodes but never adds nodes.
    BSP2DNODE& n = tree.nodes[size_t(p.node)];
    if (n.nonNegative < 0 && n.negative < 0) {
      if (n.walls.empty()) continue;
      // A leaf reached again during this call still ends with the list just added, so its last
      // entries are enough to spot the repeat. Adding {8, 9} to {2, 5} gives {2, 5, 8, 9}; the
      // next visit finds 9 in the tail and adds nothing.
      const size_t tail = std::min(n.walls.size(), walls.size());
      if (std::find(n.walls.end() - ptrdiff_t(tail), n.walls.end(), walls.back()) == n.walls.end())
        n.walls.insert(n.walls.end(), walls.begin(), walls.end());
      ++reached;
      continue;
    }
    const double va = SideOfPlane2D(n.line, p.x1, p.y1), vb = SideOfPlane2D(n.line, p.x2, p.y2);
    // Drops pieces that shrank to a point and those whose side has no child.
    auto go = [&](int32_t child, double ax, double ay, double bx, double by) {
      if (child >= 0 && (ax != bx || ay != by)) stack.push_back({child, ax, ay, bx, by});
    };
    if (va == 0 && vb == 0) {
      go(n.nonNegative, p.x1, p.y1, p.x2, p.y2);
      go(n.negative, p.x1, p.y1, p.x2, p.y2);
    } else if (va <= 0 && vb <= 0) {
      go(n.negative, p.x1, p.y1, p.x2, p.y2);
    } else if (va >= 0 && vb >= 0) {
      go(n.nonNegative, p.x1, p.y1, p.x2, p.y2);
    } else {
      // The signs are strictly opposite here, so the divisor can't be zero. With va = 30 and vb =
      // -10 the cut lies at t = 30 / 40 = 0.75 of the way.
      const double t = va / (va - vb);
      const double cx = p.x1 + t * (p.x2 - p.x1), cy = p.y1 + t * (p.y2 - p.y1);
      go(va > 0 ? n.nonNegative : n.negative, p.x1, p.y1, cx, cy);
      go(vb > 0 ? n.nonNegative : n.negative, cx, cy, p.x2, p.y2);
    }
  }
  return reached;
}

CLIPPOLYGON ClipPolygonFromRect(double left, double bottom, double right, double top) {
  CLIPPOLYGON polygon;
  polygon.vertices = {{left, bottom}, {right, bottom}, {right, top}, {left, top}};
  return polygon;
}

void WalkBSP(const BSPTREE& tree, int32_t root, const CLIPPOLYGON& region, BSPWALK& walk,
             std::vector<int32_t>& visited) {
  // visited is added to, not cleared, so several trees can be walked into one list.
  if (root < 0 || region.vertices.size() < 3) return;
  walk.stack.clear();
  // Pieces are appended and never taken out during a walk: a piece lying wholly on one
  // side of a line goes on as it is, and the buffer holds a few vertices per node visited.
  walk.points.assign(region.vertices.begin(), region.vertices.end());
  walk.stack.push_back({root, false, 0, uint32_t(walk.points.size())});
  while (!walk.stack.empty()) {
    const BSPWALK::Entry e = walk.stack.back();
    walk.stack.pop_back();
    const BSP2DNODE& n = tree.nodes[size_t(e.node)];
    if (e.content) {
      visited.push_back(e.node);
      continue;
    }
    const bool content = !n.walls.empty() || n.trapezoid >= 0;
    if (n.nonNegative < 0 && n.negative < 0) {
      if (content) visited.push_back(e.node);
      continue;
    }
    // Pushed before the children, so it comes off the stack after both subtrees are done.
    if (content) walk.stack.push_back({e.node, true, 0, 0});

    walk.values.resize(e.count);
    bool anyPositive = false, anyNegative = false;
    for (uint32_t i = 0; i < e.count; ++i) {
      const CLIPPOLYGON::Vertex& v = walk.points[e.first + i];
      const double s = SideOfPlane2D(n.line, v.x, v.y);
      walk.values[i] = s;
      anyPositive |= s > 0;
      anyNegative |= s < 0;
    }
    // Whole to one side (zeros count with either) ...
    if (!anyNegative || !anyPositive) {
      // A region lying wholly on the line has neither sign and goes to the non-negative side.
      const int32_t child = anyNegative ? n.negative : n.nonNegative;
      if (child >= 0) walk.stack.push_back({child, false, e.first, e.count});
      continue;
    }
    // ... or cut in two. The non-negative piece goes on the stack first, so the negative
    // side is walked first.
    for (int side : {1, -1}) {
      const int32_t child = side > 0 ? n.nonNegative : n.negative;
      if (child < 0) continue;
      const uint32_t first = uint32_t(walk.points.size());
      for (uint32_t i = 0; i < e.count; ++i) {
        const uint32_t j = i + 1 == e.count ? 0 : i + 1;
        // Copies, since appending below may move the buffer they come from.
        const CLIPPOLYGON::Vertex a = walk.points[e.first + i], b = walk.points[e.first + j];
        const double sa = side * walk.values[i], sb = side * walk.values[j];
        // A vertex exactly on the line goes into both pieces and adds no cut point of its own.
        if (sa >= 0) walk.points.push_back(a);
        if ((sa > 0 && sb < 0) || (sa < 0 && sb > 0)) {
          const double t = sa / (sa - sb);
          walk.points.push_back({a.x + t * (b.x - a.x), a.y + t * (b.y - a.y)});
        }
      }
      const uint32_t count = uint32_t(walk.points.size()) - first;
      if (count < 3) {
        walk.points.resize(first);
        continue;
      }
      walk.stack.push_back({child, false, first, count});
    }
  }
}

}  // namespace tessaly
