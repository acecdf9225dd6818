// The plan view drawn by OpenGL: whole frames of MAP12 (10 884 linedefs, 9 004 vertices after
// the editing load) at 1024 x 768, each against baselines measured in the same run: a bare
// clear, one glDrawArrays of MAP12's linedefs, and the same count of smoothed lines plus the
// wad's 10 169 vertex squares. Every timed iteration ends with glFinish, so the time is the
// time to a finished frame. Needs a display:
//   LP_NUM_THREADS=4 xvfb-run -a -s "-screen 0 1280x1024x24" build/rel/tessaly_gl_bench
#include <GL/gl.h>
#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFramebufferObject>
#include <cstdio>
#include <memory>
#include <vector>

#include "config/mapconfig.h"
#include "engine/mapload.h"
#include "engine/marks.h"
#include "engine/things.h"
#include "foundation/config.h"
#include "platform/glsurface.h"
#include "platform/labelglyphs.h"
#include "render/gl/renderer.h"
#include "render/picture.h"
#include "render/planview.h"
#include "support/bench_maps.h"
#include "wad/map.h"
#include "wad/wad.h"

namespace tessaly::bench {
namespace {

constexpr int kWidth = 1024, kHeight = 768;

// Filled once by main and then read by all the benchmarks. The float and byte arrays are handed to
// OpenGL as plain pointers, so they must neither grow nor go away while the benchmarks run.
struct Scene {
  MapPtr map;
  ConfigPtr config;
  std::vector<float> lineXY;  // MAP12's linedefs fitted, in pixels
  std::vector<float> quadXY;  // the wad's vertices as 8 x 8 squares, in pixels
  std::vector<uint8_t> lineRGBA, quadRGBA;
  const void* group = nullptr;
};

// Points at a local of main, set before the benchmarks run; they use it without a null test.
Scene* g_scene = nullptr;

// Uses the same fitted view as the timed frames, so the baseline lines cover the same part of the
// picture. The map must be loaded first.
void FillBaselines(Scene& s) {
  const REDRAWPARAMS frame = WholeMapFrame(*s.map, kWidth, kHeight);
  const MAPVIEW& v = frame.view;
  // The added half moves a point from a pixel's corner to its centre: pixel 100 becomes 100.5.
  auto px = [&](double x) { return static_cast<float>(MapToPixelX(v, x) + 0.5); };
  auto py = [&](double y) { return static_cast<float>(MapToPixelY(v, y) + 0.5); };
  for (int32_t i = 0; i < s.map->iLinedefs; ++i) {
    const VERTEX& a = s.map->vertices[s.map->linedefs[i].v1];
    const VERTEX& b = s.map->vertices[s.map->linedefs[i].v2];
    s.lineXY.insert(s.lineXY.end(), {px(a.x), py(a.y), px(b.x), py(b.y)});
    // One colour per line end, so the colour array keeps step with the positions: four floats and
    // eight bytes for each linedef.
    for (int k = 0; k < 2; ++k) s.lineRGBA.insert(s.lineRGBA.end(), {0xFF, 0xFF, 0xFF, 0xFF});
  }
  // The wad's own vertex list, before the editing load drops unused ones.
  WadPtr wad = OpenWad(kFreedoom2Wad);
  MapPtr raw = AllocateMapStructure();
  // If this load fails, the square arrays stay empty and the run goes on with a quads counter of
  // 0.
  if (wad && MapLoad(raw.get(), wad.get(), "MAP12", MLF_ALLLUMPS) == MAPLOAD_OK)
    for (int32_t i = 0; i < raw->iVertices; ++i) {
      // Takes off the half that px and py add, so the edges fall between pixels: a vertex on pixel
      // 100 gives a square from 96 to 104.
      const float x = px(raw->vertices[i].x) - 0.5f, y = py(raw->vertices[i].y) - 0.5f, h = 4;
      // The corners go round the square in order, as GL_QUADS needs; a crossed order would not
      // fill it.
      s.quadXY.insert(s.quadXY.end(), {x - h, y - h, x + h, y - h, x + h, y + h, x - h, y + h});
      for (int k = 0; k < 4; ++k) s.quadRGBA.insert(s.quadRGBA.end(), {0x00, 0x99, 0xFF, 0xFF});
    }
}

void PixelProjection() {
  glViewport(0, 0, kWidth, kHeight);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  // Bottom is kHeight and top is 0, so y grows downwards as in the pixel coordinates of the
  // arrays.
  glOrtho(0, kWidth, kHeight, 0, -10000, 10000);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
}

void BM_Baseline_BareClear(benchmark::State& state) {
  for (auto _ : state) {
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glFinish();
  }
}

// Leaves both client arrays enabled so that the caller can add to the same frame; the caller must
// disable them afterwards.
void DrawBaselineLines(bool smooth) {
  Scene& s = *g_scene;
  PixelProjection();
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  // Set both ways because the switch outlasts the benchmark that last touched it.
  if (smooth)
    glEnable(GL_LINE_SMOOTH);
  else
    glDisable(GL_LINE_SMOOTH);
  glEnableClientState(GL_VERTEX_ARRAY);
  glEnableClientState(GL_COLOR_ARRAY);
  // With no buffer object bound these are addresses in our own memory, read when glDrawArrays
  // runs.
  glVertexPointer(2, GL_FLOAT, 0, s.lineXY.data());
  glColorPointer(4, GL_UNSIGNED_BYTE, 0, s.lineRGBA.data());
  // The count is in vertices of two floats each: 10 884 linedefs make 43 536 floats and 21 768
  // vertices.
  glDrawArrays(GL_LINES, 0, static_cast<GLsizei>(s.lineXY.size() / 2));
}

void BM_Baseline_OneDrawArraysOfTheLines(benchmark::State& state) {
  for (auto _ : state) {
    DrawBaselineLines(false);
    glDisableClientState(GL_COLOR_ARRAY);
    glDisableClientState(GL_VERTEX_ARRAY);
    glFinish();
  }
  state.counters["lines"] = static_cast<double>(g_scene->lineXY.size() / 4);
}

void BM_Baseline_SmoothedLinesPlusQuads(benchmark::State& state) {
  Scene& s = *g_scene;
  for (auto _ : state) {
    DrawBaselineLines(true);
    // The arrays are still enabled from DrawBaselineLines, so only the pointers change, and the
    // squares land on top of the lines.
    glVertexPointer(2, GL_FLOAT, 0, s.quadXY.data());
    glColorPointer(4, GL_UNSIGNED_BYTE, 0, s.quadRGBA.data());
    glDrawArrays(GL_QUADS, 0, static_cast<GLsizei>(s.quadXY.size() / 2));
    glDisableClientState(GL_COLOR_ARRAY);
    glDisableClientState(GL_VERTEX_ARRAY);
    glFinish();
  }
  state.counters["lines"] = static_cast<double>(s.lineXY.size() / 4);
  state.counters["quads"] = static_cast<double>(s.quadXY.size() / 8);
}

// ANY_GRID and LABELS_500 get the same frame from FrameFor; the labels come from marks that
// BM_Frame sets in the map.
enum Variant { ANY_GRID, LINES_MODE, ZOOMED_8X, LABELS_500 };

REDRAWPARAMS FrameFor(Variant variant) {
  Scene& s = *g_scene;
  REDRAWPARAMS frame = WholeMapFrame(*s.map, kWidth, kHeight);
  frame.view.showGrid = true;
  switch (variant) {
    case ANY_GRID:
    case LABELS_500:
      break;
    case LINES_MODE:
      frame.editMode = EM_LINES;
      break;
    case ZOOMED_8X: {
      // The map point at the middle is read before the zoom changes, because the same pixel may
      // stand for another point afterwards. CentreViewAt then puts it back in the middle.
      const double cx = PixelToMapX(frame.view, kWidth / 2.0), cy = PixelToMapY(frame.view, kHeight / 2.0);
      SetZoom(frame.view, frame.view.zoom * 8, RENDEROPTIONS{});
      CentreViewAt(frame.view, cx, cy);
      break;
    }
  }
  return frame;
}

// 500 linedefs spread over the map carry the dragging mark, so each gets its length label.
void MarkLabels(MAP& map, bool on) {
  // With 10 884 linedefs the step is 21 and the last one marked is 499 * 21 = 10 479. Below 500
  // linedefs the step would be 0 and only linedef 0 would be marked.
  const int32_t step = map.iLinedefs / 500;
  for (int32_t k = 0; k < 500; ++k) {
    uint32_t& flags = map.linedefs[k * step].editflags;
    flags = on ? (flags | LEF_CHANGING) : (flags & ~LEF_CHANGING);
  }
}

void BM_Frame(benchmark::State& state, Variant variant) {
  Scene& s = *g_scene;
  const REDRAWPARAMS frame = FrameFor(variant);
  // The marks go on before timing and come off at the end, since the next benchmark draws the same
  // map.
  if (variant == LABELS_500) MarkLabels(*s.map, true);
  for (auto _ : state) {
    RedrawMap(*s.map, frame, s.group);
    glFinish();
  }
  // Built once more, untimed, just to count what such a frame holds. This has to come before the
  // marks are cleared, or the texts counter would miss the length labels.
  PRIMITIVELIST list;
  BuildPlanView(*s.map, frame, list);
  state.counters["lines"] = static_cast<double>(list.lines.size());
  state.counters["quads"] = static_cast<double>(list.quads.size());
  state.counters["discs"] = static_cast<double>(list.discs.size());
  state.counters["texts"] = static_cast<double>(list.texts.size());
  state.counters["batches"] = static_cast<double>(list.batches.size());
  state.counters["zoom"] = frame.view.zoom;
  if (variant == LABELS_500) MarkLabels(*s.map, false);
}

// The same frame as Frame_FittedAnyObjectWithGrid, but without RedrawMap or glFinish, so the two
// times can be set side by side.
void BM_PrimitiveListOnly(benchmark::State& state) {
  Scene& s = *g_scene;
  const REDRAWPARAMS frame = FrameFor(ANY_GRID);
  PRIMITIVELIST list;
  for (auto _ : state) {
    BuildPlanView(*s.map, frame, list);
    benchmark::DoNotOptimize(list.lines.data());
  }
  state.counters["lines"] = static_cast<double>(list.lines.size());
}

}  // namespace
}  // namespace tessaly::bench

