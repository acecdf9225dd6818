/*
 * Builds the function the frame calls to make a map window. The environment moves into one shared
 * record that the returned lambda keeps alive and passes to each window, so settings and running
 * saves are common to them.
 */
#include "mapwindow/widget/mapwindowfactory.h"

#include <QStatusBar>

#include "config/keyboard.h"
#include "config/options.h"
#include "document/openwads.h"
#include "frame/mainframe.h"
#include "mapwindow/widget/mapwindow.h"
#include "mapwindow/widget/wadsaves.h"

namespace tessaly {

MAPWINSETTINGS MapWindowShared::settings() const {
  if (env.settings) return env.settings();
  return MapWinSettingsFromConfig(env.wads ? env.wads->editorConfig : nullptr, g_iShortcutCodes, g_rendopts);
}

MapWindowFactory MakeMapWindowFactory(MAPWINDOWENV env, std::shared_ptr<MapWindowShared>* sharedOut) {
  auto shared = std::make_shared<MapWindowShared>();
  shared->env = std::move(env);
  // Without a frame or a registry `saves` stays null. The frame is the parent and deletes the
  // object; the QPointer then reads null.
  if (MainFrame* frame = shared->env.frame; frame && shared->env.wads)
    shared->saves = new WadSaves(*shared->env.wads, frame->statusBar(), frame);
  if (sharedOut) *sharedOut = shared;
  return [shared](MAPWINDOWREQUEST& request) -> QMdiSubWindow* {
    // No registry, no window: the caller gets null.
    if (!shared->env.wads) return nullptr;
    auto* window = new MapWindow(shared, request);
    if (shared->env.created) shared->env.created(*window);
    return window;
  };
}

std::shared_ptr<MapWindowShared> InstallMapWindows(MainFrame& frame, OPENWADS& wads, const PALETTE* palette) {
  MAPWINDOWENV env;
  env.frame = &frame;
  env.wads = &wads;
  env.palette = palette;
  std::shared_ptr<MapWindowShared> shared;
  frame.setMapWindowFactory(MakeMapWindowFactory(std::move(env), &shared));
  return shared;
}

}  // namespace tessaly
