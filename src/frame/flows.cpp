/*
 * Runs the steps that open, create, save and close wads and their maps, and keeps the registry's
 * reference counts in step on the paths that cancel or fail. The file dialog and the recent-file
 * command both end in OpenWadForEditing, which goes through OpenMapInWindow and lists the wad only
 * once a window shows the map. NewMapFlow builds its own window request, and both requests end in
 * CreateWindow. CloseFrame asks about changed wads first, closes the map windows next and the wads
 * last. Map windows and panels are reached through hooks in FRAMECONTEXT, which are tested before
 * they are called.
 */
#include "frame/flows.h"

#include "config/keyboard.h"
#include "config/mapconfig.h"
#include "config/options.h"
#include "document/openwads.h"
#include "foundation/host.h"
#include "foundation/messages.h"
#include "foundation/paths.h"
#include "foundation/safefile.h"
#include "foundation/text.h"
#include "frame/commands.h"
#include "wad/wadopts.h"

namespace tessaly {

namespace fs = std::filesystem;

namespace {

// Reads the configuration at the time of the call, so OptionsFlow can call it before and after its
// dialog and compare the two results.
bool Persistent(const FRAMECONTEXT& frame) {
  return ConfigGetInteger(frame.editorConfig, u"persistentopenwad") != 0;
}

FileDialogRequest WadFileRequest() {
  FileDialogRequest request;
  request.filter = LoadFilterString(136);
  request.defaultExtension = u"wad";
  return request;
}

// Lists the wad; the panel's reference follows, only for a wad that was not listed yet
// and only now that it is.
void ListWadWithPanelReference(FRAMECONTEXT& frame, int32_t wadId, bool wasListed) {
  // AddToWadList sets the listed flag, so callers read wasListed beforehand. Read after this call
  // it would be true even for a wad just added, and the panel would take no reference.
  AddToWadList(frame, wadId);
  // AddToWadList does nothing for a wad that is not open, so the listing is checked again before
  // the count goes up.
  if (!wasListed && Persistent(frame) && WadIsInList(frame.wads, wadId))
    IncrementWadReferenceCount(frame.wads, wadId);
}

void ShowMapInWadList(FRAMECONTEXT& frame, int32_t wadId, const std::u16string& lumpName) {
  if (WadIsInList(frame.wads, wadId) && frame.panels.showMap) frame.panels.showMap(wadId, lumpName);
}

unsigned EditLoadFlags(const CONFIG* gameConfig) {
  return ConfigGetInteger(gameConfig, u"thingeffectnybble") != 0 ? MLF_EDIT_THINGNYBBLE : MLF_EDIT;
}

// Hands the request to the windows; on failure the references stay with the caller, except
// the IWAD's, which was taken here.
bool CreateWindow(FRAMECONTEXT& frame, MAPWINDOWREQUEST& request) {
  if (frame.windows.create && frame.windows.create(request)) return true;
  // A negative id means there is no IWAD and so nothing to give back.
  if (request.iwadId >= 0) ReleaseWad(frame.wads, request.iwadId);
  return false;
}

// Sets "modified" again on the wads whose changes were declined, when what was declined
// for did not happen after all.
void RestoreDeclined(FRAMECONTEXT& frame, const std::vector<int32_t>& declined) {
  for (int32_t id : declined) SetWadNonMapModified(frame.wads, id);
}

}  // namespace

void AddToWadList(FRAMECONTEXT& frame, int32_t wadId) {
  // An id without an open wad is ignored, so the panel is not told to show it.
  if (!GetOpenWad(frame.wads, wadId)) return;
  SetWadListed(frame.wads, wadId, true);
  if (frame.panels.showWad) frame.panels.showWad(wadId);
}

// Looks for a window that already shows this lump before loading anything, because a second window
// would edit a separate copy of the same map. The search needs both windowsOfWad and lumpName;
// without either hook the map is loaded into a new window.
int OpenMapInWindow(FRAMECONTEXT& frame, int32_t wadId, std::u16string_view lumpName, CONFIG* gameConfig) {
  if (frame.windows.windowsOfWad && frame.windows.lumpName) {
    for (MapWindowId window : frame.windows.windowsOfWad(wadId)) {
      if (frame.windows.lumpName(window) != lumpName) continue;
      if (frame.windows.activate) frame.windows.activate(window);
      if (frame.windows.changeMapConfig) frame.windows.changeMapConfig(window, gameConfig);
      return OMW_ACTIVATED;
    }
  }
  MapPtr map = AllocateMapStructure();
  if (MapLoad(frame.wads, map.get(), wadId, U16ToAnsi(lumpName), EditLoadFlags(gameConfig)) != MAPLOAD_OK) {
    MessageBoxFromStringTable(36, MB_ICONERROR);
    return OMW_FAILED;
  }
  MAPWINDOWREQUEST request;
  request.map = std::move(map);
  request.lumpName = std::u16string(lumpName);
  request.gameConfig = gameConfig;
  request.wadId = wadId;
  // Taken only after the load has succeeded, so the failure return above has no IWAD reference to
  // release. From here CreateWindow looks after it.
  request.iwadId = GetIWadForConfig(frame.wads, gameConfig);
  return CreateWindow(frame, request) ? OMW_CREATED : OMW_FAILED;
}

// The reference from LoadWad is meant for a new window. Each return that comes without a new
// window releases it first, and a path added here has to do the same.
int OpenWadForEditing(FRAMECONTEXT& frame, const fs::path& path) {
  const int32_t id = LoadWad(frame.wads, path);
  if (id < 0) {
    MessageBoxFromStringTable(4, MB_ICONERROR);
    return OWE_FAILED;
  }
  const bool wasListed = WadIsInList(frame.wads, id);

  std::optional<MAPSELECTION> choice;
  if (frame.dialogs.selectMap) choice = frame.dialogs.selectMap(id);
  // A choice without a game configuration is treated like a cancelled dialog, since the map could
  // not be opened with it.
  if (!choice || !choice->gameConfig) {
    ReleaseWad(frame.wads, id);
    return OWE_DONE;
  }

  std::u16string lumpName = choice->lumpName;
  // An empty name asks for a new map. An empty map is written into the wad under a free name and
  // then loaded by OpenMapInWindow like an existing one, so both cases share the code below.
  if (lumpName.empty()) {
    // Room for five characters and the terminator, as in "MAP01".
    char free[6];
    WAD* wad = GetWad(frame.wads, id);
    if (!wad || GetFirstFreeMapLumpname(wad, free) != 0) {
      MessageBoxFromStringTable(174, MB_ICONERROR);
      ReleaseWad(frame.wads, id);
      return OWE_FAILED;
    }
    MapPtr empty = AllocateMapStructure();
    if (!UpdateMapToWadStructure(empty.get(), wad, free, GetDefaultMapConfigForWad(frame.wads, id))) {
      MessageBoxFromStringTable(36, MB_ICONERROR);
      ReleaseWad(frame.wads, id);
      return OWE_FAILED;
    }
    lumpName = AnsiToU16(free);
    ShowMapInWadList(frame, id, lumpName);
  }

  switch (OpenMapInWindow(frame, id, lumpName, choice->gameConfig)) {
    case OMW_CREATED:
      break;
    case OMW_ACTIVATED:
      ReleaseWad(frame.wads, id);  // the window showing it holds its own
      break;
    default:
      ReleaseWad(frame.wads, id);
      return OWE_FAILED;
  }

  // Reached only when a window shows the map, new or activated, so a cancelled or failed opening
  // changes neither the stored configuration nor the recent files.
  StoreMapCfgForWad(GetWadOptions(frame.wads, id), choice->gameConfig);
  ListWadWithPanelReference(frame, id, wasListed);
  MRUAdd(frame.editorConfig, path);
  return OWE_DONE;
}

int OpenWadFromFileDialog(FRAMECONTEXT& frame) {
  FileDialogRequest request = WadFileRequest();
  request.mustExist = true;
  const std::optional<fs::path> chosen = HostOpenFile(request);
  if (!chosen || chosen->empty()) return OWE_DONE;
  return OpenWadForEditing(frame, *chosen);
}

int OpenRecentFile(FRAMECONTEXT& frame, int command) {
  // Turns the command into the one-based key: IDM_RECENT_FIRST + 2 gives 3 and so the key "3".
  // Numbers outside 1 to kMaxRecentFiles end the call without an error.
  const int number = command - IDM_RECENT_FIRST + 1;
  if (number < 1 || number > kMaxRecentFiles) return OWE_DONE;
  const CONFIG* recent = ConfigGetSubsection(frame.editorConfig, u"recent");
  const std::u16string key = IntToU16(number);
  if (!ConfigNodeExists(recent, key)) return OWE_DONE;
  return OpenWadForEditing(frame, U16ToPath(ConfigGetStringValue(recent, key)));
}

bool NewMapFlow(FRAMECONTEXT& frame) {
  NEWMAPDLGDATA data;
  data.gameConfig = GetDefaultMapConfig();
  data.lumpName = u"MAP01";
  // A negative id asks for a new wad; the dialog may put the id of an open one here.
  data.wad = -1;
  if (!frame.dialogs.newMap || !frame.dialogs.newMap(data) || !data.gameConfig) return false;

  // The dialog checks the name; checked again here because writing the empty map over an
  // existing one would lose that map.
  if (const int message = CheckNewMapName(frame.wads, data.wad, data.lumpName); message != 0) {
    MessageBoxFromStringTable(message, MB_ICONERROR);
    return false;
  }
  // A lump name in a wad has at most eight characters, so "MAPTOOLONG" becomes "MAPTOOLO". The
  // window's name is converted back from this cut form and so matches the lump.
  const std::string lump = U16ToAnsi(std::u16string_view(data.lumpName).substr(0, 8));
  MapPtr map = AllocateMapStructure();
  int32_t wadId = data.wad;
  if (wadId < 0) {
    wadId = NewWad(frame.wads);  // its one reference is the window's
    if (wadId < 0 || !UpdateMap(frame.wads, map.get(), wadId, lump, data.gameConfig)) {
      if (wadId >= 0) ReleaseWad(frame.wads, wadId);
      MessageBoxFromStringTable(36, MB_ICONERROR);
      return false;
    }
    // A wad made a moment ago cannot have been listed, hence false. With "persistentopenwad" on
    // there are now two references, the window's and the panel's.
    ListWadWithPanelReference(frame, wadId, false);
  } else {
    // The open wad's references are its other holders'; the window takes one of its own.
    if (!IncrementWadReferenceCount(frame.wads, wadId)) return false;
    if (!UpdateMap(frame.wads, map.get(), wadId, lump, data.gameConfig)) {
      ReleaseWad(frame.wads, wadId);
      MessageBoxFromStringTable(36, MB_ICONERROR);
      return false;
    }
    ShowMapInWadList(frame, wadId, AnsiToU16(lump));
  }

  MAPWINDOWREQUEST request;
  request.map = std::move(map);
  request.lumpName = AnsiToU16(lump);
  request.gameConfig = data.gameConfig;
  request.wadId = wadId;
  request.iwadId = GetIWadForConfig(frame.wads, data.gameConfig);
  if (CreateWindow(frame, request)) return true;
  // Gives back the window's reference only; one taken for the panel stays.
  ReleaseWad(frame.wads, wadId);
  return false;
}

bool CloseAllChildWindows(FRAMECONTEXT& frame) { return !frame.windows.closeAll || frame.windows.closeAll(); }

WadChangesAnswer AskAboutWadChanges(FRAMECONTEXT& frame, int32_t wadId) {
  const std::u16string question = GetWadTitle(frame.wads, wadId) + LoadStringFromTable(70);
  switch (HostMessageBox(question, MB_YESNOCANCEL | MB_ICONWARNING)) {
    case IDYES:
      break;
    case IDNO:
      ClearWadNonMapModified(frame.wads, wadId);
      return WadChangesAnswer::Declined;
    default:
      return WadChangesAnswer::Cancelled;
  }
  std::optional<fs::path> target;
  // An untitled wad needs a file name before it can be saved. For any other wad the target stays
  // empty and SaveWadAs gets no new path.
  if (WadIsNewByID(frame.wads, wadId)) {
    target = HostSaveFile(WadFileRequest());
    if (!target || target->empty()) return WadChangesAnswer::Cancelled;
  }
  FILERESULT failure;
  const int result = SaveWadAs(frame.wads, wadId, target, nullptr, &failure);
  if (result == SAVEWAD_FILE_IN_USE) {
    MessageBoxFromStringTable(464, MB_ICONERROR);
    return WadChangesAnswer::SaveFailed;
  }
  if (result != SAVEWAD_OK) {
    // The file result may have no description, for example when a map window stopped the save; the
    // result code then chooses the text.
    std::u16string reason = Utf8ToU16(DescribeFileResult(failure));
    if (reason.empty())
      reason = result == SAVEWAD_MAPS_NOT_WRITTEN_BACK ? u"a map window could not write its map into it"
                                                       : u"it could not be written";
    HostMessageBox(FormatMessage(LoadStringFromTable(480), {reason}), MB_ICONERROR);
    return WadChangesAnswer::SaveFailed;
  }
  // A wad saved under the name it already had is not added to the recent files. Failing to write
  // the options shows a message, but the answer is still Saved because the wad itself was written.
  const std::optional<fs::path> saved = GetWadPath(frame.wads, wadId);
  if (saved) {
    if (target) MRUAdd(frame.editorConfig, *saved);
    if (WriteWadOptions(*saved, GetWadOptions(frame.wads, wadId)) != 0)
      MessageBoxFromStringTable(143, MB_ICONERROR);
  }
  return WadChangesAnswer::Saved;
}

// With one reference held by the closing window and one by the wad list, the count of 2 is above 1
// and nothing is asked. A window holding both references itself passes 2, and then the question
// comes.
bool ConfirmCloseOfWadWindow(FRAMECONTEXT& frame, int32_t wadId, int32_t referencesHeld) {
  if (!WadIsModified(frame.wads, wadId)) return true;
  if (frame.windows.windowsOfWad && frame.windows.windowsOfWad(wadId).size() > 1) return true;
  // Held by the wad list or another user as well: the wad stays open with its changes.
  if (GetWadReferenceCount(frame.wads, wadId) > referencesHeld) return true;
  const WadChangesAnswer answer = AskAboutWadChanges(frame, wadId);
  return answer == WadChangesAnswer::Saved || answer == WadChangesAnswer::Declined;
}

// Collects all answers before closing anything. If wads 1 and 2 are changed and the answers are No
// and Cancel, declined holds 1, its modified flag is set again and the exit stops with both wads
// open.
bool CloseFrame(FRAMECONTEXT& frame) {
  std::vector<int32_t> declined;
  const bool answered = EnumOpenWads(frame.wads, [&](int32_t id) {
    if (!WadIsModified(frame.wads, id)) return true;
    switch (AskAboutWadChanges(frame, id)) {
      case WadChangesAnswer::Saved:
        return true;
      case WadChangesAnswer::Declined:
        declined.push_back(id);
        return true;
      default:
        return false;
    }
  });
  if (!answered || !CloseAllChildWindows(frame)) {
    RestoreDeclined(frame, declined);
    return false;
  }
  // Nothing below can refuse. The placements are stored while the panels still exist, and
  // endProgram comes last because the frame goes with it.
  if (frame.panels.storePlacements) frame.panels.storePlacements();
  EnumOpenWads(frame.wads, [&](int32_t id) {
    CloseWad(frame.wads, id);
    return true;
  });
  if (frame.panels.destroy) frame.panels.destroy();
  if (frame.endProgram) frame.endProgram();
  return true;
}

bool OptionsFlow(FRAMECONTEXT& frame) {
  // Must be read before the dialog runs, as the dialog may change the setting. Only a real change
  // from on to off, or off to on, moves the references.
  const bool wasPersistent = Persistent(frame);
  if (!frame.dialogs.options) {
    HostBeep();
    return false;
  }
  if (!frame.dialogs.options()) return false;
  if (frame.windows.optionsChanged) frame.windows.optionsChanged();
  const bool persistent = Persistent(frame);
  if (wasPersistent && !persistent) ReleaseAllUserWads(frame.wads);
  if (!wasPersistent && persistent) AddAllUserWadsRef(frame.wads);
  // The table is rebuilt before the hook runs, because the menus take their shortcut texts from
  // it.
  UpdateAcceleratorFromOptions();
  if (frame.shortcutsChanged) frame.shortcutsChanged();
  return true;
}

}  // namespace tessaly
