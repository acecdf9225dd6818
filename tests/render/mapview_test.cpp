/*
 * Puts fresh MAPVIEW values through SetZoom, SetViewSize and ZoomToRect, then compares the stored
 * fields with numbers worked out by hand. The conversion functions serve both as subjects and as
 * probes: a fit is judged by which map point lies under the middle pixel. Zoom and size can be set
 * in either order, but a fit needs an accepted size, so one asked for earlier is held in the view
 * until SetViewSize accepts a size. The last test pins how pixels turn into 16-bit map positions.
 */
#include "render/mapview.h"

#include <gtest/gtest.h>

#include <cmath>

#include "frame_helpers.h"

namespace tessaly {
namespace {

// The indicator values fit 5 / zoom with the fraction dropped, plus one: 5 / 2 = 2.5 gives 3, and
// 5 / 1 gives 6 rather than 5. The vertex half size is 4 / sqrt(zoom), so zoom 4 gives 2. The
// radius stays at 3 pixels for both small zooms and at 32 for zooms 4 and 10.
struct SizesCase {
  double zoom;
  int32_t indicator;  // map units
  float vertexHalf;   // map units
  float radiusPixels;
};

class SetZoomSizes : public ::testing::TestWithParam<SizesCase> {};

// With the default options (indicator 5, vertex 4).
TEST_P(SetZoomSizes, DerivesTickVertexAndThingSizes) {
  const SizesCase c = GetParam();
  MAPVIEW view;
  SetZoom(view, c.zoom, RENDEROPTIONS{});
  EXPECT_FLOAT_EQ(view.zoom, static_cast<float>(c.zoom));
  EXPECT_EQ(view.indicatorLength, c.indicator);
  EXPECT_NEAR(view.vertexHalfSize, c.vertexHalf, 1e-4);
  // The radius is stored in map units, so it is multiplied by the zoom to compare it in pixels.
  EXPECT_NEAR(view.thingRadius * view.zoom, c.radiusPixels, 1e-4);
}

INSTANTIATE_TEST_SUITE_P(Zooms, SetZoomSizes,
                         ::testing::Values(SizesCase{0.19, 27, 4 / std::sqrt(0.19f), 3},
                                           SizesCase{0.2, 26, 4 / std::sqrt(0.2f), 3}, SizesCase{1, 6, 4, 9},
                                           SizesCase{2, 3, 4 / std::sqrt(2.0f), 17}, SizesCase{4, 2, 2, 32},
                                           SizesCase{10, 1, 4 / std::sqrt(10.0f), 32}));

TEST(SetZoom, ClampsToTheZoomRangeAndIgnoresNaN) {
  const struct {
    double asked;
    float stored;
  } cases[] = {{0.001, kMinZoom}, {-3, kMinZoom},       {0, kMinZoom},
               {1000, kMaxZoom},  {INFINITY, kMaxZoom}, {0.5, 0.5f}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.asked);
    MAPVIEW view;
    SetZoom(view, c.asked, RENDEROPTIONS{});
    EXPECT_EQ(view.zoom, c.stored);
    EXPECT_GT(view.thingRadius, 0);
  }
  MAPVIEW view;
  SetZoom(view, 2, RENDEROPTIONS{});
  // The zoom is set to 2 first so that an ignored NaN can be told from a default. A stored NaN
  // would fail the check below, because NaN equals nothing.
  SetZoom(view, NAN, RENDEROPTIONS{});
  EXPECT_EQ(view.zoom, 2.0f);
}

TEST(SetViewSize, RefusesSizesOfZeroOrLessAndClampsHugeOnes) {
  const struct {
    int32_t w, h;
    bool accepted;
    int32_t storedW, storedH;
  } cases[] = {{0, 100, false, 0, 0},      {100, 0, false, 0, 0},
               {-5, -5, false, 0, 0},      {1, 1, true, 1, 1},
               {640, 480, true, 640, 480}, {100000, 70000, true, kMaxViewSide, kMaxViewSide}};
  // A refused size must leave both sides at 0 and no resize pending. Each side is clamped by
  // itself.
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.w << "x" << c.h);
    MAPVIEW view;
    EXPECT_EQ(SetViewSize(view, c.w, c.h, RENDEROPTIONS{}), c.accepted);
    EXPECT_EQ(view.width, c.storedW);
    EXPECT_EQ(view.height, c.storedH);
    EXPECT_EQ(view.resizePending, c.accepted);
  }
}

