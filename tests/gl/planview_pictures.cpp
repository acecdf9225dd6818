// Pictures of Freedoom Phase 2's MAP01 under the Doom II configuration: the whole map fitted
// to 1024 x 768 by the GL view, the start room close up, and the same whole map drawn by
// `tessaly-tool render`, compared pixel by pixel away from smoothed edges. The pictures are
// written to <build>/test-output.
#include <QImage>
#include <cmath>
#include <filesystem>
#include <vector>

#include "config/mapconfig.h"
#include "engine/mapload.h"
#include "engine/things.h"
#include "foundation/config.h"
#include "gl_harness.h"
#include "render/picture.h"
#include "render/planview.h"
#include "support/fixtures.h"
#include "wad/map.h"
#include "wad/wad.h"

namespace tessaly {
namespace {

namespace fs = std::filesystem;
using test::Rgb;

// Draws one shared map and checks the result by counting coloured pixels and by comparing two
// renderers. Map01 loads the configuration, the map and the thing properties in that order, and
// the fixture skips every test unless all of it succeeded. Each test gives the same frame
// parameters to DrawByGL and to BuildPlanView, so the primitive list describes the very picture
// that was drawn. SmoothedMask turns that list into the region where the renderers may disagree,
// and the comparison is strict outside it.
struct Map01 {
  MapPtr map = AllocateMapStructure();
  ConfigPtr config;
  // Stays false on each early return of the constructor; the map may then be empty or incomplete
  // and must not be drawn.
  bool loaded = false;
  Map01() {
    config = ConfigLoad(fs::path(TESSALY_SOURCE_DIR) / "conf/map/doom2.cfg");
    if (!config || !PrepareMapConfig(config.get())) return;
    WadPtr wad = OpenWad(test::FreedoomWad("freedoom2.wad"));
    if (!wad || MapLoad(map.get(), wad.get(), "MAP01", MLF_EDIT) != MAPLOAD_OK) return;
    // Has to come after both loads, because it fills in the loaded things from the configuration's
    // __things section.
    SetAllThingPropertiesFromType(map.get(), ConfigGetSubsection(config.get(), u"__things"));
    loaded = true;
  }
};

const Map01& TheMap() {
  // Built at the first call and kept until the program ends, so the files are read once. It is
  // const because all the tests share it.
  static const Map01 map01;
  return map01;
}

class Pictures : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!TheMap().loaded) GTEST_SKIP() << "freedoom2.wad or the Doom II configuration is missing";
  }
  QImage DrawByGL(const REDRAWPARAMS& params) {
    PlanViewWidget view;
    // The lambda holds `params` by reference, which is valid because the view does not outlive
    // this function.
    view.setFrameSource([&](REDRAWPARAMS& p) {
      p = params;
      return TheMap().map.get();
    });
    EXPECT_TRUE(test::ShowAt(view, params.view.width, params.view.height));
    return test::Grab(view);
  }
};

// Pixels near anything drawn with smoothing (linedefs, ticks, arrows, discs, text) may differ
// between rasterisers; everything else must match exactly.
std::vector<uint8_t> SmoothedMask(const PRIMITIVELIST& list, const MAPVIEW& v) {
  // One byte a pixel, row after row: pixel (x, y) is at y * width + x.
  std::vector<uint8_t> mask(static_cast<size_t>(v.width) * v.height, 0);
  // Marks a square of 2 * reach + 1 pixels a side, clipped to the view, so points outside the
  // picture are harmless. A reach of 2 marks 5 x 5 pixels.
  auto mark = [&](double px, double py, int reach) {
    const int cx = static_cast<int>(std::floor(px)), cy = static_cast<int>(std::floor(py));
    for (int y = cy - reach; y <= cy + reach; ++y)
      for (int x = cx - reach; x <= cx + reach; ++x)
        if (x >= 0 && y >= 0 && x < v.width && y < v.height) mask[static_cast<size_t>(y) * v.width + x] = 1;
  };
  // With the half added, the floor in `mark` rounds to the nearest pixel: 99.7 becomes 100.2 and
  // marks pixel 100.
  auto px = [&](double x) { return MapToPixelX(v, x) + 0.5; };
  auto py = [&](double y) { return MapToPixelY(v, y) + 0.5; };
  for (const PRIMBATCH& b : list.batches)
    for (uint32_t i = b.first; i < b.first + b.count; ++i) {
      // A batch's range indexes the array of its own kind. Lines drawn without smoothing match no
      // branch, stay unmarked and so must agree exactly.
      if (b.kind == PRIMKIND::LINES && b.smooth) {
        const LINEPRIM& l = list.lines[i];
        const double x1 = px(l.x1), y1 = py(l.y1), x2 = px(l.x2), y2 = py(l.y2);
        // Two steps for each pixel of length leave no gaps, and the extra one avoids dividing by
        // zero for a line of no length. A length of 5 gives 11 steps, each under half a pixel.
        const int steps = static_cast<int>(std::hypot(x2 - x1, y2 - y1) * 2) + 1;
        for (int s = 0; s <= steps; ++s) mark(x1 + (x2 - x1) * s / steps, y1 + (y2 - y1) * s / steps, 2);
      } else if (b.kind == PRIMKIND::DISCS) {
        const DISCPRIM& d = list.discs[i];
        // The radius is in map units, so it is scaled and rounded up before the margin of 2 is
        // added: 16 at zoom 0.3 is 4.8, which gives 5 + 2 = 7.
        const int reach = static_cast<int>(std::ceil(d.radius * v.zoom)) + 2;
        mark(px(d.x), py(d.y), reach);
      } else if (b.kind == PRIMKIND::TEXT) {
        const TEXTPRIM& t = list.texts[i];
        // Allows 7 pixels a character and marks overlapping squares along the text. Three
        // characters give k from 0 to 22, each square reaching 6 pixels around a point 4 above the
        // text's position.
        for (int k = 0; k < static_cast<int>(t.length) * 7 + 2; k += 2) mark(px(t.x) + k, py(t.y) - 4, 6);
      }
    }
  return mask;
}

