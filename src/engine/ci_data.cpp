// Property records, summaries, flag words and masked applies.
#include "engine/ci_data.h"

#include <cstring>

#include "config/mapconfig.h"
#include "engine/ci_data_internal.h"
#include "engine/editing.h"
#include "engine/things.h"
#include "engine/write_selection.h"
#include "foundation/text.h"

namespace tessaly {

namespace ci_detail {

const CONFIG* ThingsSection(const CONFIG* gameConfig) {
  return gameConfig ? ConfigGetSubsection(gameConfig, u"__things") : nullptr;
}

bool ThingNybble(const CONFIG* gameConfig) {
  return gameConfig && ConfigGetInteger(gameConfig, u"thingeffectnybble") != 0;
}

// Returns a position in the list, not a record index; callers look the index up through items[].
// An empty list, or one that names no existing record, gives -1.
int32_t FirstExisting(const SELECTION_LIST& list, int32_t count) {
  for (int32_t k = 0; k < list.count(); ++k)
    if (Exists(list.items[k], count)) return k;
  return -1;
}

}  // namespace ci_detail

using namespace ci_detail;

namespace {

// A name of 8 characters fills its field without a terminating zero, so the length is bounded by
// the field.
std::u16string Name8(const char field[8]) { return AnsiToU16(std::string_view(field, strnlen(field, 8))); }

// Two name fields hold the same name of at most 8 characters (case-sensitive).
bool SameName(const char a[8], const char b[8]) { return std::strncmp(a, b, 8) == 0; }

std::u16string Cut(std::u16string text, size_t length) {
  if (text.size() > length) text.resize(length);
  return text;
}

// Calls visit(index) for every item after position `start` of the list that names one
// of the `count` records: the summaries compare those with the first.
template <typename Visit>
void ForEachAfter(const SELECTION_LIST& list, int32_t start, int32_t count, Visit visit) {
  // A list may name the first record again after `start`. It is visited like the others, which is
  // why the summaries compare indices before they clear an index bit.
  for (int32_t k = start + 1; k < list.count(); ++k)
    if (Exists(list.items[k], count)) visit(list.items[k]);
}

// Calls write(index) for every item of the list; write says whether it changed a
// record. The revision is bumped once when anything was written.
template <typename Write>
void WriteSelection(MAP& map, const SELECTION_LIST& list, Write write) {
  bool wrote = false;
  // The |= does not short-circuit: write runs for each item even after an earlier one returned
  // true. Indices are not checked here, so write has to reject those that do not exist.
  for (int32_t index : list.items) wrote |= write(index);
  if (wrote) BumpRevision(map);
}

// What one side of a linedef holds, as the summary compares it.
struct SideView {
  const SIDEDEF* sidedef = nullptr;  // null: no valid sidedef
  bool sectorExists = false;
  int32_t height = 0;
};

// A sidedef whose sector index is out of range still gives a view, with sectorExists false and
// height 0. The view points into the map's sidedef array, so it must not outlive a change to that
// array.
SideView ViewSide(const MAP& map, uint16_t sidedef) {
  SideView view;
  if (!SidedefExists(map, sidedef)) return view;
  view.sidedef = &map.sidedefs[sidedef];
  const int32_t sector = view.sidedef->sector;
  if (sector >= 0 && sector < map.iSectors) {
    view.sectorExists = true;
    view.height = map.sectors[sector].hceiling - map.sectors[sector].hfloor;
  }
  return view;
}

// The record is reset first, so a caller reusing one for another linedef does not keep values from
// a side that is missing this time.
void FillSide(const SideView& view, SIDEDISPLAYINFO& side) {
  side = SIDEDISPLAYINFO{};
  if (!view.sidedef) return;
  side.exists = true;
  side.sectorExists = view.sectorExists;
  side.sector = view.sidedef->sector;
  side.height = view.height;
  side.xoffset = view.sidedef->tx;
  side.yoffset = view.sidedef->ty;
  side.upper = Name8(view.sidedef->upper);
  side.middle = Name8(view.sidedef->middle);
  side.lower = Name8(view.sidedef->lower);
}

// The mask bits of one side, so that CompareSide and WriteSide can serve front and back with the
// same code.
struct SideBits {
  uint32_t presence, sector, height, x, y, upper, middle, lower;
};
// Filled by position: the bits must stand in the order in which SideBits declares its members.
constexpr SideBits kFrontBits{LPF_FRONTPRESENCE, LPF_FRONTSECTOR, LPF_FRONTHEIGHT, LPF_FRONTX,
                              LPF_FRONTY,        LPF_FRONTUPPER,  LPF_FRONTMIDDLE, LPF_FRONTLOWER};
constexpr SideBits kBackBits{LPF_BACKPRESENCE, LPF_BACKSECTOR, LPF_BACKHEIGHT, LPF_BACKX,
                             LPF_BACKY,        LPF_BACKUPPER,  LPF_BACKMIDDLE, LPF_BACKLOWER};

// Clears from the mask what differs between the first linedef's side `a` and another's side `b`.
// Bits are never set here, so a difference found once holds for the rest of the list.
void CompareSide(const SideView& a, const SideView& b, const SideBits& bits, uint32_t& mask) {
  // Height belongs to the sector and is compared before the sidedef checks. Two sides without a
  // sector count as equal; a side with a sector 128 high against one without clears the bit.
  if (a.sectorExists != b.sectorExists || (a.sectorExists && a.height != b.height)) mask &= ~bits.height;
  // With a sidedef on one side only there are no fields to compare, and returning here keeps the
  // null pointer from being read below.
  if ((a.sidedef == nullptr) != (b.sidedef == nullptr)) {
    mask &= ~(bits.presence | bits.x | bits.y);
    return;
  }
  // Past the check above both are missing, which counts as agreement and clears nothing more.
  if (!a.sidedef) return;
  const SIDEDEF& p = *a.sidedef;
  const SIDEDEF& q = *b.sidedef;
  if (p.sector != q.sector) mask &= ~bits.sector;
  if (p.tx != q.tx) mask &= ~bits.x;
  if (p.ty != q.ty) mask &= ~bits.y;
  // Testing the mask first spares the string comparison once an earlier linedef has already
  // cleared the bit.
  if ((mask & bits.upper) && !SameName(p.upper, q.upper)) mask &= ~bits.upper;
  if ((mask & bits.middle) && !SameName(p.middle, q.middle)) mask &= ~bits.middle;
  if ((mask & bits.lower) && !SameName(p.lower, q.lower)) mask &= ~bits.lower;
}

int32_t ZFactor(const CONFIG* things, uint16_t type) { return GetZFactor(things, type); }

std::u16string Sprite(const CONFIG* things, uint16_t type) {
  return ConfigGetStringValue(GetThingConfigInfo(things, type), u"sprite");
}

// Whether a stored sector index is one the map can hold: a sidedef's 16-bit signed
// field that names an existing sector.
bool WritableSector(const MAP& map, int32_t sector) {
  return sector >= 0 && sector < map.iSectors && sector <= 32767;
}

}  // namespace

// ---------------------------------------------------------------------------------
// Records.

bool GetLinedefDisplayInfo(const MAP& map, int32_t linedef, const CONFIG* gameConfig,
                           LINEDEFDISPLAYINFO& info) {
  // On a bad index the function returns before it touches `info`, which keeps whatever the caller
  // had in it.
  if (!Exists(linedef, map.iLinedefs)) return false;
  const LINEDEF& l = map.linedefs[linedef];
  info.index = linedef;
  const CONFIG* effects = gameConfig ? ConfigGetSubsection(gameConfig, u"__ldtypesflat") : nullptr;
  info.effectText = Cut(GetEffectDisplayText(l.effect, effects, false), kEffectDisplayTextLength);
  info.effect = l.effect;
  // Both ends must be existing vertices: only the linedef's own index has been checked. The result
  // is the signed extent from first to second vertex, which CheckLines reuses for its comparisons.
  info.cx = map.vertices[l.v2].x - map.vertices[l.v1].x;
  info.cy = map.vertices[l.v2].y - map.vertices[l.v1].y;
  info.tag = l.tag;
  FillSide(ViewSide(map, l.s1), info.front);
  FillSide(ViewSide(map, l.s2), info.back);
  return true;
}

bool GetSectorDisplayInfo(const MAP& map, int32_t sector, const CONFIG* gameConfig, SECTORDISPLAYINFO& info) {
  if (!Exists(sector, map.iSectors)) return false;
  const SECTOR& s = map.sectors[sector];
  info.index = sector;
  const CONFIG* effects = gameConfig ? ConfigGetSubsection(gameConfig, u"sectortypes") : nullptr;
  const bool nybble = gameConfig && ConfigGetInteger(gameConfig, u"seceffectnybble") != 0;
  // The signed field is shown as unsigned, so -1 reads as 65535. WriteSector casts it back, and
  // the stored bits survive the round trip.
  info.effect = static_cast<uint16_t>(s.special);
  info.effectText = Cut(GetEffectDisplayText(info.effect, effects, nybble), kEffectDisplayTextLength);
  info.ceiling = s.hceiling;
  info.floor = s.hfloor;
  info.brightness = s.brightness;
  info.tag = s.tag;
  info.ceilingFlat = Name8(s.tceiling);
  info.floorFlat = Name8(s.tfloor);
  return true;
}

bool GetThingDisplayInfo(const MAP& map, int32_t thing, const CONFIG* gameConfig, THINGDISPLAYINFO& info) {
  if (!Exists(thing, map.iThings)) return false;
  const THING& t = map.things[thing];
  const CONFIG* things = ThingsSection(gameConfig);
  info.index = thing;
  info.typeText = GetThingTypeDisplayText(t.type, things);
  info.type = t.type;
  info.x = t.x;
  info.y = t.y;
  // The height is the whole quotient of the flags word by the type's factor: with a factor of 16,
  // flags of 87 give 5 and the remainder 7 is dropped. The factor must not be 0.
  info.z = t.flags / ZFactor(things, t.type);
  info.flags = t.flags;
  info.directionText = Cut(GetThingDirectionDisplayText(t.angle), kDirectionDisplayTextLength);
  info.angle = t.angle;
  info.parameter = t.typeparam;
  info.sprite = Cut(Sprite(things, t.type), 8);
  return true;
}

bool GetVertexDisplayInfo(const MAP& map, int32_t vertex, VERTEXDISPLAYINFO& info) {
  if (!Exists(vertex, map.iVertices)) return false;
  info.index = vertex;
  info.x = map.vertices[vertex].x;
  info.y = map.vertices[vertex].y;
  return true;
}

// ---------------------------------------------------------------------------------
// Summaries.

uint32_t CheckLines(const MAP& map, const SELECTION_LIST& linedefs, const CONFIG* gameConfig,
                    LINEDEFDISPLAYINFO& info) {
  // The first existing linedef fills `info` and serves as the reference for the others. The mask
  // starts with all bits and can only lose them, so a selection of one keeps them all, and a bit
  // still set means that the value in `info` holds for the whole selection.
  const int32_t start = FirstExisting(linedefs, map.iLinedefs);
  if (start < 0) return 0;
  const int32_t firstIndex = linedefs.items[start];
  GetLinedefDisplayInfo(map, firstIndex, gameConfig, info);
  const LINEDEF& a = map.linedefs[firstIndex];
  const SideView aFront = ViewSide(map, a.s1), aBack = ViewSide(map, a.s2);
  // Lengths are compared squared, which needs no root and no rounding. The products are 64-bit
  // because an extent of 65535 already squares to 4294836225, beyond 32 bits.
  const int64_t aLength = int64_t{info.cx} * info.cx + int64_t{info.cy} * info.cy;

  uint32_t mask = LPF_ALL;
  ForEachAfter(linedefs, start, map.iLinedefs, [&](int32_t index) {
    const LINEDEF& l = map.linedefs[index];
    if (index != firstIndex) mask &= ~LPF_INDEX;
    if (l.effect != a.effect) mask &= ~LPF_EFFECT;
    if (l.tag != a.tag) mask &= ~LPF_TAG;
    const int32_t cx = map.vertices[l.v2].x - map.vertices[l.v1].x;
    const int32_t cy = map.vertices[l.v2].y - map.vertices[l.v1].y;
    // Extent and length are separate: linedefs running (3, 4) and (5, 0) lose the extent bit but
    // keep the length bit, as both squares are 25.
    if (cx != info.cx || cy != info.cy) mask &= ~LPF_EXTENT;
    if (int64_t{cx} * cx + int64_t{cy} * cy != aLength) mask &= ~LPF_LENGTH;
    CompareSide(aFront, ViewSide(map, l.s1), kFrontBits, mask);
    CompareSide(aBack, ViewSide(map, l.s2), kBackBits, mask);
  });
  // The LPF_ALWAYS bits are put back whatever the comparison cleared. A list without an existing
  // linedef has already returned 0 and does not get them.
  return mask | LPF_ALWAYS;
}

uint32_t CheckSectors(const MAP& map, const SELECTION_LIST& sectors, const CONFIG* gameConfig,
                      SECTORDISPLAYINFO& info) {
  // Same scheme as CheckLines: the first existing sector fills `info`, and each later one can only
  // clear bits.
  const int32_t start = FirstExisting(sectors, map.iSectors);
  if (start < 0) return 0;
  const int32_t firstIndex = sectors.items[start];
  GetSectorDisplayInfo(map, firstIndex, gameConfig, info);
  const SECTOR& a = map.sectors[firstIndex];

  uint32_t mask = SPF_ALL;
  ForEachAfter(sectors, start, map.iSectors, [&](int32_t index) {
    const SECTOR& s = map.sectors[index];
    if (index != firstIndex) mask &= ~SPF_INDEX;
    if (s.special != a.special) mask &= ~SPF_EFFECT;
    if (s.hceiling != a.hceiling) mask &= ~SPF_CEILING;
    if (s.hfloor != a.hfloor) mask &= ~SPF_FLOOR;
    // Compared on its own because the height can agree where ceiling and floor do not: 0 to 128
    // and 64 to 192 are both 128 high.
    if (s.hceiling - s.hfloor != a.hceiling - a.hfloor) mask &= ~SPF_HEIGHT;
    if (s.tag != a.tag) mask &= ~SPF_TAG;
    if (s.brightness != a.brightness) mask &= ~SPF_BRIGHTNESS;
    if ((mask & SPF_FLOORFLAT) && !SameName(s.tfloor, a.tfloor)) mask &= ~SPF_FLOORFLAT;
    if ((mask & SPF_CEILINGFLAT) && !SameName(s.tceiling, a.tceiling)) mask &= ~SPF_CEILINGFLAT;
  });
  return mask;
}

uint32_t CheckThings(const MAP& map, const SELECTION_LIST& things, const CONFIG* gameConfig,
                     THINGDISPLAYINFO& info) {
  // Returning 0 leaves `info` unfilled, so the caller must look at the mask before it reads the
  // record.
  const int32_t start = FirstExisting(things, map.iThings);
  if (start < 0) return 0;
  const int32_t firstIndex = things.items[start];
  GetThingDisplayInfo(map, firstIndex, gameConfig, info);
  const THING& a = map.things[firstIndex];
  const CONFIG* types = ThingsSection(gameConfig);

  uint32_t mask = TPF_ALL;
  ForEachAfter(things, start, map.iThings, [&](int32_t index) {
    const THING& t = map.things[index];
    if (index != firstIndex) mask &= ~TPF_INDEX;
    const bool sameType = t.type == a.type;
    if (!sameType) mask &= ~TPF_TYPE;
    if (t.x != a.x) mask &= ~TPF_X;
    if (t.y != a.y) mask &= ~TPF_Y;
    if (t.flags != a.flags) mask &= ~TPF_FLAGS;
    // Each thing's height is worked out with its own type's factor and compared with the first
    // one's. With a factor of 16, flags of 87 and 83 both give 5: the flags bit goes while the
    // height bit stays. The mask test saves the look-up once heights are known to differ.
    if ((mask & TPF_Z) && t.flags / (sameType ? ZFactor(types, a.type) : ZFactor(types, t.type)) != info.z)
      mask &= ~TPF_Z;
    if (t.angle != a.angle) mask &= ~TPF_ANGLE;
    // Different types may share a sprite, so the names decide. Both are cut to 8 characters, as
    // GetThingDisplayInfo did for `info`; without the cut a longer name would never match.
    if ((mask & TPF_SPRITE) && !sameType && Cut(Sprite(types, t.type), 8) != info.sprite) mask &= ~TPF_SPRITE;
    if (t.typeparam != a.typeparam) mask &= ~TPF_PARAMETER;
  });
  return mask;
}

uint32_t CheckVertices(const MAP& map, const SELECTION_LIST& vertices, VERTEXDISPLAYINFO& info) {
  const int32_t start = FirstExisting(vertices, map.iVertices);
  if (start < 0) return 0;
  const int32_t firstIndex = vertices.items[start];
  GetVertexDisplayInfo(map, firstIndex, info);
  // One bit covers both coordinates, so vertices that agree in x alone do not keep it.
  uint32_t mask = VPF_INDEX | VPF_POSITION;
  ForEachAfter(vertices, start, map.iVertices, [&](int32_t index) {
    if (index != firstIndex) mask &= ~VPF_INDEX;
    if (map.vertices[index].x != info.x || map.vertices[index].y != info.y) mask &= ~VPF_POSITION;
  });
  return mask;
}

namespace {

// Works for any record with a `flags` member. When nothing in the list exists, the summary is
// returned as it was constructed.
template <typename Record>
FLAGSUMMARY CheckFlags(const Record* records, int32_t count, const SELECTION_LIST& list) {
  FLAGSUMMARY summary;
  const int32_t start = FirstExisting(list, count);
  if (start < 0) return summary;
  summary.flags = records[list.items[start]].flags;
  uint16_t differ = 0;
  // The XOR has a 1 where a record departs from the first, and the OR gathers these over the list.
  // Flags 0x0005 and 0x0004 give differ 0x0001, so `same` becomes 0xFFFE.
  ForEachAfter(list, start, count, [&](int32_t index) { differ |= records[index].flags ^ summary.flags; });
  summary.same = static_cast<uint16_t>(~differ);
  return summary;
}

template <typename Record>
void SetFlags(MAP& map, Record* records, int32_t count, const SELECTION_LIST& list, uint16_t values,
              uint16_t mask) {
  // An empty mask would only write each word back unchanged, so the list is not walked at all.
  if (mask == 0) return;
  WriteEachExisting(map, list, count, [&](int32_t index) {
    // Bits outside the mask keep each record's own value: flags 0x0015 with mask 0x0003 and values
    // 0x0002 become 0x0014 | 0x0002 = 0x0016.
    records[index].flags = static_cast<uint16_t>((records[index].flags & ~mask) | (values & mask));
  });
}

}  // namespace

FLAGSUMMARY CheckLineFlags(const MAP& map, const SELECTION_LIST& linedefs) {
  return CheckFlags(map.linedefs.get(), map.iLinedefs, linedefs);
}

FLAGSUMMARY CheckThingFlags(const MAP& map, const SELECTION_LIST& things) {
  return CheckFlags(map.things.get(), map.iThings, things);
}

void SetLineFlags(MAP& map, const SELECTION_LIST& linedefs, uint16_t values, uint16_t mask) {
  SetFlags(map, map.linedefs.get(), map.iLinedefs, linedefs, values, mask);
}

void SetThingFlags(MAP& map, const SELECTION_LIST& things, uint16_t values, uint16_t mask) {
  SetFlags(map, map.things.get(), map.iThings, things, values, mask);
}

// ---------------------------------------------------------------------------------
// Applies. The Write* helpers change records without bumping; the public forms bump
// once when they wrote anything.

namespace {

// The line fields an apply can write. Index, extent, length, side presence and heights are left
// out, since they follow from other records; a mask holding nothing but those makes WriteLine
// return false, and the revision stays as it is.
constexpr uint32_t kLineApplyBits = LPF_EFFECT | LPF_TAG | LPF_FRONTSECTOR | LPF_BACKSECTOR | LPF_FRONTX |
                                    LPF_FRONTY | LPF_BACKX | LPF_BACKY | LPF_FRONTUPPER | LPF_FRONTMIDDLE |
                                    LPF_FRONTLOWER | LPF_BACKUPPER | LPF_BACKMIDDLE | LPF_BACKLOWER;
// Height is absent because it is only the difference of ceiling and floor, which are written
// separately.
constexpr uint32_t kSectorApplyBits =
    SPF_EFFECT | SPF_CEILING | SPF_FLOOR | SPF_TAG | SPF_BRIGHTNESS | SPF_FLOORFLAT | SPF_CEILINGFLAT;

// A missing sidedef is passed over and never created, so applying to a mixed selection changes
// only the sides that are there.
void WriteSide(MAP& map, uint16_t sidedef, const SIDEDISPLAYINFO& side, const SideBits& bits, uint32_t mask) {
  if (!SidedefExists(map, sidedef)) return;
  SIDEDEF& sd = map.sidedefs[sidedef];
  // An index the map cannot hold leaves the old sector in place, while the side's other fields are
  // still written.
  if ((mask & bits.sector) && WritableSector(map, side.sector)) sd.sector = static_cast<int16_t>(side.sector);
  if (mask & bits.x) sd.tx = side.xoffset;
  if (mask & bits.y) sd.ty = side.yoffset;
  if (mask & bits.upper) FillTexNameBufferW(sd.upper, side.upper);
  if (mask & bits.middle) FillTexNameBufferW(sd.middle, side.middle);
  if (mask & bits.lower) FillTexNameBufferW(sd.lower, side.lower);
}

// True means that the linedef exists and the mask had something to apply, not that a value
// differs: writing equal values counts as a change too.
bool WriteLine(MAP& map, int32_t linedef, const LINEDEFDISPLAYINFO& info, uint32_t mask) {
  if (!Exists(linedef, map.iLinedefs) || (mask & kLineApplyBits) == 0) return false;
  LINEDEF& l = map.linedefs[linedef];
  if (mask & LPF_EFFECT) l.effect = info.effect;
  if (mask & LPF_TAG) l.tag = info.tag;
  WriteSide(map, l.s1, info.front, kFrontBits, mask);
  WriteSide(map, l.s2, info.back, kBackBits, mask);
  return true;
}

bool WriteSector(MAP& map, int32_t sector, const SECTORDISPLAYINFO& info, uint32_t mask) {
  if (!Exists(sector, map.iSectors) || (mask & kSectorApplyBits) == 0) return false;
  SECTOR& s = map.sectors[sector];
  // Reverses the unsigned cast of GetSectorDisplayInfo, so an effect shown as 65535 is stored as
  // -1 again.
  if (mask & SPF_EFFECT) s.special = static_cast<int16_t>(info.effect);
  if (mask & SPF_CEILING) s.hceiling = info.ceiling;
  if (mask & SPF_FLOOR) s.hfloor = info.floor;
  if (mask & SPF_TAG) s.tag = info.tag;
  if (mask & SPF_BRIGHTNESS) s.brightness = info.brightness;
  if (mask & SPF_FLOORFLAT) FillTexNameBufferW(s.tfloor, info.floorFlat);
  if (mask & SPF_CEILINGFLAT) FillTexNameBufferW(s.tceiling, info.ceilingFlat);
  return true;
}

// Unlike the line and sector helpers, this one does not test the mask for usable bits: any
// existing thing counts as written, even with a mask of 0. TPF_Z and TPF_FLAGS have no effect
// here; flag bits are changed through SetThingFlags.
bool WriteThing(MAP& map, int32_t thing, const THINGDISPLAYINFO& info, uint32_t mask,
                const CONFIG* gameConfig) {
  if (!Exists(thing, map.iThings)) return false;
  THING& t = map.things[thing];
  // In nybble mode the type's upper 4 bits are the parameter: a wider type or
  // parameter would collide with the other when the two are put together on saving.
  const bool nybble = ThingNybble(gameConfig);
  // In nybble mode a type of 0x1234 is stored as 0x0234.
  if (mask & TPF_TYPE) t.type = nybble ? info.type & 0x0FFF : info.type;
  if (mask & TPF_X) t.x = info.x;
  if (mask & TPF_Y) t.y = info.y;
  if (mask & TPF_ANGLE) t.angle = info.angle;
  // Outside nybble mode the parameter is left as it stands, even when its bit is set in the mask.
  if ((mask & TPF_PARAMETER) && nybble) t.typeparam = info.parameter & 0x000F;
  // Has to come after the type is written, because it works from the thing's type and would
  // otherwise use the old one.
  SetThingPropertiesFromType(&map, thing, ThingsSection(gameConfig));
  return true;
}

}  // namespace

void ApplyLineProperties(MAP& map, int32_t linedef, const LINEDEFDISPLAYINFO& info, uint32_t mask) {
  // Only the low 24 bits of the mask reach WriteLine; the selection form below cuts it the same
  // way, so both accept the same masks.
  if (WriteLine(map, linedef, info, mask & 0xFFFFFF)) BumpRevision(map);
}

void ApplyLinePropertiesToSelection(MAP& map, const SELECTION_LIST& linedefs, const LINEDEFDISPLAYINFO& info,
                                    uint32_t mask) {
  // WriteLine rejects indices that do not exist, so a list of nothing else leaves the revision
  // alone. However many linedefs are written, the revision moves once.
  WriteSelection(map, linedefs, [&](int32_t index) { return WriteLine(map, index, info, mask & 0xFFFFFF); });
}

void ApplySectorProperties(MAP& map, int32_t sector, const SECTORDISPLAYINFO& info, uint32_t mask) {
  if (WriteSector(map, sector, info, mask)) BumpRevision(map);
}

void ApplySectorPropertiesToSelection(MAP& map, const SELECTION_LIST& sectors, const SECTORDISPLAYINFO& info,
                                      uint32_t mask) {
  // A sector listed twice is simply written twice with the same values.
  WriteSelection(map, sectors, [&](int32_t index) { return WriteSector(map, index, info, mask); });
}

void ApplyThingProperties(MAP& map, int32_t thing, const THINGDISPLAYINFO& info, uint32_t mask,
                          const CONFIG* gameConfig) {
  if (WriteThing(map, thing, info, mask, gameConfig)) BumpRevision(map);
}

void ApplyThingPropertiesToSelection(MAP& map, const SELECTION_LIST& things, const THINGDISPLAYINFO& info,
                                     uint32_t mask, const CONFIG* gameConfig) {
  // gameConfig is passed through for each thing, since it decides both the nybble masking and the
  // section that the type's properties are looked up in.
  WriteSelection(map, things, [&](int32_t index) { return WriteThing(map, index, info, mask, gameConfig); });
}

}  // namespace tessaly