int main(int argc, char** argv) {
  using namespace tessaly;
  using namespace tessaly::bench;
  // The default format has to be in place before the application object exists.
  SetDefaultSurfaceFormat();
  QGuiApplication app(argc, argv);
  // Runs after Qt has taken its own options out of argv.
  benchmark::Initialize(&argc, argv);

  QOffscreenSurface surface;
  surface.setFormat(ViewSurfaceFormat());
  surface.create();
  QOpenGLContext context;
  context.setFormat(ViewSurfaceFormat());
  if (!context.create() || !context.makeCurrent(&surface)) {
    std::fprintf(stderr, "no OpenGL context (run under xvfb-run)\n");
    return 1;
  }
  // Frames go into this buffer, which has a known size and a depth attachment, rather than the
  // offscreen surface. Creating it needs the context current.
  auto fbo = std::make_unique<QOpenGLFramebufferObject>(QSize(kWidth, kHeight),
                                                        QOpenGLFramebufferObject::CombinedDepthStencil);
  fbo->bind();

  Scene scene;
  scene.map = LoadMap12();
  scene.config = ConfigLoad(std::filesystem::path(TESSALY_SOURCE_DIR) / "conf/map/doom2.cfg");
  if (!scene.map || !scene.config || !PrepareMapConfig(scene.config.get())) {
    std::fprintf(stderr, "freedoom2.wad MAP12 or the Doom II configuration is missing\n");
    return 1;
  }
  SetAllThingPropertiesFromType(scene.map.get(), ConfigGetSubsection(scene.config.get(), u"__things"));
  scene.group = context.shareGroup();
  if (!RendererAttachContext(scene.group, LabelGlyphs())) {
    std::fprintf(stderr, "the context cannot draw the plan view\n");
    return 1;
  }
  FillBaselines(scene);
  g_scene = &scene;

  // Registered by hand once the scene is ready. UseRealTime goes by the wall clock, because
  // waiting in glFinish and work on a driver's own threads do not show in this thread's CPU time.
  benchmark::RegisterBenchmark("Baseline_BareClear", BM_Baseline_BareClear)->UseRealTime();
  benchmark::RegisterBenchmark("Baseline_OneDrawArraysOfTheLines", BM_Baseline_OneDrawArraysOfTheLines)
      ->UseRealTime();
  benchmark::RegisterBenchmark("Baseline_SmoothedLinesPlusQuads", BM_Baseline_SmoothedLinesPlusQuads)
      ->UseRealTime();
  // The argument after the function is passed on to BM_Frame as its variant.
  benchmark::RegisterBenchmark("Frame_FittedAnyObjectWithGrid", BM_Frame, ANY_GRID)->UseRealTime();
  benchmark::RegisterBenchmark("Frame_FittedLinesMode", BM_Frame, LINES_MODE)->UseRealTime();
  benchmark::RegisterBenchmark("Frame_Zoomed8x", BM_Frame, ZOOMED_8X)->UseRealTime();
  benchmark::RegisterBenchmark("Frame_500LengthLabels", BM_Frame, LABELS_500)->UseRealTime();
  benchmark::RegisterBenchmark("PrimitiveListOnly", BM_PrimitiveListOnly)->UseRealTime();
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();

  // The renderer's share and the framebuffer are released while the context is still current, so
  // doneCurrent comes last.
  RendererDetachContext(scene.group);
  fbo.reset();
  context.doneCurrent();
  return 0;
}
