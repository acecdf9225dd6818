// The plan view on a screen with two device pixels per logical pixel: the view record gets the
// device-pixel size and the picture has a pixel per device pixel.
#include <QSignalSpy>

#include "gl_harness.h"
#include "render/planview.h"
#include "support/map_builder.h"
#include "wad/map.h"

namespace {

// Before main makes the application, so that Qt reads it.
const bool kScaled = [] {
  qputenv("QT_SCALE_FACTOR", "2");
  return true;
}();

}  // namespace

namespace tessaly {
namespace {

TEST(PlanViewHiDpi, SizesAndDrawsInDevicePixels) {
  ASSERT_TRUE(kScaled);
  MapPtr map = test::NewMap();
  test::AddPoint(*map, 50, 25);
  REDRAWPARAMS params;
  params.view.showGrid = false;
  PlanViewWidget view;
  QObject::connect(&view, &PlanViewWidget::deviceSizeChanged, [&](int w, int h) {
    ASSERT_TRUE(SetViewSize(params.view, w, h, RENDEROPTIONS{}));
    SetZoom(params.view, 1, RENDEROPTIONS{});
    CentreViewAt(params.view, 0, 0);
  });
  view.setFrameSource([&](REDRAWPARAMS& p) {
    p = params;
    return map.get();
  });
  ASSERT_TRUE(test::ShowAt(view, 150, 100));
  ASSERT_DOUBLE_EQ(view.devicePixelRatioF(), 2.0);
  const QImage image = test::Grab(view);
  EXPECT_EQ(view.deviceSize(), QSize(300, 200));
  EXPECT_EQ(params.view.width, 300);
  EXPECT_EQ(params.view.height, 200);
  ASSERT_EQ(image.size(), QSize(300, 200));
  // Map (50, 25) at zoom 1 in a 300 x 200 view centred on the origin: pixel (200, 75).
  EXPECT_EQ(test::Rgb(image, 200, 75), DefaultPalette()[CLR_VERTEX]);
  EXPECT_EQ(test::Rgb(image, 150, 100 - 1), DefaultPalette()[CLR_AXES]);
}

}  // namespace
}  // namespace tessaly
