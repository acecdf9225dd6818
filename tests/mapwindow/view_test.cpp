// Moving the view without a window: zoom steps, fitting the map or the selection,
// edge scrolling during an operation, key scrolling, the limits of the coordinate
// range, and repaints coalesced by the tick. The window is 640 x 480 over two rooms
// (0..128, 0..64); its upper-left corner shows (-64, 192) at zoom 1.
#include <gtest/gtest.h>

#include <cmath>

#include "mapwindow/mapwin_selection.h"
#include "mapwindow/mapwin_view.h"
#include "mapwindow/window_harness.h"

namespace tessaly {
namespace {

constexpr int32_t kVkUp = 0x26, kVkRight = 0x27;

class View : public ::testing::Test {
 protected:
  View() : w(std::move(fixture.map)) { w.SetView(-64, 192, 1); }
  // The map point under the client pixel, unrounded.
  double MapX(double px) { return PixelToMapX(w->view, px); }
  double MapY(double py) { return PixelToMapY(w->view, py); }

  // Declared before w because members are built in declaration order and w takes the map out of
  // it. After that fixture.map has been given away, so tests reach the map through w.map().
  test::TwoRoomsFixture fixture;
  test::Window w;
};

struct ZoomRow {
  const char* name;
  float from;
  bool in;
  // Thousandths added to the factor of one step: 200 multiplies the zoom by 1.2 going in and
  // divides by 1.2 going out, and 500 takes 2 to 2 * 1.5 = 3.
  int32_t zoomspeed;
  float to;
};

class Zoom : public View, public ::testing::WithParamInterface<ZoomRow> {};

TEST_P(Zoom, StepsByTheSpeedWithinTheLimitsAndKeepsTheCentre) {
  const ZoomRow& row = GetParam();
  w->settings.zoomspeed = row.zoomspeed;
  w.SetView(-64, 192, row.from);
  const double cx = MapX(320), cy = MapY(240);
  ZoomMapWindow(*w, row.in);
  EXPECT_FLOAT_EQ(w->view.zoom, row.to);
  EXPECT_NEAR(MapX(320), cx, 1e-3) << "the centre stays put without the mouse";
  EXPECT_NEAR(MapY(240), cy, 1e-3);
  EXPECT_TRUE(w->redrawRequested);
  EXPECT_TRUE(w.log.statusParts & SBP_ZOOM);
}

INSTANTIATE_TEST_SUITE_P(Rows, Zoom,
                         ::testing::Values(ZoomRow{"InFromOne", 1, true, 200, 1.2f},
                                           ZoomRow{"OutAgain", 1.2f, false, 200, 1},
                                           ZoomRow{"InBySpeed500", 2, true, 500, 3},
                                           ZoomRow{"InFromTheLargestStays", 100, true, 200, 100},
                                           ZoomRow{"OutFromTheSmallestStays", 0.01f, false, 200, 0.01f},
                                           ZoomRow{"InPastTheLargestStopsThere", 90, true, 200, 100}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(View, TheWheelZoomsAboutTheMouseWhenZoommouseIsOnAndAboutTheCentreWhenNot) {
  for (const bool zoommouse : {true, false}) {
    SCOPED_TRACE(zoommouse ? "zoommouse" : "centre");
    w.SetView(-64, 192, 1);
    w->settings.zoommouse = zoommouse;
    // Pixel (100, 60) now shows map point (-64 + 100, 192 - 60) = (36, 132). Zooming about the
    // mouse has to put the left edge at 36 - 100 / 1.2, about -47.3, to keep 36 under that pixel.
    w.Send(MoveEvent(100, 60));
    const double mx = MapX(100), my = MapY(60), cx = MapX(320), cy = MapY(240);
    w.Send(WheelEvent(120, 100, 60));
    EXPECT_FLOAT_EQ(w->view.zoom, 1.2f);
    EXPECT_NEAR(MapX(zoommouse ? 100 : 320), zoommouse ? mx : cx, 1e-3);
    EXPECT_NEAR(MapY(zoommouse ? 60 : 240), zoommouse ? my : cy, 1e-3);
    w.Send(WheelEvent(-120, 100, 60));
    EXPECT_FLOAT_EQ(w->view.zoom, 1.0f);
  }
}

TEST(FitRect, IsWidenedSymmetricallyToFiveHundredUnits) {
  struct Row {
    MAPRECT in, out;
  };
  // Half of what is missing to 500 goes on either side in whole units: a width of 99 lacks 401, so
  // 200 a side gives 499. The height is left alone, even at zero. The last row goes below -32768,
  // so the result does not fit 16-bit coordinates.
  const Row rows[] = {{{0, 64, 128, 0}, {-186, 64, 314, 0}},         // narrow: 186 on each side
                      {{10, 5, 10, 5}, {-240, 5, 260, 5}},           // a point
                      {{0, 0, 99, -10}, {-200, 0, 299, -10}},        // an odd difference: 499 wide
                      {{-300, 10, 300, -10}, {-300, 10, 300, -10}},  // wide enough already
                      {{-32768, 100, -32700, 0}, {-32984, 100, -32484, 0}}};
  for (const Row& row : rows) {
    const MAPRECT got = WidenForFit(row.in);
    SCOPED_TRACE(testing::Message() << row.in.left << ".." << row.in.right);
    EXPECT_EQ(got.left, row.out.left);
    EXPECT_EQ(got.right, row.out.right);
    EXPECT_EQ(got.top, row.out.top);
    EXPECT_EQ(got.bottom, row.out.bottom);
  }
}

TEST_F(View, TheMapIsFittedWideWithATenPerCentMargin) {
  // The rooms are 128 wide and are widened to 500 first. The height would allow 480 / 64 = 7.5, so
  // the smaller ratio, 1.28, wins and gives about 1.164.
  ASSERT_TRUE(ResetMapView(*w, ResetWhat::Map));
  // 500 x 64 into 640 x 480: the width decides, 640 / 500 less a tenth.
  EXPECT_FLOAT_EQ(w->view.zoom, 640.0f / 500 * 100 / 110);
  EXPECT_NEAR(MapX(320), 64, 1e-3);
  EXPECT_NEAR(MapY(240), 32, 1e-3);
  EXPECT_TRUE(w->redrawRequested);
}

TEST_F(View, ALoneVertexIsFittedInARectangleFiveHundredWideAndNoneHigh) {
  const int32_t v = 0;
  const VERTEX corner = w.map().vertices[v];
  ChangeMode(*w, EM_VERTICES);
  AddObjectToSelection(*w, OBJ_VERTEX, v);
  ASSERT_TRUE(ZoomToSelection(*w));
  EXPECT_FLOAT_EQ(w->view.zoom, 640.0f / 500 * 100 / 110);
  EXPECT_NEAR(MapX(320), corner.x, 1e-3);
  EXPECT_NEAR(MapY(240), corner.y, 1e-3);
  // ZoomToSelection is called directly and not through Send, so CheckWindow's rule against
  // leftover auxiliary entries has not run and is tested by hand here.
  EXPECT_EQ(w->aux.vertices.count(), 0) << "the auxiliary selection is cleaned";
  EXPECT_EQ(w->selection.vertices.count(), 1);
}

TEST_F(View, FittingNoSelectionChangesNothing) {
  const MAPVIEW before = w->view;
  EXPECT_FALSE(ZoomToSelection(*w));
  EXPECT_EQ(w->view.zoom, before.zoom);
  EXPECT_EQ(w->view.left, before.left);
  EXPECT_EQ(w->view.top, before.top);
}

TEST_F(View, AFitBeforeTheFirstSizeWaitsForIt) {
  // A view that has not been given a size replaces the harness's own. SetViewSize receives just
  // the view, a size and the render options, so the waiting fit has to travel inside the MAPVIEW.
  MAPVIEW fresh;
  SetZoom(fresh, 1, w->settings.render);
  w->view = fresh;
  ASSERT_TRUE(ResetMapView(*w, ResetWhat::Map));
  EXPECT_EQ(w->view.zoom, 1.0f) << "nothing to fit into yet";
  ASSERT_TRUE(SetViewSize(w->view, 640, 480, w->settings.render));
  EXPECT_FLOAT_EQ(w->view.zoom, 640.0f / 500 * 100 / 110);
  EXPECT_NEAR(MapX(320), 64, 1e-3);
}

// A rubber band begun at the client point (empty space left of the rooms), then moved
// to `to`; the view's left edge after each tick.
struct EdgeRow {
  const char* name;
  int32_t startX, startY;
  // moves, dx and dy are read by the same index, so a row needs all three at the same length.
  std::vector<std::pair<int32_t, int32_t>> moves;  // each followed by one tick
  std::vector<float> dx, dy;                       // how far the view moved, pixels, each tick
};

class EdgeScroll : public View, public ::testing::WithParamInterface<EdgeRow> {};

TEST_P(EdgeScroll, FollowsTheMouseBeyondItsLimits) {
  const EdgeRow& row = GetParam();
  w.Send(MoveEvent(row.startX, row.startY));
  w.Send(PressEvent(MBUTTON_LEFT, row.startX, row.startY));
  for (size_t i = 0; i < row.moves.size(); ++i) {
    SCOPED_TRACE(testing::Message() << "move " << i);
    const auto [x, y] = row.moves[i];
    w.Send(MoveEvent(x, y, MBUTTON_LEFT));
    ASSERT_EQ(w->operation, OP_SELECTRECT);
    // Taken between the move and the tick, so the difference is what the tick alone scrolled. Map
    // y grows upwards, so the top difference is reversed to make downward scrolling positive.
    const float left = w->view.left, top = w->view.top;
    w.Send(TickEvent(x, y, false));
    EXPECT_FLOAT_EQ(w->view.left - left, row.dx[i]);
    EXPECT_FLOAT_EQ(top - w->view.top, row.dy[i]);
    EXPECT_EQ(w->mouseX, x) << "the move to the real cursor follows";
  }
}

// The distances match the number of binary digits in the overshoot: 1 gives 1, 2 gives 2, 4 and 5
// give 3, 8 and 13 give 4, 100 gives 7. In the second row the press at y 20 lowers the top limit
// from 32 to 20, so y 30 does not scroll.
INSTANTIATE_TEST_SUITE_P(
    Rows, EdgeScroll,
    ::testing::Values(
        // Starting 10 pixels from the left edge: no scroll until the mouse goes further
        // left (5 past: 3 a tick); back inwards past 32 the limit is 32 again.
        EdgeRow{"StartNearTheLeftEdge",
                10,
                100,
                {{10, 110}, {5, 110}, {40, 110}, {31, 110}, {28, 110}},
                {0, -3, 0, -1, -3},
                {0, 0, 0, 0, 0}},
        // 100 past the right limit (640 - 33): 7 a tick; just past it, 1.
        EdgeRow{"FarPastTheRight", 320, 20, {{707, 30}, {608, 30}, {609, 30}}, {7, 1, 2}, {0, 0, 0}},
        // Up past the top margin scrolls the view up (its top grows), down past the
        // bottom one down.
        EdgeRow{"TopAndBottom", 600, 200, {{600, 24}, {600, 460}}, {0, 0}, {-4, 4}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(View, NoEdgeScrollingWithoutAnOperationOrUnderAModalDialogue) {
  w.Send(MoveEvent(2, 100));
  const float left = w->view.left;
  w.Send(TickEvent(2, 100, false));
  EXPECT_EQ(w->view.left, left) << "no operation";

  w.Send(MoveEvent(300, 100));
  w.Send(PressEvent(MBUTTON_LEFT, 20, 20));
  w.Send(MoveEvent(2, 30, MBUTTON_LEFT));
  ASSERT_EQ(w->operation, OP_SELECTRECT);
  // The same cursor position is ticked with the modal flag set and then without it, so the flag
  // alone accounts for the difference. The press at x 20 made 20 the left limit, and x 2 is past
  // it.
  w.Send(TickEvent(2, 30, true));
  EXPECT_EQ(w->view.left, left) << "a modal dialogue is open";
  w.Send(TickEvent(2, 30, false));
  EXPECT_LT(w->view.left, left);
}

TEST_F(View, HoldingTheUpKeyAtHalfZoomMovesTwentyUnitsATick) {
  w->settings.scrollspeed = 10;
  w.SetView(-64, 192, 0.5f);
  w.Send(MoveEvent(320, 240));
  const double under = MapY(240);
  w.Send(KeyDownEvent(kVkUp));
  // The speed counts pixels: 10 pixels at zoom 0.5 are 20 map units, so three ticks take the top
  // from 192 to 252.
  for (int tick = 1; tick <= 3; ++tick) {
    w.Send(TickEvent(320, 240, false));
    EXPECT_FLOAT_EQ(w->view.top, 192 + 20.0f * tick);
  }
  EXPECT_NEAR(MapY(240), under + 60, 1e-3) << "the map slid under the mouse";
  EXPECT_EQ(w->mouseY, 240);
  w.Send(KeyDownEvent(kVkUp, {}, true));  // auto-repeat changes nothing
  w.Send(KeyUpEvent(kVkUp));
  w.Send(TickEvent(320, 240, false));
  EXPECT_FLOAT_EQ(w->view.top, 252);
}

TEST_F(View, TheIsometricViewScrollsByMapUnitsAndMovesItsOffsets) {
  w->settings.scrollspeed = 10;
  w.SetView(-64, 192, 0.5f);
  w->view.projection = 1;
  w.Send(KeyDownEvent(kVkRight));
  w.Send(TickEvent());
  // Under this projection the 10 is not divided by the zoom of 0.5, so the left edge goes from -64
  // to -54 and not to -44.
  EXPECT_FLOAT_EQ(w->view.left, -54);
  EXPECT_EQ(w->view.isoOffsetX, 10);
  // No key-up event is sent, so the focus loss itself must forget the held key.
  w.Send(FocusOutEvent());
  w.Send(TickEvent());
  EXPECT_FLOAT_EQ(w->view.left, -54) << "losing the focus stops the keys";
}

TEST_F(View, TheViewStaysWithinReachOfTheCoordinateRange) {
  w->settings.scrollspeed = 1000;
  w.SetView(32000, -32000, 1);
  w.Send(KeyDownEvent(kVkRight));
  for (int i = 0; i < 3; ++i) w.Send(TickEvent());
  EXPECT_FLOAT_EQ(w->view.left, 32767);
  w.Send(KeyUpEvent(kVkRight));
  w.SetView(-40000, 40000, 2);
  // SetView stores the corner as given, so the limits show after a tick. At zoom 2 the window
  // spans 640 / 2 = 320 by 480 / 2 = 240 units, which leaves the view's right edge on -32768 and
  // its bottom edge on 32767.
  RequestRedraw(*w);
  w.Send(TickEvent());
  EXPECT_FLOAT_EQ(w->view.left, -32768 - 320);
  EXPECT_FLOAT_EQ(w->view.top, 32767 + 240);
}

TEST_F(View, RedrawRequestsBetweenTwoTicksBecomeOneRepaint) {
  const int before = w.log.repaints;
  for (int i = 0; i < 5; ++i) RequestRedraw(*w);
  w.Send(TickEvent());
  w.Send(TickEvent());
  EXPECT_EQ(w.log.repaints, before + 1);
  EXPECT_FALSE(w->redrawRequested);
}

}  // namespace
}  // namespace tessaly
