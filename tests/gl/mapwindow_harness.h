// What the map window programs share: the frame with real map windows over a copy of
// freedoom2.wad in a temporary folder, a temporary XDG_CONFIG_HOME, the shipped game
// configurations, the Doom II configuration's IWAD pointing at the installed
// freedoom2.wad (only read), the scripted host answering the questions the core asks,
// and helpers that act as a person does: File > Open with map selection, menu commands,
// mouse events sent to the view (hover moves through sendEvent, which QTest cannot do).
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QListWidget>
#include <QMdiArea>
#include <QMouseEvent>
#include <QTest>
#include <QWheelEvent>
#include <filesystem>
#include <memory>
#include <string>

#include "config/mapconfig.h"
#include "config/options.h"
#include "document/openwads.h"
#include "engine/mapload.h"
#include "foundation/paths.h"
#include "frame/commands.h"
#include "frame/mainframe.h"
#include "mapwindow/widget/mapviewwidget.h"
#include "mapwindow/widget/mapwindow.h"
#include "mapwindow/widget/mapwindowfactory.h"
#include "mapwindow/widget/wadsaves.h"
#include "render/mapview.h"
#include "support/external_support.h"
#include "support/fixtures.h"
#include "support/options_env.h"
#include "support/scripted_host.h"
#include "ui/modal_driver.h"
#include "wad/wad.h"

