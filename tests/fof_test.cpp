// FOF records on tiny maps: the texture-slot encodings, reading FOFs from control
// linedefs (including damaged ones), placing control squares, and writing records back.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/drawing.h"
#include "engine/editing.h"
#include "engine/fof_control.h"
#include "engine/fof_model.h"
#include "foundation/config.h"
#include "foundation/text.h"
#include "support/fof_describe.h"
#include "support/map_builder.h"
#include "support/map_check.h"
#include "support/name_field.h"
#include "support/sector_check.h"
#include "wad/map.h"

namespace tessaly {
namespace {

using test::Point;

// Each test builds a tiny map in memory, runs the reading, placing or writing functions on it, and
// compares the resulting records, geometry or error results. The fixture carries a parsed
// configuration, map options, and a placement whose cursor moves on as squares are made, so later
// placements in a test depend on earlier ones. Writing goes from a record through ApplyFOFToMap to
// a control linedef, its sidedefs and its sector; several tests then read it back by tag and
// compare descriptions. Colourmaps hang on a second link: the control sector's own tag, matched by
// a colourmap linedef.
constexpr uint32_t kTranslucent = 0x1000;

// The "fofs" part of a game configuration, as small as the tests need.
ConfigPtr GameConfig() {
  // The flag values decide which types are translucent: 6495 is 0x195F and contains 4096 (0x1000),
  // while 415 is 0x19F and does not. So of these specials 102 alone carries FF_TRANSLUCENT, and
  // changing either number shifts the alpha expectations below.
  return ConfigParse(AnsiToU16(R"(
fofs {
  default = 100;
  defaultcustom = 259;
  colourmap = 606;
  flags {
    FF_EXISTS { value = 1; }
    FF_TRANSLUCENT { value = 4096; }
  }
  specials {
    100 { flags = 415; }
    102 { flags = 6495; }
    150 { flags = 415; airbob = 1; }
    190 { flags = 415; rising = 1; }
    259 { flags = 415; custom = 1; }
  }
}
)"));
}

ConfigPtr MapOptions() {
  ConfigPtr options = ConfigCreate();
  CONFIG* sector = ConfigAddSubsection(options.get(), u"defaultsector");
  ConfigSetString(sector, u"tfloor", u"DFLOOR");
  ConfigSetString(sector, u"tceiling", u"DCEIL");
  ConfigSetInteger(sector, u"hceiling", 128);
  // Differs on purpose from the 200 given to AddNewDefaultFOFToList below: a new record must show
  // the argument, not this value.
  ConfigSetInteger(sector, u"brightness", 160);
  CONFIG* texture = ConfigAddSubsection(options.get(), u"defaulttexture");
  ConfigSetString(texture, u"middle", u"MIDTX");
  return options;
}

using test::FieldName;
using test::PutFieldName;

// The linedef's ends as (x1, y1, x2, y2).
std::vector<int32_t> Ends(const MAP& map, int32_t linedef) {
  // The order v1, v2 is kept, so comparing these numbers also checks the linedef's direction and
  // with it which side is the front.
  const LINEDEF& l = map.linedefs[linedef];
  return {map.vertices[l.v1].x, map.vertices[l.v1].y, map.vertices[l.v2].x, map.vertices[l.v2].y};
}

// GoogleTest constructs a new fixture for each test, so map and cursor start fresh there. Within
// one test they carry over, and tests that loop over cases on a clean map must reset both by hand.
class FofTest : public ::testing::Test {
 protected:
  // Members are initialised in the order they are declared, not the order written here: game has
  // to stay declared above config, which is built from it.
  FofTest() : game(GameConfig()), options(MapOptions()), config(GetFOFConfig(game.get())) {}

  // Returns a copy, because the list that owns the default record is destroyed on return. Floor 0
  // gives the record a bottom of 128 and a top of 256; it has no control linedef yet, so applying
  // it must create one.
  FOFINFO NewFOF(uint16_t type) {
    FOFLIST list;
    FOFINFO r = AddNewDefaultFOFToList(list, game.get(), options.get(), 0, 200);
    r.type = type;
    // The default record has the flags of type 100, so they are looked up again for the type asked
    // for; type 102 gets 6495 instead of 415.
    r.flags = static_cast<uint32_t>(ConfigGetInteger(GetFOFEffectConfig(config.specials, type), u"flags"));
    return r;
  }

  // A control square away from the origin: sector, the east side as control linedef
  // (front facing in), and a back side when asked.
  int32_t AddControlSquare(int32_t x, int32_t y, uint16_t special, int16_t tag, bool twoSided = false) {
    test::Polygon p = test::AddPolygon(*map, test::Square(x, y, 64), {.floor = 16, .ceiling = 96});
    const int32_t east = p.linedefs[2];
    map->linedefs[east].effect = special;
    map->linedefs[east].tag = tag;
    // The back side gets the square's own sector, so no second sector appears. That is enough for
    // a custom type, whose flags text needs a back sidedef to live in.
    if (twoSided) test::AddBackSide(*map, east, p.sector);
    return east;
  }

  MapPtr map = test::NewMap();
  ConfigPtr game, options;
  FOFCONFIG config;
  CTRLSECCURSOR cursor;
  DRAWOP drawop;
  // Refers to the fixture's cursor rather than copying it, so tests can watch it move, and
  // assigning to cursor affects the next placement. It must stay declared after cursor, drawop and
  // options, which its initialiser uses.
  FOFPLACEMENT placement{cursor, drawop, options.get(), "F_SKY1"};
};

// ---------------------------------------------------------------------------------
// Encodings.

TEST(FofEncoding, ColourmapAlphaCharactersBothWays) {
  // Letters count from 0 and digits from 26. Other characters from 'A' upward go by their distance
  // from it, held to 35: 'd' is 100 - 65 = 35, and '~' would be 61. The space and '@', which lie
  // below 'A' and are no digits, give 0.
  const struct {
    char c;
    uint32_t alpha;
  } reads[] = {{'A', 0}, {'Z', 25}, {'0', 26}, {'9', 35}, {'@', 0},
               {' ', 0}, {'[', 26}, {'d', 35}, {'~', 35}};
  for (const auto& r : reads) {
    SCOPED_TRACE(std::string(1, r.c));
    EXPECT_EQ(ColourmapAlphaFromCharacter(r.c), r.alpha);
  }
  // Writing does not cap the way reading does: from 36 on the result is '0', which reads back as
  // 26. A round trip therefore keeps values from 0 to 35.
  const struct {
    uint32_t alpha;
    char c;
  } writes[] = {{0, 'A'}, {25, 'Z'}, {26, '0'}, {35, '9'}, {36, '0'}, {1000, '0'}};
  for (const auto& w : writes) {
    SCOPED_TRACE(w.alpha);
    EXPECT_EQ(ColourmapCharacterFromAlpha(w.alpha), w.c);
  }
}

TEST(FofEncoding, ColourmapTextsAndColours) {
  // The text runs red, green, blue, while the number has red in its lowest byte: "FF8000" becomes
  // 0x0080FF. A wrong length or a digit that is not hexadecimal gives 0xFFFFFF for the whole
  // colour, with no partial result.
  const struct {
    const char* text;
    uint32_t colour;
  } reads[] = {{"FF8000", 0x0080FF}, {"ff8000", 0x0080FF},  {"000000", 0}, {"FF800", 0xFFFFFF},
               {"FF800G", 0xFFFFFF}, {"FF80000", 0xFFFFFF}, {"", 0xFFFFFF}};
  for (const auto& r : reads) {
    SCOPED_TRACE(r.text);
    EXPECT_EQ(GetColourmapFromString(r.text), r.colour);
  }
  EXPECT_EQ(GenerateColourmapString(0x0080FF), "FF8000");
  // The highest byte is no part of the colour.
  EXPECT_EQ(GenerateColourmapString(0xAB0080FF), "FF8000");
  EXPECT_EQ(ColourmapColourToCOLORREF(0x123456), 0x563412u);

  const struct {
    const char* name;
    bool valid;
  } names[] = {{"#FF80009", true},  {"#ff8000a", true},  {"#FF8000Z", true}, {"#FF8000", false},
               {"#FF800G9", false}, {"FF800099", false}, {"#FF8000-", false}};
  for (const auto& n : names) {
    SCOPED_TRACE(n.name);
    // An eight-character name fills this array and leaves no terminator, so the check has to work
    // by length and not as on a C string.
    char field[8];
    PutFieldName(field, n.name);
    EXPECT_EQ(IsValidColourmap(field), n.valid);
  }
}

// Texture slots hold 8 bytes with no terminator when full: the next field in the
// sidedef must never be read as part of a value.
TEST_F(FofTest, TextureSlotValuesAreReadWithinTheirEightBytes) {
  test::Polygon room = test::AddPolygon(*map, test::Square(0, 0, 64));
  const int32_t line = room.linedefs[0];
  test::AddBackSide(*map, line, room.sector);
  SIDEDEF& front = map->sidedefs[map->linedefs[line].s1];
  SIDEDEF& back = map->sidedefs[map->linedefs[line].s2];

  // The value is decimal, needs a leading '#', ends at the first other character ("#12X" is 12)
  // and is capped at 255. Without the '#' or without digits the answer is 128, the same as a real
  // "#128".
  const struct {
    const char* upper;
    uint8_t alpha;
  } alphas[] = {{"#128", 128}, {"#000", 0},  {"#999", 255}, {"#12X", 12},     {"-", 128},
                {"#", 128},    {"128", 128}, {"", 128},     {"#1234567", 255}};
  for (const auto& a : alphas) {
    SCOPED_TRACE(a.upper);
    PutFieldName(front.upper, a.upper);
    PutFieldName(front.lower, "9999");
    EXPECT_EQ(GetTranslucentFOFAlpha(*map, line), a.alpha);
  }

  // Flags are hexadecimal in either case and end at the first other character, so "12G4" gives
  // 0x12 and a text with no leading digit gives 0. "0000001A" fills the field: a read running on
  // into the "FF" that follows would give 0x1AFF.
  const struct {
    const char* upper;
    uint32_t flags;
  } customs[] = {{"1A", 0x1A}, {"19F", 0x19F}, {"ffffffff", 0xFFFFFFFF}, {"0000001A", 0x1A}, {"12G4", 0x12},
                 {"XYZ", 0},   {"-", 0}};
  for (const auto& c : customs) {
    SCOPED_TRACE(c.upper);
    PutFieldName(back.upper, c.upper);
    PutFieldName(back.lower, "FF");
    EXPECT_EQ(GetCustomFOFFlags(*map, line), c.flags);
  }

  // A colourmap text filling its field, and one without its alpha character.
  PutFieldName(front.upper, "#FF80009");
  PutFieldName(front.lower, "Z");
  // This turns the line into a colourmap linedef. Its tag 7 has to equal the tag given to the
  // control sector below; the control linedef's own tag, 5, plays no part in this link.
  map->linedefs[line].effect = 606;
  map->linedefs[line].tag = 7;
  const int32_t control = AddControlSquare(1000, 1000, 100, 5);
  map->sectors[map->sidedefs[map->linedefs[control].s1].sector].tag = 7;
  FOFINFO r;
  ASSERT_TRUE(GetFOFProperties(*map, control, config, &r));
  EXPECT_EQ(r.colourmapAlpha, 35u);
  EXPECT_EQ(r.colourmapColour, 0x0080FFu);
  // Seven characters leave the eighth byte zero, which counts as alpha 0. IsValidColourmap refuses
  // this same text, yet the reader still takes the linedef as a colourmap.
  PutFieldName(front.upper, "#FF8000");
  ASSERT_TRUE(GetFOFProperties(*map, control, config, &r));
  EXPECT_EQ(r.colourmapAlpha, 0u);
  PutFieldName(front.upper, "#FF80");
  ASSERT_TRUE(GetFOFProperties(*map, control, config, &r));
  EXPECT_EQ(r.colourmapColour, 0xFFFFFFu);
}

TEST_F(FofTest, TextureSlotWritersUseTheirFormats) {
  test::Polygon room = test::AddPolygon(*map, test::Square(0, 0, 64));
  const int32_t line = room.linedefs[0];
  EXPECT_FALSE(SetCustomFOFFlags(*map, line, 0x1A)) << "no back sidedef";
  test::AddBackSide(*map, line, room.sector);
  const SIDEDEF& back = map->sidedefs[map->linedefs[line].s2];
  // Written as upper-case hexadecimal without leading zeros. The largest value needs exactly the
  // eight bytes there are, so a prefix or padding would not fit.
  const struct {
    uint32_t flags;
    const char* text;
  } flags[] = {{0x1A, "1A"}, {0, "0"}, {0x19F, "19F"}, {0xFFFFFFFF, "FFFFFFFF"}};
  for (const auto& f : flags) {
    SCOPED_TRACE(f.text);
    ASSERT_TRUE(SetCustomFOFFlags(*map, line, f.flags));
    EXPECT_EQ(FieldName(back.upper), f.text);
    EXPECT_EQ(GetCustomFOFFlags(*map, line), f.flags);
  }
  ASSERT_TRUE(SetTranslucentFOFAlpha(*map, line, 5));
  EXPECT_EQ(FieldName(map->sidedefs[map->linedefs[line].s1].upper), "#005");
  // The map has four linedefs, so index 99 must be refused before anything is looked up through
  // it.
  EXPECT_FALSE(SetTranslucentFOFAlpha(*map, 99, 5));
}

// ---------------------------------------------------------------------------------
// Reading.

TEST_F(FofTest, AControlLinedefNeedsAValidFrontSidedefWithAValidSector) {
  const int32_t control = AddControlSquare(1000, 1000, 100, 5);
  const int32_t custom = AddControlSquare(2000, 1000, 259, 5);
  // Copies, not references: the loop puts them back before each case so that damage does not add
  // up. Only this linedef and its front sidedef are restored, so a case that damages another
  // record needs its own repair.
  const LINEDEF plain = map->linedefs[control];
  const SIDEDEF plainFront = map->sidedefs[plain.s1];
  struct Case {
    const char* what;
    void (*damage)(MAP&, int32_t);
    bool isFOF;
  };
  const Case cases[] = {
      {"intact", [](MAP&, int32_t) {}, true},
      {"special not a FOF type", [](MAP& m, int32_t l) { m.linedefs[l].effect = 101; }, false},
      {"no front sidedef", [](MAP& m, int32_t l) { m.linedefs[l].s1 = kNoSidedef; }, false},
      {"front sidedef past the end", [](MAP& m, int32_t l) { m.linedefs[l].s1 = 999; }, false},
      {"front sector past the end", [](MAP& m, int32_t l) { m.sidedefs[m.linedefs[l].s1].sector = 50; },
       false},
      {"front sector none", [](MAP& m, int32_t l) { m.sidedefs[m.linedefs[l].s1].sector = -1; }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    map->linedefs[control] = plain;
    map->sidedefs[plain.s1] = plainFront;
    c.damage(*map, control);
    FOFINFO r;
    EXPECT_EQ(GetFOFProperties(*map, control, config, &r), c.isFOF);
    EXPECT_EQ(IsFOFLinedef(*map, control, config.specials), c.isFOF);
  }
  EXPECT_FALSE(IsFOFLinedef(*map, -1, config.specials));
  EXPECT_FALSE(IsFOFLinedef(*map, map->iLinedefs, config.specials));
  EXPECT_FALSE(IsFOFLinedef(*map, control, nullptr));
  // A custom type keeps its flags at the back: without a back sidedef it is no FOF.
  EXPECT_FALSE(IsFOFLinedef(*map, custom, config.specials));
  test::AddBackSide(*map, custom, test::FrontSector(*map, custom));
  EXPECT_TRUE(IsFOFLinedef(*map, custom, config.specials));
}

TEST_F(FofTest, RecordsComeFromTheControlObjects) {
  const int32_t opaque = AddControlSquare(1000, 1000, 100, 5);
  const int32_t glass = AddControlSquare(2000, 1000, 102, 5);
  const int32_t custom = AddControlSquare(3000, 1000, 259, 5, true);
  const int32_t other = AddControlSquare(4000, 1000, 100, 6);
  SIDEDEF& glassFront = map->sidedefs[map->linedefs[glass].s1];
  PutFieldName(glassFront.upper, "#100");
  PutFieldName(glassFront.middle, "GLASS");
  PutFieldName(map->sidedefs[map->linedefs[custom].s2].upper, "1A");
  // A "#" alpha on a type without FF_TRANSLUCENT marks the FOF but gives no alpha.
  PutFieldName(map->sidedefs[map->linedefs[opaque].s1].upper, "#050");

  FOFLIST list;
  // The return value is the number of records added, and they arrive in linedef order, which the
  // checks below rely on. The square tagged 6 must be left out.
  EXPECT_EQ(AddFOFsToListByTag(*map, 5, list, config), 3);
  ASSERT_EQ(list.size(), 3u);
  auto it = list.begin();
  EXPECT_EQ(it->controlLinedef, opaque);
  EXPECT_EQ(it->flags, 415u);
  EXPECT_EQ(it->marks, FOFM_TRANSLUCENT);
  EXPECT_EQ(it->alpha, 128);
  ++it;
  EXPECT_EQ(it->controlLinedef, glass);
  EXPECT_EQ(it->controlSector, test::FrontSector(*map, glass));
  EXPECT_EQ(it->type, 102);
  // The solid lies between the control sector's floor and ceiling: floor height and floor flat
  // become the bottom, ceiling height and ceiling flat the top.
  EXPECT_EQ(it->bottomHeight, 16);
  EXPECT_EQ(it->topHeight, 96);
  EXPECT_STREQ(it->bottomFlat, "FLAT1");
  EXPECT_STREQ(it->topFlat, "FLAT2");
  EXPECT_STREQ(it->sideTexture, "GLASS");
  EXPECT_EQ(it->brightness, 160);
  EXPECT_EQ(it->marks, FOFM_TRANSLUCENT);
  EXPECT_EQ(it->alpha, 100);
  EXPECT_EQ(it->colourmapLinedef, -1);
  ++it;
  EXPECT_EQ(it->controlLinedef, custom);
  // Taken from the text on the back side, not from the 415 configured for type 259.
  EXPECT_EQ(it->flags, 0x1Au);
  EXPECT_EQ(it->marks, 0);
  (void)other;
}

TEST_F(FofTest, ColourmapsAreFoundByTheControlSectorsTagButNeverByTagZero) {
  const int32_t control = AddControlSquare(1000, 1000, 100, 5);
  const int32_t controlSector = test::FrontSector(*map, control);
  const int32_t first = AddControlSquare(2000, 1000, 606, 7);
  const int32_t second = AddControlSquare(3000, 1000, 606, 7);
  PutFieldName(map->sidedefs[map->linedefs[first].s1].upper, "#00FF00A");
  PutFieldName(map->sidedefs[map->linedefs[second].s1].upper, "#FF80009");

  FOFINFO r;
  ASSERT_TRUE(GetFOFProperties(*map, control, config, &r));
  EXPECT_EQ(r.colourmapLinedef, -1) << "the control sector is untagged";
  // Untagged colourmap linedefs belong to nobody either.
  map->linedefs[first].tag = map->linedefs[second].tag = 0;
  // Linedefs and control sector now both have tag 0, so a plain comparison would match them; zero
  // has to be ruled out explicitly.
  ASSERT_TRUE(GetFOFProperties(*map, control, config, &r));
  EXPECT_EQ(r.colourmapLinedef, -1);
  EXPECT_EQ(r.marks & FOFM_COLOURMAP, 0);

  map->linedefs[first].tag = map->linedefs[second].tag = 7;
  map->sectors[controlSector].tag = 7;
  ASSERT_TRUE(GetFOFProperties(*map, control, config, &r));
  EXPECT_EQ(r.colourmapLinedef, second) << "the last one wins";
  EXPECT_EQ(r.marks & FOFM_COLOURMAP, FOFM_COLOURMAP);
  EXPECT_EQ(r.colourmapColour, 0x0080FFu);
  EXPECT_EQ(r.colourmapAlpha, 35u);
  // A colourmap linedef without a front sidedef is passed over.
  map->linedefs[second].s1 = 999;
  ASSERT_TRUE(GetFOFProperties(*map, control, config, &r));
  EXPECT_EQ(r.colourmapLinedef, first);
  EXPECT_EQ(r.colourmapColour, 0x00FF00u);
}

TEST_F(FofTest, NewFOFsTakeTheDefaultsAndStayWithinSixteenBits) {
  // The bottom is the floor plus 128 and the top another 128 above, each held to 32767. For floor
  // 32600 that is 32728 and 32856; stored in 16 bits without the limit, the latter would wrap to
  // -32680. At floor 32767 the two meet and the record has no thickness.
  const struct {
    int32_t floor;
    int16_t bottom, top;
  } cases[] = {{0, 128, 256}, {-64, 64, 192}, {32600, 32728, 32767}, {32767, 32767, 32767}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.floor);
    FOFLIST list;
    FOFINFO& r = AddNewDefaultFOFToList(list, game.get(), options.get(), c.floor, 200);
    EXPECT_EQ(r.bottomHeight, c.bottom);
    EXPECT_EQ(r.topHeight, c.top);
    EXPECT_EQ(r.type, 100);
    EXPECT_EQ(r.flags, 415u);
    EXPECT_EQ(r.brightness, 200);
    EXPECT_EQ(r.alpha, 128);
    EXPECT_EQ(r.controlLinedef, -1);
    EXPECT_EQ(r.colourmapLinedef, -1);
    EXPECT_STREQ(r.sideTexture, "MIDTX");
    EXPECT_STREQ(r.bottomFlat, "DFLOOR");
    EXPECT_STREQ(r.topFlat, "DCEIL");
  }
}

TEST_F(FofTest, ListNodesStayPutWhileOthersComeAndGo) {
  FOFLIST list;
  FOFINFO* first = &AddNodeToFOFList(list);
  FOFINFO* second = &AddNodeToFOFList(list);
  first->type = 100;
  second->type = 102;
  AddNodeToFOFList(list).type = 150;
  EXPECT_TRUE(RemoveNodeFromFOFList(list, first));
  // The pointer now refers to a node that is gone, so the function may compare its address with
  // those in the list but must not read through it.
  EXPECT_FALSE(RemoveNodeFromFOFList(list, first));
  EXPECT_EQ(second->type, 102);
  EXPECT_EQ(CountFOFsInList(list), 2u);
  EXPECT_FALSE(IsFOFListEmpty(list));
}

TEST_F(FofTest, SelectionFiguresForTheFOFCommands) {
  const int32_t a = test::AddSectorRecord(*map, {.floor = 0, .ceiling = 256, .tag = 3});
  const int32_t b = test::AddSectorRecord(*map, {.floor = 64, .ceiling = 200, .tag = 3});
  const int32_t c = test::AddSectorRecord(*map, {.floor = -8, .ceiling = 128, .tag = 4});
  map->sectors[b].brightness = 255;

  // Index 77 names no sector and is passed over, hence a count of 2. The figures are the tightest
  // over the selection: highest floor of 0 and 64, lowest ceiling of 256 and 200.
  FOFSECTORSUMMARY s = SummariseSectorsForFOFs(*map, test::List({a, b, 77}));
  EXPECT_EQ(s.count, 2);
  EXPECT_EQ(s.highestFloor, 64);
  EXPECT_EQ(s.lowestCeiling, 200);
  EXPECT_EQ(s.highestBrightness, 255);
  EXPECT_TRUE(s.commonTag);
  EXPECT_EQ(s.tag, 3);
  EXPECT_FALSE(SummariseSectorsForFOFs(*map, test::List({a, c})).commonTag);
  EXPECT_EQ(SummariseSectorsForFOFs(*map, test::List({})).count, 0);

  EXPECT_FALSE(TagUsedOutsideSectors(*map, test::List({a, b}), 3));
  EXPECT_TRUE(TagUsedOutsideSectors(*map, test::List({a}), 3));
  EXPECT_TRUE(TagUsedOutsideSectors(*map, test::List({a, b}), 4));
}

// ---------------------------------------------------------------------------------
// Placement.

TEST_F(FofTest, ControlSquaresWalkFromTheCursor) {
  // At one x the squares come at the cursor's height, then 128 below, then 128 above; the fourth
  // moves 128 to the left and begins again. The cursor stays at the middle of the column, which is
  // why its y is 0 throughout.
  const std::vector<Point> centres = {{0, 0}, {0, -128}, {0, 128}, {-128, 0}, {-128, -128}};
  for (const Point& c : centres) {
    SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y));
    int32_t sector = -1, linedef = -1;
    ASSERT_TRUE(CreateControlSector(*map, sector, linedef, placement));
    EXPECT_EQ(test::SectorLoops(*map, sector), test::NormalisedLoops({test::Square(c.x - 32, c.y - 32, 64)}));
    // The control linedef is the east side running downwards. A linedef's front is on its right,
    // so here it faces west, into the square.
    EXPECT_EQ(Ends(*map, linedef), (std::vector<int32_t>{c.x + 32, c.y + 32, c.x + 32, c.y - 32}));
    EXPECT_EQ(test::FrontSector(*map, linedef), sector);
    EXPECT_EQ(cursor.x, c.x);
    EXPECT_EQ(cursor.y, 0);
  }
  EXPECT_TRUE(test::MapIsConsistent(*map));
  EXPECT_TRUE(test::SectorsAreConsistent(*map));
}

TEST_F(FofTest, AFullMapLeavesNoRoomAndResetsTheCursor) {
  // The sector spans -32768 to 32767 on both axes, the full range of a coordinate. Its walls are
  // far from the cursor, so it is lying inside a sector that rules the places out.
  test::AddPolygon(*map, test::Square(-32768, -32768, 65535));
  cursor = {-256, 0};
  const test::MapSnapshot before(*map);
  int32_t sector = -1, linedef = -1;
  EXPECT_FALSE(CreateControlSector(*map, sector, linedef, placement));
  EXPECT_EQ(cursor.x, 0);
  EXPECT_EQ(cursor.y, 0);
  EXPECT_TRUE(before.Matches(*map));
}

// The control objects are what the drawing made: a drawing refused for want of room in
// the arrays gives no control sector, rather than whatever record happens to be last.
TEST_F(FofTest, ADrawingThatCannotBeMadeGivesNoControlSector) {
  test::AddPolygon(*map, test::Square(5000, 5000, 64));
  // A square needs four more sidedefs, which would make 65537, more than 16-bit indices can
  // number. Only the count is raised, and before the snapshot, so the comparison expects the
  // raised count. The square added above supplies a last record that could be picked up by
  // mistake.
  map->iSidedefs = 65533;
  const test::MapSnapshot before(*map);
  int32_t sector = -1, linedef = -1;
  EXPECT_FALSE(CreateControlSector(*map, sector, linedef, placement));
  EXPECT_EQ(sector, -1);
  EXPECT_EQ(linedef, -1);
  EXPECT_TRUE(before.Matches(*map));
  FOFINFO r = NewFOF(100);
  EXPECT_FALSE(ApplyFOFToMap(*map, 5, r, config, placement));
  EXPECT_EQ(r.controlLinedef, -1);
}

TEST(FofRoom, RectanglesTouchedByAnythingAreObstructed) {
  struct Case {
    const char* what;
    std::vector<Point> line;  // one linedef, or a lone vertex
    bool unobstructed;
  };
  // The rectangle runs from -32 to 32 both ways and its border belongs to it. The corner case lies
  // on x + y = 64 and so meets just the point (32, 32); the line at x = 33 is the nearest that
  // still passes.
  const Case cases[] = {
      {"nothing near", {{100, 100}, {200, 100}}, true},
      {"one unit beside an edge", {{33, -40}, {33, 40}}, true},
      {"crossing an edge", {{0, 0}, {100, 0}}, false},
      {"along an edge", {{32, -10}, {32, 60}}, false},
      {"through a corner only", {{22, 42}, {42, 22}}, false},
      {"ending on an edge", {{32, 0}, {60, 0}}, false},
      {"wholly inside", {{-5, -5}, {5, 5}}, false},
      {"a lone vertex inside", {{10, 10}}, false},
      {"a lone vertex at a corner", {{-32, -32}}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MapPtr map = test::NewMap();
    std::vector<int32_t> v = test::AddPoints(*map, c.line);
    if (v.size() == 2) test::AddLine(*map, v[0], v[1], -1);
    EXPECT_EQ(IsRectangleUnobstructed(*map, -32, 32, 32, -32), c.unobstructed);
  }
}

// A linedef passing 0.7 units from a corner does not touch the square, but a click at
// that corner would split it (distances are truncated): the square goes elsewhere and
// the linedef stays whole.
TEST_F(FofTest, AControlSquareKeepsClearOfNearbyLinedefs) {
  // This line is x + y = 65, and the corner (32, 32) lies 1/√2, about 0.7, from it, which
  // truncates to 0. The square centred on (0, 0) is therefore given up for the next one, centred
  // on (0, -128).
  std::vector<int32_t> v = test::AddPoints(*map, {{40, 25}, {25, 40}});
  test::AddLine(*map, v[0], v[1], -1);
  ASSERT_TRUE(IsRectangleUnobstructed(*map, -32, 32, 32, -32));
  int32_t sector = -1, linedef = -1;
  ASSERT_TRUE(CreateControlSector(*map, sector, linedef, placement));
  EXPECT_EQ(test::SectorLoops(*map, sector), test::NormalisedLoops({test::Square(-32, -160, 64)}));
  EXPECT_EQ(Ends(*map, 0), (std::vector<int32_t>{40, 25, 25, 40}));
  EXPECT_EQ(map->iLinedefs, 5);
}

TEST_F(FofTest, InteriorRectanglesLieInFrontOfTheirLinedef) {
  // One linedef per direction from (0, 0); the square is centred 32 units to its right.
  const struct {
    Point to;
    Point centre;
  } cases[] = {{{100, 0}, {50, -32}},   {{0, 100}, {32, 50}},   {{-100, 0}, {-50, 32}},
               {{0, -100}, {-32, -50}}, {{100, 100}, {50, 18}}, {{-100, -100}, {-50, -18}},
               {{100, -50}, {50, -57}}, {{-50, 100}, {7, 50}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.to.x) + "," + std::to_string(c.to.y));
    MapPtr m = test::NewMap();
    std::vector<int32_t> v = test::AddPoints(*m, {{0, 0}, c.to});
    const int32_t l = test::AddLine(*m, v[0], v[1], -1);
    const MAPRECT r = GetInteriorControlSecRect(*m, l);
    EXPECT_EQ(r.left, c.centre.x - 16);
    EXPECT_EQ(r.right, c.centre.x + 16);
    EXPECT_EQ(r.bottom, c.centre.y - 16);
    EXPECT_EQ(r.top, c.centre.y + 16);
    // The centre lies in front (to the right) of the linedef.
    EXPECT_LT(side_of_lineii(0, 0, c.to.x, c.to.y, c.centre.x, c.centre.y), 0);
  }
}

// ---------------------------------------------------------------------------------
// Writing.

TEST_F(FofTest, ANewFOFGetsAControlSquareTaggedForItsSectors) {
  FOFINFO r = NewFOF(100);
  r.topHeight = 200;
  r.bottomHeight = 50;
  r.brightness = 96;
  ASSERT_TRUE(ApplyFOFToMap(*map, 9, r, config, placement));
  ASSERT_EQ(map->iSectors, 1);
  EXPECT_EQ(r.controlSector, 0);
  EXPECT_EQ(Ends(*map, r.controlLinedef), (std::vector<int32_t>{32, 32, 32, -32}));
  const LINEDEF& l = map->linedefs[r.controlLinedef];
  EXPECT_EQ(l.effect, 100);
  EXPECT_EQ(l.tag, 9);
  const SECTOR& s = map->sectors[r.controlSector];
  EXPECT_EQ(s.hceiling, 200);
  EXPECT_EQ(s.hfloor, 50);
  EXPECT_EQ(s.brightness, 96);
  EXPECT_EQ(FieldName(s.tceiling), "DCEIL");
  EXPECT_EQ(FieldName(map->sidedefs[l.s1].middle), "MIDTX");
  EXPECT_TRUE(test::MapIsConsistent(*map));

  // Read back, the record is the same.
  FOFLIST back;
  ASSERT_EQ(AddFOFsToListByTag(*map, 9, back, config), 1);
  EXPECT_EQ(test::DescribeFof(back.front()), test::DescribeFof(r));
}

TEST_F(FofTest, TwoSidedTypesGetAnInteriorSquare) {
  for (const uint16_t type : {259, 150, 190}) {
    SCOPED_TRACE(type);
    map = test::NewMap();
    cursor = {};
    FOFINFO r = NewFOF(type);
    // Only the custom type stores flags in the map. The other two read theirs from the
    // configuration, so a changed value would not survive the comparison after reading back.
    if (type == 259) r.flags = 0x1A;
    r.topHeight = 300;
    r.bottomHeight = 100;
    ASSERT_TRUE(ApplyFOFToMap(*map, 4, r, config, placement));
    ASSERT_EQ(map->iSectors, 2);
    const int32_t outer = test::BackSector(*map, r.controlLinedef);
    EXPECT_EQ(test::FrontSector(*map, r.controlLinedef), r.controlSector);
    EXPECT_NE(outer, r.controlSector);
    // The outer square's east side has its midpoint at (32, 0); 32 units to its right is (0, 0),
    // and 16 each way gives this square. Its control linedef is the west side running upwards, so
    // the front faces the inner sector and the back the outer one.
    EXPECT_EQ(test::SectorLoops(*map, r.controlSector), test::NormalisedLoops({test::Square(-16, -16, 32)}));
    EXPECT_EQ(Ends(*map, r.controlLinedef), (std::vector<int32_t>{-16, -16, -16, 16}));
    EXPECT_EQ(map->sectors[outer].hceiling, 300);
    EXPECT_EQ(map->sectors[outer].hfloor, 100);
    if (type == 259) {
      EXPECT_EQ(FieldName(map->sidedefs[map->linedefs[r.controlLinedef].s2].upper), "1A");
    }
    EXPECT_TRUE(test::MapIsConsistent(*map));
    EXPECT_TRUE(test::SectorsAreConsistent(*map));
    FOFLIST back;
    ASSERT_EQ(AddFOFsToListByTag(*map, 4, back, config), 1);
    EXPECT_EQ(test::DescribeFof(back.front()), test::DescribeFof(r));
  }
}

TEST_F(FofTest, ACustomFOFOnAOneSidedControlLinedefGetsAnInteriorSquareInFrontOfIt) {
  const int32_t old = AddControlSquare(1000, 1000, 100, 5);
  const int32_t oldSector = test::FrontSector(*map, old);
  FOFINFO r;
  ASSERT_TRUE(GetFOFProperties(*map, old, config, &r));
  r.type = 259;
  r.flags = 0x1A;
  ASSERT_TRUE(ApplyFOFToMap(*map, 5, r, config, placement));
  // The old linedef must give up special and tag, or tag 5 would yield two records: the old type
  // and the custom one.
  EXPECT_EQ(map->linedefs[old].effect, 0);
  EXPECT_EQ(map->linedefs[old].tag, 0);
  EXPECT_EQ(test::BackSector(*map, r.controlLinedef), oldSector);
  // The old east side has its midpoint at (1064, 1032); 32 units inwards is (1032, 1032), and less
  // 16 gives the corner 1016.
  EXPECT_EQ(test::SectorLoops(*map, r.controlSector), test::NormalisedLoops({test::Square(1016, 1016, 32)}));
  EXPECT_EQ(FieldName(map->sidedefs[map->linedefs[r.controlLinedef].s2].upper), "1A");
  EXPECT_EQ(map->iSectors, 2) << "no square placed elsewhere";
}

TEST_F(FofTest, TranslucencyIsWrittenOnlyForTranslucentFlags) {
  const int32_t control = AddControlSquare(1000, 1000, 102, 5);
  const char(&upper)[8] = map->sidedefs[map->linedefs[control].s1].upper;
  FOFINFO r;
  ASSERT_TRUE(GetFOFProperties(*map, control, config, &r));
  ASSERT_EQ(r.marks, 0);

  r.marks = FOFM_TRANSLUCENT;
  r.alpha = 128;
  ASSERT_TRUE(ApplyFOFToMap(*map, 5, r, config, placement));
  EXPECT_EQ(FieldName(upper), "#128");
  // Clearing FF_TRANSLUCENT from the flags leaves the texture alone...
  r.flags &= ~kTranslucent;
  // The mark is still set and the alpha is new, so a write that ignored the flags would show up as
  // "#040".
  r.alpha = 40;
  ASSERT_TRUE(ApplyFOFToMap(*map, 5, r, config, placement));
  EXPECT_EQ(FieldName(upper), "#128");
  // ...clearing only the mark writes "-".
  r.flags |= kTranslucent;
  r.marks = 0;
  ASSERT_TRUE(ApplyFOFToMap(*map, 5, r, config, placement));
  EXPECT_EQ(FieldName(upper), "-");
}

TEST_F(FofTest, AColourmapGetsASquareAndATagOfItsOwn) {
  AddControlSquare(-2000, -2000, 0, 1);  // tag 1 in use elsewhere
  FOFINFO r = NewFOF(100);
  r.marks = FOFM_COLOURMAP;
  r.colourmapColour = 0x0080FF;  // red 255, green 128, blue 0
  r.colourmapAlpha = 35;
  ASSERT_TRUE(ApplyFOFToMap(*map, 5, r, config, placement));
  ASSERT_GE(r.colourmapLinedef, 0);
  // This reference is read again after the second ApplyFOFToMap below, so it relies on the map's
  // linedef array staying where it is.
  const LINEDEF& c = map->linedefs[r.colourmapLinedef];
  EXPECT_EQ(FieldName(map->sidedefs[c.s1].upper), "#FF80009");
  EXPECT_EQ(c.effect, 606);
  EXPECT_EQ(c.tag, map->sectors[r.controlSector].tag);
  EXPECT_NE(c.tag, 0);
  EXPECT_NE(c.tag, 1);
  EXPECT_NE(c.tag, 5);
  // Sector 0 is the square added at the start and sector 1 the FOF's control square, which leaves
  // 2 for the colourmap.
  EXPECT_EQ(test::FrontSector(*map, r.colourmapLinedef), 2) << "a second control square";
  FOFLIST back;
  ASSERT_EQ(AddFOFsToListByTag(*map, 5, back, config), 1);
  EXPECT_EQ(test::DescribeFof(back.front()), test::DescribeFof(r));

  // Dropping the colourmap detaches its linedef.
  r.marks = 0;
  ASSERT_TRUE(ApplyFOFToMap(*map, 5, r, config, placement));
  EXPECT_EQ(c.effect, 0);
  EXPECT_EQ(c.tag, 0);
  EXPECT_EQ(r.colourmapLinedef, -1);
}

TEST_F(FofTest, ADeletedFOFOnlyLosesItsSpecialAndTag) {
  const int32_t keep = AddControlSquare(1000, 1000, 100, 5);
  const int32_t gone = AddControlSquare(2000, 1000, 102, 5);
  FOFLIST list;
  ASSERT_EQ(AddFOFsToListByTag(*map, 5, list, config), 2);
  list.back().marks |= FOFM_DELETE;
  const int32_t sectors = map->iSectors;
  ASSERT_TRUE(ApplyFOFListToMap(*map, 5, list, config, placement));
  EXPECT_EQ(map->linedefs[gone].effect, 0);
  EXPECT_EQ(map->linedefs[gone].tag, 0);
  EXPECT_EQ(map->linedefs[keep].effect, 100);
  EXPECT_EQ(map->iSectors, sectors);
  EXPECT_EQ(list.back().marks & FOFM_DELETE, 0);
}

TEST_F(FofTest, AListStopsAtTheFirstFOFWithoutRoom) {
  test::AddPolygon(*map, test::Square(-32768, -32768, 65535));
  FOFLIST list;
  AddNodeToFOFList(list) = NewFOF(100);
  AddNodeToFOFList(list) = NewFOF(102);
  EXPECT_FALSE(ApplyFOFListToMap(*map, 5, list, config, placement));
  EXPECT_EQ(list.front().controlLinedef, -1);
  // Still just the surrounding sector: neither the first record nor the one after it left a square
  // behind.
  EXPECT_EQ(map->iSectors, 1);
}

// A record's indices may be stale (the map changed under a dialog): one that no longer
// names a usable control linedef gets a new square instead of writing through it.
TEST_F(FofTest, StaleControlIndicesGetNewControlObjects) {
  // The indices cover past the end, negative, and too large for 16 bits: 70000 cut down to 16 bits
  // would be 4464. Where a stale colourmap index is given the mark is set too, so a new colourmap
  // linedef has to be made as well.
  const struct {
    int32_t linedef;
    int32_t colourmap;
  } cases[] = {{999, -1}, {-5, 999}, {70000, 12345}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.linedef);
    map = test::NewMap();
    cursor = {};
    FOFINFO r = NewFOF(100);
    r.controlLinedef = c.linedef;
    r.controlSector = 3;
    r.colourmapLinedef = c.colourmap;
    r.marks = c.colourmap >= 0 ? FOFM_COLOURMAP : 0;
    ASSERT_TRUE(ApplyFOFToMap(*map, 5, r, config, placement));
    // On an empty map sector 0 means that the FOF's square is made before the colourmap's, and
    // that the stale 3 was replaced.
    EXPECT_EQ(r.controlSector, 0);
    EXPECT_EQ(r.colourmapLinedef >= 0, c.colourmap >= 0);
    EXPECT_TRUE(test::MapIsConsistent(*map));
  }
}

}  // namespace
}  // namespace tessaly
