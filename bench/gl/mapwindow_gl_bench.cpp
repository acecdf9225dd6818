// Opening freedoom2's MAP12 in a map window of the frame until the window's view has drawn
// its first frame (the map loaded for editing, the window's record made with its texture
// directory and palette, the sub-window shown, GL set up and the whole map drawn fitted),
// against loading MAP12 for editing alone. The window is closed between iterations,
// untimed. The window's record alone (no widget, no GL) is measured too. Needs a display:
//   LP_NUM_THREADS=4 xvfb-run -a -s "-screen 0 1280x1024x24" build/rel/tessaly_mapwindow_gl_bench
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QMdiArea>
#include <QTest>
#include <cstdio>
#include <filesystem>
#include <memory>

#include "config/keyboard.h"
#include "config/mapconfig.h"
#include "config/options.h"
#include "document/openwads.h"
#include "engine/mapload.h"
#include "foundation/paths.h"
#include "frame/flows.h"
#include "frame/mainframe.h"
#include "mapwindow/mapwin_lifecycle.h"
#include "mapwindow/widget/mapviewwidget.h"
#include "mapwindow/widget/mapwindow.h"
#include "mapwindow/widget/mapwindowfactory.h"
#include "platform/glsurface.h"
#include "support/bench_maps.h"

namespace tessaly::bench {
namespace {

namespace fs = std::filesystem;

struct Editor {
  OPENWADS wads;
  std::unique_ptr<MainFrame> frame;
  CONFIG* doom2 = nullptr;
  int32_t wad = -1;
};

Editor* g_editor = nullptr;

void BM_MapLoadMap12(benchmark::State& state) {
  WadPtr wad = OpenWad(kFreedoom2Wad);
  if (!wad) return state.SkipWithError("freedoom2.wad is missing");
  for (auto _ : state) {
    MapPtr map = AllocateMapStructure();
    if (MapLoad(map.get(), wad.get(), "MAP12", MLF_EDIT) != MAPLOAD_OK) return state.SkipWithError("MAP12");
    benchmark::DoNotOptimize(map->iLinedefs);
  }
}
BENCHMARK(BM_MapLoadMap12)->Unit(benchmark::kMillisecond);

// The window's record alone (no widget): the map loaded, the record made with its
// texture directory over the wads and its palette, and destroyed again.
void BM_MapWindowRecordOfMap12(benchmark::State& state) {
  Editor& e = *g_editor;
  if (!e.doom2 || e.wad < 0)
    return state.SkipWithError("freedoom2.wad or the Doom II configuration is missing");
  const MAPWINSETTINGS settings = MapWinSettingsFromConfig(e.wads.editorConfig, g_iShortcutCodes, g_rendopts);
  for (auto _ : state) {
    MapPtr map = AllocateMapStructure();
    if (MapLoad(e.wads, map.get(), e.wad, "MAP12", MLF_EDIT) != MAPLOAD_OK)
      return state.SkipWithError("MAP12");
    IncrementWadReferenceCount(e.wads, e.wad);
    MapWinPtr record = CreateMapWindow(e.wads, std::move(map), "MAP12", e.doom2, e.wad,
                                       GetIWadForConfig(e.wads, e.doom2), settings);
    benchmark::DoNotOptimize(record->textureDirectory.get());
    DestroyMapWindow(e.wads, *record, true);
  }
}
BENCHMARK(BM_MapWindowRecordOfMap12)->Unit(benchmark::kMillisecond);

void BM_OpenMap12InAWindowToItsFirstFrame(benchmark::State& state) {
  Editor& e = *g_editor;
  if (!e.doom2 || e.wad < 0)
    return state.SkipWithError("freedoom2.wad or the Doom II configuration is missing");
  for (auto _ : state) {
    IncrementWadReferenceCount(e.wads, e.wad);  // the window's, as the flows hand it over
    if (OpenMapInWindow(e.frame->context(), e.wad, u"MAP12", e.doom2) != OMW_CREATED)
      return state.SkipWithError("the window was not made");
    auto* window = dynamic_cast<MapWindow*>(e.frame->currentMapSubWindow());
    while (window->view()->framesDrawn() == 0) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    state.PauseTiming();
    window->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_OpenMap12InAWindowToItsFirstFrame)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tessaly::bench

int main(int argc, char** argv) {
  using namespace tessaly;
  namespace fs = std::filesystem;
  // Options of a throwaway user, so the benchmark leaves the person's own alone.
  const fs::path home = fs::temp_directory_path() / "tessaly-mapwindow-bench";
  fs::create_directories(home);
  setenv("XDG_CONFIG_HOME", home.c_str(), 1);
  SetDefaultSurfaceFormat();
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);

  bench::Editor editor;
  if (LoadMainConfigurationFile() == 1) {
    SetMapConfigDirectory(fs::path(TESSALY_SOURCE_DIR) / "conf/map");
    LoadMapConfigs();
    editor.doom2 = GetMapConfigByID(u"Doom 2");
  }
  editor.wads.editorConfig = g_lpcfgMain.get();
  if (editor.doom2)
    ConfigSetString(GetOptionsForGame(g_lpcfgMain.get(), editor.doom2), u"iwad",
                    PathToU16(bench::kFreedoom2Wad));
  editor.frame = std::make_unique<MainFrame>(editor.wads, g_lpcfgMain.get());
  InstallMapWindows(*editor.frame, editor.wads);
  editor.frame->resize(1280, 1000);
  editor.frame->show();
  if (!QTest::qWaitForWindowExposed(editor.frame.get())) std::fprintf(stderr, "the frame was not shown\n");
  editor.frame->mdiArea()->setViewMode(QMdiArea::SubWindowView);
  editor.wad = LoadWad(editor.wads, bench::kFreedoom2Wad);
  bench::g_editor = &editor;
  // One load first: the allocator then serves every benchmark's map records alike (the
  // first map's fresh pages would otherwise be counted against whichever runs first).
  bench::LoadMap12();

  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  bench::g_editor = nullptr;
  editor.frame.reset();
  InitOpenWadsList(editor.wads);
  g_lpcfgMain.reset();
  fs::remove_all(home);
  return 0;
}
