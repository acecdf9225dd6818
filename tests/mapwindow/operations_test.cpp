// The operation state machine driven by events on two adjacent rooms (selection_test.cpp
// has the sketch): after each event the operation, the undo stack's top caption and whether
// there is something to redo, with the window's invariants checked by the harness.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/prefab.h"
#include "mapwindow/mapwin_mouse.h"
#include "mapwindow/mapwin_selection.h"
#include "mapwindow/window_harness.h"
#include "support/map_check.h"
#include "support/sector_check.h"

namespace tessaly {
namespace {

// Stored virtual-key codes of the keys the tests press.
constexpr int32_t kVkBack = 8, kVkSpace = 32, kVkInsert = 45, kVkUp = 38;
constexpr KeyModifiers kCtrl{.ctrl = true}, kShift{.shift = true};

// The Undo command as the menu runs it: the operation cancelled, the top frame restored.
void Undo(test::Window& w) {
  // The operation has to be cancelled first: a drag or a drawing under way has its own frame on
  // the stack, and PerformUndo would otherwise take that one. AfterRecordsRestored then brings the
  // window in line with the map's restored records.
  CancelCurrentOperation(*w);
  ASSERT_TRUE(PerformUndo(w->undo));
  AfterRecordsRestored(*w);
  EXPECT_TRUE(test::WindowIsConsistent(*w));
}

// One event and the state expected right after it. An operation can push its frame before it is
// finished, so label may be set while the operation still runs and be 0 again at its end.
struct Step {
  std::string what;
  std::function<void(test::Window&)> act;
  int32_t operation;
  int label;  // the undo stack's top caption, 0 without a stack
  bool redo;  // a redo stack exists
};

// A named run of steps on a fresh window. setup and after may be null; the test body checks both
// before calling them.
struct Sequence {
  std::string name;
  std::function<void(test::Window&)> setup;
  std::vector<Step> steps;
  std::function<void(test::Window&)> after;
};

// The buttons are those held during the move. Leaving them at 0 in the middle of a drag is itself
// a case: the window takes it as a release it did not see.
auto Move(double x, double y, uint32_t buttons = 0) {
  return [=](test::Window& w) { w.MoveTo(x, y, buttons); };
}
// Moves there first with no button held, so the highlight is up to date when the press arrives and
// the press acts on the object at that point.
auto Press(double x, double y, uint32_t button = MBUTTON_LEFT, KeyModifiers m = {}) {
  return [=](test::Window& w) {
    w.MoveTo(x, y, 0);
    w.Send(PressEvent(button, w.PixelX(x), w.PixelY(y), m));
  };
}
auto Release(double x, double y, uint32_t button = MBUTTON_LEFT) {
  return [=](test::Window& w) { w.Send(ReleaseEvent(button, w.PixelX(x), w.PixelY(y))); };
}
auto Click(double x, double y) {
  return [=](test::Window& w) { w.Click(x, y); };
}
// A full click followed by the double-click event, whose release is deliberately not sent. The
// button is thus still down after this step, and a drawing gets its first vertex from the Release
// step that follows.
auto DoubleClickAt(double x, double y, KeyModifiers m = {}) {
  return [=](test::Window& w) {
    w.Click(x, y, MBUTTON_LEFT, m);
    w.Send(DoubleClickEvent(MBUTTON_LEFT, w.PixelX(x), w.PixelY(y), m));
  };
}
auto Key(int32_t key, KeyModifiers m = {}) {
  return [=](test::Window& w) { w.Key(key, m); };
}
// Calls the cancelling function directly instead of sending a key, so these sequences do not
// depend on a key binding.
auto Escape() {
  return [](test::Window& w) { CancelCurrentOperation(*w); };
}

// Linedef 1 is the wall from (0,64) to (64,64) and ends at vertices 1 and 2, whose y the drag
// sequences check.
void SelectTopWall(test::Window& w) { AddObjectToSelection(*w, OBJ_LINEDEF, 1); }

// Built once and kept for the whole run. The labels are caption numbers: a drag leaves 50, a
// drawing starts with 52, and each further vertex puts 332 on top until the drawing ends and 52 is
// left.
const std::vector<Sequence>& Sequences() {
  static const std::vector<Sequence> sequences = {
      {"AClickSelectsWhatIsUnderTheMouse",
       nullptr,
       {{"hover the top wall", Move(32, 64), OP_NONE, 0, false},
        {"press", Press(32, 64), OP_PREDRAG, 0, false},
        {"release", Release(32, 64), OP_NONE, 0, false}},
       [](test::Window& w) { EXPECT_EQ(w->selection.linedefs.items, std::vector<int32_t>{1}); }},
      {"AClickOnEmptySpaceDeselects",
       SelectTopWall,
       {{"press in empty space", Press(32, 150), OP_PREDRAG, 0, false},
        {"release", Release(32, 150), OP_NONE, 0, false}},
       [](test::Window& w) { EXPECT_EQ(SelectionCount(*w), 0); }},
      {"ADragMovesTheObjectAndLeavesOneDragFrame",
       nullptr,
       {{"press on the top wall", Press(32, 64), OP_PREDRAG, 0, false},
        {"move past the threshold", Move(32, 72, MBUTTON_LEFT), OP_DRAG, 50, false},
        {"move on", Move(32, 96, MBUTTON_LEFT), OP_DRAG, 50, false},
        {"release", Release(32, 96), OP_NONE, 50, false}},
       [](test::Window& w) {
         // The mouse went from y 64 to 96, one whole step of the 32-unit grid, so both ends of the
         // wall land on 96. The sequence after this one moves 4 units, which the grid holds at 64,
         // and its frame is taken away on release.
         EXPECT_EQ(w.map().vertices[1].y, 96);
         EXPECT_EQ(w.map().vertices[2].y, 96);
         EXPECT_TRUE(w->modified);
         EXPECT_EQ(SelectionCount(*w), 0);  // an unselected object is selected for the drag only
         EXPECT_TRUE(test::SectorsAreConsistent(w.map()));
       }},
      {"ADragThatMovesNothingLeavesNoFrame",
       nullptr,
       {{"press", Press(32, 64), OP_PREDRAG, 0, false},
        {"move a few pixels, held by the grid", Move(32, 68, MBUTTON_LEFT), OP_DRAG, 50, false},
        {"release", Release(32, 68), OP_NONE, 0, false}},
       [](test::Window& w) { EXPECT_FALSE(w->modified); }},
      {"DrawingASquareLeavesOneDrawFrame",
       nullptr,
       {{"double-click on empty space", DoubleClickAt(192, 128), OP_INSERT, 0, false},
        {"release places the first vertex", Release(192, 128), OP_DRAW, 52, false},
        {"second vertex", Click(256, 128), OP_DRAW, 332, false},
        {"third vertex", Click(256, 64), OP_DRAW, 332, false},
        {"fourth vertex", Click(192, 64), OP_DRAW, 332, false},
        {"back to the first closes it", Click(192, 128), OP_NONE, 52, false}},
       [](test::Window& w) {
         EXPECT_EQ(w.map().iSectors, 3);
         // While drawing, each vertex has a frame of its own so that it can be taken back singly.
         // Finishing joins them, and one Undo then removes the whole square.
         EXPECT_TRUE(UndoStackHasOnlyOneFrame(*w->undo.undo));
         EXPECT_TRUE(test::SectorsAreConsistent(w.map(), {2}));
       }},
      {"BacktrackAfterTheFirstVertexBeeps",
       nullptr,
       {{"double-click", DoubleClickAt(192, 128), OP_INSERT, 0, false},
        {"first vertex", Release(192, 128), OP_DRAW, 52, false},
        {"backtrack", Key(kVkBack), OP_DRAW, 52, false}},
       [](test::Window& w) { EXPECT_EQ(w.log.beeps, 1); }},
      {"BacktrackTakesBackTheLastVertex",
       nullptr,
       {{"double-click", DoubleClickAt(192, 128), OP_INSERT, 0, false},
        {"first vertex", Release(192, 128), OP_DRAW, 52, false},
        {"second vertex", Click(256, 128), OP_DRAW, 332, false},
        {"backtrack", Key(kVkBack), OP_DRAW, 52, false},
        {"another second vertex", Click(256, 64), OP_DRAW, 332, false},
        {"finish with a right press", Press(256, 64, MBUTTON_RIGHT), OP_NONE, 52, false}},
       [](test::Window& w) {
         // The fixture has 6 vertices and 7 linedefs. Two vertices and one line remain of the
         // drawing, so 8 and 8; the vertex at (256,128) and its line went with the backtrack.
         EXPECT_EQ(w.map().iVertices, 8);
         EXPECT_EQ(w.map().iLinedefs, 8);
         EXPECT_EQ(w.log.beeps, 0);
       }},
      {"CancellingADrawingRemovesItAndKeepsTheRedoStack",
       [](test::Window& w) {
         // A drag that is undone leaves something to redo. The steps then show that starting a
         // drawing does not discard it, so a cancelled drawing costs the person nothing.
         w.DragFromTo(32, 64, 32, 96);
         Undo(w);
       },
       {{"double-click", DoubleClickAt(192, 128), OP_INSERT, 0, true},
        {"first vertex", Release(192, 128), OP_DRAW, 52, true},
        {"second vertex", Click(256, 128), OP_DRAW, 332, true},
        {"cancel", Escape(), OP_NONE, 0, true}},
       [](test::Window& w) {
         // Back to the fixture's own counts: cancelling removed both vertices and the line between
         // them.
         EXPECT_EQ(w.map().iVertices, 6);
         EXPECT_EQ(w.map().iLinedefs, 7);
       }},
      {"AFinishedDrawingClearsTheRedoStack",
       [](test::Window& w) {
         // The same start as the cancelled drawing, but here the last step expects redo to be
         // gone: the redo stack is given up when the drawing is finished, not when it begins.
         w.DragFromTo(32, 64, 32, 96);
         Undo(w);
       },
       {{"drawsector key", Key(kVkInsert), OP_INSERT, 0, true},
        {"first vertex", Click(192, 128), OP_DRAW, 52, true},
        {"second vertex", Click(256, 128), OP_DRAW, 332, true},
        {"double-click finishes", DoubleClickAt(256, 64), OP_NONE, 52, false}},
       nullptr},
      {"ARectangleIsDrawnFromTwoCorners",
       nullptr,
       {{"shift double-click", DoubleClickAt(192, 128, kShift), OP_INSERT, 0, false},
        {"first corner", Release(192, 128), OP_DRAW, 52, false},
        {"far corner", Click(256, 64), OP_NONE, 52, false}},
       [](test::Window& w) {
         EXPECT_EQ(w.map().iSectors, 3);
         // Four new lines on top of the fixture's 7. The two clicks are opposite corners, and the
         // other two corners are worked out from them.
         EXPECT_EQ(w.map().iLinedefs, 11);
         EXPECT_TRUE(test::SectorsAreConsistent(w.map(), {2}));
       }},
      {"ARightClickOnAnUnselectedLinedefSelectsItForTheMenuOnly",
       [](test::Window& w) { ChangeMode(*w, EM_LINES); },
       {{"right press on the top wall", Press(32, 64, MBUTTON_RIGHT), OP_PREDRAG, 0, false},
        {"right release opens the menu", Release(32, 64, MBUTTON_RIGHT), OP_NONE, 0, false}},
       [](test::Window& w) {
         // The selection is recorded at the moment the menu opens, when it has to hold the wall.
         // By the time the release has been handled the menu is over and the wall is deselected
         // again.
         ASSERT_EQ(w.log.selectionAtMenu.size(), 1u);
         EXPECT_EQ(w.log.selectionAtMenu[0].linedefs.items, std::vector<int32_t>{1});
         EXPECT_EQ(SelectionCount(*w), 0);
         EXPECT_FALSE(w->contextCrossShown);
       }},
      {"ARubberBandSelectsWhatItEncloses",
       [](test::Window& w) { ChangeMode(*w, EM_LINES); },
       {{"press on empty space", Press(-40, 100), OP_PREDRAG, 0, false},
        {"drag over room a", Move(80, -16, MBUTTON_LEFT), OP_SELECTRECT, 0, false},
        {"release", Release(80, -16), OP_NONE, 0, false}},
       [](test::Window& w) {
         // The band from (-40,100) to (80,-16) encloses the first room, which reaches from 0 to 64
         // both ways. With its four walls enclosed, the room's sector is selected as well.
         EXPECT_EQ(w->selection.linedefs.items, (std::vector<int32_t>{0, 1, 2, 3}));
         EXPECT_EQ(w->selection.sectors.items, std::vector<int32_t>{0});
         EXPECT_EQ(w.map().linedefs[0].selected, 1);
       }},
      {"ACancelledRubberBandKeepsWhatItHadSelected",
       [](test::Window& w) { ChangeMode(*w, EM_LINES); },
       {{"press on empty space", Press(-40, 100), OP_PREDRAG, 0, false},
        {"drag over room a", Move(80, -16, MBUTTON_LEFT), OP_SELECTRECT, 0, false},
        {"cancel", Escape(), OP_NONE, 0, false}},
       [](test::Window& w) {
         // Cancelling ends the band but does not roll the selection back; the list and the marks
         // on the linedefs must still agree.
         EXPECT_EQ(w->selection.linedefs.items, (std::vector<int32_t>{0, 1, 2, 3}));
         for (int32_t l : {0, 1, 2, 3}) EXPECT_EQ(w.map().linedefs[l].selected, 1);
       }},
      {"ARubberBandLeavesWhatWasSelectedBeforeAlone",
       [](test::Window& w) {
         ChangeMode(*w, EM_LINES);
         // Linedef 5 belongs to the second room, so the band passes over something that was
         // already selected.
         AddObjectToSelection(*w, OBJ_LINEDEF, 5);
       },
       {{"press on empty space", Press(-40, 100), OP_PREDRAG, 0, false},
        {"over both rooms", Move(150, -16, MBUTTON_LEFT), OP_SELECTRECT, 0, false},
        {"back over room a", Move(80, -16, MBUTTON_LEFT), OP_SELECTRECT, 0, false},
        {"release", Release(80, -16), OP_NONE, 0, false}},
       [](test::Window& w) {
         // What the band added on its way over the second room is dropped when it shrinks. Linedef
         // 5 was not added by the band, so it stays, and keeps its place at the front of the list.
         EXPECT_EQ(w->selection.linedefs.items, (std::vector<int32_t>{5, 0, 1, 2, 3}));
         EXPECT_EQ(w.map().linedefs[5].selected, 1);
       }},
      {"ALockedObjectRightPressedStartsABandWhereTheButtonWentDown",
       [](test::Window& w) { w->lockPositions = true; },
       {{"right press on the top wall", Press(32, 64, MBUTTON_RIGHT), OP_PREDRAG, 0, false},
        {"move", Move(100, 100, MBUTTON_RIGHT), OP_SELECTRECT, 0, false}},
       [](test::Window& w) {
         // The band's corner is the point of the press, (32,64), not the point (100,100) where the
         // movement was noticed. Locked positions turn what would have been a drag into a band, so
         // the wall stays at 64.
         EXPECT_EQ(w->rubberX, 32);
         EXPECT_EQ(w->rubberY, 64);
         EXPECT_EQ(w.map().vertices[1].y, 64);
       }},
      {"AMoveWithTheButtonUpEndsThePressAsAReleaseWould",
       nullptr,
       {{"press on the top wall", Press(32, 64), OP_PREDRAG, 0, false},
        {"move without the button", Move(33, 64, 0), OP_NONE, 0, false}},
       [](test::Window& w) { EXPECT_EQ(w->selection.linedefs.items, std::vector<int32_t>{1}); }},
      {"AMoveWithTheButtonUpDropsADrag",
       nullptr,
       {{"press on the top wall", Press(32, 64), OP_PREDRAG, 0, false},
        {"drag", Move(32, 96, MBUTTON_LEFT), OP_DRAG, 50, false},
        {"move without the button", Move(32, 97, 0), OP_NONE, 50, false}},
       [](test::Window& w) { EXPECT_EQ(w.map().vertices[1].y, 96); }},
      {"LosingTheFocusEndsARightDragWithoutAMenu",
       nullptr,
       {{"right press on empty space", Press(-40, 100, MBUTTON_RIGHT), OP_PREDRAG, 0, false},
        {"band", Move(80, -16, MBUTTON_RIGHT), OP_SELECTRECT, 0, false},
        {"focus out", [](test::Window& w) { w.Send(FocusOutEvent()); }, OP_NONE, 0, false}},
       [](test::Window& w) {
         // A right release would open the menu here, but losing the focus must not. What the band
         // had selected is kept.
         EXPECT_TRUE(w.log.contextMenus.empty());
         EXPECT_GT(SelectionCount(*w), 0);
       }},
      {"AMiddleButtonPanCancelsADrawing",
       nullptr,
       {{"double-click", DoubleClickAt(192, 128), OP_INSERT, 0, false},
        {"first vertex", Release(192, 128), OP_DRAW, 52, false},
        {"middle press", Press(200, 100, MBUTTON_MIDDLE), OP_PAN, 0, false},
        {"middle release", Release(200, 100, MBUTTON_MIDDLE), OP_NONE, 0, false}},
       [](test::Window& w) { EXPECT_EQ(w.map().iVertices, 6); }},
      {"ARightPressInMoveModeStartsARubberBand",
       [](test::Window& w) { ChangeMode(*w, EM_MOVE); },
       {{"right press", Press(32, 32, MBUTTON_RIGHT), OP_PREDRAG, 0, false},
        {"move", Move(40, 40, MBUTTON_RIGHT), OP_SELECTRECT, 0, false},
        {"release", Release(40, 40, MBUTTON_RIGHT), OP_NONE, 0, false},
        {"a left press pans", Press(32, 32), OP_PAN, 0, false},
        {"and its release ends it", Release(32, 32), OP_NONE, 0, false}},
       nullptr},
      {"QuickDragFollowsTheMouseUntilAButtonIsReleased",
       SelectTopWall,
       {{"hover", Move(40, 150), OP_NONE, 0, false},
        {"quickdrag key", Key('M', kCtrl), OP_DRAG, 50, false},
        {"move without buttons", Move(40, 182), OP_DRAG, 50, false},
        {"release", Release(40, 182), OP_NONE, 50, false}},
       [](test::Window& w) {
         // The mouse moved from 150 to 182, so the wall goes up by the same 32 units, from 64 to
         // 96. It was selected before the drag and therefore stays selected, unlike a wall that
         // was picked up by the press itself.
         EXPECT_EQ(w.map().vertices[1].y, 96);
         EXPECT_EQ(w->selection.linedefs.items, std::vector<int32_t>{1});
       }},
      {"AQuickDragIsDroppedWhenTheWindowLosesTheFocus",
       SelectTopWall,
       {{"hover", Move(40, 150), OP_NONE, 0, false},
        {"quickdrag key", Key('M', kCtrl), OP_DRAG, 50, false},
        {"move without buttons", Move(40, 182), OP_DRAG, 50, false},
        {"focus out", [](test::Window& w) { w.Send(FocusOutEvent()); }, OP_NONE, 50, false}},
       [](test::Window& w) { EXPECT_EQ(w.map().vertices[1].y, 96); }},
  };
  return sequences;
}

class EventSequences : public ::testing::TestWithParam<Sequence> {};

// Each sequence has a fixture and a window of its own. The checks are EXPECTs, so the later steps
// still run after a mismatch, and the trace names the step that caused it.
TEST_P(EventSequences, GoThroughTheExpectedStates) {
  const Sequence& s = GetParam();
  test::TwoRoomsFixture f;
  test::Window w(std::move(f.map));
  if (s.setup) s.setup(w);
  for (const Step& step : s.steps) {
    SCOPED_TRACE(step.what);
    step.act(w);
    EXPECT_EQ(w->operation, step.operation);
    EXPECT_EQ(test::TopLabel(*w), step.label);
    EXPECT_EQ(w->undo.redo != nullptr, step.redo);
  }
  if (s.after) s.after(w);
}

INSTANTIATE_TEST_SUITE_P(TwoRooms, EventSequences, ::testing::ValuesIn(Sequences()),
                         [](const auto& info) { return info.param.name; });

TEST(Operations, APressOnEmptySpaceDeselectsOnlyWithNothingDeselects) {
  for (const bool nothingDeselects : {true, false}) {
    SCOPED_TRACE(nothingDeselects);
    test::TwoRoomsFixture f;
    MAPWINSETTINGS settings = test::DefaultSettings();
    settings.nothingdeselects = nothingDeselects;
    test::Window w(std::move(f.map), settings);
    SelectTopWall(w);
    w.Click(32, 150);
    // The click at (32,150) hits nothing. With the setting off, the wall selected before it has to
    // survive.
    EXPECT_EQ(SelectionCount(*w), nothingDeselects ? 0 : 1);
  }
}

TEST(Operations, ASelectionAtTheEdgeOfTheRangeDoesNotMovePastIt) {
  MapPtr map = test::NewMap();
  // The square starts at 32640 and is 127 wide, which puts its right wall on 32767, the largest
  // coordinate a map can store.
  test::AddPolygon(*map, test::Square(32640, 0, 127));  // the right wall on x = 32767
  test::Window w(std::move(map));
  w.SetView(32500, 200, 1);
  // Snapping is off so that a movement of 64 units arrives as exactly 64, not as a multiple of the
  // grid measured from some corner.
  w->snapFlags = 0;
  AddObjectToSelection(*w, OBJ_SECTOR, 0);
  w.DragFromTo(32700, 127, 32764, 127);  // to the right along the top wall
  // Moving by +64 would take the wall to 32831, past the range. The whole selection stays where it
  // is instead of being wrapped or squeezed, and the drag leaves no frame.
  EXPECT_EQ(w.map().vertices[2].x, 32767);
  EXPECT_EQ(test::TopLabel(*w), 0);      // nothing moved, nothing to undo
  w.DragFromTo(32700, 127, 32636, 127);  // to the left it moves
  EXPECT_EQ(w.map().vertices[2].x, 32767 - 64);
  EXPECT_EQ(test::TopLabel(*w), 50);
}

// Small wheel movements are added up until they reach 120. The first 60 does nothing, the second
// completes a step and zooms by 1.2, and two of -60 undo that step.
TEST(Operations, TheWheelStepsByWhole120s) {
  test::TwoRoomsFixture f;
  test::Window w(std::move(f.map));
  const float zoom = w->view.zoom;
  w.Send(WheelEvent(0, 100, 100));
  EXPECT_EQ(w->view.zoom, zoom);
  w.Send(WheelEvent(60, 100, 100));
  EXPECT_EQ(w->view.zoom, zoom);
  w.Send(WheelEvent(60, 100, 100));
  EXPECT_FLOAT_EQ(w->view.zoom, zoom * 1.2f);
  w.Send(WheelEvent(-60, 100, 100));  // the other way starts afresh
  EXPECT_FLOAT_EQ(w->view.zoom, zoom * 1.2f);
  w.Send(WheelEvent(-60, 100, 100));
  // Multiplying and then dividing by 1.2 in floats need not give the same bits back, so the
  // comparison allows a small error.
  EXPECT_NEAR(w->view.zoom, zoom, 1e-5);
  // 240 would be two full steps if Ctrl were ignored, so an unchanged zoom shows that the modifier
  // is taken into account.
  w.Send(WheelEvent(240, 100, 100, kCtrl));  // Ctrl+wheel is bound to nothing
  EXPECT_NEAR(w->view.zoom, zoom, 1e-5);
}

TEST(Operations, AutoRepeatedKeysDoNotRestartThePanOrScrolling) {
  test::TwoRoomsFixture f;
  test::Window w(std::move(f.map));
  w.MoveTo(100, 100);
  w.Send(KeyDownEvent(kVkSpace));
  ASSERT_EQ(w->operation, OP_PAN);
  const int grabs = w.log.grabs;
  w.MoveTo(90, 100);  // the map follows the mouse: 10 units to the left
  // Read after the move, because the pan has already shifted the view by then; the repeated keys
  // must leave both this position and the number of mouse grabs as they are.
  const float left = w->view.left;
  for (int i = 0; i < 5; ++i) w.Send(KeyDownEvent(kVkSpace, {}, true));
  EXPECT_EQ(w->operation, OP_PAN);
  EXPECT_EQ(w.log.grabs, grabs);
  EXPECT_EQ(w->view.left, left);
  w.Send(KeyUpEvent(kVkSpace));
  EXPECT_EQ(w->operation, OP_NONE);
  EXPECT_EQ(w->cursor, MapCursor::Arrow);

  w.Send(KeyDownEvent(kVkUp));
  EXPECT_EQ(w->keyScroll, KSF_UP);
  // Clearing the field by hand tells the two kinds of key event apart: the repeated one must not
  // start the scrolling again, while the fresh press below does.
  w->keyScroll = 0;  // as if the scrolling had been stopped elsewhere
  w.Send(KeyDownEvent(kVkUp, {}, true));
  EXPECT_EQ(w->keyScroll, 0);
  w.Send(KeyDownEvent(kVkUp));
  w.Send(KeyUpEvent(kVkUp));
  EXPECT_EQ(w->keyScroll, 0);
  w.Send(KeyDownEvent(kVkUp));
  // The key's release goes to another window once the focus is lost, so scrolling has to end here
  // or it would run on.
  w.Send(FocusOutEvent());
  EXPECT_EQ(w->keyScroll, 0);
}

TEST(Operations, TheSpacePanMovesTheViewWithTheMouse) {
  test::TwoRoomsFixture f;
  test::Window w(std::move(f.map));
  w.MoveTo(100, 100);
  w.Send(KeyDownEvent(kVkSpace));
  const float left = w->view.left, top = w->view.top;
  // Sent as pixels because MoveTo takes map units, and the view those are converted with moves
  // during the pan. At zoom 1, 20 pixels to the right lower left by 20; y grows downwards on
  // screen and upwards in the map, so 10 pixels down raise top by 10.
  w.Send(MoveEvent(w.PixelX(100) + 20, w.PixelY(100) + 10));
  EXPECT_EQ(w->view.left, left - 20);
  EXPECT_EQ(w->view.top, top + 10);
  w.Send(FocusOutEvent());  // the key's release will never come
  EXPECT_EQ(w->operation, OP_NONE);
}

// Fills a kind's array so that nothing more fits.
void FillVertices(MAP& map) {
  // Raising the count is enough to have the next vertex refused. The count is changed without the
  // window's knowledge, so the revision is bumped to tell whatever depends on the map's contents.
  map.iVertices = kMaxMapRecords;
  BumpRevision(map);
}

TEST(Operations, ARefusedFirstClickKeepsTheInsertionArmedAndBeeps) {
  test::TwoRoomsFixture f;
  test::Window w(std::move(f.map));
  w.DragFromTo(32, 64, 32, 96);
  Undo(w);  // something to redo
  // The drag at the start set the flag, so it is cleared here to show that the refused click does
  // not set it.
  w->modified = false;
  w.Send(KeyDownEvent(kVkInsert));
  FillVertices(w.map());
  w.Click(192, 128);
  // Nothing was placed, so the insertion waits for another click. No frame is left and the earlier
  // redo is still there, as if the click had not happened.
  EXPECT_EQ(w->operation, OP_INSERT);
  EXPECT_EQ(test::TopLabel(*w), 0);
  EXPECT_EQ(w.log.beeps, 1);
  EXPECT_FALSE(w->modified);
  EXPECT_NE(w->undo.redo, nullptr);
}

TEST(Operations, ARefusedLaterClickWithdrawsItsFrameAndKeepsDrawing) {
  test::TwoRoomsFixture f;
  test::Window w(std::move(f.map));
  w.Send(KeyDownEvent(kVkInsert));
  w.Click(192, 128);
  ASSERT_EQ(w->operation, OP_DRAW);
  const size_t placed = w->drawop.vertices.size();
  FillVertices(w.map());
  w.Click(256, 128);
  EXPECT_EQ(w->operation, OP_DRAW);
  // The caption is 52 again: the frame pushed for the second vertex was taken off, and the first
  // vertex's frame is what remains.
  EXPECT_EQ(test::TopLabel(*w), 52);
  EXPECT_EQ(w->drawop.vertices.size(), placed);
  EXPECT_EQ(w->drawop.lineCounts.count(), 0);  // the pushed state was popped
  EXPECT_EQ(w.log.beeps, 1);
}

TEST(Operations, ARectangleStopsAtItsFirstRefusedCorner) {
  test::TwoRoomsFixture f;
  test::Window w(std::move(f.map));
  w.DoubleClick(192, 128, kShift);
  ASSERT_EQ(w->operation, OP_DRAW);
  // The corner at (192,128) is already placed. One more fits, which gives one line; the next is
  // refused, and the rectangle ends there with a single beep.
  w.map().iVertices = kMaxMapRecords - 1;  // room for one more corner
  BumpRevision(w.map());
  const int32_t lines = w.map().iLinedefs;
  w.Click(256, 64);
  EXPECT_EQ(w->operation, OP_NONE);
  EXPECT_EQ(w.map().iLinedefs, lines + 1);
  EXPECT_EQ(w.log.beeps, 1);
  // The part that was drawn stays in the map, so its frame stays too and Undo can remove it.
  EXPECT_EQ(test::TopLabel(*w), 52);
}

TEST(Operations, AThingThatDoesNotFitBeepsAndLeavesNoFrame) {
  test::TwoRoomsFixture f;
  // Set before the window exists, so there is nothing yet that would need a new revision.
  f.map->iThings = kMaxMapRecords;
  test::Window w(std::move(f.map));
  w.DragFromTo(32, 64, 32, 96);
  Undo(w);  // something to redo
  ChangeMode(*w, EM_THINGS);
  w.Send(KeyDownEvent(kVkInsert));
  ASSERT_EQ(w->operation, OP_INSERT);
  w->modified = false;
  w.Click(192, 128);
  // Unlike a refused first vertex, a refused thing ends the insertion. The frame, the redo stack
  // and the modified flag are still as they were before the click.
  EXPECT_EQ(w->operation, OP_NONE);
  EXPECT_EQ(w.log.beeps, 1);
  EXPECT_EQ(test::TopLabel(*w), 0);
  EXPECT_NE(w->undo.redo, nullptr);
  EXPECT_FALSE(w->modified);
}

TEST(Operations, CancellingTheNewThingsPropertiesUndoesTheInsertion) {
  for (const bool confirmed : {true, false}) {
    SCOPED_TRACE(confirmed);
    test::TwoRoomsFixture f;
    MAPWINSETTINGS settings = test::DefaultSettings();
    settings.newthingdialogue = true;
    test::Window w(std::move(f.map), settings);
    // The answer is queued before the double-click because the properties are asked for while the
    // thing is being inserted.
    w.log.propertyAnswers.push_back(confirmed);
    ChangeMode(*w, EM_THINGS);
    w.DoubleClick(32, 32);
    EXPECT_EQ(w.map().iThings, confirmed ? 1 : 0);
    EXPECT_EQ(test::TopLabel(*w), confirmed ? 60 : 0);
    // A cancelled insertion is taken back without becoming something to redo, so the thing cannot
    // return through Redo. With a confirmed one the redo stack is empty as well.
    EXPECT_EQ(w->undo.redo, nullptr);
    EXPECT_EQ(w.log.properties, std::vector<int32_t>{EM_THINGS});
    EXPECT_EQ(SelectionCount(*w), 0);
  }
}

TEST(Operations, APolygonalSectorIsAskedForAndAFailedOneLeavesNoFrame) {
  test::TwoRoomsFixture f;
  test::Window w(std::move(f.map));
  // The answers are used in order. Two sides enclose no area, so the first request fails with a
  // beep and no frame; the second, with six sides, makes the new sector.
  w.log.insertSectorAnswers.push_back(INSERTSECTORREQUEST{.sides = 2, .radius = 32});
  w.log.insertSectorAnswers.push_back(INSERTSECTORREQUEST{.sides = 6, .radius = 32, .snap = false});
  w.MoveTo(256, 100);
  w.Send(PressEvent(MBUTTON_RIGHT, w.PixelX(256), w.PixelY(100), kCtrl));
  w.Send(ReleaseEvent(MBUTTON_RIGHT, w.PixelX(256), w.PixelY(100)));
  EXPECT_EQ(w.log.insertSectorRequests.at(0).radius, 32);  // the grid spacing
  EXPECT_EQ(w.log.beeps, 1);
  EXPECT_EQ(test::TopLabel(*w), 0);
  w.Send(PressEvent(MBUTTON_RIGHT, w.PixelX(256), w.PixelY(100), kCtrl));
  EXPECT_EQ(test::TopLabel(*w), 78);
  EXPECT_EQ(w.map().iSectors, 3);
  EXPECT_TRUE(test::SectorsAreConsistent(w.map(), {2}));
}

// Pastes a copy of the first room. The frame is pushed when the paste begins and the same one is
// there after the block is dropped, so a single Undo removes the paste.
TEST(Operations, APasteFollowsTheMouseWithoutSnappingToItself) {
  test::TwoRoomsFixture f;
  test::Window w(std::move(f.map));
  AddObjectToSelection(*w, OBJ_SECTOR, 0);
  const std::vector<uint8_t> block = CreatePrefabFromSelection(w.map());
  // Deselected so that what is selected or marked afterwards comes from the paste and not from the
  // room that was copied.
  DeselectAllBruteForce(*w);
  w.MoveTo(300, 100);
  ASSERT_EQ(BeginPasteOperation(*w, block), PrefabStatus::Ok);
  EXPECT_EQ(w->operation, OP_PASTE);
  EXPECT_EQ(test::TopLabel(*w), 58);
  EXPECT_TRUE(test::WindowIsConsistent(*w));
  ASSERT_FALSE(w->aux.vertices.items.empty());
  for (int32_t v : w->aux.vertices.items) {
    // The mark takes the block's vertices out of snapping. Without it, the position 3 units beside
    // a pasted vertex would be pulled onto that vertex and the block would hold itself in place.
    EXPECT_TRUE(w.map().vertices[v].editflags & VEF_DRAGGING);
    // A position on a pasted vertex does not snap to that vertex.
    int32_t x = w.map().vertices[v].x + 3, y = w.map().vertices[v].y;
    RequiredSnapping(*w, SNAP_VERTICES, x, y);
    EXPECT_EQ(x, w.map().vertices[v].x + 3);
  }
  w.MoveTo(320, 100);  // the block follows
  w.Send(PressEvent(MBUTTON_LEFT, w.PixelX(320), w.PixelY(100)));
  w.Send(ReleaseEvent(MBUTTON_LEFT, w.PixelX(320), w.PixelY(100)));
  EXPECT_EQ(w->operation, OP_NONE);
  EXPECT_EQ(test::TopLabel(*w), 58);
  EXPECT_EQ(w.map().iSectors, 3);
  EXPECT_EQ(SelectionCount(*w), 0);
  EXPECT_TRUE(test::SectorsAreConsistent(w.map(), {2}));

  // Three bytes cannot be a prefab. The block is refused before anything is pushed, so the caption
  // is still that of the paste before.
  EXPECT_EQ(BeginPasteOperation(*w, {1, 2, 3}), PrefabStatus::TooShort);
  EXPECT_EQ(test::TopLabel(*w), 58);
}

TEST(Operations, RotateToMouseTurnsTheSelectedThings) {
  test::TwoRoomsFixture f;
  AddThing(*f.map, 32, 32);
  test::Window w(std::move(f.map));
  EXPECT_FALSE(BeginRotateToMouse(*w));  // nothing selected: a beep
  AddObjectToSelection(*w, OBJ_THING, 0);
  ASSERT_TRUE(BeginRotateToMouse(*w));
  // The thing stands at (32,32) and the mouse is straight above it, which is 90 degrees when
  // angles are counted anticlockwise from east.
  w.MoveTo(32, 100);
  w.Send(PressEvent(MBUTTON_LEFT, w.PixelX(32), w.PixelY(100)));
  EXPECT_EQ(w->operation, OP_NONE);
  EXPECT_EQ(w.map().things[0].angle, 90);
  EXPECT_EQ(test::TopLabel(*w), 122);
}

TEST(Operations, AMenuCancelsTheOperationExceptAPaste) {
  test::TwoRoomsFixture f;
  test::Window w(std::move(f.map));
  w.DoubleClick(192, 128);
  ASSERT_EQ(w->operation, OP_DRAW);
  MenuLoopBegins(*w);
  EXPECT_EQ(w->operation, OP_NONE);
  // The vertex of the unfinished drawing is gone with the cancelled operation, leaving the
  // fixture's six.
  EXPECT_EQ(w.map().iVertices, 6);
  // The mouse may have moved while the menu was open, so the highlight is worked out again from
  // the position handed in here, which lies on the top wall.
  MenuLoopEnds(*w, w.PixelX(32), w.PixelY(64), true);
  EXPECT_EQ(w->highlight, (MAPOBJREF{OBJ_LINEDEF, 1}));
  AddObjectToSelection(*w, OBJ_SECTOR, 0);
  ASSERT_EQ(BeginPasteOperation(*w, CreatePrefabFromSelection(w.map())), PrefabStatus::Ok);
  MenuLoopBegins(*w);
  // A paste that is still following the mouse survives the menu, with its marks and lists intact.
  EXPECT_EQ(w->operation, OP_PASTE);
  EXPECT_TRUE(test::WindowIsConsistent(*w));
}

// The events of the two windows are interleaved on purpose: a is in the middle of a press while b
// clicks and arms an insertion. Any state shared between them would make a lose its drag or b move
// a wall.
TEST(Operations, TwoWindowsKeepTheirOwnState) {
  test::TwoRoomsFixture f1, f2;
  test::Window a(std::move(f1.map)), b(std::move(f2.map));
  a.MoveTo(32, 64);
  a.Send(PressEvent(MBUTTON_LEFT, a.PixelX(32), a.PixelY(64)));
  b.Click(32, 150);
  b.Send(KeyDownEvent(kVkInsert));
  a.MoveTo(32, 96, MBUTTON_LEFT);
  EXPECT_EQ(a->operation, OP_DRAG);
  EXPECT_EQ(b->operation, OP_INSERT);
  EXPECT_EQ(b.map().vertices[1].y, 64);
  a.Send(ReleaseEvent(MBUTTON_LEFT, a.PixelX(32), a.PixelY(96)));
  EXPECT_EQ(a.map().vertices[1].y, 96);
  EXPECT_EQ(b.map().vertices[1].y, 64);
  EXPECT_EQ(b->undo.undo, nullptr);
}

TEST(Operations, TheTickRepaintsOnceForManyRequests) {
  test::TwoRoomsFixture f;
  test::Window w(std::move(f.map));
  w.MoveTo(32, 64);
  w.MoveTo(32, 32);
  w.Send(TickEvent());
  w.Send(TickEvent());
  // Both moves ask for a repaint and the first tick serves them together; the second tick finds
  // nothing to do.
  EXPECT_EQ(w.log.repaints, 1);
  // A position outside the map's range is brought back to 32767 by the tick, not by the request.
  w->view.left = 40000;
  RequestRedraw(*w);
  w.Send(TickEvent());
  EXPECT_EQ(w->view.left, 32767);
}

TEST(Operations, TheFrameParametersFollowTheOperation) {
  test::TwoRoomsFixture f;
  test::Window w(std::move(f.map));
  w.MoveTo(32, 64);
  REDRAWPARAMS params;
  FillRedrawParams(*w, params);
  EXPECT_EQ(params.highlightKind, OBJ_LINEDEF);
  // The parameters point to the window's own selection instead of copying it, so they are valid as
  // long as the window is.
  EXPECT_EQ(params.selection, &w->selection);
  w.DoubleClick(200, 130);  // a drawing from (192, 128) after snapping
  w.MoveTo(250, 70);
  FillRedrawParams(*w, params);
  EXPECT_EQ(params.operation, OP_DRAW);
  EXPECT_TRUE(params.hasAnchor);
  // On the 32-unit grid, 200 is nearest to 192 and 130 to 128. The anchor is the vertex as it was
  // placed, not the position of the mouse.
  EXPECT_EQ(params.anchorX, 192);
  EXPECT_EQ(params.anchorY, 128);
  EXPECT_EQ(params.cursorX, 256);  // snapped to the grid
  EXPECT_EQ(params.cursorY, 64);
  CancelCurrentOperation(*w);
  // At zoom 2 a pixel is half a unit, so a mouse position such as 310.5 can occur.
  w.SetView(-64, 192, 2);  // half units under the mouse
  w.MoveTo(300, 150);
  w.Send(PressEvent(MBUTTON_LEFT, w.PixelX(300), w.PixelY(150)));
  w.MoveTo(310.5, 140, MBUTTON_LEFT);
  FillRedrawParams(*w, params);
  EXPECT_EQ(params.operation, OP_SELECTRECT);
  EXPECT_EQ(params.anchorX, 300);
  // A band follows the mouse without snapping, and its corner keeps the fraction. Rounded to whole
  // units it would lie a pixel away from the pointer.
  EXPECT_EQ(params.cursorX, 310.5f);
}

}  // namespace
}  // namespace tessaly
