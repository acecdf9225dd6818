/*
 * Checks how maps, stored as runs of lumps in a WAD, are recognised, loaded, written back, deleted
 * and renamed. The helpers build raw lump bytes in the Doom disk layout, MakeWad puts them into a
 * WAD in memory, and the tests load that with MapLoad and compare counts, fields or the bytes
 * UpdateMapToWadStructure writes. Many start from SquareMap and replace one lump to create the
 * case they need. MLF_ALLLUMPS keeps records as stored, while MLF_EDIT also splits shared sidedefs
 * and drops unused vertices and zero-length linedefs, so expected counts depend on the flags. The
 * last test uses the Freedoom WADs.
 */
#include "wad/map.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/mapload.h"
#include "foundation/config.h"
#include "foundation/text.h"
#include "support/fixtures.h"
#include "wad/wad.h"

using namespace tessaly;
using namespace tessaly::test;

namespace {

using Bytes = std::vector<uint8_t>;
using Lumps = std::vector<std::pair<std::string, Bytes>>;

// Each vertex takes four bytes, x then y, as little-endian 16-bit values. Negative coordinates are
// stored in two's complement.
Bytes Vertices(std::initializer_list<std::pair<int, int>> points) {
  Bytes out;
  for (auto [x, y] : points) {
    PutLE16(out, x);
    PutLE16(out, y);
  }
  return out;
}

// The side fields are sidedef numbers. 0xFFFF means no sidedef, so a line given with three values
// is one-sided.
struct Line {
  int v1, v2, s1, s2 = 0xFFFF;
};
// Builds 14-byte records: two vertices, flags, type, tag, then front and back sidedef. Flags are
// fixed at 1, type and tag at 0, since the tests vary only the references.
Bytes Linedefs(std::initializer_list<Line> lines) {
  Bytes out;
  for (const Line& l : lines)
    for (int field : {l.v1, l.v2, 1, 0, 0, l.s1, l.s2}) PutLE16(out, field);
  return out;
}

// Builds 30-byte records: two offsets, the upper, lower and middle texture names, and the sector
// number. A sector of -1 is stored as 0xFFFF, which means no sector.
Bytes Sidedefs(std::initializer_list<int> sectors) {
  Bytes out;
  for (int sector : sectors) {
    PutLE16(out, 0);
    PutLE16(out, 0);
    for (const char* tex : {"-", "-", "STARTAN3"}) {
      // Names on disk are eight bytes padded with zeros. STARTAN3 fills all eight and leaves no
      // terminator, so strlen bytes are copied and then the whole array is appended.
      char name[8] = {};
      std::memcpy(name, tex, std::strlen(tex));
      out.insert(out.end(), name, name + 8);
    }
    PutLE16(out, sector);
  }
  return out;
}

// `count` blank sidedefs (no textures, zero offsets) that name no sector.
Bytes SidedefsWithoutSector(size_t count) {
  Bytes out(count * kSidedefDiskSize, 0);
  // Bytes 28 and 29 are the sector number at the end of the 30-byte record. Setting both to 0xFF
  // gives 0xFFFF, so these sidedefs load whatever sectors the map has.
  for (size_t i = 0; i < count; ++i) out[i * kSidedefDiskSize + 28] = out[i * kSidedefDiskSize + 29] = 0xFF;
  return out;
}

// Builds 26-byte records with floor 0, ceiling 128 and brightness 160. The last field, the tag, is
// the sector's own index, which keeps the records distinct.
Bytes Sectors(int count) {
  Bytes out;
  for (int i = 0; i < count; ++i) {
    PutLE16(out, 0);
    PutLE16(out, 128);
    for (const char* flat : {"FLOOR4_8", "CEIL3_5"}) {
      char name[8] = {};
      std::memcpy(name, flat, std::strlen(flat));
      out.insert(out.end(), name, name + 8);
    }
    for (int field : {160, 0, i}) PutLE16(out, field);
  }
  return out;
}

// Builds 10-byte records: x, y, angle, type and flags. Only the type varies, and it is written as
// a full 16-bit value so that its upper four bits can be tested.
Bytes Things(std::initializer_list<int> types) {
  Bytes out;
  for (int type : types)
    for (int field : {32, 64, 90, type, 7}) PutLE16(out, field);
  return out;
}

// A square room: four vertices, four one-sided linedefs, one sector, one thing.
Lumps SquareMap(const std::string& name = "MAP01") {
  return {{name, {}},
          {"THINGS", Things({1})},
          {"LINEDEFS", Linedefs({{0, 1, 0}, {1, 2, 1}, {2, 3, 2}, {3, 0, 3}})},
          {"SIDEDEFS", Sidedefs({0, 0, 0, 0})},
          {"VERTEXES", Vertices({{0, 0}, {0, 64}, {64, 64}, {64, 0}})},
          {"SECTORS", Sectors(1)}};
}

// The -1 position appends each lump, so the directory has the same order as the list. That order
// matters because a map's lumps are found by searching on from its marker.
WadPtr MakeWad(const Lumps& lumps) {
  WadPtr wad = CreateWad();
  for (const auto& [name, data] : lumps)
    SetLump(wad.get(), CreateLump(wad.get(), name, -1), data.data(), data.size());
  return wad;
}

// The data is moved into the matching lump, so the name should occur once in the list. A name that
// is not there leaves the list as it was.
Lumps& Replace(Lumps& lumps, const std::string& name, Bytes data) {
  for (auto& lump : lumps)
    if (lump.first == name) lump.second = std::move(data);
  return lumps;
}

// Takes the list by value, so the caller's copy keeps the lump and can serve for further cases.
Lumps Without(Lumps lumps, const std::string& name) {
  std::erase_if(lumps, [&](const auto& lump) { return lump.first == name; });
  return lumps;
}

Lumps Contents(const WAD* wad) {
  Lumps out;
  // value() throws if a lump cannot be read, which fails the test instead of comparing incomplete
  // contents.
  for (int32_t i = 0; i < GetLumpCount(wad); ++i)
    out.emplace_back(GetLumpNameString(wad, i), ReadLump(wad, i).value());
  return out;
}

std::vector<std::string> Names(const WAD* wad) {
  std::vector<std::string> out;
  for (int32_t i = 0; i < GetLumpCount(wad); ++i) out.push_back(GetLumpNameString(wad, i));
  return out;
}

// The nybble key is added only when wanted, so the other case tests a configuration in which it is
// absent, not one in which it is 0.
ConfigPtr GameConfig(bool nybble, const std::vector<std::u16string>& mapLumps) {
  ConfigPtr config = MapLumpNamesConfig(mapLumps);
  if (nybble) ConfigSetInteger(config.get(), u"thingeffectnybble", 1);
  return config;
}

// The Doom lumps and the scripts of a map in the newer format.
ConfigPtr DoomConfig(bool nybble = false) {
  std::vector<std::u16string> lumps = kDoomMapLumps;
  lumps.push_back(u"BEHAVIOR");
  return GameConfig(nybble, lumps);
}

}  // namespace

