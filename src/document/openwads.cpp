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

namespace tessaly {

namespace fs = std::filesystem;

namespace {

// In order of opening. A list, so that entries stay put while callbacks run.
std::list<OPENWAD> s_openWads;
int32_t s_nextWadId = 0;
OPENWADHOOKS s_hooks;

OPENWAD* FindEntry(int32_t id) {
  for (OPENWAD& entry : s_openWads)
    if (entry.id == id) return &entry;
  return nullptr;
}

std::u16string PathToU16(const fs::path& path) { return Utf8ToU16(path.native()); }
fs::path U16ToPath(std::u16string_view text) { return fs::path(U16ToUtf8(text)); }

fs::path Absolute(const fs::path& path) {
  std::error_code ec;
  fs::path full = fs::absolute(path, ec);
  return ec ? path : full;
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

bool PersistentOpenWads() {
  return g_lpcfgMain && ConfigGetInteger(g_lpcfgMain.get(), u"persistentopenwad") != 0;
}

// A modified wad about to be released: asks whether to save it and does so.
void OfferToSaveBeforeRelease(int32_t id) {
  std::u16string question = GetWadTitle(id) + LoadStringFromTable(70);
  if (HostMessageBox(question, MB_YESNO | MB_ICONWARNING) != IDYES) return;
  int result;
  if (WadIsNewByID(id)) {
    // Saying Yes to keeping the changes of an untitled wad means choosing a file.
    std::optional<fs::path> chosen = HostSaveFile(WadFileRequest());
    result = chosen && !chosen->empty() ? SaveWadAs(id, *chosen, nullptr) : SAVEWAD_NO_PATH;
  } else {
    result = SaveWad(id, nullptr);
  }
  if (result != SAVEWAD_OK) MessageBoxFromStringTable(463, MB_OK | MB_ICONWARNING);
}

}  // namespace

void SetOpenWadHooks(OPENWADHOOKS hooks) { s_hooks = std::move(hooks); }

void InitOpenWadsList() { s_openWads.clear(); }

int32_t LoadWad(const fs::path& path) {
  if (path.empty()) return -1;
  for (OPENWAD& entry : s_openWads) {
    if (entry.path && PathsReferToSameFile(*entry.path, path)) {
      ++entry.references;
      return entry.id;
    }
  }
  WadPtr wad = OpenWad(path);
  if (!wad) return -1;
  return AddWad(std::move(wad), path);
}

int32_t NewWad() { return AddWad(CreateWad(), std::nullopt); }

int32_t AddWad(WadPtr wad, const std::optional<fs::path>& path) {
  if (!wad || s_nextWadId == INT32_MAX) return -1;
  OPENWAD entry;
  entry.wad = std::move(wad);
  entry.references = 1;
  entry.id = s_nextWadId++;
  // Absolute, so that the path still names the file after the current folder changes
  // and when it is handed to a node builder running in its own folder.
  if (path) entry.path = Absolute(*path);
  entry.options = path ? LoadWadOptions(*entry.path) : NewWadOptions();
  s_openWads.push_back(std::move(entry));
  return s_openWads.back().id;
}

WAD* GetWad(int32_t id) {
  OPENWAD* entry = FindEntry(id);
  return entry ? entry->wad.get() : nullptr;
}

CONFIG* GetWadOptions(int32_t id) {
  OPENWAD* entry = FindEntry(id);
  return entry ? entry->options.get() : nullptr;
}

const OPENWAD* GetOpenWad(int32_t id) { return FindEntry(id); }

int32_t GetWadReferenceCount(int32_t id) {
  OPENWAD* entry = FindEntry(id);
  return entry ? entry->references : -1;
}

std::optional<fs::path> GetWadPath(int32_t id) {
  OPENWAD* entry = FindEntry(id);
  return entry ? entry->path : std::nullopt;
}

int32_t GetWadFilename(int32_t id, char16_t* buffer, size_t capacity) {
  OPENWAD* entry = FindEntry(id);
  if (!entry || !entry->path) return -1;
  const std::u16string text = PathToU16(*entry->path);
  const size_t needed = text.size() + 1;
  if (needed > INT32_MAX) return -1;
  if (capacity == 0 || !buffer) return static_cast<int32_t>(needed);
  CopyCut(text, buffer, capacity);
  return static_cast<int32_t>(capacity < needed ? capacity : needed);
}

std::u16string GetWadTitle(int32_t id) {
  OPENWAD* entry = FindEntry(id);
  if (!entry) return {};
  if (!entry->path) return LoadStringFromTable(61);
  return PathToU16(entry->path->filename());
}

int32_t GetWadTitle(int32_t id, char16_t* buffer, size_t capacity) {
  if (!FindEntry(id)) return -1;
  const std::u16string title = GetWadTitle(id);
  if (buffer && capacity > 0) CopyCut(title, buffer, capacity);
  return static_cast<int32_t>(std::min<size_t>(title.size() + 1, INT32_MAX));
}

bool WadIsNew(const OPENWAD& entry) { return !entry.path; }

bool WadIsNewByID(int32_t id) {
  OPENWAD* entry = FindEntry(id);
  return !entry || WadIsNew(*entry);
}

bool WadRefersToFile(const OPENWAD& entry, const fs::path& path) {
  return entry.path && PathsReferToSameFile(*entry.path, path);
}

bool WadIsModified(int32_t id) {
  OPENWAD* entry = FindEntry(id);
  return entry && entry->modified;
}

bool IncrementWadReferenceCount(int32_t id) {
  OPENWAD* entry = FindEntry(id);
  if (!entry) return false;
  ++entry->references;
  return true;
}

int ReleaseWad(int32_t id) {
  OPENWAD* entry = FindEntry(id);
  if (!entry) return -1;
  if (--entry->references > 0) return 0;
  if (entry->modified) OfferToSaveBeforeRelease(id);
  // The question may have let other code run; look the entry up again.
  auto it = std::find_if(s_openWads.begin(), s_openWads.end(), [id](const OPENWAD& e) { return e.id == id; });
  if (it == s_openWads.end()) return 0;
  if (it->references > 0) return 0;  // somebody took a reference meanwhile
  s_openWads.erase(it);
  if (s_hooks.removeFromWadList) s_hooks.removeFromWadList(id);
  return 0;
}

void SetWadListed(int32_t id, bool listed) {
  if (OPENWAD* entry = FindEntry(id)) entry->listed = listed;
}

bool WadIsInList(int32_t id) {
  OPENWAD* entry = FindEntry(id);
  return entry && entry->listed;
}

void AddUserWadRef(int32_t id) {
  if (WadIsInList(id)) IncrementWadReferenceCount(id);
}

void ReleaseUserWad(int32_t id) {
  if (WadIsInList(id)) ReleaseWad(id);
}

void AddAllUserWadsRef() {
  for (OPENWAD& entry : s_openWads)
    if (entry.listed) ++entry.references;
}

void ReleaseAllUserWads() {
  EnumOpenWads([](int32_t id) {
    ReleaseUserWad(id);
    return true;
  });
}

bool EnumOpenWads(const std::function<bool(int32_t id)>& callback) {
  std::vector<int32_t> ids;
  ids.reserve(s_openWads.size());
  for (const OPENWAD& entry : s_openWads) ids.push_back(entry.id);
  for (int32_t id : ids) {
    if (!FindEntry(id)) continue;  // released by an earlier callback
    if (!callback(id)) return false;
  }
  return true;
}

int SaveWadAs(int32_t id, const std::optional<fs::path>& path, const CONFIG* maps) {
  OPENWAD* entry = FindEntry(id);
  if (!entry) return SAVEWAD_NOT_REGISTERED;
  if (!path && !entry->path) return SAVEWAD_NO_PATH;
  const fs::path target = path ? Absolute(*path) : *entry->path;
  if (target.empty()) return SAVEWAD_NO_PATH;
  // Writing over a file another entry reads its lumps from would corrupt that wad.
  for (const OPENWAD& other : s_openWads)
    if (other.id != id && WadRefersToFile(other, target)) return SAVEWAD_FILE_IN_USE;
  if (!WriteWad(entry->wad.get(), target, maps, maps ? ExternalNodeBuilder() : NodeBuilderFn()))
    return SAVEWAD_WRITE_FAILED;
  entry = FindEntry(id);  // the node builder's messages may have let other code run
  if (!entry) return SAVEWAD_OK;
  if (path) entry->path = target;
  entry->modified = false;
  return SAVEWAD_OK;
}

int SaveWad(int32_t id, const CONFIG* maps) { return SaveWadAs(id, std::nullopt, maps); }

int SetWadNonMapModified(int32_t id) {
  OPENWAD* entry = FindEntry(id);
  if (!entry) return 1;
  entry->modified = true;
  return 0;
}

int DeleteMapFromOpenWad(int32_t id, std::u16string_view lumpName) {
  if (!FindEntry(id)) return 1;
  if (s_hooks.closeMapWindow) s_hooks.closeMapWindow(id, lumpName);
  OPENWAD* entry = FindEntry(id);
  if (!entry) return 1;
  if (DeleteMap(entry->wad.get(), U16ToAnsi(lumpName), GetDefaultMapConfigForWad(id)) != 0) return 1;
  entry->modified = true;
  return 0;
}

int CloseWad(int32_t id) {
  if (!FindEntry(id)) return 0;
  if (s_hooks.closeWadWindows && !s_hooks.closeWadWindows(id)) return 0;
  if (PersistentOpenWads()) ReleaseUserWad(id);
  if (OPENWAD* entry = FindEntry(id)) {
    // Still held (or never held) by the panel: it only leaves the list.
    entry->listed = false;
    if (s_hooks.removeFromWadList) s_hooks.removeFromWadList(id);
  }
  return 1;
}

CONFIG* GetDefaultMapConfigForWad(int32_t id) {
  const std::u16string wanted = ConfigGetStringValue(GetWadOptions(id), u"mapconfig");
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

int32_t GetIWadForConfig(const CONFIG* gameConfig) {
  CONFIG* gameOptions = gameConfig ? GetOptionsForGame(gameConfig) : nullptr;
  const std::u16string stored = ConfigGetStringValue(gameOptions, u"iwad");
  if (!stored.empty()) {
    int32_t id = LoadWad(U16ToPath(stored));
    if (id >= 0) return id;
  }
  if (MessageBoxFromStringTable(169, MB_YESNO | MB_ICONWARNING) != IDYES) return -1;
  std::optional<fs::path> chosen = BrowseForIWAD();
  if (!chosen) return -1;
  if (gameOptions) ConfigSetString(gameOptions, u"iwad", PathToU16(*chosen));
  int32_t id = LoadWad(*chosen);
  if (id < 0) MessageBoxFromStringTable(170, MB_OK | MB_ICONERROR);
  return id;
}

int MapLoad(MAP* map, int32_t wadId, std::string_view lumpName, unsigned flags) {
  const WAD* wad = GetWad(wadId);
  if (!wad) return MAPLOAD_NO_WAD;
  return MapLoad(map, wad, lumpName, flags);
}

bool UpdateMap(const MAP* map, int32_t wadId, std::string_view lumpName, const CONFIG* gameConfig) {
  WAD* wad = GetWad(wadId);
  return wad && UpdateMapToWadStructure(map, wad, lumpName, gameConfig);
}

int RenameMapInWad(int32_t wadId, std::string_view oldName, std::string_view newName) {
  WAD* wad = GetWad(wadId);
  if (!wad) return 1;
  return RenameMapInWad(wad, oldName, newName);
}

void IterateMapLumpNames(int32_t wadId, const std::function<void(const std::u16string& name)>& callback) {
  if (const WAD* wad = GetWad(wadId)) IterateMapLumpNames(wad, callback);
}

}  // namespace tessaly
