// What the frame needs of a map window. The map window's sub-window class implements it
// (as well as being a QMdiSubWindow), and the program gives the frame a factory that makes
// one from a MAPWINDOWREQUEST. The frame finds the interface on any sub-window of its MDI
// area with dynamic_cast; sub-windows without it are not map windows.
#pragma once

#include <QMdiSubWindow>
#include <cstdint>
#include <functional>
#include <string>

#include "foundation/config.h"
#include "frame/flows.h"
#include "frame/toolbarstate.h"

class QMenu;
class QMdiArea;

namespace tessaly {

class MapWindowView {
 public:
  virtual ~MapWindowView() = default;

  // The wad (registry id) and the lump name of the map shown.
  virtual int32_t mapWadId() const = 0;
  virtual std::u16string mapLumpName() const = 0;

  // The window takes another game configuration and redraws (ChangeMapConfigByHandle).
  virtual void changeMapConfig(CONFIG* gameConfig) = 0;
  // Writes the map into its wad's structure when it was modified; false when it could
  // not (the registry then saves nothing).
  virtual bool writeMapBack() = 0;
  // Whether the window wrote its map back for the save under way, and the end of that
  // save: a window that wrote back marks its map modified again when the save failed,
  // and rebuilds its title either way (the wad may have a new name).
  virtual bool wroteMapBack() const { return false; }
  virtual void saveEnded(bool /*saved*/) {}
  // The map was renamed in its wad: the window takes the name, rebuilds its title and
  // counts its map as modified.
  virtual void renameMap(const std::u16string& /*lumpName*/) {}
  // Closes without asking about changes (the map was deleted from its wad).
  virtual void closeWithoutAsking() = 0;
  // Re-reads the editor options.
  virtual void optionsChanged() = 0;

  // A command the frame does not handle itself (menus, toolbar, shortcuts).
  virtual void mapCommand(int command) = 0;
  // A popup of the map menu is opening: the window sets the states (grayed, ticked, Undo
  // and Redo texts) of the popup's items; nested popups are searched with FindMenuAction.
  virtual void updateMenuStates(int popupId, QMenu* menu) = 0;
  // The toolbar's Undo and Redo tooltips: the window's current captions.
  virtual std::u16string undoCaption() const = 0;
  virtual std::u16string redoCaption() const = 0;
  // The grid dialog for this window (a click on the status bar's grid pane).
  virtual void gridProperties() = 0;
  // What the toolbar shows while this window is current: the pressed mode and tool, the
  // snapping switches, the enabled buttons. By default only what every map window enables.
  // When it changes, the window calls MainFrame::updateToolbar.
  virtual TOOLBARSTATE toolbarState() const { return MapWindowToolbarState(); }
};

// Makes the sub-window for a request (not yet added to an MDI area), or null when it cannot
// be made (it has said why); on success it owns the map and the request's references.
using MapWindowFactory = std::function<QMdiSubWindow*(MAPWINDOWREQUEST& request)>;

// The action of a command anywhere in the menu or its nested popups; null when none.
QAction* FindMenuAction(const QMenu* menu, int command);

}  // namespace tessaly
