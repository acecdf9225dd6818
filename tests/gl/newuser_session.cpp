// A new user's first two sessions with the editor as the program runs it (start-up, event
// loop, shutdown), on a copy of freedoom2.wad named on the command line: map selection, MAP01
// with Doom II, the IWAD chosen when the editor asks for it, a sector drawn with the mouse, a thing inserted,
// a vertex dragged and the drag undone, zoom and scroll, Save with zdbsp building the nodes, Exit; then a
// second start that finds the window, the panels, the grid and the edits as they were left. The saved wad is
// then read by tessaly-tool, rebuilt by zdbsp and played by Chocolate Doom.
//
// Everything is done as a person does it: keys, clicks and the wheel sent to the widgets on
// screen, menus chosen, the dialogue's list and buttons used. The record of the window is only
// read, to know where the map's points are on the screen and to check what the actions did.
#include <QAbstractButton>
#include <QComboBox>
#include <QDockWidget>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QProcess>
#include <QScreen>
#include <QStatusBar>
#include <QWheelEvent>
#include <QWindow>

#include "config/mapconfig.h"
#include "engine/mapload.h"
#include "foundation/messages.h"
#include "foundation/paths.h"
#include "gl_harness.h"
#include "mapwindow/widget/mapviewwidget.h"
#include "mapwindow/widget/mapwindow.h"
#include "platform/host_qt.h"
#include "render/mapview.h"
#include "support/external_support.h"
#include "support/fixtures.h"
#include "support/options_env.h"
#include "ui/editor_run.h"
#include "ui/modal_driver.h"
#include "wad/wad.h"

