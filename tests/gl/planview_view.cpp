// The plan view drawn by OpenGL into a real widget: colours read back from the pixels, the
// direction of the axes, sharing GL objects between views, and the refusal of a context
// without the fixed-function pipeline.
#include <QLabel>
#include <QSignalSpy>

#include "engine/marks.h"
#include "foundation/config.h"
#include "gl_harness.h"
#include "platform/labelglyphs.h"
#include "render/gl/renderer.h"
#include "render/planview.h"
#include "support/map_builder.h"
#include "wad/map.h"

namespace tessaly {
namespace {

using test::Rgb;

// A 200 x 200 view at zoom 1 centred on the origin: map (x, y) lies in pixel (x + 100, 100 - y).
struct TinyScene {
  MapPtr map = test::NewMap();
  PALETTE palette = test::DistinctPalette();
  REDRAWPARAMS params;
  int32_t selected = -1, highlighted = -1, diagonal = -1, drawn = -1;

  TinyScene() {
    const int32_t s = test::AddSectorRecord(*map);
    auto line = [&](int x1, int y1, int x2, int y2) {
      return test::AddLine(*map, test::AddPoint(*map, x1, y1), test::AddPoint(*map, x2, y2), s);
    };
    selected = line(-80, -40, -20, -40);
    map->linedefs[selected].selected = 1;
    highlighted = line(60, -80, 60, -20);
    map->linedefs[highlighted].highlighted = 1;
    diagonal = line(-80, 80, -20, 20);
    drawn = line(20, 60, 80, 60);  // a length label of 60
    map->linedefs[drawn].editflags = LEF_DRAWN;
    test::AddPoint(*map, 40, 60 - 20);  // a lone vertex above the middle, at (40, 40)
    THING& t = map->things[map->iThings++];
    t.x = -50;
    t.y = -80;
    t.colour = 0x00FF80;

    params.editMode = EM_ANY;
    params.palette = &palette;
    (void)SetViewSize(params.view, 200, 200, RENDEROPTIONS{});
    SetZoom(params.view, 1, RENDEROPTIONS{});
    CentreViewAt(params.view, 0, 0);
  }
};

class PlanViewGL : public ::testing::Test {
 protected:
  TinyScene scene;
  PlanViewWidget view;
  void SetUp() override {
    view.setFrameSource([this](REDRAWPARAMS& p) {
      p = scene.params;
      return scene.map.get();
    });
    ASSERT_TRUE(test::ShowAt(view, 200, 200));
  }
};

TEST_F(PlanViewGL, ExactColoursWhereSmoothingIsOffAndTheNearestEntryOnSmoothedLines) {
  const QImage image = test::Grab(view);
  ASSERT_EQ(image.size(), QSize(200, 200));
  ASSERT_FALSE(view.renderFailed());
  image.save(QString::fromStdString((test::OutputFolder() / "planview_tiny.png").string()));
  const PALETTE& pal = scene.palette;
  const struct {
    const char* what;
    int x, y;
    int entry;
  } exact[] = {
      {"background", 25, 12, CLR_BACKGROUND},
      {"vertical grid line x = 32", 132, 12, CLR_GRID},
      {"horizontal grid line y = 64", 25, 36, CLR_GRID},
      {"grid line x = -96", 4, 190, CLR_GRID},
      {"y axis", 100, 12, CLR_AXES},
      {"x axis", 25, 100, CLR_AXES},
      {"axis over the grid", 100, 36, CLR_AXES},
      {"lone vertex", 140, 60, CLR_VERTEX},
      {"vertex at a line end", 19, 141, CLR_VERTEX},
      {"selected line", 40, 140, CLR_LINESELECTED},
      {"highlighted line", 160, 130, CLR_LINEHIGHLIGHT},
  };
  for (const auto& c : exact) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Rgb(image, c.x, c.y), pal[c.entry]) << std::hex << Rgb(image, c.x, c.y);
  }
  // Smoothed lines blend at their edges; on the line the nearest entry is the line's.
  EXPECT_EQ(test::NearestEntry(pal, Rgb(image, 50, 50)), CLR_LINE);           // the diagonal
  EXPECT_EQ(test::NearestEntry(pal, Rgb(image, 130, 40)), CLR_LINESELECTED);  // being drawn
  // The thing's disc in its own colour, away from the dot at its centre.
  EXPECT_EQ(Rgb(image, 50 + 6, 180), 0x00FF80u);
  EXPECT_EQ(Rgb(image, 50, 180), 0u);  // the dot
  // The label "60" of the line being drawn: glyph pixels in its colour inside the box.
  int labelPixels = 0;
  for (int y = 30; y < 42; ++y)
    for (int x = 140; x < 160; ++x) labelPixels += Rgb(image, x, y) == pal[CLR_LINEHIGHLIGHT];
  EXPECT_GT(labelPixels, 10);
}