// After MAP come either two digits or an upper-case letter followed by a digit or upper-case
// letter; the other form is E, digit, M, digit. Nothing may follow, so MAP011 and E1M10 are not
// map names.
TEST(MapLumpnames, MatchOnlyWholeMapNames) {
  struct Case {
    const char* name;
    bool isMap;
  } cases[] = {{"MAP01", true},  {"MAP00", true}, {"MAPA0", true},   {"MAPZZ", true},
               {"MAPB7", true},  {"E1M1", true},  {"E9M9", true},    {"map01", false},
               {"MAPa1", false}, {"MAP1", false}, {"MAP011", false}, {"MAPINFO", false},
               {"E1M10", false}, {"EXMY", false}, {"", false},       {"THINGS", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(IsMapLumpnameA(c.name), c.isMap);
    EXPECT_EQ(IsMapLumpnameW(AnsiToU16(c.name)), c.isMap);
  }
  // Only eight characters reach the comparison.
  EXPECT_FALSE(IsMapLumpnameW(u"MAP01XYZW"));
}

// Two digits give their decimal value. From MAPA0 on, the number is 100 + 36 * letter + last
// character, with A as 0 for the letter, and 0-9 then A-Z as 0 to 35 for the last character: MAPB0
// is 100 + 36 = 136, and MAPZZ is 100 + 25 * 36 + 35 = 1035. Failures are negative: -1 without the
// MAP prefix, -2 for a digit not followed by a digit, -3 for any other bad ending. Characters
// after the fifth are ignored.
TEST(MapLumpnames, NumbersFollowTheNamingRule) {
  struct Case {
    const char* name;
    int number;
  } cases[] = {{"MAP01", 1},   {"MAP00", 0},    {"MAP99", 99}, {"MAPA0", 100}, {"MAPAZ", 135},
               {"MAPB0", 136}, {"MAPZZ", 1035}, {"MAP1A", -2}, {"MAP1", -2},   {"MAPa1", -3},
               {"MAPAa", -3},  {"MAP", -3},     {"E1M1", -1},  {"map01", -1},  {"MAP01XYZ", 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(MapNumberFromLumpname(c.name), c.number);
  }
}

TEST(MapLumpnames, NameFromNumberInvertsNumberFromName) {
  // Holds the five characters of a name and the terminator.
  char buffer[6];
  // Starts at 1 because the two functions differ at 0: MAP00 reads as 0, but 0 is refused when a
  // name is made.
  for (int number = 1; number <= 1035; ++number) {
    ASSERT_EQ(MapLumpnameFromNumber(number, buffer), 0) << number;
    ASSERT_EQ(MapNumberFromLumpname(buffer), number) << buffer;
  }
  // The result is 1 for a number below the range and 2 for one above it. On both failures the
  // buffer holds just the prefix, which is a terminated string but no map name.
  struct Case {
    int number, result;
    const char* name;
  } cases[] = {{1, 0, "MAP01"}, {10, 0, "MAP10"}, {100, 0, "MAPA0"}, {1035, 0, "MAPZZ"},
               {0, 1, "MAP"},   {-5, 1, "MAP"},   {1036, 2, "MAP"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.number);
    EXPECT_EQ(MapLumpnameFromNumber(c.number, buffer), c.result);
    EXPECT_STREQ(buffer, c.name);
  }
}

TEST(MapLumpnames, FirstFreeNameSkipsTakenOnes) {
  char buffer[6];
  // The gap at 3 shows that the first unused number is taken, not the one after the highest in
  // use.
  WadPtr wad = MakeWad({{"MAP01", {}}, {"MAP02", {}}, {"MAP04", {}}});
  EXPECT_EQ(GetFirstFreeMapLumpname(wad.get(), buffer), 0);
  EXPECT_STREQ(buffer, "MAP03");

  // With all 1035 names in use there is nothing to return, which is reported as 1.
  WadPtr full = CreateWad();
  for (int number = 1; number <= 1035; ++number) {
    MapLumpnameFromNumber(number, buffer);
    CreateLump(full.get(), buffer, -1);
  }
  EXPECT_EQ(GetFirstFreeMapLumpname(full.get(), buffer), 1);
}

TEST(MapLumpnames, IterationListsMapMarkersInDirectoryOrder) {
  WadPtr wad = MakeWad({{"MAP02", {}}, {"THINGS", {}}, {"E1M1", {}}, {"MAPINFO", {}}, {"MAP01", {}}});
  std::vector<std::u16string> seen;
  IterateMapLumpNames(wad.get(), [&](const std::u16string& name) { seen.push_back(name); });
  // MAP02 stays ahead of MAP01: names are neither sorted nor grouped by their form. THINGS and
  // MAPINFO are passed over because they are not map names.
  EXPECT_EQ(seen, (std::vector<std::u16string>{u"MAP02", u"E1M1", u"MAP01"}));
}

TEST(MapLoad, FailureCodes) {
  Lumps square = SquareMap();
  Lumps badSector = square, badVertex = square, badSidedef = square;
  // Each of these has one reference just past the end: sector 1 where only sector 0 exists, vertex
  // 4 of four, and sidedef 4 of four.
  Replace(badSector, "SIDEDEFS", Sidedefs({0, 0, 0, 1}));
  Replace(badVertex, "LINEDEFS", Linedefs({{0, 1, 0}, {1, 2, 1}, {2, 3, 2}, {3, 4, 3}}));
  Replace(badSidedef, "LINEDEFS", Linedefs({{0, 1, 0}, {1, 2, 1}, {2, 3, 2}, {3, 0, 3, 4}}));
  Lumps tooManySectors = square, tooManySidedefs = square, tooManyRecords = square;
  // The large lumps are zero-filled. Their sidedefs name sector 0, which exists, so only the
  // record count can make the load fail.
  Replace(tooManySectors, "SECTORS", Bytes(32769 * kSectorDiskSize));
  // 0x10000 sidedefs would include number 0xFFFF, which a linedef reads as no sidedef. The largest
  // usable count is therefore 0xFFFF, with 0xFFFE as the last number.
  Replace(tooManySidedefs, "SIDEDEFS", Bytes(0x10000 * kSidedefDiskSize));
  Replace(tooManyRecords, "THINGS", Bytes((kMaxMapRecords + 1) * kThingDiskSize));
  Lumps justEnoughSectors = square, justEnoughSidedefs = square;
  Replace(justEnoughSectors, "SECTORS", Bytes(32768 * kSectorDiskSize));
  Replace(justEnoughSidedefs, "SIDEDEFS", Bytes(0xFFFF * kSidedefDiskSize));

  // A reference is checked only when the lump it points into is loaded too, which is why the same
  // damaged map fails with some flags and passes with others. The presence of a lump is checked
  // even if it was not asked for, but its record count is not.
  struct Case {
    const char* what;
    Lumps lumps;
    const char* map;
    unsigned flags;
    int result;
  } cases[] = {
      {"a whole map", square, "MAP01", MLF_ALLLUMPS, MAPLOAD_OK},
      {"no marker", square, "MAP02", MLF_ALLLUMPS, MAPLOAD_NO_MARKER},
      {"marker names compare case-sensitively", square, "map01", MLF_ALLLUMPS, MAPLOAD_NO_MARKER},
      {"missing SECTORS", Without(square, "SECTORS"), "MAP01", MLF_ALLLUMPS, MAPLOAD_MISSING_LUMP},
      {"missing THINGS though only linedefs and vertices are asked for", Without(square, "THINGS"), "MAP01",
       MLF_PREVIEW, MAPLOAD_MISSING_LUMP},
      {"sidedef naming a missing sector", badSector, "MAP01", MLF_ALLLUMPS, MAPLOAD_BAD_REFERENCE},
      {"missing sector when sectors are not loaded", badSector, "MAP01", MLF_SIDEDEFS | MLF_LINEDEFS,
       MAPLOAD_OK},
      {"linedef naming a missing vertex", badVertex, "MAP01", MLF_ALLLUMPS, MAPLOAD_BAD_REFERENCE},
      {"missing vertex in the preview", badVertex, "MAP01", MLF_PREVIEW, MAPLOAD_BAD_REFERENCE},
      {"missing vertex when vertices are not loaded", badVertex, "MAP01", MLF_LINEDEFS, MAPLOAD_OK},
      {"linedef naming a missing sidedef", badSidedef, "MAP01", MLF_ALLLUMPS, MAPLOAD_BAD_REFERENCE},
      {"missing sidedef in the preview", badSidedef, "MAP01", MLF_PREVIEW, MAPLOAD_OK},
      {"more sectors than a sidedef can name", tooManySectors, "MAP01", MLF_ALLLUMPS, MAPLOAD_BAD_REFERENCE},
      {"as many sectors as a sidedef can name", justEnoughSectors, "MAP01", MLF_ALLLUMPS, MAPLOAD_OK},
      {"a sidedef numbered 0xFFFF", tooManySidedefs, "MAP01", MLF_ALLLUMPS, MAPLOAD_BAD_REFERENCE},
      {"sidedefs up to 0xFFFE, as many as a linedef can name", justEnoughSidedefs, "MAP01", MLF_ALLLUMPS,
       MAPLOAD_OK},
      {"more records than the arrays hold", tooManyRecords, "MAP01", MLF_ALLLUMPS, MAPLOAD_TOO_MANY_RECORDS},
      {"too many records in a lump not asked for", tooManyRecords, "MAP01", MLF_PREVIEW, MAPLOAD_OK},
  };
  // One map structure serves all cases, so a load has to work no matter what the previous one,
  // failed or not, left in it.
  MapPtr map = AllocateMapStructure();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WadPtr wad = MakeWad(c.lumps);
    EXPECT_EQ(MapLoad(map.get(), wad.get(), c.map, c.flags), c.result);
  }
  EXPECT_EQ(MapLoad(map.get(), nullptr, "MAP01", MLF_ALLLUMPS), MAPLOAD_NO_WAD);
}

TEST(MapLoad, CopiesDiskFieldsAndLeavesEditorFieldsZero) {
  WadPtr wad = MakeWad(SquareMap());
  MapPtr map = AllocateMapStructure();
  // Puts stale values into two editor-only fields, so the zeros expected below show that the load
  // clears them rather than that the memory happened to be zero.
  map->vertices[2].selected = 1;
  map->things[0].colour = 0xFFFFFF;
  ASSERT_EQ(MapLoad(map.get(), wad.get(), "MAP01", MLF_ALLLUMPS), 0);
  EXPECT_EQ(map->iVertices, 4);
  EXPECT_EQ(map->iLinedefs, 4);
  EXPECT_EQ(map->iSidedefs, 4);
  EXPECT_EQ(map->iSectors, 1);
  EXPECT_EQ(map->iThings, 1);
  EXPECT_EQ(map->vertices[2].x, 64);
  EXPECT_EQ(map->vertices[2].y, 64);
  EXPECT_EQ(map->vertices[2].selected, 0);
  EXPECT_EQ(map->linedefs[3].v1, 3);
  EXPECT_EQ(map->linedefs[3].s2, kNoSidedef);
  EXPECT_EQ(map->linedefs[3].editflags, 0u);
  // The name takes all eight bytes and has no terminator, so the string is built with an explicit
  // length.
  EXPECT_EQ(std::string(map->sidedefs[0].middle, 8), std::string("STARTAN3", 8));
  EXPECT_EQ(map->sectors[0].hceiling, 128);
  EXPECT_EQ(map->sectors[0].brightness, 160);
  EXPECT_EQ(map->things[0].angle, 90);
  EXPECT_EQ(map->things[0].flags, 7);
  EXPECT_EQ(map->things[0].colour, 0u);
}

TEST(MapLoad, PartialRecordAtTheEndIsIgnored) {
  Lumps lumps = SquareMap();
  Bytes fifteen = Linedefs({{0, 1, 0}});
  // Makes the lump 15 bytes long. Records are 14 bytes, so one is whole and the extra byte must
  // not count as a second.
  fifteen.push_back(0xAB);
  Replace(lumps, "LINEDEFS", fifteen);
  WadPtr wad = MakeWad(lumps);
  MapPtr map = AllocateMapStructure();
  ASSERT_EQ(MapLoad(map.get(), wad.get(), "MAP01", MLF_ALLLUMPS), 0);
  EXPECT_EQ(map->iLinedefs, 1);
}

TEST(MapLoad, MissingLumpIsTakenFromTheFollowingMap) {
  Lumps lumps = Without(SquareMap("MAP01"), "SECTORS");
  Lumps second = SquareMap("MAP02");
  // Three sectors instead of one show which map the lump came from. The search for a lump runs on
  // past the next map marker, so MAP01 loads with the SECTORS of MAP02.
  Replace(second, "SECTORS", Sectors(3));
  lumps.insert(lumps.end(), second.begin(), second.end());
  WadPtr wad = MakeWad(lumps);
  MapPtr map = AllocateMapStructure();
  ASSERT_EQ(MapLoad(map.get(), wad.get(), "MAP01", MLF_ALLLUMPS), 0);
  EXPECT_EQ(map->iSectors, 3);
}

TEST(MapLoad, EditingLoadGivesEverySideItsOwnSidedef) {
  // Linedefs 0 and 2 share front sidedef 3; linedef 1 uses sidedef 3 on its back.
  Lumps lumps = SquareMap();
  Replace(lumps, "LINEDEFS", Linedefs({{0, 1, 3}, {1, 2, 1, 3}, {2, 3, 3}, {3, 0, 0}}));
  WadPtr wad = MakeWad(lumps);
  MapPtr map = AllocateMapStructure();

  ASSERT_EQ(MapLoad(map.get(), wad.get(), "MAP01", MLF_ALLLUMPS), 0);
  // This load leaves the sharing as it is; only the editing load below makes copies.
  EXPECT_EQ(map->iSidedefs, 4);

  ASSERT_EQ(MapLoad(map.get(), wad.get(), "MAP01", MLF_EDIT), 0);
  // Sides are handled in linedef order, front before back. Linedef 0 comes first and keeps sidedef
  // 3, the back of linedef 1 gets copy 4 and the front of linedef 2 gets copy 5, so 4 + 2 = 6.
  // Sidedef 2, which no linedef uses, is kept.
  EXPECT_EQ(map->iSidedefs, 6);
  EXPECT_EQ(map->linedefs[0].s1, 3);
  EXPECT_EQ(map->linedefs[1].s1, 1);
  EXPECT_EQ(map->linedefs[1].s2, 4);
  EXPECT_EQ(map->linedefs[2].s1, 5);
  EXPECT_EQ(map->linedefs[3].s1, 0);
  // A copy has to match its source in every byte, so splitting a side does not change how the wall
  // looks.
  EXPECT_EQ(std::memcmp(&map->sidedefs[4], &map->sidedefs[3], sizeof(SIDEDEF)), 0);
  EXPECT_EQ(std::memcmp(&map->sidedefs[5], &map->sidedefs[3], sizeof(SIDEDEF)), 0);
}

TEST(MapLoad, UnsharingStopsWhenNoSidedefNumberIsLeft) {
  // 65534 sidedefs, three linedefs on sidedef 0: one copy fits (numbered 0xFFFE), the
  // third side stays shared.
  Lumps lumps = SquareMap();
  // The existing sidedefs are numbered 0 to 65533. The first copy becomes 65534 (0xFFFE), and the
  // next would be 0xFFFF, which means no sidedef. Running out of numbers is not an error: the load
  // still returns 0.
  Replace(lumps, "SIDEDEFS", SidedefsWithoutSector(65534));
  Replace(lumps, "LINEDEFS", Linedefs({{0, 1, 0}, {1, 2, 0}, {2, 3, 0}}));
  WadPtr wad = MakeWad(lumps);
  MapPtr map = AllocateMapStructure();
  ASSERT_EQ(MapLoad(map.get(), wad.get(), "MAP01", MLF_EDIT), 0);
  EXPECT_EQ(map->iSidedefs, 65535);
  EXPECT_EQ(map->linedefs[1].s1, 0xFFFE);
  EXPECT_EQ(map->linedefs[2].s1, 0);
}

TEST(MapLoad, MapUnsharedUpToTheSidedefLimitStillLoadsAfterSaving) {
  // 65530 sidedefs and ten linedefs on sidedef 0: five copies fit before the count
  // reaches what a linedef can name; the map written back must load again as it was.
  Lumps lumps = SquareMap();
  Replace(lumps, "SIDEDEFS", SidedefsWithoutSector(65530));
  Replace(lumps, "LINEDEFS",
          Linedefs({{0, 1, 0},
                    {1, 2, 0},
                    {2, 3, 0},
                    {3, 0, 0},
                    {0, 2, 0},
                    {1, 3, 0},
                    {1, 0, 0},
                    {2, 1, 0},
                    {3, 2, 0},
                    {0, 3, 0}}));
  WadPtr wad = MakeWad(lumps);
  MapPtr map = AllocateMapStructure();
  ASSERT_EQ(MapLoad(map.get(), wad.get(), "MAP01", MLF_EDIT), MAPLOAD_OK);
  ASSERT_EQ(map->iSidedefs, kMaxAddressableSidedefs);
  // The copies are numbered 65530 to 65534 and go to linedefs 1 to 5. Linedef 6 is the first that
  // finds no number left and stays on sidedef 0.
  EXPECT_EQ(map->linedefs[5].s1, 0xFFFE);
  EXPECT_EQ(map->linedefs[6].s1, 0);

  // The map is written here without a configuration, which the function accepts.
  ASSERT_TRUE(UpdateMapToWadStructure(map.get(), wad.get(), "MAP01", nullptr));
  MapPtr again = AllocateMapStructure();
  ASSERT_EQ(MapLoad(again.get(), wad.get(), "MAP01", MLF_EDIT), MAPLOAD_OK);
  EXPECT_EQ(again->iSidedefs, kMaxAddressableSidedefs);
  for (int32_t i = 0; i < map->iLinedefs; ++i) {
    SCOPED_TRACE(i);
    // Linedefs 0 and 6 to 9 still share sidedef 0 after saving. The second editing load has no
    // room for copies either, so the numbers must stay the same.
    EXPECT_EQ(again->linedefs[i].s1, map->linedefs[i].s1);
  }
}

TEST(MapLoad, MissingFrontSideIsAccepted) {
  Lumps lumps = SquareMap();
  Replace(lumps, "LINEDEFS", Linedefs({{0, 1, 0xFFFF}, {1, 2, 1}, {2, 3, 2}, {3, 0, 3}}));
  WadPtr wad = MakeWad(lumps);
  MapPtr map = AllocateMapStructure();
  ASSERT_EQ(MapLoad(map.get(), wad.get(), "MAP01", MLF_EDIT), 0);
  // The missing side must stay missing: it is not taken for a reference past the end, and no
  // sidedef is made for it. Sidedef 0, now unused, still counts.
  EXPECT_EQ(map->linedefs[0].s1, kNoSidedef);
  EXPECT_EQ(map->iSidedefs, 4);
}

TEST(MapLoad, EditingLoadDropsUnusedVerticesAndZeroLengthLinedefs) {
  // Vertex 4 is unused; linedef 4 runs from vertex 0 to itself.
  Lumps lumps = SquareMap();
  Replace(lumps, "VERTEXES", Vertices({{0, 0}, {0, 64}, {64, 64}, {64, 0}, {500, 500}}));
  Replace(lumps, "LINEDEFS", Linedefs({{0, 1, 0}, {1, 2, 1}, {2, 3, 2}, {3, 0, 3}, {0, 0, 0xFFFF}}));
  WadPtr wad = MakeWad(lumps);
  MapPtr map = AllocateMapStructure();
  // The plain load keeps both extra records, which shows that the editing load below is what
  // removes them.
  ASSERT_EQ(MapLoad(map.get(), wad.get(), "MAP01", MLF_ALLLUMPS), 0);
  EXPECT_EQ(map->iVertices, 5);
  EXPECT_EQ(map->iLinedefs, 5);
  ASSERT_EQ(MapLoad(map.get(), wad.get(), "MAP01", MLF_EDIT), 0);
  EXPECT_EQ(map->iVertices, 4);
  EXPECT_EQ(map->iLinedefs, 4);
}

// The type is split at bit 12: 0x3123 gives parameter 3 and type 0x123, while 0x0042 gives
// parameter 0.
TEST(MapThingNybble, UpperBitsBecomeTheParameterAndGoBackOnWriting) {
  Lumps lumps = SquareMap();
  Replace(lumps, "THINGS", Things({0x3123, 0x0042}));
  WadPtr wad = MakeWad(lumps);
  MapPtr map = AllocateMapStructure();
  ASSERT_EQ(MapLoad(map.get(), wad.get(), "MAP01", MLF_EDIT_THINGNYBBLE), 0);
  EXPECT_EQ(map->things[0].type, 0x123);
  EXPECT_EQ(map->things[0].typeparam, 3);
  EXPECT_EQ(map->things[1].type, 0x42);
  EXPECT_EQ(map->things[1].typeparam, 0);

  ConfigPtr nybble = DoomConfig(true);
  ASSERT_TRUE(UpdateMapToWadStructure(map.get(), wad.get(), "MAP01", nybble.get()));
  EXPECT_EQ(ReadLump(wad.get(), GetLumpIndex(wad.get(), 0, -1, "THINGS")).value(), Things({0x3123, 0x0042}));
  // Writing puts the parameter back into the type for the WAD only. The map in memory must stay
  // split, or further editing would see 0x3123 as the type.
  EXPECT_EQ(map->things[0].type, 0x123);
  EXPECT_EQ(map->things[0].typeparam, 3);

  // Without the nybble in the configuration the parameter is not written.
  ConfigPtr plain = DoomConfig(false);
  ASSERT_TRUE(UpdateMapToWadStructure(map.get(), wad.get(), "MAP01", plain.get()));
  EXPECT_EQ(ReadLump(wad.get(), GetLumpIndex(wad.get(), 0, -1, "THINGS")).value(), Things({0x0123, 0x0042}));

  // Encoding works in place and clears the parameter once it is merged into the type, and decoding
  // reverses that exactly.
  EncodeThingTypeNybble(*map);
  EXPECT_EQ(map->things[0].type, 0x3123);
  EXPECT_EQ(map->things[0].typeparam, 0);
  DecodeThingTypeNybble(*map);
  EXPECT_EQ(map->things[0].type, 0x123);
  EXPECT_EQ(map->things[0].typeparam, 3);
}

TEST(MapWrite, NewMapIsAppendedInLumpOrder) {
  WadPtr source = MakeWad(SquareMap());
  MapPtr map = AllocateMapStructure();
  ASSERT_EQ(MapLoad(map.get(), source.get(), "MAP01", MLF_EDIT), 0);
  WadPtr wad = MakeWad({{"PLAYPAL", {1, 2, 3}}});
  ConfigPtr config = DoomConfig();
  ASSERT_TRUE(UpdateMapToWadStructure(map.get(), wad.get(), "MAP07", config.get()));
  // The new map goes after the existing lump. The node lumps are created as placeholders, but
  // there is no BEHAVIOR: the configuration lists it, yet the map has no old one to keep.
  EXPECT_EQ(Names(wad.get()),
            (std::vector<std::string>{"PLAYPAL", "MAP07", "THINGS", "LINEDEFS", "SIDEDEFS", "VERTEXES",
                                      "SEGS", "SSECTORS", "NODES", "SECTORS", "REJECT", "BLOCKMAP"}));
  const Lumps written = Contents(wad.get());
  const Lumps original = SquareMap();
  EXPECT_EQ(written[1].second, Bytes{});
  // The indices differ because the written list has PLAYPAL in front and the node lumps in
  // between, while SquareMap has only the marker and the five data lumps.
  EXPECT_EQ(written[2].second, original[1].second);  // THINGS
  EXPECT_EQ(written[3].second, original[2].second);  // LINEDEFS
  EXPECT_EQ(written[4].second, original[3].second);  // SIDEDEFS
  EXPECT_EQ(written[5].second, original[4].second);  // VERTEXES
  EXPECT_EQ(written[9].second, original[5].second);  // SECTORS
  // SEGS, SSECTORS, NODES, REJECT and BLOCKMAP are left empty for a node builder to fill.
  for (int node : {6, 7, 8, 10, 11}) EXPECT_TRUE(written[static_cast<size_t>(node)].second.empty()) << node;
}

TEST(MapWrite, ReplacedMapKeepsItsPlaceAndItsOtherListedLumps) {
  // The old E1M1 carries node lumps, a BEHAVIOR lump the editor does not write, and is
  // followed by DEMO1, which "maplumpnames" does not list and so ends the map.
  Lumps lumps = {{"PLAYPAL", {9}}};
  Lumps old = SquareMap("E1M1");
  lumps.insert(lumps.end(), old.begin(), old.end());
  lumps.insert(lumps.end(), {{"SEGS", {1, 1}},
                             {"NODES", {2, 2}},
                             {"BEHAVIOR", {7, 7, 7}},
                             {"DEMO1", {5}},
                             {"E1M2", {}},
                             {"THINGS", {}}});
  WadPtr wad = MakeWad(lumps);
  MapPtr map = AllocateMapStructure();
  ASSERT_EQ(MapLoad(map.get(), wad.get(), "E1M1", MLF_EDIT), 0);
  // Changes the geometry so that the written VERTEXES can be told apart from the old lump.
  map->vertices[0].x = -8;
  ConfigPtr config = DoomConfig();
  ASSERT_TRUE(UpdateMapToWadStructure(map.get(), wad.get(), "E1M1", config.get()));

  EXPECT_EQ(Names(wad.get()),
            (std::vector<std::string>{"PLAYPAL", "E1M1", "THINGS", "LINEDEFS", "SIDEDEFS", "VERTEXES", "SEGS",
                                      "SSECTORS", "NODES", "SECTORS", "REJECT", "BLOCKMAP", "BEHAVIOR",
                                      "DEMO1", "E1M2", "THINGS"}));
  const Lumps written = Contents(wad.get());
  EXPECT_EQ(written[5].second, Vertices({{-8, 0}, {0, 64}, {64, 64}, {64, 0}}));
  // The old SEGS and NODES described the geometry before the change, so their contents are dropped
  // and only the empty lumps remain.
  EXPECT_TRUE(written[6].second.empty());
  EXPECT_TRUE(written[8].second.empty());
  // BEHAVIOR is carried over byte for byte but now stands after the lumps the editor writes. DEMO1
  // and the next map follow untouched.
  EXPECT_EQ(written[12].second, (Bytes{7, 7, 7}));
  EXPECT_EQ(written[13].second, Bytes{5});
}

TEST(MapWrite, WrittenMapLoadsBackUnchanged) {
  Lumps lumps = SquareMap();
  // The back of linedef 1 shares sidedef 0 with linedef 0, so the first load adds a copy, the WAD
  // is written with five sidedefs, and the second load finds nothing left to split.
  Replace(lumps, "LINEDEFS", Linedefs({{0, 1, 0}, {1, 2, 1, 0}, {2, 3, 2}, {3, 0, 3}}));
  WadPtr wad = MakeWad(lumps);
  MapPtr map = AllocateMapStructure();
  ASSERT_EQ(MapLoad(map.get(), wad.get(), "MAP01", MLF_EDIT), 0);
  ConfigPtr config = DoomConfig();
  ASSERT_TRUE(UpdateMapToWadStructure(map.get(), wad.get(), "MAP01", config.get()));
  MapPtr again = AllocateMapStructure();
  ASSERT_EQ(MapLoad(again.get(), wad.get(), "MAP01", MLF_EDIT), 0);
  ASSERT_EQ(again->iSidedefs, 5);
  for (int32_t i = 0; i < map->iSidedefs; ++i)
    EXPECT_EQ(std::memcmp(&again->sidedefs[i], &map->sidedefs[i], sizeof(SIDEDEF)), 0) << i;
  // Compares only the bytes that exist on disk, because LINEDEF also has editor fields that are
  // not written.
  for (int32_t i = 0; i < map->iLinedefs; ++i)
    EXPECT_EQ(std::memcmp(&again->linedefs[i], &map->linedefs[i], kLinedefDiskSize), 0) << i;
}

TEST(MapDelete, RemovesMarkerAndTheListedLumpsAfterIt) {
  Lumps lumps = SquareMap("MAP01");
  lumps.push_back({"MAPINFO", {1}});
  Lumps second = SquareMap("MAP02");
  lumps.insert(lumps.end(), second.begin(), second.end());
  ConfigPtr config = DoomConfig();
  {
    WadPtr wad = MakeWad(lumps);
    EXPECT_EQ(DeleteMap(wad.get(), "MAP01", config.get()), 0);
    EXPECT_EQ(Names(wad.get()).front(), "MAPINFO");
    // The list holds 6 + 1 + 6 = 13 lumps. Deleting MAP01 takes its marker and five data lumps,
    // and MAPINFO ends the run because it is not listed, so 7 remain.
    EXPECT_EQ(GetLumpCount(wad.get()), 7);
    EXPECT_EQ(DeleteMap(wad.get(), "MAP02", config.get()), 0);
    EXPECT_EQ(Names(wad.get()), std::vector<std::string>{"MAPINFO"});
    // A map that is no longer there gives 1 and leaves the WAD alone.
    EXPECT_EQ(DeleteMap(wad.get(), "MAP01", config.get()), 1);
  }
  {
    // A configuration that lists lump names in another letter case still matches them.
    ConfigPtr lower = GameConfig(false, {u"things", u"linedefs", u"sidedefs", u"vertexes", u"sectors"});
    WadPtr wad = MakeWad(lumps);
    EXPECT_EQ(DeleteMap(wad.get(), "MAP01", lower.get()), 0);
    EXPECT_EQ(Names(wad.get()).front(), "MAPINFO");
  }
}

TEST(MapRename, RenamesOnlyTheMarker) {
  WadPtr wad = MakeWad(SquareMap("MAP01"));
  // The results are 2 for a map that is not in the WAD, 1 for a null WAD and 0 for success.
  EXPECT_EQ(RenameMapInWad(wad.get(), "MAP05", "MAP06"), 2);
  EXPECT_EQ(RenameMapInWad(nullptr, "MAP01", "MAP06"), 1);
  EXPECT_EQ(RenameMapInWad(wad.get(), "MAP01", "MAP06"), 0);
  EXPECT_EQ(Names(wad.get()),
            (std::vector<std::string>{"MAP06", "THINGS", "LINEDEFS", "SIDEDEFS", "VERTEXES", "SECTORS"}));
}

TEST(MapRecords, SidedefAndSectorPredicates) {
  Lumps lumps = SquareMap();
  // Sidedefs 0 and 3 face sector 0, sidedefs 1 and 4 face sector 1, and sidedef 2 faces none.
  Replace(lumps, "SIDEDEFS", Sidedefs({0, 1, -1, 0, 1}));
  Replace(lumps, "SECTORS", Sectors(2));
  Replace(lumps, "LINEDEFS", Linedefs({{0, 1, 0}, {1, 2, 1, 2}, {2, 3, 0xFFFF, 4}, {3, 0, 2}}));
  WadPtr wad = MakeWad(lumps);
  MapPtr map = AllocateMapStructure();
  ASSERT_EQ(MapLoad(map.get(), wad.get(), "MAP01", MLF_ALLLUMPS), 0);
  // Either side is enough for a linedef to belong to a sector. Linedef 2 has no front, but its
  // back, sidedef 4, puts it in sector 1. Linedef 3 has only sidedef 2 and so belongs to none.
  // Linedef numbers outside the map, 4 and -1, give false.
  struct Case {
    int linedef, sector;
    bool belongs;
  } cases[] = {{0, 0, true},  {0, 1, false}, {1, 1, true},  {1, 0, false}, {2, 1, true},
               {2, 0, false}, {3, 0, false}, {3, 1, false}, {4, 0, false}, {-1, 0, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "linedef " << c.linedef << " sector " << c.sector);
    EXPECT_EQ(LinedefBelongsToSector(*map, c.linedef, c.sector), c.belongs);
  }
  EXPECT_TRUE(SidedefExists(*map, 0));
  EXPECT_TRUE(SidedefExists(*map, 4));
  EXPECT_FALSE(SidedefExists(*map, 5));
  // 0xFFFF marks a missing side and must not count as an existing sidedef.
  EXPECT_FALSE(SidedefExists(*map, 0xFFFF));
  EXPECT_FALSE(SidedefExists(*map, -1));
}

TEST(MapFreedoom, EveryMapLoadsForEditingAndCountsMatchLumpSizes) {
  for (const char* file : {"freedoom1.wad", "freedoom2.wad"}) {
    SCOPED_TRACE(file);
    WadPtr wad = OpenWad(FreedoomWad(file));
    // Stops the test if the WAD could not be opened, since the calls below need it.
    ASSERT_TRUE(wad);
    MapPtr map = AllocateMapStructure();
    int maps = 0;
    IterateMapLumpNames(wad.get(), [&](const std::u16string& name16) {
      const std::string name = U16ToAnsi(name16);
      SCOPED_TRACE(name);
      ++maps;
      // Inside the lambda a failed ASSERT leaves only this call, so the remaining maps are still
      // checked.
      ASSERT_EQ(MapLoad(map.get(), wad.get(), name, MLF_ALLLUMPS), 0);
      // The lump search starts at this map's marker. Starting at 0 would find the lumps of the
      // first map each time.
      const int32_t marker = GetLumpIndex(wad.get(), 0, -1, name);
      auto records = [&](const char* lump, size_t size) {
        // Integer division ignores a partial record at the end of a lump, just as the loader does.
        return GetLumpLength(wad.get(), GetLumpIndex(wad.get(), marker, -1, lump)) /
               static_cast<int32_t>(size);
      };
      EXPECT_EQ(map->iThings, records("THINGS", kThingDiskSize));
      EXPECT_EQ(map->iLinedefs, records("LINEDEFS", kLinedefDiskSize));
      EXPECT_EQ(map->iSidedefs, records("SIDEDEFS", kSidedefDiskSize));
      EXPECT_EQ(map->iVertices, records("VERTEXES", kVertexDiskSize));
      EXPECT_EQ(map->iSectors, records("SECTORS", kSectorDiskSize));
      const int32_t sidedefs = map->iSidedefs, linedefs = map->iLinedefs, vertices = map->iVertices;
      ASSERT_EQ(MapLoad(map.get(), wad.get(), name, MLF_EDIT), 0);
      // Equal counts mean that these maps have no shared sidedefs and no zero-length linedefs.
      // Vertices do drop, because node builders add some that only segs use and no linedef refers
      // to.
      EXPECT_EQ(map->iSidedefs, sidedefs);
      EXPECT_EQ(map->iLinedefs, linedefs);
      EXPECT_LT(map->iVertices, vertices);
    });
    // Guards against an iteration that finds few or no maps, in which case the checks inside the
    // lambda would pass without testing much.
    EXPECT_GE(maps, 32);
  }
}