namespace tessaly {
namespace {

namespace fs = std::filesystem;

struct Counts {
  int32_t sectors = 0, things = 0;
  bool operator==(const Counts&) const = default;
};

Counts LoadedCounts(const fs::path& wad) {
  MapPtr map = AllocateMapStructure();
  WadPtr w = OpenWad(wad);
  if (!w || MapLoad(map.get(), w.get(), "MAP01", MLF_EDIT) != MAPLOAD_OK) return {};
  return {map->iSectors, map->iThings};
}

QPoint PixelOf(const MapWindow& window, double x, double y) {
  const MAPVIEW& v = window.record().view;
  return QPoint(static_cast<int>(std::lround(MapToPixelX(v, x))),
                static_cast<int>(std::lround(MapToPixelY(v, y))));
}
// A move of the mouse over the view (QTest sends none without a button).
void Hover(QWidget* view, QPoint at, Qt::MouseButtons buttons = Qt::NoButton) {
  QMouseEvent move(QEvent::MouseMove, QPointF(at), view->mapToGlobal(QPointF(at)), Qt::NoButton, buttons,
                   Qt::NoModifier);
  QCoreApplication::sendEvent(view, &move);
}
// The wheel turned with the pointer over `at` (the view zooms about the pointer).
void Wheel(QWidget* view, QPoint at, int delta) {
  Hover(view, at);
  QWheelEvent wheel(QPointF(at), view->mapToGlobal(QPointF(at)), QPoint(), QPoint(0, delta), Qt::NoButton,
                    Qt::NoModifier, Qt::NoScrollPhase, false);
  QCoreApplication::sendEvent(view, &wheel);
}
void ClickAt(QWidget* view, QPoint at) {
  Hover(view, at);
  QTest::mousePress(view, Qt::LeftButton, Qt::NoModifier, at);
  QTest::mouseRelease(view, Qt::LeftButton, Qt::NoModifier, at);
}
// A drag with the left button in a few steps, as a hand moves.
void DragFromTo(QWidget* view, QPoint from, QPoint to) {
  Hover(view, from);
  QTest::mousePress(view, Qt::LeftButton, Qt::NoModifier, from);
  for (int step = 1; step <= 8; ++step) Hover(view, from + (to - from) * step / 8, Qt::LeftButton);
  QTest::mouseRelease(view, Qt::LeftButton, Qt::NoModifier, to);
}

MapWindow* CurrentMapWindow(MainFrame& frame) {
  return dynamic_cast<MapWindow*>(frame.currentMapSubWindow());
}

// What the screen shows of the frame, written as a picture.
void Picture(MainFrame& frame, const std::string& name) {
  const QPixmap shot = frame.screen()->grabWindow(frame.winId());
  EXPECT_TRUE(shot.save(QString::fromStdString((test::OutputFolder() / name).string())));
}

// Map selection: MAP01 (the first row) with Doom II, once for each dialogue shown; and the
// file dialogue in which a new user, asked for the game's IWAD, types where it is.
struct MapSelection {
  QPointer<QWidget> answered;
  int iwadChosen = 0;
  bool operator()(QWidget* dialog) {
    if (dialog == answered) return false;
    if (dialog->objectName() == kHostFileDialogName) {
      auto* name = dialog->findChild<QLineEdit*>("fileNameEdit");
      if (!name) return false;
      answered = dialog;
      ++iwadChosen;
      // Pasted whole: typed key by key, the completer's popup would take the Return.
      name->setText(QString::fromStdString(test::FreedoomWad("freedoom2.wad").string()));
      QTest::keyClick(name, Qt::Key_Return);
      return true;
    }
    if (dialog->objectName() != "116") return false;
    answered = dialog;
    auto* combo = test::Child<QComboBox>(dialog, "1031");
    auto* list = test::Child<QListWidget>(dialog, "1034");
    if (!combo || !list) return false;
    combo->setCurrentIndex(combo->findText("Doom II"));
    list->setCurrentRow(0);
    test::ClickButton(dialog, "1");
    return true;
  }
};

// Where the frame and its panels were left.
struct Layout {
  QRect frame;
  bool infoBarShown = true, toolbarShown = false, wadListShown = false;
  int wadListWidth = 0;
  int32_t grid = 0;
  bool operator==(const Layout&) const = default;
};
Layout LayoutOf(MainFrame& frame, const MapWindow& window) {
  Layout l;
  l.frame = frame.geometry();
  const auto shown = [&](const char* name) {
    auto* dock = frame.findChild<QDockWidget*>(name);
    return dock && dock->isVisible();
  };
  l.infoBarShown = shown("infobar");
  l.toolbarShown = shown("toolbar");
  l.wadListShown = shown("wadlist");
  if (auto* dock = frame.findChild<QDockWidget*>("wadlist")) l.wadListWidth = dock->width();
  l.grid = window.record().view.gridX;
  return l;
}
std::ostream& operator<<(std::ostream& out, const Layout& l) {
  return out << "frame " << l.frame.x() << "," << l.frame.y() << " " << l.frame.width() << "x"
             << l.frame.height() << " infobar " << l.infoBarShown << " toolbar " << l.toolbarShown
             << " wadlist " << l.wadListShown << " " << l.wadListWidth << " grid " << l.grid;
}

class NewUser : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!fs::exists(test::FreedoomWad("freedoom2.wad"))) GTEST_SKIP() << "freedoom2.wad is not installed";
    fs::create_directories(dir.path / "data" / "ZEPH Tessaly");
    fs::copy_file(test::FreedoomWad("freedoom2.wad"), wad);
  }

  // Runs the editor with the wad on its command line; `iwadChosen` counts the IWAD's file
  // dialogues answered.
  test::EDITORRUN Run(std::function<void(MainFrame&, test::EDITORRUN&)> step, int* iwadChosen = nullptr) {
    MapSelection selection;
    test::EDITORRUN run = test::RunEditorAsAPerson(
        {"tessaly", wad.string()}, std::move(step),
        [&selection](QWidget* dialog) { return selection(dialog); }, 150000);
    if (iwadChosen) *iwadChosen = selection.iwadChosen;
    return run;
  }

  test::OptionsEnv config;
  test::ScopedEnv pathEnv{"PATH", "/usr/bin:/bin"};  // zdbsp is the node builder found on the path
  test::TempDir dir{"newuser"};
  test::ScopedEnv dataEnv{"XDG_DATA_HOME", (dir.path / "data").string()};
  fs::path wad = dir.path / "data" / "ZEPH Tessaly" / "freedoom2.wad";
};

