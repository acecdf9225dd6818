// The registry of open wads. Every wad the editor has open (a game's IWAD, wads being
// edited, new untitled wads, resource wads) is registered once under a small id,
// shared by reference counting, and saved through here.
//
// Design notes.
// - The registry is an object the program owns (OPENWADS), with the hooks through which
//   it reaches the map windows and the wad list panel, and the editor configuration it
//   reads its settings from. Tests make as many as they like.
// - Ids come from a counter of the registry that starts at 0 and never repeats, so a
//   stale id can only ever miss, never name another wad. An entry lives from its
//   LoadWad or NewWad until its last reference is released.
// - Holders: each map window (its wad, its IWAD and its resource wad) and, while
//   "persistentopenwad" is on, the wad list panel ("user" references, only for listed
//   wads). User-interface thread only.
// - Hooks may run other code (a window asks a question, the panel redraws), so every
//   function looks its entry up again after calling one.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/config.h"
#include "foundation/safefile.h"
#include "wad/wad.h"

namespace tessaly {

struct MAP;

struct OPENWAD {
  WadPtr wad;
  int32_t references = 0;
  int32_t id = -1;
  std::optional<std::filesystem::path> path;  // none for a new, untitled wad
  bool modified = false;                      // changed outside any map window and not saved since
  bool listed = false;                        // shown in the wad list panel
  bool saving = false;                        // a save of it is under way (document/wadsavejob)
  ConfigPtr options;                          // the wad's ".kvo" options
};

// What the registry needs from the windows and the wad list panel, installed by the
// user interface. Each may be empty: then there are no windows, or no panel.
struct OPENWADHOOKS {
  // Closes the window showing that map of the wad, if any, without asking.
  std::function<void(int32_t wadId, std::u16string_view lumpName)> closeMapWindow;
  // Asks every map window of the wad to close; true when none is left open.
  std::function<bool(int32_t wadId)> closeWadWindows;
  // Asks every map window of the wad to write its map back into the wad (before the
  // wad is saved from elsewhere); false when one could not.
  std::function<bool(int32_t wadId)> writeBackMaps;
  // The lump names of the maps of the wad that windows show, in window order.
  std::function<std::vector<std::u16string>(int32_t wadId)> wadWindows;
  // The lump names of the maps of the wad whose windows wrote them back for the save
  // under way (their "modified" flags are cleared until the save ends).
  std::function<std::vector<std::u16string>(int32_t wadId)> mapsWrittenBack;
  // A save of the wad for which the windows wrote back has ended: when it failed, each
  // window that wrote its map back marks it modified again; either way each forgets
  // what it wrote and rebuilds its title (the wad may have a new name).
  std::function<void(int32_t wadId, bool saved)> saveEnded;
  // The panel drops the wad's item.
  std::function<void(int32_t wadId)> removeFromWadList;
};

struct OPENWADS {
  explicit OPENWADS(CONFIG* editorConfig = nullptr) : editorConfig(editorConfig) {}

