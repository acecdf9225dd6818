// Presets: the masks a copy computes, what a paste writes and keeps, and the 196-byte
// block on the clipboard.
#include "engine/preset.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "engine/editing.h"
#include "foundation/bytes.h"
#include "foundation/config.h"
#include "support/map_builder.h"
#include "support/map_check.h"
#include "support/scripted_host.h"
#include "wad/map.h"

namespace tessaly {
namespace {

// Clears the field first, so that no byte of a longer old name survives behind a shorter one. A
// name of 8 characters fills the field and has no zero at its end; longer input is cut to 8.
void SetRaw(char (&field)[8], const std::string& bytes) {
  std::memset(field, 0, 8);
  std::memcpy(field, bytes.data(), std::min<size_t>(bytes.size(), 8));
}

std::string Name(const char (&field)[8]) { return std::string(field, strnlen(field, 8)); }

TEST(Preset, SectorMasksKeepTheFieldsThatAgree) {
  // The change is made to the second of two equal sectors, and the mask is what must be left after
  // comparing them.
  struct Case {
    const char* what;
    std::function<void(SECTOR&)> change;
    uint32_t mask;
  };
  const Case cases[] = {
      {"all equal", [](SECTOR&) {}, PSF_ALL},
      {"special", [](SECTOR& s) { s.special = 9; }, PSF_ALL & ~PSF_SPECIAL},
      {"ceiling", [](SECTOR& s) { s.hceiling = 9; }, PSF_ALL & ~PSF_CEILING},
      {"floor", [](SECTOR& s) { s.hfloor = 9; }, PSF_ALL & ~PSF_FLOOR},
      {"tag", [](SECTOR& s) { s.tag = 9; }, PSF_ALL & ~PSF_TAG},
      {"brightness", [](SECTOR& s) { s.brightness = 9; }, PSF_ALL & ~PSF_BRIGHTNESS},
      {"floor flat", [](SECTOR& s) { SetRaw(s.tfloor, "OTHER"); }, PSF_ALL & ~PSF_FLOORFLAT},
      {"ceiling flat in another case", [](SECTOR& s) { SetRaw(s.tceiling, "flat2"); },
       PSF_ALL & ~PSF_CEILINGFLAT},
      // The game reads a name up to its first zero byte: what lies behind it is no part of it.
      {"bytes after the name's end", [](SECTOR& s) { std::memcpy(s.tfloor, "FLAT1\0xy", 8); }, PSF_ALL},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MapPtr map = test::NewMap();
    const int32_t a = test::AddSectorRecord(*map), b = test::AddSectorRecord(*map);
    c.change(map->sectors[b]);
    SECTOR record{};
    EXPECT_EQ(CreateSectorPresetFromSelection(*map, test::List({a, 999, b}), record), c.mask);
    // The record is the first selected sector byte for byte, including fields whose bit was
    // cleared. The mask alone says which fields count.
    EXPECT_EQ(std::memcmp(&record, &map->sectors[a], sizeof(SECTOR)), 0);
  }
  MapPtr map = test::NewMap();
  SECTOR untouched{};
  untouched.tag = 77;
  // With no valid sector in the list, be it empty or naming number 3 in a map without sectors, the
  // mask is 0 and the caller's record is not written: the tag stays 77.
  EXPECT_EQ(CreateSectorPresetFromSelection(*map, test::List({}), untouched), 0u);
  EXPECT_EQ(CreateSectorPresetFromSelection(*map, test::List({3}), untouched), 0u);
  EXPECT_EQ(untouched.tag, 77);
}

TEST(Preset, LineMasksFollowTheSidesEachLinedefHas) {
  // Three linedefs of one room: 0 and 1 two-sided, 2 one-sided.
  MapPtr map = test::NewMap();
  test::Polygon room = test::AddPolygon(*map, test::Square(0, 0, 64));
  const int32_t inner = test::AddSectorRecord(*map);
  test::AddBackSide(*map, room.linedefs[0], inner);
  test::AddBackSide(*map, room.linedefs[1], inner);
  const int32_t a = room.linedefs[0], b = room.linedefs[1], one = room.linedefs[2];

  LINEDEF l{};
  SIDEDEF front{}, back{};
  // This call fills the back record from a linedef whose back sector is inner, number 1. The zero
  // expected below therefore has to come from a later call, not from the initialization above.
  EXPECT_EQ(CreateLinePresetFromSelection(*map, test::List({a, b}), l, front, back), PLF_ALL);
  // (Their flags differ too: two-sided against impassable.)
  const uint32_t oneSided = PLF_ALL & ~PLF_BACK & ~PLF_FLAGS;
  EXPECT_EQ(CreateLinePresetFromSelection(*map, test::List({a, one}), l, front, back), oneSided);
  EXPECT_EQ(CreateLinePresetFromSelection(*map, test::List({one, a}), l, front, back), oneSided);
  EXPECT_EQ(back.sector, 0) << "no back side: a zeroed record";
  EXPECT_EQ(Name(back.upper), "");

  struct Case {
    const char* what;
    std::function<void(MAP&)> change;
    uint32_t lost;
  };
  // The lambdas look up b's sidedefs in the map they are given, so the shared original stays
  // intact. Dropping the front sidedef costs the whole front part, while a changed texture or
  // offset costs a single field.
  const Case cases[] = {
      {"special", [&](MAP& m) { m.linedefs[b].effect = 5; }, PLF_SPECIAL},
      {"flags", [&](MAP& m) { m.linedefs[b].flags |= 0x20; }, PLF_FLAGS},
      {"tag", [&](MAP& m) { m.linedefs[b].tag = 5; }, PLF_TAG},
      {"front upper", [&](MAP& m) { SetRaw(m.sidedefs[m.linedefs[b].s1].upper, "X"); }, PLF_FRONT_UPPER},
      {"front y offset", [&](MAP& m) { m.sidedefs[m.linedefs[b].s1].ty = 3; }, PLF_FRONT_YOFFSET},
      {"back middle", [&](MAP& m) { SetRaw(m.sidedefs[m.linedefs[b].s2].middle, "X"); }, PLF_BACK_MIDDLE},
      {"back x offset", [&](MAP& m) { m.sidedefs[m.linedefs[b].s2].tx = 3; }, PLF_BACK_XOFFSET},
      {"no front sidedef", [&](MAP& m) { m.linedefs[b].s1 = kNoSidedef; }, PLF_FRONT},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MapPtr copy = test::NewMap();
    // The expected masks rest on linedefs and sidedefs, so the other arrays stay empty. The counts
    // have to follow below, or a and b would lie past the end of the copy's records.
    std::memcpy(copy->linedefs.get(), map->linedefs.get(), sizeof(LINEDEF) * map->iLinedefs);
    std::memcpy(copy->sidedefs.get(), map->sidedefs.get(), sizeof(SIDEDEF) * map->iSidedefs);
    copy->iLinedefs = map->iLinedefs;
    copy->iSidedefs = map->iSidedefs;
    c.change(*copy);
    EXPECT_EQ(CreateLinePresetFromSelection(*copy, test::List({a, b}), l, front, back), PLF_ALL & ~c.lost);
  }
}

TEST(Preset, ThingMasksTakeTheTypeWithItsParameter) {
  MapPtr map = test::NewMap();
  map->iThings = 3;
  for (int i = 0; i < 3; ++i) map->things[i].type = 300;
  map->things[1].angle = 90;
  map->things[2].typeparam = 2;
  THING record{};
  EXPECT_EQ(CreateThingPresetFromSelection(*map, test::List({0, 1}), record), PTF_ALL & ~PTF_ANGLE);
  // The types are both 300, but the parameters differ. The two share one bit, so a differing
  // parameter clears PTF_TYPE.
  EXPECT_EQ(CreateThingPresetFromSelection(*map, test::List({0, 2}), record), PTF_ALL & ~PTF_TYPE);
}

TEST(Preset, ALinePresetOnOneSidedLinedefsChangesOnlyTheLineAndItsFront) {
  MapPtr map = test::NewMap();
  test::Polygon source = test::AddPolygon(*map, test::Square(0, 0, 64));
  test::AddBackSide(*map, source.linedefs[0], source.sector);
  const int32_t from = source.linedefs[0];
  map->linedefs[from].effect = 11;
  map->linedefs[from].tag = 4;
  map->linedefs[from].flags = LDF_TWOSIDED | 0x0020;
  SetRaw(map->sidedefs[map->linedefs[from].s1].middle, "FRONTMID");
  SetRaw(map->sidedefs[map->linedefs[from].s2].upper, "BACKUP");
  map->sidedefs[map->linedefs[from].s2].tx = 12;
  LINEDEF l{};
  SIDEDEF front{}, back{};
  const uint32_t mask = CreateLinePresetFromSelection(*map, test::List({from}), l, front, back);
  ASSERT_EQ(mask, PLF_ALL);

  test::Polygon target = test::AddPolygon(*map, test::Square(200, 0, 64));
  const test::MapSnapshot before(*map);
  const uint64_t revision = map->revision;
  // The mask includes a back part, for which these targets have no sidedef. 9999 names no linedef
  // and is skipped without making the call fail.
  ASSERT_TRUE(ApplyLinePresetToSelection(*map, test::List({target.linedefs[0], target.linedefs[1], 9999}), l,
                                         front, back, mask));
  EXPECT_GT(map->revision, revision);
  EXPECT_EQ(map->iSidedefs, static_cast<int32_t>(before.sidedefs.size())) << "no back side made";
  for (const int32_t t : {target.linedefs[0], target.linedefs[1]}) {
    const LINEDEF& tl = map->linedefs[t];
    EXPECT_EQ(tl.effect, 11);
    EXPECT_EQ(tl.tag, 4);
    // The target's own two-sided flag: off, as it has no back side.
    EXPECT_EQ(tl.flags, 0x0020);
    EXPECT_EQ(tl.s2, kNoSidedef);
    EXPECT_EQ(Name(map->sidedefs[tl.s1].middle), "FRONTMID");
    // Textures are taken over but the sector is not, or the wall of this room would belong to the
    // source's sector.
    EXPECT_EQ(map->sidedefs[tl.s1].sector, target.sector);
  }
  // The other linedefs are untouched.
  EXPECT_EQ(
      std::memcmp(&map->linedefs[target.linedefs[2]], &before.linedefs[target.linedefs[2]], sizeof(LINEDEF)),
      0);

  // The other way round: a one-sided preset on a two-sided line keeps it two-sided.
  const uint32_t oneSided =
      CreateLinePresetFromSelection(*map, test::List({target.linedefs[2]}), l, front, back);
  EXPECT_EQ(oneSided, PLF_ALL & ~PLF_BACK);
  ASSERT_TRUE(ApplyLinePresetToSelection(*map, test::List({from}), l, front, back, oneSided));
  EXPECT_EQ(map->linedefs[from].flags & LDF_TWOSIDED, LDF_TWOSIDED);
  // The flags of this linedef were set above to two-sided and 0x0020, so the impassable bit comes
  // from the preset. A paste takes the flags over except for the two-sided bit, which follows the
  // sides the linedef really has.
  EXPECT_EQ(map->linedefs[from].flags & LDF_IMPASSABLE, LDF_IMPASSABLE);
  EXPECT_EQ(Name(map->sidedefs[map->linedefs[from].s2].upper), "BACKUP") << "no back part in the preset";
  EXPECT_TRUE(test::MapIsConsistent(*map));
}

TEST(Preset, SectorAndThingPresetsWriteOnlyTheirMaskedFields) {
  MapPtr map = test::NewMap();
  const int32_t a = test::AddSectorRecord(*map, {.floor = 8, .ceiling = 64, .floorFlat = "A", .tag = 1});
  const int32_t b = test::AddSectorRecord(*map, {.floor = 16, .ceiling = 99, .floorFlat = "B", .tag = 2});
  SECTOR record = map->sectors[a];
  EXPECT_FALSE(ApplySectorPresetToSelection(*map, test::List({b}), record, 0));
  // The index -1 is skipped. Floor and floor flat are in the mask, so 16 becomes 8 and B becomes
  // A, while ceiling 99 and tag 2 stay although the record holds other values.
  ASSERT_TRUE(ApplySectorPresetToSelection(*map, test::List({b, -1}), record, PSF_FLOOR | PSF_FLOORFLAT));
  EXPECT_EQ(map->sectors[b].hfloor, 8);
  EXPECT_EQ(Name(map->sectors[b].tfloor), "A");
  EXPECT_EQ(map->sectors[b].hceiling, 99);
  EXPECT_EQ(map->sectors[b].tag, 2);

  ConfigPtr types = ConfigParse(u"3004 { color = 255; arrow = 1; circle = 1; }");
  map->iThings = 2;
  map->things[0].type = 3004;
  map->things[0].typeparam = 2;
  map->things[0].angle = 45;
  map->things[1].type = 1;
  map->things[1].colour = 8421504;
  THING thing = map->things[0];
  // PTF_TYPE brings the parameter along, as the two form one field of the mask. The record also
  // holds angle 45, but without PTF_ANGLE the thing keeps its 0.
  ASSERT_TRUE(ApplyThingPresetToSelection(*map, test::List({1}), thing, PTF_TYPE, types.get()));
  EXPECT_EQ(map->things[1].type, 3004);
  EXPECT_EQ(map->things[1].typeparam, 2);
  EXPECT_EQ(map->things[1].angle, 0);
  EXPECT_EQ(map->things[1].colour, 255u) << "display fields follow the new type";
  EXPECT_EQ(map->things[1].arrow, 1u);
  EXPECT_EQ(map->things[1].circle, 1u);
}

TEST(Preset, TheBlockIsExactly196BytesInItsLayout) {
  PRESET p;
  // 0x80 belongs to no part and 0x100 below to no sector field; both are dropped when the block is
  // written. PRESET_LINE is absent, although the line mask and line records are filled in.
  p.parts = PRESET_SECTOR | PRESET_THING | 0x80;
  p.sectorMask = PSF_ALL | 0x100;
  p.lineMask = PLF_ALL;
  p.thingMask = PTF_FLAGS;
  p.sector.hfloor = -8;
  SetRaw(p.sector.tceiling, "CEIL8CHR");
  p.linedef.effect = 0x1234;
  p.front.tx = 7;
  p.back.sector = -1;
  p.thing.x = 300;
  p.thing.highlighted = 1;
  const std::vector<uint8_t> bytes = EncodePreset(p);
  // Four 4-byte words come first, the parts and three masks, 16 bytes together. The records follow
  // without gaps: sector at 16 (36 bytes), linedef at 52 (24), front at 76 (30), back at 106 (30)
  // and thing at 136 (60), which ends at 196.
  ASSERT_EQ(bytes.size(), 196u);
  EXPECT_EQ(ReadLE32(bytes.data()), PRESET_SECTOR | PRESET_THING);
  EXPECT_EQ(ReadLE32(bytes.data() + 4), PSF_ALL);
  EXPECT_EQ(ReadLE32(bytes.data() + 12), PTF_FLAGS);
  EXPECT_EQ(ReadLE16(bytes.data() + 16), 0xFFF8);
  // The ceiling flat lies behind two 2-byte heights and the 8-byte floor flat. The length is
  // passed because a name of 8 characters has no zero to stop at.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(bytes.data() + 16 + 12), 8), "CEIL8CHR");
  EXPECT_EQ(ReadLE16(bytes.data() + 52 + 6), 0x1234);
  EXPECT_EQ(ReadLE16(bytes.data() + 76), 7);
  // The line records are written even without PRESET_LINE, which keeps the length fixed. The
  // sector is the last field of a sidedef, at 106 + 28 = 134.
  EXPECT_EQ(ReadLE16(bytes.data() + 106 + 28), 0xFFFF);
  EXPECT_EQ(ReadLE16(bytes.data() + 136), 300);
  EXPECT_EQ(bytes[136 + 52], 1);

  std::optional<PRESET> back = DecodePreset(bytes);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->parts, PRESET_SECTOR | PRESET_THING);
  // A mask whose part is absent comes back as 0, so the PLF_ALL set above cannot lead a reader to
  // use the line records.
  EXPECT_EQ(back->lineMask, 0u) << "no line part";
  EXPECT_EQ(back->sector.hfloor, -8);
  EXPECT_EQ(Name(back->sector.tceiling), "CEIL8CHR");
  EXPECT_EQ(back->thing.x, 300);