TEST_F(NewUser, EditsSavesExitsAndFindsEverythingAsLeftAtTheNextStart) {
  const Counts original = LoadedCounts(wad);
  ASSERT_GT(original.things, 0);

  enum Phase { kLayout, kMap, kWadListEdge, kEdits, kSaving, kExit, kDone };
  Phase phase = kLayout;
  Layout left;
  bool buildShown = false, answeredDuringBuild = false;
  int framesBeforeSave = 0;
  float zoomBeforeSave = 0;
  int32_t startX = 0, startY = 0;  // the player start
  int wadListWidthBefore = 0, edgeStep = 0;
  QPoint edge;
  const auto middle = [](const MapWindow& window) {
    return QPoint(window.view()->width() / 2, window.view()->height() / 2);
  };
  // The screen is looked at once it has had time to show the last changes.
  QElapsedTimer settled;
  std::vector<std::string> problems;
  const auto check = [&problems](bool ok, const std::string& what) {
    if (!ok) problems.push_back(what);
    return ok;
  };

  int iwadChosen = 0;
  const test::EDITORRUN first = Run(
      [&](MainFrame& frame, test::EDITORRUN&) {
        MapWindow* window = CurrentMapWindow(frame);
        switch (phase) {
          case kLayout: {
            // The window where the user wants it, and the info bar closed with its button.
            frame.setGeometry(100, 60, 1120, 860);
            if (auto* info = frame.findChild<QDockWidget*>("infobar"))
              if (auto* close = info->findChild<QAbstractButton*>("qt_dockwidget_closebutton"))
                QTest::mouseClick(close, Qt::LeftButton);
            phase = kMap;
            return;
          }
          case kWadListEdge: {
            // The wad list made wider by its inner edge, dragged with the mouse a step a tick
            // (the frame moves its edges on a timer of its own).
            auto* list = frame.findChild<QDockWidget*>("wadlist");
            if (!list) return (void)(phase = kEdits);
            if (edgeStep == 0) {
              wadListWidthBefore = list->width();
              edge = list->geometry().topRight() + QPoint(3, list->height() / 2);
              Hover(&frame, edge);
              QTest::mousePress(&frame, Qt::LeftButton, Qt::NoModifier, edge);
            } else if (edgeStep <= 6) {
              Hover(&frame, edge + QPoint(10 * edgeStep, 0), Qt::LeftButton);
            } else {
              QTest::mouseRelease(&frame, Qt::LeftButton, Qt::NoModifier, edge + QPoint(60, 0));
              phase = kEdits;
            }
            ++edgeStep;
            return;
          }
          case kMap:
            if (!window || window->view()->framesDrawn() == 0 || window->record().view.width == 0) return;
            phase = kWadListEdge;
            return;
          case kEdits: {
            QWidget* view = window->view();
            const MAP& map = *window->record().map;
            int32_t start = 0;
            while (start < map.iThings && map.things[start].type != 1) ++start;
            if (!check(start < map.iThings, "no player start")) return (void)(phase = kExit);
            const int32_t px = map.things[start].x, py = map.things[start].y;
            startX = px;
            startY = py;
            view->setFocus();
            // Closer, with the wheel over the player start, and a finer grid.
            for (int turn = 0; turn < 40 && window->record().view.zoom < 2; ++turn)
              Wheel(view, PixelOf(*window, px, py), 120);
            check(window->record().view.zoom >= 2, "the wheel zoomed in");
            check(view->rect().contains(PixelOf(*window, px, py)), "the player start stayed in view");
            Hover(view, PixelOf(*window, px, py));
            while (window->record().view.gridX > 16) QTest::keyClick(view, Qt::Key_BracketLeft);
            check(window->record().view.gridX == 16, "the grid went down to 16");

            // A 32 x 32 sector around the start, drawn with the drawsector key and five clicks.
            const int32_t x0 = (px / 16) * 16 - 16, y0 = (py / 16) * 16 - 16;
            Hover(view, PixelOf(*window, x0, y0));
            QTest::keyClick(view, Qt::Key_Insert);
            for (const auto& [x, y] :
                 {std::pair{x0, y0}, {x0, y0 + 32}, {x0 + 32, y0 + 32}, {x0 + 32, y0}, {x0, y0}})
              ClickAt(view, PixelOf(*window, x, y));
            check(map.iSectors == original.sectors + 1 && window->record().operation == OP_NONE,
                  "the sector was drawn");

            // A thing beside it, in things mode with the insert key.
            const QPoint beside = PixelOf(*window, px + 48, py);
            Hover(view, beside);
            QTest::keyClick(view, Qt::Key_T);
            QTest::keyClick(view, Qt::Key_Insert);
            ClickAt(view, beside);
            check(map.iThings == original.things + 1, "the thing was inserted");

            // A corner of the new sector dragged in vertices mode, then the drag undone.
            QTest::keyClick(view, Qt::Key_V);
            std::vector<std::pair<int32_t, int32_t>> before;
            for (int32_t v = 0; v < map.iVertices; ++v)
              before.emplace_back(map.vertices[v].x, map.vertices[v].y);
            DragFromTo(view, PixelOf(*window, x0 + 32, y0 + 32), PixelOf(*window, x0 + 48, y0 + 48));
            bool moved = false;
            for (int32_t v = 0; v < map.iVertices && v < static_cast<int32_t>(before.size()); ++v)
              moved = moved || map.vertices[v].x != before[v].first || map.vertices[v].y != before[v].second;
            check(moved, "the vertex was dragged");
            QTest::keyClick(view, Qt::Key_Z, Qt::ControlModifier);
            bool back = map.iVertices == static_cast<int32_t>(before.size());
            for (int32_t v = 0; back && v < map.iVertices; ++v)
              back = map.vertices[v].x == before[v].first && map.vertices[v].y == before[v].second;
            check(back, "undo put the vertex back");
            check(map.iSectors == original.sectors + 1 && map.iThings == original.things + 1,
                  "undo kept the rest");

            // A look around: out with the wheel, along with the arrow keys.
            const float zoom = window->record().view.zoom, left = window->record().view.left;
            Wheel(view, PixelOf(*window, px, py), -120);
            check(window->record().view.zoom < zoom, "the wheel zoomed out");
            for (int key = 0; key < 4; ++key) QTest::keyClick(view, Qt::Key_Right);
            QTest::keyClick(view, Qt::Key_Down);
            check(window->record().view.left != left, "the arrow keys scrolled");
            QTest::keyClick(view, Qt::Key_Left);

            // Save with its key; zdbsp builds the nodes while the editor goes on.
            framesBeforeSave = window->view()->framesDrawn();
            zoomBeforeSave = window->record().view.zoom;
            QTest::keyClick(view, Qt::Key_S, Qt::ControlModifier);
            phase = kSaving;
            return;
          }
          case kSaving: {
            auto* build = frame.statusBar()->findChild<QLabel*>("nodeBuildText");
            if (build && build->isVisible()) {
              buildShown = true;
              // The editor answers the wheel during the build (one turn is enough to tell).
              if (!answeredDuringBuild) {
                Wheel(window->view(), middle(*window), 120);
                answeredDuringBuild = window->record().view.zoom > zoomBeforeSave;
              }
              return;
            }
            if (window->isWindowModified()) return;
            check(window->view()->framesDrawn() > framesBeforeSave, "the view drew during the save");
            // Out again, far enough to see the new sector among the rooms around it.
            for (int turn = 0; turn < 40 && window->record().view.zoom > 0.6f; ++turn)
              Wheel(window->view(), PixelOf(*window, startX, startY), -120);
            phase = kExit;
            return;
          }
          case kExit:
            if (!settled.isValid()) settled.start();
            if (settled.elapsed() < 500) return;
            if (window) left = LayoutOf(frame, *window);
            Picture(frame, "newuser_first_session.png");
            phase = kDone;
            test::ChooseExit(frame);
            return;
          case kDone:
            return;
        }
      },
      &iwadChosen);
  for (const std::string& problem : problems) ADD_FAILURE() << problem;
  EXPECT_EQ(first.exitCode, 0);
  // A new user is asked once where the game's IWAD is (message 169, answered Yes) and types it.
  EXPECT_EQ(first.messages,
            std::vector<std::string>{QString::fromStdU16String(LoadStringFromTable(169)).toStdString()});
  EXPECT_EQ(iwadChosen, 1);
  EXPECT_TRUE(buildShown) << "the status bar showed the node build";
  EXPECT_TRUE(answeredDuringBuild) << "the wheel zoomed while zdbsp ran";
  const Counts edited{original.sectors + 1, original.things + 1};
  EXPECT_EQ(LoadedCounts(wad), edited);
  EXPECT_FALSE(left.infoBarShown);
  EXPECT_TRUE(left.toolbarShown);
  EXPECT_TRUE(left.wadListShown);
  EXPECT_GT(left.wadListWidth, wadListWidthBefore) << "the wad list's edge was dragged";

  // The second start: MAP01 again, and everything as it was left.
  Layout found;
  settled.invalidate();
  Counts shown;
  const test::EDITORRUN second = Run([&](MainFrame& frame, test::EDITORRUN&) {
    MapWindow* window = CurrentMapWindow(frame);
    if (!window || window->view()->framesDrawn() == 0 || window->record().view.width == 0) return;
    if (found.grid != 0) return;
    if (!settled.isValid()) settled.start();
    if (settled.elapsed() < 500) return;
    found = LayoutOf(frame, *window);
    shown = {window->record().map->iSectors, window->record().map->iThings};
    Picture(frame, "newuser_second_session.png");
    test::ChooseExit(frame);
  });
  EXPECT_EQ(second.exitCode, 0);
  EXPECT_TRUE(second.messages.empty()) << "the IWAD is remembered: " << second.messages.front();
  EXPECT_EQ(found, left);
  EXPECT_EQ(shown, edited);

  // The saved wad for the other programs.
  QProcess tool;
  tool.start(QStringLiteral(TESSALY_BINARY_DIR "/tessaly-tool"),
             {"stats", QString::fromStdString(wad.string()), "MAP01"});
  ASSERT_TRUE(tool.waitForFinished(60000));
  EXPECT_EQ(tool.exitCode(), 0) << tool.readAllStandardError().toStdString();
  const std::string stats = tool.readAllStandardOutput().toStdString();
  EXPECT_NE(stats.find(std::to_string(edited.things)), std::string::npos) << stats;
  const fs::path rebuilt = dir.path / "rebuilt.wad";
  fs::copy_file(wad, rebuilt);
  EXPECT_TRUE(test::BuildNodesWithZdbsp(rebuilt, "MAP01"));
  std::string why;
  fs::create_directories(dir.path / "game");
  EXPECT_TRUE(
      test::ChocolateDoomPlays(test::FreedoomWad("freedoom2.wad"), wad, {"1"}, dir.path / "game", why))
      << why;
}

}  // namespace
}  // namespace tessaly
