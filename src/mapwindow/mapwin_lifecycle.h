// A map window's record from its creation to its destruction, with what ties it to the
// rest of the program: the wads its map and textures come from (through the open-wad
// registry, which counts the window's references), its game configuration, the map
// palette and texture caches, the title, and writing the map back into its wad for a
// save. No Qt: the widget calls these and does the window-system half.
//
// Design notes.
// - References. A window holds one reference on its map's wad, one on the IWAD (when it
//   has one) and one on the resource wad its map options name (when it opens); it
//   releases each in DestroyMapWindow. Whatever replaces the IWAD (another game
//   configuration, the options changed) takes the new one before it releases the old,
//   so a texture directory never points into a wad that was just released, and a wad
//   that is both never drops to no reference in between.
// - Saving. WriteMapBack clears "modified" (and "header modified") as it writes into the
//   wad's structure and remembers what it wrote; SaveEnded sets the flags again when the
//   save failed, so a map that did not reach the disk is never shown as saved.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "mapwindow/mapwin.h"

namespace tessaly {

struct OPENWADS;

// The record of a new window over the map, which it takes (steps without a widget):
// map options from the wad's options file, the resource wad (message 376 when it cannot
// be opened), the game configuration with its options and sky, the settings' grid,
// snapping and display defaults, the thing template, the map header (masked by the
// configuration's "headerflags"), the map palette, thing display properties, the texture
// directory, any-object mode, and a fit of the whole map, applied at the first real
// size. The window takes over the references on `wadId` and `iwadId` (-1 none).
MapWinPtr CreateMapWindow(OPENWADS& wads, MapPtr map, std::string_view lumpName, const CONFIG* gameConfig,
                          int32_t wadId, int32_t iwadId, const MAPWINSETTINGS& settings);

// The window goes: its grid ("cxgrid", "cygrid", "gridshow", "grid64show", "drawaxes",
// "xoffgrid", "yoffgrid") becomes the editor configuration's default for the next one,
// its caches are freed, its three wads released, and unless "persistentopenwad" is set
// a wad that no other window shows (`otherWindowsShowWad` false) leaves the wad list.
void DestroyMapWindow(OPENWADS& wads, MAPWINDATA& window, bool otherWindowsShowWad);

// The map options' "resourcewad" opened through the registry; -1 without one, or when it
// cannot be opened (message 376).
int32_t LoadAdditionalWad(OPENWADS& wads, const CONFIG* mapOptions);
// The first 768 bytes of the IWAD's PLAYPAL as 256 colours 0xRRGGBB; all 0 without one.
void MapWinLoadPalette(MAPWINDATA& window);
// The texture directory over the resource wad, the map's wad and the IWAD, in that
// order; both caches emptied.
void InitTextureCaches(OPENWADS& wads, MAPWINDATA& window);
void FreeTextureCaches(MAPWINDATA& window);

// A texture for the window's previews. Types: TEXTURE_WALL and TEXTURE_FLAT come from
// (and are added to) the window's caches, which keep owning them (`owned` empty); a wall
// texture that does not exist but whose name is a colourmap ("#RRGGBBA") is a solid
// texture of that colour, and a sprite (TEXTURE_PICTURE) is never cached: both are the
// caller's (`owned`). `texture` null when there is none.
struct MAPTEXTURE {
  TEXTURE* texture = nullptr;
  TexturePtr owned;
};
MAPTEXTURE GetTextureForMap(MAPWINDATA& window, std::u16string_view name, int type);

// The configuration, its game options and its sky.
void SetMapConfig(OPENWADS& wads, MAPWINDATA& window, const CONFIG* gameConfig);
// Another game configuration: the thing types' nybble encoded or decoded only when the
// configurations differ in "thingeffectnybble"; the new configuration's IWAD taken, the
// palette and texture caches rebuilt, then the old IWAD released; the header's missing
// fields and mask; the thing display properties; the configuration stored for the wad.
void ChangeMapConfig(OPENWADS& wads, MAPWINDATA& window, const CONFIG* gameConfig);
// The editor options changed: the new settings, the game options, the IWAD found again
// (new taken first), the palette and the caches rebuilt, the zoom's sizes derived again.
void MapWinOptionsChanged(OPENWADS& wads, MAPWINDATA& window, const MAPWINSETTINGS& settings);

// "⟨wad title⟩ - ⟨lump name⟩".
std::u16string MapWindowTitle(const OPENWADS& wads, const MAPWINDATA& window);
// The map was renamed in its wad (the wad list): the window takes the name (at most 8
// characters) and its map counts as modified.
void RenameMapInWindow(MAPWINDATA& window, std::string_view lumpName);
// How many references the window holds on the wad (its map's, its IWAD's, its resource
// wad's).
int32_t ReferencesOnWad(const MAPWINDATA& window, int32_t wadId);

enum class WriteBack {
  NotModified,  // nothing to write
  Written,      // the map (and the header, where it was modified) is in the wad's structure
  Failed,       // the map could not be written (message 43): nothing was, the flags are kept
};
// Writes a modified map into its wad's structure, and a modified header into its lump.
// A header whose map has no number from 1 to 1035 cannot be written: it stays modified
// (message 482) while the map is written.
WriteBack WriteMapBack(OPENWADS& wads, MAPWINDATA& window);
// A save for which the window wrote back has ended: a failed one marks what was written
// modified again. Either way the record of what was written is cleared.
void SaveEnded(MAPWINDATA& window, bool saved);
// Whether the map or its header has changes that are not saved.
inline bool MapWindowModified(const MAPWINDATA& window) { return window.modified || window.headerModified; }

}  // namespace tessaly
