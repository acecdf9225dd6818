/*
 * Checks that a window's ordered selection lists can be brought back in step with the selected
 * marks held in the map. The first test sets the marks and some stale lists by hand; the second
 * lets undo and redo change the marks. Each then rebuilds and compares the lists with what the map
 * marks.
 */
#include "engine/selection.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/editing.h"
#include "engine/undo.h"
#include "support/map_builder.h"

namespace tessaly {
namespace {

using Items = std::vector<int32_t>;

TEST(RebuildSelectionFromMarks, KeepsTheOrderOfWhatIsStillMarkedAndAddsTheRestInIndexOrder) {
  MapPtr map = test::NewMap();
  test::AddTwoRooms(*map, 64);
  for (int32_t v : {0, 3, 5}) map->vertices[v].selected = 1;
  map->linedefs[6].selected = map->linedefs[1].selected = 1;
  map->sectors[1].selected = 1;
  SELECTION_SET selection;
  selection.vertices.items = {5, 4, 99, 5, -1};  // 4 lost its mark; 99 and -1 do not exist
  selection.linedefs.items = {6};
  selection.things.items = {0};  // no things at all

  EXPECT_TRUE(RebuildSelectionFromMarks(*map, selection));
  // Vertex 5 is marked and already listed, so it keeps its place and its repeat is dropped. Marked
  // vertices 0 and 3 were not listed and follow in index order.
  EXPECT_EQ(selection.vertices.items, (Items{5, 0, 3}));
  EXPECT_EQ(selection.linedefs.items, (Items{6, 1}));
  EXPECT_EQ(selection.sectors.items, Items{1});
  EXPECT_EQ(selection.things.items, Items{});
  EXPECT_FALSE(RebuildSelectionFromMarks(*map, selection)) << "already in step";
}

TEST(RebuildSelectionFromMarks, AfterAnUndoTheListsNameWhatTheRestoredMapSelects) {
  MapPtr map = test::NewMap();
  test::AddTwoRooms(*map, 64);
  SELECTION_SET selection;
  UNDOSTATE state;
  state.map = map.get();
  map->vertices[2].selected = 1;
  AddToSelectionList(selection.vertices, 2);
  CreateUndo(state, 1);

  // The action: select the last vertex, then delete vertex 0 (renumbering the others).
  map->vertices[5].selected = 1;
  AddToSelectionList(selection.vertices, 5);
  ASSERT_TRUE(DeleteVertex(*map, 0));
  selection.vertices.items = {1, 4};  // the window's lists follow the renumbering
  ASSERT_TRUE(PerformUndo(state));
  ASSERT_TRUE(state.selectionMustBeRebuilt);

  // The undo restored the map's marks but left the lists at {1, 4}, which are indices of the
  // renumbered map. Neither is marked now, so both go and vertex 2 is added.
  RebuildSelectionFromMarks(*map, selection);
  EXPECT_EQ(selection.vertices.items, Items{2}) << "vertex 2 as before the action";
  ASSERT_TRUE(PerformRedo(state));  // a redo deselects everything
  RebuildSelectionFromMarks(*map, selection);
  EXPECT_EQ(selection.vertices.items, Items{});
}

}  // namespace
}  // namespace tessaly
