// Mirroring, rotating and resizing vertices and things, thing directions and things
// on a circle, on tiny maps.
#include "engine/editing_transform.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "support/game_config.h"
#include "support/map_builder.h"
#include "support/map_check.h"
#include "support/sector_check.h"

namespace tessaly {
namespace {

using test::List;

// Fills the slot just past the last thing and returns its index, because the post-increment yields
// the count before it grows. The revision is not touched and the array limit is not checked.
// Coordinates are narrowed to 16 bits, so callers must pass values from -32768 to 32767.
int32_t AddThingAt(MAP& map, int32_t x, int32_t y, int16_t angle = 0) {
  THING& t = map.things[map.iThings];
  // Resets the whole record first, so that fields not set below do not keep what the slot held
  // before.
  t = THING{};
  t.x = static_cast<int16_t>(x);
  t.y = static_cast<int16_t>(y);
  t.angle = angle;
  return map.iThings++;
}

// A position in 32 bits, wide enough for any map coordinate. The defaulted comparison lets
// EXPECT_EQ check x and y in one step.
struct XY {
  int32_t x, y;
  bool operator==(const XY&) const = default;
};
XY VertexAt(const MAP& map, int32_t v) { return {map.vertices[v].x, map.vertices[v].y}; }
XY ThingAt(const MAP& map, int32_t t) { return {map.things[t].x, map.things[t].y}; }
// GoogleTest finds this through the namespace of XY, so failures and testing::PrintToString show
// "(7, 7)" rather than raw bytes.
void PrintTo(const XY& p, std::ostream* os) { *os << "(" << p.x << ", " << p.y << ")"; }

// The cosine of 90 degrees is not exactly zero in floating point, so an exact quarter turn depends
// on rounding the result. Other rows show the nearest unit being taken: (100, 0) by 30 degrees is
// (86.6, 50) and becomes (87, 50). Negative angles and angles beyond a full turn are accepted, so
// 450 acts as 90.
TEST(Rotate, RoundsToTheNearestUnitSoQuarterTurnsAreExact) {
  struct Case {
    double degrees;
    XY from, to;
  };
  const Case cases[] = {
      {90, {10, 0}, {0, 10}},   {180, {10, 3}, {-10, -3}},   {270, {10, 0}, {0, -10}},
      {-90, {10, 0}, {0, -10}}, {450, {10, 0}, {0, 10}},     {-720, {7, -5}, {7, -5}},
      {45, {10, 0}, {7, 7}},    {30, {100, 0}, {87, 50}},    {90, {32767, 0}, {0, 32767}},
      {-45, {-10, 0}, {-7, 7}}, {0.5, {1000, 0}, {1000, 9}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.degrees);
    MapPtr map = test::NewMap();
    // The vertex and the thing share one starting point, so a single expected value checks that
    // both functions round alike.
    const int32_t v = test::AddPoint(*map, c.from.x, c.from.y);
    const int32_t t = AddThingAt(*map, c.from.x, c.from.y, 33);
    EXPECT_TRUE(RotateVertexAboutPoint(*map, v, 0, 0, c.degrees));
    EXPECT_TRUE(RotateThingAboutPoint(*map, t, 0, 0, c.degrees));
    EXPECT_EQ(VertexAt(*map, v), c.to);
    EXPECT_EQ(ThingAt(*map, t), c.to);
    EXPECT_EQ(map->things[t].angle, 33);  // rotating a position leaves the direction
  }
}

// The offset from (3, -4) is (7, 4) and goes through (-4, 7), (-7, -4) and (4, -7) back to (7, 4).
// The point itself visits (-1, 3), (-4, -8) and (7, -11). An error of one unit in any step would
// show at the end.
TEST(Rotate, FourQuarterTurnsAboutAPointGiveBackThePoint) {
  MapPtr map = test::NewMap();
  const int32_t v = test::AddPoint(*map, 10, 0);
  for (int i = 0; i < 4; ++i) ASSERT_TRUE(RotateVertexAboutPoint(*map, v, 3, -4, 90));
  EXPECT_EQ(VertexAt(*map, v), (XY{10, 0}));
}

TEST(Transforms, ResultsOutsideTheSixteenBitRangeAreRefused) {
  struct Case {
    const char* what;
    XY from;
    // Returns true if either call succeeds. The second call runs only after the first has returned
    // false, so a false result proves that both were refused.
    std::function<bool(MAP&, int32_t vertex, int32_t thing)> apply;
  };
  const Case cases[] = {
      {"mirror past the right edge",
       {-32768, 0},
       [](MAP& m, int32_t v, int32_t t) {
         // Mirroring -32768 about x = 0 gives 32768, one more than a signed 16-bit coordinate can
         // hold.
         return FlipVertexAboutVerticalAxis(m, v, 0) || FlipThingAboutVerticalAxis(m, t, 0);
       }},
      {"mirror past the top",
       {0, -32767},
       [](MAP& m, int32_t v, int32_t t) {
         // With the axis at y = 1 the result is 2 * 1 + 32767 = 32769.
         return FlipVertexAboutHorizontalAxis(m, v, 1) || FlipThingAboutHorizontalAxis(m, t, 1);
       }},
      {"rotation out of the corner",
       {32767, 32767},
       [](MAP& m, int32_t v, int32_t t) {
         // The corner turns to about (0, 46340), so only y leaves the range. One bad coordinate is
         // enough to refuse the move.
         return RotateVertexAboutPoint(m, v, 0, 0, 45) || RotateThingAboutPoint(m, t, 0, 0, 45);
       }},
      {"resize beyond the edge",
       {20000, 0},
       [](MAP& m, int32_t v, int32_t t) {
         // 20000 at 200 percent is 40000.
         return DilateVertexWrtFixedPoint(m, v, 0, 0, 200) || DilateThingWrtFixedPoint(m, t, 0, 0, 200);
       }},
      {"a factor of zero",
       {20, 0},
       [](MAP& m, int32_t v, int32_t t) {
         // The vertex call tries a factor of zero and the thing call a negative one. Both are
         // refused although the resulting coordinates would fit.
         return DilateVertexWrtFixedPoint(m, v, 0, 0, 0) || DilateThingWrtFixedPoint(m, t, 0, 0, -50);
       }},
      {"an angle that is not a number",
       {20, 0},
       [](MAP& m, int32_t v, int32_t t) {
         return RotateVertexAboutPoint(m, v, 0, 0, NAN) || RotateThingAboutPoint(m, t, 0, 0, INFINITY);
       }},
      {"an index that does not exist",
       {0, 0},
       [](MAP& m, int32_t v, int32_t t) {
         // The map holds one vertex and one thing, so v + 1 and t + 1 are the first indices past
         // the end. The last call covers a negative index.
         return FlipVertexAboutVerticalAxis(m, v + 1, 0) || RotateThingDirection(m, t + 1, 5) ||
                RotateThingToPoint(m, -1, 5, 5);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MapPtr map = test::NewMap();
    const int32_t v = test::AddPoint(*map, c.from.x, c.from.y);
    const int32_t t = AddThingAt(*map, c.from.x, c.from.y, 90);
    // Read after the setup, so that only the transform itself could make the later comparison
    // fail.
    const uint64_t revision = map->revision;
    EXPECT_FALSE(c.apply(*map, v, t));
    EXPECT_EQ(VertexAt(*map, v), c.from);
    EXPECT_EQ(ThingAt(*map, t), c.from);
    EXPECT_EQ(map->things[t].angle, 90);
    // A refused transform must not count as a change to the map.
    EXPECT_EQ(map->revision, revision);
  }
}

// Halves go away from zero on both sides of the fixed point. Rounding by floor(x + 0.5) would turn
// -1.5 into -1 and give x = 9 instead of 8 in the second row. At 200 percent the offset (1, -19)
// becomes (2, -38), which gives (12, -28).
TEST(Dilate, OffsetsFromTheFixedPointRoundSymmetrically) {
  struct Case {
    double percent;
    XY from, to;
  };
  const Case cases[] = {
      {50, {13, 10}, {12, 10}},                                // offset 3 → 1.5 → 2
      {50, {7, 10}, {8, 10}},                                  // offset −3 → −1.5 → −2
      {200, {11, -9}, {12, -28}}, {33.3, {40, 10}, {20, 10}},  // offsets 30 and 0 → 9.99 and 0
      {100, {-5, 5}, {-5, 5}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.percent);
    MapPtr map = test::NewMap();
    const int32_t v = test::AddPoint(*map, c.from.x, c.from.y);
    ASSERT_TRUE(DilateVertexWrtFixedPoint(*map, v, 10, 10, c.percent));
    EXPECT_EQ(VertexAt(*map, v), c.to);
  }
}

// A vertical axis turns angle a into 180 - a and a horizontal one into 360 - a, taken within one
// turn. Whole turns in the old value are kept: 400 is 40 plus 360, so it becomes 140 + 360 = 500
// or 320 + 360 = 680. They are dropped when the sum does not fit 16 bits: 32767 is 7 plus 91
// turns, and 173 + 32760 is too large, so 173 remains.
TEST(ThingDirections, MirroringKeepsAThingFacingItsMirroredWay) {
  struct Case {
    int16_t angle, vertical, horizontal;
  };
  const Case cases[] = {
      {90, 90, 270}, {0, 180, 0},     {270, 270, 90},  {45, 135, 315},   {200, 340, 160},  {180, 0, 180},
      {359, 181, 1}, {360, 540, 360}, {400, 500, 680}, {-90, -90, -270}, {-32768, 188, 8}, {32767, 173, 353},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.angle);
    MapPtr map = test::NewMap();
    // Two equal things, one for each axis, so that neither flip works on the result of the other.
    const int32_t a = AddThingAt(*map, 5, 5, c.angle), b = AddThingAt(*map, 5, 5, c.angle);
    ASSERT_TRUE(FlipThingAboutVerticalAxis(*map, a, 0));
    ASSERT_TRUE(FlipThingAboutHorizontalAxis(*map, b, 0));
    EXPECT_EQ(map->things[a].angle, c.vertical);
    EXPECT_EQ(map->things[b].angle, c.horizontal);
    // The flip moves the position as well as the direction: x = 5 goes to -5 about x = 0, while y
    // stays.
    EXPECT_EQ(ThingAt(*map, a), (XY{-5, 5}));
    EXPECT_EQ(ThingAt(*map, b), (XY{5, -5}));
  }
}

// In these rows the sum is wrapped only if the old angle lies in 0..359 and the turn is shorter
// than 360 degrees. So 330 + 45 gives 15, but 330 + 400 stays 730 and 400 + 10 stays 410. A sum
// beyond 16 bits is refused and the old angle remains.
TEST(ThingDirections, RotateThingDirectionWrapsSmallTurnsOnly) {
  struct Case {
    int16_t angle;
    int32_t degrees;
    bool turned;
    int16_t result;
  };
  const Case cases[] = {
      {330, 45, true, 15},  {330, 400, true, 730},      {10, -45, true, 325},
      {0, -359, true, 1},   {0, -360, true, -360},      {-90, 45, true, -45},
      {400, 10, true, 410}, {32767, 400, false, 32767}, {-32768, -360, false, -32768},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.angle) + " by " + std::to_string(c.degrees));
    MapPtr map = test::NewMap();
    const int32_t t = AddThingAt(*map, 0, 0, c.angle);
    EXPECT_EQ(RotateThingDirection(*map, t, c.degrees), c.turned);
    EXPECT_EQ(map->things[t].angle, c.result);
  }
}

// The direction to (2, 1) is 26.57 degrees and rounds to 27. The direction to (1000, -1) is about
// 359.94, which rounds to 360 and must be stored as 0.
TEST(ThingDirections, RotateThingToPointFacesTheNearestWholeDegree) {
  struct Case {
    XY point;
    int16_t angle;
  };
  const Case cases[] = {{{10, 0}, 0},   {{1, 1}, 45}, {{0, 7}, 90},     {{-1, 0}, 180},
                        {{0, -1}, 270}, {{2, 1}, 27}, {{100, -1}, 359}, {{1000, -1}, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.point));
    MapPtr map = test::NewMap();
    // The starting angle 123 matches no expected value, so a call that changes nothing cannot
    // pass.
    const int32_t t = AddThingAt(*map, 0, 0, 123);
    EXPECT_TRUE(RotateThingToPoint(*map, t, c.point.x, c.point.y));
    EXPECT_EQ(map->things[t].angle, c.angle);
  }
  // A point equal to the thing's own position gives no direction, so the call is refused and the
  // angle stays.
  MapPtr map = test::NewMap();
  const int32_t t = AddThingAt(*map, 4, 4, 123);
  EXPECT_FALSE(RotateThingToPoint(*map, t, 4, 4));
  EXPECT_EQ(map->things[t].angle, 123);
}