TEST_F(PlanViewGL, MapYPointsUpAndXRight) {
  // One vertex only, in the upper right quarter.
  scene.map = test::NewMap();
  test::AddPoint(*scene.map, 50, 30);
  scene.params.view.showGrid = false;
  const QImage image = test::Grab(view);
  EXPECT_EQ(Rgb(image, 150, 70), scene.palette[CLR_VERTEX]);
  EXPECT_EQ(Rgb(image, 150, 130), 0u);
  EXPECT_EQ(Rgb(image, 50, 70), 0u);
}

TEST_F(PlanViewGL, ViewsShareTheirGLObjectsAndTheLastOneFreesThem) {
  (void)test::Grab(view);
  auto second = std::make_unique<PlanViewWidget>();
  second->setFrameSource([this](REDRAWPARAMS& p) {
    p = scene.params;
    return scene.map.get();
  });
  ASSERT_TRUE(test::ShowAt(*second, 200, 200));
  const QImage fromSecond = test::Grab(*second);
  second->makeCurrent();
  const void* group = QOpenGLContext::currentContext()->shareGroup();
  second->doneCurrent();
  EXPECT_EQ(RendererAttachedContexts(group), 2);
  second.reset();
  EXPECT_EQ(RendererAttachedContexts(group), 1);
  // The first view still has its glyphs and its disc after the second one went.
  EXPECT_EQ(test::Grab(view), fromSecond);
}

TEST_F(PlanViewGL, ReportsItsSizeInDevicePixels) {
  QSignalSpy spy(&view, &PlanViewWidget::deviceSizeChanged);
  view.resize(321, 123);
  QTRY_VERIFY(!spy.isEmpty() || view.deviceSize() == QSize(321, 123));
  (void)test::Grab(view);
  ASSERT_FALSE(spy.isEmpty());
  EXPECT_EQ(spy.last().at(0).toInt(), 321);
  EXPECT_EQ(spy.last().at(1).toInt(), 123);
  EXPECT_EQ(view.deviceSize(), QSize(321, 123));
}

TEST(PlanViewFailure, ACoreProfileViewShowsMessage137AndDrawsNothing) {
  QSurfaceFormat core = ViewSurfaceFormat();
  core.setProfile(QSurfaceFormat::CoreProfile);
  core.setVersion(3, 3);
  PlanViewWidget view;
  view.setFormat(core);
  int calls = 0;
  view.setFrameSource([&](REDRAWPARAMS&) -> const MAP* {
    ++calls;
    return nullptr;
  });
  QSignalSpy spy(&view, &PlanViewWidget::renderFailure);
  ASSERT_TRUE(test::ShowAt(view, 200, 200));
  (void)test::Grab(view);
  QTRY_COMPARE(spy.count(), 1);
  EXPECT_EQ(spy.at(0).at(0).toInt(), 137);
  EXPECT_TRUE(view.renderFailed());
  EXPECT_EQ(view.failureMessage(), 137);
  EXPECT_EQ(view.framesDrawn(), 0);
  EXPECT_EQ(calls, 0);
  auto* label = view.findChild<QLabel*>(QStringLiteral("renderFailure"));
  ASSERT_NE(label, nullptr);
  EXPECT_EQ(label->text(), QStringLiteral("Unable to initialise the renderer."));
  EXPECT_TRUE(label->isVisible());
}

// The sink itself refuses a context without the fixed-function pipeline, whatever its
// format claims.
TEST(PlanViewFailure, TheSinkRefusesACoreContext) {
  QSurfaceFormat core = ViewSurfaceFormat();
  core.setProfile(QSurfaceFormat::CoreProfile);
  core.setVersion(3, 3);
  test::OffscreenGL gl;
  ASSERT_TRUE(gl.Make(core, QSize(16, 16)));
  EXPECT_FALSE(RendererAttachContext(gl.context.shareGroup(), LabelGlyphs()));
  EXPECT_EQ(RendererAttachedContexts(gl.context.shareGroup()), 0);
}

