// Find and replace over map objects.
#include "engine/find.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "engine/ci_data.h"
#include "engine/ci_data_internal.h"
#include "engine/editing.h"
#include "engine/things.h"

namespace tessaly {

using ci_detail::Exists;

namespace {

// A name of at most 8 characters, cut at its first NUL.
std::string_view Name8(std::string_view name) {
  // The cut to 8 comes first, so a NUL further along plays no part; "AB\0CD" gives "AB". The
  // result is a view into the caller's storage, not a copy.
  name = name.substr(0, 8);
  const size_t nul = name.find('\0');
  return nul == std::string_view::npos ? name : name.substr(0, nul);
}

// A full field has no terminator, so the length scan has to stop at 8.
std::string_view Field8(const char field[8]) { return std::string_view(field, strnlen(field, 8)); }

// Works on unsigned bytes and folds only a-z, so bytes above 127 sort after the letters and the
// locale has no influence.
unsigned char Upper(char c) {
  const auto u = static_cast<unsigned char>(c);
  return (u >= 'a' && u <= 'z') ? static_cast<unsigned char>(u - 'a' + 'A') : u;
}

// The first character that differs after folding decides. If there is none, the shorter name sorts
// first: "WALL" against "WALL1" gives -1.
int CompareNames(std::string_view a, std::string_view b) {
  const size_t n = std::min(a.size(), b.size());
  for (size_t i = 0; i < n; ++i)
    if (Upper(a[i]) != Upper(b[i])) return Upper(a[i]) < Upper(b[i]) ? -1 : 1;
  return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

int Match(bool matched) { return matched ? 1 : 0; }

// Undoes the sign of a stored field: a tag entered as 40000 is held as -25536 and reads back as
// 40000.
uint16_t U16(int16_t v) { return static_cast<uint16_t>(v); }

bool ThingNybble(const CONFIG* gameConfig) { return ci_detail::ThingNybble(gameConfig); }

}  // namespace

// The range tests depend on the numeric order of the FF_ codes, so a code inserted in the middle
// can silently change kind. The name codes 5, 15 and 16 give None when asked for as numbers, and
// number codes give None when asked for as names.
FindKind FindFieldKind(int field, bool isName) {
  if (isName) {
    if (field == FF_LINEDEFTEXTURE) return FindKind::Linedefs;
    if (field == FF_SECTORCEILINGFLAT || field == FF_SECTORFLOORFLAT) return FindKind::Sectors;
    return FindKind::None;
  }
  if (field == FF_VERTEXINDEX) return FindKind::Vertices;
  if ((field >= FF_LINEDEFINDEX && field <= FF_LINEDEFTAG) || field == FF_SIDEDEFINDEX)
    return FindKind::Linedefs;
  // Brightness and height are tested apart from the range because the two flat name codes lie
  // between them and the sector tag.
  if ((field >= FF_SECTORINDEX && field <= FF_SECTORTAG) || field == FF_SECTORBRIGHTNESS ||
      field == FF_SECTORHEIGHT)
    return FindKind::Sectors;
  if (field >= FF_THINGINDEX && field <= FF_THINGABSOLUTEZ) return FindKind::Things;
  return FindKind::None;
}

bool FindCompareInt(int64_t value, int comparison, int64_t given) {
  switch (comparison) {
    case FC_EQUAL:
      return value == given;
    case FC_LESS:
      return value < given;
    case FC_GREATER:
      return value > given;
    case FC_LESSEQUAL:
      return value <= given;
    case FC_GREATEREQUAL:
      return value >= given;
    case FC_NOTEQUAL:
      return value != given;
    case FC_BITWISEAND:
      // A given value of 0 matches nothing here. Negative values are sign-extended to 64 bits, so
      // their high bits take part in the AND.
      return (value & given) != 0;
    default:
      return false;
  }
}

namespace {

// Whether a three-way name order satisfies a comparison code (never "Bitwise AND").
bool OrderMatches(int order, int comparison) {
  switch (comparison) {
    case FC_EQUAL:
      return order == 0;
    case FC_LESS:
      return order < 0;
    case FC_GREATER:
      return order > 0;
    case FC_LESSEQUAL:
      return order <= 0;
    case FC_GREATEREQUAL:
      return order >= 0;
    case FC_NOTEQUAL:
      return order != 0;
    default:
      return false;
  }
}

}  // namespace

bool FindCompareStr(std::string_view value, int comparison, std::string_view given) {
  // Both sides are cut before comparing, so "TEXTURE12" equals "TEXTURE1".
  return OrderMatches(CompareNames(Name8(value), Name8(given)), comparison);
}

int MapObjectSatisfiesFindConditionInt(const MAP& map, int field, int comparison, int32_t object,
                                       int32_t value, const CONFIG* gameConfig) {
  auto test = [&](int64_t v) { return Match(FindCompareInt(v, comparison, value)); };
  // The kind picks the array and its bounds check, then the inner switch picks the member. No
  // object is read before its index has passed Exists.
  switch (FindFieldKind(field, false)) {
    case FindKind::Vertices:
      return Exists(object, map.iVertices) ? test(object) : 0;
    case FindKind::Linedefs: {
      if (!Exists(object, map.iLinedefs)) return 0;
      const LINEDEF& l = map.linedefs[object];
      switch (field) {
        case FF_LINEDEFINDEX:
          return test(object);
        case FF_LINEDEFEFFECT:
          return test(l.effect);
        case FF_LINEDEFFLAGS:
          return test(l.flags);
        case FF_LINEDEFTAG:
          return test(U16(l.tag));
        case FF_SIDEDEFINDEX:
          // A side without an existing sidedef contributes no bit, even for FC_NOTEQUAL. With s1 =
          // 7 and s2 = 9 both existing, "not equal to 7" answers FIND_BACKSIDE alone.
          return (SidedefExists(map, l.s1) && test(l.s1) ? FIND_FRONTSIDE : 0) |
                 (SidedefExists(map, l.s2) && test(l.s2) ? FIND_BACKSIDE : 0);
      }
      return 0;
    }
    case FindKind::Sectors: {
      if (!Exists(object, map.iSectors)) return 0;
      const SECTOR& s = map.sectors[object];
      switch (field) {
        case FF_SECTORINDEX:
          return test(object);
        case FF_SECTORCEILING:
          return test(s.hceiling);
        case FF_SECTORFLOOR:
          return test(s.hfloor);
        case FF_SECTOREFFECT:
          return test(U16(s.special));
        case FF_SECTORTAG:
          return test(U16(s.tag));
        case FF_SECTORBRIGHTNESS:
          return test(s.brightness);
        case FF_SECTORHEIGHT:
          // The subtraction is done in 32 bits: ceiling 32767 over floor -32768 gives 65535
          // instead of wrapping.
          return test(int32_t{s.hceiling} - s.hfloor);
        default:  // one 4-bit part of the effect
          // Only codes 10 to 13 get here, as every other sector number field has its own case. For
          // an effect of 0x1234, code 11 shifts by 4 and yields 3.
          return test((U16(s.special) >> (4 * (field - FF_SECTOREFFECTA))) & 0xF);
      }
    }
    case FindKind::Things: {
      if (!Exists(object, map.iThings)) return 0;
      const THING& t = map.things[object];
      switch (field) {
        case FF_THINGINDEX:
          return test(object);
        case FF_THINGANGLE:
          return test(t.angle);
        case FF_THINGFLAGS:
          return test(t.flags);
        case FF_THINGTYPE:
          return test(t.type);
        case FF_THINGZ:
          return test(GetThingZ(map, object, gameConfig, false));
        case FF_THINGABSOLUTEZ:
          return test(GetThingZ(map, object, gameConfig, true));
      }
      return 0;
    }
    case FindKind::None:
      break;
  }
  return 0;
}

int MapObjectSatisfiesFindConditionStr(const MAP& map, int field, int comparison, int32_t object,
                                       std::string_view name) {
  const std::string_view given = Name8(name);
  // The map's name is the left operand, so FC_LESS means that the slot sorts before the given
  // name.
  auto test = [&](const char slot[8]) { return OrderMatches(CompareNames(Field8(slot), given), comparison); };
  if (field == FF_LINEDEFTEXTURE) {
    if (!Exists(object, map.iLinedefs)) return 0;
    const LINEDEF& l = map.linedefs[object];
    // Front slots take bits 0-2 and back slots bits 3-5, the layout WriteStr expects in `slots`. A
    // match on front middle and back lower gives 0x22. A missing sidedef leaves its three bits
    // clear.
    int bits = 0;
    if (SidedefExists(map, l.s1)) {
      const SIDEDEF& sd = map.sidedefs[l.s1];
      bits |= (test(sd.upper) ? 0x01 : 0) | (test(sd.middle) ? 0x02 : 0) | (test(sd.lower) ? 0x04 : 0);
    }
    if (SidedefExists(map, l.s2)) {
      const SIDEDEF& sd = map.sidedefs[l.s2];
      bits |= (test(sd.upper) ? 0x08 : 0) | (test(sd.middle) ? 0x10 : 0) | (test(sd.lower) ? 0x20 : 0);
    }
    return bits;
  }
  if (field == FF_SECTORCEILINGFLAT || field == FF_SECTORFLOORFLAT) {
    if (!Exists(object, map.iSectors)) return 0;
    const SECTOR& s = map.sectors[object];
    return Match(test(field == FF_SECTORCEILINGFLAT ? s.tceiling : s.tfloor));
  }
  return 0;
}

namespace {

// ReplaceInt without the revision bump.
bool WriteInt(MAP& map, int field, int32_t object, int32_t value, const CONFIG* gameConfig) {
  // Both forms hold the same low 16 bits: 70000 becomes 4464, and -1 becomes 65535 unsigned or -1
  // signed. Choose the one that fits the member's type.
  const auto u16 = static_cast<uint16_t>(value);
  const auto s16 = static_cast<int16_t>(u16);
  switch (FindFieldKind(field, false)) {
    case FindKind::Linedefs: {
      if (!Exists(object, map.iLinedefs)) return false;
      LINEDEF& l = map.linedefs[object];
      switch (field) {
        case FF_LINEDEFEFFECT:
          l.effect = u16;
          return true;
        case FF_LINEDEFFLAGS:
          l.flags = u16;
          return true;
        case FF_LINEDEFTAG:
          l.tag = s16;
          return true;
      }
      return false;
    }
    case FindKind::Sectors: {
      if (!Exists(object, map.iSectors)) return false;
      SECTOR& s = map.sectors[object];
      switch (field) {
        case FF_SECTORCEILING:
          s.hceiling = s16;
          return true;
        case FF_SECTORFLOOR:
          s.hfloor = s16;
          return true;
        case FF_SECTOREFFECT:
          s.special = s16;
          return true;
        case FF_SECTORTAG:
          s.tag = s16;
          return true;
        case FF_SECTORBRIGHTNESS:
          s.brightness = s16;
          return true;
        // These must be refused by name; otherwise they would reach the default case and be taken
        // for effect parts, with height giving a shift of 32.
        case FF_SECTORINDEX:
        case FF_SECTORHEIGHT:
          return false;
        default: {  // one 4-bit part of the effect; the other three stay
          const int shift = 4 * (field - FF_SECTOREFFECTA);
          const uint16_t part = static_cast<uint16_t>(0xF << shift);
          // Masking after the shift drops excess bits of the value. Writing 0xA as part B of
          // 0x1234 gives 0x12A4; writing 0x1F there stores just the F.
          s.special = static_cast<int16_t>((U16(s.special) & ~part) | ((u16 << shift) & part));
          return true;
        }
      }
    }
    case FindKind::Things: {
      if (!Exists(object, map.iThings)) return false;
      THING& t = map.things[object];
      switch (field) {
        case FF_THINGANGLE:
          t.angle = s16;
          return true;
        case FF_THINGFLAGS:
          t.flags = u16;
          return true;
        case FF_THINGTYPE:
          // With the nybble in use, 4097 (0x1001) is stored as 1.
          t.type = ThingNybble(gameConfig) ? u16 & 0x0FFF : u16;
          // Has to follow the assignment above, because the call is not passed the type and
          // depends on the one stored in the map.
          SetThingPropertiesFromType(&map, object, ci_detail::ThingsSection(gameConfig));
          return true;
        case FF_THINGZ:
        case FF_THINGABSOLUTEZ:
          // Passes the full value rather than the 16-bit copy, so that an oversized Z is clamped
          // and not wrapped first.
          ci_detail::WriteThingZ(map, object, ci_detail::ThingsSection(gameConfig), value,
                                 field == FF_THINGABSOLUTEZ);
          return true;
      }
      return false;
    }
    case FindKind::Vertices:
    case FindKind::None:
      break;
  }
  return false;
}

bool WriteStr(MAP& map, int field, int32_t object, std::string_view name, int slots) {
  // Like WriteInt, this leaves the revision to its callers, which lets a whole search pass count
  // as one change.
  name = Name8(name);
  if (field == FF_LINEDEFTEXTURE) {
    if (!Exists(object, map.iLinedefs) || (slots & FIND_SLOTS_ALL) == 0) return false;
    const LINEDEF& l = map.linedefs[object];
    bool wrote = false;
    auto write = [&](uint16_t sidedef, int shift) {
      if (!SidedefExists(map, sidedef)) return;
      SIDEDEF& sd = map.sidedefs[sidedef];
      // The order must stay upper, middle, lower, since index i is added to the shift to find the
      // slot's bit. With slots 0x22, the front call writes its middle and the back call its lower.
      char* fields[3] = {sd.upper, sd.middle, sd.lower};
      for (int i = 0; i < 3; ++i)
        if (slots & (1 << (shift + i))) {
          FillTexNameBufferA(fields[i], name);
          wrote = true;
        }
    };
    write(l.s1, 0);
    write(l.s2, 3);
    return wrote;
  }
  if (field == FF_SECTORCEILINGFLAT || field == FF_SECTORFLOORFLAT) {
    if (!Exists(object, map.iSectors) || slots == 0) return false;
    SECTOR& s = map.sectors[object];
    FillTexNameBufferA(field == FF_SECTORCEILINGFLAT ? s.tceiling : s.tfloor, name);
    return true;
  }
  return false;
}

// Does no bounds check: the index must lie below CountOf for the same kind. Null is returned just
// for None, whose count of 0 keeps FindLoop from dereferencing it.
uint8_t* SelectedMark(MAP& map, FindKind kind, int32_t object) {
  switch (kind) {
    case FindKind::Vertices:
      return &map.vertices[object].selected;
    case FindKind::Linedefs:
      return &map.linedefs[object].selected;
    case FindKind::Sectors:
      return &map.sectors[object].selected;
    case FindKind::Things:
      return &map.things[object].selected;
    case FindKind::None:
      break;
  }
  return nullptr;
}

int32_t CountOf(const MAP& map, FindKind kind) {
  switch (kind) {
    case FindKind::Vertices:
      return map.iVertices;
    case FindKind::Linedefs:
      return map.iLinedefs;
    case FindKind::Sectors:
      return map.iSectors;
    case FindKind::Things:
      return map.iThings;
    case FindKind::None:
      break;
  }
  return 0;
}

// The loop shared by both forms: answer(object) gives the match bits, replace(object,
// bits) writes and says whether it did.
template <typename Answer, typename Replace>
int32_t FindLoop(MAP& map, FindKind kind, bool withinSelection, int mode, Answer answer, Replace replace) {
  int32_t matches = 0;
  bool wrote = false;
  const int32_t count = CountOf(map, kind);
  for (int32_t object = 0; object < count; ++object) {
    uint8_t& selected = *SelectedMark(map, kind, object);
    // Bit 0 alone decides membership, whereas selecting and deselecting below overwrite the whole
    // byte.
    if (withinSelection && !(selected & 1)) continue;
    const int bits = answer(object);
    if (bits != 0) {
      // Counted before any write, so a match on a field without a replace form, such as sector
      // height, still counts.
      ++matches;
      if (mode & FRM_SELECT) selected = 1;
      // The non-short-circuiting |= matters: with || in its place, replacing would stop after the
      // first successful write.
      if (mode & FRM_REPLACE) wrote |= replace(object, bits);
    } else if (withinSelection && (mode & FRM_SELECT)) {
      // Without withinSelection, objects that fail keep their marks, so a selecting search adds to
      // the existing selection.
      selected = 0;
    }
  }
  // One bump covers the whole pass, and a pass that wrote nothing leaves the revision alone.
  if (wrote) BumpRevision(map);
  return matches;
}

}  // namespace

bool ReplaceInt(MAP& map, int field, int32_t object, int32_t value, const CONFIG* gameConfig) {
  // A refused write returns before the bump, so the revision moves only when WriteInt reports
  // success.
  if (!WriteInt(map, field, object, value, gameConfig)) return false;
  BumpRevision(map);
  return true;
}

bool ReplaceStr(MAP& map, int field, int32_t object, std::string_view name, int slots) {
  if (!WriteStr(map, field, object, name, slots)) return false;
  BumpRevision(map);
  return true;
}

int32_t FindReplaceInt(MAP& map, int field, int comparison, int32_t value, int32_t newValue,
                       bool withinSelection, int mode, const CONFIG* gameConfig) {
  const FindKind kind = FindFieldKind(field, false);
  if (kind == FindKind::None) return 0;
  return FindLoop(
      map, kind, withinSelection, mode,
      [&](int32_t object) {
        // Each object is judged on its current value just before it is rewritten, and it is
        // visited once, so a new value that also satisfies the condition is not processed again.
        return MapObjectSatisfiesFindConditionInt(map, field, comparison, object, value, gameConfig);
      },
      [&](int32_t object, int) { return WriteInt(map, field, object, newValue, gameConfig); });
}

int32_t FindReplaceStr(MAP& map, int field, int comparison, std::string_view value, std::string_view newValue,
                       bool withinSelection, int mode) {
  const FindKind kind = FindFieldKind(field, true);
  if (kind == FindKind::None) return 0;
  return FindLoop(
      map, kind, withinSelection, mode,
      [&](int32_t object) {
        // The searched name is read again for every object, so it must not view a name field of
        // this map that the pass may rewrite.
        return MapObjectSatisfiesFindConditionStr(map, field, comparison, object, value);
      },
      [&](int32_t object, int bits) { return WriteStr(map, field, object, newValue, bits); });
}

}  // namespace tessaly
