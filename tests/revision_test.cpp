// The map's revision: every change through the engine, undo and redo bump it; queries
// do not; grids and drawings compare it rather than record counts.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/drawing.h"
#include "engine/editing.h"
#include "engine/mapobjgrid.h"
#include "engine/sectors.h"
#include "engine/stitching.h"
#include "engine/things.h"
#include "engine/undo.h"
#include "support/map_builder.h"
#include "support/map_check.h"
#include "wad/map.h"

namespace tessaly {
namespace {

using test::List;

// A named call on a map, used by the tables of changes and of queries. The name labels a failure
// through SCOPED_TRACE.
struct Operation {
  const char* what;
  std::function<void(MAP&)> run;
};

// The options passed to the drawing calls, holding one default sector setting. The caller owns the
// result and must keep it for as long as a drawing uses the raw pointer.
ConfigPtr Defaults() {
  ConfigPtr options = ConfigCreate();
  ConfigSetString(ConfigAddSubsection(options.get(), u"defaultsector"), u"tfloor", u"FLOOR");
  return options;
}

TEST(MapRevision, EveryChangeThroughTheEngineBumpsIt) {
  // Declared before the table because the drawing click captures it by reference.
  const ConfigPtr options = Defaults();
  const std::vector<Operation> changes = {
      {"adding a vertex", [](MAP& m) { AddVertex(m, 300, 300); }},
      {"adding a thing", [](MAP& m) { AddThing(m, 30, 30); }},
      {"adding a sector", [](MAP& m) { AddSector(m); }},
      {"deleting a linedef", [](MAP& m) { DeleteLinedef(m, 0); }},
      {"deleting a vertex", [](MAP& m) { DeleteVertex(m, 0); }},
      {"flipping a linedef", [](MAP& m) { FlipLinedef(m, 1); }},
      {"splitting a linedef", [](MAP& m) { BisectLinedef(m, 1); }},
      {"stitching two vertices", [](MAP& m) { StitchVertices(m, 4, 5); }},
      {"moving vertices",
       [](MAP& m) {
         int32_t dx = 8, dy = 0;
         MoveDraggedObjects(m, List({4, 5}), List({}), dx, dy);
       }},
      {"making a wall one-sided", [](MAP& m) { MakeSelectedLinesSingleSided(m, List({2})); }},
      {"joining the rooms",
       [](MAP& m) {
         JoinSelectedSectors(m, List({0, 1}), false);
       }},
      {"merging identical sectors", [](MAP& m) { MergeIdenticalSectors(m, false); }},
      {"correcting sector references",
       [](MAP& m) {
         // Both calls run between the two readings of the revision, so the test shows that the
         // pair bumps it, not which of them does.
         LabelSelectedLinesRS(m);
         CorrectRSSectorReferences(m);
       }},
      {"refreshing thing fields", [](MAP& m) { SetAllThingPropertiesFromType(&m, nullptr); }},
      {"propagating a sector",
       [](MAP& m) {
         const LDLOOKUP table = BuildLDLookupTable(m, 1);
         PropagateNewSector(m, table, 0, 0, 1);
       }},
      {"a drawing click",
       [&](MAP& m) {
         // The whole drawing counts as one operation here: beginning it, one click without
         // autostitch, and ending it.
         DRAWOP op;
         BeginDrawOperation(op, m, {});
         DrawToNewVertex(m, op, options.get(), 32, 32, false);
         EndDrawOperation(m, op, options.get(), "");
       }},
  };
  // Each operation gets a fresh map, so the indices in the table keep their meaning and no change
  // depends on an earlier one.
  for (const Operation& op : changes) {
    SCOPED_TRACE(op.what);
    MapPtr map = test::NewMap();
    test::AddTwoRooms(*map, 64);
    // Set before the revision is read, so the selection itself is not part of what is measured.
    map->linedefs[2].selected = 1;
    const uint64_t before = map->revision;
    op.run(*map);
    // Only a rise is required, not a step of one, since one operation may make several changes.
    EXPECT_GT(map->revision, before);
  }
}

// These calls may write search marks into the map's records, but must not count as changes. If
// they did, a grid would go out of date merely because the map was looked at.
TEST(MapRevision, QueriesAndTheirSearchMarksLeaveItAlone) {
  const std::vector<Operation> queries = {
      {"nearest vertex", [](MAP& m) { NearestVertex(m, nullptr, 10, 10, nullptr); }},
      {"a grid", [](MAP& m) { MogPtr grid = CreateLinedefMOG(m); }},
      {"the sector beside a side", [](MAP& m) { FindLineSideSector(m, 2, 1); }},
      {"a loop trace",
       [](MAP& m) {
         const LDLOOKUP table = BuildLDLookupTable(m, 1);
         DYNAMICINTARRAY lines;
         FindLoopFromLine(m, 0, 0, 0, 0, -1, lines, nullptr, table);
       }},
      {"the map's box",
       [](MAP& m) {
         MAPRECT box;
         GetMapRect(m, box);
       }},
  };
  for (const Operation& op : queries) {
    SCOPED_TRACE(op.what);
    MapPtr map = test::NewMap();
    test::AddTwoRooms(*map, 64);
    const uint64_t before = map->revision;
    op.run(*map);
    EXPECT_EQ(map->revision, before);
  }
}

// Undo brings back the old contents but not the old revision. If the number went back too, a grid
// made before the undo could pass for current.
TEST(MapRevision, UndoAndRedoBumpIt) {
  MapPtr map = test::NewMap();
  test::AddTwoRooms(*map, 64);
  UNDOSTATE state;
  state.map = map.get();
  CreateUndo(state, 1);
  AddVertex(*map, 500, 500);
  // Read again after the edit, and once more before the redo, so that each comparison measures a
  // single step.
  uint64_t before = map->revision;
  ASSERT_TRUE(PerformUndo(state));
  EXPECT_GT(map->revision, before);
  before = map->revision;
  ASSERT_TRUE(PerformRedo(state));
  EXPECT_GT(map->revision, before);
}

// Moving vertex 0 leaves every record count as it was, so only the revision can show that the grid
// is out of date.
TEST(MapRevision, AGridIsCurrentUntilTheMapChanges) {
  MapPtr map = test::NewMap();
  test::AddTwoRooms(*map, 64);
  MogPtr grid = CreateVertexMOG(*map);
  EXPECT_TRUE(MOGIsCurrent(*grid, *map));
  int32_t dx = 16, dy = 16;
  ASSERT_TRUE(MoveDraggedObjects(*map, List({0}), List({}), dx, dy));
  EXPECT_FALSE(MOGIsCurrent(*grid, *map)) << "the counts are the same, the positions are not";
  // The same grid counts as current again at the map's new revision, without being created anew.
  MarkMOGCurrent(*grid, *map);
  EXPECT_TRUE(MOGIsCurrent(*grid, *map));
}

TEST(MapRevision, ADrawingKeepsItsOwnGridsAcrossItsClicks) {
  MapPtr map = test::NewMap();
  test::AddTwoRooms(*map, 64);
  const ConfigPtr options = Defaults();
  DRAWOP op;
  BeginDrawOperation(op, *map, {});
  // Kept to compare identity: a rebuilt grid would be another object, even with equal contents.
  const MOG* vertexGrid = op.vertexGrid.get();
  const MOG* linedefGrid = op.linedefGrid.get();
  for (const test::Point& p : std::vector<test::Point>{{200, 32}, {200, 48}, {220, 48}}) {
    ASSERT_EQ(DrawToNewVertex(*map, op, options.get(), p.x, p.y, true), 1);
    EXPECT_EQ(op.vertexGrid.get(), vertexGrid) << "a click extends its grids; it does not rebuild them";
    EXPECT_EQ(op.linedefGrid.get(), linedefGrid);
    // The click has just changed the map, so the drawing must also bring its grid up to the new
    // revision, or the next click would find it out of date.
    EXPECT_TRUE(MOGIsCurrent(*op.vertexGrid, *map));
  }
  EndDrawOperation(*map, op, options.get(), "");
}

// An undo that restores every count but puts a vertex back where it was: the drawing's
// grids still hold the moved position. The next click must see the vertex where it is.
TEST(MapRevision, UndoThatKeepsTheCountsButMovesVerticesLeavesNoStaleGrid) {
  MapPtr map = test::NewMap();
  test::AddTwoRooms(*map, 64);
  const ConfigPtr options = Defaults();
  UNDOSTATE state;
  state.map = map.get();
  // Taken before the move, so that the undo below puts vertex 5 back at 128 rather than at 96.
  CreateUndo(state, 1);  // vertex 5 at (128, 0)
  int32_t dx = -32, dy = 0;
  ASSERT_TRUE(MoveDraggedObjects(*map, List({5}), List({}), dx, dy));  // now (96, 0)

  DRAWOP op;
  BeginDrawOperation(op, *map, {});  // the grids hold vertex 5 at (96, 0)
  ASSERT_EQ(DrawToNewVertex(*map, op, options.get(), 200, 32, true), 1);
  ASSERT_TRUE(PerformUndo(state));  // vertex 5 back at (128, 0); no count changed
  // Confirms the setup: the vertex has moved back while the drawing is still open.
  ASSERT_EQ(map->vertices[5].x, 128);
  // Counted after the undo, so the last comparison covers only the click that follows.
  const int32_t vertices = map->iVertices;

  // A click on (128, 0) with autostitch reuses vertex 5, it does not add a second one there.
  DrawToNewVertex(*map, op, options.get(), 128, 0, true);
  EXPECT_FALSE(op.refused);
  // A grid still holding vertex 5 at (96, 0) would find nothing at (128, 0), and the click would
  // put a new vertex on top of the old one.
  EXPECT_EQ(op.vertices.back(), 5);
  EXPECT_EQ(map->iVertices, vertices) << "no vertex added on top of vertex 5";
  EndDrawOperation(*map, op, options.get(), "");
  EXPECT_TRUE(test::MapIsConsistent(*map));
}

}  // namespace
}  // namespace tessaly
