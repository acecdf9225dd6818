// The frame: the program's one top-level window, holding the MDI area of the map windows,
// the status bar and one menu bar whose menus are switched between the map menu (a map
// window is current) and the no-map menu. It routes every command: the ones that need no
// map are handled here through the flows, the rest go to the current map window. Keys
// reach commands only through the accelerator filter; no action carries a shortcut.
#pragma once

#include <QLabel>
#include <QMainWindow>
#include <QMdiArea>
#include <QMenu>
#include <QPointer>
#include <functional>
#include <vector>

#include "frame/commands.h"
#include "frame/flows.h"
#include "frame/mapwindowview.h"
#include "frame/placement.h"

namespace tessaly {

class AcceleratorFilter;

// The panels (toolbar, info bar, wad list) as the frame reaches them. Any hook may be empty.
struct FRAMEPANELHOOKS {
  FRAMEPANELS lists;  // the wad list's contents and the exit steps
  // View menu: toggle a panel (IDM_VIEW_TOOLBAR, IDM_VIEW_WADLIST, IDM_VIEW_INFOBAR) and
  // tell whether it is shown.
  std::function<void(int command)> toggle;
  std::function<bool(int command)> visible;
  // The registry drops a wad: the wad list removes its item.
  std::function<void(int32_t wadId)> removeFromWadList;
  // The toolbar takes the current map window's state (or the no-map state).
  std::function<void()> syncToolbar;
};

class MainFrame : public QMainWindow {
  Q_OBJECT
 public:
  // The registry and the editor configuration outlive the frame. The frame installs the
  // registry's window hooks and removes them again when it goes.
  MainFrame(OPENWADS& wads, CONFIG* editorConfig, QWidget* parent = nullptr);
  ~MainFrame() override;

  FRAMECONTEXT& context() { return context_; }
  QMdiArea* mdiArea() const { return mdi_; }

  // What makes the map windows (without one, no map window can be opened).
  void setMapWindowFactory(MapWindowFactory factory) { factory_ = std::move(factory); }
  // The dialogs of the flows; by default map selection, new map and no options dialog.
  void setDialogs(FRAMEDIALOGS dialogs) { context_.dialogs = std::move(dialogs); }
  void setPanelHooks(FRAMEPANELHOOKS hooks);

  // Shows the frame as it was stored (rememberwindowpos): the requested show command, or
  // the stored state in place of a normal one, and the stored normal rectangle brought onto
  // the given screens (by default the ones there are).
  void showWithPlacement(int32_t showCommand);
  void showWithPlacement(int32_t showCommand, const std::vector<FRAMERECT>& screens);
  // The frame's normal rectangle and show state, as they would be stored.
  FRAMERECT normalRect() const;
  int32_t showState() const;

  // Runs a command as the menus, the toolbar and the shortcuts do.
  void runCommand(int command);

  // The current map window: the current sub-window when it is one.
  QMdiSubWindow* currentMapSubWindow() const;
  MapWindowView* currentMapWindow() const;
  std::vector<QMdiSubWindow*> mapSubWindows() const;
  MapWindowId mapWindowId(QMdiSubWindow* window) const;

  // Menus. The popup with the number in the bar now shown (null when it has none).
  bool mapMenuShown() const { return mapMenuShown_; }
  QMenu* popup(int popupId) const;
  QMenu* mapMenuPopup(int popupId) const;
  QMenu* noMapMenuPopup(int popupId) const;
  // Rewrites the shortcut texts of both menus from the keyboard table.
  void updateMenuShortcutKeys();

  // Status bar: one pane with the program's name while no map window is current, the ten
  // panes of a map window otherwise. A pane's text starting with a tab is centred, with two
  // tabs right-aligned.
  void statusBarNoWindow();
  void showMapStatusParts();
  void setStatusText(int part, const std::u16string& text);
  QLabel* statusPart(int part) const;
  static constexpr int kStatusParts = 10;
  static constexpr int kGridStatusPart = 6;

  // The toolbar follows the current map window: called when another window (or none)
  // becomes current, and by a map window whenever what its toolbar shows changes.
  void updateToolbar();

  // Exit has succeeded: the frame is going and the event loop is ending.
  bool ending() const { return ending_; }

  // The toolbar's tooltip for a command: the table's text; for Undo and Redo the current
  // window's captions, or "Undo" and "Redo" without one; empty for none.
  std::u16string tooltipForCommand(int command) const;

  // Gives the keyboard focus to the MDI area once the current event is over.
  void deferTakeFocus();

  // The About box (modal).
  void showAbout();

 protected:
  void closeEvent(QCloseEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dropEvent(QDropEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QMenu* buildPopup(const MENUENTRY& entry, QWidget* parent, bool mapMenu);
  void popupOpening(int popupId, QMenu* menu, bool mapMenu);
  void rebuildRecentFiles(QMenu* fileMenu);
  void rebuildWindowList(QMenu* windowMenu);
  void updateMenuBar();
  void tile(bool horizontal);
  void arrangeIcons();
  void openWebsite();
  bool createMapWindow(MAPWINDOWREQUEST& request);
  bool closeAllMapWindows();
  std::vector<MapWindowId> windowsOfWad(int32_t wadId) const;
  QMdiSubWindow* subWindowById(MapWindowId id) const;
  void endProgram();
  void installRegistryHooks();

  OPENWADS& wads_;
  CONFIG* editorConfig_;
  FRAMECONTEXT context_;
  FRAMEPANELHOOKS panels_;
  MapWindowFactory factory_;
  QMdiArea* mdi_;
  std::vector<QMenu*> mapMenus_;
  std::vector<QMenu*> noMapMenus_;
  bool mapMenuShown_ = false;
  QLabel* simpleStatus_;
  std::vector<QLabel*> statusParts_;
  AcceleratorFilter* accelerators_ = nullptr;  // a child of the frame
  MapWindowId nextWindowId_ = 1;
  bool ending_ = false;
};

}  // namespace tessaly
