// Whole drags as the map window runs them: marks before the first move, the moves,
// then stitching and sector correction at the drop.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/editing.h"
#include "engine/stitching.h"
#include "support/exact_check.h"
#include "support/map_builder.h"
#include "support/map_check.h"
#include "support/sector_check.h"

namespace tessaly {
namespace {

using test::BackSector;
using test::FrontSector;
using test::List;
using test::MapIsConsistent;
using test::Pillar;
using test::SectorsAreConsistent;
using test::Square;

struct DragOptions {
  bool autostitch = true;
  bool paste = false;
  int steps = 4;  // the mouse moves in a few steps, as it would
};

// Selects the linedefs (and the sector, when given), then drags the vertices by
// (dx, dy) and drops them. Returns whether the drop stitched anything.
bool Drag(MAP& map, const std::vector<int32_t>& vertices, const std::vector<int32_t>& selectedLines,
          int32_t dx, int32_t dy, const DragOptions& options = {}) {
  for (int32_t l : selectedLines) map.linedefs[l].selected = 1;
  SELECTION_LIST moved = List(vertices);
  DRAGRESECTORING drag = options.paste ? BeginPasteResectoring(map) : BeginDragResectoring(map, moved);
  int32_t doneX = 0, doneY = 0;
  for (int step = 1; step <= options.steps; ++step) {
    int32_t sx = dx * step / options.steps - doneX, sy = dy * step / options.steps - doneY;
    MoveDraggedObjects(map, moved, SELECTION_LIST{}, sx, sy);
    doneX += sx;
    doneY += sy;
  }
  bool hookCalled = false;
  const bool stitched = FinishDragResectoring(map, drag, moved, options.autostitch, options.paste,
                                              STITCHSETTINGS{2}, [&] { hookCalled = true; });
  EXPECT_EQ(hookCalled, options.autostitch);
  EXPECT_TRUE(drag.loops.empty());
  // The window deselects afterwards; the selected marks are not what is tested here.
  for (int32_t i = 0; i < map.iLinedefs; ++i) map.linedefs[i].selected = 0;
  for (int32_t i = 0; i < map.iSectors; ++i) map.sectors[i].selected = 0;
  return stitched;
}

TEST(Drag, APillarDraggedIntoAnotherRoomBelongsToThatRoom) {
  MapPtr map = test::NewMap();
  const test::Polygon left = test::AddPolygon(*map, Square(0, 0, 256));
  const test::Polygon right = test::AddPolygon(*map, Square(512, 0, 256), {.floor = 32});
  const std::vector<int32_t> pv = test::AddPoints(*map, Pillar(96, 96, 64));
  const std::vector<int32_t> pillar = test::AddLoop(*map, pv, left.sector);

  EXPECT_FALSE(Drag(*map, pv, pillar, 512, 0));

  for (int32_t l : pillar) EXPECT_EQ(FrontSector(*map, l), right.sector);
  EXPECT_TRUE(MapIsConsistent(*map));
  EXPECT_TRUE(SectorsAreConsistent(*map));
  EXPECT_TRUE(test::SectorAtPoint(*map, 128, 128, left.sector));
}

// Rooms A (0..128) and B (192..320) with a gap between them.
struct TwoRooms {
  MapPtr map = test::NewMap();
  test::Polygon a = test::AddPolygon(*map, Square(0, 0, 128));
  test::Polygon b = test::AddPolygon(*map, Square(192, 0, 128), {.floor = 16});
};

// Motions that cross no linedef and yet change which area unmoved linedefs lie in, or
// turn an area inside out: a wall carried over a pillar, a corner pulled so that a wall
// sweeps over one, a triangle's tip pulled across its base.
struct MotionCase {
  const char* name;
  bool triangle;                   // else two rooms of 256 sharing x = 256, a pillar in the left
  test::Point pillar;              // the pillar's corner (size 24)
  std::vector<int> movedVertices;  // of the rooms (v2 (256,256), v3 (256,0)) or the triangle's tip
  test::Point by;
  bool pillarEndsRight;
};

class DragMotion : public ::testing::TestWithParam<MotionCase> {};

TEST_P(DragMotion, LeavesEveryAreaItSweptFacedByTheSectorItNowLiesIn) {
  const MotionCase& c = GetParam();
  for (const bool autostitch : {true, false}) {
    SCOPED_TRACE(autostitch ? "autostitch" : "no autostitch");
    MapPtr map = test::NewMap();
    std::vector<int32_t> moved, selected, pillar;
    int32_t left = -1, right = -1;
    if (c.triangle) {
      left = test::AddPolygon(*map, Square(0, 0, 256)).sector;
      const test::Polygon t = test::AddPolygon(*map, {{64, 64}, {128, 192}, {192, 64}}, {.floor = 8});
      for (int32_t l : t.linedefs) test::AddBackSide(*map, l, left);
      moved = {t.vertices[1]};
    } else {
      const test::TwoRooms rooms = test::AddTwoRooms(*map, 256);
      left = rooms.a;
      right = rooms.b;
      for (int v : c.movedVertices) moved.push_back(rooms.vertices[static_cast<size_t>(v)]);
      if (moved.size() == 2) selected = {2};  // the shared wall, in lines mode
      pillar = test::AddLoop(*map, test::AddPoints(*map, Pillar(c.pillar.x, c.pillar.y, 24)), left);
    }
    ASSERT_TRUE(test::ExactlySound(*map));

    Drag(*map, moved, selected, c.by.x, c.by.y, {.autostitch = autostitch});

    EXPECT_TRUE(MapIsConsistent(*map));
    EXPECT_TRUE(test::ExactlySound(*map));
    for (int32_t l : pillar) EXPECT_EQ(FrontSector(*map, l), c.pillarEndsRight ? right : left);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DragMotion,
    ::testing::Values(MotionCase{"AWallCarriedOverAPillar", false, {120, 100}, {2, 3}, {-160, 0}, true},
                      MotionCase{"AWallCarriedPastAPillar", false, {24, 100}, {2, 3}, {-160, 0}, false},
                      MotionCase{
                          "ACornerPulledSoItsWallSweepsOverAPillar", false, {150, 150}, {2}, {-224, 0}, true},
                      MotionCase{"ATrianglesTipPulledAcrossItsBase", true, {}, {}, {0, -160}, false}),
    [](const auto& info) { return std::string(info.param.name); });

// A corner of a sliver dragged onto its neighbour: the moved linedef then ends one unit
// short of the next vertex round, which must not bend it back over the sliver's side.
TEST(Drag, ALinedefEndingJustShortOfAVertexIsNotBentBackToIt) {
  MapPtr map = test::NewMap();
  const int32_t room = test::AddPolygon(*map, Square(0, 0, 200)).sector;
  const test::Polygon sliver =
      test::AddPolygon(*map, {{64, 104}, {66, 101}, {62, 101}, {62, 104}, {62, 105}}, {.floor = 8});
  for (int32_t l : sliver.linedefs) test::AddBackSide(*map, l, room);
  ASSERT_TRUE(test::ExactlySound(*map));

  EXPECT_TRUE(Drag(*map, {sliver.vertices[2]}, {}, -1, 2));

  EXPECT_TRUE(MapIsConsistent(*map));
  EXPECT_TRUE(test::ExactlySound(*map));
  EXPECT_EQ(map->iSectors, 2);
}

// A corner of a sliver in a notch of a room's wall pulled into the room, so that the
// sliver's other corners lie within the stitch distance of its stretched sides: bending
// those sides to them would squash the sliver flat and leave its sector on a linedef
// that bounds nothing.
TEST(Drag, ASliversStretchedSidesAreNotBentToItsOwnCorners) {
  MapPtr map = test::NewMap();
  const test::Polygon room =
      test::AddPolygon(*map, {{0, 0}, {0, 104}, {119, 104}, {120, 104}, {121, 106}, {256, 106}, {256, 0}});
  const int32_t sliver = test::AddSectorRecord(*map, {.floor = 8});
  const int32_t tip = test::AddPoint(*map, 119, 107);
  test::AddLine(*map, room.vertices[2], tip, sliver);
  test::AddLine(*map, tip, room.vertices[4], sliver);
  test::AddBackSide(*map, room.linedefs[2], sliver);
  test::AddBackSide(*map, room.linedefs[3], sliver);
  ASSERT_TRUE(test::ExactlySound(*map));

  Drag(*map, {room.vertices[2]}, {}, -12, -10);

  EXPECT_TRUE(MapIsConsistent(*map));
  EXPECT_TRUE(test::ExactlySound(*map));
  EXPECT_EQ(map->iSectors, 2);
}

TEST(Drag, AVertexDroppedOnAnotherVertexIsMergedIntoIt) {
  TwoRooms rooms;
  MAP& map = *rooms.map;
  const int32_t corner = rooms.a.vertices[2];  // (128, 128)

  EXPECT_TRUE(Drag(map, {corner}, {}, 64, 0));  // onto B's (192, 128)

  EXPECT_EQ(map.iVertices, 7);
  EXPECT_EQ(map.iLinedefs, 8);
  const int32_t shared = GetVertexFromPosition(map, 192, 128);
  EXPECT_EQ(FindLinedefBetweenVertices(map, GetVertexFromPosition(map, 0, 128), shared), rooms.a.linedefs[1]);
  EXPECT_TRUE(MapIsConsistent(map));
  EXPECT_TRUE(SectorsAreConsistent(map));
}

TEST(Drag, AVertexDroppedOnTheMiddleOfALineSplitsIt) {
  TwoRooms rooms;
  MAP& map = *rooms.map;
  const int32_t corner = rooms.a.vertices[2];

  EXPECT_TRUE(Drag(map, {corner}, {}, 64, -64));  // onto (192, 64), B's left wall

  EXPECT_EQ(map.iVertices, 8);
  EXPECT_EQ(map.iLinedefs, 9);
  const int32_t at = GetVertexFromPosition(map, 192, 64);
  ASSERT_GE(at, 0);
  EXPECT_GE(FindLinedefBetweenVertices(map, GetVertexFromPosition(map, 192, 0), at), 0);
  EXPECT_GE(FindLinedefBetweenVertices(map, at, GetVertexFromPosition(map, 192, 128)), 0);
  EXPECT_GE(FindLinedefBetweenVertices(map, at, GetVertexFromPosition(map, 128, 0)), 0);
  EXPECT_TRUE(MapIsConsistent(map));
  EXPECT_TRUE(SectorsAreConsistent(map));
}

TEST(Drag, WithoutAutostitchOnlyLinesMadeZeroLengthAreRemoved) {
  TwoRooms rooms;
  MAP& map = *rooms.map;
  // A's corner (128, 128) onto its neighbour (0, 128): the top wall vanishes.
  EXPECT_FALSE(Drag(map, {rooms.a.vertices[2]}, {}, -128, 0, {.autostitch = false}));
  EXPECT_EQ(map.iLinedefs, 7);
  EXPECT_EQ(map.iVertices, 7);
  EXPECT_TRUE(MapIsConsistent(map));
  EXPECT_TRUE(SectorsAreConsistent(map));
}

// A big room L (0..1024) and a small room S standing apart from it.
struct BigAndSmall {
  MapPtr map = test::NewMap();
  test::Polygon big = test::AddPolygon(*map, Square(0, 0, 1024));
  test::Polygon small = test::AddPolygon(*map, Square(2000, 0, 64), {.floor = 24});
};

std::vector<int32_t> SelectSector(MAP& map, const test::Polygon& room) {
  map.sectors[room.sector].selected = 1;
  return room.linedefs;
}

TEST(Drag, ARoomDraggedIntoEmptySpaceKeepsItsSector) {
  BigAndSmall m;
  MAP& map = *m.map;
  EXPECT_FALSE(Drag(map, m.small.vertices, SelectSector(map, m.small), 3000, 3000));
  for (int32_t l : m.small.linedefs) {
    EXPECT_EQ(FrontSector(map, l), m.small.sector);
    EXPECT_EQ(map.linedefs[l].s2, kNoSidedef);
  }
  EXPECT_TRUE(MapIsConsistent(map));
  EXPECT_TRUE(SectorsAreConsistent(map));
}

TEST(Drag, ARoomDraggedIntoABiggerRoomBecomesASectorInsideItAndComesOutAgainClean) {
  BigAndSmall m;
  MAP& map = *m.map;
  EXPECT_FALSE(Drag(map, m.small.vertices, SelectSector(map, m.small), -1500, 500));

  for (int32_t l : m.small.linedefs) {
    EXPECT_EQ(FrontSector(map, l), m.small.sector);
    EXPECT_EQ(BackSector(map, l), m.big.sector);
    EXPECT_TRUE(map.linedefs[l].flags & LDF_TWOSIDED);
  }
  EXPECT_TRUE(MapIsConsistent(map));
  EXPECT_TRUE(SectorsAreConsistent(map));
  EXPECT_TRUE(test::SectorAtPoint(map, 532, 532, m.small.sector));
  EXPECT_TRUE(test::SectorAtPoint(map, 400, 400, m.big.sector));

  // Dragged out again, it leaves no side of the big room behind.
  EXPECT_FALSE(Drag(map, m.small.vertices, SelectSector(map, m.small), 1500, -500));
  for (int32_t l : m.small.linedefs) EXPECT_EQ(map.linedefs[l].s2, kNoSidedef);
  EXPECT_EQ(map.iSidedefs, 8);
  EXPECT_TRUE(MapIsConsistent(map));
  EXPECT_TRUE(SectorsAreConsistent(map));
}

TEST(Drag, ARoomDroppedAgainstAnotherRoomsWallIsJoinedToItByOneTwoSidedLine) {
  BigAndSmall m;
  MAP& map = *m.map;
  // S's left wall onto L's right wall (x = 1024), between y = 100 and 164.
  EXPECT_TRUE(Drag(map, m.small.vertices, SelectSector(map, m.small), 1024 - 2000, 100));

  const int32_t low = GetVertexFromPosition(map, 1024, 100), high = GetVertexFromPosition(map, 1024, 164);
  ASSERT_GE(low, 0);
  ASSERT_GE(high, 0);
  int32_t between = 0, joint = -1;
  for (int32_t i = 0; i < map.iLinedefs; ++i) {
    const LINEDEF& l = map.linedefs[i];
    if ((l.v1 == low && l.v2 == high) || (l.v1 == high && l.v2 == low)) {
      ++between;
      joint = i;
    }
  }
  ASSERT_EQ(between, 1);
  EXPECT_EQ(FrontSector(map, joint), m.small.sector);
  EXPECT_EQ(BackSector(map, joint), m.big.sector);
  EXPECT_EQ(map.iVertices, 8);
  EXPECT_EQ(map.iLinedefs, 9);
  EXPECT_TRUE(MapIsConsistent(map));
  EXPECT_TRUE(SectorsAreConsistent(map));
}

TEST(Drag, APastedRoomMovedIntoARoomIsResectoredLikeADraggedOne) {
  BigAndSmall m;
  MAP& map = *m.map;
  EXPECT_FALSE(Drag(map, m.small.vertices, SelectSector(map, m.small), -1500, 500, {.paste = true}));
  for (int32_t l : m.small.linedefs) {
    EXPECT_EQ(FrontSector(map, l), m.small.sector);
    EXPECT_EQ(BackSector(map, l), m.big.sector);
  }
  EXPECT_TRUE(MapIsConsistent(map));
  EXPECT_TRUE(SectorsAreConsistent(map));
}

TEST(Drag, DraggingARoomWithDoubledWallsEnds) {
  // Every wall of the small room is there twice: walks around it must still end.
  BigAndSmall m;
  MAP& map = *m.map;
  std::vector<int32_t> lines = m.small.linedefs;
  for (size_t i = 0; i < 4; ++i)
    lines.push_back(test::AddLine(map, m.small.vertices[i], m.small.vertices[(i + 1) % 4], m.small.sector));
  Drag(map, m.small.vertices, lines, -1500, 500);
  EXPECT_TRUE(MapIsConsistent(map));
}

TEST(Drag, ADropAfterLinedefsWentAwayMakesItsLoopsAfresh) {
  BigAndSmall m;
  MAP& map = *m.map;
  for (int32_t l : m.small.linedefs) map.linedefs[l].selected = 1;
  SELECTION_LIST moved = List(m.small.vertices);
  DRAGRESECTORING drag = BeginDragResectoring(map, moved);
  ASSERT_FALSE(drag.loops.empty());
  int32_t dx = -1500, dy = 500;
  MoveDraggedObjects(map, moved, SELECTION_LIST{}, dx, dy);
  // Something removed the room's last wall behind the drag's back.
  DeleteLinedef(map, m.small.linedefs.back());
  FinishDragResectoring(map, drag, moved, true, false, STITCHSETTINGS{2});
  for (int32_t i = 0; i < map.iLinedefs; ++i) map.linedefs[i].selected = 0;
  EXPECT_TRUE(MapIsConsistent(map));
}

TEST(Drag, MovesStopAtTheEdgeOfTheMapArea) {
  MapPtr map = test::NewMap();
  const std::vector<int32_t> v = test::AddPoints(*map, {{32767, 0}, {32700, -32768}});
  const int32_t t = AddThing(*map, 32000, 5);
  SELECTION_LIST vertices = List({v[0], v[1], v[1], 999}), things = List({t});
  int32_t dx = 10, dy = 0;
  EXPECT_FALSE(MoveDraggedObjects(*map, vertices, things, dx, dy));
  EXPECT_EQ(dx, 0);
  dx = -100;
  dy = -100;
  EXPECT_TRUE(MoveDraggedObjects(*map, vertices, things, dx, dy));
  EXPECT_EQ(dx, -100);
  EXPECT_EQ(dy, 0);
  EXPECT_EQ(map->vertices[v[0]].x, 32667);
  EXPECT_EQ(map->vertices[v[1]].x, 32600) << "listed twice, moved once";
  EXPECT_EQ(map->things[t].x, 31900);
}

TEST(Drag, ACancelledDragLeavesNoMarks) {
  BigAndSmall m;
  MAP& map = *m.map;
  for (int32_t l : m.small.linedefs) map.linedefs[l].selected = 1;
  SELECTION_LIST moved = List({m.small.vertices[0], m.small.vertices[1]});
  DRAGRESECTORING drag = BeginDragResectoring(map, moved);
  EXPECT_FALSE(drag.loops.empty());
  CancelDragResectoring(map, drag);
  EXPECT_TRUE(drag.loops.empty());
  EXPECT_TRUE(MapIsConsistent(map));
}

}  // namespace
}  // namespace tessaly