TEST(ZoomToRect, FitsTheLimitingSideWithTheMarginAndCentresWithIntegerHalving) {
  const struct {
    MAPRECT rect;  // left, top, right, bottom
    float zoom;
    float centreX, centreY;
  } cases[] = {
      // 1000 x 500 into 400 x 300: the width limits; 400 / 1000 / 1.1.
      {{-500, 250, 500, -250}, 400.0f / 1000 / 1.1f, 0, 0},
      // 500 x 1000: the height limits.
      {{0, 1000, 500, 0}, 300.0f / 1000 / 1.1f, 250, 500},
      // Odd extents halve towards zero: (-3 + 0) / 2 = -1, (4 + -1) / 2 = 1.
      {{-3, 4, 0, -1}, 300.0f / 5 / 1.1f, -1, 1},
      // A single point fits at the largest zoom.
      {{7, 7, 7, 7}, kMaxZoom, 7, 7},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.rect.left << "," << c.rect.top << "," << c.rect.right << ","
                                    << c.rect.bottom);
    MAPVIEW view;
    ASSERT_TRUE(SetViewSize(view, 400, 300, RENDEROPTIONS{}));
    // The margin of 10 shows up as the divisor 1.1. In the first case 400 / 1000 = 0.4 is less
    // than 300 / 500 = 0.6, so the zoom is 0.4 / 1.1, about 0.364.
    ZoomToRect(view, c.rect, 10, RENDEROPTIONS{});
    EXPECT_FLOAT_EQ(view.zoom, c.zoom);
    // Pixel (200, 150) is the middle of the 400 x 300 view.
    EXPECT_NEAR(PixelToMapX(view, 200), c.centreX, 1e-3);
    EXPECT_NEAR(PixelToMapY(view, 150), c.centreY, 1e-3);
  }
}

TEST(ZoomToRect, BeforeTheFirstRealSizeWaitsForIt) {
  const MAPRECT rect{-500, 250, 500, -250};
  MAPVIEW fitted;
  ASSERT_TRUE(SetViewSize(fitted, 400, 300, RENDEROPTIONS{}));
  ZoomToRect(fitted, rect, 10, RENDEROPTIONS{});

  MAPVIEW early;
  ZoomToRect(early, rect, 10, RENDEROPTIONS{});
  EXPECT_EQ(early.zoom, 1.0f);  // nothing fitted into no size
  // A refused size must not use up the waiting fit.
  EXPECT_FALSE(SetViewSize(early, 0, 0, RENDEROPTIONS{}));
  EXPECT_TRUE(early.fitPending);
  ASSERT_TRUE(SetViewSize(early, 400, 300, RENDEROPTIONS{}));
  EXPECT_FALSE(early.fitPending);
  // Exact equality is wanted here: the delayed fit has to give the same zoom and origin as the
  // direct one.
  EXPECT_EQ(early.zoom, fitted.zoom);
  EXPECT_EQ(early.left, fitted.left);
  EXPECT_EQ(early.top, fitted.top);

  // Later sizes keep the view where the person left it.
  SetZoom(early, 3, RENDEROPTIONS{});
  ASSERT_TRUE(SetViewSize(early, 800, 600, RENDEROPTIONS{}));
  EXPECT_EQ(early.zoom, 3.0f);
}

TEST(Conversions, MapAndPixelsAgreeAndMousePositionsRoundAndClamp) {
  // At zoom 2 the 200 x 100 pixels span 100 x 50 map units, half of them on each side of the
  // centre. Map y grows upwards and pixel y downwards, so the top is -50 + 25 = -25.
  const MAPVIEW view = test::ViewAt(100, -50, 2, 200, 100);  // left 50, top -25
  EXPECT_DOUBLE_EQ(MapToPixelX(view, 50), 0);
  EXPECT_DOUBLE_EQ(MapToPixelY(view, -25), 0);
  EXPECT_DOUBLE_EQ(MapToPixelX(view, 150), 200);
  EXPECT_DOUBLE_EQ(MapToPixelY(view, -75), 100);
  EXPECT_DOUBLE_EQ(PixelToMapX(view, MapToPixelX(view, 123.25)), 123.25);
  EXPECT_DOUBLE_EQ(PixelToMapY(view, MapToPixelY(view, -61.5)), -61.5);

  // Whole positions are floor(value + 0.5): pixel 2.9 is 50 + 1.45 = 51.45, which gives 51, and
  // pixel y 3 is -26.5, which gives -26. Far positions stop at the 16-bit limits in the float
  // versions too.
  const struct {
    double px, py;
    int32_t x, y;
    float fx, fy;
  } cases[] = {
      {0, 0, 50, -25, 50, -25},
      {1, 1, 51, -25, 50.5f, -25.5f},  // -25.5 + 0.5 = -25 exactly
      {2.9, 3, 51, -26, 51.45f, -26.5f},
      {1e6, -1e6, 32767, 32767, 32767, 32767},
      {-1e6, 1e6, -32768, -32768, -32768, -32768},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.px << "," << c.py);
    EXPECT_EQ(XMOUSE_WIN_TO_MAP(view, c.px), c.x);
    EXPECT_EQ(YMOUSE_WIN_TO_MAP(view, c.py), c.y);
    EXPECT_FLOAT_EQ(XMOUSE_WIN_TO_MAP_FLOAT(view, c.px), c.fx);
    EXPECT_FLOAT_EQ(YMOUSE_WIN_TO_MAP_FLOAT(view, c.py), c.fy);
  }
}

}  // namespace
}  // namespace tessaly
