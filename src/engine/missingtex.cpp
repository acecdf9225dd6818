/*
 * Finds the wall texture slots a linedef requires but lacks, and writes default names into them.
 * MissingTexFlags yields a six-bit mask that FillMissing turns into writes on the sidedefs. The
 * two public fixers wrap FillMissing and bump the map revision only when a name really changed.
 */
#include "engine/missingtex.h"

#include <cstring>

#include "engine/editing.h"
#include "wad/texture_names.h"

namespace tessaly {

namespace {

bool LinedefIndexValid(const MAP& map, int32_t linedef) { return linedef >= 0 && linedef < map.iLinedefs; }

// The slot's field of the sidedef: 0 upper, 1 middle, 2 lower.
char (&SlotField(SIDEDEF& sd, int slot))[8] {
  // Returns a reference to the eight-byte array, so writes through it land in the sidedef itself.
  return slot == 0 ? sd.upper : (slot == 1 ? sd.middle : sd.lower);
}

// Fills the missing slots of one linedef without bumping the revision.
bool FillMissing(MAP& map, int32_t linedef, const DEFAULTTEXTURES& defaults, std::string_view skyFlat) {
  const int missing = MissingTexFlags(map, linedef, skyFlat);
  if (!missing) return false;
  const std::string_view names[3] = {defaults.upper, defaults.middle, defaults.lower};
  const LINEDEF& l = map.linedefs[linedef];
  bool changed = false;
  for (int side = 0; side < 2; ++side) {
    const uint16_t sd = side == 0 ? l.s1 : l.s2;
    if (!SidedefExists(map, sd)) continue;
    for (int slot = 0; slot < 3; ++slot) {
      // Bit side * 3 + slot, so the back side's lower slot is 1 * 3 + 2 = bit 5 (32). An empty
      // default leaves its slot as it was.
      if (!(missing & (1 << (side * 3 + slot))) || names[slot].empty()) continue;
      char(&field)[8] = SlotField(map.sidedefs[sd], slot);
      char fresh[8];
      FillTexNameBufferA(fresh, names[slot]);
      // A default equal to the name already there is no change, which keeps the result false and
      // the revision still.
      if (std::memcmp(field, fresh, 8) == 0) continue;
      std::memcpy(field, fresh, 8);
      changed = true;
    }
  }
  return changed;
}

}  // namespace

int MissingTexFlags(const MAP& map, int32_t linedef, std::string_view skyFlat) {
  if (!LinedefIndexValid(map, linedef)) return 0;
  const int required = RequiredTextures(map, linedef, skyFlat);
  if (!required) return 0;
  const LINEDEF& l = map.linedefs[linedef];
  // Starts from everything required and clears the slots holding a real texture; required bits of
  // a side without a sidedef stay set.
  int missing = required;
  for (int side = 0; side < 2; ++side) {
    const uint16_t sd = side == 0 ? l.s1 : l.s2;
    if (!SidedefExists(map, sd)) continue;
    const SIDEDEF& s = map.sidedefs[sd];
    const std::string_view names[3] = {NameField(s.upper), NameField(s.middle), NameField(s.lower)};
    for (int slot = 0; slot < 3; ++slot)
      if (IsBonaFideTextureA(names[slot])) missing &= ~(1 << (side * 3 + slot));
  }
  return missing;
}

bool FixMissingTexturesLinedef(MAP& map, int32_t linedef, const DEFAULTTEXTURES& defaults,
                               std::string_view skyFlat) {
  if (!FillMissing(map, linedef, defaults, skyFlat)) return false;
  BumpRevision(map);
  return true;
}

int32_t FixMissingTextures(MAP& map, const DEFAULTTEXTURES& defaults, std::string_view skyFlat,
                           bool selectedOnly) {
  // Counts linedefs, not slots.
  int32_t fixed = 0;
  for (int32_t i = 0; i < map.iLinedefs; ++i) {
    if (selectedOnly && !(map.linedefs[i].selected & 1)) continue;
    if (FillMissing(map, i, defaults, skyFlat)) ++fixed;
  }
  // One bump covers the whole batch.
  if (fixed) BumpRevision(map);
  return fixed;
}

}  // namespace tessaly
