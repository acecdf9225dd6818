// The editor's start as the program runs it (RunEditor with a command line), in this process:
// launched with a copy of freedoom2.wad, MAP01 chosen with Doom II in map selection, until the
// map window's view has drawn its first frame; against the editor started without a wad and
// ended as soon as its frame is shown. Each iteration is one whole start and shutdown; the time
// counted is from the call to the moment looked for (manual time).
#include <benchmark/benchmark.h>

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QListWidget>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>

#include "app/editor.h"
#include "config/mapconfig.h"
#include "frame/commandline.h"
#include "frame/commands.h"
#include "frame/mainframe.h"
#include "frame/mapwindowview.h"
#include "mapwindow/widget/mapviewwidget.h"
#include "mapwindow/widget/mapwindow.h"
#include "platform/glsurface.h"
#include "support/bench_maps.h"

namespace tessaly::bench {
namespace {

namespace fs = std::filesystem;

fs::path g_wad;  // the copy named on the command line

MainFrame* ShownFrame() {
  for (QWidget* widget : QApplication::topLevelWidgets())
    if (auto* frame = qobject_cast<MainFrame*>(widget); frame && frame->isVisible()) return frame;
  return nullptr;
}

void ChooseExit(MainFrame& frame) {
  if (QAction* exit = FindMenuAction(frame.popup(IDP_FILE), IDM_FILE_EXIT)) exit->trigger();
}

// Runs the editor with `args`; `reached` is asked every millisecond whether the moment has
// come; the seconds until then are returned (negative when it never came), and the editor is
// then ended with File > Exit. Map selection, when shown, is answered with MAP01 and Doom II.
double TimeRun(const std::vector<std::string>& args, const std::function<bool(MainFrame&)>& reached) {
  QElapsedTimer clock;
  double seconds = -1;
  bool exiting = false;
  QTimer eyes;
  QObject::connect(&eyes, &QTimer::timeout, [&] {
    if (QWidget* modal = QApplication::activeModalWidget()) {
      if (modal->objectName() != "116" || !modal->isVisible()) return;
      auto* combo = modal->findChild<QComboBox*>("1031");
      auto* list = modal->findChild<QListWidget*>("1034");
      auto* ok = modal->findChild<QAbstractButton*>("1");
      if (!combo || !list || !ok) return;
      combo->setCurrentIndex(combo->findText("Doom II"));
      list->setCurrentRow(0);
      ok->click();
      return;
    }
    MainFrame* frame = ShownFrame();
    if (!frame || exiting) return;
    if (!reached(*frame)) return;
    seconds = static_cast<double>(clock.nsecsElapsed()) * 1e-9;
    exiting = true;
    ChooseExit(*frame);
  });
  eyes.start(1);
  std::vector<const char*> argv;
  for (const std::string& arg : args) argv.push_back(arg.c_str());
  clock.start();
  const int code = RunEditor(ParseCommandLine(static_cast<int>(argv.size()), argv.data()));
  eyes.stop();
  return code == 0 ? seconds : -1;
}

void BM_StartWithTheWadToTheFirstFrameOfMap01(benchmark::State& state) {
  for (auto _ : state) {
    const double seconds = TimeRun({"tessaly", g_wad.string()}, [](MainFrame& frame) {
      auto* window = dynamic_cast<MapWindow*>(frame.currentMapSubWindow());
      return window && window->view()->framesDrawn() > 0;
    });
    if (seconds < 0) return state.SkipWithError("MAP01 was not drawn");
    state.SetIterationTime(seconds);
  }
}
BENCHMARK(BM_StartWithTheWadToTheFirstFrameOfMap01)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_StartToTheShownFrameAndQuit(benchmark::State& state) {
  for (auto _ : state) {
    const double seconds = TimeRun({"tessaly"}, [](MainFrame&) { return true; });
    if (seconds < 0) return state.SkipWithError("the frame was not shown");
    state.SetIterationTime(seconds);
  }
}
BENCHMARK(BM_StartToTheShownFrameAndQuit)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tessaly::bench

int main(int argc, char** argv) {
  using namespace tessaly;
  namespace fs = std::filesystem;
  // A throwaway user: options, and the wad copy the editor may write.
  const fs::path home = fs::temp_directory_path() / "tessaly-startup-bench";
  fs::remove_all(home);
  fs::create_directories(home / "ZEPH Tessaly");
  setenv("XDG_CONFIG_HOME", home.c_str(), 1);
  bench::g_wad = home / "freedoom2.wad";
  std::error_code error;
  fs::copy_file(bench::kFreedoom2Wad, bench::g_wad, error);
  {
    std::ofstream cfg(home / "ZEPH Tessaly" / "tessaly.cfg");
    cfg << "type = \"ZEPH Tessaly Configuration\";\ngameconfigs\n{\n"
        << QString::fromStdU16String(MapConfigIDToSubSecName(u"Doom 2")).toStdString() << "\n{\niwad = \""
        << fs::path(bench::kFreedoom2Wad).string() << "\";\n}\n}\n";
  }
  PrepareApplication();
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  if (error) std::fprintf(stderr, "freedoom2.wad could not be copied: %s\n", error.message().c_str());
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  fs::remove_all(home);
  return 0;
}
