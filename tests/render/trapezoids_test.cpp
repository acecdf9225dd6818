// The decomposition's query structure on random clean segment sets: every point lands in
// a live trapezoid that contains it.
#include "render/trapezoids.h"

#include <gtest/gtest.h>

#include <random>

namespace tessaly {
namespace {

// The segment's x at height y.
double XAt(const TRAPEZOIDMAP& map, int32_t segment, double y) {
  const PLANARPOINT& lo = map.points[size_t(map.segments[size_t(segment)].lower)];
  const PLANARPOINT& hi = map.points[size_t(map.segments[size_t(segment)].upper)];
  return lo.x + double(hi.x - lo.x) * (y - lo.y) / double(hi.y - lo.y);
}

TEST(Trapezoids, EveryPointLandsInATrapezoidHoldingIt) {
  std::mt19937 random(99);
  std::uniform_int_distribution<int> coordinate(-500, 500);
  for (int round = 0; round < 10; ++round) {
    SCOPED_TRACE(round);
    std::vector<PLANARINPUT> input;
    for (int i = 0; i < 300; ++i)
      input.push_back(
          {i, coordinate(random), coordinate(random), coordinate(random), coordinate(random), {-1, -1}});
    PLANARSET set;
    ASSERT_TRUE(CleanSegments(input, 1 << 24, set));
    TRAPEZOIDMAP map;
    ASSERT_EQ(SeidelDecompose(set, 1 << 24, map), DecompositionResult::Ok);
    for (int i = 0; i < 2000; ++i) {
      // A point that is a vertex or lies on a segment is taken a little way up and right.
      const PLANARPOINT p{coordinate(random), coordinate(random)};
      const int32_t t = SeidelGetTrapezoidForVertex(map, p);
      ASSERT_GE(t, 0);
      const TRAPEZOID& tr = map.trapezoids[size_t(t)];
      EXPECT_TRUE(tr.alive);
      const double inf = 1e9;
      const double top = tr.top >= 0 ? map.points[size_t(tr.top)].y : inf;
      const double bottom = tr.bottom >= 0 ? map.points[size_t(tr.bottom)].y : -inf;
      EXPECT_LE(bottom, p.y);
      EXPECT_GE(top, p.y);
      const double left = tr.left >= 0 ? XAt(map, tr.left, p.y) : -inf;
      const double right = tr.right >= 0 ? XAt(map, tr.right, p.y) : inf;
      EXPECT_LE(left, p.x + 1e-9);
      EXPECT_GE(right, p.x - 1e-9);
    }
  }
}

}  // namespace
}  // namespace tessaly