TEST(CreateThingsRadially, ThingsGoClockwiseFromEastWithTheTemplatesFields) {
  ConfigPtr game = test::TinyGameConfig({.thingNybble = true});
  MapPtr map = test::NewMap();
  THING tmpl{};
  tmpl.type = 3004;
  tmpl.typeparam = 2;
  tmpl.angle = 45;
  tmpl.flags = 0x0017;
  const uint64_t revision = map->revision;
  // Three things on a circle of radius 64 stand 120 degrees apart. Going clockwise, the second is
  // at -120 degrees, (-32, -55.4), and the third at (-32, 55.4).
  ASSERT_EQ(CreateThingsRadially(*map, game.get(), tmpl, 0, 0, 64, 3, false, 16, 16, 0, 0), 3);
  EXPECT_GT(map->revision, revision);
  EXPECT_EQ(ThingAt(*map, 0), (XY{64, 0}));
  EXPECT_EQ(ThingAt(*map, 1), (XY{-32, -55}));
  EXPECT_EQ(ThingAt(*map, 2), (XY{-32, 55}));
  for (int32_t t = 0; t < 3; ++t) {
    EXPECT_EQ(map->things[t].type, 3004);
    EXPECT_EQ(map->things[t].typeparam, 2);
    EXPECT_EQ(map->things[t].angle, 45);
    EXPECT_EQ(map->things[t].flags, 0x0017);
    // The template above does not set a colour, so this value comes from the creation and not from
    // the fields copied.
    EXPECT_EQ(map->things[t].colour, 255u);
  }

  // Snapped to a grid of 64 offset by 8; clamped at the edge of the plane.
  ASSERT_EQ(CreateThingsRadially(*map, game.get(), tmpl, 32760, 0, 100, 2, true, 64, 64, 8, 8), 2);
  // The raw position is x = 32860. Grid lines lie at 64k + 8, and 32712 is the last one that fits,
  // since the next is 32776. The result is therefore both in range and on the grid. For y = 0 the
  // nearest line is 8.
  EXPECT_EQ(ThingAt(*map, 3), (XY{32712, 8}));
  // The opposite point has x = 32660, and its nearest grid line is 510 * 64 + 8 = 32648.
  EXPECT_EQ(ThingAt(*map, 4), (XY{32648, 8}));

  // Stops when the array is full.
  map->iThings = kMaxMapRecords - 2;
  // Only two slots are free, so asking for five gives a partial result and a return value of two.
  EXPECT_EQ(CreateThingsRadially(*map, game.get(), tmpl, 0, 0, 64, 5, false, 16, 16, 0, 0), 2);
  EXPECT_EQ(map->iThings, kMaxMapRecords);
}

