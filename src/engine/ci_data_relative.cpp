// Relative changes, thing Z and gradients.
#include <algorithm>
#include <vector>

#include "config/mapconfig.h"
#include "engine/ci_data.h"
#include "engine/ci_data_internal.h"
#include "engine/mapobjgrid.h"
#include "engine/write_selection.h"

namespace tessaly {

using namespace ci_detail;

namespace {

// Changes numeric fields of map records by a signed amount, reads and writes the thing Z packed
// into the flags word, and spreads values evenly between the ends of a list. Single-object calls
// wrap their index in a one-item list and take the selection path. Plain fields then go through
// one template that is handed a field accessor and a range, while Z goes through a read and write
// pair that splits the flags word by the type's factor. Sums are formed in 64 bits and clamped
// before they are narrowed, so no field wraps.
int64_t Clamp(int64_t v, int64_t lo, int64_t hi) { return std::clamp(v, lo, hi); }

// Adds `delta` to one field of every listed record that exists, clamped to [lo, hi];
// bumps the revision once when anything was listed.
template <typename Record, typename Field>
void Relative(MAP& map, Record* records, int32_t count, const SELECTION_LIST& list, int64_t delta, int64_t lo,
              int64_t hi, Field field) {
  // The records are indexed without a further check in the callback, so `count` must be the size
  // of the array `records` points to.
  WriteEachExisting(map, list, count, [&](int32_t index) {
    auto& value = field(records[index]);
    using T = std::remove_reference_t<decltype(value)>;
    // Widening comes before the addition because an int32_t sum could overflow with a large delta.
    // With the range 0..255, brightness 200 and delta 100 give 300, stored as 255; delta -300
    // gives -100, stored as 0.
    value = static_cast<T>(Clamp(int64_t{value} + delta, lo, hi));
  });
}

// Lets the single-object functions share the selection code, including its skipping of an index
// that does not exist.
SELECTION_LIST One(int32_t index) { return SELECTION_LIST{{index}}; }

// The accessors spell out a reference return type so that Relative assigns to the record itself; a
// deduced return type would yield a copy.
auto Ceiling = [](SECTOR& s) -> int16_t& { return s.hceiling; };
auto Floor = [](SECTOR& s) -> int16_t& { return s.hfloor; };
auto Brightness = [](SECTOR& s) -> int16_t& { return s.brightness; };
auto Angle = [](THING& t) -> int16_t& { return t.angle; };
auto ThingX = [](THING& t) -> int16_t& { return t.x; };
auto ThingY = [](THING& t) -> int16_t& { return t.y; };
auto ThingFlags = [](THING& t) -> uint16_t& { return t.flags; };
auto SideX = [](SIDEDEF& s) -> int16_t& { return s.tx; };
auto SideY = [](SIDEDEF& s) -> int16_t& { return s.ty; };

// The valid front (back) sidedefs of the listed linedefs.
SELECTION_LIST SidesOf(const MAP& map, const SELECTION_LIST& linedefs, bool back) {
  SELECTION_LIST sides;
  for (int32_t index : linedefs.items) {
    if (!Exists(index, map.iLinedefs)) continue;
    const uint16_t sidedef = back ? map.linedefs[index].s2 : map.linedefs[index].s1;
    if (SidedefExists(map, sidedef)) sides.items.push_back(sidedef);
  }
  return sides;
}

// A thing outside every sector yields 0 with `found` false, so a caller that only adds the floor
// can ignore `found`.
int32_t FloorUnder(const MAP& map, const THING& t, bool& found) {
  const int32_t sector = IntersectSector(t.x, t.y, map);
  found = sector >= 0;
  return found ? map.sectors[sector].hfloor : 0;
}

// Indexes the thing unchecked, so callers establish that it exists first.
int32_t ReadThingZ(const MAP& map, int32_t thing, const CONFIG* things, bool absolute) {
  const THING& t = map.things[thing];
  // Integer division drops the real flags: with factor 16, a word of 135 holds z 8 and flags 7.
  int32_t z = t.flags / GetZFactor(things, t.type);
  if (absolute) {
    bool found = false;
    z += FloorUnder(map, t, found);
  }
  return z;
}

}  // namespace

namespace ci_detail {

void WriteThingZ(MAP& map, int32_t thing, const CONFIG* things, int64_t z, bool absolute) {
  THING& t = map.things[thing];
  if (absolute) {
    bool found = false;
    const int32_t floor = FloorUnder(map, t, found);
    // A target below the floor turns negative here and is raised to 0 by the clamp further down,
    // which leaves the thing on the floor.
    if (found) z -= floor;
  }
  const int64_t factor = GetZFactor(things, t.type);
  // The real flags are set aside before the word is rebuilt, so a change of z leaves them as they
  // were.
  const int64_t low = t.flags % factor;
  // The largest z whose flags word still fits 16 bits (65535 / f for a power of two).
  const int64_t highest = (0xFFFF - low) / factor;
  t.flags = static_cast<uint16_t>(low + factor * Clamp(z, 0, highest));
}

}  // namespace ci_detail

// ---------------------------------------------------------------------------------
// Sectors.

void ApplyRelativeCeilingHeight(MAP& map, int32_t sector, int32_t delta) {
  ApplyRelativeCeilingHeightSelection(map, One(sector), delta);
}
void ApplyRelativeFloorHeight(MAP& map, int32_t sector, int32_t delta) {
  ApplyRelativeFloorHeightSelection(map, One(sector), delta);
}
void ApplyRelativeBrightness(MAP& map, int32_t sector, int32_t delta) {
  ApplyRelativeBrightnessSelection(map, One(sector), delta);
}
// Only the 16-bit range bounds the new ceiling; the sector's floor is not consulted, and the floor
// variant likewise ignores the ceiling.
void ApplyRelativeCeilingHeightSelection(MAP& map, const SELECTION_LIST& sectors, int32_t delta) {
  Relative(map, map.sectors.get(), map.iSectors, sectors, delta, -32768, 32767, Ceiling);
}
void ApplyRelativeFloorHeightSelection(MAP& map, const SELECTION_LIST& sectors, int32_t delta) {
  Relative(map, map.sectors.get(), map.iSectors, sectors, delta, -32768, 32767, Floor);
}
void ApplyRelativeBrightnessSelection(MAP& map, const SELECTION_LIST& sectors, int32_t delta) {
  Relative(map, map.sectors.get(), map.iSectors, sectors, delta, 0, 255, Brightness);
}

// ---------------------------------------------------------------------------------
// Things.

void ApplyRelativeAngle(MAP& map, int32_t thing, int32_t delta) {
  ApplyRelativeAngleSelection(map, One(thing), delta);
}
void ApplyRelativeThingX(MAP& map, int32_t thing, int32_t delta) {
  ApplyRelativeThingXSelection(map, One(thing), delta);
}
void ApplyRelativeThingY(MAP& map, int32_t thing, int32_t delta) {
  ApplyRelativeThingYSelection(map, One(thing), delta);
}
void ApplyRelativeThingFlags(MAP& map, int32_t thing, int32_t delta) {
  ApplyRelativeThingFlagsSelection(map, One(thing), delta);
}
void ApplyRelativeThingZ(MAP& map, int32_t thing, const CONFIG* gameConfig, int32_t delta) {
  ApplyRelativeThingZSelection(map, One(thing), gameConfig, delta);
}
void ApplyRelativeAngleSelection(MAP& map, const SELECTION_LIST& things, int32_t delta) {
  Relative(map, map.things.get(), map.iThings, things, delta, -32768, 32767, Angle);
}
void ApplyRelativeThingXSelection(MAP& map, const SELECTION_LIST& things, int32_t delta) {
  Relative(map, map.things.get(), map.iThings, things, delta, -32768, 32767, ThingX);
}
void ApplyRelativeThingYSelection(MAP& map, const SELECTION_LIST& things, int32_t delta) {
  Relative(map, map.things.get(), map.iThings, things, delta, -32768, 32767, ThingY);
}
// The word is treated as one number, so a carry out of the low flags reaches z: with factor 16, 15
// plus 1 becomes 16, which clears four flags and raises z from 0 to 1.
void ApplyRelativeThingFlagsSelection(MAP& map, const SELECTION_LIST& things, int32_t delta) {
  Relative(map, map.things.get(), map.iThings, things, delta, 0, 0xFFFF, ThingFlags);
}

// Cannot use Relative, since z is only a part of the flags word and its factor depends on each
// thing's type.
void ApplyRelativeThingZSelection(MAP& map, const SELECTION_LIST& things, const CONFIG* gameConfig,
                                  int32_t delta) {
  const CONFIG* types = ThingsSection(gameConfig);
  WriteEachExisting(map, things, map.iThings, [&](int32_t index) {
    // Reading and writing both work above the floor, so no sector lookup is needed. With factor
    // 16, a word of 135 and delta -10 give 8 - 10 = -2, clamped to 0, and the word becomes 7.
    // WriteThingZ may lower the upper limit further for the type.
    const int64_t z = Clamp(int64_t{ReadThingZ(map, index, types, false)} + delta, 0, 0xFFFF);
    WriteThingZ(map, index, types, z, false);
  });
}

// ---------------------------------------------------------------------------------
// Sidedefs.

void ApplyRelativeSidedefX(MAP& map, int32_t sidedef, int32_t delta) {
  Relative(map, map.sidedefs.get(), map.iSidedefs, One(sidedef), delta, -32768, 32767, SideX);
}
void ApplyRelativeSidedefY(MAP& map, int32_t sidedef, int32_t delta) {
  Relative(map, map.sidedefs.get(), map.iSidedefs, One(sidedef), delta, -32768, 32767, SideY);
}
void ApplyRelativeFrontSidedefXSelection(MAP& map, const SELECTION_LIST& linedefs, int32_t delta) {
  Relative(map, map.sidedefs.get(), map.iSidedefs, SidesOf(map, linedefs, false), delta, -32768, 32767,
           SideX);
}
void ApplyRelativeFrontSidedefYSelection(MAP& map, const SELECTION_LIST& linedefs, int32_t delta) {
  Relative(map, map.sidedefs.get(), map.iSidedefs, SidesOf(map, linedefs, false), delta, -32768, 32767,
           SideY);
}
void ApplyRelativeBackSidedefXSelection(MAP& map, const SELECTION_LIST& linedefs, int32_t delta) {
  Relative(map, map.sidedefs.get(), map.iSidedefs, SidesOf(map, linedefs, true), delta, -32768, 32767, SideX);
}
void ApplyRelativeBackSidedefYSelection(MAP& map, const SELECTION_LIST& linedefs, int32_t delta) {
  Relative(map, map.sidedefs.get(), map.iSidedefs, SidesOf(map, linedefs, true), delta, -32768, 32767, SideY);
}

// ---------------------------------------------------------------------------------
// Thing Z.

int32_t GetThingZ(const MAP& map, int32_t thing, const CONFIG* gameConfig, bool absolute) {
  // ReadThingZ does no bounds check of its own.
  if (!Exists(thing, map.iThings)) return 0;
  return ReadThingZ(map, thing, ThingsSection(gameConfig), absolute);
}

void SetThingZ(MAP& map, int32_t thing, const CONFIG* gameConfig, int32_t z, bool absolute) {
  SetThingSelectionZ(map, One(thing), gameConfig, z, absolute);
}

// With `absolute`, each thing has its own floor subtracted, so things over different floors end at
// the same height where the clamp allows: z 100 over a floor of 64 is stored as 36.
void SetThingSelectionZ(MAP& map, const SELECTION_LIST& things, const CONFIG* gameConfig, int32_t z,
                        bool absolute) {
  const CONFIG* types = ThingsSection(gameConfig);
  WriteEachExisting(map, things, map.iThings,
                    [&](int32_t index) { WriteThingZ(map, index, types, z, absolute); });
}

// ---------------------------------------------------------------------------------
// Gradients.

namespace {

// Filtering comes before the gradient counts its steps, so a missing object leaves no gap in the
// progression. A repeated index stays and takes a step for each occurrence.
std::vector<int32_t> Existing(const SELECTION_LIST& list, int32_t count) {
  std::vector<int32_t> out;
  for (int32_t index : list.items)
    if (Exists(index, count)) out.push_back(index);
  return out;
}

// Calls write(index, value) for every inner object of `objects` with its share of the
// way from read(first) to read(last). False when there is no inner object.
template <typename Read, typename Write>
bool Gradient(const std::vector<int32_t>& objects, Read read, Write write) {
  const int64_t n = static_cast<int64_t>(objects.size());
  // Also keeps the divisor n - 1 at 2 or more.
  if (n < 3) return false;
  // Both ends are read before any write, so an end object listed again in the middle cannot shift
  // the line while it is being applied.
  const int64_t a = read(objects.front()), b = read(objects.back());
  // Multiplying before dividing keeps rounding errors from adding up. From 0 to 100 over four
  // objects the inner ones get 33 and 66; from 100 to 0 they get 67 and 34, because the offset is
  // truncated, not the sum.
  for (int64_t i = 1; i < n - 1; ++i) write(objects[i], a + i * (b - a) / (n - 1));
  return true;
}

// The member pointer selects the field for both reading and writing. Each inner value lies between
// two int16_t ends, so the narrowing cast loses nothing.
void GradientSectors(MAP& map, const SELECTION_LIST& sectors, int16_t SECTOR::*field) {
  const bool wrote = Gradient(
      Existing(sectors, map.iSectors), [&](int32_t s) { return map.sectors[s].*field; },
      [&](int32_t s, int64_t v) { map.sectors[s].*field = static_cast<int16_t>(v); });
  // These writes bypass WriteEachExisting, so the revision is bumped here, and only if an inner
  // object was written.
  if (wrote) BumpRevision(map);
}

}  // namespace

void GradientSelectedCeilings(MAP& map, const SELECTION_LIST& sectors) {
  GradientSectors(map, sectors, &SECTOR::hceiling);
}
void GradientSelectedFloors(MAP& map, const SELECTION_LIST& sectors) {
  GradientSectors(map, sectors, &SECTOR::hfloor);
}
void GradientSelectedBrightnesses(MAP& map, const SELECTION_LIST& sectors) {
  GradientSectors(map, sectors, &SECTOR::brightness);
}

// Interpolates absolute heights, so the things form a straight slope even over uneven floors.
// Between ends at 0 and 128, a single middle thing aims for 64 and over a floor of 24 stores 40.
// One whose floor is above the slope is clamped to z 0.
void GradientSelectedThingZ(MAP& map, const SELECTION_LIST& things, const CONFIG* gameConfig) {
  const CONFIG* types = ThingsSection(gameConfig);
  const bool wrote = Gradient(
      Existing(things, map.iThings), [&](int32_t t) { return ReadThingZ(map, t, types, true); },
      [&](int32_t t, int64_t v) { WriteThingZ(map, t, types, v, true); });
  if (wrote) BumpRevision(map);
}

}  // namespace tessaly
