/*
 * Builds, reconfigures and tears down a map window's record, keeping its wads, palette, textures,
 * header and thing properties in step with the game configuration. SetMapConfig comes first
 * wherever the configuration is set, because the later steps read it from the window.
 * GetTextureForMap fills two caches on demand from a directory made over up to three wads, so a
 * change of IWAD rebuilds the palette, caches and directory before the old wad is released. A save
 * takes two calls: WriteMapBack moves changes into the wad's structure, and SaveEnded settles the
 * modified flags once the outcome is known.
 */
#include "mapwindow/mapwin_lifecycle.h"

#include <array>
#include <cstring>

#include "config/options.h"
#include "document/openwads.h"
#include "engine/fof_model.h"
#include "engine/things.h"
#include "foundation/host.h"
#include "foundation/messages.h"
#include "foundation/paths.h"
#include "foundation/text.h"
#include "mapwindow/mapwin_selection.h"
#include "mapwindow/mapwin_view.h"
#include "wad/wadopts.h"

namespace tessaly {

namespace {

constexpr int kMessageResourceWad = 376;
constexpr int kMessageSaveFailed = 43;
constexpr int kMessageHeaderNotWritten = 482;

// Worked out from the lump name on each call, so after RenameMapInWindow a header is written under
// the new name's number.
int32_t MapNumber(const MAPWINDATA& window) { return MapNumberFromLumpname(window.lumpName); }

// The header's fields every map has, and only the flags the configuration allows.
void FixHeaderForConfig(MAPWINDATA& window) {
  SetMissingRequiredMapHeaderFields(window.header, MapNumber(window));
  // The mask joins the configured bits with the ones that are allowed regardless. With
  // "headerflags" 5, header flags of 7 become 5, unless bit 2 is in kMapHeaderAlwaysAllowed.
  window.header.flags &=
      static_cast<uint32_t>(ConfigGetInteger(window.gameConfig, u"headerflags")) | kMapHeaderAlwaysAllowed;
}

const CONFIG* ThingTypes(const CONFIG* gameConfig) { return ConfigGetSubsection(gameConfig, u"__things"); }

// Takes the configuration's IWAD before the old one goes, so that a wad that is both
// keeps a reference throughout, and the texture directory is made again over the new
// one before the old can be freed.
void ReplaceIwad(OPENWADS& wads, MAPWINDATA& window) {
  const int32_t old = window.iwadId;
  window.iwadId = GetIWadForConfig(wads, window.gameConfig);
  window.iwad = window.iwadId >= 0 ? GetWad(wads, window.iwadId) : nullptr;
  // Both steps read window.iwad, so they follow its assignment. The palette goes first because
  // later texture loads use it.
  MapWinLoadPalette(window);
  InitTextureCaches(wads, window);
  if (old >= 0) ReleaseWad(wads, old);
}

}  // namespace

// An empty path is silent, while a path that fails to load shows a message; both give a negative
// id, which the callers here treat as no wad.
int32_t LoadAdditionalWad(OPENWADS& wads, const CONFIG* mapOptions) {
  const std::u16string path = ConfigGetStringValue(mapOptions, u"resourcewad");
  if (path.empty()) return -1;
  const int32_t id = LoadWad(wads, U16ToPath(path));
  if (id < 0) MessageBoxFromStringTable(kMessageResourceWad, MB_OK | MB_ICONERROR);
  return id;
}

void MapWinLoadPalette(MAPWINDATA& window) {
  // Cleared first so that no colours of an earlier IWAD remain when there is none now or its
  // palette cannot be loaded.
  window.palette.fill(0);
  if (const auto palette = window.iwad ? LoadPaletteFromWad(window.iwad) : std::nullopt)
    window.palette = *palette;
}

void InitTextureCaches(OPENWADS& wads, MAPWINDATA& window) {
  const std::array<const WAD*, 3> order = {
      window.resourceWadId >= 0 ? GetWad(wads, window.resourceWadId) : nullptr,
      GetWad(wads, window.wadId),
      window.iwad,
  };
  // The caches are searched by name alone, so textures from the earlier wads or palette would keep
  // being found if they stayed. Pointers that GetTextureForMap returned without ownership must not
  // be kept across this call.
  PurgeTextureCache(window.textureCache);
  PurgeTextureCache(window.flatCache);
  window.textureDirectory = CreateTextureDirectory(order);
}

void FreeTextureCaches(MAPWINDATA& window) {
  PurgeTextureCache(window.textureCache);
  PurgeTextureCache(window.flatCache);
  window.textureDirectory.reset();
}

// Looks in the cache, then in the directory, and for walls alone falls back to a solid colour.
// Other types skip the cache both ways and are loaded anew on each call.
MAPTEXTURE GetTextureForMap(MAPWINDATA& window, std::u16string_view name, int type) {
  MAPTEXTURE result;
  if (type == TEXTURE_WALL || type == TEXTURE_FLAT) {
    TEXCACHE& cache = type == TEXTURE_WALL ? window.textureCache : window.flatCache;
    if ((result.texture = GetTextureFromCache(cache, name))) return result;
  }
  TexturePtr loaded;
  if (window.textureDirectory) loaded = LoadTextureW(*window.textureDirectory, name, type, window.palette);
  if (loaded && (type == TEXTURE_WALL || type == TEXTURE_FLAT)) {
    TEXCACHE& cache = type == TEXTURE_WALL ? window.textureCache : window.flatCache;
    // Ownership moves into the cache, so the pointer is fetched back from there and `owned` stays
    // empty.
    AddToTextureCache(cache, name, std::move(loaded));
    result.texture = GetTextureFromCache(cache, name);
    return result;
  }
  if (!loaded && type == TEXTURE_WALL) {
    // The zeroed buffer pads names shorter than 8 characters. For "#FF8000A" the colour is read
    // from "FF8000", the six characters after the first.
    char colourmap[8] = {};
    const std::string ansi = U16ToAnsi(name.substr(0, 8));
    std::memcpy(colourmap, ansi.data(), std::min<size_t>(ansi.size(), 8));
    if (IsValidColourmap(colourmap)) loaded = MakeSolidTexture(GetColourmapFromString(ansi.substr(1, 6)));
  }
  // The pointer is read before the move, which hands the texture over to `owned`. When nothing was
  // loaded both are null.
  result.texture = loaded.get();
  result.owned = std::move(loaded);
  return result;
}

// Refreshes only what is looked up directly in the configuration; the IWAD, header and thing
// properties are left to the caller. The pointer itself is kept, so the configuration must outlive
// its use by the window. The undo data holds the thing types too and has to change along with it.
void SetMapConfig(OPENWADS& wads, MAPWINDATA& window, const CONFIG* gameConfig) {
  window.gameConfig = gameConfig;
  window.gameOptions = gameConfig ? GetOptionsForGame(wads.editorConfig, gameConfig) : nullptr;
  window.skyFlat = ConfigGetStringValueA(gameConfig, u"sky").substr(0, 8);
  window.undo.things = ThingTypes(gameConfig);
}

MapWinPtr CreateMapWindow(OPENWADS& wads, MapPtr map, std::string_view lumpName, const CONFIG* gameConfig,
                          int32_t wadId, int32_t iwadId, const MAPWINSETTINGS& settings) {
  const std::string lump(lumpName.substr(0, 8));
  const CONFIG* mapOptions =
      GetMapOptionsFromWadOpt(GetWadOptions(wads, wadId), AnsiToU16(lump), wads.editorConfig);
  MapWinPtr record = CreateMapWindowData(std::move(map), lump, gameConfig, mapOptions, settings);
  MAPWINDATA& w = *record;
  w.wadId = wadId;
  w.iwadId = iwadId;
  w.resourceWadId = LoadAdditionalWad(wads, mapOptions);
  w.modified = false;
  w.iwad = iwadId >= 0 ? GetWad(wads, iwadId) : nullptr;
  SetMapConfig(wads, w, gameConfig);

  // Only the flags need a value here, since FixHeaderForConfig supplies the required fields that
  // are missing.
  if (GetMapHeader(GetWad(wads, wadId), MapNumber(w), &w.header) == MAPHEADER_NOT_FOUND) w.header.flags = 0;
  FixHeaderForConfig(w);
  // Fields filled in while opening do not count as a change, so an untouched map has nothing to
  // save.
  w.headerModified = false;

  MapWinLoadPalette(w);
  SetAllThingPropertiesFromType(w.map.get(), ThingTypes(gameConfig));
  InitTextureCaches(wads, w);
  ChangeMode(w, EM_ANY);
  ResetMapView(w, ResetWhat::Map);
  return record;
}

void DestroyMapWindow(OPENWADS& wads, MAPWINDATA& window, bool otherWindowsShowWad) {
  if (CONFIG* c = wads.editorConfig) {
    const MAPVIEW& v = window.view;
    ConfigSetInteger(c, u"cxgrid", v.gridX);
    ConfigSetInteger(c, u"cygrid", v.gridY);
    ConfigSetInteger(c, u"gridshow", v.showGrid ? 1 : 0);
    ConfigSetInteger(c, u"grid64show", v.showGrid64 ? 1 : 0);
    ConfigSetInteger(c, u"drawaxes", v.showAxes ? 1 : 0);
    ConfigSetInteger(c, u"xoffgrid", v.gridOffsetX);
    ConfigSetInteger(c, u"yoffgrid", v.gridOffsetY);
  }
  // The texture directory is built over the wads, so it goes before they are released.
  FreeTextureCaches(window);
  window.iwad = nullptr;
  // Kept aside because the loop sets window.wadId to -1 and the wad list is checked afterwards.
  const int32_t wadId = window.wadId;
  // A wad that fills two roles is released once for each, matching the references held.
  for (int32_t* id : {&window.wadId, &window.iwadId, &window.resourceWadId}) {
    if (*id >= 0) ReleaseWad(wads, *id);
    *id = -1;
  }
  const bool persistent = ConfigGetInteger(wads.editorConfig, u"persistentopenwad") != 0;
  if (!persistent && !otherWindowsShowWad && WadIsInList(wads, wadId)) {
    SetWadListed(wads, wadId, false);
    if (wads.hooks.removeFromWadList) wads.hooks.removeFromWadList(wadId);
  }
}

void ChangeMapConfig(OPENWADS& wads, MAPWINDATA& window, const CONFIG* gameConfig) {
  // Both settings are read before SetMapConfig replaces window.gameConfig, or the old one could no
  // longer be compared.
  const bool hadNybble = ConfigGetInteger(window.gameConfig, u"thingeffectnybble") != 0;
  const bool hasNybble = ConfigGetInteger(gameConfig, u"thingeffectnybble") != 0;
  SetMapConfig(wads, window, gameConfig);
  if (hadNybble && !hasNybble) EncodeThingTypeNybble(*window.map);
  if (!hadNybble && hasNybble) DecodeThingTypeNybble(*window.map);
  ReplaceIwad(wads, window);
  FixHeaderForConfig(window);
  SetAllThingPropertiesFromType(window.map.get(), ThingTypes(gameConfig));
  StoreMapCfgForWad(GetWadOptions(wads, window.wadId), gameConfig);
  RequestRedraw(window);
  NotifyStatusBar(window, SBP_GAME);
  NotifyInfoBar(window);
}

void MapWinOptionsChanged(OPENWADS& wads, MAPWINDATA& window, const MAPWINSETTINGS& settings) {
  ApplyMapWinSettings(window, settings);
  MAPVIEW& v = window.view;
  // Negative distances become 0. RequiredSnapping compares with <=, so at 0 a vertex still snaps
  // when its distance is 0.
  v.vertexSnapDistance = std::max(0, settings.newWindow.vertexSnapDistance);
  v.lineSnapDistance = std::max(0, settings.newWindow.lineSnapDistance);
  v.lineColourFlags = settings.newWindow.lineColourFlags;
  window.gameOptions = window.gameConfig ? GetOptionsForGame(wads.editorConfig, window.gameConfig) : nullptr;
  ReplaceIwad(wads, window);
  RequestRedraw(window);
  NotifyInfoBar(window);
}

std::u16string MapWindowTitle(const OPENWADS& wads, const MAPWINDATA& window) {
  return GetWadTitle(wads, window.wadId) + u" - " + AnsiToU16(window.lumpName);
}

void RenameMapInWindow(MAPWINDATA& window, std::string_view lumpName) {
  window.lumpName = std::string(lumpName.substr(0, 8));
  window.modified = true;
}

int32_t ReferencesOnWad(const MAPWINDATA& window, int32_t wadId) {
  // Without this test, -1 would match the window's own empty ids and count as references.
  if (wadId < 0) return 0;
  return (window.wadId == wadId) + (window.iwadId == wadId) + (window.resourceWadId == wadId);
}

WriteBack WriteMapBack(OPENWADS& wads, MAPWINDATA& window) {
  bool wrote = false;
  if (window.modified) {
    // The map is written first, and a failure returns before the header is touched.
    if (!UpdateMap(wads, window.map.get(), window.wadId, window.lumpName, window.gameConfig)) {
      MessageBoxFromStringTable(kMessageSaveFailed, MB_OK | MB_ICONERROR);
      return WriteBack::Failed;
    }
    window.modified = false;
    window.wroteMapBack = wrote = true;
  }
  if (window.headerModified) {
    const int32_t number = MapNumber(window);
    WAD* wad = GetWad(wads, window.wadId);
    // The header flag is cleared only after a successful write. A failure here warns but leaves
    // the result as the map's own write decided it.
    if (number >= 1 && number <= 1035 && wad && SetMapHeader(wad, number, window.header)) {
      window.headerModified = false;
      window.wroteHeaderBack = wrote = true;
    } else {
      HostMessageBox(
          FormatMessage(LoadStringFromTable(kMessageHeaderNotWritten), {AnsiToU16(window.lumpName)}),
          MB_OK | MB_ICONWARNING);
    }
  }
  return wrote ? WriteBack::Written : WriteBack::NotModified;
}

// On success the modified flags are left alone, so a change made after WriteMapBack keeps its
// mark. On failure only the parts that were written are marked again.
void SaveEnded(MAPWINDATA& window, bool saved) {
  if (!saved) {
    if (window.wroteMapBack) window.modified = true;
    if (window.wroteHeaderBack) window.headerModified = true;
  }
  // Cleared in both cases, or a later failed save would mark parts that an earlier one had already
  // stored.
  window.wroteMapBack = window.wroteHeaderBack = false;
}

}  // namespace tessaly
