// The partition tree's walk and segment routing on hand-built trees.
#include "render/partition.h"

#include <gtest/gtest.h>

namespace tessaly {
namespace {

// x = 0 splits the plane; right of it y = 0 splits again.
//
//        |  C (y >= 0... non-negative of 0,-1,0: y <= 0 is D)
//    B   +------
//        |  D
struct Tree {
  BSPTREE tree;
  int32_t b, c, d, root;
  Tree() {
    auto leaf = [&](int32_t wall) {
      BSP2DNODE n;
      n.walls = {wall};
      tree.nodes.push_back(n);
      return int32_t(tree.nodes.size() - 1);
    };
    b = leaf(10);
    c = leaf(20);
    d = leaf(30);
    BSP2DNODE split;
    split.line = {0, -1, 0};  // non-negative below y = 0
    split.nonNegative = d;
    split.negative = c;
    tree.nodes.push_back(split);
    BSP2DNODE top;
    top.line = {1, 0, 0};  // non-negative right of x = 0
    top.nonNegative = int32_t(tree.nodes.size() - 1);
    top.negative = b;
    tree.nodes.push_back(top);
    root = int32_t(tree.nodes.size() - 1);
    tree.roots = {root};
  }
};

TEST(Partition, WalkVisitsTheNegativeSideFirstAndOnlyWhatTheRegionReaches) {
  Tree t;
  BSPWALK walk;
  struct Case {
    CLIPPOLYGON region;
    std::vector<int32_t> visited;
  };
  const Case cases[] = {
      {ClipPolygonFromRect(-10, -10, 10, 10), {t.b, t.c, t.d}},
      {ClipPolygonFromRect(1, -10, 10, 10), {t.c, t.d}},
      {ClipPolygonFromRect(1, 1, 10, 10), {t.c}},
      {ClipPolygonFromRect(-10, 1, -1, 10), {t.b}},
      // Touching a line counts with either side: the region stays whole.
      {ClipPolygonFromRect(0, 0, 10, 10), {t.c}},
      // A triangle across both lines misses the quarter it does not reach.
      {CLIPPOLYGON{{{-5, -1}, {5, -1}, {5, 5}}}, {t.b, t.c, t.d}},
      {CLIPPOLYGON{{{1, -1}, {5, -1}, {5, -5}}}, {t.d}},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(i);
    std::vector<int32_t> visited;
    WalkBSP(t.tree, t.root, cases[i].region, walk, visited);
    EXPECT_EQ(visited, cases[i].visited);
  }
}

TEST(Partition, SegmentsReachTheLeavesTheyCrossOrLieOn) {
  struct Case {
    double x1, y1, x2, y2;
    std::vector<int32_t> reached;  // leaves listing wall 99 afterwards
  };
  const Case cases[] = {
      {-5, 5, -1, 5, {0}},      {1, 5, 5, 5, {1}}, {1, 0, 5, 0, {1, 2}},  // on the y-line: above and below
      {-5, 3, 5, 3, {0, 1}},                                              // across x = 0
      {-5, -5, 5, 5, {0, 1}},    // through the corner: below-right only at a point
      {0, -5, 0, 5, {0, 1, 2}},  // on x = 0: both sides, and below meets y = 0 on the right
      {3, 3, 3, 3, {}},          // no length
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(i);
    Tree t;
    const int32_t walls[] = {99};
    AddHorizLDSegmentToBSPTree(t.tree, t.root, cases[i].x1, cases[i].y1, cases[i].x2, cases[i].y2, walls);
    std::vector<int32_t> reached;
    for (int32_t leaf : {t.b, t.c, t.d})
      if (t.tree.nodes[size_t(leaf)].walls.back() == 99) reached.push_back(leaf);
    EXPECT_EQ(reached, cases[i].reached);
  }
}

TEST(Partition, ParallelLinesHaveNoIntersection) {
  double x = 7, y = 8;
  EXPECT_FALSE(IntersectPlane2D({1, 0, -3}, {2, 0, 5}, x, y));
  EXPECT_EQ(x, 7);
  EXPECT_EQ(y, 8);
  ASSERT_TRUE(IntersectPlane2D({1, 0, -3}, {0, 1, -4}, x, y));
  EXPECT_DOUBLE_EQ(x, 3);
  EXPECT_DOUBLE_EQ(y, 4);
}

}  // namespace
}  // namespace tessaly
