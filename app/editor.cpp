#include "app/editor.h"

#include <QApplication>
#include <QMdiArea>
#include <QPointer>
#include <QScreen>

#include "config/keyboard.h"
#include "config/mapconfig.h"
#include "config/options.h"
#include "document/openwads.h"
#include "foundation/host.h"
#include "foundation/messages.h"
#include "frame/flows.h"
#include "frame/mainframe.h"
#include "frame/panels.h"
#include "mapwindow/widget/mapwindow.h"
#include "mapwindow/widget/mapwindowfactory.h"
#include "platform/glsurface.h"
#include "platform/host_qt.h"
#include "render/gl/renderer.h"

namespace tessaly {

namespace {

// The wads named on the command line, opened once the event loop runs, so that a person who
// ends the program inside one of their dialogues really ends it. Stops once Exit succeeded.
void OpenCommandLineWads(QPointer<MainFrame> frame, const std::vector<std::filesystem::path>& paths) {
  for (const std::filesystem::path& path : paths) {
    if (!frame || frame->ending()) return;
    OpenWadForEditing(frame->context(), path);
  }
}

// Everything after the configurations: the renderer, the frame and its panels, the loop.
int RunFrame(OPENWADS& wads, CONFIG* editorConfig, const std::vector<std::filesystem::path>& paths,
             QPointer<MainFrame>& frameSlot) {
  PALETTE palette = DefaultPalette();
  InitialiseRenderer(palette, editorConfig);
  int code = 1;
  if (!QGuiApplication::primaryScreen()) {
    // Without a screen there is nowhere to put a window.
    Die(1);
  } else {
    auto* frame = new MainFrame(wads, editorConfig);
    frameSlot = frame;
    auto* panels = new FramePanels(*frame, editorConfig);  // a child of the frame
    frame->setPanelHooks(panels->hooks());
    MAPWINDOWENV env;
    env.frame = frame;
    env.wads = &wads;
    env.palette = &palette;
    // The toolbar follows the current window's mode, tool and selection as they change.
    env.created = [panels](MapWindow& window) {
      QObject::connect(&window, &MapWindow::toolbarStateChanged, panels, [panels, &window] {
        if (window.mdiArea() && window.mdiArea()->currentSubWindow() == &window) panels->syncToolbar();
      });
    };
    frame->setMapWindowFactory(MakeMapWindowFactory(std::move(env)));
    frame->showWithPlacement(SW_SHOWNORMAL);
    QPointer<MainFrame> guard(frame);
    QMetaObject::invokeMethod(
        frame, [guard, paths] { OpenCommandLineWads(guard, paths); }, Qt::QueuedConnection);
    code = QApplication::exec();
    // Every map window goes with the frame, while the configurations they point into exist.
    delete frame;
  }
  ShutdownRenderer(palette, editorConfig);
  return code;
}

}  // namespace

void PrepareApplication() { SetDefaultSurfaceFormat(); }

int RunEditor(const COMMANDLINE& commandLine) {
  // The frame ends the program itself, after asking about unsaved work; a closed last
  // window (a floating panel, a dialogue) must not end it behind the frame's back.
  QApplication::setQuitOnLastWindowClosed(false);

  // A test that runs the editor in its own process gets its own host back afterwards.
  struct HostRestore {
    Host previous = CurrentHost();
    ~HostRestore() { InstallHost(previous); }
  } restore;
  QPointer<MainFrame> frame;
  InstallQtHost([&frame]() -> QWidget* {
    if (QWidget* modal = QApplication::activeModalWidget()) return modal;
    if (QWidget* active = QApplication::activeWindow()) return active;
    return frame.data();
  });
  OPENWADS wads;
  InitOpenWadsList(wads);
  InitialiseKeyboard();
  SetMapConfigDirectory(commandLine.configFolder);

  if (LoadMainConfigurationFile() != 1) {
    Die(5);
    FreeMapConfigDirectoryName();
    return 1;
  }
  if (LoadMapConfigs() < 1) {
    Die(396);
    // The settings were never used: the file stays as it was.
    g_lpcfgMain.reset();
    UnloadMapConfigs();
    FreeMapConfigDirectoryName();
    return 2;
  }
  CONFIG* editorConfig = g_lpcfgMain.get();
  wads.editorConfig = editorConfig;

  const int code = RunFrame(wads, editorConfig, commandLine.wads, frame);

  InitOpenWadsList(wads);
  UnloadMapConfigs();
  UnloadMainConfigurationFile();  // writes tessaly.cfg (message 144 when it cannot)
  FreeMapConfigDirectoryName();
  return code;
}

}  // namespace tessaly