  // Nothing, a byte less, a byte more and twice the length: the two longer blocks are refused
  // although their first 196 bytes are intact.
  for (const size_t size : {0, 195, 197, 392}) {
    SCOPED_TRACE(size);
    std::vector<uint8_t> other = bytes;
    other.resize(size);
    EXPECT_FALSE(DecodePreset(other));
  }
}

TEST(Preset, TheClipboardCarriesThePresetUnderItsFormat) {
  test::ScriptedHost script;
  test::ScopedScriptedHost host(script);
  EXPECT_FALSE(ClipboardContainsPreset());
  EXPECT_FALSE(PastePresetFromClipboard());
  PRESET p;
  p.parts = PRESET_LINE;
  p.lineMask = PLF_TAG;
  p.linedef.tag = 42;
  ASSERT_TRUE(CopyPresetToClipboard(p));
  EXPECT_EQ(script.clipboard.back().first, "ZEPH Tessaly Preset");
  EXPECT_TRUE(ClipboardContainsPreset());
  std::optional<PRESET> back = PastePresetFromClipboard();
  ASSERT_TRUE(back);
  EXPECT_EQ(back->linedef.tag, 42);
  EXPECT_EQ(back->lineMask, PLF_TAG);
  // The good preset is still in the list, but the paste goes by the later entry, which has 195
  // bytes instead of 196.
  script.clipboard.emplace_back("ZEPH Tessaly Preset", std::vector<uint8_t>(195, 0));
  EXPECT_FALSE(PastePresetFromClipboard());
}

}  // namespace
}  // namespace tessaly
