/*
 * Exercises the map editing functions on small maps built by hand, then on MAP12 of freedoom2.wad.
 * Most tests start from an empty map, add records through the support helpers, call one operation
 * and compare record counts, indices and flags with values worked out by hand. A record is known
 * by its array index, and deleting one moves the later ones down, so many expectations are about
 * renumbering and about the order in which deletions run. MapIsConsistent closes many of the tests
 * that change a map, to catch references left wrong elsewhere. Tables of cases run in loops, with
 * SCOPED_TRACE naming the failing row.
 */
#include "engine/editing.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>
#include <set>
#include <string>
#include <vector>

#include "engine/mapload.h"
#include "foundation/text.h"
#include "support/fixtures.h"
#include "support/map_builder.h"
#include "support/map_check.h"
#include "wad/wad.h"

namespace tessaly {
namespace {

using test::AddLine;
using test::AddPoint;
using test::AddPoints;
using test::AddPolygon;
using test::AddSectorRecord;
using test::BackSector;
using test::FrontSector;
using test::MapIsConsistent;
using test::NewMap;
using test::Point;

// Wad name fields are padded with zeros but have no terminator when all eight bytes are used, so
// the length has to be bounded at 8 instead of relying on strlen.
std::string Name(const char (&field)[8]) { return std::string(field, strnlen(field, 8)); }

// ---------------------------------------------------------------------------------
// Geometry

TEST(EditingGeometry, NearestPointStaysOneUnitInsideTheEnds) {
  // Each row gives a line, a point P and the expected nearest point q. For the line (0,0)-(100,0),
  // P = (150,10) projects to x = 150 and is pulled back to 99, not 100; on the vertical line of
  // length 50, y = 60 becomes 49.
  struct Case {
    double x1, y1, x2, y2, px, py, qx, qy;
  } cases[] = {
      {0, 0, 100, 0, 150, 10, 99, 0},  // beyond the second end
      {0, 0, 100, 0, -20, 5, 1, 0},    // before the first end
      {0, 0, 100, 0, 40, 30, 40, 0},   // inside
      {0, 0, 0, 50, 3, 60, 0, 49},     // vertical
      {5, 5, 5, 5, 9, 9, 5, 5},        // zero length: the first point
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "(" << c.x1 << "," << c.y1 << ")-(" << c.x2 << "," << c.y2 << ") P("
                                    << c.px << "," << c.py << ")");
    double qx, qy;
    nearest_point_on_line(c.x1, c.y1, c.x2, c.y2, c.px, c.py, qx, qy);
    EXPECT_NEAR(qx, c.qx, 1e-9);
    EXPECT_NEAR(qy, c.qy, 1e-9);
  }
  // The distance is measured to the held-back point as well: the nearest point to x = 150 is x =
  // 99, which gives 51 where the true distance to the end would be 50.
  EXPECT_FLOAT_EQ(distance_to_line(0, 0, 100, 0, 150, 0), 51.0f);
  EXPECT_FLOAT_EQ(distancei(0, 0, 3, 4), 5.0f);
  EXPECT_FLOAT_EQ(distancef(-1.5f, 0, 1.5f, 4), 5.0f);
}

// Side 0 is the front, to the right of the direction from first to second vertex; for an eastward
// line that is below it. Points exactly on the line, or on its extension such as (20,0), count as
// side 1.
TEST(EditingGeometry, SideOfLineIsNegativeOnTheRight) {
  MapPtr map = NewMap();
  auto v = AddPoints(*map, {{0, 0}, {10, 0}});
  AddLine(*map, v[0], v[1], -1);
  struct Case {
    int px, py;
    int side;
  } cases[] = {{5, -1, 0}, {5, 1, 1}, {5, 0, 1}, {20, 0, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "P(" << c.px << "," << c.py << ")");
    // The raw function gives a signed value and the linedef functions give 0 or 1. Only a negative
    // value maps to 0, so zero falls on the back side in all of them.
    EXPECT_EQ(side_of_lineii(0, 0, 10, 0, c.px, c.py) < 0, c.side == 0);
    EXPECT_EQ(SideOfLinedef(*map, 0, c.px, c.py), c.side);
    // The probe is a loose record that is never added to the map, so the vertex form needs only
    // the coordinates and not an index.
    VERTEX probe{};
    probe.x = static_cast<int16_t>(c.px);
    probe.y = static_cast<int16_t>(c.py);
    EXPECT_EQ(SideOfLinedefVertex(*map, 0, probe), c.side);
    // This form takes coordinates multiplied by two, which lets callers pass midpoints without
    // rounding: (11,-1) stands for (5.5,-0.5).
    EXPECT_EQ(SideOfLinedefInt2Coords(*map, 0, 2 * c.px, 2 * c.py), c.side);
  }
  // A half-unit point that only the doubled form can express.
  EXPECT_EQ(SideOfLinedefInt2Coords(*map, 0, 11, -1), 0);
  // Products of extreme coordinates do not overflow.
  EXPECT_LT(side_of_lineii(-32768, -32768, 32767, 32767, 32767, -32768), 0);
}

// Coordinates are compared after rounding to a tenth: 10.04 becomes 10.0 and lies on the edge,
// while 10.06 becomes 10.1 and lies outside. The open form leaves out the box's four corners, not
// just the two given points, which is why (10,10) fails for a box given as (0,10) and (10,0).
TEST(EditingGeometry, InRectWorksInTenthsAndExcludesCorners) {
  struct Case {
    double x1, y1, x2, y2, px, py;
    bool open, closed;
  } cases[] = {
      {0, 0, 10, 10, 5, 5, true, true},       {0, 0, 10, 10, 10, 5, true, true},  // on an edge
      {10, 10, 0, 0, 0, 0, false, true},  // a corner, corners given in either order
      {0, 10, 10, 0, 10, 10, false, true},    {0, 0, 10, 10, 10.04, 5, true, true},  // rounds onto the edge
      {0, 0, 10, 10, 10.06, 5, false, false}, {0, 0, 10, 10, -0.04, 5, true, true},
      {5, 0, 5, 10, 5, 5, true, true},  // degenerate box: only the ends are corners
      {5, 0, 5, 10, 5, 10, false, true},      {0, 0, 10, 10, 1e30, 5, false, false},  // far off: no overflow
  };
  MapPtr map = NewMap();
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "(" << c.x1 << "," << c.y1 << ")-(" << c.x2 << "," << c.y2 << ") P("
                                    << c.px << "," << c.py << ")");
    EXPECT_EQ(InRect(c.x1, c.y1, c.x2, c.y2, c.px, c.py), c.open);
    // Setting the counts to zero empties the map for the next row, so the linedef added below has
    // index 0 each time.
    map->iVertices = map->iLinedefs = map->iSidedefs = 0;
    // The corners in the table are whole numbers, so the casts lose nothing and the linedef spans
    // the same box as the direct InRect call.
    auto v = AddPoints(*map, {{int(c.x1), int(c.y1)}, {int(c.x2), int(c.y2)}});
    AddLine(*map, v[0], v[1], -1);
    EXPECT_EQ(InLDRectOpen(*map, 0, c.px, c.py), c.open);
    EXPECT_EQ(InLDRectClosed(*map, 0, c.px, c.py), c.closed);
  }
}

// The slope must match without any tolerance. On (0,0)-(9,3) the vertex (3,1) passes because 3*3
// equals 1*9, while (4,1) fails because 4*3 is 12 and 1*9 is 9. (12,4) has the right slope but
// lies past the end.
TEST(EditingGeometry, VertexOnSegmentNeedsExactSlopeAndExcludesEnds) {
  MapPtr map = NewMap();
  struct Case {
    SEGMENT s;
    Point v;
    bool on;
  } cases[] = {
      {{0, 0, 9, 3}, {3, 1}, true},  {{0, 0, 9, 3}, {6, 2}, true},   {{0, 0, 9, 3}, {4, 1}, false},
      {{0, 0, 9, 3}, {9, 3}, false}, {{0, 0, 9, 3}, {0, 0}, false},  {{0, 0, 0, 10}, {0, 5}, true},
      {{0, 0, 10, 0}, {5, 0}, true}, {{0, 0, 10, 0}, {5, 1}, false}, {{0, 0, 9, 3}, {12, 4}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "vertex (" << c.v.x << "," << c.v.y << ") on (" << c.s.x1 << ","
                                    << c.s.y1 << ")-(" << c.s.x2 << "," << c.s.y2 << ")");
    // Each row reuses vertex slot 0; the function reads the vertex by index but takes the segment
    // by value, so no linedef is needed.
    map->iVertices = 0;
    int32_t v = AddPoint(*map, c.v.x, c.v.y);
    EXPECT_EQ(VertexOnSegment(*map, v, c.s), c.on);
  }
}

TEST(EditingGeometry, PointInLinedefsIsEvenOddWithVerticesInside) {
  MapPtr map = NewMap();
  // An L-shaped room, linedefs listed out of order.
  //   (0,20)--(10,20)
  //     |        |
  //     |      (10,10)--(20,10)
  //     |                  |
  //   (0,0)-------------(20,0)
  auto room = AddPolygon(*map, {{0, 0}, {0, 20}, {10, 20}, {10, 10}, {20, 10}, {20, 0}});
  // The order is shuffled on purpose: an even-odd count looks at each linedef on its own, so
  // callers need not pass the lines in the order of the outline.
  std::vector<int32_t> lines = {room.linedefs[3], room.linedefs[0], room.linedefs[5],
                                room.linedefs[1], room.linedefs[4], room.linedefs[2]};
  // Two kinds of rows matter most. (10,20) and (20,0) are vertices and count as inside, and (5,10)
  // lies level with the vertices (10,10) and (20,10), where a careless crossing count would take a
  // vertex twice or not at all.
  struct Case {
    double x, y;
    bool inside;
  } cases[] = {{5, 5, true},   {15, 5, true},  {5, 15, true}, {15, 15, false}, {-1, 5, false},
               {25, 5, false}, {10, 20, true}, {20, 0, true}, {5, 10, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "(" << c.x << "," << c.y << ")");
    EXPECT_EQ(PointInLinedefs(*map, c.x, c.y, lines.data(), int32_t(lines.size())), c.inside);
  }
  // Through sidedefs: each sidedef stands for its owner linedef.
  std::vector<int32_t> owners(map->iSidedefs, -1), sides;
  // Builds the reverse table from sidedef to linedef that PointInSidedefs needs, since a sidedef
  // record does not name its linedef. Entries without an owner stay -1.
  for (int32_t l : room.linedefs) {
    owners[map->linedefs[l].s1] = l;
    sides.push_back(map->linedefs[l].s1);
  }
  EXPECT_TRUE(PointInSidedefs(*map, 15, 5, sides.data(), int32_t(sides.size()), owners.data()));
  EXPECT_FALSE(PointInSidedefs(*map, 15, 15, sides.data(), int32_t(sides.size()), owners.data()));
}

