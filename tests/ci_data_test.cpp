// Property records and summaries, masked applies, relative changes, thing Z and
// gradients, on tiny maps written straight into the records.
#include "engine/ci_data.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "support/game_config.h"
#include "support/map_builder.h"
#include "support/map_check.h"
#include "support/name_field.h"

namespace tessaly {
namespace {

using test::List;
using test::MapIsConsistent;

using test::FieldName;
using test::PutFieldName;

// Two parallel linedefs of the same length, each with a front side on sector 0 and a
// back side on sector 1, all sides alike:
//
//   v2 (0,32) ---- l1 ----> v3 (64,32)
//   v0 (0,0)  ---- l0 ----> v1 (64,0)
//
// Sector 2 has the height of sectors 0 and 1 at another level; sector 3 is lower.
MapPtr TwoLinesMap() {
  MapPtr map = test::NewMap();
  test::AddSectorRecord(*map, {.floor = 0, .ceiling = 128});
  test::AddSectorRecord(*map, {.floor = 0, .ceiling = 128});
  test::AddSectorRecord(*map, {.floor = 8, .ceiling = 136});
  test::AddSectorRecord(*map, {.floor = 0, .ceiling = 64});
  test::AddPoints(*map, {{0, 0}, {64, 0}, {0, 32}, {64, 32}});
  const test::SideDesc side{.upper = "UP", .middle = "-", .lower = "LOW"};
  for (int i = 0; i < 2; ++i) {
    // The linedefs are made without sides and get them one by one, so sidedefs 0 and 1 are the
    // front and back of linedef 0, and 2 and 3 those of linedef 1. The relative-change tests
    // address sidedefs 0 and 1 directly and depend on this order.
    const int32_t l = test::AddLine(*map, 2 * i, 2 * i + 1, -1);
    map->linedefs[l].s1 = static_cast<uint16_t>(test::AddSide(*map, 0, side));
    map->linedefs[l].s2 = static_cast<uint16_t>(test::AddSide(*map, 1, side));
    map->linedefs[l].flags = 0x0004;
  }
  return map;
}

// CheckLines returns a mask of the properties on which the listed linedefs agree. Each case starts
// from two alike ones, makes one change and expects just the bits that depend on it to go.
TEST(CheckLines, EachDifferingFieldClearsItsBits) {
  ConfigPtr game = test::TinyGameConfig();
  // Two different linedefs cannot agree in index, so that bit is missing even for the pair that is
  // alike.
  constexpr uint32_t kPair = LPF_ALL & ~LPF_INDEX;
  struct Case {
    const char* what;
    std::function<void(MAP&)> change;  // applied to linedef 1 or its sides
    uint32_t mask;
  };
  auto front = [](MAP& m) -> SIDEDEF& { return m.sidedefs[m.linedefs[1].s1]; };
  auto back = [](MAP& m) -> SIDEDEF& { return m.sidedefs[m.linedefs[1].s2]; };
  // Sector 2 has a height of 128 like sector 0, so only the sector bit goes; sector 3 with 64
  // takes the height bit along. A missing sidedef clears presence, both offsets and height but not
  // the sector and texture bits, and an index past the count has the same effect as no sidedef.
  // Names are compared with their case.
  const Case cases[] = {
      {"alike", [](MAP&) {}, kPair},
      {"effect", [](MAP& m) { m.linedefs[1].effect = 7; }, kPair & ~LPF_EFFECT},
      {"tag", [](MAP& m) { m.linedefs[1].tag = -1; }, kPair & ~LPF_TAG},
      {"extent turned, same length",
       [](MAP& m) {
         // The extent goes from (64,0) to (0,64): another direction, the same length of 64.
         m.vertices[3].x = 0;
         m.vertices[3].y = 96;
       },
       kPair & ~LPF_EXTENT},
      {"shorter", [](MAP& m) { m.vertices[3].x = 32; }, kPair & ~(LPF_EXTENT | LPF_LENGTH)},
      {"front sector of the same height", [&](MAP& m) { front(m).sector = 2; }, kPair & ~LPF_FRONTSECTOR},
      {"front sector lower", [&](MAP& m) { front(m).sector = 3; },
       kPair & ~(LPF_FRONTSECTOR | LPF_FRONTHEIGHT)},
      {"back x offset", [&](MAP& m) { back(m).tx = 8; }, kPair & ~LPF_BACKX},
      {"front y offset", [&](MAP& m) { front(m).ty = -8; }, kPair & ~LPF_FRONTY},
      {"front upper in another case", [&](MAP& m) { PutFieldName(front(m).upper, "up"); },
       kPair & ~LPF_FRONTUPPER},
      {"back middle", [&](MAP& m) { PutFieldName(back(m).middle, "MID"); }, kPair & ~LPF_BACKMIDDLE},
      {"back lower", [&](MAP& m) { PutFieldName(back(m).lower, "LOWER"); }, kPair & ~LPF_BACKLOWER},
      {"no back sidedef", [](MAP& m) { m.linedefs[1].s2 = kNoSidedef; },
       kPair & ~(LPF_BACKPRESENCE | LPF_BACKX | LPF_BACKY | LPF_BACKHEIGHT)},
      {"front sidedef past the count", [](MAP& m) { m.linedefs[1].s1 = 999; },
       kPair & ~(LPF_FRONTPRESENCE | LPF_FRONTX | LPF_FRONTY | LPF_FRONTHEIGHT)},
      {"back side without a sector", [&](MAP& m) { back(m).sector = -1; },
       kPair & ~(LPF_BACKSECTOR | LPF_BACKHEIGHT)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MapPtr map = TwoLinesMap();
    c.change(*map);
    LINEDEFDISPLAYINFO info;
    EXPECT_EQ(CheckLines(*map, List({0, 1}), game.get(), info), c.mask);
    EXPECT_EQ(info.index, 0);
  }
}

TEST(CheckLines, TheLongestDiagonalsCompareTheirLengthsWithoutOverflow) {
  // Extents of ±65535 on both axes: a squared length near 2^33.
  MapPtr map = test::NewMap();
  // Linedef 0 spans (65535, 65535) and linedef 1 (65535, -65535), so both squared lengths are
  // 8589672450, too large for 32 bits. Linedef 2 ends one unit lower, which makes it shorter by
  // less than one unit, and that still has to count as a different length.
  test::AddPoints(*map, {{-32768, -32768}, {32767, 32767}, {-32768, 32767}, {32767, -32768}, {32767, 32766}});
  test::AddLine(*map, 0, 1, -1);
  test::AddLine(*map, 2, 3, -1);
  test::AddLine(*map, 0, 4, -1);
  LINEDEFDISPLAYINFO info;
  EXPECT_EQ(CheckLines(*map, List({0, 1}), nullptr, info) & (LPF_EXTENT | LPF_LENGTH), LPF_LENGTH);
  EXPECT_EQ(CheckLines(*map, List({0, 2}), nullptr, info) & (LPF_EXTENT | LPF_LENGTH), 0u);
  EXPECT_EQ(info.cx, 65535);
  EXPECT_EQ(info.cy, 65535);
}

TEST(CheckLines, TheRecordIsTheFirstExistingLinedefs) {
  ConfigPtr game = test::TinyGameConfig();
  MapPtr map = TwoLinesMap();
  map->linedefs[1].effect = 1;
  map->linedefs[1].s2 = kNoSidedef;
  map->sidedefs[map->linedefs[1].s1].tx = -5;
  // Only linedef 1 of the list below exists. A single linedef agrees with itself in everything,
  // hence the full mask, index included, and the record comes from it although it is not first in
  // the list.
  LINEDEFDISPLAYINFO info;
  // Indices that no longer exist are skipped, whatever their place in the list.
  EXPECT_EQ(CheckLines(*map, List({7, 1, -1}), game.get(), info), LPF_ALL);
  EXPECT_EQ(info.index, 1);
  EXPECT_EQ(info.effect, 1);
  EXPECT_EQ(info.effectText, u"1 - Door: Open");
  EXPECT_EQ(info.cx, 64);
  EXPECT_EQ(info.cy, 0);
  EXPECT_TRUE(info.front.exists);
  EXPECT_TRUE(info.front.sectorExists);
  EXPECT_EQ(info.front.sector, 0);
  EXPECT_EQ(info.front.height, 128);
  EXPECT_EQ(info.front.xoffset, -5);
  EXPECT_EQ(info.front.upper, u"UP");
  EXPECT_EQ(info.front.middle, u"-");
  EXPECT_EQ(info.front.lower, u"LOW");
  EXPECT_FALSE(info.back.exists);
  EXPECT_TRUE(info.back.upper.empty());
}

TEST(Summaries, ListsWithoutAnExistingObjectGiveMaskZeroAndLeaveTheRecord) {
  ConfigPtr game = test::TinyGameConfig();
  MapPtr map = TwoLinesMap();
  for (const SELECTION_LIST& list : {List({}), List({5, -3})}) {
    // The records are made anew in each round, so the -1 checked below is their initial value and
    // not left over from the other list.
    LINEDEFDISPLAYINFO line;
    SECTORDISPLAYINFO sector;
    THINGDISPLAYINFO thing;
    VERTEXDISPLAYINFO vertex;
    // Only 4 sectors, 4 vertices and no things exist.
    EXPECT_EQ(CheckLines(*map, list, game.get(), line), 0u);
    EXPECT_EQ(CheckSectors(*map, list, game.get(), sector), 0u);
    EXPECT_EQ(CheckThings(*map, list, game.get(), thing), 0u);
    EXPECT_EQ(CheckVertices(*map, list, vertex), 0u);
    EXPECT_EQ(line.index, -1);
    EXPECT_EQ(sector.index, -1);
    EXPECT_EQ(thing.index, -1);
    EXPECT_EQ(vertex.index, -1);
    EXPECT_EQ(CheckLineFlags(*map, list).same, 0);
    EXPECT_EQ(CheckThingFlags(*map, list).same, 0);
  }
}

TEST(CheckSectors, EachDifferingFieldClearsItsBits) {
  ConfigPtr game = test::TinyGameConfig({.sectorNybble = true});
  constexpr uint32_t kPair = SPF_ALL & ~SPF_INDEX;
  struct Case {
    const char* what;
    std::function<void(SECTOR&)> change;
    uint32_t mask;
  };
  // Height is ceiling minus floor and so changes with either: 136 - 0 and 128 - (-8) both give 136
  // instead of 128. Flat names, like texture names, are compared with their case.
  const Case cases[] = {
      {"alike", [](SECTOR&) {}, kPair},
      {"effect", [](SECTOR& s) { s.special = 9; }, kPair & ~SPF_EFFECT},
      {"ceiling", [](SECTOR& s) { s.hceiling = 136; }, kPair & ~(SPF_CEILING | SPF_HEIGHT)},
      {"floor", [](SECTOR& s) { s.hfloor = -8; }, kPair & ~(SPF_FLOOR | SPF_HEIGHT)},
      {"both raised alike",
       [](SECTOR& s) {
         // Raising both by 8 leaves the height at 128, so that bit stays while floor and ceiling
         // lose theirs.
         s.hfloor += 8;
         s.hceiling += 8;
       },
       kPair & ~(SPF_FLOOR | SPF_CEILING)},
      {"tag", [](SECTOR& s) { s.tag = 3; }, kPair & ~SPF_TAG},
      {"brightness", [](SECTOR& s) { s.brightness = 255; }, kPair & ~SPF_BRIGHTNESS},
      {"floor flat in another case", [](SECTOR& s) { PutFieldName(s.tfloor, "flat1"); },
       kPair & ~SPF_FLOORFLAT},
      {"ceiling flat", [](SECTOR& s) { PutFieldName(s.tceiling, "F_SKY1"); }, kPair & ~SPF_CEILINGFLAT},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MapPtr map = TwoLinesMap();
    // With the nybble option an effect is read one hexadecimal digit at a time, lowest first:
    // 0x0021 gives 1 and then 2, as the effect text below shows.
    map->sectors[0].special = 0x0021;
    map->sectors[1].special = 0x0021;
    c.change(map->sectors[1]);
    SECTORDISPLAYINFO info;
    EXPECT_EQ(CheckSectors(*map, List({0, 1}), game.get(), info), c.mask);
    EXPECT_EQ(info.index, 0);
    EXPECT_EQ(info.effectText, u"1 - Light; 2 - Damage");
    EXPECT_EQ(info.floorFlat, u"FLAT1");
    EXPECT_EQ(info.ceilingFlat, u"FLAT2");
  }
}

// Two things of type 3004 at one spot, facing 90, flags 0x0007 (z 0).
MapPtr TwoThingsMap() {
  MapPtr map = test::NewMap();
  for (int i = 0; i < 2; ++i) {
    // The thing goes straight into the next slot, and the count is raised with it; assigning an
    // empty THING first clears whatever the slot held.
    THING& t = map->things[map->iThings++];
    t = THING{};
    t.x = 32;
    t.y = -32;
    t.type = 3004;
    t.angle = 90;
    t.flags = 0x0007;
  }
  return map;
}

TEST(CheckThings, EachDifferingFieldClearsItsBits) {
  ConfigPtr game = test::TinyGameConfig({.thingNybble = true});
  constexpr uint32_t kPair = TPF_ALL & ~TPF_INDEX;
  struct Case {
    const char* what;
    std::function<void(THING& first, THING& second)> change;
    uint32_t mask;
  };
  // Types 3004 and 3005 share a sprite in this configuration, so only the type bit goes. An angle
  // of 450 points the same way as 90, but the stored numbers are compared. z is the flags word
  // divided by the type's factor, 16 for type 3004: 0x0007 and 0x0008 both give 0, while 0x0017
  // gives 1.
  const Case cases[] = {
      {"alike", [](THING&, THING&) {}, kPair},
      {"another type with the same sprite", [](THING&, THING& t) { t.type = 3005; }, kPair & ~TPF_TYPE},
      {"a type with another sprite", [](THING&, THING& t) { t.type = 9; }, kPair & ~(TPF_TYPE | TPF_SPRITE)},
      {"an unlisted type", [](THING&, THING& t) { t.type = 77; }, kPair & ~(TPF_TYPE | TPF_SPRITE)},
      {"x", [](THING&, THING& t) { t.x = 0; }, kPair & ~TPF_X},
      {"y", [](THING&, THING& t) { t.y = 0; }, kPair & ~TPF_Y},
      {"angle", [](THING&, THING& t) { t.angle = 450; }, kPair & ~TPF_ANGLE},
      {"parameter", [](THING&, THING& t) { t.typeparam = 2; }, kPair & ~TPF_PARAMETER},
      {"flag bits only", [](THING&, THING& t) { t.flags = 0x0008; }, kPair & ~TPF_FLAGS},
      {"z", [](THING&, THING& t) { t.flags = 0x0017; }, kPair & ~(TPF_FLAGS | TPF_Z)},
      {"the same z through different z factors",
       [](THING& a, THING& b) {
         // 0x0020 is 32, and 32 / 16 is 2; 0x0040 is 64, and with type 9's factor of 32 that is 2
         // as well. Equal heights keep the z bit although the words differ.
         a.flags = 0x0020;  // 2 × 16
         b.type = 9;
         b.flags = 0x0040;  // 2 × 32
       },
       kPair & ~(TPF_TYPE | TPF_SPRITE | TPF_FLAGS)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MapPtr map = TwoThingsMap();
    c.change(map->things[0], map->things[1]);
    THINGDISPLAYINFO info;
    EXPECT_EQ(CheckThings(*map, List({0, 1}), game.get(), info), c.mask);
    EXPECT_EQ(info.typeText, u"3004 - Trooper");
    EXPECT_EQ(info.sprite, u"POSSA1");
    EXPECT_EQ(info.directionText, u"North (90)");
  }
}

TEST(CheckVertices, PositionAndIndex) {
  MapPtr map = test::NewMap();
  test::AddPoints(*map, {{5, 6}, {5, 6}, {5, 7}});
  VERTEXDISPLAYINFO info;
  // The same vertex listed twice agrees in index too; vertices 0 and 1 share only the spot, and
  // vertex 2 is one unit off, which leaves no bit.
  EXPECT_EQ(CheckVertices(*map, List({0, 0}), info), VPF_INDEX | VPF_POSITION);
  EXPECT_EQ(CheckVertices(*map, List({0, 1}), info), VPF_POSITION);
  EXPECT_EQ(CheckVertices(*map, List({0, 1, 2}), info), 0u);
  EXPECT_EQ(info.x, 5);
  EXPECT_EQ(info.y, 6);
}

TEST(FlagWords, SummaryGivesTheAgreeingBitsAndSetChangesOnlyTheMaskedOnes) {
  MapPtr map = TwoLinesMap();
  map->linedefs[0].flags = 0x0005;
  map->linedefs[1].flags = 0x0004;
  // `same` has a bit set where the words agree: 0x0005 and 0x0004 differ in bit 0, hence 0xFFFE.
  // `flags` is the first linedef's word as it stands, so its bit 0 says nothing about the whole
  // list.
  const FLAGSUMMARY summary = CheckLineFlags(*map, List({0, 1}));
  EXPECT_EQ(summary.flags, 0x0005);
  EXPECT_EQ(summary.same, 0xFFFE);

  const uint64_t revision = map->revision;
  // The new bits come first, then the mask. Bits outside 0x0041 stay: 0x0005 loses bit 0, keeps
  // 0x0004 and gains 0x0040, which makes 0x0044. Both linedefs are written under one new revision.
  SetLineFlags(*map, List({0, 1}), 0x0040, 0x0041);
  EXPECT_EQ(map->linedefs[0].flags, 0x0044);
  EXPECT_EQ(map->linedefs[1].flags, 0x0044);
  EXPECT_EQ(map->revision, revision + 1);

  MapPtr things = TwoThingsMap();
  things->things[1].flags = 0x0107;
  EXPECT_EQ(CheckThingFlags(*things, List({0, 1})).same, 0xFEFF);
  SetThingFlags(*things, List({1}), 0x0000, 0x0100);
  EXPECT_EQ(things->things[1].flags, 0x0007);
}

// The fields an apply may write, each read back as text so one table covers them.
struct FieldReader {
  uint32_t bit;
  std::function<std::string(const MAP&)> read;
};

// Keeps the order of the readers, so entry i of two readings belongs to the same field.
std::vector<std::string> ReadAll(const MAP& map, const std::vector<FieldReader>& readers) {
  std::vector<std::string> out;
  for (const FieldReader& r : readers) out.push_back(r.read(map));
  return out;
}

// Applies `info` with each bit alone and checks that exactly that bit's field took the
// record's value; summary-only bits change nothing.
void ExpectEachBitWritesOnlyItsField(const std::function<MapPtr()>& make,
                                     const std::function<void(MAP&, uint32_t)>& apply,
                                     const std::vector<FieldReader>& readers, uint32_t allBits) {
  // Shifting the top bit out of 32 gives 0, and the test for 0 ends the loop if allBits has its
  // highest bit set; without it the loop would then never end. Each bit gets a map of its own, so
  // that no write hides behind an earlier one.
  for (uint32_t bit = 1; bit != 0 && bit <= allBits; bit <<= 1) {
    SCOPED_TRACE("bit 0x" + [&] {
      char buf[16];
      std::snprintf(buf, sizeof buf, "%x", bit);
      return std::string(buf);
    }());
    MapPtr map = make();
    const std::vector<std::string> before = ReadAll(*map, readers);
    apply(*map, bit);
    const std::vector<std::string> after = ReadAll(*map, readers);
    for (size_t i = 0; i < readers.size(); ++i) {
      // The record has to differ from the starting map in each field that is read, or a write that
      // took place would be reported as missing. A bit without a reader sends every field to the
      // other branch, which is how summary-only bits are checked.
      if (readers[i].bit == bit)
        EXPECT_NE(after[i], before[i]) << "field " << i << " was not written";
      else
        EXPECT_EQ(after[i], before[i]) << "field " << i << " changed";
    }
    EXPECT_TRUE(MapIsConsistent(*map));
  }
}

TEST(ApplyLineProperties, EachBitWritesItsFieldOnEveryListedLinedef) {
  LINEDEFDISPLAYINFO info;
  // None of these values may equal what the map has at that place. The sides start on sectors 0
  // and 1, so the record names 2 and 3.
  info.effect = 11;
  info.tag = 12;
  info.front = {.exists = true,
                .sector = 2,
                .xoffset = 13,
                .yoffset = 14,
                .upper = u"FU",
                .middle = u"FM",
                .lower = u"FL"};
  info.back = {.exists = true,
               .sector = 3,
               .xoffset = 15,
               .yoffset = 16,
               .upper = u"BU",
               .middle = u"BM",
               .lower = u"BL"};
  std::vector<FieldReader> readers;
  for (int l = 0; l < 2; ++l) {
    // The lambda holds the linedef number by value and the readers copy the lambda, as they are
    // called after this loop has ended. It finds the sidedef anew on each call, in whichever map
    // it is given.
    auto side = [l](const MAP& m, bool back) -> const SIDEDEF& {
      return m.sidedefs[back ? m.linedefs[l].s2 : m.linedefs[l].s1];
    };
    readers.push_back({LPF_EFFECT, [l](const MAP& m) { return std::to_string(m.linedefs[l].effect); }});
    readers.push_back({LPF_TAG, [l](const MAP& m) { return std::to_string(m.linedefs[l].tag); }});
    for (bool back : {false, true}) {
      readers.push_back({back ? LPF_BACKSECTOR : LPF_FRONTSECTOR,
                         [=](const MAP& m) { return std::to_string(side(m, back).sector); }});
      readers.push_back(
          {back ? LPF_BACKX : LPF_FRONTX, [=](const MAP& m) { return std::to_string(side(m, back).tx); }});
      readers.push_back(
          {back ? LPF_BACKY : LPF_FRONTY, [=](const MAP& m) { return std::to_string(side(m, back).ty); }});
      readers.push_back({back ? LPF_BACKUPPER : LPF_FRONTUPPER,
                         [=](const MAP& m) { return FieldName(side(m, back).upper); }});
      readers.push_back({back ? LPF_BACKMIDDLE : LPF_FRONTMIDDLE,
                         [=](const MAP& m) { return FieldName(side(m, back).middle); }});
      readers.push_back({back ? LPF_BACKLOWER : LPF_FRONTLOWER,
                         [=](const MAP& m) { return FieldName(side(m, back).lower); }});
    }
  }
  ExpectEachBitWritesOnlyItsField(
      TwoLinesMap,
      [&](MAP& m, uint32_t bit) {
        const uint64_t revision = m.revision;
        ApplyLinePropertiesToSelection(m, List({0, 1}), info, bit);
        // Summary-only bits write nothing and so change no revision.
        EXPECT_LE(m.revision, revision + 1);
      },
      readers, LPF_ALL);
}

TEST(ApplyLineProperties, SidesWithoutASidedefAndSectorsTheMapCannotHoldAreLeftAlone) {
  struct Case {
    int32_t sector;
    bool written;
  };
  // A sidedef's sector is a signed 16-bit number, so 32767 is the highest that can be stored.
  // 32768 is within this map's count but does not fit, 40000 is the count itself and thus one past
  // the last sector, and -1 is no sector at all.
  const Case cases[] = {{1, true}, {-1, false}, {40000, false}, {32768, false}, {32767, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sector);
    MapPtr map = TwoLinesMap();
    // 40000 sectors, so that 32768 and above lie within the count yet beyond a sidedef's field.
    map->iSectors = 40000;
    map->linedefs[1].s2 = kNoSidedef;
    const int32_t sidedefs = map->iSidedefs;
    // The copy covers all 65536 slots, also those past the count, since a write through the
    // missing back of linedef 1 would land outside the sidedefs in use.
    std::vector<SIDEDEF> before(map->sidedefs.get(), map->sidedefs.get() + 65536);
    LINEDEFDISPLAYINFO info;
    info.front.sector = c.sector;
    info.back.sector = c.sector;
    info.back.xoffset = 99;
    ApplyLinePropertiesToSelection(*map, List({0, 1}), info, LPF_FRONTSECTOR | LPF_BACKSECTOR | LPF_BACKX);
    EXPECT_EQ(map->iSidedefs, sidedefs);
    EXPECT_EQ(map->sidedefs[map->linedefs[0].s1].sector, c.written ? c.sector : 0);
    EXPECT_EQ(map->sidedefs[map->linedefs[1].s1].sector, c.written ? c.sector : 0);
    // A refused sector does not hold up the other fields of the same call: the offset is written
    // in each case.
    EXPECT_EQ(map->sidedefs[map->linedefs[0].s2].tx, 99);
    // Nothing beyond the sidedefs the two lines own was touched.
    EXPECT_EQ(std::memcmp(map->sidedefs.get() + sidedefs, before.data() + sidedefs,
                          sizeof(SIDEDEF) * (65536 - sidedefs)),
              0);
  }
}

TEST(ApplySectorProperties, EachBitWritesItsFieldOnEveryListedSector) {
  SECTORDISPLAYINFO info;
  info.effect = 0x8001;  // read and written as the 16 bits it is
  info.ceiling = 200;
  info.floor = -40;
  info.tag = 7;
  info.brightness = 99;
  info.floorFlat = u"NEWFLOOR";
  info.ceilingFlat = u"NEWCEIL";
  std::vector<FieldReader> readers;
  for (int s = 0; s < 2; ++s) {
    readers.push_back({SPF_EFFECT, [s](const MAP& m) { return std::to_string(m.sectors[s].special); }});
    readers.push_back({SPF_CEILING, [s](const MAP& m) { return std::to_string(m.sectors[s].hceiling); }});
    readers.push_back({SPF_FLOOR, [s](const MAP& m) { return std::to_string(m.sectors[s].hfloor); }});
    readers.push_back({SPF_TAG, [s](const MAP& m) { return std::to_string(m.sectors[s].tag); }});
    readers.push_back(
        {SPF_BRIGHTNESS, [s](const MAP& m) { return std::to_string(m.sectors[s].brightness); }});
    readers.push_back({SPF_FLOORFLAT, [s](const MAP& m) { return FieldName(m.sectors[s].tfloor); }});
    readers.push_back({SPF_CEILINGFLAT, [s](const MAP& m) { return FieldName(m.sectors[s].tceiling); }});
  }
  // Height is derived from floor and ceiling and has no reader, so its bit has to leave both of
  // them, and the other fields, as they were.
  ExpectEachBitWritesOnlyItsField(
      TwoLinesMap,
      [&](MAP& m, uint32_t bit) {
        ApplySectorPropertiesToSelection(m, List({0, 1}), info, bit);
      },
      readers, SPF_ALL);
}

TEST(ApplyThingProperties, NybbleModeMasksTypeAndParameterAndTheTypeFieldsAreRefreshed) {
  struct Case {
    bool nybble;
    uint16_t type, parameter;
    uint16_t storedType, storedParameter;
  };
  // With the nybble the type keeps its low 12 bits and the parameter its low 4: 0x3123 becomes
  // 0x0123 and 0x13 becomes 0x3. 3004 is 0x0BBC and passes whole. Without the nybble all 16 bits
  // belong to the type and the parameter is stored as 0.
  const Case cases[] = {
      {true, 0x3123, 0x13, 0x0123, 0x3},
      {true, 3004, 5, 3004, 5},
      {false, 0x3123, 0x13, 0x3123, 0},  // no parameter without the nybble
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    ConfigPtr game = test::TinyGameConfig({.thingNybble = c.nybble});
    MapPtr map = TwoThingsMap();
    // Type and colour start with values that differ from those of type 3004, so the 255 checked
    // below has to come from the refresh.
    map->things[0].type = 77;
    map->things[0].colour = 8421504;
    THINGDISPLAYINFO info;
    info.type = c.type;
    info.parameter = c.parameter;
    info.x = -1;
    info.angle = 270;
    ApplyThingPropertiesToSelection(*map, List({0}), info, TPF_TYPE | TPF_PARAMETER | TPF_ANGLE, game.get());
    const THING& t = map->things[0];
    EXPECT_EQ(t.type, c.storedType);
    EXPECT_EQ(t.typeparam, c.storedParameter);
    EXPECT_EQ(t.angle, 270);
    EXPECT_EQ(t.x, 32);  // not in the mask
    EXPECT_EQ(t.flags, 0x0007);
    if (c.storedType == 3004) {
      EXPECT_EQ(t.colour, 255u);
    }
    EXPECT_EQ(map->things[1].type, 3004);
  }
}

TEST(RelativeChanges, AddAndClampEachField) {
  ConfigPtr game = test::TinyGameConfig();
  struct Case {
    const char* what;
    std::function<void(MAP&)> set;     // the starting value
    std::function<void(MAP&)> change;  // the relative change
    std::function<int64_t(const MAP&)> read;
    int64_t expected;
  };
  // The cases capture these lists by reference, so the lists have to live until the loop over the
  // cases is done.
  const SELECTION_LIST sector0 = List({0}), thing0 = List({0}), line0 = List({0});
  // The exact sum is limited to the field's range: 32000 + 1000 gives 32767, 250 + 16 gives 255,
  // 65530 + 10 gives 65535. Angles are limited like other numbers, so 350 + 20 stays 370. z moves
  // in steps of the type's factor, 16 here: 3 steps add 48 to 0x0007, which makes 0x0037, and
  // going below 0 ends at 0 with the low bits kept.
  const Case cases[] = {
      {"floor clamps at the top", [](MAP& m) { m.sectors[0].hfloor = 32000; },
       [&](MAP& m) { ApplyRelativeFloorHeightSelection(m, sector0, 1000); },
       [](const MAP& m) { return m.sectors[0].hfloor; }, 32767},
      {"ceiling clamps at the bottom", [](MAP& m) { m.sectors[0].hceiling = -32000; },
       [](MAP& m) { ApplyRelativeCeilingHeight(m, 0, -1000); },
       [](const MAP& m) { return m.sectors[0].hceiling; }, -32768},
      {"brightness clamps at 255", [](MAP& m) { m.sectors[0].brightness = 250; },
       [](MAP& m) { ApplyRelativeBrightness(m, 0, 16); },
       [](const MAP& m) { return m.sectors[0].brightness; }, 255},
      {"brightness clamps at 0", [](MAP& m) { m.sectors[0].brightness = 10; },
       [&](MAP& m) { ApplyRelativeBrightnessSelection(m, sector0, -16); },
       [](const MAP& m) { return m.sectors[0].brightness; }, 0},
      {"angle does not wrap at 360", [](MAP& m) { m.things[0].angle = 350; },
       [](MAP& m) { ApplyRelativeAngle(m, 0, 20); }, [](const MAP& m) { return m.things[0].angle; }, 370},
      {"angle clamps", [](MAP& m) { m.things[0].angle = 32700; },
       [&](MAP& m) { ApplyRelativeAngleSelection(m, thing0, 100); },
       [](const MAP& m) { return m.things[0].angle; }, 32767},
      {"thing x", [](MAP& m) { m.things[0].x = -32760; }, [](MAP& m) { ApplyRelativeThingX(m, 0, -16); },
       [](const MAP& m) { return m.things[0].x; }, -32768},
      {"thing y", [](MAP& m) { m.things[0].y = 10; },
       [&](MAP& m) { ApplyRelativeThingYSelection(m, thing0, 16); },
       [](const MAP& m) { return m.things[0].y; }, 26},
      {"flags clamp at 65535", [](MAP& m) { m.things[0].flags = 65530; },
       [](MAP& m) { ApplyRelativeThingFlags(m, 0, 10); }, [](const MAP& m) { return m.things[0].flags; },
       65535},
      {"flags clamp at 0", [](MAP& m) { m.things[0].flags = 5; },
       [&](MAP& m) { ApplyRelativeThingFlagsSelection(m, thing0, -10); },
       [](const MAP& m) { return m.things[0].flags; }, 0},
      {"z by 3 above flags 7", [](MAP& m) { m.things[0].flags = 0x0007; },
       [&](MAP& m) { ApplyRelativeThingZ(m, 0, game.get(), 3); },
       [](const MAP& m) { return m.things[0].flags; }, 0x0037},
      {"z does not go below the floor", [](MAP& m) { m.things[0].flags = 0x0027; },
       [&](MAP& m) { ApplyRelativeThingZSelection(m, thing0, game.get(), -100); },
       [](const MAP& m) { return m.things[0].flags; }, 0x0007},
      {"sidedef x", [](MAP& m) { m.sidedefs[0].tx = 32767; }, [](MAP& m) { ApplyRelativeSidedefX(m, 0, 1); },
       [](const MAP& m) { return m.sidedefs[0].tx; }, 32767},
      {"sidedef y", [](MAP& m) { m.sidedefs[0].ty = 4; }, [](MAP& m) { ApplyRelativeSidedefY(m, 0, -8); },
       [](const MAP& m) { return m.sidedefs[0].ty; }, -4},
      {"front x of a linedef", [](MAP& m) { m.sidedefs[0].tx = 1; },
       [&](MAP& m) { ApplyRelativeFrontSidedefXSelection(m, line0, 2); },
       [](const MAP& m) { return m.sidedefs[0].tx; }, 3},
      {"front y of a linedef", [](MAP& m) { m.sidedefs[0].ty = 1; },
       [&](MAP& m) { ApplyRelativeFrontSidedefYSelection(m, line0, 2); },
       [](const MAP& m) { return m.sidedefs[0].ty; }, 3},
      {"back x of a linedef", [](MAP& m) { m.sidedefs[1].tx = 1; },
       [&](MAP& m) { ApplyRelativeBackSidedefXSelection(m, line0, -2); },
       [](const MAP& m) { return m.sidedefs[1].tx; }, -1},
      {"back y of a linedef", [](MAP& m) { m.sidedefs[1].ty = 1; },
       [&](MAP& m) { ApplyRelativeBackSidedefYSelection(m, line0, -2); },
       [](const MAP& m) { return m.sidedefs[1].ty; }, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MapPtr map = TwoLinesMap();
    // TwoLinesMap has no things, so this becomes thing 0, which the cases address. Type 3004 gives
    // its z the factor 16.
    THING& t = map->things[map->iThings++];
    t = THING{};
    t.type = 3004;
    c.set(*map);
    // Noted after `set`, so that only the relative change is counted.
    const uint64_t revision = map->revision;
    c.change(*map);
    EXPECT_EQ(c.read(*map), c.expected);
    // The revision rises once per call even if the value is already at its limit, as with the
    // sidedef x of 32767.
    EXPECT_EQ(map->revision, revision + 1);
  }
}

TEST(RelativeChanges, SelectionFormsTreatEveryExistingListedObjectOnce) {
  MapPtr map = TwoLinesMap();
  map->linedefs[1].s2 = kNoSidedef;
  const uint64_t revision = map->revision;
  // Linedef 1 has no back and 9 does not exist, so only linedef 0's back is written, under one new
  // revision.
  ApplyRelativeBackSidedefXSelection(*map, List({0, 1, 9}), 5);
  EXPECT_EQ(map->sidedefs[map->linedefs[0].s2].tx, 5);
  EXPECT_EQ(map->revision, revision + 1);
  ApplyRelativeFloorHeightSelection(*map, List({0, 1, 2, 3}), 8);
  for (int32_t s = 0; s < 4; ++s) EXPECT_EQ(map->sectors[s].hfloor, s == 2 ? 16 : 8);
  // Nothing listed exists: nothing written, no new revision.
  ApplyRelativeFloorHeightSelection(*map, List({4, -1}), 8);
  EXPECT_EQ(map->revision, revision + 2);
}

// A square room (0,0)-(128,128) with its floor at 64, a thing inside it and one outside.
MapPtr RoomWithThings(uint16_t type, uint16_t flags) {
  MapPtr map = test::NewMap();
  test::AddPolygon(*map, test::Square(0, 0, 128), {.floor = 64, .ceiling = 256});
  // x = 64 lies in the middle of the room and x = 500 outside it. Thing 0 therefore stands over a
  // floor of 64, thing 1 over none.
  for (int32_t x : {64, 500}) {
    THING& t = map->things[map->iThings++];
    t = THING{};
    t.x = static_cast<int16_t>(x);
    t.y = 64;
    t.type = type;
    t.flags = flags;
  }
  return map;
}

TEST(ThingZ, SetClampsIntoWhatTheFlagsWordHolds) {
  ConfigPtr game = test::TinyGameConfig();
  struct Case {
    const char* what;
    uint16_t type, flags;
    int32_t thing, z;
    bool absolute;
    uint16_t expected;
  };
  // An absolute height has the floor taken off first: 80 - 64 is 16, times 16 is 0x0100, plus the
  // low bits 7. Outside the room nothing is taken off, and 80 gives 0x0507. A height too large is
  // cut to the highest that fits beside the low bits: for factor 24, (65535 - 23) / 24 is 2729,
  // and 2729 × 24 + 23 is 0xFFEF. With factor 65536 only height 0 fits, so the word stays.
  const Case cases[] = {
      {"absolute 40 over a floor at 64", 3004, 0x0007, 0, 40, true, 0x0007},
      {"absolute 80 over a floor at 64", 3004, 0x0007, 0, 80, true, 0x0107},
      {"absolute outside every sector", 3004, 0x0007, 1, 80, true, 0x0507},
      {"above the range of factor 16", 3004, 0x0007, 0, 5000, false, 0xFFF7},
      {"below 0", 3004, 0x0007, 0, -5, false, 0x0007},
      {"factor 32, every low bit set", 9, 0x001F, 0, 5000, false, 0xFFFF},
      {"factor 24 does not divide the word", 25, 0x0017, 0, 5000, false, 0xFFEF},
      {"factor 65536 leaves no room", 2000, 0x1234, 0, 3, false, 0x1234},
      {"an unlisted type counts 16", 77, 0x0001, 0, 2, false, 0x0021},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MapPtr map = RoomWithThings(c.type, c.flags);
    SetThingZ(*map, c.thing, game.get(), c.z, c.absolute);
    EXPECT_EQ(map->things[c.thing].flags, c.expected);
  }
}

TEST(ThingZ, AbsoluteAddsTheFloorOfTheSectorUnderTheThing) {
  ConfigPtr game = test::TinyGameConfig();
  MapPtr map = RoomWithThings(3004, 0x0107);
  // 0x0107 is 263, and 263 / 16 is 16. Adding the floor gives 80; thing 1 has no floor under it
  // and stays at 16, and thing 2, which does not exist, gives 0.
  EXPECT_EQ(GetThingZ(*map, 0, game.get(), false), 16);
  EXPECT_EQ(GetThingZ(*map, 0, game.get(), true), 80);
  EXPECT_EQ(GetThingZ(*map, 1, game.get(), true), 16);
  EXPECT_EQ(GetThingZ(*map, 2, game.get(), true), 0);

  SetThingSelectionZ(*map, List({0, 1}), game.get(), 96, true);
  EXPECT_EQ(GetThingZ(*map, 0, game.get(), true), 96);
  EXPECT_EQ(GetThingZ(*map, 1, game.get(), true), 96);
  EXPECT_EQ(map->things[0].flags & 0xF, 0x7);
}

TEST(Gradients, InnerObjectsGetTheirShareTruncatedTowardsZero) {
  struct Case {
    const char* what;
    std::vector<int32_t> list;
    std::vector<int16_t> start, expected;  // floors of sectors 0..4
  };
  // Object i of n gets a + i × (b - a) / (n - 1), where a and b are the values of the first and
  // last listed object. Rising from 0 to 10, the share 7.5 becomes 7; falling, -2.5 becomes -2 and
  // so 8, where rounding down would give 7. Order follows the list, not the sector number.
  const Case cases[] = {
      {"rising", {0, 1, 2, 3, 4}, {0, 9, 9, 9, 10}, {0, 2, 5, 7, 10}},
      {"falling", {0, 1, 2, 3, 4}, {10, 9, 9, 9, 0}, {10, 8, 5, 3, 0}},
      {"in selection order", {4, 3, 2, 1, 0}, {10, 9, 9, 9, 0}, {10, 7, 5, 2, 0}},
      {"stale indices skipped", {0, 99, 1, -1, 2}, {0, 9, 100, 9, 9}, {0, 50, 100, 9, 9}},
      {"two objects change nothing", {0, 4}, {0, 9, 9, 9, 10}, {0, 9, 9, 9, 10}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MapPtr map = test::NewMap();
    for (int16_t floor : c.start) {
      const int32_t s = test::AddSectorRecord(*map, {.floor = floor});
      map->sectors[s].hceiling = floor;
      map->sectors[s].brightness = floor;
    }
    const uint64_t revision = map->revision;
    GradientSelectedFloors(*map, List(c.list));
    GradientSelectedCeilings(*map, List(c.list));
    GradientSelectedBrightnesses(*map, List(c.list));
    for (size_t i = 0; i < c.expected.size(); ++i) {
      EXPECT_EQ(map->sectors[i].hfloor, c.expected[i]) << i;
      EXPECT_EQ(map->sectors[i].hceiling, c.expected[i]) << i;
      EXPECT_EQ(map->sectors[i].brightness, c.expected[i]) << i;
    }
    // The three gradients make one revision each; with two objects nothing lies between the ends,
    // and the revision stays.
    EXPECT_EQ(map->revision, revision + (c.list.size() > 2 ? 3 : 0));
  }
}

TEST(Gradients, ProductsDoNotOverflowOnTheWidestRange) {
  // 40000 sectors from -32768 to 32767: i × (b − a) passes 2^31 long before the end.
  MapPtr map = test::NewMap();
  // Only the count is raised; the floors between the two ends are overwritten by the gradient, so
  // their starting values do not matter.
  map->iSectors = 40000;
  map->sectors[0].hfloor = -32768;
  map->sectors[39999].hfloor = 32767;
  SELECTION_LIST all;
  for (int32_t i = 0; i < map->iSectors; ++i) all.items.push_back(i);
  GradientSelectedFloors(*map, all);
  // i is 64 bits wide so that the test's own product is too: i × 65535 passes 2^31 from i = 32769
  // on. ASSERT stops at the first wrong sector instead of reporting thousands.
  for (int64_t i = 0; i < map->iSectors; ++i)
    ASSERT_EQ(map->sectors[i].hfloor, -32768 + i * 65535 / 39999) << i;
}

TEST(Gradients, ThingZFollowsAbsoluteHeights) {
  ConfigPtr game = test::TinyGameConfig();
  MapPtr map = RoomWithThings(3004, 0x0000);  // thing 0 inside (floor 64), thing 1 outside
  THING& inside = map->things[map->iThings++];
  inside = map->things[0];
  // List: outside at absolute 0, inside, inside at absolute 64 + 32.
  SetThingZ(*map, 2, game.get(), 32, false);
  GradientSelectedThingZ(*map, List({1, 0, 2}), game.get());
  // Thing 0 gets absolute (0 + 96) / 2 = 48, below its floor: z 0.
  EXPECT_EQ(GetThingZ(*map, 0, game.get(), true), 64);
  // Half-way between 200 outside and 96 inside is 200 + (96 - 200) / 2 = 148, which thing 0 holds
  // as z 84 over its floor of 64.
  SetThingZ(*map, 1, game.get(), 200, false);
  GradientSelectedThingZ(*map, List({1, 0, 2}), game.get());
  EXPECT_EQ(GetThingZ(*map, 0, game.get(), true), 148);
}

}  // namespace
}  // namespace tessaly
