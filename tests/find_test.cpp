// Find and replace: what every field reads and writes, the comparisons, and the search
// loop, on a tiny map.
#include "engine/find.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "engine/ci_data.h"
#include "support/game_config.h"
#include "support/map_builder.h"
#include "support/map_check.h"
#include "support/name_field.h"

namespace tessaly {
namespace {

using test::FieldName;
using test::PutFieldName;

// Two rooms:
//   sector 0: (0,0)-(128,128), linedefs 0-3, sidedefs 0-3, floor 48, ceiling 128,
//             FLOOR4_8 / CEIL3_5, tag -1, effect 0x1234;
//   sector 1: (256,0)-(320,64), linedefs 4-7, sidedefs 4-7, floor -8, ceiling 64,
//             NUKAGE1 / CEIL3_5, effect 40000 (stored as a signed 16-bit field).
// Linedef 0 also has a back side (sidedef 8) on sector 1 with STARTAN3 above; linedef 1
// has STARTAN3 in the middle of its front; every other slot is "-". Linedef 2 has
// effect 40000 and tag -1.
// Things: 0 type 3004 at (64,64) 16 above sector 0's floor (flags 0x0107); 1 type 3004
// at (300,30) with flags 0x0100 (16 above sector 1); 2 type 1 at (600,600), outside,
// facing -90.
MapPtr FindMap() {
  MapPtr map = test::NewMap();
  // Indices follow from the order of building: the first polygon takes sector 0 and linedefs 0 to
  // 3, the second sector 1 and linedefs 4 to 7. The tables below use these numbers directly, so
  // adding a shape before or between them would shift their expected answers.
  test::AddPolygon(
      *map, test::Square(0, 0, 128),
      {.floor = 48, .ceiling = 128, .floorFlat = "FLOOR4_8", .ceilingFlat = "CEIL3_5", .tag = -1});
  test::AddPolygon(*map, test::Square(256, 0, 64),
                   {.floor = -8, .ceiling = 64, .floorFlat = "NUKAGE1", .ceilingFlat = "CEIL3_5"});
  // Each hexadecimal digit differs, so a mixed-up nybble shows at once: part A is the lowest digit
  // and reads 4, then B is 3, C is 2 and D is 1.
  map->sectors[0].special = 0x1234;
  // As a signed 16-bit value 40000 is stored as -25536. The cases that expect 40000, or a value
  // above 32767, therefore pass only if the effect is converted to unsigned when read.
  map->sectors[1].special = static_cast<int16_t>(40000);
  // Linedef 0 becomes the only two-sided one, which gives the side answers and the two-sided flag
  // a positive case. Its back side has to exist before the next statement can index sidedefs
  // through s2.
  test::AddBackSide(*map, 0, 1);
  PutFieldName(map->sidedefs[map->linedefs[0].s2].upper, "STARTAN3");
  PutFieldName(map->sidedefs[map->linedefs[1].s1].middle, "STARTAN3");
  map->linedefs[2].effect = 40000;
  map->linedefs[2].tag = -1;
  struct T {
    int16_t x, y, angle;
    uint16_t type, flags;
  };
  // The height sits in the upper 12 bits of the flags: 0x0107 is height 0x010, or 16, with flag
  // bits 7 below it. 0x0100 is the same height with no flag bits.
  for (const T& t : {T{64, 64, 0, 3004, 0x0107}, T{300, 30, 90, 3004, 0x0100}, T{600, 600, -90, 1, 0}}) {
    THING& thing = map->things[map->iThings++];
    // The record is reset first, so fields that the table does not list, such as the selection
    // mark, start from their defaults.
    thing = THING{};
    thing.x = t.x;
    thing.y = t.y;
    thing.angle = t.angle;
    thing.type = t.type;
    thing.flags = t.flags;
  }
  return map;
}

// Most fields answer 0 or 1, but a sidedef number answers with the side of the linedef that
// matched. The object for that field is a linedef, not a sidedef.
TEST(FindConditionInt, EveryFieldReadsWhatItNames) {
  ConfigPtr game = test::TinyGameConfig();
  MapPtr map = FindMap();
  struct Case {
    int field, comparison, value;
    int32_t object;
    int answer;
  };
  // Two derived values: sector 0 has height 128 - 48 = 80, while sector 1 has 64 - (-8) = 72 and
  // must not equal 80. For the sidedef rows, linedef 0 has sidedefs 0 and 8, so "equal to 8" and
  // "not equal to 0" both answer with the back side alone.
  const Case cases[] = {
      {FF_VERTEXINDEX, FC_EQUAL, 3, 3, 1},
      {FF_VERTEXINDEX, FC_LESS, 3, 5, 0},
      {FF_VERTEXINDEX, FC_EQUAL, 8, 8, 0},  // no such vertex
      {FF_LINEDEFINDEX, FC_GREATER, 2, 3, 1},
      {FF_LINEDEFEFFECT, FC_EQUAL, 40000, 2, 1},  // read unsigned
      {FF_LINEDEFEFFECT, FC_LESS, 0, 2, 0},
      {FF_LINEDEFFLAGS, FC_BITWISEAND, 4, 0, 1},  // two-sided
      {FF_LINEDEFFLAGS, FC_BITWISEAND, 4, 1, 0},
      {FF_LINEDEFTAG, FC_EQUAL, 65535, 2, 1},
      {FF_SECTORINDEX, FC_NOTEQUAL, 0, 1, 1},
      {FF_SECTORCEILING, FC_LESSEQUAL, 64, 1, 1},
      {FF_SECTORFLOOR, FC_LESS, 0, 1, 1},
      {FF_SECTORFLOOR, FC_LESS, 0, 0, 0},
      {FF_SECTOREFFECT, FC_EQUAL, 40000, 1, 1},
      {FF_SECTOREFFECT, FC_GREATER, 32767, 1, 1},
      {FF_SECTOREFFECTA, FC_EQUAL, 4, 0, 1},
      {FF_SECTOREFFECTA + 1, FC_EQUAL, 3, 0, 1},
      {FF_SECTOREFFECTA + 2, FC_EQUAL, 2, 0, 1},
      {FF_SECTOREFFECTD, FC_EQUAL, 1, 0, 1},
      {FF_SECTOREFFECTA, FC_EQUAL, 3, 0, 0},
      {FF_SECTORTAG, FC_EQUAL, 65535, 0, 1},
      {FF_SECTORBRIGHTNESS, FC_GREATEREQUAL, 160, 0, 1},
      {FF_SECTORHEIGHT, FC_EQUAL, 80, 0, 1},
      {FF_SECTORHEIGHT, FC_EQUAL, 80, 1, 0},
      {FF_SIDEDEFINDEX, FC_EQUAL, 8, 0, FIND_BACKSIDE},
      {FF_SIDEDEFINDEX, FC_EQUAL, 0, 0, FIND_FRONTSIDE},
      {FF_SIDEDEFINDEX, FC_NOTEQUAL, 0, 0, FIND_BACKSIDE},
      {FF_SIDEDEFINDEX, FC_EQUAL, 7, 7, FIND_FRONTSIDE},
      {FF_SIDEDEFINDEX, FC_NOTEQUAL, 99, 4, FIND_FRONTSIDE},  // no back side to answer for
      {FF_THINGINDEX, FC_EQUAL, 2, 2, 1},
      {FF_THINGANGLE, FC_LESS, 0, 2, 1},
      {FF_THINGFLAGS, FC_BITWISEAND, 256, 1, 1},  // a match, though the AND's low byte is 0
      {FF_THINGFLAGS, FC_BITWISEAND, 8, 0, 0},
      {FF_THINGTYPE, FC_EQUAL, 3004, 1, 1},
      {FF_THINGZ, FC_EQUAL, 16, 0, 1},
      {FF_THINGABSOLUTEZ, FC_EQUAL, 64, 0, 1},  // 16 above a floor at 48
      {FF_THINGABSOLUTEZ, FC_EQUAL, 8, 1, 1},
      {FF_THINGABSOLUTEZ, FC_EQUAL, 0, 2, 1},  // outside: no floor to add
      {FF_LINEDEFTEXTURE, FC_EQUAL, 0, 0, 0},  // a name field
      {99, FC_EQUAL, 0, 0, 0},
      {FF_SECTORINDEX, 7, 0, 0, 0},  // no such comparison
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("field " + std::to_string(c.field) + " comparison " + std::to_string(c.comparison) +
                 " value " + std::to_string(c.value) + " object " + std::to_string(c.object));
    // The function takes the object before the value, the reverse of the column order in the
    // table. Both are integers, so swapping them would still compile.
    EXPECT_EQ(MapObjectSatisfiesFindConditionInt(*map, c.field, c.comparison, c.object, c.value, game.get()),
              c.answer);
  }
}

// The answer for wall textures is a bit mask with one bit per slot: bits 0 to 2 are the front
// side, with the middle at 0x02, and bits 3 to 5 the back side, with the upper at 0x08. Flats have
// a single slot and answer 0 or 1.
TEST(FindConditionStr, NamesIgnoreCaseAndAnswerPerSlot) {
  MapPtr map = FindMap();
  struct Case {
    int field, comparison;
    const char* name;
    int32_t object;
    int answer;
  };
  // Linedef 0 has six slots, 0x3F in all; without the back upper one, which holds STARTAN3, the
  // blank ones are 0x3F - 0x08 = 0x37. Linedefs 1 and 4 have no back side, so their bits 3 to 5
  // stay clear even for a comparison such as "not equal".
  const Case cases[] = {
      {FF_LINEDEFTEXTURE, FC_EQUAL, "-", 0, 0x37},
      {FF_LINEDEFTEXTURE, FC_EQUAL, "startan3", 0, 0x08},
      {FF_LINEDEFTEXTURE, FC_EQUAL, "StArTaN3", 1, 0x02},
      {FF_LINEDEFTEXTURE, FC_NOTEQUAL, "-", 1, 0x02},
      {FF_LINEDEFTEXTURE, FC_LESS, "A", 4, 0x07},  // "-" sorts before letters
      {FF_LINEDEFTEXTURE, FC_GREATER, "STARTAN", 0, 0x08},
      {FF_LINEDEFTEXTURE, FC_BITWISEAND, "-", 0, 0},
      {FF_LINEDEFTEXTURE, FC_EQUAL, "-", 8, 0},  // no such linedef
      {FF_SECTORCEILINGFLAT, FC_EQUAL, "ceil3_5", 0, 1},
      {FF_SECTORFLOORFLAT, FC_EQUAL, "floor4_8", 0, 1},
      {FF_SECTORFLOORFLAT, FC_EQUAL, "FLOOR4_8", 1, 0},
      {FF_SECTORFLOORFLAT, FC_EQUAL, "FLOOR4_8XYZ", 0, 1},  // at most 8 characters count
      {FF_SECTORFLOORFLAT, FC_LESSEQUAL, "NUKAGE1", 1, 1},
      {FF_SECTORFLOOR, FC_EQUAL, "-", 0, 0},  // a number field
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("field ") + std::to_string(c.field) + " " + c.name + " object " +
                 std::to_string(c.object));
    EXPECT_EQ(MapObjectSatisfiesFindConditionStr(*map, c.field, c.comparison, c.object, c.name), c.answer);
  }
}

// Each row writes one value into a fresh map, then reads the stored field back. A field without a
// replace form, or an object out of range, must return false and leave both the data and the
// revision alone.
TEST(ReplaceInt, WritesOnlyTheFieldsThatHaveAReplaceForm) {
  struct Case {
    const char* what;
    bool nybble;
    int field;
    int32_t object, value;
    bool written;
    // Reading into a 64-bit result keeps the sign of the stored field visible: a linedef tag
    // written as 65535 comes back as -1, while an effect of 40001 stays positive.
    std::function<int64_t(const MAP&)> read;
    int64_t expected;
  };
  // The field is signed, so without this cast the result for part D, 0xF234, would come back
  // negative and not equal the expected number.
  auto special = [](const MAP& m) { return static_cast<uint16_t>(m.sectors[0].special); };
  // A part write keeps the other three nybbles and only the low four bits of the value: 0x1F into
  // part A turns 0x1234 into 0x123F. Heights are limited to 0 to 4095 and leave the low flag bits
  // alone: 5000 becomes 0xFFF above the 7, and absolute 40 over a floor at 48 gives -8, stored as
  // 0. The last row reads the record just past the two sectors, which must still be 0.
  const Case cases[] = {
      {"effect", false, FF_LINEDEFEFFECT, 0, 40001, true, [](const MAP& m) { return m.linedefs[0].effect; },
       40001},
      {"linedef flags", false, FF_LINEDEFFLAGS, 0, 0x21, true,
       [](const MAP& m) { return m.linedefs[0].flags; }, 0x21},
      {"linedef tag", false, FF_LINEDEFTAG, 0, 65535, true, [](const MAP& m) { return m.linedefs[0].tag; },
       -1},
      {"ceiling", false, FF_SECTORCEILING, 0, -5, true, [](const MAP& m) { return m.sectors[0].hceiling; },
       -5},
      {"floor", false, FF_SECTORFLOOR, 0, 32, true, [](const MAP& m) { return m.sectors[0].hfloor; }, 32},
      {"sector effect", false, FF_SECTOREFFECT, 0, 9, true, special, 9},
      {"part A only", false, FF_SECTOREFFECTA, 0, 0x1F, true, special, 0x123F},
      {"part B only", false, FF_SECTOREFFECTA + 1, 0, 7, true, special, 0x1274},
      {"part C only", false, FF_SECTOREFFECTA + 2, 0, 0, true, special, 0x1034},
      {"part D only", false, FF_SECTOREFFECTD, 0, 15, true, special, 0xF234},
      {"sector tag", false, FF_SECTORTAG, 0, 3, true, [](const MAP& m) { return m.sectors[0].tag; }, 3},
      {"brightness", false, FF_SECTORBRIGHTNESS, 0, 255, true,
       [](const MAP& m) { return m.sectors[0].brightness; }, 255},
      {"angle", false, FF_THINGANGLE, 0, -45, true, [](const MAP& m) { return m.things[0].angle; }, -45},
      {"thing flags", false, FF_THINGFLAGS, 0, 0xFFFF, true, [](const MAP& m) { return m.things[0].flags; },
       0xFFFF},
      {"type", false, FF_THINGTYPE, 0, 0x5123, true, [](const MAP& m) { return m.things[0].type; }, 0x5123},
      {"type in nybble mode keeps 12 bits", true, FF_THINGTYPE, 0, 0x5123, true,
       [](const MAP& m) { return m.things[0].type; }, 0x0123},
      {"z is clamped", false, FF_THINGZ, 0, 5000, true, [](const MAP& m) { return m.things[0].flags; },
       0xFFF7},
      {"absolute z below the floor", false, FF_THINGABSOLUTEZ, 0, 40, true,
       [](const MAP& m) { return m.things[0].flags; }, 0x0007},
      {"vertex number", false, FF_VERTEXINDEX, 0, 5, false, [](const MAP& m) { return m.vertices[0].x; }, 0},
      {"linedef number", false, FF_LINEDEFINDEX, 0, 5, false, [](const MAP& m) { return m.linedefs[0].v1; },
       0},
      {"sector number", false, FF_SECTORINDEX, 0, 5, false, [](const MAP& m) { return m.sectors[0].hfloor; },
       48},
      {"sector height", false, FF_SECTORHEIGHT, 0, 5, false,
       [](const MAP& m) { return m.sectors[0].hceiling; }, 128},
      {"sidedef number", false, FF_SIDEDEFINDEX, 0, 5, false, [](const MAP& m) { return m.linedefs[0].s1; },
       0},
      {"thing number", false, FF_THINGINDEX, 0, 5, false, [](const MAP& m) { return m.things[0].x; }, 64},
      {"no such object", false, FF_SECTORFLOOR, 2, 5, false, [](const MAP& m) { return m.sectors[2].hfloor; },
       0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ConfigPtr game = test::TinyGameConfig({.thingNybble = c.nybble});
    // A new map for each row keeps one replacement from changing the starting values of the next.
    MapPtr map = FindMap();
    const uint64_t revision = map->revision;
    EXPECT_EQ(ReplaceInt(*map, c.field, c.object, c.value, game.get()), c.written);
    EXPECT_EQ(c.read(*map), c.expected);
    // A new type also refreshes the thing's type fields, which bumps the revision of its own.
    EXPECT_EQ(map->revision > revision, c.written);
  }
}

// The find mask decides which slots are written, so a linedef that matches in one slot must keep
// its other textures. The result counts linedefs, not slots: linedef 0 has five blank slots and
// still counts once.
TEST(FindReplaceStr, BlankSlotsFoundAreExactlyTheSlotsReplaced) {
  MapPtr map = FindMap();
  const uint64_t revision = map->revision;
  // Every linedef has a blank slot.
  EXPECT_EQ(FindReplaceStr(*map, FF_LINEDEFTEXTURE, FC_EQUAL, "-", "BRICK1", false, FRM_REPLACE), 8);
  // The whole operation raises the revision by one, however many linedefs it changed.
  EXPECT_EQ(map->revision, revision + 1);
  const SIDEDEF& back0 = map->sidedefs[map->linedefs[0].s2];
  // This slot was not blank, so its bit was missing from the mask and the old name must survive.
  EXPECT_EQ(FieldName(back0.upper), "STARTAN3");
  EXPECT_EQ(FieldName(back0.middle), "BRICK1");
  EXPECT_EQ(FieldName(back0.lower), "BRICK1");
  const SIDEDEF& front1 = map->sidedefs[map->linedefs[1].s1];
  EXPECT_EQ(FieldName(front1.upper), "BRICK1");
  EXPECT_EQ(FieldName(front1.middle), "STARTAN3");
  // With mode 0 the call only counts. A result of 0 shows that the first replacement left no blank
  // slot behind, since any remaining one would match here.
  EXPECT_EQ(FindReplaceStr(*map, FF_LINEDEFTEXTURE, FC_EQUAL, "-", "X", false, 0), 0);

  // A flat found in lower case is replaced whole; the names stored keep at most 8.
  EXPECT_EQ(
      FindReplaceStr(*map, FF_SECTORCEILINGFLAT, FC_EQUAL, "ceil3_5", "F_SKY1TOOLONG", false, FRM_REPLACE),
      2);
  // The shortened name fills all eight bytes and leaves no room for a terminator, so the string is
  // built with an explicit length.
  EXPECT_EQ(std::string(map->sectors[1].tceiling, 8), std::string("F_SKY1TO", 8));
  EXPECT_EQ(FieldName(map->sectors[0].tfloor), "FLOOR4_8");
  EXPECT_EQ(FindReplaceStr(*map, 99, FC_EQUAL, "-", "X", false, FRM_REPLACE), 0);
  EXPECT_TRUE(test::MapIsConsistent(*map));
}

// The condition "floor less than 0" matches sectors 0 and 2, of which only 0 is selected at the
// start. Searching within the selection therefore finds one match, and searching everything finds
// two.
TEST(FindReplaceInt, SelectingWithinTheSelectionDropsTheObjectsThatDoNotMatch) {
  struct Case {
    const char* what;
    bool within;
    int mode;
    int32_t matches;
    std::vector<uint8_t> selected;  // sectors 0..3 afterwards
    std::vector<int16_t> floors;
  };
  // Floors -8, 5, -16, 0; sectors 0, 1 and 3 selected.
  const Case cases[] = {
      {"within the selection", true, FRM_SELECT, 1, {1, 0, 0, 0}, {-8, 5, -16, 0}},
      {"added to the selection", false, FRM_SELECT, 2, {1, 1, 1, 1}, {-8, 5, -16, 0}},
      {"counted only", false, 0, 2, {1, 1, 0, 1}, {-8, 5, -16, 0}},
      {"replaced within the selection", true, FRM_REPLACE, 1, {1, 1, 0, 1}, {64, 5, -16, 0}},
      {"replaced and selected", false, FRM_SELECT | FRM_REPLACE, 2, {1, 1, 1, 1}, {64, 5, 64, 0}},
  };
  ConfigPtr game = test::TinyGameConfig();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MapPtr map = test::NewMap();
    const int16_t floors[] = {-8, 5, -16, 0};
    for (int16_t f : floors) test::AddSectorRecord(*map, {.floor = f});
    for (int s : {0, 1, 3}) map->sectors[s].selected = 1;
    const uint64_t revision = map->revision;
    // The 0 is the value compared with and the 64 is the replacement, which matters only when the
    // mode includes FRM_REPLACE.
    EXPECT_EQ(FindReplaceInt(*map, FF_SECTORFLOOR, FC_LESS, 0, 64, c.within, c.mode, game.get()), c.matches);
    for (int s = 0; s < 4; ++s) {
      EXPECT_EQ(map->sectors[s].selected, c.selected[s]) << s;
      EXPECT_EQ(map->sectors[s].hfloor, c.floors[s]) << s;
    }
    // Even the row that replaces two floors adds only one to the revision; counting and selecting
    // add nothing.
    EXPECT_EQ(map->revision, revision + ((c.mode & FRM_REPLACE) ? 1 : 0));
  }
  MapPtr map = FindMap();
  EXPECT_EQ(FindReplaceInt(*map, 99, FC_EQUAL, 0, 0, false, FRM_SELECT, game.get()), 0);
  // Things 0 and 1 have bit 0x0100 set and thing 2 has no flags, hence two matches. The sum that
  // follows also proves that the call with the unknown field selected nothing among the things.
  EXPECT_EQ(FindReplaceInt(*map, FF_THINGFLAGS, FC_BITWISEAND, 256, 0, false, FRM_SELECT, game.get()), 2);
  EXPECT_EQ(map->things[0].selected + map->things[1].selected + map->things[2].selected, 2);
}

TEST(FindCompare, ComparisonCodes) {
  struct Case {
    int comparison;
    int64_t value, given;
    bool result;
  };
  // The operands are 64 bits wide, so 65535 and -1 stay different numbers instead of meeting as
  // the same 16-bit pattern. The last row has equal operands, so its false can come only from the
  // unknown code.
  const Case cases[] = {{FC_EQUAL, 5, 5, true},
                        {FC_LESS, -1, 0, true},
                        {FC_GREATER, 65535, -1, true},
                        {FC_LESSEQUAL, 5, 5, true},
                        {FC_GREATEREQUAL, 4, 5, false},
                        {FC_NOTEQUAL, 4, 5, true},
                        {FC_BITWISEAND, 0x100, 0x100, true},
                        {FC_BITWISEAND, 3, 4, false},
                        {-1, 0, 0, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.comparison);
    EXPECT_EQ(FindCompareInt(c.value, c.comparison, c.given), c.result);
  }
  EXPECT_TRUE(FindCompareStr("abc", FC_EQUAL, "ABC"));
  EXPECT_TRUE(FindCompareStr("ABC", FC_LESS, "abd"));
  EXPECT_TRUE(FindCompareStr("AB", FC_LESS, "abc"));
  // The view is given a length of 10 so that it reaches past the embedded zero. The strings still
  // count as equal because their first eight characters agree and the rest is ignored.
  EXPECT_TRUE(FindCompareStr(std::string_view("ABCDEFGH\0Z", 10), FC_EQUAL, "abcdefghij"));
  // A bitwise test has no meaning for names and answers false even for identical ones.
  EXPECT_FALSE(FindCompareStr("-", FC_BITWISEAND, "-"));
}

}  // namespace
}  // namespace tessaly