// The result is cut to whole numbers by dropping the fraction, not by rounding down. The two
// longest diagonals cross at (-0.5,-0.5), which gives (0,0); rounding down would give (-1,-1). The
// same row also needs products too large for 32 bits.
TEST(EditingGeometry, LineSegmentIntersectionTruncatesTowardsZero) {
  struct Case {
    int x1, y1, x2, y2, x3, y3, x4, y4;
    bool ok;
    int x, y;
  } cases[] = {
      {0, 0, 10, 10, 0, 10, 10, 0, true, 5, 5},
      {0, 0, 3, 1, 1, -5, 1, 5, true, 1, 0},       // y = 1/3
      {0, 0, -3, -1, -1, -5, -1, 5, true, -1, 0},  // y = -1/3 truncates up to 0
      {0, 0, 10, 0, 0, 5, 10, 5, false, 0, 0},     // parallel: no division by zero
      {0, 0, 10, 0, 20, 0, 30, 0, false, 0, 0},    // collinear
      {-32768, -32768, 32767, 32767, -32768, 32767, 32767, -32768, true, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.x1 << "," << c.y1 << " " << c.x2 << "," << c.y2 << " x " << c.x3
                                    << "," << c.y3 << " " << c.x4 << "," << c.y4);
    // The outputs start at 99 so the failing rows prove something: a refused intersection still
    // writes both outputs, as 0.
    int32_t x = 99, y = 99;
    EXPECT_EQ(LineSegmentIntersection(c.x1, c.y1, c.x2, c.y2, c.x3, c.y3, c.x4, c.y4, x, y), c.ok);
    EXPECT_EQ(x, c.x);
    EXPECT_EQ(y, c.y);
  }
}

// Only a proper crossing counts, so lines that merely meet at a vertex are not reported as
// intersecting. The result is the lowest linedef index that crosses, or -1.
TEST(EditingGeometry, LinedefIntersectingSegmentIgnoresTouchingEnds) {
  MapPtr map = NewMap();
  auto v = AddPoints(*map, {{0, 0}, {100, 0}, {200, -50}, {200, 50}});
  AddLine(*map, v[0], v[1], -1);  // 0: horizontal
  AddLine(*map, v[2], v[3], -1);  // 1: vertical at x = 200
  // In the row that crosses both, the segment rises from (40,-10) to (240,30) by one unit in five.
  // It meets y = 0 at x = 90, inside linedef 0, and reaches y = 22 at x = 200, inside linedef 1,
  // so the answer is 0.
  struct Case {
    const char* what;
    SEGMENT s;
    // With this set, a segment lying along a linedef counts when the two share more than one
    // point. Without it the overlap is ignored, as are parallel lines.
    bool collinear;
    int32_t expected;
  } cases[] = {
      {"crossing the middle", {50, -10, 50, 10}, false, 0},
      {"ending on the linedef", {50, 10, 50, 0}, false, -1},
      {"starting at its end vertex", {100, 0, 150, 40}, false, -1},
      {"along the first, crossing the second", {150, 0, 250, 0}, false, 1},
      {"crossing both, lowest index wins", {40, -10, 240, 30}, false, 0},
      {"collinear overlap without the flag", {50, 0, 150, 0}, false, -1},
      {"collinear overlap with the flag", {50, 0, 150, 0}, true, 0},
      {"collinear, touching only at an end", {100, 0, 150, 0}, true, -1},
      {"collinear, apart", {120, 0, 150, 0}, true, -1},
      {"far away", {500, 500, 600, 600}, true, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(LinedefIntersectingSegment(*map, c.s.x1, c.s.y1, c.s.x2, c.s.y2, c.collinear), c.expected);
  }
}

// Snapping works on the distance from the offset. For x = 10, grid 8 and offset 3 the distance is
// 7, which rounds to 8 and gives 11; for x = -1 it is -4, exactly half a step, which goes away
// from zero to -8 and gives -5.
TEST(EditingGeometry, SnapRoundsHalvesAwayFromTheOffsetAndStaysInRange) {
  // A result outside the 16-bit map range moves back by whole grid steps instead of being clamped,
  // so it stays on the grid. 32767 with grid 64 rounds to 32768 and steps back to 32704; -32768
  // with grid 48 rounds to -32784 and comes back to -32736. With grid 3 and offset -2000000000 the
  // grid points near 0 are -2, 1 and 4, hence 1.
  struct Case {
    int32_t x, gx, ox, expected;
  } cases[] = {
      {13, 8, 0, 16},
      {11, 8, 0, 8},
      {12, 8, 0, 16},
      {-12, 8, 0, -16},
      {-11, 8, 0, -8},
      {10, 8, 3, 11},
      {-1, 8, 3, -5},
      {32767, 64, 0, 32704},
      {-32768, 48, 0, -32736},
      {5, 0, 0, 5},  // grid 0 taken as 1
      {5, -7, 0, 5},
      {100, 40000, 0, 0},     // grid above 32768 taken as 32768
      {0, 1, 2000000000, 0},  // offsets far outside the map
      {0, 3, -2000000000, 1},
      {2000000000, 8, 0, 32760},  // points far outside: brought back in steps of the grid
      {-2000000000, 8, 0, -32768},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "x " << c.x << " grid " << c.gx << " offset " << c.ox);
    // Both axes get the same input, grid and offset, so one expected value checks each of them.
    int32_t x = c.x, y = c.x;
    Snap(x, y, c.gx, c.gx, c.ox, c.ox);
    EXPECT_EQ(x, c.expected);
    EXPECT_EQ(y, c.expected);
    EXPECT_GE(x, -32768);
    EXPECT_LE(x, 32767);
  }
}

