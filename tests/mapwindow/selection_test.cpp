// Selection rules and modes on two adjacent squares:
//
//   v1 (0,64) --1-- v2 (64,64) --4-- v4 (128,64)
//      |              |                 |
//      0      a       2       b         5        a = sector 0, b = sector 1; linedef 2 is
//      |              |                 |        the shared wall (front a, back b)
//   v0 (0,0)  --3-- v3 (64,0)  --6-- v5 (128,0)
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/editing.h"
#include "engine/find.h"
#include "mapwindow/mapwin_selection.h"
#include "mapwindow/window_harness.h"

namespace tessaly {
namespace {

using Items = std::vector<int32_t>;

// One row of the table: `act` runs in `mode` on a fresh copy of the two squares, then the four
// lists are compared with the selection. The comparison is of whole vectors, so the order of the
// indices counts as well as their presence.
struct SelectionCase {
  std::string name;
  int32_t mode;
  std::function<void(MAPWINDATA&)> act;
  Items sectors, linedefs, vertices, things;
};

// Adds one linedef at a time, in the order given, so a sector can join the selection as soon as
// its last linedef arrives. Repeated indices are passed on as they are.
void Lines(MAPWINDATA& w, const Items& lines) {
  for (int32_t l : lines) AddObjectToSelection(w, OBJ_LINEDEF, l);
}

// Built on the first call and then shared, so the instantiation below does not depend on the order
// in which globals are initialised. Each name becomes part of a test name and has to be unique.
const std::vector<SelectionCase>& Cases() {
  static const std::vector<SelectionCase> cases = {
      {"OneLinedefOfASquareSelectsNoSector", EM_LINES, [](MAPWINDATA& w) { Lines(w, {0}); }, {}, {0}, {}, {}},
      {"AllFourLinedefsSelectTheSector",
       EM_LINES,
       [](MAPWINDATA& w) {
         // The fourth add completes sector 0. Sector 1 stays out although linedef 2 borders it
         // too, because 4, 5 and 6 are missing.
         Lines(w, {0, 1, 2, 3});
       },
       {0},
       {0, 1, 2, 3},
       {},
       {}},
      {"RemovingOneLinedefOfASelectedSectorDeselectsOnlyTheSector",
       EM_SECTORS,
       [](MAPWINDATA& w) {
         // Adding the sector brings in linedefs 0 to 3; taking out 1 leaves the sector incomplete,
         // so it goes while 0, 2 and 3 stay.
         AddObjectToSelection(w, OBJ_SECTOR, 0);
         RemoveObjectFromSelection(w, OBJ_LINEDEF, 1);
       },
       {},
       {0, 2, 3},
       {},
       {}},
      {"RemovingASectorKeepsTheLinedefsItSharesWithASelectedSector",
       EM_SECTORS,
       [](MAPWINDATA& w) {
         AddObjectToSelection(w, OBJ_SECTOR, 0);
         AddObjectToSelection(w, OBJ_SECTOR, 1);  // the shared wall is listed once
         // Linedefs 0, 1 and 3 go with sector 0, but 2 stays because sector 1 still needs it.
         RemoveObjectFromSelection(w, OBJ_SECTOR, 0);
       },
       {1},
       {2, 4, 5, 6},
       {},
       {}},
      {"LinesToVerticesSelectsTheFourVerticesOnly",
       EM_LINES,
       [](MAPWINDATA& w) {
         Lines(w, {0, 1, 2, 3});
         // The four linedefs become their end points v0 to v3, and the linedef and sector lists
         // end up empty.
         ChangeMode(w, EM_VERTICES);
       },
       {},
       {},
       {0, 1, 2, 3},
       {}},
      {"VerticesToSectorsSelectsTheLinedefsAndTheSector",
       EM_VERTICES,
       [](MAPWINDATA& w) {
         for (int32_t v : {0, 1, 2, 3}) AddObjectToSelection(w, OBJ_VERTEX, v);
         // A linedef is taken when both its ends are selected. Linedefs 4 and 6 each have only one
         // end among v0 to v3, so sector 1 is not selected.
         ChangeMode(w, EM_SECTORS);
       },
       {0},
       {0, 1, 2, 3},
       {},
       {}},
      {"AVertexPairOnAWallOfUnselectedSectorsLeavesItsLinedefOut",
       EM_VERTICES,
       [](MAPWINDATA& w) {
         AddObjectToSelection(w, OBJ_VERTEX, 2);
         AddObjectToSelection(w, OBJ_VERTEX, 3);
         // Both ends of linedef 2 are selected, but neither sector beside it is complete, so the
         // change of mode leaves nothing selected.
         ChangeMode(w, EM_SECTORS);
       },
       {},
       {},
       {},
       {}},
      {"SelectingAnObjectAgainKeepsItsPlace",
       EM_LINES,
       [](MAPWINDATA& w) {
         Lines(w, {1, 4});
         // The second add must not move 1 behind 4.
         AddObjectToSelection(w, OBJ_LINEDEF, 1);
         AddObjectToSelection(w, OBJ_VERTEX, 0);  // not this mode's kind, but listed once
         AddObjectToSelection(w, OBJ_VERTEX, 0);
       },
       {},
       {1, 4},
       {0},
       {}},
      {"LinedefsFromVerticesTwiceListEachOnce",
       EM_ANY,
       [](MAPWINDATA& w) {
         // These vertices hold both ends of linedefs 1 (v1, v2) and 4 (v2, v4). Linedef 1 is
         // already listed before the first call, and the second call finds both listed.
         for (int32_t v : {1, 2, 4}) AddObjectToSelection(w, OBJ_VERTEX, v);
         AddObjectToSelection(w, OBJ_LINEDEF, 1);
         SelectLinesFromVertices(w);
         SelectLinesFromVertices(w);
       },
       {},
       {1, 4},
       {1, 2, 4},
       {}},
      {"VerticesModeListsASharedVertexOnce",
       EM_ANY,
       [](MAPWINDATA& w) {
         // v2 is listed first and is also an end of all three linedefs, so the conversion appends
         // only the other ends: 1, 3 and 4.
         AddObjectToSelection(w, OBJ_VERTEX, 2);
         Lines(w, {1, 2, 4});
         ChangeMode(w, EM_VERTICES);
       },
       {},
       {},
       {2, 1, 3, 4},
       {}},
      {"RemovingALinedefLeavesNoCopy",
       EM_LINES,
       [](MAPWINDATA& w) {
         Lines(w, {5, 5, 5});
         RemoveObjectFromSelection(w, OBJ_LINEDEF, 5);
       },
       {},
       {},
       {},
       {}},
      {"ExtSetSelectionSkipsIndicesOutsideTheMap",
       EM_THINGS,
       [](MAPWINDATA& w) {
         // 99 and -1 are dropped, while 5 and 2 keep the order given. The object type comes from
         // the argument, not from the current Things mode.
         ExtSetSelection(w, {5, 99, -1, 2}, OBJ_LINEDEF);
       },
       {},
       {5, 2},
       {},
       {}},
      {"FindWithinTheSelectionKeepsOnlyMatches",
       EM_LINES,
       [](MAPWINDATA& w) {
         // Sector 0 brings in linedefs 0 to 3, of which only 0 and 1 match. Dropping 2 and 3 also
         // deselects the sector.
         w.map->linedefs[0].tag = w.map->linedefs[1].tag = 7;
         AddObjectToSelection(w, OBJ_SECTOR, 0);
         EXPECT_EQ(FindReplaceInt(w, FF_LINEDEFTAG, FC_EQUAL, 7, 0, true, FRM_SELECT), 2);
       },
       {},
       {0, 1},
       {},
       {}},
      {"FindOverTheMapSelectsEachMatchOnce",
       EM_LINES,
       [](MAPWINDATA& w) {
         for (int32_t l : {2, 4, 5, 6}) w.map->linedefs[l].tag = 3;
         // Linedef 5 keeps its first place and still counts among the four matches. With 2, 4 and
         // 6 added, sector 1 is complete and joins the selection.
         AddObjectToSelection(w, OBJ_LINEDEF, 5);
         EXPECT_EQ(FindReplaceInt(w, FF_LINEDEFTAG, FC_EQUAL, 3, 0, false, FRM_SELECT), 4);
       },
       {1},
       {5, 2, 4, 6},
       {},
       {}},
      {"FindAndReplaceWithinTheSelection",
       EM_LINES,
       [](MAPWINDATA& w) {
         Lines(w, {0, 1});
         // Linedef 2 also has tag 0 but is not selected, so it must keep that tag.
         EXPECT_EQ(FindReplaceInt(w, FF_LINEDEFTAG, FC_EQUAL, 0, 9, true, FRM_SELECT | FRM_REPLACE), 2);
         EXPECT_EQ(w.map->linedefs[0].tag, 9);
         EXPECT_EQ(w.map->linedefs[2].tag, 0);
       },
       {},
       {0, 1},
       {},
       {}},
  };
  return cases;
}

class SelectionRules : public ::testing::TestWithParam<SelectionCase> {};

TEST_P(SelectionRules, ListsFollowTheRules) {
  const SelectionCase& c = GetParam();
  test::TwoRoomsFixture f;
  test::Window w(std::move(f.map));
  // The mode is set directly, so no conversion by `ChangeMode` runs before the case's own action.
  w->editMode = w->previousMode = c.mode;
  c.act(*w);
  EXPECT_TRUE(test::WindowIsConsistent(*w));
  EXPECT_EQ(w->selection.sectors.items, c.sectors);
  EXPECT_EQ(w->selection.linedefs.items, c.linedefs);
  EXPECT_EQ(w->selection.vertices.items, c.vertices);
  EXPECT_EQ(w->selection.things.items, c.things);
}

INSTANTIATE_TEST_SUITE_P(TwoSquares, SelectionRules, ::testing::ValuesIn(Cases()),
                         [](const auto& info) { return info.param.name; });

// Both sectors use linedef 2. If it were listed twice, the second flip would undo the first and
// its ends would look untouched.
TEST(Selection, FlippingTheLinedefsOfTwoSectorsFlipsTheSharedWallOnce) {
  test::TwoRoomsFixture f;
  test::Window w(std::move(f.map));
  w->editMode = EM_SECTORS;
  AddObjectToSelection(*w, OBJ_SECTOR, 0);
  AddObjectToSelection(*w, OBJ_SECTOR, 1);
  const LINEDEF before = w.map().linedefs[2];
  FlipSelectedLinedefs(w.map(), w->selection.linedefs);
  EXPECT_EQ(w.map().linedefs[2].v1, before.v2);
  EXPECT_EQ(w.map().linedefs[2].v2, before.v1);
}

TEST(Selection, MoveModeTwiceReturnsToThePreviousMode) {
  test::TwoRoomsFixture f;
  test::Window w(std::move(f.map));
  ChangeMode(*w, EM_LINES);
  ChangeMode(*w, EM_MOVE);
  EXPECT_EQ(w->editMode, EM_MOVE);
  EXPECT_EQ(w->cursor, MapCursor::Move);
  ChangeMode(*w, EM_MOVE);
  EXPECT_EQ(w->editMode, EM_LINES);
  EXPECT_EQ(w->cursor, MapCursor::Arrow);
  // Each menu ID must survive the trip to a mode and back, so no two of these may share a mode.
  for (int id : {40017, 40054, 40018, 40019, 40020, 40021})
    EXPECT_EQ(MenuIDFromEditMode(EditModeFromMenuID(id)), id);
  EXPECT_EQ(EditModeFromMenuID(12345), EM_ANY);
}

// The linedefs contribute v5, v3, v2 and v4, two of which are already selected; the result is in
// ascending order, whatever the order of selection.
TEST(Selection, TheAuxiliarySelectionListsEachVertexOnceAndFallsBackToItsCentre) {
  test::TwoRoomsFixture f;
  test::Window w(std::move(f.map));
  AddObjectToSelection(*w, OBJ_VERTEX, 4);
  AddObjectToSelection(*w, OBJ_VERTEX, 3);
  AddObjectToSelection(*w, OBJ_LINEDEF, 6);  // v5 -> v3
  AddObjectToSelection(*w, OBJ_LINEDEF, 4);  // v2 -> v4
  CreateAuxiliarySelection(*w);
  EXPECT_EQ(w->aux.vertices.items, (Items{2, 3, 4, 5}));
  int32_t x = -1, y = -1;
  GetAuxFixedPoint(*w, 1, x, y);  // no things: the centre of the box (64..128, 0..64)
  EXPECT_EQ(x, 96);
  EXPECT_EQ(y, 32);
  // Point 2 gives the position of v2, the first vertex listed, and not the centre (96, 32).
  GetAuxFixedPoint(*w, 2, x, y);
  EXPECT_EQ(x, 64);
  EXPECT_EQ(y, 64);
  CleanAuxiliarySelection(*w);
  GetAuxFixedPoint(*w, 2, x, y);  // nothing at all: the centre of the empty box
  EXPECT_EQ(x, 0);
  EXPECT_EQ(y, 0);
}

TEST(Selection, DamagedReferencesAreNotFollowed) {
  test::TwoRoomsFixture f;
  MAP& map = *f.map;
  // The map is damaged before the window takes it over, so every selection call below meets the
  // bad indices.
  map.linedefs[3].s1 = static_cast<uint16_t>(map.iSidedefs + 5);  // a sidedef that does not exist
  map.sidedefs[map.linedefs[1].s1].sector = 999;                  // a sector that does not exist
  test::Window w(std::move(f.map));
  w->editMode = EM_LINES;
  // Sector 0 still becomes selected, although linedefs 1 and 3 no longer lead to it from their
  // front sides.
  Lines(*w, {0, 1, 2, 3});
  AddObjectToSelection(*w, OBJ_SECTOR, 999);
  RemoveObjectFromSelection(*w, OBJ_SECTOR, 999);
  EXPECT_EQ(w->selection.linedefs.items, (Items{0, 1, 2, 3}));
  // Sector 1 adds 4, 5 and 6 and shares 2. Removing it takes away only those three, since the
  // selected sector 0 still holds 2.
  AddObjectToSelection(*w, OBJ_SECTOR, 1);
  RemoveObjectFromSelection(*w, OBJ_SECTOR, 1);
  EXPECT_EQ(w->selection.linedefs.items, (Items{0, 1, 2, 3}));
  EXPECT_EQ(w->selection.sectors.items, Items{0});
}

// True in a row means that the list must be empty afterwards. Sectors share the flag of the
// linedefs, and Move mode clears nothing.
TEST(Selection, DeselectAllClearsWhatTheModeShows) {
  struct Row {
    int32_t mode;
    bool lines, vertices, things;
  };
  for (const Row& row : {Row{EM_ANY, true, true, true}, Row{EM_LINES, true, false, false},
                         Row{EM_SECTORS, true, false, false}, Row{EM_VERTICES, false, true, false},
                         Row{EM_THINGS, false, false, true}, Row{EM_MOVE, false, false, false}}) {
    SCOPED_TRACE(row.mode);
    test::TwoRoomsFixture f;
    AddThing(*f.map, 10, 10);
    test::Window w(std::move(f.map));
    AddObjectToSelection(*w, OBJ_SECTOR, 0);
    AddObjectToSelection(*w, OBJ_VERTEX, 5);
    AddObjectToSelection(*w, OBJ_THING, 0);
    // Set directly after the selection is filled: `ChangeMode` would convert the lists before
    // `DeselectAll` sees them.
    w->editMode = row.mode;
    DeselectAll(*w);
    EXPECT_TRUE(test::WindowIsConsistent(*w));
    EXPECT_EQ(w->selection.linedefs.items.empty(), row.lines);
    EXPECT_EQ(w->selection.sectors.items.empty(), row.lines);
    EXPECT_EQ(w->selection.vertices.items.empty(), row.vertices);
    EXPECT_EQ(w->selection.things.items.empty(), row.things);
  }
}

}  // namespace
}  // namespace tessaly