size_t WithRoleCount(const PRIMITIVELIST& list, PRIMROLE role) {
  size_t n = 0;
  for (const LINEPRIM& l : list.lines) n += l.style.role == role;
  return n;
}

// The count of pixels close to a palette entry (each channel within 24).
int PixelsNear(const QImage& image, uint32_t colour) {
  int n = 0;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) {
      const uint32_t p = Rgb(image, x, y);
      bool near = true;
      for (int shift : {16, 8, 0})
        near &= std::abs(int((p >> shift) & 0xFF) - int((colour >> shift) & 0xFF)) <= 24;
      n += near;
    }
  return n;
}

TEST_F(Pictures, WholeMapFittedShowsWallsTwoSidedAndSpecialLinesThingsAndGrid) {
  const REDRAWPARAMS params = WholeMapFrame(*TheMap().map, 1024, 768);
  const QImage image = DrawByGL(params);
  ASSERT_EQ(image.size(), QSize(1024, 768));
  ASSERT_TRUE(image.save(QString::fromStdString((test::OutputFolder() / "planview_map01_gl.png").string())));
  // What the list holds, and that each kind reached the picture (smoothed lines off the pixel
  // grid blend, so only part of their pixels keep the exact colour).
  PRIMITIVELIST list;
  BuildPlanView(*TheMap().map, params, list);
  auto linedefsIn = [&](int entry) {
    int n = 0;
    for (const LINEPRIM& l : list.lines) n += l.style.role == PRIMROLE::LINEDEF && l.style.entry == entry;
    return n;
  };
  const PALETTE pal = DefaultPalette();
  // The last two numbers are minimums. Vertices, grid and axes are not linedefs, so their first
  // minimum is 0 and only the pixels decide.
  const struct {
    const char* what;
    int entry;
    int linedefs, pixels;
  } present[] = {
      {"one-sided walls", CLR_LINE, 300, 1000},
      {"two-sided lines", CLR_LINEDOUBLE, 300, 2000},
      {"special lines", CLR_LINESPECIAL, 1, 3},
      {"two-sided special lines", CLR_LINESPECIALDOUBLE, 10, 300},
      {"vertices", CLR_VERTEX, 0, 5000},
      {"grid", CLR_GRID, 0, 100000},
      {"axes", CLR_AXES, 0, 1000},
  };
  for (const auto& c : present) {
    const int n = PixelsNear(image, pal[c.entry]);
    std::printf("%s: %d linedefs, %d pixels\n", c.what, linedefsIn(c.entry), n);
    EXPECT_GE(linedefsIn(c.entry), c.linedefs) << c.what;
    EXPECT_GE(n, c.pixels) << c.what;
  }
  EXPECT_GE(params.view.zoom, 0.2f);                               // fitted MAP01 is close enough for arrows
  // The count is of lines, and the bound allows three to an arrow: 90 lines stand for 30 things.
  EXPECT_GE(WithRoleCount(list, PRIMROLE::THING_ARROW), 3u * 30);  // monsters and players
  EXPECT_GE(PixelsNear(image, 0x22DD22), 50);                      // player starts
}

