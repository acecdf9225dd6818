// What is highlighted under the mouse and where positions snap, at zoom 1 and 2.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "engine/editing.h"
#include "mapwindow/mapwin_mouse.h"
#include "mapwindow/mapwin_selection.h"
#include "mapwindow/window_harness.h"

namespace tessaly {
namespace {

using test::AddLine;
using test::AddPoint;

// A bare linedef (0,0)-(100,0) with no sidedefs, a lone vertex (50,4) above it, and a
// closed 40 x 40 room whose corner is at (200, 0).
MapPtr HighlightMap() {
  MapPtr map = test::NewMap();
  AddLine(*map, AddPoint(*map, 0, 0), AddPoint(*map, 100, 0), -1);  // linedef 0, vertices 0 1
  AddPoint(*map, 50, 4);                                            // vertex 2
  test::AddPolygon(*map, test::Square(200, 0, 40));                 // sector 0, linedefs 1-4
  // A thing and a vertex equally far from (0, 300): the vertex ends a bare linedef.
  AddLine(*map, AddPoint(*map, 0, 295), AddPoint(*map, 0, 100), -1);  // linedef 5, vertex 7 (0,295)
  AddThing(*map, 0, 305);                                             // thing 0
  return map;
}

struct HighlightRow {
  std::string name;
  int32_t mode;
  int32_t x, y;  // the mouse, map units
  float zoom;
  MAPOBJREF expected;
};

class Highlight : public ::testing::TestWithParam<HighlightRow> {};

TEST_P(Highlight, PicksTheObjectTheRulesSay) {
  const HighlightRow& row = GetParam();
  test::Window w(HighlightMap());
  w->editMode = row.mode;
  w.SetView(-100, 400, row.zoom);
  w.MoveTo(row.x, row.y);
  EXPECT_EQ(w->highlight.kind, row.expected.kind);
  if (row.expected.kind != OBJ_NONE) {
    EXPECT_EQ(w->highlight.index, row.expected.index);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Zoom1And2, Highlight,
    ::testing::Values(
        // A vertex 3 pixels away hides a linedef 1 pixel away; at zoom 2 it is 6 pixels away.
        HighlightRow{"VertexWithin4PixelsBeatsNearerLinedef", EM_ANY, 50, 1, 1, {OBJ_VERTEX, 2}},
        HighlightRow{"VertexBeyond4PixelsLosesToNearerLinedef", EM_ANY, 50, 1, 2, {OBJ_LINEDEF, 0}},
        // Inside the room, 20 units from every wall: the sector.
        HighlightRow{"SectorWhenTheWallsAreFarAtZoom1", EM_ANY, 220, 20, 1, {OBJ_SECTOR, 0}},
        HighlightRow{"SectorWhenTheWallsAreFarAtZoom2", EM_ANY, 220, 20, 2, {OBJ_SECTOR, 0}},
        // 10 units from the bottom wall: 10 pixels at zoom 1, 20 at zoom 2.
        HighlightRow{"WallWithin16PixelsBeatsItsSector", EM_ANY, 220, 10, 1, {OBJ_LINEDEF, 4}},
        HighlightRow{"WallBeyond16PixelsGivesWayToItsSector", EM_ANY, 220, 10, 2, {OBJ_SECTOR, 0}},
        HighlightRow{"SectorsModeTakesTheSectorEvenByAWall", EM_SECTORS, 220, 2, 1, {OBJ_SECTOR, 0}},
        HighlightRow{"LinesModeIgnoresVertices", EM_LINES, 50, 1, 1, {OBJ_LINEDEF, 0}},
        HighlightRow{"VerticesModeIgnoresLinedefs", EM_VERTICES, 50, 1, 2, {OBJ_VERTEX, 2}},
        HighlightRow{"AThingBeatsAVertexAtTheSameDistance", EM_ANY, 0, 300, 1, {OBJ_THING, 0}},
        HighlightRow{"AThingBeatsAVertexAtTheSameDistanceAtZoom2", EM_ANY, 0, 300, 2, {OBJ_THING, 0}},
        HighlightRow{"NothingBeyond16Pixels", EM_ANY, 50, 30, 1, {}},
        HighlightRow{"ALinedef12UnitsAwayAtZoom1", EM_ANY, 80, 12, 1, {OBJ_LINEDEF, 0}},
        HighlightRow{"ALinedef12UnitsAwayIsTooFarAtZoom2", EM_ANY, 80, 12, 2, {}},
        HighlightRow{"NothingInMoveMode", EM_MOVE, 50, 1, 1, {}}),
    [](const auto& info) { return info.param.name; });

TEST(HighlightMarks, FollowTheMouseAndSurviveAStaleHighlight) {
  test::Window w(HighlightMap());
  w.SetView(-100, 400, 1);
  w.MoveTo(220, 20);  // the sector: its four linedefs marked
  ASSERT_EQ(w->highlight.kind, OBJ_SECTOR);
  w.MoveTo(50, 1);  // the vertex; the harness checks the marks after every move
  ASSERT_EQ(w->highlight.kind, OBJ_VERTEX);
  w.Send(LeaveEvent());
  EXPECT_EQ(w->highlight.kind, OBJ_NONE);

  // A highlight naming objects that are gone (past the arrays, even) is dropped safely.
  for (const MAPOBJREF stale : {MAPOBJREF{OBJ_VERTEX, 70000}, MAPOBJREF{OBJ_LINEDEF, -5},
                                MAPOBJREF{OBJ_THING, 70000}, MAPOBJREF{OBJ_SECTOR, 70000}}) {
    w->highlight = stale;
    w->mouseInWindow = true;
    EXPECT_TRUE(UpdateHighlight(*w, w.PixelX(220), w.PixelY(20)));
    EXPECT_EQ(w->highlight, (MAPOBJREF{OBJ_SECTOR, 0}));
    EXPECT_TRUE(test::WindowIsConsistent(*w));
    ClearHighlight(*w);
  }
}

// Snapping with a 16-unit grid, vertex snap distance 8 and line snap distance 6.
struct SnapRow {
  std::string name;
  float zoom;
  uint8_t flags;
  std::function<void(MAP&)> build;
  int32_t x, y;
  int32_t ex, ey;
};

class Snapping : public ::testing::TestWithParam<SnapRow> {};

TEST_P(Snapping, LandsWhereTheRulesSay) {
  const SnapRow& row = GetParam();
  MapPtr map = test::NewMap();
  row.build(*map);
  test::Window w(std::move(map));
  w->view.gridX = w->view.gridY = 16;
  w.SetView(-100, 100, row.zoom);
  int32_t x = row.x, y = row.y;
  RequiredSnapping(*w, row.flags, x, y);
  EXPECT_EQ(x, row.ex);
  EXPECT_EQ(y, row.ey);
}

void LoneVertex(MAP& map, int32_t x, int32_t y) { AddPoint(map, x, y); }
void FlatLine(MAP& map, int32_t y) { AddLine(map, AddPoint(map, -100, y), AddPoint(map, 100, y), -1); }

constexpr uint8_t kGrid = SNAP_GRID, kVertices = SNAP_VERTICES, kLines = SNAP_LINEDEFS;

INSTANTIATE_TEST_SUITE_P(
    Zoom1And2, Snapping,
    ::testing::Values(
        SnapRow{"GridAlone", 1, kGrid, [](MAP&) {}, 5, 3, 0, 0},
        SnapRow{"GridAloneRoundsToTheNearestPoint", 1, kGrid, [](MAP&) {}, 11, -6, 16, 0},
        // Vertex 2 units away, grid point 4: the vertex needs 4 > 2 + 8 / (3 zoom).
        SnapRow{"GridPointTooNearForTheVertexAtZoom1", 1, kGrid | kVertices, [](MAP& m) { LoneVertex(m, 4, 2); },
                4, 0, 0, 0},
        SnapRow{"VertexWinsOverTheGridAtZoom2", 2, kGrid | kVertices, [](MAP& m) { LoneVertex(m, 4, 2); }, 4, 0, 4,
                2},
        SnapRow{"VertexWinsOverAFarGridPoint", 1, kGrid | kVertices, [](MAP& m) { LoneVertex(m, 7, 9); }, 7, 7, 7,
                9},
        SnapRow{"VertexAloneWithinItsDistance", 1, kVertices, [](MAP& m) { LoneVertex(m, 4, 2); }, 4, -5, 4, 2},
        SnapRow{"VertexBeyondItsDistanceIsIgnored", 1, kVertices, [](MAP& m) { LoneVertex(m, 4, 10); }, 4, 0, 4, 0},
        SnapRow{"ADraggedVertexIsNotSnappedTo", 2, kGrid | kVertices,
                [](MAP& m) { m.vertices[AddPoint(m, 4, 2)].editflags = VEF_DRAGGING; }, 4, 0, 0, 0},
        // Line 1 unit away, grid point 3.16: the line needs 3.16 > 1 + 8 / (3 zoom).
        SnapRow{"GridPointTooNearForTheLineAtZoom1", 1, kGrid | kLines, [](MAP& m) { FlatLine(m, 2); }, 3, 1, 0, 0},
        SnapRow{"LineWinsOverTheGridAtZoom2", 2, kGrid | kLines, [](MAP& m) { FlatLine(m, 2); }, 3, 1, 3, 2},
        SnapRow{"LineAloneWithinItsDistance", 1, kLines, [](MAP& m) { FlatLine(m, 6); }, 3, 1, 3, 6},
        SnapRow{"LineBeyondItsDistanceIsIgnored", 1, kLines, [](MAP& m) { FlatLine(m, 8); }, 3, 1, 3, 1},
        SnapRow{"ASelectedLineIsNotSnappedTo", 2, kGrid | kLines,
                [](MAP& m) {
                  FlatLine(m, 2);
                  m.linedefs[0].selected = 1;
                },
                3, 1, 0, 0},
        SnapRow{"AVertexWinsBeforeALineIsTried", 2, kVertices | kLines,
                [](MAP& m) {
                  FlatLine(m, 1);
                  LoneVertex(m, 3, 5);
                },
                3, 3, 3, 5}),
    [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace tessaly