// A room with a pillar, fronts facing the room, and a thing in it:
//
//   (0,96) +--------------+ (128,96)
//          |   +--+       |
//          |   +--+ (64..96, 32..64)
//   (0,0)  +--------------+ (128,0)
MapPtr RoomWithPillar() {
  MapPtr map = test::NewMap();
  // The corners run clockwise, which puts the room on the right, the front side of each linedef.
  // The room gets vertices and linedefs 0 to 3 and the pillar 4 to 7; tests below rely on these
  // numbers.
  test::Polygon room = test::AddPolygon(*map, {{0, 0}, {0, 96}, {128, 96}, {128, 0}});
  test::AddLoopOf(*map, test::Pillar(64, 32, 32), room.sector);
  AddThingAt(*map, 16, 16, 45);
  return map;
}

// Lists the indices 0 to count - 1, so it selects every object if given the array's current count.
SELECTION_LIST Everything(int32_t count) {
  SELECTION_LIST list;
  for (int32_t i = 0; i < count; ++i) list.items.push_back(i);
  return list;
}

// A mirror image reverses the winding, which would leave each front facing the wrong way. Swapping
// the ends of the linedefs makes up for it. Doing it twice restores both coordinates and ends, so
// the arrays can be compared byte by byte with an untouched map from the same builder.
TEST(SelectionTransforms, MirroringKeepsTheSidesFacingTheirSectorsAndTwiceGivesBackTheMap) {
  for (bool vertical : {true, false}) {
    SCOPED_TRACE(vertical ? "vertical axis" : "horizontal axis");
    MapPtr map = RoomWithPillar();
    MapPtr original = RoomWithPillar();
    const SELECTION_LIST vertices = Everything(map->iVertices), things = Everything(map->iThings);
    auto flip = [&] {
      return vertical ? FlipSelectionAboutVerticalAxis(*map, vertices, things, 7)
                      : FlipSelectionAboutHorizontalAxis(*map, vertices, things, -3);
    };
    const uint64_t revision = map->revision;
    ASSERT_EQ(flip(), TransformResult::Done);
    // The whole selection counts as one change, however many objects it moves.
    EXPECT_EQ(map->revision, revision + 1);
    EXPECT_TRUE(test::MapIsConsistent(*map));
    EXPECT_TRUE(test::SectorsAreConsistent(*map));
    EXPECT_EQ(map->things[0].angle, vertical ? 135 : 315);
    ASSERT_EQ(flip(), TransformResult::Done);
    EXPECT_EQ(std::memcmp(map->vertices.get(), original->vertices.get(), sizeof(VERTEX) * map->iVertices), 0);
    EXPECT_EQ(std::memcmp(map->linedefs.get(), original->linedefs.get(), sizeof(LINEDEF) * map->iLinedefs),
              0);
    EXPECT_EQ(std::memcmp(map->things.get(), original->things.get(), sizeof(THING) * map->iThings), 0);
  }
}