namespace tessaly::test {

namespace fs = std::filesystem;

class MapWindows : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!fs::exists(FreedoomWad("freedoom2.wad"))) GTEST_SKIP() << "freedoom2.wad is not installed";
    ASSERT_EQ(LoadMainConfigurationFile(), 1);
    ASSERT_GT(LoadShippedMapConfigs(), 0);
    doom2 = GetMapConfigByID(u"Doom 2");
    ASSERT_NE(doom2, nullptr);
    fs::create_directories(folder);
    fs::copy_file(FreedoomWad("freedoom2.wad"), wadPath);
    for (const auto& [game, config] : AddMapConfigsToList())
      ConfigSetString(GetOptionsForGame(g_lpcfgMain.get(), config), u"iwad",
                      PathToU16(FreedoomWad("freedoom2.wad")));
    wads.editorConfig = g_lpcfgMain.get();
    frame = std::make_unique<MainFrame>(wads, g_lpcfgMain.get());
    MAPWINDOWENV env;
    env.frame = frame.get();
    env.wads = &wads;
    Configure(env);
    frame->setMapWindowFactory(MakeMapWindowFactory(std::move(env), &shared));
    frame->resize(1024, 768);
    frame->show();
    QApplication::setActiveWindow(frame.get());
    ASSERT_TRUE(QTest::qWaitForWindowExposed(frame.get()));
  }
  void TearDown() override {
    frame.reset();
    InitOpenWadsList(wads);
    UnloadShippedMapConfigs();
  }
  // A test's own environment for the factory.
  virtual void Configure(MAPWINDOWENV&) {}

  // File > Open, then map selection: the map of that row with the Doom II configuration.
  MapWindow* OpenMap(const fs::path& path, int row) {
    script.files.push_back(path);
    ModalDriver driver;
    driver.expect("116", [row](QWidget* dialog) {
      auto* combo = Child<QComboBox>(dialog, "1031");
      combo->setCurrentIndex(combo->findText("Doom II"));
      Child<QListWidget>(dialog, "1034")->setCurrentRow(row);
      ClickButton(dialog, "1");
    });
    FindMenuAction(frame->popup(IDP_FILE), IDM_FILE_OPEN)->trigger();
    Settle();
    MapWindow* window = Current();
    if (window) Shown(*window);
    return window;
  }
  // A map of a new untitled wad, through File > New with the dialog's defaults.
  MapWindow* NewMapWindow() {
    ModalDriver driver;
    driver.expect("167", [](QWidget* dialog) { ClickButton(dialog, "1"); });
    frame->runCommand(IDM_FILE_NEW);
    Settle();
    MapWindow* window = Current();
    if (window) Shown(*window);
    return window;
  }
  // Waits until the window's view has drawn a frame at its size.
  void Shown(MapWindow& window) {
    EXPECT_TRUE(QTest::qWaitForWindowExposed(window.view()));
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return window.view()->framesDrawn() > 0 && window.record().view.width > 0; }, 10000));
  }
  MapWindow* Current() const { return dynamic_cast<MapWindow*>(frame->currentMapSubWindow()); }
  void Command(int command) {
    QAction* action = nullptr;
    for (int popup : {IDP_FILE, IDP_EDIT, IDP_VIEW, IDP_WINDOW})
      if (!action) action = FindMenuAction(frame->popup(popup), command);
    if (action)
      action->trigger();
    else
      frame->runCommand(command);
  }
  // Waits for the saves under way to end.
  bool SavesEnded(int ms = 120000) {
    return QTest::qWaitFor(
        [&] {
          for (const OPENWAD& entry : wads.entries)
            if (entry.saving) return false;
          return true;
        },
        ms);
  }
  // A status-bar part as it was set: a centred text with its leading tab.
  std::u16string Status(int part) const {
    const QLabel* label = frame->statusPart(part);
    const std::u16string text = label->text().toStdU16String();
    return (label->alignment() & Qt::AlignHCenter) && !text.empty() ? u"\t" + text : text;
  }

  // The view's pixel of a map point (device pixels are logical ones under Xvfb).
  static QPoint PixelOf(const MapWindow& window, double x, double y) {
    const MAPVIEW& v = window.record().view;
    return QPoint(static_cast<int>(std::lround(MapToPixelX(v, x))),
                  static_cast<int>(std::lround(MapToPixelY(v, y))));
  }
  // A hover move (no button), as the mouse makes it.
  static void Hover(QWidget* view, QPoint at, Qt::MouseButtons buttons = Qt::NoButton) {
    QMouseEvent move(QEvent::MouseMove, QPointF(at), view->mapToGlobal(QPointF(at)), Qt::NoButton, buttons,
                     Qt::NoModifier);
    QCoreApplication::sendEvent(view, &move);
  }
  static void Wheel(QWidget* view, QPoint at, int delta) {
    QWheelEvent wheel(QPointF(at), view->mapToGlobal(QPointF(at)), QPoint(), QPoint(0, delta), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(view, &wheel);
  }
  static void ClickAt(QWidget* view, QPoint at, Qt::MouseButton button = Qt::LeftButton) {
    Hover(view, at);
    QTest::mousePress(view, button, Qt::NoModifier, at);
    QTest::mouseRelease(view, button, Qt::NoModifier, at);
  }

  // Things mode with its key, the insert key, and a click at the map point: one thing more.
  static void InsertThing(MapWindow& window, double x, double y) {
    QWidget* view = window.view();
    const QPoint at = PixelOf(window, x, y);
    Hover(view, at);
    view->setFocus();
    QTest::keyClick(view, Qt::Key_T);
    QTest::keyClick(view, Qt::Key_Insert);
    ClickAt(view, at);
  }
  // The map point at the middle of the window's view.
  static std::pair<double, double> Middle(const MapWindow& window) {
    const MAPVIEW& v = window.record().view;
    return {PixelToMapX(v, v.width / 2.0), PixelToMapY(v, v.height / 2.0)};
  }

  OptionsEnv env;
  ScopedEnv pathEnv{"PATH", "/usr/bin:/bin"};  // zdbsp is the node builder found on the path
  TempDir dir{"mapwindows"};
  fs::path folder = dir.path / "maps";
  fs::path wadPath = folder / "doom.wad";
  CONFIG* doom2 = nullptr;
  OPENWADS wads;
  ScriptedHost script;
  ScopedScriptedHost host{script};
  std::shared_ptr<MapWindowShared> shared;
  std::unique_ptr<MainFrame> frame;
};

// A map's lumps as they are on disk, by name (marker to BLOCKMAP).
inline std::vector<std::pair<std::string, std::vector<uint8_t>>> MapLumps(const fs::path& wad,
                                                                          const std::string& map) {
  std::vector<std::pair<std::string, std::vector<uint8_t>>> lumps;
  WadPtr w = OpenWad(wad);
  if (!w) return lumps;
  const int32_t marker = GetLumpIndex(w.get(), 0, -1, map);
  if (marker < 0) return lumps;
  for (int32_t i = marker; i < marker + 11 && i < static_cast<int32_t>(w->lumps.size()); ++i)
    lumps.emplace_back(GetLumpNameString(w.get(), i), ReadLump(w.get(), i).value_or(std::vector<uint8_t>{}));
  return lumps;
}

}  // namespace tessaly::test