TEST_F(Pictures, StartRoomCloseUpShowsThingsWithArrows) {
  const MAP& map = *TheMap().map;
  int32_t start = -1;
  // Stops at the first thing of type 1; `start` stays -1 if there is none, which the assertion
  // catches before it is used as an index.
  for (int32_t i = 0; i < map.iThings && start < 0; ++i)
    if (map.things[i].type == 1) start = i;
  ASSERT_GE(start, 0);
  REDRAWPARAMS params = WholeMapFrame(map, 1024, 768);
  // Zoom comes before centring, because the offset that centres a point depends on how much map
  // the view spans: 1024 pixels at 1.5 show about 683 units.
  SetZoom(params.view, 1.5, RENDEROPTIONS{});
  CentreViewAt(params.view, map.things[start].x, map.things[start].y);
  PRIMITIVELIST list;
  BuildPlanView(map, params, list);
  EXPECT_GT(WithRoleCount(list, PRIMROLE::THING_ARROW), 3u * 3);
  const QImage image = DrawByGL(params);
  ASSERT_TRUE(
      image.save(QString::fromStdString((test::OutputFolder() / "planview_map01_start.png").string())));
  // The player start sits in the middle: green disc, black arrow across it.
  int green = 0, black = 0;
  // A square of 24 x 24 pixels about the view's centre (512, 384), 576 in all. Only exact colours
  // count, so blended edge pixels add to neither sum.
  for (int y = 384 - 12; y < 384 + 12; ++y)
    for (int x = 512 - 12; x < 512 + 12; ++x) {
      green += Rgb(image, x, y) == 0x22DD22;
      black += Rgb(image, x, y) == 0;
    }
  EXPECT_GT(green, 100);
  EXPECT_GT(black, 8);
}

TEST_F(Pictures, TheToolsCairoPictureAgreesWithTheGLView) {
  test::TempDir dir("render");
  fs::create_directories(dir.path / "conf");
  fs::copy_file(fs::path(TESSALY_SOURCE_DIR) / "conf/map/doom2.cfg", dir.path / "conf/doom2.cfg");
  fs::copy_file(test::FreedoomWad("freedoom2.wad"), dir.path / "freedoom2.wad");
  const fs::path cairoPng = test::OutputFolder() / "planview_map01_cairo.png";
  // A picture left by an earlier run would otherwise pass the size check even if the tool wrote
  // nothing.
  fs::remove(cairoPng);
  ASSERT_EQ(
      test::RunProgram(std::string(TESSALY_BINARY_DIR) + "/tessaly-tool",
                       {"-c", (dir.path / "conf").string(), "render", (dir.path / "freedoom2.wad").string(),
                        "MAP01", cairoPng.string(), "--size", "1024x768"}),
      0);
  QImage cairo(QString::fromStdString(cairoPng.string()));
  ASSERT_EQ(cairo.size(), QSize(1024, 768));
  cairo = cairo.convertToFormat(QImage::Format_RGB32);

  // The same size as the tool was given, so that pixel (x, y) means the same map point in both
  // pictures.
  const REDRAWPARAMS params = WholeMapFrame(*TheMap().map, 1024, 768);
  const QImage gl = DrawByGL(params);
  PRIMITIVELIST list;
  BuildPlanView(*TheMap().map, params, list);
  const std::vector<uint8_t> mask = SmoothedMask(list, params.view);

  QImage diff(gl.size(), QImage::Format_RGB32);
  int compared = 0, differing = 0, drawnCompared = 0, smoothedAlike = 0, smoothed = 0;
  const PALETTE pal = DefaultPalette();
  for (int y = 0; y < 768; ++y)
    for (int x = 0; x < 1024; ++x) {
      const uint32_t a = Rgb(gl, x, y), b = Rgb(cairo, x, y);
      if (mask[static_cast<size_t>(y) * 1024 + x]) {
        ++smoothed;
        // Blended colours seldom match exactly, so here two pixels are alike when the same palette
        // entry is nearest to both.
        smoothedAlike += test::NearestEntry(pal, a) == test::NearestEntry(pal, b);
        diff.setPixel(x, y, a == b ? 0x202020 : 0x806000);
        continue;
      }
      ++compared;
      drawnCompared += a != pal[CLR_BACKGROUND];
      differing += a != b;
      // Matching pixels keep only the low six bits of each channel, at most 63 of 255, so that
      // full red stands out where the pictures differ.
      diff.setPixel(x, y, a == b ? (a & 0x3F3F3F) : 0xFF0000);
    }
  diff.save(QString::fromStdString((test::OutputFolder() / "planview_map01_diff.png").string()));
  RecordProperty("compared", compared);
  RecordProperty("differing", differing);
  std::printf("exact region: %d pixels (%d drawn), %d differ; smoothed region: %d pixels, %d alike\n",
              compared, drawnCompared, differing, smoothed, smoothedAlike);
  EXPECT_GT(drawnCompared, 50000);  // grid, axes, vertices: the comparison is not of background only
  // At most one pixel in 2000 may differ: 600000 compared pixels would allow 300. In the smoothed
  // region eight in ten must be alike.
  EXPECT_LE(differing, compared / 2000);
  EXPECT_GE(smoothedAlike, smoothed * 8 / 10);
}

}  // namespace
}  // namespace tessaly
