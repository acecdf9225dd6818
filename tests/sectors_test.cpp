/*
 * Checks the editing operations on sectors: splitting a sector into its separate pieces, joining
 * and merging, removing interiors, and changing lines between one-sided and two-sided. Most cases
 * build a small map from points, lines and loops, run an operation on a list of record numbers,
 * and then look at the record counts and at the sector each side refers to. Operations that delete
 * records renumber those behind them, so expected numbers are those after the deletion.
 * MapIsConsistent and SectorsAreConsistent then examine the map as a whole. The last test chains
 * resolving, joining and merging on two Freedoom maps and passes the result through a node builder
 * and back.
 */
#include "engine/sectors.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "engine/editing.h"
#include "engine/mapload.h"
#include "external/process.h"
#include "support/fixtures.h"
#include "support/map_builder.h"
#include "support/map_check.h"
#include "support/sector_check.h"
#include "wad/wad.h"

namespace tessaly {
namespace {

using test::AddLoopOf;
using test::BackSector;
using test::FrontSector;
using test::List;
using test::MapIsConsistent;
using test::Pillar;
using test::SectorsAreConsistent;
using test::Square;

// Rooms `left` and `right` side by side: new vertices at the six corners, listed
// clockwise from the bottom left with the ends of the wall between the rooms third and
// sixth, and the outer walls facing in. The wall between the rooms is left to the caller.
std::vector<int32_t> AddRoomsSideBySide(MAP& map, const std::vector<test::Point>& corners, int32_t left,
                                        int32_t right) {
  // Line directions matter here, since the front is on the right of a line. A wall from v[2] to
  // v[5] runs downwards and its front faces the left room; from v[5] to v[2] it faces the right
  // one.
  const std::vector<int32_t> v = test::AddPoints(map, corners);
  test::AddLine(map, v[0], v[1], left);
  test::AddLine(map, v[1], v[2], left);
  test::AddLine(map, v[2], v[3], right);
  test::AddLine(map, v[3], v[4], right);
  test::AddLine(map, v[4], v[5], right);
  test::AddLine(map, v[5], v[0], left);
  return v;
}

// ---------------------------------------------------------------------------------
// Loop lists

TEST(SectorsLoops, LongListsAreFreedWithoutRecursingThroughTheLinks) {
  LOOPLIST list;
  // With 200000 linked loops, a destructor that freed the next node from within the previous one
  // would need a stack frame for each and overflow the stack.
  for (int i = 0; i < 200000; ++i) AddToDynamicIntArray(AppendLoop(list, i & 1, i).lines, i);
  EXPECT_EQ(list.count, 200000);
  EXPECT_EQ(list.tail->sector, 199999);
  // The move must empty the source as well; if both lists kept the links, the nodes would be freed
  // twice.
  LOOPLIST moved = std::move(list);
  EXPECT_TRUE(list.empty());
  EXPECT_EQ(moved.count, 200000);
  DestroyLoopList(moved);
  EXPECT_TRUE(moved.empty());
  EXPECT_EQ(moved.tail, nullptr);
}

// ---------------------------------------------------------------------------------
// Resolving components

TEST(SectorsResolve, TwoSeparateSquaresBecomeTwoSectorsAndTheFirstKeepsTheNumber) {
  // Sector 0 takes no part. It makes the resolved sector number 1, so keeping the number can be
  // told apart from falling back to 0.
  MapPtr map = test::NewMap();
  test::AddPolygon(*map, Square(512, 512, 64));  // sector 0, an unrelated room
  const test::Polygon first = test::AddPolygon(*map, Square(0, 0, 64), {.floor = 8, .tag = 3});
  // The loop lies apart from the first square but its sides refer to the same sector, which is the
  // situation that resolving has to split.
  const std::vector<int32_t> second = AddLoopOf(*map, Square(256, 0, 64), first.sector);

  ResolveSelectedSectors(*map, List({first.sector}));

  // Room 0 is untouched, the first square keeps sector 1 and the second gets a copy appended as 2.
  // The copy carries the properties too, here floor 8 and tag 3.
  ASSERT_EQ(map->iSectors, 3);
  for (int32_t l : first.linedefs) EXPECT_EQ(FrontSector(*map, l), first.sector);
  for (int32_t l : second) EXPECT_EQ(FrontSector(*map, l), 2);
  EXPECT_TRUE(SectorsEqual(*map, first.sector, 2));
  EXPECT_TRUE(MapIsConsistent(*map));
  EXPECT_TRUE(SectorsAreConsistent(*map));
}

TEST(SectorsResolve, APillarHoleStaysInTheEnclosingSector) {
  MapPtr map = test::NewMap();
  const test::Polygon room = test::AddPolygon(*map, Square(0, 0, 256));
  // The sides of a pillar face away from it, into the room, so its loop bounds a hole in the
  // sector and not an area of its own.
  const std::vector<int32_t> pillar = AddLoopOf(*map, Pillar(96, 96, 64), room.sector);

  ResolveSelectedSectors(*map, List({room.sector}));

  // The hole lies inside the outer loop of the room and so belongs to the same piece: nothing is
  // split off.
  EXPECT_EQ(map->iSectors, 1);
  for (int32_t l : pillar) EXPECT_EQ(FrontSector(*map, l), room.sector);
  EXPECT_TRUE(MapIsConsistent(*map));
  EXPECT_TRUE(SectorsAreConsistent(*map));
}

TEST(SectorsResolve, HolesOutsideEveryEnclosingLoopShareOneNewCopy) {
  MapPtr map = test::NewMap();
  const test::Polygon room = test::AddPolygon(*map, Square(0, 0, 128), {.floor = 16});
  // Both pillars stand beyond the room, so no loop of this sector encloses them. They cannot stay
  // with sector 0, and one copy serves for both.
  const std::vector<int32_t> pillarA = AddLoopOf(*map, Pillar(512, 0, 32), room.sector);
  const std::vector<int32_t> pillarB = AddLoopOf(*map, Pillar(768, 0, 32), room.sector);

  ResolveSelectedSectors(*map, List({room.sector}));

  ASSERT_EQ(map->iSectors, 2);
  for (int32_t l : room.linedefs) EXPECT_EQ(FrontSector(*map, l), 0);
  for (int32_t l : pillarA) EXPECT_EQ(FrontSector(*map, l), 1);
  for (int32_t l : pillarB) EXPECT_EQ(FrontSector(*map, l), 1);
  EXPECT_TRUE(SectorsEqual(*map, 0, 1));
  EXPECT_TRUE(MapIsConsistent(*map));
  EXPECT_TRUE(SectorsAreConsistent(*map, {0}));  // the copy stands for the unbounded outside
}

TEST(SectorsResolve, AStrayLineTakesTheSectorOfThePieceAroundIt) {
  // Two rooms of one sector; a two-sided line of that sector stands inside the second.
  MapPtr map = test::NewMap();
  const test::Polygon first = test::AddPolygon(*map, Square(0, 0, 128));
  const std::vector<int32_t> second = AddLoopOf(*map, Square(256, 0, 128), first.sector);
  // Nothing else touches the ends of this line, so no loop through it can tell where it belongs.
  // Its position inside the second room has to decide.
  const std::vector<int32_t> stray = test::AddPoints(*map, {{300, 40}, {340, 80}});
  const int32_t line = test::AddLine(*map, stray[0], stray[1], first.sector, first.sector);

  ResolveSelectedSectors(*map, List({first.sector}));

  ASSERT_EQ(map->iSectors, 2);
  EXPECT_EQ(FrontSector(*map, second[0]), 1);
  // Both sides must move to the new sector together with the room; left at 0 they would name a
  // sector that is now somewhere else.
  EXPECT_EQ(FrontSector(*map, line), 1);
  EXPECT_EQ(BackSector(*map, line), 1);
  EXPECT_TRUE(MapIsConsistent(*map));
  EXPECT_TRUE(SectorsAreConsistent(*map));
}

TEST(SectorsResolve, ASectorOfOnlyHolesIsLeftAlone) {
  MapPtr map = test::NewMap();
  const int32_t s = test::AddSectorRecord(*map);
  AddLoopOf(*map, Pillar(0, 0, 64), s);
  AddLoopOf(*map, Pillar(200, 0, 64), s);
  // Without an outer loop there is no piece that could be split off. The list also holds 7 and -1,
  // which name no sector in this map and must be passed over.
  ResolveSelectedSectors(*map, List({s, 7, -1}));
  EXPECT_EQ(map->iSectors, 1);
  EXPECT_TRUE(MapIsConsistent(*map));
}

TEST(SectorsResolve, OverlappingLinedefsDoNotMakeTheWalkGoOnForever) {
  // Every side of the square is doubled by an identical linedef, and a dangling line
  // runs back and forth over one stretch: the tracer must still end.
  MapPtr map = test::NewMap();
  const test::Polygon room = test::AddPolygon(*map, Square(0, 0, 128));
  // The index wraps at 4, the number of corners, so the last copy closes the square.
  for (size_t i = 0; i < room.vertices.size(); ++i)
    test::AddLine(*map, room.vertices[i], room.vertices[(i + 1) % 4], room.sector);
  const std::vector<int32_t> d = test::AddPoints(*map, {{32, 32}, {96, 96}});
  // Three lines join the same two points, and one of them runs the other way. At either end
  // several lines leave at the same angle, so choosing the next one by angle alone gives a tie.
  test::AddLine(*map, d[0], d[1], room.sector, room.sector);
  test::AddLine(*map, d[1], d[0], room.sector, room.sector);
  test::AddLine(*map, d[0], d[1], room.sector, room.sector);
  // This separate square guarantees that there is something to split off, hence at least two
  // sectors below. The exact number is left open, as it depends on how the doubled lines are
  // traced.
  AddLoopOf(*map, Square(512, 0, 64), room.sector);

  ResolveSelectedSectors(*map, List({room.sector}));
  EXPECT_GE(map->iSectors, 2);
  EXPECT_TRUE(MapIsConsistent(*map));
  EXPECT_TRUE(SectorsAreConsistent(*map));
}

// ---------------------------------------------------------------------------------
// Joining and merging

TEST(SectorsJoin, MergeDeletesSharedLinesAndTheirLoneVerticesJoinKeepsThem) {
  //  (0,128)----(128,128)----(256,128)
  //     |    A      |      B     |
  //     |       (128,64)         |
  //     |    A      |      B     |
  //  (0,0)------(128,0)------(256,0)
  struct Case {
    bool remove;
    int32_t linedefs, vertices;
  };
  // Six outer lines and two shared ones make 8 lines on 7 points. Merging drops the shared pair,
  // which leaves `middle` without a line, so 6 and 6 remain; v[2] and v[5] survive because outer
  // walls still use them.
  for (const Case c : {Case{false, 8, 7}, Case{true, 6, 6}}) {
    SCOPED_TRACE(c.remove ? "merge" : "join");
    MapPtr map = test::NewMap();
    const int32_t a = test::AddSectorRecord(*map, {.floor = 0});
    const int32_t b = test::AddSectorRecord(*map, {.floor = 32});
    const std::vector<int32_t> v =
        AddRoomsSideBySide(*map, {{0, 0}, {0, 128}, {128, 128}, {256, 128}, {256, 0}, {128, 0}}, a, b);
    const int32_t middle = test::AddPoint(*map, 128, 64);
    const int32_t shared1 = test::AddLine(*map, v[2], middle, a, b);
    test::AddLine(*map, middle, v[5], a, b);

    // The answer is the number of the kept sector after the deletion. Here `a` is 0 and lies below
    // the deleted `b`, so it does not shift.
    EXPECT_EQ(JoinSelectedSectors(*map, List({b, a}), c.remove), 0);

    EXPECT_EQ(map->iSectors, 1);
    EXPECT_EQ(map->iLinedefs, c.linedefs);
    EXPECT_EQ(map->iVertices, c.vertices);
    EXPECT_EQ(map->sectors[0].hfloor, 0) << "the last listed sector is the one kept";
    for (int32_t i = 0; i < map->iSidedefs; ++i) EXPECT_EQ(map->sidedefs[i].sector, 0);
    // After a plain join the shared lines still exist, with the same sector on both sides; after a
    // merge the number `shared1` no longer refers to that line.
    if (!c.remove) {
      EXPECT_EQ(FrontSector(*map, shared1), 0);
      EXPECT_EQ(BackSector(*map, shared1), 0);
    }
    EXPECT_TRUE(MapIsConsistent(*map));
    EXPECT_TRUE(SectorsAreConsistent(*map));
  }
}

TEST(SectorsJoin, TooFewOrRepeatedSectorsChangeNothing) {
  MapPtr map = test::NewMap();
  test::AddPolygon(*map, Square(0, 0, 64));
  test::AddPolygon(*map, Square(128, 0, 64));
  EXPECT_EQ(JoinSelectedSectors(*map, List({1}), true), -1);
  // Dropping the repeated 1 and the numbers 5 and -2, which do not exist, leaves a single sector.
  // That is too few to join, so the answer is -1 and both sectors stay.
  EXPECT_EQ(JoinSelectedSectors(*map, List({1, 1, 5, -2}), true), -1);
  EXPECT_EQ(map->iSectors, 2);
  // A repeated entry is folded once and never deletes the target.
  EXPECT_EQ(JoinSelectedSectors(*map, List({1, 0, 1, 0}), false), 0);
  EXPECT_EQ(map->iSectors, 1);
  EXPECT_TRUE(MapIsConsistent(*map));
  EXPECT_TRUE(SectorsAreConsistent(*map));
}

TEST(SectorsJoin, JoiningSeveralSectorsRenumbersTheTargetAndRemovesEveryLineBetweenThem) {
  // Three rooms in a row, each sharing a wall with the next; the target is listed last.
  MapPtr map = test::NewMap();
  std::vector<int32_t> s;
  // Floors become 0, 8, 16 and 24, so a floor height tells which sector survived. Sector 0 gets no
  // lines; the rooms use 1 to 3.
  for (int i = 0; i < 4; ++i) s.push_back(test::AddSectorRecord(*map, {.floor = int16_t(i * 8)}));
  std::vector<int32_t> top, bottom;
  // Three rooms need four columns of points, hence the inclusive bound.
  for (int i = 0; i <= 3; ++i) {
    top.push_back(test::AddPoint(*map, i * 100, 100));
    bottom.push_back(test::AddPoint(*map, i * 100, 0));
  }
  for (int i = 0; i < 3; ++i) {
    // The top runs left to right and the bottom right to left, so both fronts face into the room.
    test::AddLine(*map, top[i], top[i + 1], s[i + 1]);
    test::AddLine(*map, bottom[i + 1], bottom[i], s[i + 1]);
  }
  test::AddLine(*map, bottom[0], top[0], s[1]);
  test::AddLine(*map, top[3], bottom[3], s[3]);
  test::AddLine(*map, top[1], bottom[1], s[1], s[2]);
  test::AddLine(*map, top[2], bottom[2], s[2], s[3]);

  // The last entry, 2, is the target. Deleting sector 1 below it moves it down by one and deleting
  // 3 above it does not, so the answer is 1.
  EXPECT_EQ(JoinSelectedSectors(*map, List({1, 3, 2}), true), 1);
  EXPECT_EQ(map->iSectors, 2);
  // Floor 16 belonged to sector 2, which proves that the target's record was kept and has moved.
  EXPECT_EQ(map->sectors[1].hfloor, 16);
  // Six walls along the top and bottom, two at the ends and two between rooms make 10; the two
  // between rooms are gone.
  EXPECT_EQ(map->iLinedefs, 8);
  for (int32_t i = 0; i < map->iSidedefs; ++i) EXPECT_EQ(map->sidedefs[i].sector, 1);
  EXPECT_TRUE(MapIsConsistent(*map));
  // Sector 0 has no lines in this map, so the check is limited to the joined one.
  EXPECT_TRUE(SectorsAreConsistent(*map, {1}));
}

TEST(SectorsMerge, IdenticalSectorsFoldIntoTheLowestAndTheOthersAreRenumbered) {
  MapPtr map = test::NewMap();
  std::vector<std::vector<int32_t>> rooms;
  for (int i = 0; i < 10; ++i) {
    // Sectors 2, 5 and 9 get floor 40. The others take their own index as floor, so no two of
    // those match.
    const bool same = i == 2 || i == 5 || i == 9;
    rooms.push_back(
        test::AddPolygon(*map, Square(i * 100, 0, 64), {.floor = int16_t(same ? 40 : i)}).linedefs);
  }

  SELECTION_LIST set;
  EXPECT_EQ(FindIdenticalSectorSet(*map, 0, false, set), 2);
  // The sector returned comes last in the list, the place from which JoinSelectedSectors takes the
  // one to keep. Code that reorders this list would change which sector survives a merge.
  EXPECT_EQ(set.items, (std::vector<int32_t>{5, 9, 2}));
  ClearSelectionList(set);
  EXPECT_EQ(FindIdenticalSectorSet(*map, 3, false, set), 2) << "the walk wraps around";
  ClearSelectionList(set);
  // With the flag argument set to true, sectors that are not selected are ignored: 2 has the same
  // properties but drops out, and 5 becomes the lowest of the set.
  map->sectors[5].selected = map->sectors[9].selected = 1;
  EXPECT_EQ(FindIdenticalSectorSet(*map, 0, true, set), 5);
  EXPECT_EQ(set.items, (std::vector<int32_t>{9, 5}));
  map->sectors[5].selected = map->sectors[9].selected = 0;

  // The answer counts sets, not sectors: one set of three was folded, although two sectors
  // disappear and 10 become 8.
  EXPECT_EQ(MergeIdenticalSectors(*map, false), 1);
  ASSERT_EQ(map->iSectors, 8);
  // Rooms 5 and 9 now refer to sector 2. With 5 gone, 6, 7 and 8 move down to 5, 6 and 7; the
  // removal of 9 moves nothing.
  const std::vector<int32_t> expected = {0, 1, 2, 3, 4, 2, 5, 6, 7, 2};
  for (int i = 0; i < 10; ++i)
    for (int32_t l : rooms[i]) EXPECT_EQ(FrontSector(*map, l), expected[i]) << "room " << i;
  // A second run must find nothing left to fold, or a caller that repeats the merge would never
  // come to rest.
  EXPECT_EQ(MergeIdenticalSectors(*map, false), 0);
  SELECTION_LIST none;
  // No identical pair remains, so the answer is -1 and the list stays empty, even with a start
  // below zero.
  EXPECT_EQ(FindIdenticalSectorSet(*map, -7, false, none), -1);
  EXPECT_TRUE(none.items.empty());
  EXPECT_TRUE(MapIsConsistent(*map));
  EXPECT_TRUE(SectorsAreConsistent(*map));
}

// ---------------------------------------------------------------------------------
// Interiors and sidedness

TEST(SectorsInterior, TheBorderWithAnotherSectorStaysAsItsOneSidedWall) {
  // Room A (removed) left of room K; the shared wall's front faces A in one case and
  // K in the other.
  for (const bool frontFacesA : {true, false}) {
    SCOPED_TRACE(frontFacesA ? "front faces the removed sector" : "front faces K");
    MapPtr map = test::NewMap();
    const int32_t a = test::AddSectorRecord(*map, {.floor = 1});
    const int32_t k = test::AddSectorRecord(*map, {.floor = 2});
    const std::vector<int32_t> v =
        AddRoomsSideBySide(*map, {{0, 0}, {0, 64}, {64, 64}, {128, 64}, {128, 0}, {64, 0}}, a, k);
    if (frontFacesA)
      test::AddLine(*map, v[2], v[5], a, k);
    else
      test::AddLine(*map, v[5], v[2], k, a);

    // The repeat matters: once A is deleted, K takes over number 0, so handling the second entry
    // as a fresh deletion would remove K as well.
    SELECTION_LIST list = List({a, a});
    RemoveSelectedSectorInteriors(*map, list);

    ASSERT_EQ(map->iSectors, 1);
    EXPECT_EQ(map->sectors[0].hfloor, 2);
    // A's three outer walls go and the shared one stays, so 7 lines become 4. Two corners lose
    // their last line, taking 6 points to 4, and of the 8 sides the four that faced A are dropped.
    ASSERT_EQ(map->iLinedefs, 4);
    EXPECT_EQ(map->iVertices, 4);
    EXPECT_EQ(map->iSidedefs, 4);
    const int32_t wall = 3;  // the shared wall is now the last linedef
    // A one-sided line needs its remaining side in front. When the front faced A the wall ran down
    // from (64, 64), so it has to be turned round; in the other case the direction was already
    // right.
    EXPECT_EQ(map->vertices[map->linedefs[wall].v1].y, 0) << "runs from (64, 0) up, K on its right";
    EXPECT_EQ(FrontSector(*map, wall), 0);
    EXPECT_EQ(map->linedefs[wall].s2, kNoSidedef);
    // A wall with nothing behind it must block movement and must no longer be marked two-sided;
    // both bits are tested together.
    EXPECT_EQ(map->linedefs[wall].flags & (LDF_TWOSIDED | LDF_IMPASSABLE), LDF_IMPASSABLE);
    EXPECT_TRUE(MapIsConsistent(*map));
    EXPECT_TRUE(SectorsAreConsistent(*map));
  }
}

TEST(SectorsSidedness, SingleSidedDropsBackSidedefs) {
  MapPtr map = test::NewMap();
  const test::Polygon room = test::AddPolygon(*map, Square(0, 0, 64));
  test::AddBackSide(*map, room.linedefs[0], room.sector);
  // The list mixes a line with a back side, one that is already one-sided, and the number 99,
  // which does not exist. Just the first may change, taking the sides from 5 to 4.
  MakeSelectedLinesSingleSided(*map, List({room.linedefs[0], room.linedefs[1], 99}));
  EXPECT_EQ(map->linedefs[room.linedefs[0]].s2, kNoSidedef);
  EXPECT_EQ(map->iSidedefs, 4);
  EXPECT_TRUE(MapIsConsistent(*map));
  EXPECT_TRUE(SectorsAreConsistent(*map));
}

// The keys and values here are the ones the next test expects to find in a newly made sector. They
// sit in a subsection of their own, not at the top level of the options.
ConfigPtr MapOptionsWithDefaults() {
  ConfigPtr options = ConfigCreate();
  ConfigPtr sector = ConfigCreate();
  ConfigSetString(sector.get(), u"tfloor", u"FLOOR7");
  ConfigSetString(sector.get(), u"tceiling", u"CEIL3");
  ConfigSetInteger(sector.get(), u"hfloor", 8);
  ConfigSetInteger(sector.get(), u"hceiling", 96);
  ConfigSetInteger(sector.get(), u"brightness", 144);
  // Ownership of the subsection passes to `options`, so `sector` must not be used after this.
  ConfigSetSubsection(options.get(), u"defaultsector", std::move(sector));
  return options;
}

TEST(SectorsSidedness, ABackFacingEmptySpaceGetsANewSectorWithTheMapDefaults) {
  MapPtr map = test::NewMap();
  const test::Polygon room = test::AddPolygon(*map, Square(0, 0, 64));
  ConfigPtr options = MapOptionsWithDefaults();

  // No other room lies behind this wall, so there is no sector to take over and a new one has to
  // be made from the options.
  MakeSelectedLinesDoubleSided(*map, List({room.linedefs[0]}), options.get());

  ASSERT_EQ(map->iSectors, 2);
  const SECTOR& s = map->sectors[1];
  EXPECT_EQ(std::string(s.tfloor, 6), "FLOOR7");
  EXPECT_EQ(std::string(s.tceiling, 5), "CEIL3");
  EXPECT_EQ(s.hfloor, 8);
  EXPECT_EQ(s.hceiling, 96);
  EXPECT_EQ(s.brightness, 144);
  EXPECT_EQ(BackSector(*map, room.linedefs[0]), 1);
  EXPECT_TRUE(map->linedefs[room.linedefs[0]].flags & LDF_TWOSIDED);
  // The new sector spreads around the loop behind the line: the room's outside.
  for (int32_t l : room.linedefs) EXPECT_EQ(BackSector(*map, l), 1);
  EXPECT_TRUE(MapIsConsistent(*map));
  EXPECT_TRUE(SectorsAreConsistent(*map, {0}));  // sector 1 is the unbounded outside
}

TEST(SectorsSidedness, ABackFacingAnotherSectorTakesIt) {
  // Room A's right wall is one-sided although room B lies behind it.
  MapPtr map = test::NewMap();
  const int32_t a = test::AddSectorRecord(*map);
  const int32_t b = test::AddSectorRecord(*map, {.floor = 24});
  const std::vector<int32_t> v =
      AddRoomsSideBySide(*map, {{0, 0}, {0, 64}, {64, 64}, {128, 64}, {128, 0}, {64, 0}}, a, b);
  const int32_t wall = test::AddLine(*map, v[2], v[5], a);

  // The sector behind the wall already exists, so no defaults are needed and the options may be
  // null.
  MakeSelectedLinesDoubleSided(*map, List({wall}), nullptr);

  EXPECT_EQ(map->iSectors, 2);
  EXPECT_EQ(BackSector(*map, wall), b);
  // Six sides on the outer walls, the front of the shared wall and its new back make 8.
  EXPECT_EQ(map->iSidedefs, 8);
  EXPECT_TRUE(MapIsConsistent(*map));
  EXPECT_TRUE(SectorsAreConsistent(*map));
}

TEST(SectorsSidedness, DoubleSidedRefusesCleanlyWhenAnArrayIsFull) {
  struct Case {
    const char* name;
    bool fullSectors, fullSidedefs;
  };
  for (const Case c : {Case{"sectors full", true, false}, Case{"sidedefs full", false, true}}) {
    SCOPED_TRACE(c.name);
    MapPtr map = test::NewMap();
    const test::Polygon room = test::AddPolygon(*map, Square(0, 0, 64));
    // Just the counter is raised and no records are filled in, so this test compares counts and
    // single records instead of running the checks of the whole map.
    if (c.fullSectors) map->iSectors = kMaxMapRecords;
    // One place is still free, and that must already count as too little. The number of sectors
    // has to stay the same as well, so a sector may not be left behind when its sides do not fit.
    if (c.fullSidedefs) map->iSidedefs = kMaxMapRecords - 1;
    const int32_t sectors = map->iSectors, sidedefs = map->iSidedefs;
    const SECTOR before = map->sectors[0];
    ConfigPtr options = MapOptionsWithDefaults();

    MakeSelectedLinesDoubleSided(*map, List({room.linedefs[0]}), options.get());

    EXPECT_EQ(map->iSectors, sectors);
    EXPECT_EQ(map->iSidedefs, sidedefs);
    EXPECT_EQ(map->linedefs[room.linedefs[0]].s2, kNoSidedef);
    // A refusal must leave the existing sector untouched byte for byte, not just keep the counts.
    EXPECT_EQ(std::memcmp(&map->sectors[0], &before, sizeof before), 0);
  }
}

// ---------------------------------------------------------------------------------
// Real maps

// Sectors that face each other across a two-sided linedef.
std::vector<std::pair<int32_t, int32_t>> NeighbourPairs(const MAP& map) {
  // The smaller number goes first, so a pair seen from either side of a line is stored once. The
  // set also sorts the pairs, which makes a choice by index repeatable.
  std::set<std::pair<int32_t, int32_t>> pairs;
  for (int32_t l = 0; l < map.iLinedefs; ++l) {
    // A side that does not exist gives a negative sector, so one-sided lines drop out below, as do
    // lines with the same sector on both sides.
    const int32_t a = FrontSector(map, l), b = BackSector(map, l);
    if (a >= 0 && b >= 0 && a != b) pairs.insert({std::min(a, b), std::max(a, b)});
  }
  return {pairs.begin(), pairs.end()};
}

int32_t LumpLength(const WAD* wad, const char* map, const char* lump) {
  const int32_t marker = GetLumpIndex(wad, 0, -1, map);
  if (marker < 0) return -1;
  // The search is confined to the lumps right behind the marker, because each map in a wad has
  // lumps with these same names. Both a missing map and a missing lump give -1.
  const int32_t index = GetLumpIndex(wad, marker + 1, marker + 11, lump);
  return index < 0 ? -1 : GetLumpLength(wad, index);
}

TEST(SectorsFreedoom, ResolvingJoiningAndMergingLeavesMapsThatBuildNodesAndReload) {
  using namespace std::chrono_literals;
  WadPtr iwad = OpenWad(test::FreedoomWad("freedoom2.wad"));
  ASSERT_TRUE(iwad);
  const std::optional<std::filesystem::path> zdbsp = ResolveProgram("zdbsp");
  ASSERT_TRUE(zdbsp) << "zdbsp is needed";
  for (const char* name : {"MAP01", "MAP12"}) {
    SCOPED_TRACE(name);
    MapPtr map = AllocateMapStructure();
    ASSERT_EQ(MapLoad(map.get(), iwad.get(), name, MLF_EDIT), MAPLOAD_OK);
    ASSERT_TRUE(MapIsConsistent(*map));
    // The sector check looks at every side against every linedef: on the larger map
    // it is left to the drag and tiny-map tests.
    const bool checkSectors = std::string(name) == "MAP01";
    // The map may have faults before anything is edited, so the later checks compare with this
    // number instead of asking for none.
    const size_t faultsBefore = checkSectors ? test::CheckSectors(*map).size() : 0;

    SELECTION_LIST all;
    for (int32_t s = 0; s < map->iSectors; ++s) all.items.push_back(s);
    const int32_t sectorsBefore = map->iSectors;
    ResolveSelectedSectors(*map, all);
    // Resolving splits sectors and does not fold them, so with every sector listed the count can
    // stay or grow.
    EXPECT_GE(map->iSectors, sectorsBefore);
    ASSERT_TRUE(MapIsConsistent(*map));
    if (checkSectors) {
      EXPECT_LE(test::CheckSectors(*map).size(), faultsBefore);
    }

    // Join some neighbouring pairs and merge others (shared lines removed).
    std::mt19937 random(12345);
    for (int round = 0; round < 24; ++round) {
      // Built anew in each round, since a join deletes a sector and shifts the numbers above it;
      // pairs from an earlier round could name the wrong sectors.
      const auto pairs = NeighbourPairs(*map);
      ASSERT_FALSE(pairs.empty());
      const auto [a, b] = pairs[std::uniform_int_distribution<size_t>(0, pairs.size() - 1)(random)];
      const int32_t sectors = map->iSectors;
      // `b` is listed last and is kept, while `a` is deleted. As the pairs hold the smaller number
      // first, `b` moves down by one: joining 3 and 7 gives 6. Odd rounds also remove the shared
      // lines.
      EXPECT_EQ(JoinSelectedSectors(*map, List({a, b}), round % 2 == 1), b < a ? b : b - 1);
      EXPECT_EQ(map->iSectors, sectors - 1);
      ASSERT_TRUE(MapIsConsistent(*map)) << "round " << round;
    }
    EXPECT_GT(MergeIdenticalSectors(*map, false), 0);
    ASSERT_TRUE(MapIsConsistent(*map));
    if (checkSectors) {
      EXPECT_LE(test::CheckSectors(*map).size(), faultsBefore);
    }

    test::TempDir dir("sectors");
    WadPtr out = CreateWad();
    ASSERT_TRUE(UpdateMapToWadStructure(map.get(), out.get(), name, nullptr));
    // The node builder is a separate program and reads from disk, so the edited map has to be
    // written to a file before it starts.
    ASSERT_TRUE(WriteWad(out.get(), dir / "in.wad"));
    const pid_t pid = StartProcess(
        *zdbsp,
        {"zdbsp", "-R", "-t", "-m", name, "-o", (dir / "out.wad").string(), (dir / "in.wad").string()},
        dir.path);
    ASSERT_GT(pid, 0);
    // Waits at most two minutes. The way the process ended is checked before its exit code, which
    // has a meaning only if it exited by itself.
    const PROCESSSTATUS status = WaitForProcess(pid, 120000ms);
    ASSERT_EQ(status.end, ProcessEnd::Exited);
    EXPECT_EQ(status.code, 0);

    WadPtr built = OpenWad(dir / "out.wad");
    ASSERT_TRUE(built);
    // Greater than zero rules out both an empty lump and the -1 that stands for a missing one.
    EXPECT_GT(LumpLength(built.get(), name, "NODES"), 0);
    EXPECT_GT(LumpLength(built.get(), name, "SSECTORS"), 0);
    MapPtr reloaded = AllocateMapStructure();
    ASSERT_EQ(MapLoad(reloaded.get(), built.get(), name, MLF_EDIT), MAPLOAD_OK);
    EXPECT_EQ(reloaded->iSectors, map->iSectors);
    EXPECT_EQ(reloaded->iLinedefs, map->iLinedefs);
    // Node builders add vertices where they split walls, so equal counts also require that loading
    // the map does not keep those extra points.
    EXPECT_EQ(reloaded->iVertices, map->iVertices);
    EXPECT_TRUE(MapIsConsistent(*reloaded));
  }
}

}  // namespace
}  // namespace tessaly
