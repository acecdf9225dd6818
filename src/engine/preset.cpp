/*
 * Reduces lists of sectors, linedefs or things to one record and a mask of the fields they share,
 * writes masked fields onto other objects, and converts a PRESET to and from bytes for the
 * clipboard. The create functions take the first existing object as reference, start with its full
 * mask and clear a bit for each field in which a later object differs. They return loose records
 * and masks, from which the caller puts a PRESET together. The apply functions use the same bits
 * to choose what to write.
 */
#include "engine/preset.h"

#include <cstring>

#include "engine/clipboard_records.h"
#include "engine/editing.h"
#include "engine/things.h"
#include "engine/write_selection.h"
#include "foundation/bytes.h"
#include "foundation/host.h"

namespace tessaly {

namespace {

// Each offset is the one before plus that record's size: 16 + 36 = 52, + 24 = 76, + 30 = 106, + 30
// = 136, and the 60 bytes of the thing end at 196, kPresetSize.
constexpr size_t kSectorAt = 16, kLinedefAt = 52, kFrontAt = 76, kBackAt = 106, kThingAt = 136;
constexpr uint32_t kAllParts = PRESET_SECTOR | PRESET_LINE | PRESET_THING;

// Texture and flat names as the game reads them: at most 8 characters, ending early at
// a zero byte.
bool NamesEqual(const char (&a)[8], const char (&b)[8]) { return std::strncmp(a, b, 8) == 0; }

// Copies the bytes behind a terminating zero as well, which NamesEqual ignores.
void CopyName(char (&to)[8], const char (&from)[8]) { std::memcpy(to, from, 8); }

// The bits of a sidedef's fields that differ between the two, in the front positions.
uint32_t SidedefDifferences(const SIDEDEF& a, const SIDEDEF& b) {
  // The caller shifts the result left by 5 for a back side: PLF_FRONT_UPPER 0x8 becomes
  // PLF_BACK_UPPER 0x100.
  uint32_t d = 0;
  if (!NamesEqual(a.upper, b.upper)) d |= PLF_FRONT_UPPER;
  if (!NamesEqual(a.middle, b.middle)) d |= PLF_FRONT_MIDDLE;
  if (!NamesEqual(a.lower, b.lower)) d |= PLF_FRONT_LOWER;
  if (a.tx != b.tx) d |= PLF_FRONT_XOFFSET;
  if (a.ty != b.ty) d |= PLF_FRONT_YOFFSET;
  return d;
}

// Writes the fields of `from` selected by front-position bits into `to`.
void ApplySidedef(SIDEDEF& to, const SIDEDEF& from, uint32_t frontBits) {
  // Expects back bits already shifted down by 5 to the front positions.
  if (frontBits & PLF_FRONT_UPPER) CopyName(to.upper, from.upper);
  if (frontBits & PLF_FRONT_MIDDLE) CopyName(to.middle, from.middle);
  if (frontBits & PLF_FRONT_LOWER) CopyName(to.lower, from.lower);
  if (frontBits & PLF_FRONT_XOFFSET) to.tx = from.tx;
  if (frontBits & PLF_FRONT_YOFFSET) to.ty = from.ty;
}

bool SectorExists(const MAP& map, int32_t i) { return i >= 0 && i < map.iSectors; }
bool LinedefExists(const MAP& map, int32_t i) { return i >= 0 && i < map.iLinedefs; }
bool ThingExists(const MAP& map, int32_t i) { return i >= 0 && i < map.iThings; }

}  // namespace

uint32_t CreateSectorPresetFromSelection(const MAP& map, const SELECTION_LIST& sectors, SECTOR& record) {
  const SECTOR* first = nullptr;
  uint32_t mask = 0;
  for (const int32_t i : sectors.items) {
    if (!SectorExists(map, i)) continue;
    const SECTOR& s = map.sectors[i];
    // A list with one existing sector ends with PSF_ALL, as nothing is there to differ from it.
    if (!first) {
      first = &s;
      mask = PSF_ALL;
      continue;
    }
    // Comparing with the first alone is enough, since fields equal to it are equal to one another.
    // Brightness 160, 160, 192 clears 0x10, so 0x7F becomes 0x6F.
    if (s.special != first->special) mask &= ~PSF_SPECIAL;
    if (s.hceiling != first->hceiling) mask &= ~PSF_CEILING;
    if (s.hfloor != first->hfloor) mask &= ~PSF_FLOOR;
    if (s.tag != first->tag) mask &= ~PSF_TAG;
    if (s.brightness != first->brightness) mask &= ~PSF_BRIGHTNESS;
    if (!NamesEqual(s.tfloor, first->tfloor)) mask &= ~PSF_FLOORFLAT;
    if (!NamesEqual(s.tceiling, first->tceiling)) mask &= ~PSF_CEILINGFLAT;
  }
  if (first) record = *first;
  return mask;
}

uint32_t CreateLinePresetFromSelection(const MAP& map, const SELECTION_LIST& linedefs, LINEDEF& linedef,
                                       SIDEDEF& front, SIDEDEF& back) {
  int32_t first = -1;
  uint32_t mask = 0;
  for (const int32_t i : linedefs.items) {
    if (!LinedefExists(map, i)) continue;
    const LINEDEF& l = map.linedefs[i];
    const bool hasFront = SidedefExists(map, l.s1), hasBack = SidedefExists(map, l.s2);
    if (first < 0) {
      first = i;
      // A first line without a back sidedef starts at 0x00FF, one without a front at 0x1F07. Bits
      // are never set again later.
      mask = PLF_ALL;
      if (!hasFront) mask &= ~PLF_FRONT;
      if (!hasBack) mask &= ~PLF_BACK;
      continue;
    }
    const LINEDEF& f = map.linedefs[first];
    if (l.effect != f.effect) mask &= ~PLF_SPECIAL;
    // The whole word is compared, so lines that differ just in the two-sided flag lose PLF_FLAGS.
    if (l.flags != f.flags) mask &= ~PLF_FLAGS;
    if (l.tag != f.tag) mask &= ~PLF_TAG;
    // Without a sidedef on the first linedef's side the bits are already clear.
    if (!hasFront)
      mask &= ~PLF_FRONT;
    else if (mask & PLF_FRONT)
      mask &= ~SidedefDifferences(map.sidedefs[l.s1], map.sidedefs[f.s1]);
    // A back bit still set proves that the first line has a valid back sidedef, which makes the
    // lookup through f.s2 valid. If just the lower textures differ, 0x20 << 5 clears 0x400.
    if (!hasBack)
      mask &= ~PLF_BACK;
    else if (mask & PLF_BACK)
      mask &= ~(SidedefDifferences(map.sidedefs[l.s2], map.sidedefs[f.s2]) << 5);
  }
  if (first >= 0) {
    const LINEDEF& f = map.linedefs[first];
    linedef = f;
    front = SidedefExists(map, f.s1) ? map.sidedefs[f.s1] : SIDEDEF{};
    back = SidedefExists(map, f.s2) ? map.sidedefs[f.s2] : SIDEDEF{};
  }
  return mask;
}

uint32_t CreateThingPresetFromSelection(const MAP& map, const SELECTION_LIST& things, THING& record) {
  const THING* first = nullptr;
  uint32_t mask = 0;
  for (const int32_t i : things.items) {
    if (!ThingExists(map, i)) continue;
    const THING& t = map.things[i];
    if (!first) {
      first = &t;
      mask = PTF_ALL;
      continue;
    }
    // One bit stands for both fields, so a difference in either clears it.
    if (t.type != first->type || t.typeparam != first->typeparam) mask &= ~PTF_TYPE;
    if (t.angle != first->angle) mask &= ~PTF_ANGLE;
    if (t.flags != first->flags) mask &= ~PTF_FLAGS;
  }
  if (first) record = *first;
  return mask;
}

bool ApplySectorPresetToSelection(MAP& map, const SELECTION_LIST& sectors, const SECTOR& record,
                                  uint32_t mask) {
  // A mask without any known bit counts as nothing written, and the map is not touched.
  if (!(mask & PSF_ALL)) return false;
  return WriteEachExisting(map, sectors, map.iSectors, [&](int32_t i) {
    SECTOR& s = map.sectors[i];
    if (mask & PSF_SPECIAL) s.special = record.special;
    if (mask & PSF_CEILING) s.hceiling = record.hceiling;
    if (mask & PSF_FLOOR) s.hfloor = record.hfloor;
    if (mask & PSF_TAG) s.tag = record.tag;
    if (mask & PSF_BRIGHTNESS) s.brightness = record.brightness;
    if (mask & PSF_FLOORFLAT) CopyName(s.tfloor, record.tfloor);
    if (mask & PSF_CEILINGFLAT) CopyName(s.tceiling, record.tceiling);
  });
}

bool ApplyLinePresetToSelection(MAP& map, const SELECTION_LIST& linedefs, const LINEDEF& linedef,
                                const SIDEDEF& front, const SIDEDEF& back, uint32_t mask) {
  if (!(mask & PLF_ALL)) return false;
  return WriteEachExisting(map, linedefs, map.iLinedefs, [&](int32_t i) {
    LINEDEF& l = map.linedefs[i];
    if (mask & PLF_SPECIAL) l.effect = linedef.effect;
    // Takes every flag but the two-sided one from the preset: preset 0x0001 on a target with
    // 0x0004 gives 0x0005, preset 0x0005 on a target with 0 gives 0x0001.
    if (mask & PLF_FLAGS)
      l.flags = static_cast<uint16_t>((linedef.flags & ~LDF_TWOSIDED) | (l.flags & LDF_TWOSIDED));
    if (mask & PLF_TAG) l.tag = linedef.tag;
    if (SidedefExists(map, l.s1)) ApplySidedef(map.sidedefs[l.s1], front, mask & PLF_FRONT);
    // Shifting down turns back bits into the front positions ApplySidedef tests, such as 0x100
    // into 0x8.
    if (SidedefExists(map, l.s2)) ApplySidedef(map.sidedefs[l.s2], back, (mask & PLF_BACK) >> 5);
  });
}

bool ApplyThingPresetToSelection(MAP& map, const SELECTION_LIST& things, const THING& record, uint32_t mask,
                                 const CONFIG* thingTypes) {
  if (!(mask & PTF_ALL)) return false;
  return WriteEachExisting(map, things, map.iThings, [&](int32_t i) {
    THING& t = map.things[i];
    if (mask & PTF_TYPE) {
      t.type = record.type;
      t.typeparam = record.typeparam;
      // Gets the map and an index, not the record, so the new type must already be stored in the
      // thing.
      SetThingPropertiesFromType(&map, i, thingTypes);
    }
    if (mask & PTF_ANGLE) t.angle = record.angle;
    if (mask & PTF_FLAGS) t.flags = record.flags;
  });
}

std::vector<uint8_t> EncodePreset(const PRESET& preset) {
  std::vector<uint8_t> bytes(kPresetSize, 0);
  uint8_t* p = bytes.data();
  // Masks are written even for parts that are not present; DecodePreset is what drops them.
  WriteLE32(p, preset.parts & kAllParts);
  WriteLE32(p + 4, preset.sectorMask & PSF_ALL);
  WriteLE32(p + 8, preset.lineMask & PLF_ALL);
  WriteLE32(p + 12, preset.thingMask & PTF_ALL);
  WriteClipSector(p + kSectorAt, preset.sector);
  WriteClipLinedef(p + kLinedefAt, preset.linedef);
  WriteClipSidedef(p + kFrontAt, preset.front);
  WriteClipSidedef(p + kBackAt, preset.back);
  WriteClipThing(p + kThingAt, preset.thing);
  return bytes;
}

std::optional<PRESET> DecodePreset(const std::vector<uint8_t>& bytes) {
  // The exact size is what keeps the fixed-offset reads below inside the data.
  if (bytes.size() != kPresetSize) return std::nullopt;
  const uint8_t* p = bytes.data();
  PRESET preset;
  preset.parts = ReadLE32(p) & kAllParts;
  // A zero mask makes the matching apply function return false at once, so an absent part has no
  // effect even though its record is decoded below.
  preset.sectorMask = (preset.parts & PRESET_SECTOR) ? ReadLE32(p + 4) & PSF_ALL : 0;
  preset.lineMask = (preset.parts & PRESET_LINE) ? ReadLE32(p + 8) & PLF_ALL : 0;
  preset.thingMask = (preset.parts & PRESET_THING) ? ReadLE32(p + 12) & PTF_ALL : 0;
  preset.sector = ReadClipSector(p + kSectorAt);
  // The vertex and sidedef numbers in this record belong to the map it was copied from.
  // ApplyLinePresetToSelection reads just its effect, flags and tag.
  preset.linedef = ReadClipLinedef(p + kLinedefAt);
  preset.front = ReadClipSidedef(p + kFrontAt);
  preset.back = ReadClipSidedef(p + kBackAt);
  preset.thing = ReadClipThing(p + kThingAt);
  return preset;
}

bool CopyPresetToClipboard(const PRESET& preset) {
  return HostSetClipboard(kPresetClipboardFormat, EncodePreset(preset));
}

// Data of the wrong size gives the same empty answer as a clipboard without a preset.
std::optional<PRESET> PastePresetFromClipboard() {
  std::optional<std::vector<uint8_t>> bytes = HostGetClipboard(kPresetClipboardFormat);
  if (!bytes) return std::nullopt;
  return DecodePreset(*bytes);
}

// Looks at the format alone, so PastePresetFromClipboard may still return nothing.
bool ClipboardContainsPreset() { return HostClipboardHasFormat(kPresetClipboardFormat); }

}  // namespace tessaly
