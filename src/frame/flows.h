// The frame's flows: opening a wad for editing, opening one of its maps in a window, a new
// map, closing every map window, and ending the program. They are plain code over the
// open-wad registry and small records of hooks (the map windows, the dialogs, the panels),
// so the program drives them with its widgets and tests drive them with scripted answers.
//
// Design notes.
// - References. Whoever asks for a map window holds one reference on the map's wad for it
//   and hands it over: a window that is created keeps it and releases it when it goes (and
//   the reference it is given on its IWAD). When no new window results, the flow releases
//   what it took. So a wad's count is always its windows, plus one for the wad list panel
//   while "persistentopenwad" is on and the wad is listed, plus any IWAD or resource uses.
// - The panel's reference is taken only after the wad was added to the wad list, so a wad
//   that never reached the list is never kept open by it.
// - Changes made to a wad outside its maps (a map deleted or renamed from the wad list) are
//   asked about with Yes/No/Cancel before anything is closed at exit, and before the last
//   window of the wad closes. Cancel, or a save that fails, stops the exit or the close and
//   loses nothing; No clears the wad's "modified" (and, when the exit is stopped later by a
//   map window, sets it again), so the registry never asks a second time.
// - Settings ("persistentopenwad", "recent") are read from the editor configuration the
//   context names, when they are needed.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "dialogs/mapchoice.h"
#include "foundation/config.h"
#include "wad/map.h"

namespace tessaly {

struct OPENWADS;

// What a new map window is made from: "this map, under this lump name, of the wad with this
// id, edited with this game configuration, drawing its textures from this IWAD".
struct MAPWINDOWREQUEST {
  MapPtr map;  // loaded for editing (or empty for a new map); the window takes it
  std::u16string lumpName;
  CONFIG* gameConfig = nullptr;  // one of the loaded game configurations
  int32_t wadId = -1;            // the window is handed one reference on it
  int32_t iwadId = -1;           // -1 for none; otherwise the window is handed one reference
};

// A map window as the flows see it: an id the frame gives it, never reused.
using MapWindowId = int32_t;

// The map windows, as the frame provides them. Any hook may be empty: then there are no
// windows (none found, none made, every close succeeds).
struct FRAMEWINDOWS {
  // The windows showing maps of the wad, in window order.
  std::function<std::vector<MapWindowId>(int32_t wadId)> windowsOfWad;
  std::function<std::u16string(MapWindowId)> lumpName;
  std::function<void(MapWindowId)> activate;
  // The window takes the configuration (and redraws).
  std::function<void(MapWindowId, CONFIG* gameConfig)> changeMapConfig;
  // Makes and shows the window. True when it exists: it then owns the map and both
  // references. False when it could not be made (it has said why); the references are
  // then still the caller's.
  std::function<bool(MAPWINDOWREQUEST& request)> create;
  // Asks every map window to close (each may ask about its changes and refuse); true when
  // none is left.
  std::function<bool()> closeAll;
  // Every window re-reads the editor options.
  std::function<void()> optionsChanged;
};

// The dialogs the flows open. An empty hook counts as a cancelled dialog.
struct FRAMEDIALOGS {
  // Map selection for the wad; nothing when cancelled.
  std::function<std::optional<MAPSELECTION>(int32_t wadId)> selectMap;
  // The new-map dialog; true on OK with the request updated.
  std::function<bool(NEWMAPDLGDATA& request)> newMap;
  // The options dialog; true when the options were changed.
  std::function<bool()> options;
};

// The panels. Any hook may be empty.
struct FRAMEPANELS {
  // The wad list shows the wad (with its maps) / one more map of a listed wad.
  std::function<void(int32_t wadId)> showWad;
  std::function<void(int32_t wadId, const std::u16string& lumpName)> showMap;
  // At exit, once every map window has closed: the panels' placements are stored, then,
  // after every wad was closed, the panels go.
  std::function<void()> storePlacements;
  std::function<void()> destroy;
};

struct FRAMECONTEXT {
  explicit FRAMECONTEXT(OPENWADS& registry, CONFIG* config = nullptr)
      : wads(registry), editorConfig(config) {}

