/*
 * Checks the grid that sorts map objects into cells, and the nearest-object, half-line and sector
 * queries built on it. Small hand-made maps pin down cell shapes, ties, limits and the answers for
 * finding nothing. The same queries are then run on a full map with a grid and with a null grid,
 * which means a scan over every object, and both must agree in index and distance. A grid does not
 * follow later changes to the map: its shape is fixed when it is allocated, and new vertices must
 * be entered with AddVertexToMOG.
 */
#include "engine/mapobjgrid.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <utility>
#include <vector>

#include "engine/mapload.h"
#include "support/fixtures.h"
#include "support/map_builder.h"
#include "support/map_check.h"
#include "wad/wad.h"

namespace tessaly {
namespace {

using test::Point;

// Null when the map is not available; Map12::SetUp turns that into a skipped test.
MapPtr LoadMap12() { return test::LoadFreedoomMap("freedoom2.wad", "MAP12"); }

void AddThingAt(MAP& map, int32_t x, int32_t y) {
  THING& t = map.things[map.iThings++];
  // Clears whatever the slot held before. The coordinates are narrowed to 16 bits below, so
  // callers must stay within -32768 to 32767.
  t = THING{};
  t.x = static_cast<int16_t>(x);
  t.y = static_cast<int16_t>(y);
}

// A map whose box is (0, 0)-(799, 799), fixed by two things, with a grid of 8 x 8
// cells of 100 units into which the test adds its own vertices.
struct EightByEight {
  MapPtr map = test::NewMap();
  MogPtr grid;
  EightByEight() {
    AddThingAt(*map, 0, 0);
    AddThingAt(*map, 799, 799);
    // Must come after both things, because the box is taken from the map at this moment. 1024
    // expected objects at 16 per cell ask for 64 cells, and the square box makes that 8 by 8.
    grid = AllocateMapObjGrid(*map, 1024);
  }
  // Enters the vertex in the map and in the grid. With the first step alone a full scan would find
  // it and a grid query would not.
  int32_t Vertex(int32_t x, int32_t y) {
    const int32_t v = test::AddPoint(*map, x, y);
    AddVertexToMOG(*grid, *map, v);
    return v;
  }
};

TEST(MapObjGrid, ShapeFollowsTheObjectCountAndTheBoxOfVerticesAndThings) {
  struct Case {
    const char* what;
    std::vector<Point> vertices, things;
    int32_t expected;
    int32_t columns, rows, cellWidth, cellHeight, originX, originY;
  };
  // The shapes follow from d = sqrt(expected / 16) and r = width / height, with d / r columns and
  // d x r rows, cut to whole numbers and at least 1. For the wide map d is 4 and r is 2, which
  // gives 2 columns and 8 rows. For the box from (-500, -300) to the origin d is 2 and r is 1.67,
  // which gives 1 column and 3 rows.
  const Case cases[] = {
      {"empty map: one cell", {}, {}, 0, 1, 1, 1, 1, 0, 0},
      {"square map, 16 per cell", {{0, 0}, {1000, 1000}}, {}, 256, 4, 4, 250, 250, 0, 0},
      // The aspect ratio enters inversely: twice as wide gets half the columns.
      {"wide map", {{0, 0}, {2000, 1000}}, {}, 256, 2, 8, 1000, 125, 0, 0},
      {"box always holds the origin", {{-500, -300}, {-100, -100}}, {}, 64, 1, 3, 500, 100, -500, -300},
      {"things widen the box", {{100, 100}}, {{-200, 300}}, 16, 1, 1, 300, 300, -200, 0},
      // d x r would ask for 1.92 million rows of height 1 above a flat box.
      {"flat map gets no empty rows", {{0, 0}, {30000, 0}}, {}, 65536, 1, 1, 30000, 1, 0, 0},
      {"tall thin map", {{0, 0}, {0, 30000}}, {}, 65536, 1, 1, 1, 30000, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MapPtr map = test::NewMap();
    test::AddPoints(*map, c.vertices);
    for (const Point& t : c.things) AddThingAt(*map, t.x, t.y);
    MogPtr grid = AllocateMapObjGrid(*map, c.expected);
    ASSERT_TRUE(grid);
    EXPECT_EQ(grid->columns, c.columns);
    EXPECT_EQ(grid->rows, c.rows);
    EXPECT_EQ(grid->cellWidth, c.cellWidth);
    EXPECT_EQ(grid->cellHeight, c.cellHeight);
    EXPECT_EQ(grid->originX, c.originX);
    EXPECT_EQ(grid->originY, c.originY);
    // One factor is widened before the multiplication, so the product is not formed in 32 bits.
    EXPECT_EQ(grid->cells.size(), size_t(c.columns) * c.rows);
  }
}

TEST(MapObjGrid, BorderCellsReachTheEndsOfTheCoordinateRange) {
  EightByEight f;
  const MOG& g = *f.grid;
  struct Case {
    int32_t x, y, column, row;
  } points[] = {{0, 0, 0, 0},         {99, 99, 0, 0},        {100, 99, 1, 0},
                {-32768, 5000, 0, 7}, {32767, -32768, 7, 0}, {750, 250, 7, 2}};
  // Points outside the box go to the nearest border cell and are not rejected: x = -32768 gives
  // column 0 and y = 5000 gives row 7. Inside, a cell starts at a multiple of 100, so 99 and 100
  // lie in different columns.
  for (const auto& p : points) {
    SCOPED_TRACE(testing::Message() << p.x << "," << p.y);
    int32_t c, r;
    GetMOGCellFromPoint(g, p.x, p.y, c, r);
    EXPECT_EQ(c, p.column);
    EXPECT_EQ(r, p.row);
  }
  MAPRECT rect;
  // Since border cells take in everything beyond the box, their outer sides extend to the limits
  // of 16-bit coordinates. Inner sides are inclusive, so this cell ends at 99 and its neighbour
  // begins at 100.
  GetMOGCellRect(g, 0, 0, rect);
  EXPECT_EQ(rect.left, -32768);
  EXPECT_EQ(rect.bottom, -32768);
  EXPECT_EQ(rect.right, 99);
  EXPECT_EQ(rect.top, 99);
  GetMOGCellRect(g, 7, 3, rect);
  EXPECT_EQ(rect.left, 700);
  EXPECT_EQ(rect.right, 32767);
  EXPECT_EQ(rect.bottom, 300);
  EXPECT_EQ(rect.top, 399);
  // Cell (3, 3) covers 300 to 399 in both directions. A point inside is at distance 0; from (200,
  // 200) the corner is 141.42 away, cut to 141.
  EXPECT_EQ(MOGCellDistFromPoint(g, 3, 3, 350, 350), 0);
  EXPECT_EQ(MOGCellDistFromPoint(g, 3, 3, 250, 350), 50);
  EXPECT_EQ(MOGCellDistFromPoint(g, 3, 3, 200, 200), 141);  // corner (300, 300)
}

TEST(MapObjGrid, LineWalksStepThroughEveryCellTheLinePassesAndBothWaysAtCorners) {
  MapPtr map = test::NewMap();
  test::AddPoints(*map, {{0, 0}, {999, 999}});
  MogPtr grid = AllocateMapObjGrid(*map, 256);  // 4 x 4 cells of 250
  ASSERT_EQ(grid->cellWidth, 250);
  using Cells = std::vector<std::pair<int32_t, int32_t>>;
  struct Case {
    const char* what;
    int32_t x1, y1, x2, y2;
    bool halfLine;
    Cells cells;
  };
  // In the shallow row the line climbs 20 over 980 units and is at y = 250 when x = 500, exactly
  // on a corner. The walk goes straight from (1, 0) to (2, 1) and visits neither cell beside the
  // corner. For a half-line the second point gives only the direction.
  const Case cases[] = {
      {"horizontal", 10, 10, 990, 10, false, {{0, 0}, {1, 0}, {2, 0}, {3, 0}}},
      {"leftwards", 990, 10, 10, 10, false, {{3, 0}, {2, 0}, {1, 0}, {0, 0}}},
      {"downwards", 10, 990, 10, 10, false, {{0, 3}, {0, 2}, {0, 1}, {0, 0}}},
      {"segment ends inside a cell", 10, 10, 300, 10, false, {{0, 0}, {1, 0}}},
      {"half-line runs to the grid's edge", 10, 10, 20, 10, true, {{0, 0}, {1, 0}, {2, 0}, {3, 0}}},
      {"diagonal through corners", 0, 0, 500, 500, false, {{0, 0}, {1, 1}, {2, 2}}},
      {"shallow line meeting a corner", 10, 240, 990, 260, false, {{0, 0}, {1, 0}, {2, 1}, {3, 1}}},
      {"zero length", 600, 600, 600, 600, false, {{2, 2}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Cells walked;
    int32_t col, row;
    GetMOGCellFromPoint(*grid, c.x1, c.y1, col, row);
    // The walker reports only the cells it steps into, so the starting cell has to be worked out
    // and recorded first.
    walked.emplace_back(col, row);
    // col and row are both input and output: each call moves them on by one cell, and a false
    // result ends the walk.
    while (GetNextLineSegmentMOGCell(*grid, c.x1, c.y1, c.x2, c.y2, col, row, nullptr, c.halfLine))
      walked.emplace_back(col, row);
    EXPECT_EQ(walked, c.cells);
  }
  int32_t col = 0, row = 0;
  double distance = 0;
  ASSERT_TRUE(GetNextLineSegmentMOGCell(*grid, 10, 10, 990, 10, col, row, &distance, false));
  // The distance runs from the line's start to the border where the next cell is entered: from x =
  // 10 to x = 250.
  EXPECT_DOUBLE_EQ(distance, 240.0);
}

TEST(MapObjGrid, ALinedefIsListedInEveryCellItsSegmentPasses) {
  MapPtr map = test::NewMap();
  test::AddPoints(*map, {{-1000, -700}, {1000, 700}});
  // A fixed seed gives the same linedefs on each run, so a failure can be repeated.
  std::mt19937 rng(7);
  std::uniform_int_distribution<int> coord(-1100, 1100);
  for (int i = 0; i < 400; ++i) {
    const int32_t a = test::AddPoint(*map, coord(rng), coord(rng));
    const int32_t b = test::AddPoint(*map, coord(rng), coord(rng));
    test::AddLine(*map, a, b, -1);
  }
  MogPtr grid = CreateLinedefMOG(*map);
  // With too few cells nearly any listing would pass, so the grid must be finer than 4 by 4.
  ASSERT_GT(grid->columns * grid->rows, 16);
  for (int32_t l = 0; l < map->iLinedefs; ++l) {
    const VERTEX& a = map->vertices[map->linedefs[l].v1];
    const VERTEX& b = map->vertices[map->linedefs[l].v2];
    // Samples 1001 points along each segment and works out their cells here, without the grid's
    // own look-up, so a shared mistake cannot hide a missing entry.
    for (int step = 0; step <= 1000; ++step) {
      const double x = a.x + (b.x - a.x) * step / 1000.0, y = a.y + (b.y - a.y) * step / 1000.0;
      auto cellOf = [](double v, int32_t origin, int32_t size, int32_t count) {
        // The clamp puts a point on the far edge of the box into the last cell, the same rule the
        // grid uses for points outside.
        return std::clamp(static_cast<int32_t>(std::floor((v - origin) / size)), 0, count - 1);
      };
      const int32_t c = cellOf(x, grid->originX, grid->cellWidth, grid->columns);
      const int32_t r = cellOf(y, grid->originY, grid->cellHeight, grid->rows);
      // Cells are stored column by column, so the index is column times the number of rows, plus
      // the row.
      const auto& items = grid->cells[size_t(c) * grid->rows + r].items;
      ASSERT_NE(std::find(items.begin(), items.end(), l), items.end())
          << "linedef " << l << " missing from cell " << c << "," << r << " at " << x << "," << y;
    }
  }
}

TEST(MapObjGrid, NearestVertexQueriesHandleTiesNeighboursAndEmptyCells) {
  struct Case {
    const char* what;
    std::vector<Point> vertices;
    Point query;
    int32_t index, distance;
  };
  // The smallest distance after truncation wins, then the lowest index. Cells begin at multiples
  // of 100: from x = 210 the vertex at 290 shares the cell but is 80 away, while the one at 195 is
  // next door and only 15 away. A search must therefore not stop at the first cell that yields
  // something.
  const Case cases[] = {
      {"equal distance in one cell: lower index", {{150, 150}, {130, 150}, {170, 150}}, {150, 150}, 0, 0},
      {"equal distance in one cell, not at the point", {{170, 150}, {130, 150}}, {150, 150}, 0, 20},
      // The point's own cell holds index 1 first; the full scan's answer is index 0.
      {"equal distance across cells: lower index", {{150, 150}, {250, 150}}, {200, 150}, 0, 50},
      {"nearer vertex in the neighbouring cell", {{290, 150}, {195, 150}}, {210, 150}, 1, 15},
      {"truncated distances tie across cells", {{188, 150}, {242, 155}}, {215, 150}, 0, 27},
      // 13.93 and 13.0 both truncate to 13: the lower index wins though farther.
      {"truncated distances tie in one cell", {{228, 155}, {228, 150}}, {215, 150}, 0, 13},
      // Rings keep growing past empty cells until something is found.
      {"far from everything", {{50, 50}}, {750, 750}, 0, 989},
      {"query outside the grid", {{700, 20}}, {-20000, 30000}, 0, 36431},
      // Differences past the 16-bit range: both vertices look equally far at first.
      {"query far beyond the coordinate range", {{0, 0}, {799, 0}}, {100000, 0}, 1, 99201},
      {"query far beyond the coordinate range, diagonally", {{0, 0}, {799, 799}}, {-70000, 90000}, 1, 113882},
      // Farther than 2^31 - 1: found all the same, the distance saturated.
      {"query at the ends of the 32-bit range", {{0, 0}}, {INT32_MIN, INT32_MAX}, 0, 2147483647},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A fresh map for each row makes vertex indices start at 0; the two things that fix the box
    // take no vertex index.
    EightByEight f;
    for (const Point& p : c.vertices) f.Vertex(p.x, p.y);
    // No real distance is negative, so a query that forgets to write its result is noticed.
    int32_t gridDistance = -1, scanDistance = -1;
    EXPECT_EQ(NearestVertex(*f.map, f.grid.get(), c.query.x, c.query.y, &gridDistance), c.index);
    EXPECT_EQ(gridDistance, c.distance);
    // A null grid selects the scan over all vertices, which must give the same index and the same
    // distance.
    EXPECT_EQ(NearestVertex(*f.map, nullptr, c.query.x, c.query.y, &scanDistance), c.index);
    EXPECT_EQ(scanDistance, c.distance);
  }
}

TEST(MapObjGrid, NearestOtherVertexSkipsTheVertexItselfAndTiesToTheLowestIndex) {
  MapPtr map = test::NewMap();
  // Vertices 0 and 2 share a spot, so each is the other's nearest at distance 0. Vertex 1 is 50
  // from both, and the lower index wins.
  test::AddPoints(*map, {{0, 0}, {30, 40}, {0, 0}, {-30, -40}});
  int32_t distance = -1;
  EXPECT_EQ(NearestOtherVertex(*map, 0, &distance), 2) << "a vertex on the same spot";
  EXPECT_EQ(distance, 0);
  EXPECT_EQ(NearestOtherVertex(*map, 1, &distance), 0) << "0 and 2 are equally near";
  EXPECT_EQ(distance, 50);
  MapPtr lone = test::NewMap();
  test::AddPoint(*lone, 5, 5);
  // A vertex with no other in the map gets -1 and the distance constant, so the index must be
  // checked before it is used.
  EXPECT_EQ(NearestOtherVertex(*lone, 0, &distance), -1);
  EXPECT_EQ(distance, kNoVertexDistance);
}

TEST(MapObjGrid, NearestVertexPassesOverRefusedAndDeletedVerticesToFartherOnesInTheSameCell) {
  EightByEight f;
  // All three vertices fall into the cell that starts at x = 100, so a refused nearest one must be
  // replaced by a farther one from the same cell.
  for (int32_t x : {150, 170, 190}) f.Vertex(x, 150);
  auto notFirst = [](const MAP&, int32_t v, const void*) { return v != 0; };
  auto last = [](const MAP&, int32_t v, const void*) { return v == 2; };
  struct Case {
    const char* what;
    MOGPREDICATE predicate;
    Point query;
    int32_t index, distance;
  };
  // In the last row the query at 160 is 10 from both vertex 0 and vertex 1. Refusing 0 must not
  // lose 1, which lies at the same distance.
  const Case cases[] = {
      {"nearest refused", notFirst, {150, 150}, 1, 20},
      {"nearest two refused", last, {150, 150}, 2, 40},
      {"tied nearest refused", notFirst, {160, 150}, 1, 10},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    int32_t gridDistance = -1, scanDistance = -1;
    EXPECT_EQ(NearestConditionedVertex(*f.map, f.grid.get(), c.query.x, c.query.y, &gridDistance, c.predicate,
                                       nullptr),
              c.index);
    EXPECT_EQ(gridDistance, c.distance);
    EXPECT_EQ(
        NearestConditionedVertex(*f.map, nullptr, c.query.x, c.query.y, &scanDistance, c.predicate, nullptr),
        c.index);
    EXPECT_EQ(scanDistance, c.distance);
  }
  // After deletions the grid lists vertices that are gone; they are passed over.
  f.map->iVertices = 1;
  int32_t d = -1;
  // The query sits exactly on vertex 2, which is still listed but is now past iVertices. The
  // remaining vertex 0 is 190 - 150 = 40 away.
  EXPECT_EQ(NearestVertex(*f.map, f.grid.get(), 190, 150, &d), 0);
  EXPECT_EQ(d, 40);
}

TEST(MapObjGrid, QueriesFindingNothingAnswerMinusOneAndTheirNothingDistance) {
  EightByEight f;
  f.Vertex(100, 100);
  f.Vertex(700, 700);
  test::AddLine(*f.map, 0, 1, -1);
  MogPtr lines = CreateLinedefMOG(*f.map);
  auto none = [](const MAP&, int32_t, const void*) { return false; };
  int32_t d = 0;
  // With each candidate refused, the search has to go through the whole grid and still come to an
  // end.
  EXPECT_EQ(NearestConditionedVertex(*f.map, f.grid.get(), 400, 400, &d, none, nullptr), -1);
  EXPECT_EQ(d, 2147483647);
  EXPECT_EQ(NearestConditionedVertex(*f.map, nullptr, 400, 400, &d, none, nullptr), -1);
  EXPECT_EQ(d, 2147483647);
  EXPECT_EQ(NearestConditionedLinedef(*f.map, lines.get(), 400, 400, &d, none, nullptr), -1);
  // Linedef queries report 1000000 when nothing is found, while vertex queries report 2^31 - 1.
  // The index -1 is the answer common to both.
  EXPECT_EQ(d, 1000000);
  EXPECT_EQ(NearestConditionedLinedef(*f.map, nullptr, 400, 400, &d, none, nullptr), -1);
  EXPECT_EQ(d, 1000000);
  EXPECT_EQ(NearestConditionedVertexToLinedef(*f.map, f.grid.get(), 0, &d, none, nullptr), -1);
  EXPECT_EQ(d, 2147483647);

  MapPtr empty = test::NewMap();
  MogPtr emptyGrid = CreateVertexMOG(*empty);
  // Even an empty map gets one cell, so turning a point into a cell always has a valid result.
  EXPECT_EQ(emptyGrid->cells.size(), 1u);
  EXPECT_EQ(NearestVertex(*empty, emptyGrid.get(), 5, 5, &d), -1);
  EXPECT_EQ(NearestThing(*empty, 5, 5, &d), -1);
  EXPECT_EQ(d, 2147483647);
  EXPECT_EQ(NearestLinedefFloat(5.5, 5.5, *empty, &d), -1);
  EXPECT_EQ(d, 1000000);
}

TEST(MapObjGrid, PredicatesFilterByMarksAndAttachment) {
  MapPtr map = test::NewMap();
  const auto v = test::AddPoints(*map, {{0, 0}, {100, 0}, {50, 10}, {50, 30}});
  const int32_t line = test::AddLine(*map, v[0], v[1], -1);
  const int32_t other = test::AddLine(*map, v[2], v[3], -1);
  // The label goes on the vertex nearest to the first linedef and the drag mark on the farther
  // one, so each predicate must look at its own flag.
  map->vertices[v[2]].editflags = VEF_LABEL;
  map->vertices[v[3]].editflags = VEF_DRAGGING;
  map->linedefs[other].editflags = LEF_SIDES_PENDING | LEF_LABEL;

  EXPECT_FALSE(VertexUnlabelled(*map, v[2], nullptr));
  EXPECT_TRUE(VertexUnlabelled(*map, v[3], nullptr));
  EXPECT_FALSE(VertexNotDragging(*map, v[3], nullptr));
  // The data pointer means something different to each predicate: nothing, a linedef index, a
  // vertex index or a SEGMENT. It arrives as const void*, so the compiler does not notice a wrong
  // type.
  EXPECT_FALSE(VertexUnlabelledAndNotAttToLine(*map, v[0], &line));
  EXPECT_TRUE(VertexUnlabelledAndNotAttToLine(*map, v[3], &line));
  EXPECT_FALSE(LinedefNoInvalidSD(*map, other, nullptr));
  EXPECT_FALSE(LinedefUnlabelled(*map, other, nullptr));
  EXPECT_TRUE(LinedefUnlabelled(*map, line, nullptr));
  EXPECT_FALSE(LinedefNotAttachedToVertex(*map, line, &v[1]));
  EXPECT_TRUE(LinedefNotAttachedToVertex(*map, other, &v[1]));
  const SEGMENT segment{0, 10, 100, 10};
  EXPECT_TRUE(VertexOnSegment(*map, v[2], static_cast<const void*>(&segment)));

  // The nearest vertex to the linedef that is neither labelled nor one of its ends.
  MogPtr grid = CreateVertexMOG(*map);
  int32_t d = 0;
  // v[2] is nearest at 10 but labelled, and v[0] and v[1] are the linedef's own ends, which leaves
  // v[3] at 30.
  EXPECT_EQ(
      NearestConditionedVertexToLinedef(*map, grid.get(), line, &d, VertexUnlabelledAndNotAttToLine, &line),
      v[3]);
  EXPECT_EQ(d, 30);
  // This predicate does not exclude the linedef's ends, yet the answer is still v[3]: the query
  // itself passes over them, although they lie at distance 0.
  EXPECT_EQ(NearestConditionedVertexToLinedef(*map, nullptr, line, &d, VertexUnlabelled, nullptr), v[3]);

  // A conditioned grid holds only the vertices that pass.
  MogPtr unlabelled = CreateConditionedVertexMOG(*map, VertexUnlabelled, nullptr);
  size_t held = 0;
  for (const auto& cell : unlabelled->cells) held += cell.items.size();
  EXPECT_EQ(held, 3u);
  // The unconditioned query sees only what the grid holds. v[2] lies exactly on the point but was
  // left out when the grid was filled, so v[3] is found.
  EXPECT_EQ(NearestVertex(*map, unlabelled.get(), 50, 10, &d), v[3]);
}

// Two collinear linedefs meeting at (0, 0), the first to its left, and a third
// standing on the shared vertex.
TEST(MapObjGrid, AHalfLineThroughASharedVertexCountsOnlyOneLinedef) {
  MapPtr map = test::NewMap();
  const auto v = test::AddPoints(*map, {{-100, 0}, {0, 0}, {100, 0}, {0, 100}, {0, -200}});
  test::AddLine(*map, v[0], v[1], -1);  // 0: left half
  test::AddLine(*map, v[1], v[2], -1);  // 1: right half
  MogPtr grid = CreateLinedefMOG(*map);
  // Straight up from (0, -200) through the shared vertex: the turned ray leans right.
  for (const MOG* g : {static_cast<const MOG*>(nullptr), static_cast<const MOG*>(grid.get())}) {
    SCOPED_TRACE(g ? "grid" : "scan");
    // Half-lines are given in doubled coordinates: (0, -400) is the map point (0, -200). The
    // second point only sets the direction, so aiming at -398 or at 400 hits the same linedef.
    EXPECT_EQ(FindNearestLinedefOnHalfLine(*map, g, 0, -400, 0, -398), 1);
    EXPECT_EQ(FindNearestLinedefOnHalfLine(*map, g, 0, -400, 0, 400), 1);
    // Away from the vertex nothing is turned.
    EXPECT_EQ(FindNearestLinedefOnHalfLine(*map, g, -100, -400, -100, 400), 0);
    // The origin itself never counts, and a ray pointing away hits nothing.
    EXPECT_EQ(FindNearestLinedefOnHalfLine(*map, g, -100, 0, -100, 400), -1);
    EXPECT_EQ(FindNearestLinedefOnHalfLine(*map, g, 0, -400, 0, -800), -1);
  }
  double hx = 0, hy = 0;
  // The ray goes in doubled, but the hit comes back in map units: x = -100 becomes -50.
  ASSERT_TRUE(LinedefIntersectsHalfLine(*map, 0, -100, -400, -100, 400, hx, hy));
  EXPECT_DOUBLE_EQ(hx, -50.0);
  EXPECT_DOUBLE_EQ(hy, 0.0);
  // Vertex 1, an end of linedef 0, lies at (0, 0). Being 0.004 off in both directions still counts
  // as on it, while 0.006 in one direction does not.
  EXPECT_TRUE(PointOnLineVertex(*map, 0, 0.004, -0.004));
  EXPECT_FALSE(PointOnLineVertex(*map, 0, 0.006, 0.0));
}

TEST(MapObjGrid, OrthogonalHalfLinePointsAreInDoubledCoordinates) {
  MapPtr map = test::NewMap();
  test::AddPoints(*map, {{0, 0}, {10, 0}});
  test::AddLine(*map, 0, 1, -1);
  int64_t ox, oy, qx, qy;
  // The half-line starts at the linedef's midpoint, (5, 0), written as (10, 0). Doubling keeps
  // midpoints whole even when the sum of two coordinates is odd. Side 0 leaves to the right of the
  // direction from v1 to v2, here downwards, and side 1 to the left.
  GetOrthHLPointsIn2Coords(*map, 0, 0, ox, oy, qx, qy);
  EXPECT_EQ((std::vector<int64_t>{ox, oy, qx, qy}), (std::vector<int64_t>{10, 0, 10, -20}));
  GetOrthHLPointsIn2Coords(*map, 0, 1, ox, oy, qx, qy);
  EXPECT_EQ((std::vector<int64_t>{ox, oy, qx, qy}), (std::vector<int64_t>{10, 0, 10, 20}));
}

// A room (sector 0) in which a casting linedef A at x = 64 looks east at B, a
// two-sided linedef at x = 128 whose back (west) side is sector 1, front sector 2.
//
//   +-------------------+ 256
//   |    A|     |B      |
//   |     |     |       |
//   +-------------------+ 0
//   0    64    128     256
struct LookPast {
  MapPtr map = test::NewMap();
  int32_t a = -1, b = -1;
  // Without a room a bare record still takes index 0, so the sectors beside B remain 1 and 2, and
  // only the walls beyond are absent.
  explicit LookPast(bool room) {
    if (room)
      test::AddPolygon(*map, {{0, 0}, {0, 256}, {256, 256}, {256, 0}});
    else
      test::AddSectorRecord(*map);
    const int32_t s1 = test::AddSectorRecord(*map), s2 = test::AddSectorRecord(*map);
    const auto v = test::AddPoints(*map, {{64, 192}, {64, 64}, {128, 64}, {128, 192}});
    // A runs downwards, so its front faces west and side 1, its back, faces B. B runs upwards,
    // which puts its back towards A.
    a = test::AddLine(*map, v[0], v[1], 0, 0);
    b = test::AddLine(*map, v[2], v[3], s2, s1);
  }
};

TEST(MapObjGrid, TheHalfLineMethodLooksPastSidesMarkedForResectoring) {
  struct Case {
    const char* what;
    bool room;
    uint32_t marks;
    int32_t expected;
  };
  // The ray from A meets B's back. That side is looked past only if it is marked for re-sectoring
  // and neither enclosed nor resolved; a mark on B's front does not matter here.
  const Case cases[] = {
      {"unmarked: the side it hits", true, 0, 1},
      {"marked: looks past to the room", true, LEF_RS_BACK, 0},
      {"marked but enclosed", true, LEF_RS_BACK | LEF_ENCLOSED_BACK, 1},
      {"marked but resolved", true, LEF_RS_BACK | LEF_RESOLVED_BACK, 1},
      {"only the other side marked", true, LEF_RS_FRONT | LEF_ENCLOSED_BACK, 1},
      {"marked, nothing beyond: the second ray's code", false, LEF_RS_BACK, kHalfLineNoHit},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    LookPast f(c.room);
    f.map->linedefs[f.b].editflags = c.marks;
    EXPECT_EQ(FindLineSideSector(*f.map, f.a, 1), c.expected);
    EXPECT_TRUE(test::MapIsConsistent(*f.map, {.linedefMarks = LEF_RS | LEF_ENCLOSED | LEF_RESOLVED}))
        << "LEF_LABEL is cleared";
  }

  // The first secondary ray (down along B) finds nothing; the second (up) meets a
  // linedef whose side facing it has no sidedef: that code is the answer.
  LookPast f(false);
  const auto v = test::AddPoints(*f.map, {{0, 230}, {256, 230}});
  // Drawn from right to left, so its right-hand side, the front, is the upper one. The ray rising
  // along B arrives from below and meets the back, which was given no sector.
  test::AddLine(*f.map, v[1], v[0], 0);  // front faces up, nothing faces down
  f.map->linedefs[f.b].editflags = LEF_RS_BACK;
  EXPECT_EQ(FindLineSideSector(*f.map, f.a, 1), kHalfLineNoSidedef);

  // A half-line that meets a linedef labelled by an earlier look past answers -3.
  LookPast g(true);
  g.map->linedefs[g.b].editflags = LEF_LABEL;
  MogPtr grid = CreateLinedefMOG(*g.map);
  int64_t ox, oy, qx, qy;
  // GetSectorByHalfLineMethod expects doubled coordinates, which is what this call delivers for
  // side 1 of A. The grid is passed by reference, so it has to be built first.
  GetOrthHLPointsIn2Coords(*g.map, g.a, 1, ox, oy, qx, qy);
  EXPECT_EQ(GetSectorByHalfLineMethod(*g.map, *grid, ox, oy, qx, qy), kHalfLineLabelledHit);
}

TEST(MapObjGrid, TheHalfLineMethodEndsOnAMapWhereEverySideIsUntrusted) {
  // A ring of many short linedefs around a centre, all marked for re-sectoring on
  // both sides, plus damaged references: each look past labels one more linedef.
  MapPtr map = test::NewMap();
  std::vector<Point> ring;
  for (int i = 0; i < 720; ++i) {
    // Steps of half a degree, 720 of them for the full circle. The minus sign makes the ring run
    // clockwise, so the fronts face the centre, as with the other polygons here.
    const double angle = -i * 3.14159265358979 / 360;
    ring.push_back({static_cast<int32_t>(std::lround(3000 * std::cos(angle))),
                    static_cast<int32_t>(std::lround(3000 * std::sin(angle)))});
  }
  test::Polygon polygon = test::AddPolygon(*map, ring);
  for (int32_t l : polygon.linedefs) {
    // Both sides are now in the same sector and both are marked, so no side that a ray meets,
    // apart from the damaged ones, gives an answer straight away.
    test::AddBackSide(*map, l, polygon.sector);
    map->linedefs[l].editflags = LEF_RS;
  }
  map->linedefs[polygon.linedefs[5]].s2 = 60000;                       // past the sidedef count
  map->sidedefs[map->linedefs[polygon.linedefs[9]].s1].sector = 3000;  // past the sector count
  const int32_t result = FindLineSideSector(*map, polygon.linedefs[0], 0);
  // Any of the negative codes will do; what matters is that the search ends without naming a
  // sector. Labels are what stops it from looking past the same linedef twice.
  EXPECT_LT(result, 0);
  // The labels serve one search only. One left behind would make a later half-line stop there with
  // the labelled code.
  for (int32_t l = 0; l < map->iLinedefs; ++l) ASSERT_FALSE(map->linedefs[l].editflags & LEF_LABEL);
}

TEST(MapObjGrid, IntersectSectorTakesTheFacingSideOfTheNearestLinedef) {
  MapPtr map = test::NewMap();
  const test::Polygon room =
      test::AddPolygon(*map, {{-30000, -30000}, {-30000, 30000}, {30000, 30000}, {30000, -30000}});
  const test::Polygon inner = test::AddPolygon(*map, {{0, 0}, {0, 100}, {100, 100}, {100, 0}});
  // Gives the inner walls an outward side in the outer room, so a point between the two rooms
  // finds a sector on whichever wall is nearest.
  for (int32_t l : inner.linedefs) test::AddBackSide(*map, l, room.sector);
  // The answer comes from the one nearest linedef, however far away it is. At (31000, 0) that is
  // the right-hand wall, 1000 units away, whose outward side has no sidedef, so the result is -1.
  struct Case {
    const char* what;
    int32_t x, y, sector;
  } cases[] = {
      {"inside the inner room", 50, 50, inner.sector},
      {"between the rooms", 200, 50, room.sector},
      {"far from every linedef but inside", -29000, 29000, room.sector},
      {"outside everything: the back has no sidedef", 31000, 0, -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(IntersectSector(c.x, c.y, *map), c.sector);
    EXPECT_EQ(IntersectSectorFloat(c.x + 0.25, c.y + 0.25, *map), c.sector);
  }
  // A predicate that leaves out the inner room's linedefs sees only the outer room.
  auto outerOnly = [](const MAP&, int32_t l, const void* data) {
    // Works by index: the outer room was added first, so its linedefs come before
    // inner.linedefs.front(). From (50, 50) the nearest one left is a wall of the outer room.
    return l < *static_cast<const int32_t*>(data);
  };
  const int32_t innerFirst = inner.linedefs.front();
  EXPECT_EQ(IntersectSector(50, 50, *map, outerOnly, &innerFirst), room.sector);

  AddThingAt(*map, 50, 50);
  AddThingAt(*map, 31000, 0);
  // Being in the level means that the thing's position lies in some sector: thing 0 is in the
  // inner room, thing 1 beyond the outer wall.
  EXPECT_TRUE(ThingInLevel(*map, 0));
  EXPECT_FALSE(ThingInLevel(*map, 1));

  MapPtr empty = test::NewMap();
  // Without a linedef there is no side to ask, which gives the same -1 as a side without a
  // sidedef.
  EXPECT_EQ(IntersectSector(0, 0, *empty), -1);
}

// Every grid query against the full scan on a real map, at random points.
class Map12 : public testing::Test {
 protected:
  // Loaded once and shared by the tests of the suite, so a test must leave the map as it found it.
  // The raw pointer owns the map until TearDownTestSuite deletes it.
  static void SetUpTestSuite() { map_ = LoadMap12().release(); }
  static void TearDownTestSuite() {
    delete map_;
    map_ = nullptr;
  }
  void SetUp() override {
    // A skip in SetUp keeps the test body from running, so the bodies may use map_ without
    // checking it.
    if (!map_) GTEST_SKIP() << "freedoom2.wad is not installed";
    GetMapRect(*map_, box_);
  }
  // A positive margin also yields points outside the map's box, where the grid has to answer from
  // its border cells.
  Point RandomPoint(std::mt19937& rng, int32_t margin) const {
    std::uniform_int_distribution<int32_t> x(box_.left - margin, box_.right + margin);
    std::uniform_int_distribution<int32_t> y(box_.bottom - margin, box_.top + margin);
    return {x(rng), y(rng)};
  }
  static MAP* map_;
  MAPRECT box_;
};
MAP* Map12::map_ = nullptr;

bool OddIndex(const MAP&, int32_t index, const void*) { return index % 2 == 1; }
// Refuses 29 indices out of 30, so a search often has to go on past cells whose entries are all
// turned down.
bool EveryThirtiethIndex(const MAP&, int32_t index, const void*) { return index % 30 == 0; }

TEST_F(Map12, GridQueriesGiveExactlyTheFullScanAnswerAtRandomPoints) {
  const MAP& map = *map_;
  ASSERT_GT(map.iVertices, 5000);
  MogPtr vertices = CreateVertexMOG(map);
  MogPtr lines = CreateLinedefMOG(map);
  // Holds only the odd vertices. Below it is compared with a scan of all vertices under the same
  // predicate, so filtering at build time and at query time must come to the same.
  MogPtr oddVertices = CreateConditionedVertexMOG(map, OddIndex, nullptr);
  std::mt19937 rng(12);
  int ties = 0;
  for (int i = 0; i < 1000; ++i) {
    const Point p = RandomPoint(rng, 2000);
    SCOPED_TRACE(testing::Message() << "point " << p.x << "," << p.y);
    int32_t dg, ds;
    ASSERT_EQ(NearestVertex(map, vertices.get(), p.x, p.y, &dg), NearestVertex(map, nullptr, p.x, p.y, &ds));
    ASSERT_EQ(dg, ds);
    ASSERT_EQ(NearestConditionedVertex(map, oddVertices.get(), p.x, p.y, &dg, OddIndex, nullptr),
              NearestConditionedVertex(map, nullptr, p.x, p.y, &ds, OddIndex, nullptr));
    ASSERT_EQ(dg, ds);
    ASSERT_EQ(NearestConditionedVertex(map, vertices.get(), p.x, p.y, &dg, EveryThirtiethIndex, nullptr),
              NearestConditionedVertex(map, nullptr, p.x, p.y, &ds, EveryThirtiethIndex, nullptr));
    ASSERT_EQ(dg, ds);
    const int32_t lg = NearestLinedef(map, lines.get(), p.x, p.y, &dg);
    ASSERT_EQ(lg, NearestLinedef(map, nullptr, p.x, p.y, &ds));
    ASSERT_EQ(dg, ds);
    ASSERT_EQ(NearestConditionedLinedef(map, lines.get(), p.x, p.y, &dg, EveryThirtiethIndex, nullptr),
              NearestConditionedLinedef(map, nullptr, p.x, p.y, &ds, EveryThirtiethIndex, nullptr));
    ASSERT_EQ(dg, ds);
    // Count the answers a first-found rule could have got wrong.
    for (int32_t l = lg + 1; i < 100 && l < map.iLinedefs; ++l)
      if (static_cast<int32_t>(DistanceToLinedef(map, l, p.x, p.y)) == ds) {
        ++ties;
        break;
      }
  }
  EXPECT_GT(ties, 0) << "the points should include ties";

  // Points near vertices, where another vertex now and then lies at the same
  // truncated but a different exact distance as the answer.
  int vertexTies = 0;
  std::uniform_int_distribution<int32_t> offset(-12, 12);
  for (int i = 0; i < 1000; ++i) {
    const VERTEX& near = map.vertices[rng() % map.iVertices];
    const Point p{near.x + offset(rng), near.y + offset(rng)};
    SCOPED_TRACE(testing::Message() << "point near a vertex " << p.x << "," << p.y);
    int32_t d, dg, ds;
    const int32_t v = NearestVertex(map, vertices.get(), p.x, p.y, &d);
    ASSERT_EQ(v, NearestVertex(map, nullptr, p.x, p.y, &ds));
    ASSERT_EQ(d, ds);
    ASSERT_EQ(NearestConditionedVertex(map, oddVertices.get(), p.x, p.y, &dg, OddIndex, nullptr),
              NearestConditionedVertex(map, nullptr, p.x, p.y, &ds, OddIndex, nullptr));
    ASSERT_EQ(dg, ds);
    // The rule itself, written out: smallest truncated distance, then lowest index.
    auto exact = [&](int32_t w) { return std::hypot(map.vertices[w].x - p.x, map.vertices[w].y - p.y); };
    // Only a strictly smaller truncated distance replaces the candidate, so the lowest index stays
    // on a tie.
    int32_t expected = 0;
    for (int32_t w = 1; w < map.iVertices; ++w)
      if (static_cast<int32_t>(exact(w)) < static_cast<int32_t>(exact(expected))) expected = w;
    ASSERT_EQ(v, expected);
    ASSERT_EQ(d, static_cast<int32_t>(exact(v)));
    // Counts the points at which truncation matters. Without such cases a search for the exactly
    // nearest vertex would pass as well, and the rule would go untested.
    for (int32_t w = 0; w < map.iVertices; ++w)
      if (static_cast<int32_t>(exact(w)) == d && exact(w) != exact(v)) {
        ++vertexTies;
        break;
      }
  }
  EXPECT_GT(vertexTies, 0) << "the points should include vertices at different distances truncating alike";

  for (int i = 0; i < 300; ++i) {
    const int32_t l = static_cast<int32_t>(rng() % map.iLinedefs);
    SCOPED_TRACE(testing::Message() << "linedef " << l);
    int32_t dg, ds;
    // The linedef's own index is passed as data, which the predicate uses to refuse its two ends.
    ASSERT_EQ(
        NearestConditionedVertexToLinedef(map, vertices.get(), l, &dg, VertexUnlabelledAndNotAttToLine, &l),
        NearestConditionedVertexToLinedef(map, nullptr, l, &ds, VertexUnlabelledAndNotAttToLine, &l));
    ASSERT_EQ(dg, ds);
  }

  std::uniform_int_distribution<int> turn(-1000, 1000);
  for (int i = 0; i < 1000; ++i) {
    const Point p = RandomPoint(rng, 200);
    // Rays through vertices now and then, where the turned test decides.
    int64_t qx = 2 * int64_t(p.x) + turn(rng), qy = 2 * int64_t(p.y) + turn(rng);
    // Each fourth ray is aimed exactly at a vertex, doubled like the origin. Random directions
    // alone would rarely pass through one.
    if (i % 4 == 0) {
      const VERTEX& v = map.vertices[rng() % map.iVertices];
      qx = 2 * v.x;
      qy = 2 * v.y;
    }
    SCOPED_TRACE(testing::Message() << "ray " << p.x << "," << p.y << " -> " << qx << "," << qy);
    ASSERT_EQ(FindNearestLinedefOnHalfLine(map, lines.get(), 2 * p.x, 2 * p.y, qx, qy),
              FindNearestLinedefOnHalfLine(map, nullptr, 2 * p.x, 2 * p.y, qx, qy));
  }
}

// For points inside exactly one sector by the even-odd rule over each sector's
// sides, the nearest-linedef look-up and the half-line method name that sector.
TEST_F(Map12, IntersectSectorAgreesWithTheHalfLineMethodInsideSectors) {
  MAP& map = *map_;
  MogPtr lines = CreateLinedefMOG(map);
  std::mt19937 rng(3);
  // One even-odd flag per sector: a crossing of a side flips the flag of its sector, and a flag
  // left at 1 means the point is inside.
  std::vector<uint8_t> parity(map.iSectors);
  int inside = 0, intersectWrong = 0;
  for (int i = 0; i < 700; ++i) {
    const Point p = RandomPoint(rng, 0);
    // Points on or next to a linedef belong to both sides; leave them out.
    int32_t nearest = 0;
    NearestLinedef(map, lines.get(), p.x, p.y, &nearest);
    if (nearest < 2) continue;
    std::fill(parity.begin(), parity.end(), 0);
    for (int32_t l = 0; l < map.iLinedefs; ++l) {
      const VERTEX& a = map.vertices[map.linedefs[l].v1];
      const VERTEX& b = map.vertices[map.linedefs[l].v2];
      // The range is open at the lower end and closed at the upper one, so where a chain of
      // linedefs passes through a vertex at this height, the crossing counts once. Horizontal
      // linedefs never pass, which also keeps the divisor below from being 0.
      if (!((a.y < p.y && p.y <= b.y) || (b.y < p.y && p.y <= a.y))) continue;
      // Counts crossings at or to the right of the point only, as for a ray running in the
      // direction of growing x.
      if (p.x > a.x + (p.y - a.y) * double(b.x - a.x) / double(b.y - a.y)) continue;
      // A linedef with the same sector on both sides flips its flag twice and so changes nothing.
      // References past the sidedef or sector count are left out before they are used as an index.
      for (uint16_t sd : {map.linedefs[l].s1, map.linedefs[l].s2})
        if (sd < map.iSidedefs && map.sidedefs[sd].sector >= 0 && map.sidedefs[sd].sector < map.iSectors)
          parity[map.sidedefs[sd].sector] ^= 1;
    }
    int32_t sector = -1, claims = 0;
    for (int32_t s = 0; s < map.iSectors; ++s)
      if (parity[s]) {
        sector = s;
        ++claims;
      }
    // Points claimed by no sector or by several have no clear answer to compare with. That can
    // happen where a sector's sides do not form a closed outline.
    if (claims != 1) continue;
    ++inside;
    SCOPED_TRACE(testing::Message() << "point " << p.x << "," << p.y << " in sector " << sector);
    const int32_t byNearest = IntersectSector(p.x, p.y, map);
    EXPECT_EQ(byNearest, sector);
    EXPECT_EQ(IntersectSectorFloat(p.x + 0.25, p.y - 0.25, map), sector);
    const int64_t ox = 2 * int64_t(p.x), oy = 2 * int64_t(p.y);
    // The second point only sets a direction, here almost level to the right. For a point inside a
    // sector the ray should name that sector.
    EXPECT_EQ(GetSectorByHalfLineMethod(map, *lines, ox, oy, ox + 1000, oy + 7), sector);
    if (byNearest != sector) ++intersectWrong;
  }
  // Points may be passed over in two places above, so this makes sure that enough of the 700 were
  // really compared.
  EXPECT_GT(inside, 200);
  RecordProperty("points_inside", inside);
  // Only recorded in the test report; the expectations in the loop decide the result.
  RecordProperty("intersect_wrong", intersectWrong);
}

// The sector look-up skips linedefs whose box lies farther than the best so far; the
// answer must stay the facing side of the exactly nearest linedef, lowest index on a tie.
TEST_F(Map12, IntersectSectorIsTheFacingSideOfTheExactlyNearestLinedef) {
  const MAP& map = *map_;
  std::mt19937 rng(11);
  // Measures each linedef without skipping any. It compares exact distances, not truncated ones,
  // and the strict comparison keeps the lowest index on a tie.
  auto reference = [&](double x, double y, bool integer) {
    int32_t best = -1;
    double bestDistance = 0;
    for (int32_t l = 0; l < map.iLinedefs; ++l) {
      const VERTEX& a = map.vertices[map.linedefs[l].v1];
      const VERTEX& b = map.vertices[map.linedefs[l].v2];
      double qx, qy;
      nearest_point_on_line(a.x, a.y, b.x, b.y, x, y, qx, qy);
      const double d = std::hypot(x - qx, y - qy);
      if (best < 0 || d < bestDistance) {
        best = l;
        bestDistance = d;
      }
    }
    const VERTEX& a = map.vertices[map.linedefs[best].v1];
    const VERTEX& b = map.vertices[map.linedefs[best].v2];
    // A negative side value means the front, which selects s1. The integer and the floating-point
    // look-up are each checked with the side test of their own kind.
    const bool front = integer ? side_of_lineii(a.x, a.y, b.x, b.y, int32_t(x), int32_t(y)) < 0
                               : side_of_lineff(a.x, a.y, b.x, b.y, x, y) < 0;
    const uint16_t sd = front ? map.linedefs[best].s1 : map.linedefs[best].s2;
    // The reference gives -1 both for a side without a sidedef and for a sector number outside the
    // map, so the look-up has to treat the two alike.
    if (!SidedefExists(map, sd)) return -1;
    const int32_t sector = map.sidedefs[sd].sector;
    return sector >= 0 && sector < map.iSectors ? sector : -1;
  };
  for (int i = 0; i < 400; ++i) {
    // Half the points close to a vertex, where several linedefs are nearly as near.
    Point p = RandomPoint(rng, 0);
    if (i % 2) {
      const VERTEX& v = map.vertices[rng() % map.iVertices];
      // Moves the point by -3 to 3 in each direction. The cast comes before the subtraction
      // because the generator's result is unsigned and would wrap below zero.
      p = {v.x + static_cast<int32_t>(rng() % 7) - 3, v.y + static_cast<int32_t>(rng() % 7) - 3};
    }
    SCOPED_TRACE(testing::Message() << "point " << p.x << "," << p.y);
    ASSERT_EQ(IntersectSector(p.x, p.y, map), reference(p.x, p.y, true));
    // The fractions keep the point off whole coordinates, and the reference is given the very same
    // values.
    ASSERT_EQ(IntersectSectorFloat(p.x + 0.3, p.y - 0.6, map), reference(p.x + 0.3, p.y - 0.6, false));
  }
}

}  // namespace
}  // namespace tessaly
