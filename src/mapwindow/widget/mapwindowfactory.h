// Making map windows for the frame. The program builds the environment once, after the
// frame and the registry exist, and hands the factory to the frame:
//
//   MAPWINDOWENV env;
//   env.frame = &frame;
//   env.wads = &wads;                    // the registry the frame was made with
//   env.palette = &palette;              // the editor's plan-view colours
//   frame.setMapWindowFactory(MakeMapWindowFactory(std::move(env)));
//
// (InstallMapWindows does just that.) Every hook of the environment may be empty. The
// windows' settings are read again (env.settings) whenever the options change.
#pragma once

#include <QPointer>
#include <QSurfaceFormat>
#include <functional>
#include <memory>
#include <optional>

#include "frame/mapwindowview.h"
#include "mapwindow/mapwin.h"
#include "render/palette.h"

namespace tessaly {

class MainFrame;
class MapWindow;
class WadSaves;
struct OPENWADS;

struct MAPWINDOWENV {
  MainFrame* frame = nullptr;  // the windows' frame: status bar, flows, MDI area
  OPENWADS* wads = nullptr;    // the registry the frame was made with
  // The settings of a window; empty: MapWinSettingsFromConfig of the registry's editor
  // configuration with the live shortcut codes and renderer options.
  std::function<MAPWINSETTINGS()> settings;
  const PALETTE* palette = nullptr;      // the plan view's colours; null: the defaults
  std::optional<QSurfaceFormat> format;  // the views' surface format; none: the program's
  // Called with every window made, before the frame shows it (to connect the toolbar and
  // the info bar to its signals, for instance).
  std::function<void(MapWindow& window)> created;
  // The window's context menu at a point of its view (device pixels); the chosen command
  // runs before it returns (MapWindow::mapCommand).
  std::function<void(MapWindow& window, int32_t x, int32_t y)> contextMenu;
  // The dialogues the record asks for (mapwin.h's hooks); empty ones count as cancelled.
  std::function<bool(MapWindow& window, int32_t type)> properties;
  std::function<bool(MapWindow& window, INSERTSECTORREQUEST& request)> insertSector;
  std::function<void(MapWindow& window)> quickFOF;
};

// What every window of one factory shares: the environment and the saves under way.
struct MapWindowShared {
  MAPWINDOWENV env;
  QPointer<WadSaves> saves;  // a child of the frame
  MAPWINSETTINGS settings() const;
};

// The factory for MainFrame::setMapWindowFactory. `sharedOut`, when given, receives what
// the windows share (the saves under way, for a caller that waits on them).
MapWindowFactory MakeMapWindowFactory(MAPWINDOWENV env,
                                      std::shared_ptr<MapWindowShared>* sharedOut = nullptr);

// The frame's map windows with the defaults: the frame's own registry and the palette.
std::shared_ptr<MapWindowShared> InstallMapWindows(MainFrame& frame, OPENWADS& wads,
                                                   const PALETTE* palette = nullptr);

}  // namespace tessaly