// Characters without a glyph are skipped, not drawn as something else or past the lists.
TEST(PlanViewSink, TextOutsideThePrintableRangeIsSkipped) {
  test::OffscreenGL gl;
  ASSERT_TRUE(gl.Make(ViewSurfaceFormat(), QSize(64, 32)));
  const void* group = gl.context.shareGroup();
  ASSERT_TRUE(RendererAttachContext(group, LabelGlyphs()));
  MAPVIEW view;
  ASSERT_TRUE(SetViewSize(view, 64, 32, RENDEROPTIONS{}));
  SetZoom(view, 1, RENDEROPTIONS{});
  auto draw = [&](const std::string& text) {
    PRIMITIVELIST list;
    list.chars = text;
    list.texts.push_back({4, -20, 0, static_cast<uint32_t>(text.size()), {0xFFFFFF, 4, PRIMROLE::LABEL, -1}});
    list.batches.push_back({PRIMKIND::TEXT, true, 0, 1});
    DrawPrimitives(list, view, group);
    return gl.Read();
  };
  const QImage plain = draw("12");
  EXPECT_EQ(draw(std::string("\x01"
                             "1\x80\xC8"
                             "2\x7F",
                             6)
                     .substr(0, 5)),
            plain);
  int lit = 0;
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 64; ++x) lit += Rgb(plain, x, y) == 0xFFFFFF;
  EXPECT_GT(lit, 8);
  RendererDetachContext(group);
  EXPECT_EQ(RendererAttachedContexts(group), 0);
}

TEST(LabelGlyphs, AreDejaVuSansAtTheLabelSize) {
  EXPECT_EQ(LabelFontFamily(), QStringLiteral("DejaVu Sans"));
  const GLYPHSET& glyphs = LabelGlyphs();
  for (char c = '0'; c <= '9'; ++c) {
    SCOPED_TRACE(c);
    const GLYPH& g = glyphs.Of(c);
    EXPECT_GE(g.height, 6);
    EXPECT_LE(g.height, kLabelFontPixels);
    EXPECT_EQ(g.yorig, 0);  // digits sit on the baseline
    EXPECT_GT(g.advance, g.width - 1);
  }
  std::printf("digit advance %g, '0' is %dx%d\n", glyphs.DigitAdvance(), glyphs.Of('0').width,
              glyphs.Of('0').height);
  EXPECT_GE(glyphs.DigitAdvance(), 5);
  EXPECT_LE(glyphs.DigitAdvance(), 6);
  EXPECT_EQ(glyphs.Of(' ').width, 0);
  EXPECT_GT(glyphs.Of(' ').advance, 0);
  EXPECT_GT(glyphs.Of('g').yorig, 0);  // a descender reaches below the baseline
}

TEST(PlanViewSink, InitialiseLoadsThePaletteAndShutdownSavesIt) {
  ConfigPtr editor = ConfigCreate();
  CONFIG* section = ConfigAddSubsection(editor.get(), u"palette");
  ConfigSetInteger(section, u"CLR_AXES", 0x7F123456);
  PALETTE palette{};
  EXPECT_EQ(InitialiseRenderer(palette, editor.get()), 1);
  EXPECT_EQ(palette[CLR_AXES], 0x123456u);
  EXPECT_EQ(palette[CLR_GRID], DefaultPalette()[CLR_GRID]);

  palette[CLR_GRID] = 0x010203;
  ConfigPtr fresh = ConfigCreate();  // no "palette" section yet
  ShutdownRenderer(palette, fresh.get());
  const CONFIG* saved = ConfigGetSubsection(fresh.get(), u"palette");
  ASSERT_NE(saved, nullptr);
  EXPECT_EQ(ConfigGetInteger(saved, u"CLR_GRID"), 0x010203);
  EXPECT_EQ(ConfigGetInteger(saved, u"CLR_AXES"), 0x123456);
  EXPECT_FALSE(ConfigNodeExists(saved, u"CLR_LINEDRAG"));
}

}  // namespace
}  // namespace tessaly
