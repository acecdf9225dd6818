// The isometric model on tiny maps: what cleaning leaves out, the flats against the
// sectors' own areas, the walls in the leaves, the fallback passes, random soups.
#include "render/model3d.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <random>
#include <set>
#include <tuple>

#include "render/model_check.h"
#include "render/model_settings.h"
#include "render/texture.h"
#include "support/map_builder.h"

namespace tessaly {
namespace {

using test::Point;

// Every model in these tests starts from these settings; tests that need a tight limit or another
// pass change a copy.
MODELSETTINGS Settings() { return test::FixedTextureModelSettings(); }

// Writes the name on each side that exists. The field is cleared first so that a short name is
// padded with zeros. The name may have at most 8 characters, since the copy takes its whole length
// and adds no terminator.
void SetMiddle(MAP& map, int32_t linedef, const char* name) {
  for (uint16_t sd : {map.linedefs[linedef].s1, map.linedefs[linedef].s2}) {
    if (!SidedefExists(map, sd)) continue;
    std::memset(map.sidedefs[sd].middle, 0, 8);
    std::memcpy(map.sidedefs[sd].middle, name, std::strlen(name));
  }
}

::testing::AssertionResult Passes(const MAP& map, const MAPSURFACES& model, const test::MODELCHECK& check) {
  const std::vector<std::string> faults = test::CheckModel(map, model, check);
  if (faults.empty()) return ::testing::AssertionSuccess();
  auto failure = ::testing::AssertionFailure();
  // Only the first 20 faults are printed, which keeps a badly broken large map readable.
  for (size_t i = 0; i < faults.size() && i < 20; ++i) failure << faults[i] << "\n";
  return failure;
}

using LeftOut = std::tuple<int32_t, LeftOutReason, int32_t>;

// The expected outcome of one map. Each entry of leftOut holds the dropped linedef, the reason and
// the linedef it conflicted with, in the order of the report. Linedef numbers follow the order in
// which build adds them, so reordering a builder changes the expected entries.
struct TinyMap {
  const char* name;
  std::function<void(MAP&)> build;
  std::vector<LeftOut> leftOut;
  int32_t looseWalls = 0;
  std::set<int32_t> excused = {};  // sectors the map itself leaves without a meaningful area
};

std::vector<TinyMap> TinyMaps() {
  return {
      {"SquareRoom", [](MAP& m) { test::AddPolygon(m, test::Square(0, 0, 64)); }, {}},
      {"LinedefCrossingRoom",
       [](MAP& m) {
         const auto room = test::AddPolygon(m, test::Square(0, 0, 128));
         // A grate through the room's corner, the room on both sides.
         const auto ends = test::AddPoints(m, {{100, -20}, {150, 40}});
         // The grate passes the bottom side at x = 116.7 and the right side at y = 13.6. It is
         // reported once, against linedef 2, the right side.
         SetMiddle(m, test::AddLine(m, ends[0], ends[1], room.sector, room.sector), "GRATE");
       },
       {{4, LeftOutReason::Crossing, 2}}},
      {"CollinearOverlap",
       [](MAP& m) {
         const auto room = test::AddPolygon(m, test::Square(0, 0, 128));
         // The new linedef runs from y = 32 to 96 along the left side, linedef 0, which spans 0 to
         // 128.
         const auto ends = test::AddPoints(m, {{0, 32}, {0, 96}});
         test::AddLine(m, ends[0], ends[1], room.sector, room.sector);
       },
       {{4, LeftOutReason::Overlap, 0}}},
      {"BackToBackOneSidedLinedefs",
       [](MAP& m) {
         test::AddPolygon(m, test::Square(0, 0, 64));
         // The left side of the second square is linedef 4 and lies exactly on linedef 2, the
         // right side of the first. The later one is left out.
         test::AddPolygon(m, test::Square(64, 0, 64));
       },
       {{4, LeftOutReason::Overlap, 2}}},
      {"ZeroAreaLoop",
       [](MAP& m) {
         const auto room = test::AddPolygon(m, test::Square(0, 0, 128));
         const auto ends = test::AddPoints(m, {{40, 30}, {70, 90}});
         // Two linedefs join the same two vertices in opposite directions, so the loop encloses
         // nothing. The second, linedef 5, goes as an overlap of linedef 4.
         test::AddLine(m, ends[1], ends[0], room.sector);
         test::AddLine(m, ends[0], ends[1], room.sector);
       },
       {{5, LeftOutReason::Overlap, 4}}},
      {"TwoVerticesAtOnePosition",
       [](MAP& m) {
         const int32_t s = test::AddSectorRecord(m);
         // The first and last vertices are separate records at (0, 0). The room is closed by
         // position only, and nothing may be left out for that.
         auto v = test::AddPoints(m, {{0, 0}, {0, 64}, {64, 64}, {64, 0}, {0, 0}});
         test::AddLine(m, v[0], v[1], s);
         test::AddLine(m, v[1], v[2], s);
         test::AddLine(m, v[2], v[3], s);
         test::AddLine(m, v[3], v[4], s);
       },
       {}},
      {"TJunction",
       [](MAP& m) {
         test::AddPolygon(m, test::Square(0, 0, 128));
         // The left side of the small square covers y = 0 to 64 of a side that runs to 128, so
         // linedef 4 overlaps only half of linedef 2.
         test::AddPolygon(m, test::Square(128, 0, 64));
       },
       {{4, LeftOutReason::Overlap, 2}}},
      {"UnclosedSector",
       [](MAP& m) {
         const int32_t s = test::AddSectorRecord(m);
         // The bottom side is missing, so the shoelace sum is no real area and sector 0 is
         // excused. Its three walls must still be found in leaves.
         auto v = test::AddPoints(m, {{0, 0}, {0, 64}, {64, 64}, {64, 0}});
         test::AddLine(m, v[0], v[1], s);
         test::AddLine(m, v[1], v[2], s);
         test::AddLine(m, v[2], v[3], s);
       },
       {},
       0,
       {0}},
      {"HoleTouchingOutline",
       [](MAP& m) {
         // The extra vertex at (0, 64) splits the left side. The hole's loop starts at that same
         // vertex, so hole and outline share one point and no length.
         const auto room = test::AddPolygon(m, {{0, 0}, {0, 64}, {0, 128}, {128, 128}, {128, 0}});
         auto v = test::AddPoints(m, {{32, 48}, {48, 64}, {32, 80}});
         test::AddLoop(m, {room.vertices[1], v[0], v[1], v[2]}, room.sector);
       },
       {}},
      {"OnlyHorizontalLinedefs",
       [](MAP& m) {
         const int32_t s = test::AddSectorRecord(m);
         auto v = test::AddPoints(m, {{0, 0}, {64, 0}, {64, 64}, {0, 64}});
         // With no linedef to bound anything on the left or right, both walls are expected to be
         // loose and the sector is excused.
         test::AddLine(m, v[0], v[1], s);
         test::AddLine(m, v[2], v[3], s);
       },
       {},
       2,
       {0}},
      {"EmptyMap", [](MAP&) {}, {}},
      {"CornersOfThe16BitPlane",
       [](MAP& m) {
         // A side of 65535 from -32768 ends at 32767, so the room spans the whole coordinate
         // range. The one-unit pillar lies a single unit from the corner, and the long diagonals
         // of the last polygon reach the middle of each side.
         const auto room = test::AddPolygon(m, test::Square(-32768, -32768, 65535));
         test::AddLoopOf(m, test::Pillar(32000, 32000, 700), room.sector);
         test::AddLoopOf(m, test::Pillar(-32767, -32767, 1), room.sector);
         test::AddPolygon(m, {{-32768, 0}, {0, 32767}, {32767, 0}, {0, -32768}}, {0, 64});
       },
       {},
       0,
       {0, 1}},
  };
}

class TinyMapModel : public ::testing::TestWithParam<TinyMap> {};

TEST_P(TinyMapModel, ReportsWhatItLeftOutAndCoversEverySector) {
  const TinyMap& c = GetParam();
  MapPtr map = test::NewMap();
  c.build(*map);
  const MAPSURFACES model = GenerateMapSurfaces(*map, Settings());

  std::vector<LeftOut> leftOut;
  for (const LEFTOUTLINEDEF& l : model.report.leftOut) leftOut.emplace_back(l.linedef, l.reason, l.other);
  // Comparing the whole lists also catches extra entries, duplicates and a changed order.
  EXPECT_EQ(leftOut, c.leftOut);
  EXPECT_EQ(model.report.looseWalls, c.looseWalls);
  EXPECT_FALSE(model.report.sectorBySector);
  EXPECT_TRUE(model.report.flatlessSectors.empty());
  // Each linedef has two wall entries, front at 2 * linedef and back at 2 * linedef + 1, even when
  // it was left out. Other tests index walls by this rule.
  EXPECT_EQ(model.walls.size(), size_t(2 * map->iLinedefs));
  EXPECT_EQ(model.flats.size(), model.trapezoids.size());
  test::MODELCHECK check;
  check.excused = c.excused;
  // Loose walls are in no leaf, so a map that expects some cannot pass the leaf check.
  check.walls = c.looseWalls == 0;
  EXPECT_TRUE(Passes(*map, model, check));

  // Sector by sector gives the same covering.
  MODELSETTINGS bySector = Settings();
  // Turning off the whole map pass forces the other path without any failure. Left-out linedefs
  // and loose walls are not compared again here, only the covering.
  bySector.wholeMapPass = false;
  const MAPSURFACES alone = GenerateMapSurfaces(*map, bySector);
  EXPECT_TRUE(alone.report.sectorBySector);
  EXPECT_TRUE(alone.report.flatlessSectors.empty());
  EXPECT_TRUE(Passes(*map, alone, check));
}

INSTANTIATE_TEST_SUITE_P(Maps, TinyMapModel, ::testing::ValuesIn(TinyMaps()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Model3D, ACornerOf16BitRangeStaysInTheDepthRange) {
  MapPtr map = test::NewMap();
  test::AddPolygon(*map, test::Square(-32768, -32768, 65535), {-32768, 32767});
  const MAPSURFACES model = GenerateMapSurfaces(*map, Settings());
  ASSERT_FALSE(model.box.empty);
  EXPECT_EQ(model.box.minZ, -32768);
  EXPECT_EQ(model.box.maxZ, 32767);
  const DEPTHRANGE range = IsometricDepthRange(model.box, 0, 0);
  // Far beyond a fixed +-10000: the whole box must fit, corner by corner.
  EXPECT_LT(range.nearDistance, -10000);
  EXPECT_GT(range.farDistance, 10000);
  for (float x : {model.box.minX, model.box.maxX})
    for (float y : {model.box.minY, model.box.maxY})
      for (float z : {model.box.minZ, model.box.maxZ}) {
        // Depth along the view direction (-1, 1, -1) / sqrt(3). The extreme corners of this box
        // give 98303 / sqrt(3), about 56755, and -98302 / sqrt(3), about -56755.
        const double d = (double(y) - x - z) / std::sqrt(3.0);
        EXPECT_GE(d, range.nearDistance);
        EXPECT_LE(d, range.farDistance);
      }
}

// A room with a pillar, a closed door, and a hall with a step along a horizontal linedef.
//
//   1--------2--4--------6
//   |  room  |  |  step  |   step: floor 24
//   |  [  ]  |do8--------9
//   |        |or|  hall  |   hall: floor 0
//   0--------3--5--------7
struct RoomsMap {
  MapPtr map = test::NewMap();
  // Sector numbers, filled in as the records are added.
  int32_t room = -1, door = -1, hall = -1, step = -1;
  RoomsMap() {
    MAP& m = *map;
    // The order gives each vertex the digit it has in the drawing; the table of lines below refers
    // to these digits.
    auto v = test::AddPoints(m, {{0, 0},
                                 {0, 128},
                                 {192, 128},
                                 {192, 0},
                                 {224, 128},
                                 {224, 0},
                                 {416, 128},
                                 {416, 0},
                                 {224, 64},
                                 {416, 64}});
    room = test::AddSectorRecord(m, {0, 128});
    // Floor and ceiling are both 0, which is what makes the door closed.
    door = test::AddSectorRecord(m, {0, 0});
    step = test::AddSectorRecord(m, {24, 128});
    hall = test::AddSectorRecord(m, {0, 128});
    // Each row is first vertex, second vertex, front sector, back sector, with -1 for no sector.
    // The front is on the right when walking from first to second, and the row's position is the
    // linedef number.
    const int32_t lines[][4] = {{0, 1, room, -1}, {1, 2, room, -1},   {2, 3, room, door}, {3, 0, room, -1},
                                {2, 4, door, -1}, {4, 8, door, step}, {8, 5, door, hall}, {5, 3, door, -1},
                                {4, 6, step, -1}, {6, 9, step, -1},   {9, 8, step, hall}, {9, 7, hall, -1},
                                {7, 5, hall, -1}};
    for (const auto& l : lines) test::AddLine(m, v[size_t(l[0])], v[size_t(l[1])], l[2], l[3]);
    // The pillar is added last so that the table rows keep linedef numbers 0 to 12.
    test::AddLoopOf(m, test::Pillar(64, 32, 64), room);
  }
};
// Row numbers in the table of lines above: {2, 3, room, door} and {9, 8, step, hall}. They must
// change with the table.
constexpr int32_t kRoomDoorLine = 2, kStepLine = 10;

TEST(Model3D, RoomsShowTheirWallsAndFlats) {
  RoomsMap rooms;
  const MAP& m = *rooms.map;
  const MAPSURFACES model = GenerateMapSurfaces(m, Settings());
  EXPECT_TRUE(Passes(m, model, {}));

  // The closed door has no flats; the rooms on both sides close it with upper walls.
  for (size_t t = 0; t < model.trapezoids.size(); ++t) {
    if (model.trapezoids[t].sector != rooms.door) continue;
    EXPECT_FALSE(model.flats[t].floor.flags & SURFACE_DRAW);
  }
  // The front of linedef 2 faces the room. The upper wall fills the gap between the door's ceiling
  // at 0 and the room's ceiling at 128, and corners 0 and 2 are at its lower and upper ends.
  const SURFACE3D& roomUpper = model.walls[2 * kRoomDoorLine].surfaces[WALL_UPPER];
  ASSERT_TRUE(roomUpper.flags & SURFACE_DRAW);
  EXPECT_EQ(roomUpper.vertices[0].z, 0);
  EXPECT_EQ(roomUpper.vertices[2].z, 128);
  // Linedefs 5 and 6 have the door in front, so their back walls, 11 and 13, are the ones facing
  // the step and the hall.
  EXPECT_TRUE(model.walls[2 * 5 + 1].surfaces[WALL_UPPER].flags & SURFACE_DRAW);
  EXPECT_TRUE(model.walls[2 * 6 + 1].surfaces[WALL_UPPER].flags & SURFACE_DRAW);

  // The pillar: no flat of the room inside it.
  double roomArea = 0;
  for (const TRAPEZOIDSHAPE& s : model.trapezoids) {
    if (s.sector != rooms.room || !s.bounded) continue;
    roomArea += (s.top - s.bottom) * (s.rightTop - s.leftTop + s.rightBottom - s.leftBottom) / 2;
    // The mean of the corners is enough to tell whether a trapezoid lies in the pillar, which
    // covers x from 64 to 128 and y from 32 to 96.
    const double cy = (s.top + s.bottom) / 2,
                 cx = (s.leftTop + s.rightTop + s.leftBottom + s.rightBottom) / 4;
    EXPECT_FALSE(cx > 64 && cx < 128 && cy > 32 && cy < 96)
        << "flat inside the pillar at " << cx << ", " << cy;
  }
  // 24576 for the room less 4096 for the pillar gives 20480.
  EXPECT_DOUBLE_EQ(roomArea, 192.0 * 128 - 64 * 64);

  // The step's lower wall (the hall's side) lies on a horizontal linedef: the leaves above
  // and below it list it.
  const int32_t stepWall = 2 * kStepLine + 1;
  ASSERT_TRUE(model.walls[size_t(stepWall)].surfaces[WALL_LOWER].flags & SURFACE_DRAW);
  std::set<int32_t> sectorsListing;
  for (const BSP2DNODE& n : model.bsp.nodes)
    if (n.trapezoid >= 0 && std::count(n.walls.begin(), n.walls.end(), stepWall))
      sectorsListing.insert(model.trapezoids[size_t(n.trapezoid)].sector);
  // Equality demands both sectors and no others: the wall has to be reachable from either side of
  // its linedef.
  EXPECT_EQ(sectorsListing, (std::set<int32_t>{rooms.step, rooms.hall}));
}

// Ten square rooms apart from each other.
MapPtr RowOfRooms() {
  MapPtr map = test::NewMap();
  // Rooms are 64 wide and start every 100 units, so no two of them share a linedef or vertex.
  // Together they have 40 linedefs.
  for (int i = 0; i < 10; ++i) test::AddPolygon(*map, test::Square(i * 100, 0, 64));
  return map;
}

TEST(Model3D, AFailedWholeMapPassFallsBackToSectorBySector) {
  MapPtr map = RowOfRooms();
  const MAPSURFACES whole = GenerateMapSurfaces(*map, Settings());
  ASSERT_FALSE(whole.report.sectorBySector);

  MODELSETTINGS tight = Settings();
  tight.treeNodesPerLinedef = 0;
  // With the share per linedef at 0 the limit is a plain count, one node below what the whole map
  // was just seen to need. That pass has to fail, while the tree of a single room fits.
  tight.treeNodesBase = whole.report.nodes - 1;
  const MAPSURFACES model = GenerateMapSurfaces(*map, tight);
  EXPECT_TRUE(model.report.sectorBySector);
  EXPECT_EQ(model.report.wholeMap, ModelFailure::TreeTooLarge);
  EXPECT_TRUE(model.report.flatlessSectors.empty());
  // One root for each sector that was built alone.
  EXPECT_EQ(model.bsp.roots.size(), 10u);
  EXPECT_TRUE(Passes(*map, model, {}));
}

TEST(Model3D, SectorsThatFailAloneLoseOnlyTheirFlats) {
  MapPtr map = RowOfRooms();
  MODELSETTINGS tight = Settings();
  tight.queryNodesPerLinedef = 0;
  // A limit of one node is too small for a single room as well, so both the whole map pass and
  // every sector alone fail.
  tight.queryNodesBase = 1;
  const MAPSURFACES model = GenerateMapSurfaces(*map, tight);
  EXPECT_EQ(model.report.wholeMap, ModelFailure::QueryTooLarge);
  EXPECT_EQ(model.report.flatlessSectors, (std::vector<int32_t>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}));
  EXPECT_EQ(model.report.trapezoids, 0);
  EXPECT_EQ(model.report.looseWalls, 40);

  // Every wall is still drawn when in view, and only then.
  MODELWALK walk;
  std::vector<const SURFACE3D*> all, some;
  // Loose walls have no leaf to be found through, so this shows that they are collected and
  // clipped separately. The same walk is passed to both calls, so what the first leaves in it must
  // not affect the second.
  CollectMapSurfaces(model, ClipPolygonFromRect(-10, -10, 1000, 100), walk, all);
  EXPECT_EQ(all.size(), 40u);
  // The rectangle ends at x = 70. The first room ends at 64 and the second starts at 100, so only
  // four walls are in view.
  CollectMapSurfaces(model, ClipPolygonFromRect(-10, -10, 70, 100), walk, some);
  EXPECT_EQ(some.size(), 4u);
}

TEST(Model3D, LongParallelLinedefsSharingEveryCellEndCleanly) {
  MapPtr map = test::NewMap();
  const int32_t s = test::AddSectorRecord(*map);
  // The linedefs are shifted by one unit each and never cross, yet they run side by side for their
  // whole length. This puts a great many pairs before the cleaning step, which must stop at its
  // limit.
  for (int i = 0; i < 3000; ++i) {
    const int32_t a = test::AddPoint(*map, -15000 + i, -15000);
    const int32_t b = test::AddPoint(*map, 15000 + i, 15000);
    test::AddLine(*map, a, b, s);
  }
  const MAPSURFACES model = GenerateMapSurfaces(*map, Settings());
  EXPECT_EQ(model.report.wholeMap, ModelFailure::CleaningTooLarge);
  // Giving up costs the sector its flats but none of its walls: all 3000 are kept as loose ones.
  EXPECT_EQ(model.report.flatlessSectors, std::vector<int32_t>{s});
  EXPECT_EQ(model.report.looseWalls, 3000);
}

// Random segments over a square, some with sides facing a soup sector, beside rooms that
// no segment touches.
void AddSoup(MAP& map, uint32_t seed, int segments) {
  // A fixed seed makes a round repeatable with the same standard library. The distributions may
  // give other numbers elsewhere, so the checks must not depend on the exact soup.
  std::mt19937 random(seed);
  const int32_t soup = test::AddSectorRecord(map, {0, 96});
  std::uniform_int_distribution<int> coordinate(-2000, 2000), length(1, 400), pick(0, 9);
  // Shared ends are picked from this vertex on, so no segment is ever attached to a room added
  // earlier.
  const int32_t firstVertex = map.iVertices;
  for (int i = 0; i < segments; ++i) {
    const int x = coordinate(random), y = coordinate(random);
    const int kind = pick(random);
    // Mostly short segments, some long ones, some exactly horizontal or vertical, some
    // starting at an earlier vertex so that ends are shared.
    int dx = length(random) - 200, dy = length(random) - 200;
    if (kind == 0) dy = 0;
    if (kind == 1) dx = 0;
    // Offsets of -199 to 200 grow to between -1592 and 1600.
    if (kind == 2) dx *= 8, dy *= 8;
    int32_t a;
    if (kind == 3 && map.iVertices > firstVertex) {
      a = std::uniform_int_distribution<int32_t>(firstVertex, map.iVertices - 1)(random);
    } else {
      a = test::AddPoint(map, x, y);
    }
    // Clamping keeps the soup inside the square from -2000 to 2000, clear of the rooms. It can
    // also shorten a segment to nothing, which the model has to survive.
    const int32_t b = test::AddPoint(map, std::clamp(map.vertices[a].x + dx, -2000, 2000),
                                     std::clamp(map.vertices[a].y + dy, -2000, 2000));
    // Kinds 0 to 3 have the soup sector on both sides, 4 to 6 only on the front, and 7 to 9 on
    // neither.
    test::AddLine(map, a, b, kind < 7 ? soup : -1, kind < 4 ? soup : -1);
  }
}

TEST(Model3D, RandomSoupsLeaveUntouchedRoomsExact) {
  // Setting the variable to any value, even an empty one, turns on the long run.
  const bool stress = std::getenv("TESSALY_STRESS") != nullptr;
  const int rounds = stress ? 40 : 4, segments = stress ? 20000 : 2000;
  for (int round = 0; round < rounds; ++round) {
    SCOPED_TRACE("seed " + std::to_string(round));
    MapPtr map = test::NewMap();
    std::set<int32_t> rooms;
    rooms.insert(test::AddPolygon(*map, test::Square(3000, 3000, 256)).sector);
    const auto hall =
        test::AddPolygon(*map, {{-4000, -3000}, {-4000, -2500}, {-3000, -2600}, {-3100, -3000}});
    rooms.insert(hall.sector);
    test::AddLoopOf(*map, test::Pillar(-3800, -2900, 100), hall.sector);
    // The trace prints only the round, so the generator's seed is 1234 plus the number shown. One
    // more room follows the soup, so checked rooms have records both before and after it.
    AddSoup(*map, 1234u + uint32_t(round), segments);
    rooms.insert(test::AddPolygon(*map, test::Square(-3000, 3000, 300)).sector);

    for (bool wholeMap : {true, false}) {
      MODELSETTINGS settings = Settings();
      settings.wholeMapPass = wholeMap;
      const MAPSURFACES model = GenerateMapSurfaces(*map, settings);
      EXPECT_EQ(model.report.sectorBySector, !wholeMap);
      test::MODELCHECK check;
      // Random segments give the soup sector no meaningful area, so only the rooms are compared.
      check.onlySectors = rooms;
      EXPECT_TRUE(Passes(*map, model, check));
      // The soup draws the walls it has, whatever it lost.
      MODELWALK walk;
      std::vector<const SURFACE3D*> surfaces;
      CollectMapSurfaces(model, ClipPolygonFromRect(-4000, -4000, 4000, 4000), walk, surfaces);
      const std::set<const SURFACE3D*> handed(surfaces.begin(), surfaces.end());
      // A set drops repeats, so equal sizes mean that no surface was handed over twice.
      EXPECT_EQ(handed.size(), surfaces.size());
      size_t drawable = 0, walls = 0;
      for (const WALL3D& w : model.walls)
        for (const SURFACE3D& s : w.surfaces)
          if (s.flags & SURFACE_DRAW) {
            ++drawable;
            walls += handed.count(&s);
          }
      // The rectangle covers the whole map, so every drawable surface must have been collected.
      EXPECT_EQ(walls, drawable);
    }
  }
}

}  // namespace
}  // namespace tessaly