// Collects small measures in one table. The results are widened to double so that indices,
// booleans and lengths fit the same column; the values are small enough to be exact.
TEST(EditingGeometry, LinedefMeasures) {
  MapPtr map = NewMap();
  auto v = AddPoints(*map, {{0, 0}, {10, 0}, {0, 10}, {3, 4}, {20, 20}});
  AddLine(*map, v[0], v[1], -1);  // 0: east
  AddLine(*map, v[0], v[3], -1);  // 1: length 5
  AddLine(*map, v[1], v[4], -1);  // 2: (10,0)-(20,20)
  // Returns one coordinate of the spot beside the middle of a linedef, so that each coordinate can
  // be its own row. For the line (0,0)-(10,0) the middle is (5,0), and one unit to the front gives
  // (5,-1).
  auto spot = [&](int32_t linedef, int side, double distance, bool wantY) {
    double x, y;
    GetLineSideSpot(*map, linedef, side, distance, x, y);
    return wantY ? y : x;
  };
  // The tolerance of point_near_line is not a radius around the end: (12,2) is about 2.83 away
  // from (10,0) and still counts as near with a tolerance of 2, while (12.5,0) does not, being 2.5
  // past the end.
  struct Case {
    const char* what;
    double got, expected;
  } cases[] = {
      {"front spot x", spot(0, 0, 1.0, false), 5.0},
      {"front spot y: below an eastward line", spot(0, 0, 1.0, true), -1.0},
      {"back spot y", spot(0, 1, 0.5, true), 0.5},
      {"length", double(LinedefLength(*map, 1)), 5.0},
      {"angle leaving the first vertex", LinedefAngleV1(*map, 0), 0.0},
      {"angle leaving the second vertex", LinedefAngleV2(*map, 0), std::numbers::pi},
      {"x at a height", LinedefXAtY(*map, 2, 10), 15.0},
      {"x at a height of a horizontal line", LinedefXAtY(*map, 0, 10), 0.0},
      // Equal heights: bottom is the second vertex, top the first.
      {"bottom vertex, equal heights", double(GetBottomVertex(*map, 0)), double(v[1])},
      {"top vertex, equal heights", double(GetTopVertex(*map, 0)), double(v[0])},
      {"bottom vertex", double(GetBottomVertex(*map, 2)), double(v[1])},
      {"top vertex", double(GetTopVertex(*map, 2)), double(v[4])},
      {"first vertex lower: the left side", double(LeftSideOfLinedef(*map, 2)), 1.0},
      {"equal heights: not the left side", double(LeftSideOfLinedef(*map, 0)), 0.0},
      {"near a line within the tolerance", double(point_near_line(0, 0, 10, 0, 12, 2, 2)), 1.0},
      {"past the tolerance", double(point_near_line(0, 0, 10, 0, 12.5, 0, 2)), 0.0},
      {"a rectangle's corner is inside", double(PtInFRect(1, 2, FRECT{1, 2, 3, 4})), 1.0},
      {"beyond its bottom", double(PtInFRect(1, 4.5f, FRECT{1, 2, 3, 4})), 0.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_DOUBLE_EQ(c.got, c.expected);
  }
}

// ---------------------------------------------------------------------------------
// Creation and linedef operations

TEST(EditingCreate, FullArraysRefuseNewRecords) {
  MapPtr map = NewMap();
  AddPoint(*map, 0, 0);
  // Raising the counts is enough to make the arrays look full; the records behind them are not
  // read here. A refused call must leave the count alone, which the check on iVertices covers.
  map->iVertices = map->iThings = map->iSectors = map->iLinedefs = kMaxMapRecords;
  EXPECT_EQ(AddVertex(*map, 1, 1), -1);
  EXPECT_EQ(AddThing(*map, 1, 1), -1);
  EXPECT_EQ(AddSector(*map), -1);
  EXPECT_EQ(AddLinedef(*map, 0, 0), -1);
  EXPECT_EQ(map->iVertices, kMaxMapRecords);
  // Sidedef 0xFFFF would read as "none", so the last slot is never handed out.
  map->iSidedefs = 0xFFFE;
  // With 0xFFFE records in use, index 0xFFFE is still valid and is given out, which brings the
  // count to 0xFFFF. The next call has only index 0xFFFF left, so it reports failure with that
  // value, where the other adders use -1.
  EXPECT_EQ(AddSidedef(*map, 0), 0xFFFE);
  EXPECT_EQ(AddSidedef(*map, 0), 0xFFFF);
  EXPECT_EQ(map->iSidedefs, 0xFFFF);
}

TEST(EditingCreate, NewRecordsAreZeroFilled) {
  MapPtr map = NewMap();
  // Slots past the count may hold remains of deleted records. Filling slot 0 with a pattern makes
  // the checks below fail if an adder sets only the fields it was given.
  std::memset(&map->vertices[0], 0xAB, sizeof(VERTEX));
  std::memset(&map->sidedefs[0], 0xAB, sizeof(SIDEDEF));
  // Coordinates out of range are clamped, not wrapped: 70000 becomes 32767, while cutting it to 16
  // bits would give 4464.
  EXPECT_EQ(AddVertex(*map, 70000, -5), 0);
  EXPECT_EQ(map->vertices[0].x, 32767);
  EXPECT_EQ(map->vertices[0].editflags, 0);
  EXPECT_EQ(AddVertex(*map, 1, 2), 1);
  // Two vertices exist at this point, so index 2 equals the count and is the first invalid one.
  // The refusal adds nothing, and the next linedef still gets a proper slot.
  EXPECT_EQ(AddLinedef(*map, 0, 2), -1);  // no vertex 2
  int32_t l = AddLinedef(*map, 0, 1);
  EXPECT_EQ(map->linedefs[l].s1, kNoSidedef);
  EXPECT_EQ(map->linedefs[l].s2, kNoSidedef);
  int32_t sd = AddSidedef(*map, 3);
  EXPECT_EQ(map->sidedefs[sd].sector, 3);
  // A new sidedef is not entirely zero: its three texture names are set to "-", the wad's way of
  // saying that there is no texture.
  EXPECT_EQ(Name(map->sidedefs[sd].upper), "-");
  EXPECT_EQ(Name(map->sidedefs[sd].middle), "-");
  EXPECT_EQ(Name(map->sidedefs[sd].lower), "-");
  EXPECT_EQ(map->sidedefs[sd].tx, 0);
}

TEST(EditingCreate, SectorDefaultsComeFromTheGivenConfiguration) {
  MapPtr map = NewMap();
  ConfigPtr options = ConfigCreate();
  // The defaults are read from this subsection of the options that are passed in, so a test can
  // supply its own without touching any global configuration.
  CONFIG* d = ConfigAddSubsection(options.get(), u"defaultsector");
  ConfigSetString(d, u"tceiling", u"CEILING_LONG");
  ConfigSetString(d, u"tfloor", u"FLOOR7");
  ConfigSetInteger(d, u"hceiling", 256);
  ConfigSetInteger(d, u"hfloor", -16);
  ConfigSetInteger(d, u"brightness", 200);
  // A leftover tag that the configuration does not mention. It must read 0 afterwards, which shows
  // that the whole record is reset before the defaults go in.
  map->sectors[0].tag = 9;
  ApplySectorDefaults(map->sectors.get(), options.get(), 0);
  const SECTOR& s = map->sectors[0];
  // The twelve-letter name is cut to eight bytes and fills the field, leaving no terminator, so
  // the length is given explicitly.
  EXPECT_EQ(std::string(s.tceiling, 8), "CEILING_");
  EXPECT_EQ(Name(s.tfloor), "FLOOR7");
  EXPECT_EQ(s.hceiling, 256);
  EXPECT_EQ(s.hfloor, -16);
  EXPECT_EQ(s.brightness, 200);
  EXPECT_EQ(s.tag, 0);
  // Without a configuration the heights fall to 0; the 256 from the call before must not survive.
  ApplySectorDefaults(map->sectors.get(), nullptr, 0);
  EXPECT_EQ(map->sectors[0].hceiling, 0);
}

// Two-sided (0x0004) is set and impassable (0x0001) cleared when both sides exist after the call,
// and the other way round when one is missing. It makes no difference which side is missing:
// removing the front of a two-sided line also gives 0x0001.
TEST(EditingLinedefs, SetLinedefSidedefDerivesTheFlags) {
  struct Case {
    const char* what;
    bool hasFront, hasBack;
    uint16_t sidedef;  // 0 or 1 are real sidedefs; 0xFFFF none
    int side;
    uint16_t flags;
  } cases[] = {
      {"back added to a one-sided line", true, false, 1, 1, 0x0004},
      {"front set while a back exists", false, true, 0, 0, 0x0004},
      {"front set without back", false, false, 0, 0, 0x0001},
      {"back removed", true, true, 0xFFFF, 1, 0x0001},
      {"front removed on a two-sided line", true, true, 0xFFFF, 0, 0x0001},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MapPtr map = NewMap();
    int32_t sec = AddSectorRecord(*map);
    auto v = AddPoints(*map, {{0, 0}, {64, 0}});
    int32_t l = AddLine(*map, v[0], v[1], c.hasFront ? sec : -1, c.hasBack ? sec : -1);
    // Two spare sidedefs keep indices 0 and 1 real in every row, even the one where the line
    // starts without any side.
    test::AddSide(*map, sec);
    test::AddSide(*map, sec);
    // Both derived bits start out set, so each row shows one being cleared as well as one being
    // kept. Bit 0x0040 belongs to neither and must come through unchanged.
    map->linedefs[l].flags = 0x0045;  // impassable, two-sided and another bit
    SetLinedefSidedef(*map, l, c.sidedef, c.side);
    EXPECT_EQ(map->linedefs[l].flags, 0x0040 | c.flags);
    EXPECT_EQ(c.side == 0 ? map->linedefs[l].s1 : map->linedefs[l].s2, c.sidedef);
    EXPECT_TRUE(MapIsConsistent(*map));
  }
}

// Flipping swaps the vertices and the sidedefs together, so each sector stays where it was on the
// map. Exchanging swaps only the sidedefs, so the sectors change places. After both, the line runs
// backwards with its first sidedef in front again.
TEST(EditingLinedefs, FlipAndExchange) {
  MapPtr map = NewMap();
  int32_t a = AddSectorRecord(*map), b = AddSectorRecord(*map);
  auto v = AddPoints(*map, {{0, 0}, {64, 0}});
  int32_t l = AddLine(*map, v[0], v[1], a, b);
  map->linedefs[l].flags = 0x0044;
  SELECTION_LIST list;
  list.items = {l};
  FlipSelectedLinedefs(*map, list);
  EXPECT_EQ(map->linedefs[l].v1, v[1]);
  EXPECT_EQ(map->linedefs[l].s1, 1);
  EXPECT_EQ(map->linedefs[l].flags, 0x0044);
  ExchangeSelectedSidedefs(*map, list);
  EXPECT_EQ(map->linedefs[l].v1, v[1]);
  EXPECT_EQ(map->linedefs[l].s1, 0);
  EXPECT_EQ(map->linedefs[l].s2, 1);
  EXPECT_TRUE(MapIsConsistent(*map));
}

// The old record keeps its index and its first vertex and is cut short at the new vertex, while
// the second half is appended. Fields such as the tag, effect, marks and selection go to both
// halves.
TEST(EditingLinedefs, SplitCopiesSidedefsAndKeepsImpassableOnTwoSidedLines) {
  MapPtr map = NewMap();
  int32_t a = AddSectorRecord(*map), b = AddSectorRecord(*map);
  auto v = AddPoints(*map, {{0, 0}, {100, 0}, {40, 0}});
  int32_t l = AddLine(*map, v[0], v[1], a, b);
  LINEDEF& old = map->linedefs[l];
  // Both bits together are unusual but valid, so the split has to copy the flags as they are.
  // Deriving them from the sides, as SetLinedefSidedef does, would drop the impassable bit.
  old.flags = 0x0005;  // two-sided and impassable: a railing
  old.effect = 12;
  old.tag = 7;
  old.editflags = LEF_RS_FRONT;
  old.selected = 1;
  SIDEDEF& front = map->sidedefs[old.s1];
  front.tx = 17;
  front.ty = -3;
  std::memcpy(front.middle, "RAILING1", 8);

  int32_t half = SplitLinedef(*map, l, v[2]);
  ASSERT_EQ(half, 1);
  const LINEDEF& first = map->linedefs[l];
  const LINEDEF& second = map->linedefs[half];
  EXPECT_EQ(first.v1, v[0]);
  EXPECT_EQ(first.v2, v[2]);
  EXPECT_EQ(second.v1, v[2]);
  EXPECT_EQ(second.v2, v[1]);
  EXPECT_EQ(second.flags, 0x0005);
  EXPECT_EQ(second.effect, 12);
  EXPECT_EQ(second.tag, 7);
  EXPECT_EQ(second.editflags, LEF_RS_FRONT);
  EXPECT_EQ(second.selected, 1);
  // Each half has sidedefs of its own, two before and four after. Sharing them would let an edit
  // on one half change the other.
  ASSERT_EQ(map->iSidedefs, 4);
  EXPECT_NE(second.s1, first.s1);
  // The copy is byte for byte, so the texture offset stays 17 on both halves; it is not advanced
  // by the 40 units that the first half covers.
  EXPECT_EQ(std::memcmp(&map->sidedefs[second.s1], &map->sidedefs[first.s1], sizeof(SIDEDEF)), 0);
  EXPECT_EQ(map->sidedefs[second.s2].sector, b);
  // The checker is told to accept the mark that was set above and copied to the new half.
  EXPECT_TRUE(MapIsConsistent(*map, {.linedefMarks = LEF_RS_FRONT}));
}

// A vertex already standing at the point is used, even one with no linedefs, so the count stays 3
// at (50,0) and grows to 4 at (30,0). A split at either end would produce a line of zero length
// and is refused.
TEST(EditingLinedefs, SplitAtPointReusesOrAddsVerticesAndRefusesTheEnds) {
  struct Case {
    const char* what;
    Point at;
    int32_t result;       // expected new linedef, -1 refused
    int32_t vertexCount;  // afterwards
  } cases[] = {
      {"an unrelated vertex stands there", {50, 0}, 1, 3},
      {"nothing there", {30, 0}, 1, 4},
      {"the first end", {0, 0}, -1, 3},
      {"the second end", {100, 0}, -1, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MapPtr map = NewMap();
    int32_t s = AddSectorRecord(*map);
    auto v = AddPoints(*map, {{0, 0}, {100, 0}, {50, 0}});
    AddLine(*map, v[0], v[1], s);
    EXPECT_EQ(SplitLinedefAtPoint(*map, 0, c.at.x, c.at.y), c.result);
    EXPECT_EQ(map->iVertices, c.vertexCount);
    if (c.result >= 0) {
      // Linedef 0 must now end at the split point and the new one must start from the very same
      // vertex, or the outline would have a gap.
      EXPECT_EQ(map->vertices[map->linedefs[0].v2].x, c.at.x);
      EXPECT_EQ(map->linedefs[c.result].v1, map->linedefs[0].v2);
    } else {
      EXPECT_EQ(map->iLinedefs, 1);
    }
    EXPECT_TRUE(MapIsConsistent(*map));
  }
}

// A split may need a linedef, a sidedef for each side and a vertex. Room for the whole set has to
// be checked before the first change, otherwise a refusal would leave a half-finished split
// behind.
TEST(EditingLinedefs, SplitRefusesWhenTheArraysCannotHoldTheNewRecords) {
  struct Case {
    const char* what;
    int32_t linedefs, sidedefs, vertices;
  } cases[] = {
      {"no room for the linedef", kMaxMapRecords, 0, 0},
      {"room for one sidedef of two", 0, 0xFFFE, 0},
      {"no room for the vertex", 0, 0, kMaxMapRecords},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MapPtr map = NewMap();
    int32_t s = AddSectorRecord(*map);
    auto v = AddPoints(*map, {{0, 0}, {100, 0}});
    // The line is two-sided so that it needs two new sidedefs. With 0xFFFE in use just one slot is
    // left, and taking it would already be a mistake.
    AddLine(*map, v[0], v[1], s, s);
    // Pad the arrays with records that refer to nothing in particular.
    if (c.linedefs) {
      // The copies have valid vertices, which keeps the consistency check meaningful. Their
      // sidedefs are then cleared so that they do not all claim those of linedef 0.
      for (int32_t i = map->iLinedefs; i < c.linedefs; ++i) map->linedefs[i] = map->linedefs[0];
      for (int32_t i = map->iLinedefs; i < c.linedefs; ++i)
        map->linedefs[i].s1 = map->linedefs[i].s2 = kNoSidedef;
      map->iLinedefs = c.linedefs;
    }
    if (c.sidedefs) map->iSidedefs = c.sidedefs;
    if (c.vertices) map->iVertices = c.vertices;
    const int32_t counts[] = {map->iLinedefs, map->iSidedefs, map->iVertices};
    const LINEDEF before = map->linedefs[0];
    EXPECT_EQ(SplitLinedefAtPoint(*map, 0, 40, 0), -1);
    // SplitLinedef is given an existing vertex and so needs no new one; a full vertex array is no
    // reason for it to refuse, and that row leaves it out.
    if (!c.vertices) {
      EXPECT_EQ(SplitLinedef(*map, 0, 1), -1);
    }
    EXPECT_EQ(map->iLinedefs, counts[0]);
    EXPECT_EQ(map->iSidedefs, counts[1]);
    EXPECT_EQ(map->iVertices, counts[2]);
    // Comparing the whole record shows that the line was not shortened or marked before the
    // refusal.
    EXPECT_EQ(std::memcmp(&map->linedefs[0], &before, sizeof(LINEDEF)), 0);
    EXPECT_TRUE(MapIsConsistent(*map));
  }
}

// The walls on the left and right are each cut at their middle, y = 32. Their halves are appended
// as linedefs 4 and 5 and join the selection, so a further operation applies to the full length of
// the original walls.
TEST(EditingLinedefs, BisectSelectedAddsTheNewHalvesToTheSelection) {
  MapPtr map = NewMap();
  auto room = AddPolygon(*map, {{0, 0}, {0, 64}, {64, 64}, {64, 0}});
  SELECTION_LIST selection;
  selection.items = {room.linedefs[0], room.linedefs[2]};
  BisectSelectedLinedefs(*map, selection);
  EXPECT_EQ(map->iLinedefs, 6);
  EXPECT_EQ(selection.items, (std::vector<int32_t>{0, 2, 4, 5}));
  EXPECT_EQ(map->vertices[map->linedefs[4].v1].y, 32);
  EXPECT_EQ(map->vertices[map->linedefs[5].v1].y, 32);
  EXPECT_TRUE(MapIsConsistent(*map));
  // The room stays closed: every vertex has exactly two linedefs.
  LDLOOKUP table = BuildLDLookupTable(*map, 1);
  for (const DYNAMICINTARRAY& list : table) EXPECT_EQ(list.count(), 2);
}

// It is all or nothing. Three one-sided linedefs need three new sidedefs: five free slots are
// enough and give 4 + 3 = 7 linedefs, while two free slots leave the count at 4 instead of cutting
// just two lines.
TEST(EditingLinedefs, BisectSelectedDoesNothingUnlessEveryHalfFits) {
  struct Case {
    int32_t sidedefsBefore;
    int32_t linedefsAfter;
  } cases[] = {{0xFFFF - 5, 7}, {0xFFFF - 2, 4}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.sidedefsBefore << " sidedefs before");
    MapPtr map = NewMap();
    AddPolygon(*map, {{0, 0}, {0, 64}, {64, 64}, {64, 0}});
    map->iSidedefs = c.sidedefsBefore;
    SELECTION_LIST selection;
    selection.items = {0, 1, 2};
    BisectSelectedLinedefs(*map, selection);
    EXPECT_EQ(map->iLinedefs, c.linedefsAfter);
    // The unselected wall is the one line missing from the selection in both rows: 7 linedefs give
    // 6 selected, and 4 give the 3 chosen at the start.
    EXPECT_EQ(selection.count(), c.linedefsAfter - 1);
    EXPECT_TRUE(MapIsConsistent(*map));
  }
}

// The back sidedef is removed from the array and not just unlinked, so sidedefs 2 and 3 of the
// other line become 1 and 2. The flags of the changed line end as impassable only.
TEST(EditingLinedefs, MakeLineSingleSidedDeletesTheBackSidedef) {
  MapPtr map = NewMap();
  int32_t a = AddSectorRecord(*map), b = AddSectorRecord(*map);
  auto v = AddPoints(*map, {{0, 0}, {64, 0}, {0, 64}});
  AddLine(*map, v[0], v[1], a, b);  // sidedefs 0, 1
  AddLine(*map, v[1], v[2], a, b);  // sidedefs 2, 3
  MakeLineSingleSided(*map, 0);
  EXPECT_EQ(map->iSidedefs, 3);
  EXPECT_EQ(map->linedefs[0].s2, kNoSidedef);
  EXPECT_EQ(map->linedefs[0].flags, 0x0001);
  EXPECT_EQ(map->linedefs[1].s1, 1);
  EXPECT_EQ(map->linedefs[1].s2, 2);
  EXPECT_TRUE(MapIsConsistent(*map));
}

TEST(EditingLinedefs, FindersUseExactPositionsAndLowestIndices) {
  MapPtr map = NewMap();
  // Vertices 1 and 3 share a position, so a lookup by position has two candidates and must return
  // the lower. Vertex 2 stands one unit away to catch a search that uses a tolerance.
  auto v = AddPoints(*map, {{0, 0}, {64, 0}, {65, 0}, {64, 0}});
  AddLine(*map, v[0], v[1], -1);
  AddLine(*map, v[1], v[0], -1);
  AddLine(*map, v[1], v[0], -1);
  EXPECT_EQ(GetVertexFromPosition(*map, 64, 0), 1);
  EXPECT_EQ(GetVertexFromPosition(*map, 63, 0), -1);
  EXPECT_EQ(GetVertexFromPosition(*map, 64, 1), -1);
  EXPECT_EQ(FindLinedefBetweenVerticesDirected(*map, v[1], v[0]), 1);
  // A line running in the requested direction wins over a lower index running the other way:
  // linedef 0 joins the same two vertices, yet the answer is 1.
  EXPECT_EQ(FindLinedefBetweenVertices(*map, v[1], v[0]), 1);
  EXPECT_EQ(FindLinedefBetweenVertices(*map, v[0], v[1]), 0);
  EXPECT_EQ(FindLinedefBetweenVertices(*map, v[0], v[2]), -1);
}

// ---------------------------------------------------------------------------------
// Deletion

// Two rooms A and B sharing the linedef 2 at x = 64 (test::AddTwoRooms).
struct TwoRooms {
  // The order of the members matters, since they are initialised in the order they are declared:
  // the map must exist before the rooms are added to it, and the rooms before their indices are
  // copied out.
  MapPtr map = NewMap();
  test::TwoRooms rooms = test::AddTwoRooms(*map, 64);
  int32_t a = rooms.a, b = rooms.b;
  std::vector<int32_t> v = rooms.vertices;
};

TEST(EditingDelete, DeletingAVertexDeletesItsLinedefsAndSidedefsButNoSector) {
  TwoRooms r;
  MAP& map = *r.map;
  // Vertex 2 is an end of the shared line, so three linedefs go: two walls with one sidedef each
  // and the shared line with two. That takes the 8 sidedefs down to 4. The sectors stay, even
  // though neither room is closed any more.
  ASSERT_TRUE(DeleteVertex(map, r.v[2]));
  EXPECT_EQ(map.iVertices, 5);
  EXPECT_EQ(map.iLinedefs, 4);  // 1, 2 and 4 went
  EXPECT_EQ(map.iSidedefs, 4);
  EXPECT_EQ(map.iSectors, 2);
  // The survivors keep their order and point at renumbered vertices.
  EXPECT_EQ(map.linedefs[1].v1, 2);  // old vertex 3
  EXPECT_EQ(map.linedefs[2].v1, 3);  // old vertex 4
  EXPECT_EQ(map.vertices[2].x, 64);
  EXPECT_EQ(map.vertices[2].y, 0);
  EXPECT_TRUE(MapIsConsistent(map));
  // Five vertices remain, so 5 is the first index out of range; the call reports this instead of
  // deleting anything.
  EXPECT_FALSE(DeleteVertex(map, 5));
}

TEST(EditingDelete, DeletingASectorRenumbersHigherReferencesOnly) {
  MapPtr map = NewMap();
  // Each tag repeats the sector's original index, which shows later which record has moved into
  // slot 3.
  for (int i = 0; i < 6; ++i) AddSectorRecord(*map, {.tag = int16_t(i)});
  for (int s : {2, 3, 5, -1}) test::AddSide(*map, s);
  // Only references above the deleted index go down by one, so 5 becomes 4 while 2 and -1 stay. A
  // reference to 3 now means the sector that used to be 4, so callers must deal with the sidedefs
  // of a sector before they delete it.
  ASSERT_TRUE(DeleteSector(*map, 3));
  EXPECT_EQ(map->iSectors, 5);
  EXPECT_EQ(map->sidedefs[0].sector, 2);
  EXPECT_EQ(map->sidedefs[1].sector, 3);  // untouched: the caller reassigns it
  EXPECT_EQ(map->sidedefs[2].sector, 4);
  EXPECT_EQ(map->sidedefs[3].sector, -1);
  EXPECT_EQ(map->sectors[3].tag, 4);
  EXPECT_FALSE(DeleteSector(*map, 5));
}

TEST(EditingDelete, DeletingSidedefsAndLinedefsRenumbersReferences) {
  TwoRooms r;
  MAP& map = *r.map;
  // Sidedefs: 0,1 (lines 0,1), 2,3 (shared line), 4 (line 3), 5,6,7 (lines 4-6).
  ASSERT_TRUE(DeleteSidedef(map, 2));
  EXPECT_EQ(map.linedefs[2].s1, kNoSidedef);
  EXPECT_EQ(map.linedefs[2].s2, 2);
  EXPECT_EQ(map.linedefs[3].s1, 3);
  EXPECT_EQ(map.linedefs[2].flags, 0x0004);  // flags are the caller's business
  EXPECT_TRUE(MapIsConsistent(map));
  ASSERT_TRUE(DeleteLinedef(map, 2));
  EXPECT_EQ(map.iSidedefs, 6);
  EXPECT_EQ(map.iLinedefs, 6);
  // Deleting the linedef also took its remaining sidedef. That leaves six one-sided walls whose
  // sidedefs have closed up in order, so each index equals that of its linedef.
  for (int32_t i = 0; i < map.iLinedefs; ++i) EXPECT_EQ(map.linedefs[i].s1, i) << "linedef " << i;
  EXPECT_TRUE(MapIsConsistent(map));
  ASSERT_TRUE(DeleteThing(map, AddThing(map, 1, 1)));
  EXPECT_EQ(map.iThings, 0);
}

// The mask protects vertices: an unused one is kept if it carries any of the given flags. In the
// first call only vertex 2 has none and goes; with mask 0 nothing is protected and the other two
// follow.
TEST(EditingDelete, RemoveUnusedVerticesHonoursTheMask) {
  MapPtr map = NewMap();
  auto v = AddPoints(*map, {{0, 0}, {1, 1}, {2, 2}, {3, 3}, {4, 4}});
  AddLine(*map, v[0], v[4], -1);
  map->vertices[1].editflags = VEF_LABEL;
  map->vertices[3].editflags = VEF_LABEL | VEF_DRAWN;
  EXPECT_EQ(RemoveUnusedVertices(*map, VEF_LABEL | VEF_DRAWN), 1);
  EXPECT_EQ(map->iVertices, 4);
  // Removing vertex 2 shifts vertex 4 down to 3, and the linedef has to follow. After the second
  // call the same vertex is number 1, still recognisable by its x of 4.
  EXPECT_EQ(map->linedefs[0].v2, 3);
  EXPECT_EQ(RemoveUnusedVertices(*map, 0), 2);
  EXPECT_EQ(map->iVertices, 2);
  EXPECT_EQ(map->linedefs[0].v1, 0);
  EXPECT_EQ(map->linedefs[0].v2, 1);
  EXPECT_EQ(map->vertices[1].x, 4);
  EXPECT_TRUE(MapIsConsistent(*map));
}

TEST(EditingDelete, OrphanCheckDeletesOnlyVerticesThatLostTheirLinedefs) {
  TwoRooms r;
  MAP& map = *r.map;
  AddPoint(map, 500, 500);  // never had a linedef
  // The table must be taken before the deletions. It records which vertices had linedefs, and only
  // by comparing with it can the later call tell a new orphan from a vertex that never had a line.
  LDLOOKUP table = InitOrphanVertexCheck(map);
  // Remove room B's outer linedefs: vertices 4 and 5 lose everything.
  DeleteLinedef(map, 6);
  DeleteLinedef(map, 5);
  DeleteLinedef(map, 4);
  EXPECT_EQ(DeleteOrphanedVertices(map, table), 2);
  // The table is emptied by the call because its indices no longer fit the renumbered vertices;
  // each check needs a new one.
  EXPECT_TRUE(table.empty());
  EXPECT_EQ(map.iVertices, 5);
  EXPECT_EQ(map.vertices[4].x, 500);
  EXPECT_TRUE(MapIsConsistent(map));
}

// Two kinds of zero length are covered. A line with the same vertex at both ends is simply
// deleted, while one between two vertices at the same place must also have them joined, or the
// outline would come apart there.
TEST(EditingDelete, ZeroLengthLinedefsAreDeletedOrTheirEndsStitched) {
  MapPtr map = NewMap();
  int32_t s = AddSectorRecord(*map);
  auto v = AddPoints(*map, {{0, 0}, {0, 64}, {64, 64}, {64, 64}, {64, 0}});
  AddLine(*map, v[0], v[1], s);
  AddLine(*map, v[1], v[2], s);
  AddLine(*map, v[2], v[3], s);  // two vertices at one place
  AddLine(*map, v[3], v[4], s);
  AddLine(*map, v[4], v[4], s);  // one vertex at both ends
  AddLine(*map, v[4], v[0], s);
  DeleteZeroLengthLinedefs(*map);
  EXPECT_EQ(map->iLinedefs, 4);
  EXPECT_EQ(map->iVertices, 4);
  EXPECT_EQ(map->iSidedefs, 4);
  for (int32_t i = 0; i < map->iLinedefs; ++i) EXPECT_FALSE(LineIsZeroLength(*map, i)) << "linedef " << i;
  // Two linedefs at each vertex means that the square is still closed after the two short lines
  // have gone.
  LDLOOKUP table = BuildLDLookupTable(*map, 1);
  for (const DYNAMICINTARRAY& list : table) EXPECT_EQ(list.count(), 2);
  EXPECT_TRUE(MapIsConsistent(*map));
}

// ---------------------------------------------------------------------------------
// Stitching

TEST(EditingStitch, StitchingKeepsTheMovedLinedefAndDropsTheDuplicate) {
  //   c
  //   | `.
  //   a----b
  MapPtr map = NewMap();
  int32_t s = AddSectorRecord(*map);
  auto v = AddPoints(*map, {{0, 0}, {64, 0}, {0, 64}});  // a, b, c
  const int32_t a = v[0], b = v[1], c = v[2];
  // Moving a to b turns this line into b-c, the same pair of vertices as linedef 1. The moved line
  // is the one that stays, which the tag of 5 set on it below makes visible.
  AddLine(*map, a, c, s);  // 0: a-c, moves to b-c
  AddLine(*map, b, c, s);  // 1: b-c, the duplicate
  AddLine(*map, a, b, s);  // 2: a-b, collapses
  map->linedefs[0].tag = 5;
  // The selected mark on the vertex that disappears must pass to the target, so that a selection
  // survives the stitch.
  map->vertices[a].selected = 1;
  StitchVertices(*map, a, b);
  ASSERT_EQ(map->iLinedefs, 1);
  EXPECT_EQ(map->iVertices, 2);
  EXPECT_EQ(map->iSidedefs, 1);
  const LINEDEF& kept = map->linedefs[0];
  EXPECT_EQ(kept.tag, 5);
  EXPECT_EQ(kept.v1, 0);  // b, renumbered
  EXPECT_EQ(kept.v2, 1);  // c
  // a stood behind b-c: the duplicate's front and the moved line's back were outside.
  EXPECT_EQ(FrontSector(*map, 0), s);
  EXPECT_EQ(kept.s2, kNoSidedef);
  // No marks are left because it was known on which side the moved line had stood, so both sides
  // could be settled.
  EXPECT_EQ(kept.editflags, 0u);
  EXPECT_EQ(map->vertices[0].selected, 1);
  EXPECT_TRUE(MapIsConsistent(*map));
}

// When two lines fall together, the sides that faced each other enclosed a space that no longer
// exists, so they are dropped and the outer two are kept. In the sliver row both inner sides name
// sector 2, and the survivor ends with 0 in front and 1 behind.
TEST(EditingStitch, MergedDuplicatesKeepTheSidesFacingAwayFromEachOther) {
  // Two linedefs between (0,0) and (64,0); the duplicate runs east, so its front is
  // below. The survivor stood on `side` of it; sectors per side (-1: no sidedef).
  struct Case {
    const char* what;
    int32_t survivorFront, survivorBack, duplicateFront, duplicateBack;
    bool reversed;  // the survivor runs (64,0) to (0,0)
    // 1 means that the survivor came from above the duplicate, its back side, and -1 that the
    // position is not known. The function then has to work from the sector numbers alone.
    int side;
    int32_t front, back;  // what the survivor ends with, in its own direction
    uint32_t marks;
    bool kept = true;  // false: nothing on either side, the survivor goes too
  } cases[] = {
      // The duplicate is the top wall of room 0 below it, the survivor the bottom wall of
      // room 1 above: the void between them closes, one line is left between the rooms.
      {"rooms meet", -1, 1, 0, -1, false, 1, 0, 1, 0},
      {"rooms meet, survivor reversed", 1, -1, 0, -1, true, 1, 1, 0, 0},
      // One sector on both outer sides.
      {"a gap closes", -1, 0, 0, -1, false, 1, 0, 0, 0},
      // Sector 2 between the two rooms closes to nothing.
      {"a sliver collapses", 2, 1, 0, 2, false, 1, 0, 1, 0},
      // A line without sidedefs onto a wall: a wall, sidedef in front.
      {"a bare line onto a wall", -1, -1, 0, -1, false, 1, 0, -1, 0},
      {"a wall onto a bare line below it", -1, 0, -1, -1, false, 1, 0, -1, 0},
      // Not known where the survivor stood: the sides naming the same sector faced each other.
      {"unknown, told by the sectors", 2, 1, 0, 2, false, -1, 0, 1, 0},
      // Not known and not told: the survivor stays as it was, marked where the two differ.
      {"unknown, the same boundary twice", 0, 1, 0, 1, false, -1, 0, 1, 0},
      {"unknown, no telling", 0, 1, 1, 0, false, -1, 0, 1, LEF_RS_FRONT | LEF_RS_BACK},
      // A sliver of sector 0 with nothing outside closes: no line is left.
      {"a sliver with nothing outside", 0, -1, -1, 0, false, 1, -1, -1, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MapPtr map = NewMap();
    // Rows name sectors 0 to 2, so three records must exist for the sidedefs to refer to,
    // whichever row is running.
    for (int i = 0; i < 3; ++i) AddSectorRecord(*map);
    auto v = AddPoints(*map, {{0, 0}, {64, 0}});
    const int32_t survivor = c.reversed ? AddLine(*map, v[1], v[0], c.survivorFront, c.survivorBack)
                                        : AddLine(*map, v[0], v[1], c.survivorFront, c.survivorBack);
    const int32_t duplicate = AddLine(*map, v[0], v[1], c.duplicateFront, c.duplicateBack);
    EXPECT_EQ(MergeDuplicateLinedefSides(*map, survivor, duplicate, c.side), c.kept);
    // Merging settles only the survivor's sides; removing the duplicate is left to the caller. The
    // survivor was added first and has the lower index, so this deletion does not renumber it.
    DeleteLinedef(*map, duplicate);
    if (!c.kept) {
      EXPECT_EQ(map->linedefs[survivor].s1, kNoSidedef);
      EXPECT_EQ(map->linedefs[survivor].s2, kNoSidedef);
      continue;
    }
    EXPECT_EQ(FrontSector(*map, survivor), c.front);
    EXPECT_EQ(BackSector(*map, survivor), c.back);
    // The flags have to follow the sides that the merge produced: two-sided exactly when both
    // exist, impassable otherwise.
    const bool twoSided = c.front >= 0 && c.back >= 0;
    EXPECT_EQ((map->linedefs[survivor].flags & LDF_TWOSIDED) != 0, twoSided);
    EXPECT_EQ((map->linedefs[survivor].flags & LDF_IMPASSABLE) != 0, !twoSided);
    EXPECT_EQ(map->linedefs[survivor].editflags, c.marks);
    EXPECT_TRUE(MapIsConsistent(*map, {.linedefMarks = LEF_RS}));
  }
}

// This only redirects the linedefs. The old vertex stays in the array without any lines, so no
// index changes and a caller can replace several before deleting any.
TEST(EditingStitch, ReplaceVertexReferencesKeepsTheVertex) {
  MapPtr map = NewMap();
  auto v = AddPoints(*map, {{0, 0}, {64, 0}, {0, 64}, {64, 64}});
  AddLine(*map, v[0], v[2], -1);
  AddLine(*map, v[3], v[0], -1);
  ReplaceVertexReferences(*map, v[0], v[1]);
  EXPECT_EQ(map->iVertices, 4);
  EXPECT_EQ(map->linedefs[0].v1, v[1]);
  EXPECT_EQ(map->linedefs[1].v2, v[1]);
  EXPECT_TRUE(MapIsConsistent(*map));
}

// Deleting from the highest index down keeps the lower numbers in the list valid. Taking vertex 0
// first would turn 2 and 3 into 1 and 2, and the rest of the list would point at the wrong
// vertices.
TEST(EditingStitch, StitchingSeveralVerticesDeletesThemHighestFirst) {
  MapPtr map = NewMap();
  auto v = AddPoints(*map, {{0, 0}, {10, 0}, {20, 0}, {30, 0}, {0, 50}});
  AddLine(*map, v[4], v[0], -1);
  AddLine(*map, v[4], v[2], -1);
  AddLine(*map, v[1], v[3], -1);
  const int32_t list[] = {v[0], v[2], v[3], v[3]};  // a repeat does no harm
  StitchMultipleVertices(*map, list, 4, v[1], true);
  EXPECT_EQ(map->iVertices, 2);
  // 4-0 moved to 4-1; 4-2 duplicated it and so replaced it; 1-3 collapsed.
  ASSERT_EQ(map->iLinedefs, 1);
  EXPECT_EQ(map->vertices[map->linedefs[0].v1].y, 50);
  EXPECT_EQ(map->vertices[map->linedefs[0].v2].x, 10);
  EXPECT_TRUE(MapIsConsistent(*map, {.linedefMarks = LEF_RS}));
}

// A list taken from a selection may contain the target itself. It must be skipped, since it has to
// outlive the others for their linedefs to be moved to it; the survivor is found by its x of 10.
TEST(EditingStitch, TheTargetInItsOwnListIsLeftAlone) {
  MapPtr map = NewMap();
  auto v = AddPoints(*map, {{0, 0}, {10, 0}, {0, 50}});
  AddLine(*map, v[1], v[2], -1);
  AddLine(*map, v[0], v[2], -1);
  const int32_t list[] = {v[0], v[1]};
  StitchMultipleVertices(*map, list, 2, v[1], true);
  ASSERT_EQ(map->iLinedefs, 1);
  EXPECT_EQ(map->iVertices, 2);
  EXPECT_EQ(map->vertices[map->linedefs[0].v1].x, 10);
}

// ---------------------------------------------------------------------------------
// Lookup tables and marks

TEST(EditingLookup, TablesListNeighboursInLinedefOrderAndSkipNoLookup) {
  TwoRooms r;
  MAP& map = *r.map;
  // Linedef 5 joins vertices 4 and 5. Hiding it from the tables leaves each of them with a single
  // entry, although the line is still in the map.
  map.linedefs[5].editflags = LEF_NOLOOKUP;
  LDLOOKUP joined = BuildLDLookupTable(map, 0);
  LDLOOKUP touching = BuildLDLookupTable(map, 1);
  ASSERT_EQ(joined.size(), 6u);
  EXPECT_EQ(joined[2].items, (std::vector<int32_t>{1, 3, 4}));
  EXPECT_EQ(touching[2].items, (std::vector<int32_t>{1, 2, 4}));
  EXPECT_EQ(touching[4].items, (std::vector<int32_t>{4}));
  EXPECT_EQ(touching[5].items, (std::vector<int32_t>{6}));
  LDLOOKUP copy = DeepCopyLDLookupTable(map, touching);
  // Emptying the original and then reading the copy shows that the copy owns its lists.
  DestroyLDLookupTable(map, touching);
  EXPECT_TRUE(touching.empty());
  EXPECT_EQ(copy[2].items, (std::vector<int32_t>{1, 2, 4}));
}

TEST(EditingMarks, ClearersClearExactlyTheirBits) {
  struct Case {
    const char* what;
    void (*clear)(MAP&);
    uint32_t cleared;
  } cases[] = {
      {"changing", ClearChangingFlag, LEF_CHANGING},
      {"label", ClearLinedefsLabelFlag, LEF_LABEL},
      {"rs", ClearRSFlag, LEF_RS_FRONT | LEF_RS_BACK},
      {"new loop", ClearNewLoopFlags, LEF_NEWLOOP_FRONT | LEF_NEWLOOP_BACK},
      {"loop", ClearLoopFlags, LEF_LOOP_FRONT | LEF_LOOP_BACK},
      {"enclosure", ClearEnclosureFlags, LEF_ENCLOSED_FRONT | LEF_ENCLOSED_BACK},
      {"loop and enclosure", ClearLoopAndEnclosureFlags, LEF_LOOP | LEF_ENCLOSED},
      {"dragging", ClearDraggingFlags, LEF_CHANGING | LEF_LOOP | LEF_ENCLOSED | LEF_RS | LEF_MOVED},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MapPtr map = NewMap();
    auto v = AddPoints(*map, {{0, 0}, {1, 0}});
    AddLine(*map, v[0], v[1], -1);
    // With all bits set, a function that clears one too many is caught as surely as one that
    // clears too few.
    map->linedefs[0].editflags = 0xFFFFFFFFu;
    map->vertices[0].editflags = 0xFF;
    c.clear(*map);
    EXPECT_EQ(map->linedefs[0].editflags, ~c.cleared);
    // Only the clearer for dragging touches vertices, and there only the dragging bits; for the
    // others the vertex flags must come back whole.
    EXPECT_EQ(map->vertices[0].editflags, c.clear == ClearDraggingFlags ? 0xFF & ~VEF_DRAGGING : 0xFF);
  }
}

// ---------------------------------------------------------------------------------
// Summaries

TEST(EditingSummaries, NextUnusedTagFollowsTheFirstGap) {
  // The search counts up from the smallest tag in use and stops at the first gap: 5 and 9 give 6,
  // not 0. If it would pass 32767 it starts again from 1, so a lone 32767 gives 1. A tag of -1 is
  // read as 65535, which is why it is not the smallest in the fourth row.
  struct Case {
    std::vector<int16_t> tags;
    int32_t expected;
  } cases[] = {
      {{0, 0, 1, 2, 7}, 3},
      {{5, 9}, 6},
      {{}, 0},
      {{0, 1, 2, -1}, 3},
      {{32767}, 1},  // 32768 would wrap the signed tag
      {{-1}, 1},     // 65536 would wrap the 16-bit tag
      {{32766, 32767, 1, 2}, 3},
      {{1, 2, 3, 32767}, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "tags " << testing::PrintToString(c.tags));
    MapPtr map = NewMap();
    // Alternate sectors and linedefs: both count.
    auto v = AddPoints(*map, {{0, 0}, {1, 0}});
    for (size_t i = 0; i < c.tags.size(); ++i) {
      if (i % 2)
        map->linedefs[AddLine(*map, v[0], v[1], -1)].tag = c.tags[i];
      else
        AddSectorRecord(*map, {.tag = c.tags[i]});
    }
    EXPECT_EQ(NextUnusedTag(*map), c.expected);
  }
}

TEST(EditingSummaries, RequiredTexturesFollowHeightsAndSky) {
  // A side needs an upper texture where the ceiling opposite is lower than its own, a lower one
  // where the floor opposite is higher, and a middle one where there is no opposite side. With
  // 0/64 in front and -8/128 behind, it is the back that needs both upper and lower.
  struct Case {
    const char* what;
    bool front, back;
    test::SectorDesc f, b;
    // The upper texture is waived where both ceilings carry this flat, because sky is drawn there.
    // With an empty name nothing matches, and the same two sectors need the texture again.
    const char* sky;
    int bits;
  } cases[] = {
      {"front 0/128 back 0/64", true, true, {0, 128}, {0, 64}, "", TEX_FRONT_UPPER},
      {"back ceiling higher, back floor lower",
       true,
       true,
       {0, 64},
       {-8, 128},
       "",
       TEX_BACK_UPPER | TEX_BACK_LOWER},
      {"step up", true, true, {0, 128}, {24, 128}, "", TEX_FRONT_LOWER},
      {"back ceiling is sky", true, true, {0, 128, "F1", "F_SKY1"}, {0, 64, "F1", "F_SKY1"}, "F_SKY1", 0},
      {"sky not named", true, true, {0, 128, "F1", "F_SKY1"}, {0, 64, "F1", "F_SKY1"}, "", TEX_FRONT_UPPER},
      {"closed front sector", true, true, {0, 0}, {0, 64}, "", TEX_BACK_UPPER},
      {"one-sided", true, false, {0, 128}, {}, "", TEX_FRONT_MIDDLE},
      {"one-sided, closed", true, false, {64, 64}, {}, "", 0},
      {"back only", false, true, {}, {0, 128}, "", TEX_BACK_MIDDLE},
      {"no sides", false, false, {}, {}, "", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MapPtr map = NewMap();
    int32_t f = AddSectorRecord(*map, c.f), b = AddSectorRecord(*map, c.b);
    auto v = AddPoints(*map, {{0, 0}, {64, 0}});
    int32_t l = AddLine(*map, v[0], v[1], c.front ? f : -1, c.back ? b : -1);
    EXPECT_EQ(RequiredTextures(*map, l, c.sky), c.bits);
  }
}

// Only textures required by every linedef in the list are reported. The shared line needs an upper
// and a lower, an outer wall only a middle, so the two together give 0. An empty list gives 0 as
// well, not the full set of bits.
TEST(EditingSummaries, CheckTextureFlagsIsTheAndOverTheList) {
  TwoRooms r;
  SELECTION_LIST list;
  EXPECT_EQ(CheckTextureFlags(*r.map, list, "F_SKY1"), 0);
  list.items = {0, 1};
  EXPECT_EQ(CheckTextureFlags(*r.map, list, "F_SKY1"), TEX_FRONT_MIDDLE);
  list.items = {2};
  EXPECT_EQ(CheckTextureFlags(*r.map, list, "F_SKY1"), TEX_FRONT_UPPER | TEX_FRONT_LOWER);
  list.items = {2, 0};
  EXPECT_EQ(CheckTextureFlags(*r.map, list, "F_SKY1"), 0);
}

TEST(EditingSummaries, UsedNamesAreDistinctAndSkipNonTextures) {
  MapPtr map = NewMap();
  // An empty result is a null pointer and not an empty configuration, so callers must test it
  // before iterating.
  EXPECT_EQ(CreateUsedTexturesConfig(*map), nullptr);
  EXPECT_EQ(CreateUsedFlatsConfig(*map), nullptr);
  AddSectorRecord(*map, {.floorFlat = "FLOOR1", .ceilingFlat = "CEIL1"});
  AddSectorRecord(*map, {.floorFlat = "FLOOR1", .ceilingFlat = "F_SKY1"});
  // The repeated STARTAN3 must be listed once, and both "-" and an empty field mean that there is
  // no texture.
  test::AddSide(*map, 0, {.upper = "-", .middle = "STARTAN3", .lower = ""});
  test::AddSide(*map, 0, {.upper = "BRICK_12", .middle = "STARTAN3", .lower = "-"});
  ConfigPtr textures = CreateUsedTexturesConfig(*map);
  ASSERT_NE(textures, nullptr);
  std::vector<std::string> names;
  ConfigIterate(textures.get(), [&](CONFIG& e) {
    names.push_back(U16ToAnsi(e.name));
    return true;
  });
  // Sorted so that the test depends on the set of names and not on the order in which they are
  // stored.
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"BRICK_12", "STARTAN3"}));
  ConfigPtr flats = CreateUsedFlatsConfig(*map);
  ASSERT_NE(flats, nullptr);
  EXPECT_TRUE(ConfigNodeExists(flats.get(), u"FLOOR1"));
  EXPECT_TRUE(ConfigNodeExists(flats.get(), u"CEIL1"));
  EXPECT_TRUE(ConfigNodeExists(flats.get(), u"F_SKY1"));
  EXPECT_EQ(ConfigEntries(flats.get()).size(), 3u);
  // No sidedef holds a real texture.
  map->iSidedefs = 1;
  // Copying all eight bytes also wipes the rest of STARTAN3 from the field. The count of 1 hides
  // the second sidedef, so no real name is left.
  std::memcpy(map->sidedefs[0].middle, "-\0\0\0\0\0\0\0", 8);
  EXPECT_EQ(CreateUsedTexturesConfig(*map), nullptr);
}

