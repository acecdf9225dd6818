// The shared check that a map's sectors are what they claim to be, from two views
// that do not depend on each other:
// - closure: the sides of a sector, each directed so that the sector lies on its
//   right, enter every vertex as often as they leave it;
// - agreement: at a point inside the region beside the middle of every side of the
//   sector (halfway along the side's normal to whatever it meets first), the sector
//   found by casting a half-line in a fixed direction to the first linedef hit (an
//   exact cast of this file's own) and the sector found by the nearest linedef
//   (IntersectSectorFloat, where its answer is sure: it measures to a point kept a
//   unit inside each end, which beside very short linedefs can pick one the point
//   does not face) are both that sector.
// A real map may carry faults of its own: restrict the check to the sectors an
// operation created or touched.
//
//   EXPECT_TRUE(test::SectorsAreConsistent(*map));
//   EXPECT_TRUE(test::SectorsAreConsistent(*map, {12, 40}));
//   EXPECT_TRUE(test::SectorAtPoint(*map, 32, 32, newSector));
//   EXPECT_EQ(test::SectorLoops(*map, s), test::NormalisedLoops({{{0, 0}, {0, 64}, {64, 64}, {64, 0}}}));
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "support/map_builder.h"
#include "wad/map.h"

namespace tessaly::test {

// The sector the nearest linedef gives for the point (-1 when none).
int32_t SectorByNearestLinedef(const MAP& map, double x, double y);
// The sector on the facing side of the first linedef that the half-line from the
// point (rounded to eighths of a unit) in a fixed direction hits: -1 when that side has no
// sidedef or no sector, -2 when it hits nothing. The direction is steep enough that
// the half-line never passes exactly through a vertex of the 16-bit plane.
int32_t SectorByHalfLine(const MAP& map, double x, double y);

// Every fault found, one readable line each; empty when the sectors are sound. With
// `sectors` given, only those sectors are checked.
std::vector<std::string> CheckSectors(const MAP& map, const std::vector<int32_t>& sectors = {});
// CheckSectors as a GoogleTest assertion printing the first 20 faults.
::testing::AssertionResult SectorsAreConsistent(const MAP& map, const std::vector<int32_t>& sectors = {});
// Both views at the point give `expected`.
::testing::AssertionResult SectorAtPoint(const MAP& map, double x, double y, int32_t expected);

// A closed loop of points; the last point joins back to the first.
using Loop = std::vector<Point>;
// The boundary of a sector walked into closed loops, with the sector on the right of
// every step (outer boundaries run clockwise, holes anticlockwise, y up); at a vertex
// the sector touches more than once the walk takes the sharpest right turn. The
// result is normalised as NormalisedLoops does.
std::vector<Loop> SectorLoops(const MAP& map, int32_t sector);
// Each loop with collinear runs merged and started at its smallest point (by x, then
// y); the loops sorted. Compare expectations with this so that splits and the order
// of records do not matter.
std::vector<Loop> NormalisedLoops(std::vector<Loop> loops);
std::string LoopsToString(const std::vector<Loop>& loops);

}  // namespace tessaly::test

namespace tessaly::test {
inline bool operator==(const Point& a, const Point& b) { return a.x == b.x && a.y == b.y; }
inline bool operator<(const Point& a, const Point& b) { return a.x != b.x ? a.x < b.x : a.y < b.y; }
inline void PrintTo(const Point& p, std::ostream* os) { *os << "(" << p.x << ", " << p.y << ")"; }
}  // namespace tessaly::test