  OPENWADS& wads;
  CONFIG* editorConfig = nullptr;  // not owned; may be null (then every setting is off)
  FRAMEWINDOWS windows;
  FRAMEDIALOGS dialogs;
  FRAMEPANELS panels;
  // The frame goes and the event loop is asked to end (the frame's own placement is
  // stored by it); the last step of a successful exit.
  std::function<void()> endProgram;
  // The shortcut table was rebuilt: the menus rewrite their shortcut texts.
  std::function<void()> shortcutsChanged;
};

// OpenWadForEditing results.
constexpr int OWE_FAILED = 0;  // nothing opened; a message has been shown
constexpr int OWE_DONE = 1;    // a map was opened, or the person cancelled map selection

// Opens the wad (or takes the open one), lets the person choose a map and a configuration,
// and opens that map in a window (a new map under the first free name for "[New Map]").
// Then the configuration is stored for the wad, the wad is listed and the path becomes the
// most recent file. Messages: 4 (cannot open), 174 (no free map name), 36 (map unreadable).
int OpenWadForEditing(FRAMECONTEXT& frame, const std::filesystem::path& path);

// OpenMapInWindow results.
constexpr int OMW_CREATED = 0;    // a new window took the caller's reference on the wad
constexpr int OMW_ACTIVATED = 1;  // a window showed the map already: activated, given the configuration
constexpr int OMW_FAILED = 2;     // not loaded (message 36) or no window could be made

// The map of the wad in a window. The caller holds a reference on the wad for the window;
// unless the result is OMW_CREATED it is still the caller's to release.
int OpenMapInWindow(FRAMECONTEXT& frame, int32_t wadId, std::u16string_view lumpName, CONFIG* gameConfig);

// The open-file dialogue for a wad (filter 136), then OpenWadForEditing; OWE_DONE when
// cancelled.
int OpenWadFromFileDialog(FRAMECONTEXT& frame);
// The recent file of the command (IDM_RECENT_FIRST is "1"): OpenWadForEditing of its path;
// OWE_DONE when the key does not exist.
int OpenRecentFile(FRAMECONTEXT& frame, int command);

// The New command: the new-map dialog with the default configuration, "MAP01" and a new wad;
// then an empty map under the chosen name in a new untitled wad or in the chosen open wad,
// in a new window. False when cancelled or when no window could be made.
bool NewMapFlow(FRAMECONTEXT& frame);

// Asks every map window to close; true when none is left.
bool CloseAllChildWindows(FRAMECONTEXT& frame);

// How the person answered for a wad changed outside its maps.
enum class WadChangesAnswer {
  Saved,      // Yes, and the save succeeded
  Declined,   // No: the changes are to go ("modified" cleared)
  Cancelled,  // Cancel, or a cancelled choice of file for an untitled wad
  SaveFailed  // Yes, but the wad could not be written (message 480); still modified
};
// The question of message 70 for the wad, with Yes, No and Cancel, and what follows.
WadChangesAnswer AskAboutWadChanges(FRAMECONTEXT& frame, int32_t wadId);

// For a map window about to close, holding `referencesHeld` references on its wad: when it
// is the wad's last window, the wad goes with it, and the wad was changed outside its maps,
// asks about those changes. False when the window must stay open (Cancel, or a failed save).
bool ConfirmCloseOfWadWindow(FRAMECONTEXT& frame, int32_t wadId, int32_t referencesHeld = 1);

// Exit (and the session's end): the wads changed outside their maps are asked about, every
// map window is closed, the panels' placements stored, every wad closed, the panels
// destroyed, and endProgram called. False, with every window and wad as it was, when the
// person cancelled or a save failed.
bool CloseFrame(FRAMECONTEXT& frame);

// The options dialog, and after a change: every window re-reads the options, the panel's
// references follow a changed "persistentopenwad", and the shortcut table is rebuilt.
bool OptionsFlow(FRAMECONTEXT& frame);

// The wad list shows the wad from now on (the registry's "listed"), and the panel is told.
void AddToWadList(FRAMECONTEXT& frame, int32_t wadId);

}  // namespace tessaly