TEST(EditingSummaries, RectanglesCoverVerticesAndThings) {
  MapPtr map = NewMap();
  // Starts with nonzero values to show that an empty map writes zeros. Joining the four edges with
  // a bitwise or gives 0 only if each of them is 0.
  MAPRECT rect{1, 2, 3, 4};
  GetMapRect(*map, rect);
  EXPECT_EQ(rect.left | rect.top | rect.right | rect.bottom, 0);
  AddPoints(*map, {{10, 20}, {-30, 5}, {40, -7}});
  AddThing(*map, 100, 300);
  GetMapRect(*map, rect);
  EXPECT_EQ(rect.left, -30);
  EXPECT_EQ(rect.right, 100);
  // Map coordinates grow upwards, so top holds the largest y and bottom the smallest, the reverse
  // of screen rectangles.
  EXPECT_EQ(rect.top, 300);
  EXPECT_EQ(rect.bottom, -7);
  SELECTION_SET selection;
  GetSelectionRect(*map, selection, rect);
  EXPECT_EQ(rect.left | rect.top | rect.right | rect.bottom, 0);
  selection.vertices.items = {0};
  GetSelectionRect(*map, selection, rect);
  EXPECT_EQ(rect.left, 10);
  EXPECT_EQ(rect.right, 10);
  // The vertex at (10,20) and the thing at (100,300) are now selected together, so the rectangle
  // must stretch over both kinds: right and top come from the thing, bottom from the vertex.
  selection.things.items = {0};
  GetSelectionRect(*map, selection, rect);
  EXPECT_EQ(rect.right, 100);
  EXPECT_EQ(rect.top, 300);
  EXPECT_EQ(rect.bottom, 20);
}

