/*
 * Turns ids into entries of the open-wad list and counts references, so that a file opened twice
 * through LoadWad shares one entry. LoadWad and NewWad both end in AddWad; ReleaseWad undoes them,
 * offering to save a modified wad before its entry goes. A save runs through PrepareWadSave,
 * WriteWadFile and CompleteWadSave in that order, with the saving mark set around the write. Hooks
 * and dialogues can change the list while a function waits for them, so ids are kept across such
 * calls and pointers are fetched again.
 */
#include "document/openwads.h"

#include <algorithm>
#include <cstring>
#include <list>
#include <vector>

#include "config/mapconfig.h"
#include "config/options.h"
#include "engine/mapload.h"
#include "external/nodebuilder.h"
#include "foundation/host.h"
#include "foundation/messages.h"
#include "foundation/paths.h"
#include "foundation/text.h"
#include "wad/map.h"
#include "wad/wadopts.h"
#include "wad/wadsave.h"

namespace tessaly {

namespace fs = std::filesystem;

namespace {

// Linear search by id. The pointer stays good until that entry is erased, since list nodes do not
// move when others come or go.
OPENWAD* FindEntry(OPENWADS& wads, int32_t id) {
  for (OPENWAD& entry : wads.entries)
    if (entry.id == id) return &entry;
  return nullptr;
}

const OPENWAD* FindEntry(const OPENWADS& wads, int32_t id) {
  for (const OPENWAD& entry : wads.entries)
    if (entry.id == id) return &entry;
  return nullptr;
}

// Copies the text cut to capacity - 1 units and terminates it (capacity > 0).
void CopyCut(std::u16string_view text, char16_t* buffer, size_t capacity) {
  size_t n = std::min(text.size(), capacity - 1);
  std::copy_n(text.data(), n, buffer);
  buffer[n] = u'\0';
}

FileDialogRequest WadFileRequest() {
  FileDialogRequest request;
  request.filter = LoadFilterString(136);
  request.defaultExtension = u"wad";
  return request;
}

bool PersistentOpenWads(const OPENWADS& wads) {
  return wads.editorConfig && ConfigGetInteger(wads.editorConfig, u"persistentopenwad") != 0;
}

// A modified wad about to be released: asks whether to save it and does so.
void OfferToSaveBeforeRelease(OPENWADS& wads, int32_t id) {
  std::u16string question = GetWadTitle(wads, id) + LoadStringFromTable(70);
  if (HostMessageBox(question, MB_YESNO | MB_ICONWARNING) != IDYES) return;
  int result;
  if (WadIsNewByID(wads, id)) {
    // Saying Yes to keeping the changes of an untitled wad means choosing a file.
    std::optional<fs::path> chosen = HostSaveFile(WadFileRequest());
    // A cancelled dialogue becomes SAVEWAD_NO_PATH, so it reaches the same warning as a failed
    // write. Null maps mean that no node builder runs here.
    result = chosen && !chosen->empty() ? SaveWadAs(wads, id, *chosen, nullptr) : SAVEWAD_NO_PATH;
  } else {
    result = SaveWad(wads, id, nullptr);
  }
  if (result != SAVEWAD_OK) MessageBoxFromStringTable(463, MB_OK | MB_ICONWARNING);
}

}  // namespace

void InitOpenWadsList(OPENWADS& wads) { wads.entries.clear(); }

int32_t LoadWad(OPENWADS& wads, const fs::path& path) {
  if (path.empty()) return -1;
  // Looks for the file among the open entries first: with a second entry for it, PrepareWadSave
  // would refuse to save either one in place, with SAVEWAD_FILE_IN_USE.
  for (OPENWAD& entry : wads.entries) {
    if (entry.path && PathsReferToSameFile(*entry.path, path)) {
      ++entry.references;
      return entry.id;
    }
  }
  WadPtr wad = OpenWad(path);
  if (!wad) return -1;
  return AddWad(wads, std::move(wad), path);
}

int32_t NewWad(OPENWADS& wads) { return AddWad(wads, CreateWad(), std::nullopt); }

int32_t AddWad(OPENWADS& wads, WadPtr wad, const std::optional<fs::path>& path) {
  // Refusing at INT32_MAX keeps nextId++ from overflowing, so the highest id handed out is
  // INT32_MAX - 1.
  if (!wad || wads.nextId == INT32_MAX) return -1;
  OPENWAD entry;
  entry.wad = std::move(wad);
  entry.references = 1;
  entry.id = wads.nextId++;
  // Absolute, so that the path still names the file after the current folder changes
  // and when it is handed to a node builder running in its own folder.
  if (path) entry.path = AbsolutePath(*path);
  // Has to follow the assignment of entry.path, because the options are loaded by the absolute
  // path stored there.
  entry.options = path ? LoadWadOptions(*entry.path) : NewWadOptions();
  wads.entries.push_back(std::move(entry));
  return wads.entries.back().id;
}

WAD* GetWad(OPENWADS& wads, int32_t id) {
  auto* entry = FindEntry(wads, id);
  return entry ? entry->wad.get() : nullptr;
}

const WAD* GetWad(const OPENWADS& wads, int32_t id) {
  auto* entry = FindEntry(wads, id);
  return entry ? entry->wad.get() : nullptr;
}

CONFIG* GetWadOptions(const OPENWADS& wads, int32_t id) {
  auto* entry = FindEntry(wads, id);
  return entry ? entry->options.get() : nullptr;
}

const OPENWAD* GetOpenWad(const OPENWADS& wads, int32_t id) { return FindEntry(wads, id); }

int32_t GetWadReferenceCount(const OPENWADS& wads, int32_t id) {
  auto* entry = FindEntry(wads, id);
  return entry ? entry->references : -1;
}

std::optional<fs::path> GetWadPath(const OPENWADS& wads, int32_t id) {
  auto* entry = FindEntry(wads, id);
  return entry ? entry->path : std::nullopt;
}

int32_t GetWadFilename(const OPENWADS& wads, int32_t id, char16_t* buffer, size_t capacity) {
  auto* entry = FindEntry(wads, id);
  if (!entry || !entry->path) return -1;
  const std::u16string text = PathToU16(*entry->path);
  const size_t needed = text.size() + 1;
  if (needed > INT32_MAX) return -1;
  if (capacity == 0 || !buffer) return static_cast<int32_t>(needed);
  CopyCut(text, buffer, capacity);
  // For a path of 10 units needed is 11: a capacity of 8 copies 7 units and returns 8, while a
  // capacity of 20 copies all and returns 11. A result equal to the capacity does not prove a cut,
  // since a capacity of exactly 11 also returns 11.
  return static_cast<int32_t>(capacity < needed ? capacity : needed);
}

std::u16string GetWadTitle(const OPENWADS& wads, int32_t id) {
  auto* entry = FindEntry(wads, id);
  if (!entry) return {};
  if (!entry->path) return LoadStringFromTable(61);
  return PathToU16(entry->path->filename());
}

int32_t GetWadTitle(const OPENWADS& wads, int32_t id, char16_t* buffer, size_t capacity) {
  if (!FindEntry(wads, id)) return -1;
  const std::u16string title = GetWadTitle(wads, id);
  if (buffer && capacity > 0) CopyCut(title, buffer, capacity);
  // Unlike GetWadFilename, this gives the full size even when the copy was cut: a title of 9 units
  // with a capacity of 5 copies 4 and returns 10, so a result above the capacity tells the caller
  // of the cut.
  return static_cast<int32_t>(std::min<size_t>(title.size() + 1, INT32_MAX));
}

bool WadIsNew(const OPENWAD& entry) { return !entry.path; }

bool WadIsNewByID(const OPENWADS& wads, int32_t id) {
  auto* entry = FindEntry(wads, id);
  return !entry || WadIsNew(*entry);
}

bool WadRefersToFile(const OPENWAD& entry, const fs::path& path) {
  return entry.path && PathsReferToSameFile(*entry.path, path);
}

bool WadIsModified(const OPENWADS& wads, int32_t id) {
  auto* entry = FindEntry(wads, id);
  return entry && entry->modified;
}

bool IncrementWadReferenceCount(OPENWADS& wads, int32_t id) {
  auto* entry = FindEntry(wads, id);
  if (!entry) return false;
  ++entry->references;
  return true;
}

int ReleaseWad(OPENWADS& wads, int32_t id) {
  auto* entry = FindEntry(wads, id);
  if (!entry) return -1;
  // Only the drop to zero goes on. The entry stays registered with a count of 0 while the question
  // is open, so code run meanwhile can still find it and take a reference.
  if (--entry->references > 0) return 0;
  if (entry->modified) OfferToSaveBeforeRelease(wads, id);
  // The question may have let other code run; look the entry up again.
  auto it =
      std::find_if(wads.entries.begin(), wads.entries.end(), [id](const OPENWAD& e) { return e.id == id; });
  if (it == wads.entries.end()) return 0;
  if (it->references > 0) return 0;  // somebody took a reference meanwhile
  // Erased before the hook runs, so the id is already unregistered when the panel is told to drop
  // the item. The hook is called whether or not the wad was listed.
  wads.entries.erase(it);
  if (wads.hooks.removeFromWadList) wads.hooks.removeFromWadList(id);
  return 0;
}

// Sets the flag and touches no reference. Since AddUserWadRef and ReleaseUserWad act on listed
// wads only, a wad has to be listed before the first and must still be listed for the second.
void SetWadListed(OPENWADS& wads, int32_t id, bool listed) {
  if (auto* entry = FindEntry(wads, id)) entry->listed = listed;
}

bool WadIsInList(const OPENWADS& wads, int32_t id) {
  auto* entry = FindEntry(wads, id);
  return entry && entry->listed;
}

void AddUserWadRef(OPENWADS& wads, int32_t id) {
  if (WadIsInList(wads, id)) IncrementWadReferenceCount(wads, id);
}

void ReleaseUserWad(OPENWADS& wads, int32_t id) {
  if (WadIsInList(wads, id)) ReleaseWad(wads, id);
}

void AddAllUserWadsRef(OPENWADS& wads) {
  for (OPENWAD& entry : wads.entries)
    if (entry.listed) ++entry.references;
}

void ReleaseAllUserWads(OPENWADS& wads) {
  // Goes through EnumOpenWads because ReleaseUserWad may erase the entry being visited, which
  // would break a plain loop over the list. AddAllUserWadsRef only raises counts and can loop
  // directly.
  EnumOpenWads(wads, [&wads](int32_t id) {
    ReleaseUserWad(wads, id);
    return true;
  });
}

bool EnumOpenWads(OPENWADS& wads, const std::function<bool(int32_t id)>& callback) {
  // Works on a copy of the ids, so callbacks may erase or add entries. With ids 0, 1 and 2, a
  // callback for 0 that releases the last reference of 1 leads to 2 next; wads opened during the
  // walk are not visited.
  std::vector<int32_t> ids;
  ids.reserve(wads.entries.size());
  for (const OPENWAD& entry : wads.entries) ids.push_back(entry.id);
  for (int32_t id : ids) {
    if (!FindEntry(wads, id)) continue;  // released by an earlier callback
    if (!callback(id)) return false;
  }
  return true;
}

int PrepareWadSave(OPENWADS& wads, int32_t id, const std::optional<fs::path>& path, fs::path& target) {
  auto* entry = FindEntry(wads, id);
  if (!entry) return SAVEWAD_NOT_REGISTERED;
  if (entry->saving) return SAVEWAD_BUSY;
  if (!path && !entry->path) return SAVEWAD_NO_PATH;
  // Copied out of the entry, as the write-back further down may run code that releases the wad.
  target = path ? AbsolutePath(*path) : *entry->path;
  if (target.empty()) return SAVEWAD_NO_PATH;
  // Writing over a file another entry reads its lumps from would corrupt that wad.
  for (const OPENWAD& other : wads.entries)
    if (other.id != id && WadRefersToFile(other, target)) return SAVEWAD_FILE_IN_USE;
  // The windows hold their maps apart from the wad until they write them back.
  if (!WriteBackWadMaps(wads, id)) {
    // Those that did write must not stay marked as saved.
    if (wads.hooks.saveEnded) wads.hooks.saveEnded(id, false);
    return SAVEWAD_MAPS_NOT_WRITTEN_BACK;
  }
  // The write-back may have released the wad, so success is reported only if the id is still
  // registered. SaveWadAs relies on this when it uses its entry without a null check.
  return FindEntry(wads, id) ? SAVEWAD_OK : SAVEWAD_NOT_REGISTERED;
}

void CompleteWadSave(OPENWADS& wads, int32_t id, const std::optional<fs::path>& path, const fs::path& target,
                     bool saved) {
  if (auto* entry = FindEntry(wads, id); entry && saved) {
    if (path) entry->path = target;
    entry->modified = false;
  }
  // Runs after the path and the modified flag are settled, because windows rebuild their titles in
  // this hook and the wad may have a new name.
  if (wads.hooks.saveEnded && FindEntry(wads, id)) wads.hooks.saveEnded(id, saved);
}

bool WadIsSaving(const OPENWADS& wads, int32_t id) {
  auto* entry = FindEntry(wads, id);
  return entry && entry->saving;
}

void SetWadSaving(OPENWADS& wads, int32_t id, bool saving) {
  if (auto* entry = FindEntry(wads, id)) entry->saving = saving;
}

std::vector<std::u16string> GetMapsWrittenBack(const OPENWADS& wads, int32_t id) {
  if (!wads.hooks.mapsWrittenBack || !FindEntry(wads, id)) return {};
  return wads.hooks.mapsWrittenBack(id);
}

int SaveWadAs(OPENWADS& wads, int32_t id, const std::optional<fs::path>& path, const CONFIG* maps,
              FILERESULT* failure) {
  if (failure) *failure = {};
  fs::path target;
  if (const int refused = PrepareWadSave(wads, id, path, target); refused != SAVEWAD_OK) return refused;
  auto* entry = FindEntry(wads, id);
  const NodeBuilderFn builder =
      maps ? ExternalNodeBuilder(NodebuilderSettingsFromConfig(wads.editorConfig)) : NodeBuilderFn();
  // The mark goes on only now, after the write-back, because UpdateMap refuses a wad that is
  // marked as saving.
  entry->saving = true;
  const WADWRITERESULT written = WriteWadFile(entry->wad.get(), target, maps, builder);
  SetWadSaving(wads, id, false);  // the node builder's messages may have let other code run
  if (failure) *failure = written.file;
  CompleteWadSave(wads, id, path, target, written.ok());
  if (written.file.fault == FileFault::NotRegularFile) return SAVEWAD_NOT_A_FILE;
  return written.ok() ? SAVEWAD_OK : SAVEWAD_WRITE_FAILED;
}

int SaveWad(OPENWADS& wads, int32_t id, const CONFIG* maps) {
  return SaveWadAs(wads, id, std::nullopt, maps);
}

int SetWadNonMapModified(OPENWADS& wads, int32_t id) {
  auto* entry = FindEntry(wads, id);
  if (!entry) return 1;
  entry->modified = true;
  return 0;
}

int ClearWadNonMapModified(OPENWADS& wads, int32_t id) {
  auto* entry = FindEntry(wads, id);
  if (!entry) return 1;
  entry->modified = false;
  return 0;
}

int DeleteMapFromOpenWad(OPENWADS& wads, int32_t id, std::u16string_view lumpName) {
  if (!FindEntry(wads, id) || WadIsSaving(wads, id)) return 1;
  // A window left open could write the map back into the wad after its deletion, so it is closed
  // first. It stays closed even if the deletion then fails.
  if (wads.hooks.closeMapWindow) wads.hooks.closeMapWindow(id, lumpName);
  auto* entry = FindEntry(wads, id);
  if (!entry) return 1;
  if (DeleteMap(entry->wad.get(), U16ToAnsi(lumpName), GetDefaultMapConfigForWad(wads, id)) != 0) return 1;
  entry->modified = true;
  return 0;
}

int CloseWad(OPENWADS& wads, int32_t id) {
  if (!FindEntry(wads, id)) return 0;
  if (!CloseWadWindows(wads, id)) return 0;
  // Has to come before listed is cleared, since ReleaseUserWad ignores an unlisted wad. If this
  // erases the entry, ReleaseWad has already called removeFromWadList and the block below is
  // skipped; if another holder remains, say the count goes from 2 to 1, the block takes the wad
  // off the list.
  if (PersistentOpenWads(wads)) ReleaseUserWad(wads, id);
  if (auto* entry = FindEntry(wads, id)) {
    // Still held (or never held) by the panel: it only leaves the list.
    entry->listed = false;
    if (wads.hooks.removeFromWadList) wads.hooks.removeFromWadList(id);
  }
  return 1;
}

CONFIG* GetDefaultMapConfigForWad(const OPENWADS& wads, int32_t id) {
  const std::u16string wanted = ConfigGetStringValue(GetWadOptions(wads, id), u"mapconfig");
  if (!wanted.empty())
    if (CONFIG* config = GetMapConfigByID(wanted)) return config;
  return GetDefaultMapConfig();
}

std::optional<fs::path> BrowseForIWAD() {
  FileDialogRequest request = WadFileRequest();
  request.mustExist = true;
  std::optional<fs::path> chosen = HostOpenFile(request);
  if (!chosen || chosen->empty()) return std::nullopt;
  std::error_code ec;
  if (!fs::exists(*chosen, ec)) return std::nullopt;
  return chosen;
}

int BrowseForIWAD(char16_t* buffer, size_t capacity) {
  std::optional<fs::path> chosen = BrowseForIWAD();
  if (!chosen) return 0;
  if (buffer && capacity > 0) CopyCut(PathToU16(*chosen), buffer, capacity);
  return 1;
}

int32_t GetIWadForConfig(OPENWADS& wads, const CONFIG* gameConfig) {
  CONFIG* gameOptions = gameConfig ? GetOptionsForGame(wads.editorConfig, gameConfig) : nullptr;
  const std::u16string stored = ConfigGetStringValue(gameOptions, u"iwad");
  if (!stored.empty()) {
    // On success LoadWad leaves the caller with a reference, here and for a chosen file below, to
    // be dropped with ReleaseWad once the IWAD is no longer needed.
    int32_t id = LoadWad(wads, U16ToPath(stored));
    if (id >= 0) return id;
  }
  if (MessageBoxFromStringTable(169, MB_YESNO | MB_ICONWARNING) != IDYES) return -1;
  std::optional<fs::path> chosen = BrowseForIWAD();
  if (!chosen) return -1;
  if (gameOptions) ConfigSetString(gameOptions, u"iwad", PathToU16(*chosen));
  int32_t id = LoadWad(wads, *chosen);
  // Only a file that was chosen but could not be opened brings up message 170; answering No or
  // cancelling the dialogue returns -1 without it.
  if (id < 0) MessageBoxFromStringTable(170, MB_OK | MB_ICONERROR);
  return id;
}

bool WriteBackWadMaps(OPENWADS& wads, int32_t id) {
  return !wads.hooks.writeBackMaps || wads.hooks.writeBackMaps(id);
}

std::vector<std::u16string> GetWadWindows(const OPENWADS& wads, int32_t id) {
  if (!wads.hooks.wadWindows || !FindEntry(wads, id)) return {};
  return wads.hooks.wadWindows(id);
}

bool CloseWadWindows(OPENWADS& wads, int32_t id) {
  return !wads.hooks.closeWadWindows || wads.hooks.closeWadWindows(id);
}

int MapLoad(OPENWADS& wads, MAP* map, int32_t wadId, std::string_view lumpName, unsigned flags) {
  const WAD* wad = GetWad(wads, wadId);
  if (!wad) return MAPLOAD_NO_WAD;
  // The MAP pointer as first argument picks the engine's overload, so this is no recursion.
  return MapLoad(map, wad, lumpName, flags);
}

bool UpdateMap(OPENWADS& wads, const MAP* map, int32_t wadId, std::string_view lumpName,
               const CONFIG* gameConfig) {
  WAD* wad = GetWad(wads, wadId);
  // The saving check protects a WadSaveJob in progress, whose Finish hands this same in-memory wad
  // to the staged save.
  return wad && !WadIsSaving(wads, wadId) && UpdateMapToWadStructure(map, wad, lumpName, gameConfig);
}

int RenameMapInWad(OPENWADS& wads, int32_t wadId, std::string_view oldName, std::string_view newName) {
  WAD* wad = GetWad(wads, wadId);
  if (!wad || WadIsSaving(wads, wadId)) return 1;
  return RenameMapInWad(wad, oldName, newName);
}

void IterateMapLumpNames(const OPENWADS& wads, int32_t wadId,
                         const std::function<void(const std::u16string& name)>& callback) {
  if (const WAD* wad = GetWad(wads, wadId)) IterateMapLumpNames(wad, callback);
}

}  // namespace tessaly