// Vertex 5 is listed twice but must be mirrored once, since a second flip would put it back. The
// pillar spans x = 64 to 96 and is symmetric about x = 80, so it covers the same ground
// afterwards.
TEST(SelectionTransforms, OnlyLinedefsWithBothEndsListedAreTurnedRound) {
  MapPtr map = RoomWithPillar();
  // The pillar's four vertices (4..7) mirrored on their own about its centre line.
  ASSERT_EQ(FlipSelectionAboutVerticalAxis(*map, List({4, 5, 6, 7, 5}), List({}), 80), TransformResult::Done);
  for (int32_t l = 0; l < map->iLinedefs; ++l) {
    const bool pillar = l >= 4;
    // A pillar linedef now runs from the following vertex back to its own, for example linedef 7
    // from 4 to 7. The room's linedefs keep their direction because none of their ends is listed.
    EXPECT_EQ(map->linedefs[l].v1, pillar ? 4 + (l - 4 + 1) % 4 : l) << l;
    EXPECT_EQ(map->linedefs[l].v2, pillar ? 4 + (l - 4) : (l + 1) % 4) << l;
  }
  EXPECT_TRUE(test::SectorsAreConsistent(*map));
}

// The near objects could often be moved, yet one that cannot must leave all of them in place.
// OutOfRange stands for a result that does not fit, InvalidArgument for a factor or angle that is
// unusable for any object. In the direction case 32767 degrees act on positions like 7 and these
// stay in range, but 45 + 32767 does not fit an angle.
TEST(SelectionTransforms, OneObjectOutOfRangeRefusesTheWholeSelection) {
  struct Case {
    const char* what;
    std::function<TransformResult(MAP&, const SELECTION_LIST&, const SELECTION_LIST&)> apply;
    TransformResult result;
  };
  const Case cases[] = {
      {"flip", [](MAP& m, auto& v, auto& t) { return FlipSelectionAboutVerticalAxis(m, v, t, -16000); },
       TransformResult::OutOfRange},
      {"flip of a thing",
       [](MAP& m, auto& v, auto& t) { return FlipSelectionAboutHorizontalAxis(m, v, t, 16400); },
       TransformResult::OutOfRange},
      {"rotate", [](MAP& m, auto& v, auto& t) { return RotateSelectionAboutPoint(m, v, t, 0, 0, 45, false); },
       TransformResult::OutOfRange},
      {"turning a direction past the range",
       [](MAP& m, auto& v, auto& t) { return RotateSelectionAboutPoint(m, v, t, 0, 0, 32767, true); },
       TransformResult::OutOfRange},
      {"resize", [](MAP& m, auto& v, auto& t) { return DilateSelectionWrtFixedPoint(m, v, t, 0, 0, 150); },
       TransformResult::OutOfRange},
      {"resize by nothing",
       [](MAP& m, auto& v, auto& t) { return DilateSelectionWrtFixedPoint(m, v, t, 0, 0, 0); },
       TransformResult::InvalidArgument},
      {"rotate by no angle",
       [](MAP& m, auto& v, auto& t) { return RotateSelectionAboutPoint(m, v, t, 0, 0, NAN, true); },
       TransformResult::InvalidArgument},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MapPtr map = RoomWithPillar();
    // A far vertex and a far thing that the transforms above push out of the plane.
    test::AddPoint(*map, 30000, 20000);
    AddThingAt(*map, 100, 32000, 32000);
    // Only the two arrays are copied here. The counts of this map are not set, so the comparisons
    // below take their sizes from the transformed map.
    MapPtr before = test::NewMap();
    std::memcpy(before->vertices.get(), map->vertices.get(), sizeof(VERTEX) * map->iVertices);
    std::memcpy(before->things.get(), map->things.get(), sizeof(THING) * map->iThings);
    const uint64_t revision = map->revision;
    EXPECT_EQ(c.apply(*map, Everything(map->iVertices), Everything(map->iThings)), c.result);
    EXPECT_EQ(std::memcmp(before->vertices.get(), map->vertices.get(), sizeof(VERTEX) * map->iVertices), 0);
    EXPECT_EQ(std::memcmp(before->things.get(), map->things.get(), sizeof(THING) * map->iThings), 0);
    EXPECT_EQ(map->revision, revision);
  }
}