// The range is taken over the sectors on either side of the selected linedefs, leaving out sectors
// that are selected themselves. Room A is 0/128 and room B 16/96, so both together give ceilings
// from 96 to 128 and floors from 0 to 16.
TEST(EditingSummaries, AdjacentHeightsComeFromUnselectedNeighbours) {
  TwoRooms r;
  MAP& map = *r.map;
  int32_t hc, lc, hf, lf;
  EXPECT_FALSE(GetAdjacentSectorHeightRange(map, hc, lc, hf, lf));
  map.linedefs[2].selected = 1;  // the shared line
  map.linedefs[5].selected = 1;  // B's outer wall
  ASSERT_TRUE(GetAdjacentSectorHeightRange(map, hc, lc, hf, lf));
  EXPECT_EQ(hc, 128);
  EXPECT_EQ(lc, 96);
  EXPECT_EQ(hf, 16);
  EXPECT_EQ(lf, 0);
  // With B selected only A remains, so the lowest ceiling rises to 128. Once A is selected too, no
  // neighbour is left and the call returns false.
  map.sectors[r.b].selected = 1;
  ASSERT_TRUE(GetAdjacentSectorHeightRange(map, hc, lc, hf, lf));
  EXPECT_EQ(lc, 128);
  map.sectors[r.a].selected = 1;
  EXPECT_FALSE(GetAdjacentSectorHeightRange(map, hc, lc, hf, lf));
}