  std::list<OPENWAD> entries;  // in order of opening; a list, so entries stay put while hooks run
  int32_t nextId = 0;
  OPENWADHOOKS hooks;
  // The editor configuration, not owned (may be null): "persistentopenwad", the node
  // builder a save runs, and each game's options ("iwad").
  CONFIG* editorConfig = nullptr;
};

// Releases every entry without asking anything (start-up, and tests). Ids keep counting.
void InitOpenWadsList(OPENWADS& wads);

// The id of the wad at `path`: an open wad referring to the same file gains a
// reference; otherwise the file is opened and registered with one. -1 when it
// cannot be opened.
int32_t LoadWad(OPENWADS& wads, const std::filesystem::path& path);
// The id of a new empty in-memory wad with no path and one reference.
int32_t NewWad(OPENWADS& wads);
// Registers the wad with one reference; its options are read from its options file
// (path given) or made fresh (none). -1 for a null wad.
int32_t AddWad(OPENWADS& wads, WadPtr wad, const std::optional<std::filesystem::path>& path);

WAD* GetWad(OPENWADS& wads, int32_t id);  // null for an unregistered id
const WAD* GetWad(const OPENWADS& wads, int32_t id);
CONFIG* GetWadOptions(const OPENWADS& wads, int32_t id);         // null for an unregistered id
const OPENWAD* GetOpenWad(const OPENWADS& wads, int32_t id);     // null for an unregistered id
int32_t GetWadReferenceCount(const OPENWADS& wads, int32_t id);  // -1 for an unregistered id

// The wad's path; none for an unregistered id or a wad without a path.
std::optional<std::filesystem::path> GetWadPath(const OPENWADS& wads, int32_t id);
// -1 for an unregistered id or a wad without a path. Capacity 0: the length needed,
// terminator included. Otherwise the path is copied, cut to capacity - 1 units and
// terminated; the capacity when it was cut, else the length plus one.
int32_t GetWadFilename(const OPENWADS& wads, int32_t id, char16_t* buffer, size_t capacity);
// The file's name without its folders, or message 61 "Untitled" for a new wad; empty
// for an unregistered id.
std::u16string GetWadTitle(const OPENWADS& wads, int32_t id);
// -1 for an unregistered id. Otherwise the size the title needs, terminator included;
// with a capacity, the title is also copied (cut to fit) and terminated.
int32_t GetWadTitle(const OPENWADS& wads, int32_t id, char16_t* buffer, size_t capacity);

bool WadIsNew(const OPENWAD& entry);
bool WadIsNewByID(const OPENWADS& wads, int32_t id);  // also true for an unregistered id
bool WadRefersToFile(const OPENWAD& entry, const std::filesystem::path& path);
bool WadIsModified(const OPENWADS& wads, int32_t id);  // false for an unregistered id

// False for an unregistered id.
bool IncrementWadReferenceCount(OPENWADS& wads, int32_t id);
// Drops one reference: 0, or -1 for an unregistered id. The last reference of a wad
// changed outside its maps asks whether to save it first (title + message 70); on Yes
// an untitled wad asks for a file, and when the save fails or is cancelled the person
// is told (message 463). The entry is released in every case.
int ReleaseWad(OPENWADS& wads, int32_t id);

// Whether the wad list panel shows the wad. The panel sets it; the user references
// follow it.
void SetWadListed(OPENWADS& wads, int32_t id, bool listed);
bool WadIsInList(const OPENWADS& wads, int32_t id);
// Add or drop the panel's reference, only for a listed wad.
void AddUserWadRef(OPENWADS& wads, int32_t id);
void ReleaseUserWad(OPENWADS& wads, int32_t id);
void AddAllUserWadsRef(OPENWADS& wads);
void ReleaseAllUserWads(OPENWADS& wads);

// Calls back for every open wad in order of opening (the callback may release wads);
// stops and returns false when a callback returns false, else true.
bool EnumOpenWads(OPENWADS& wads, const std::function<bool(int32_t id)>& callback);

// SaveWadAs results.
constexpr int SAVEWAD_OK = 0;
constexpr int SAVEWAD_WRITE_FAILED = 1;
constexpr int SAVEWAD_NOT_REGISTERED = 2;
constexpr int SAVEWAD_NO_PATH = 3;
constexpr int SAVEWAD_FILE_IN_USE = 4;            // the file is open as another registered wad
constexpr int SAVEWAD_MAPS_NOT_WRITTEN_BACK = 5;  // a map window could not write its map back
constexpr int SAVEWAD_NOT_A_FILE = 6;             // the target exists and is not a regular file: refused
constexpr int SAVEWAD_BUSY = 7;                   // a save of the wad is under way: refused
// Writes the wad to `path` (none: its own path), running the external node builder of
// the editor configuration on each map atom of `maps` (none: no node building) as
// WriteWad does: the target is never missing, and a failed build leaves it holding the
// wad without new nodes. First every map window of the wad is asked to write its map
// back; if one cannot, nothing is written. The wad takes the new path and "modified"
// is cleared only after the write succeeded; on failure both are unchanged and
// `failure`, when given, says why (message 472 with DescribeFileResult). Once the
// windows have written back, the saveEnded hook follows with the outcome, so that a
// failed save leaves every map that was written back marked modified again.
[[nodiscard]] int SaveWadAs(OPENWADS& wads, int32_t id, const std::optional<std::filesystem::path>& path,
                            const CONFIG* maps, FILERESULT* failure = nullptr);
[[nodiscard]] int SaveWad(OPENWADS& wads, int32_t id, const CONFIG* maps);

// The two ends of every save, for SaveWadAs and the save that builds nodes as a job
// (document/wadsavejob). PrepareWadSave refuses what SaveWadAs refuses (not registered,
// no path, a file open as another wad, a save already under way) and has the windows
// write their maps back; SAVEWAD_OK and the absolute target, or the refusal (after a
// failed write-back, saveEnded(false) has run). CompleteWadSave, after the file was
// written or not: on success the wad takes the path (when one was given) and "modified"
// is cleared; then saveEnded runs with the outcome.
[[nodiscard]] int PrepareWadSave(OPENWADS& wads, int32_t id, const std::optional<std::filesystem::path>& path,
                                 std::filesystem::path& target);
void CompleteWadSave(OPENWADS& wads, int32_t id, const std::optional<std::filesystem::path>& path,
                     const std::filesystem::path& target, bool saved);
// A save of the wad is under way; while it is, SaveWadAs, UpdateMap, RenameMapInWad and
// DeleteMapFromOpenWad refuse to change it. False for an unregistered id.
bool WadIsSaving(const OPENWADS& wads, int32_t id);
void SetWadSaving(OPENWADS& wads, int32_t id, bool saving);
// The lump names of the maps written back for the save under way (mapsWrittenBack).
std::vector<std::u16string> GetMapsWrittenBack(const OPENWADS& wads, int32_t id);

// 0 after setting "modified"; 1 for an unregistered id.
int SetWadNonMapModified(OPENWADS& wads, int32_t id);
// 0 after clearing "modified", once the person has chosen not to keep the changes made
// outside the maps, so that releasing the wad asks nothing more; 1 for an unregistered id.
int ClearWadNonMapModified(OPENWADS& wads, int32_t id);
// Closes the map's window (without asking), deletes the map with the wad's game
// configuration and sets "modified": 1 when the map is not in the wad (or the id is
// unregistered, or the wad is being saved), else 0.
int DeleteMapFromOpenWad(OPENWADS& wads, int32_t id, std::u16string_view lumpName);
// 1 when every map window of the wad closed (each may ask and refuse): the panel's
// reference is then released when "persistentopenwad" is on, and the wad leaves the
// panel. 0, and nothing else done, while a window remains.
int CloseWad(OPENWADS& wads, int32_t id);

// The game configuration the wad's maps use: its "mapconfig", or the default
// configuration when that is unset or not loaded. Null when none is loaded.
CONFIG* GetDefaultMapConfigForWad(const OPENWADS& wads, int32_t id);

// The open-wad id of the game's IWAD ("iwad" of the game's options); when it cannot be
// opened the person may choose one (message 169), which is stored. -1 when none.
int32_t GetIWadForConfig(OPENWADS& wads, const CONFIG* gameConfig);
// The open-file dialogue for a wad (filter message 136); the chosen existing file.
std::optional<std::filesystem::path> BrowseForIWAD();
// Buffer form: nonzero when a file was chosen (its path cut to fit and terminated).
int BrowseForIWAD(char16_t* buffer, size_t capacity);

// Asks every map window of the wad to write its map back into it (writeBackMaps); true
// when there is no hook or every window did.
bool WriteBackWadMaps(OPENWADS& wads, int32_t id);
// The lump names of the maps of the wad that windows show (wadWindows); none without
// the hook or for an unregistered id.
std::vector<std::u16string> GetWadWindows(const OPENWADS& wads, int32_t id);
// Asks every map window of the wad to close (closeWadWindows); true when none is left.
bool CloseWadWindows(OPENWADS& wads, int32_t id);

// The registry forms of the map operations (see engine/mapload.h and wad/map.h); an unregistered id gives
// MAPLOAD_NO_WAD, false, 1 and nothing respectively. A wad being saved is not changed:
// UpdateMap gives false and RenameMapInWad 1.
[[nodiscard]] int MapLoad(OPENWADS& wads, MAP* map, int32_t wadId, std::string_view lumpName, unsigned flags);
[[nodiscard]] bool UpdateMap(OPENWADS& wads, const MAP* map, int32_t wadId, std::string_view lumpName,
                             const CONFIG* gameConfig);
// 0 after renaming the marker; 1 for an unregistered id; 2 when the old name is missing.
int RenameMapInWad(OPENWADS& wads, int32_t wadId, std::string_view oldName, std::string_view newName);
void IterateMapLumpNames(const OPENWADS& wads, int32_t wadId,
                         const std::function<void(const std::u16string& name)>& callback);

}  // namespace tessaly
