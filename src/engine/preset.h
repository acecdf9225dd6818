// Presets: the properties (not the geometry) of the first selected sector, line and
// thing, with masks of the fields that agree across the selection, carried on the
// clipboard and written onto other objects.
//
// The block is 196 bytes (little-endian): parts present (0x1 sector, 0x2 line, 0x4
// thing) at 0, the sector, line and thing masks at 4, 8 and 12, then in the slots of
// clipboard_records.h the sector at 16, the linedef at 52, its front and back sidedefs
// at 76 and 106 and the thing at 136.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "foundation/config.h"
#include "foundation/general.h"
#include "wad/map.h"

namespace tessaly {

inline constexpr char kPresetClipboardFormat[] = "ZEPH Tessaly Preset";
constexpr size_t kPresetSize = 196;

// Parts.
constexpr uint32_t PRESET_SECTOR = 0x1;
constexpr uint32_t PRESET_LINE = 0x2;
constexpr uint32_t PRESET_THING = 0x4;

// Sector fields.
constexpr uint32_t PSF_SPECIAL = 0x1, PSF_CEILING = 0x2, PSF_FLOOR = 0x4, PSF_TAG = 0x8,
                   PSF_BRIGHTNESS = 0x10, PSF_FLOORFLAT = 0x20, PSF_CEILINGFLAT = 0x40, PSF_ALL = 0x7F;
// Line fields: the linedef's own, then the front sidedef's, then the back sidedef's
// (the front bits shifted left by 5).
constexpr uint32_t PLF_SPECIAL = 0x1, PLF_FLAGS = 0x2, PLF_TAG = 0x4;
constexpr uint32_t PLF_FRONT_UPPER = 0x8, PLF_FRONT_MIDDLE = 0x10, PLF_FRONT_LOWER = 0x20,
                   PLF_FRONT_XOFFSET = 0x40, PLF_FRONT_YOFFSET = 0x80, PLF_FRONT = 0xF8;
constexpr uint32_t PLF_BACK_UPPER = 0x100, PLF_BACK_MIDDLE = 0x200, PLF_BACK_LOWER = 0x400,
                   PLF_BACK_XOFFSET = 0x800, PLF_BACK_YOFFSET = 0x1000, PLF_BACK = 0x1F00, PLF_ALL = 0x1FFF;
// Thing fields; the type goes with its parameter (the type-nybble's upper 4 bits).
constexpr uint32_t PTF_TYPE = 0x1, PTF_ANGLE = 0x2, PTF_FLAGS = 0x4, PTF_ALL = 0x7;

struct PRESET {
  uint32_t parts = 0;
  uint32_t sectorMask = 0, lineMask = 0, thingMask = 0;
  SECTOR sector{};
  LINEDEF linedef{};
  SIDEDEF front{}, back{};
  THING thing{};
};

// Each copies the first listed object that exists (with a line its valid sidedefs;
// a missing side stays zero) and returns the mask of the fields equal across every
// listed object that exists (names compared as 8 case-sensitive characters); a line
// without a valid front (back) sidedef clears every front (back) bit. 0, and the
// records untouched, when no listed object exists.
uint32_t CreateSectorPresetFromSelection(const MAP& map, const SELECTION_LIST& sectors, SECTOR& record);
uint32_t CreateLinePresetFromSelection(const MAP& map, const SELECTION_LIST& linedefs, LINEDEF& linedef,
                                       SIDEDEF& front, SIDEDEF& back);
uint32_t CreateThingPresetFromSelection(const MAP& map, const SELECTION_LIST& things, THING& record);

// Each writes the masked fields into every listed object that exists and answers
// whether anything was written. Sidedef fields go only where the target has a valid
// sidedef on that side; names are whole 8-byte fields; a line keeps its own two-sided
// flag (0x0004), so the game never looks for a back side it does not have; a thing
// takes the display fields of its new type from `thingTypes` ("__things").
bool ApplySectorPresetToSelection(MAP& map, const SELECTION_LIST& sectors, const SECTOR& record,
                                  uint32_t mask);
bool ApplyLinePresetToSelection(MAP& map, const SELECTION_LIST& linedefs, const LINEDEF& linedef,
                                const SIDEDEF& front, const SIDEDEF& back, uint32_t mask);
bool ApplyThingPresetToSelection(MAP& map, const SELECTION_LIST& things, const THING& record, uint32_t mask,
                                 const CONFIG* thingTypes);

// The 196 bytes of a preset; unknown part and mask bits are written as 0.
std::vector<uint8_t> EncodePreset(const PRESET& preset);
// The preset of exactly 196 bytes; nothing for any other size. Unknown part and mask
// bits are dropped, and so is the mask of a part that is not present.
std::optional<PRESET> DecodePreset(const std::vector<uint8_t>& bytes);

// The preset under the preset clipboard format; false when the host has no clipboard.
bool CopyPresetToClipboard(const PRESET& preset);
// The preset on the clipboard; nothing when there is none or it is not 196 bytes.
std::optional<PRESET> PastePresetFromClipboard();
// Whether the clipboard holds data of the preset format (without fetching it).
bool ClipboardContainsPreset();

}  // namespace tessaly