TEST(EditingSummaries, SectorPredicates) {
  TwoRooms r;
  MAP& map = *r.map;
  EXPECT_FALSE(SectorsEqual(map, r.a, r.b));
  // Copying the whole record makes the two equal in every field; the selected mark is then set on
  // one of them, to show that editing state is left out of the comparison.
  map.sectors[r.b] = map.sectors[r.a];
  map.sectors[r.b].selected = 1;
  EXPECT_TRUE(SectorsEqual(map, r.a, r.b)) << "the selected mark is not a wad field";
  // A ceiling of -1 is below A's floor of 0. B received its copy before this change and keeps its
  // normal height.
  map.sectors[r.a].hceiling = -1;
  EXPECT_TRUE(SectorHasNegativeHeight(map, r.a));
  EXPECT_FALSE(SectorHasNegativeHeight(map, r.b));
}

TEST(EditingSummaries, NameBuffersAreZeroPaddedAndCutAtEightBytes) {
  struct Case {
    const char* what;
    std::u16string name;
    bool wide;
    // The expected bytes are built with an explicit length, since a plain literal would end at the
    // first zero and hide the padding.
    std::string field;
  } cases[] = {
      {"short", u"ab", false, std::string("ab\0\0\0\0\0\0", 8)},
      {"long and wide", u"LONGNAME99\u00e9", true, "LONGNAME"},
      {"wide to Windows-1252", u"\u00e9T", true, std::string("\xe9T\0\0\0\0\0\0", 8)},
      {"empty", u"", false, std::string(8, '\0')},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    char field[8];
    // Filling the field first proves that the zeros after a short name are written by the function
    // and were not there by chance.
    std::memset(field, 'x', 8);
    if (c.wide)
      FillTexNameBufferW(field, c.name);
    else
      FillTexNameBufferA(field, U16ToAnsi(c.name));
    EXPECT_EQ(std::string(field, 8), c.field);
  }
}