// Positions turn by the full 90.7 degrees, directions only by the whole part: 45 + 90 = 135, where
// rounding the turn would give 136.
TEST(SelectionTransforms, RotationTurnsThingsByWholeDegreesWhenAsked) {
  MapPtr map = RoomWithPillar();
  ASSERT_EQ(RotateSelectionAboutPoint(*map, List({0, 1}), List({0}), 0, 0, 90.7, true),
            TransformResult::Done);
  EXPECT_EQ(VertexAt(*map, 1), (XY{-96, -1}));  // (0, 96) turned by 90.7°
  EXPECT_EQ(ThingAt(*map, 0), (XY{-16, 16}));
  EXPECT_EQ(map->things[0].angle, 135);
  // With the last argument false the thing moves back from (-16, 16) to (16, 16) and keeps its
  // direction.
  ASSERT_EQ(RotateSelectionAboutPoint(*map, List({}), List({0}), 0, 0, -90, false), TransformResult::Done);
  EXPECT_EQ(map->things[0].angle, 135);
  EXPECT_EQ(ThingAt(*map, 0), (XY{16, 16}));

  // Empty lists: nothing to do, no new revision.
  const uint64_t revision = map->revision;
  // The map has a single thing, so index 99 names nothing. It is passed over without an error, and
  // the result is still Done.
  EXPECT_EQ(DilateSelectionWrtFixedPoint(*map, List({}), List({99}), 0, 0, 50), TransformResult::Done);
  EXPECT_EQ(map->revision, revision);
}

}  // namespace
}  // namespace tessaly