// ---------------------------------------------------------------------------------
// A real map

MapPtr LoadMap12(unsigned flags) { return test::LoadFreedoomMap("freedoom2.wad", "MAP12", flags); }

// Compares only the first size bytes of each record, the part that goes to disk. Editing fields
// such as the selected mark come after it in memory and may differ. It stops at the first
// difference, because one shifted record would make the rest fail too.
template <class T>
void ExpectSameDiskRecords(const T* a, const T* b, int32_t count, size_t size, const char* what) {
  for (int32_t i = 0; i < count; ++i)
    if (std::memcmp(&a[i], &b[i], size) != 0) {
      ADD_FAILURE() << what << " " << i << " differs after reloading";
      return;
    }
}

TEST(EditingFreedoom, DeletingEveryTenthVertexThenSectorOfMap12LeavesAMapThatWritesAndReloads) {
  MapPtr map = LoadMap12(MLF_EDIT);
  ASSERT_NE(map, nullptr);
  ASSERT_TRUE(MapIsConsistent(*map));
  const int32_t vertices = map->iVertices, sectors = map->iSectors;

  // Starts at the highest multiple of ten and goes down, so deletions never disturb an index still
  // to come. With 25 vertices it takes 20, 10 and 0, which are the (25 + 9) / 10 = 3 expected
  // below.
  for (int32_t v = (vertices - 1) / 10 * 10; v >= 0; v -= 10) ASSERT_TRUE(DeleteVertex(*map, v));
  EXPECT_EQ(map->iVertices, vertices - (vertices + 9) / 10);
  ASSERT_TRUE(MapIsConsistent(*map));

  for (int32_t s = (sectors - 1) / 10 * 10; s >= 0; s -= 10) {
    // The sector's sidedefs must go first, since DeleteSector leaves references to the deleted
    // index in place and they would then name the next sector. This loop runs downwards too, as
    // each deletion moves the later sidedefs.
    for (int32_t sd = map->iSidedefs - 1; sd >= 0; --sd)
      if (map->sidedefs[sd].sector == s) {
        ASSERT_TRUE(DeleteSidedef(*map, sd));
      }
    ASSERT_TRUE(DeleteSector(*map, s));
  }
  EXPECT_EQ(map->iSectors, sectors - (sectors + 9) / 10);
  ASSERT_TRUE(MapIsConsistent(*map));

  test::TempDir dir("editing");
  WadPtr out = CreateWad();
  ASSERT_TRUE(UpdateMapToWadStructure(map.get(), out.get(), "MAP12", nullptr));
  ASSERT_TRUE(WriteWad(out.get(), dir / "map12.wad"));
  WadPtr back = OpenWad(dir / "map12.wad");
  ASSERT_NE(back, nullptr);
  MapPtr reloaded = AllocateMapStructure();
  // Loaded without the editing flag, because loading for editing removes unused vertices, and the
  // deletions above may have left some. The counts could then differ from those that were written.
  ASSERT_EQ(MapLoad(reloaded.get(), back.get(), "MAP12", MLF_ALLLUMPS), MAPLOAD_OK);
  // The counts are asserted before the contents, because the comparisons below index both arrays
  // up to the same limit.
  ASSERT_EQ(reloaded->iVertices, map->iVertices);
  ASSERT_EQ(reloaded->iLinedefs, map->iLinedefs);
  ASSERT_EQ(reloaded->iSidedefs, map->iSidedefs);
  ASSERT_EQ(reloaded->iSectors, map->iSectors);
  ASSERT_EQ(reloaded->iThings, map->iThings);
  ExpectSameDiskRecords(reloaded->vertices.get(), map->vertices.get(), map->iVertices, kVertexDiskSize,
                        "vertex");
  ExpectSameDiskRecords(reloaded->linedefs.get(), map->linedefs.get(), map->iLinedefs, kLinedefDiskSize,
                        "linedef");
  ExpectSameDiskRecords(reloaded->sidedefs.get(), map->sidedefs.get(), map->iSidedefs, kSidedefDiskSize,
                        "sidedef");
  ExpectSameDiskRecords(reloaded->sectors.get(), map->sectors.get(), map->iSectors, kSectorDiskSize,
                        "sector");
  EXPECT_TRUE(MapIsConsistent(*reloaded));
}

TEST(EditingFreedoom, Map12SummariesAgreeWithABruteForceReading) {
  MapPtr map = LoadMap12(MLF_EDIT);
  ASSERT_NE(map, nullptr);
  // Every linedef is listed at both its ends, once per end.
  LDLOOKUP table = BuildLDLookupTable(*map, 1);
  size_t entries = 0;
  for (const DYNAMICINTARRAY& list : table) entries += list.items.size();
  EXPECT_EQ(entries, 2u * size_t(map->iLinedefs));
  // Loading for editing removed every unused vertex and zero-length linedef.
  EXPECT_EQ(RemoveUnusedVertices(*map, 0), 0);
  for (int32_t i = 0; i < map->iLinedefs; ++i) ASSERT_FALSE(LineIsZeroLength(*map, i)) << "linedef " << i;
  // One-sided walls need a middle texture unless the sector is closed.
  for (int32_t i = 0; i < map->iLinedefs; ++i) {
    const LINEDEF& l = map->linedefs[i];
    // Looks only at lines with a front and no back, where the rule is simple enough to restate
    // here without repeating the code under test.
    if (l.s2 != kNoSidedef || l.s1 == kNoSidedef) continue;
    const SECTOR& s = map->sectors[map->sidedefs[l.s1].sector];
    ASSERT_EQ(RequiredTextures(*map, i, "F_SKY1"), s.hceiling != s.hfloor ? TEX_FRONT_MIDDLE : 0)
        << "linedef " << i;
  }
  // The distinct wall texture names, read straight from the sidedefs.
  std::set<std::string> walls;
  for (int32_t i = 0; i < map->iSidedefs; ++i)
    for (const char* field : {map->sidedefs[i].upper, map->sidedefs[i].middle, map->sidedefs[i].lower}) {
      const std::string name(field, strnlen(field, 8));
      if (!name.empty() && name != "-") walls.insert(name);
    }
  ConfigPtr used = CreateUsedTexturesConfig(*map);
  ASSERT_NE(used, nullptr);
  std::set<std::string> listed;
  ConfigIterate(used.get(), [&](CONFIG& e) {
    listed.insert(U16ToAnsi(e.name));
    return true;
  });
  EXPECT_EQ(listed, walls);
  // The next tag: counting up from the smallest tag in use to the first one free.
  std::set<int32_t> tags;
  // Tags are read as unsigned, as in NextUnusedTag; a negative one would otherwise become the
  // smallest and the count would start from it.
  for (int32_t i = 0; i < map->iSectors; ++i) tags.insert(static_cast<uint16_t>(map->sectors[i].tag));
  for (int32_t i = 0; i < map->iLinedefs; ++i) tags.insert(static_cast<uint16_t>(map->linedefs[i].tag));
  int32_t next = *tags.begin();
  while (tags.count(next)) ++next;
  // The simple count above does not start again from 1 past 32767, so it predicts the result only
  // while the tags stay below that.
  ASSERT_LE(next, 32767) << "MAP12's tags stay small";
  EXPECT_EQ(NextUnusedTag(*map), next);
  EXPECT_TRUE(MapIsConsistent(*map));
}

}  // namespace
}  // namespace tessaly
