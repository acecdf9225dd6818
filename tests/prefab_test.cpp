// Prefab blocks on tiny maps: what a copy takes, the bytes it writes, the shifts of a
// paste, and the blocks a paste refuses without touching the map.
#include "engine/prefab.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "foundation/bytes.h"
#include "foundation/config.h"
#include "foundation/text.h"
#include "support/map_builder.h"
#include "support/map_check.h"
#include "support/scripted_host.h"
#include "wad/map.h"

namespace tessaly {
namespace {

using Block = std::vector<uint8_t>;

// Header fields by their offsets.
uint32_t Field(const Block& b, size_t at) { return ReadLE32(b.data() + at); }
void SetField(Block& b, size_t at, uint32_t v) { WriteLE32(b.data() + at, v); }

// The counts sit four bytes apart from offset 8. The word at 28, where the sectors start, has no
// name here; the tests read the sector records at 48, right behind the header.
constexpr size_t kSectorCount = 8, kLinedefCount = 12, kSidedefCount = 16, kVertexCount = 20,
                 kThingCount = 24;
constexpr size_t kLinedefsAt = 32, kSidedefsAt = 36, kVerticesAt = 40, kThingsAt = 44;

// Record fields inside the block: linedef i's field at `at`, sidedef i's sector.
size_t LinedefField(const Block& b, uint32_t i, size_t at) { return Field(b, kLinedefsAt) + 24 * i + at; }
// Gives a position to read or write, not the sector number. With sidedefs starting at 180, sidedef
// 3 has its sector at 180 + 90 + 28 = 298, the last two bytes of its 30.
size_t SidedefSector(const Block& b, uint32_t i) { return Field(b, kSidedefsAt) + 30 * i + 28; }
uint16_t Get16(const Block& b, size_t at) { return ReadLE16(b.data() + at); }
void Set16(Block& b, size_t at, uint16_t v) { WriteLE16(b.data() + at, v); }

// Marks the linedefs alone. The vertices, sidedefs and sectors that turn up with them in a block
// were pulled in by the copy.
void SelectLines(MAP& map, const std::vector<int32_t>& lines) {
  for (int32_t l : lines) map.linedefs[l].selected = 1;
}

ConfigPtr ThingTypes() { return ConfigParse(u"3004 { color = 255; arrow = 1; circle = 1; }"); }

// A square room with a thing inside and a second, unselected room beside it.
struct Rooms {
  // Declared first because members are initialized in this order, and both polygons are built into
  // this map.
  MapPtr map = test::NewMap();
  test::Polygon room = test::AddPolygon(*map, test::Square(0, 0, 64), {.floor = 8, .ceiling = 120, .tag = 3});
  test::Polygon other = test::AddPolygon(*map, test::Square(200, 0, 64));
  int32_t thing = -1;
  Rooms() {
    thing = map->iThings++;
    map->things[thing].x = 32;
    map->things[thing].y = 32;
    map->things[thing].type = 3004;
    // As the thing is already selected, a copy from this fixture holds one thing even when a test
    // selects nothing more.
    map->things[thing].selected = 1;
  }
};

TEST(Prefab, ASelectedSquareGoesInWithItsSectorAndTheBytesOfItsLayout) {
  Rooms r;
  SelectLines(*r.map, r.room.linedefs);
  const test::MapSnapshot before(*r.map);
  const Block b = CreatePrefabFromSelection(*r.map);
  EXPECT_TRUE(before.Matches(*r.map)) << "copying leaves the map as it was";

  // After the magic and a zero word come the counts: 1 sector, 4 linedefs, 4 sidedefs, 4 vertices,
  // 1 thing. Then the offsets, which add up the records before them: 48, 48 + 36 = 84, 84 + 4 * 24
  // = 180, 180 + 4 * 30 = 300 (bytes 44, 1) and 300 + 4 * 8 = 332 (bytes 76, 1). One thing of 60
  // bytes ends the block at 392.
  const uint8_t header[48] = {'P', 'R', 'F', 'B', 0,   0, 0, 0, 1,  0, 0, 0, 4,  0, 0, 0,
                              4,   0,   0,   0,   4,   0, 0, 0, 1,  0, 0, 0, 48, 0, 0, 0,
                              84,  0,   0,   0,   180, 0, 0, 0, 44, 1, 0, 0, 76, 1, 0, 0};
  // Fatal on a mismatch, because the reads below go to fixed offsets without a bounds check.
  ASSERT_EQ(b.size(), 392u);
  EXPECT_EQ(std::memcmp(b.data(), header, 48), 0);
  EXPECT_EQ(GetPrefabSize(b), 392u);
  EXPECT_EQ(CheckPrefab(b), PrefabStatus::Ok);
  // The sector record: floor 8, ceiling 120, "FLAT1", "FLAT2", brightness 160, tag 3.
  const uint8_t sector[36] = {8, 0, 120, 0, 'F', 'L', 'A', 'T', '1', 0, 0, 0, 'F', 'L', 'A', 'T', '2', 0,
                              0, 0, 160, 0, 0,   0,   3,   0,   0,   0, 0, 0, 0,   0,   0,   0,   0,   0};
  EXPECT_EQ(std::memcmp(b.data() + 48, sector, 36), 0);
  for (uint32_t i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(Get16(b, LinedefField(b, i, 0)), i);
    EXPECT_EQ(Get16(b, LinedefField(b, i, 2)), (i + 1) % 4);
    EXPECT_EQ(Get16(b, LinedefField(b, i, 10)), i);
    EXPECT_EQ(Get16(b, LinedefField(b, i, 12)), 0xFFFF);
    EXPECT_EQ(b[LinedefField(b, i, 20)], 1) << "selected";
    EXPECT_EQ(Get16(b, SidedefSector(b, i)), 0);
    // SelectLines set no vertex flag, yet the block has it set: the copy writes the ends of a
    // selected linedef as selected, while the map itself stays unmarked.
    EXPECT_EQ(b[Field(b, kVerticesAt) + 8 * i + 5], 1) << "vertex selected";
  }
  EXPECT_EQ(Get16(b, Field(b, kThingsAt) + 6), 3004);
}

TEST(Prefab, OnlyWhollyEnclosedSectorsGoIn) {
  Rooms r;
  // The fourth side stays unselected, so the sector is not wholly enclosed. The open chain of
  // three linedefs still touches all four vertices.
  SelectLines(*r.map, {r.room.linedefs[0], r.room.linedefs[1], r.room.linedefs[2]});
  const Block b = CreatePrefabFromSelection(*r.map);
  EXPECT_EQ(Field(b, kSectorCount), 0u);
  EXPECT_EQ(Field(b, kLinedefCount), 3u);
  EXPECT_EQ(Field(b, kSidedefCount), 3u);
  EXPECT_EQ(Field(b, kVertexCount), 4u);
  // The sidedefs go in without their sector, so their reference becomes none instead of a number
  // with no record behind it.
  for (uint32_t i = 0; i < 3; ++i) EXPECT_EQ(Get16(b, SidedefSector(b, i)), 0xFFFF);
  EXPECT_TRUE(test::MapIsConsistent(*r.map)) << "no marks left behind";
}

TEST(Prefab, SelectedVerticesAndThingsGoInOnTheirOwn) {
  Rooms r;
  r.map->vertices[r.other.vertices[2]].selected = 1;
  const Block b = CreatePrefabFromSelection(*r.map);
  EXPECT_EQ(Field(b, kLinedefCount), 0u);
  EXPECT_EQ(Field(b, kVertexCount), 1u);
  EXPECT_EQ(Field(b, kThingCount), 1u);
  // x comes first in a vertex record. 200 + 64 = 264 tells this corner from those of the first
  // room, which reach 64 at most.
  EXPECT_EQ(Get16(b, Field(b, kVerticesAt)), 264);
}

// A reference past the sidedefs is no sidedef; written as it is, a paste would shift it
// onto a real sidedef of the target map.
TEST(Prefab, InvalidSidedefReferencesAreWrittenAsNone) {
  Rooms r;
  SelectLines(*r.map, r.room.linedefs);
  // Two rooms of four one-sided linedefs give the map 8 sidedefs, so 500 is out of range. So is
  // 0xFFFE, although it is not the value that stands for none.
  r.map->linedefs[r.room.linedefs[1]].s2 = 500;
  r.map->linedefs[r.room.linedefs[2]].s1 = 0xFFFE;
  const Block b = CreatePrefabFromSelection(*r.map);
  EXPECT_EQ(Get16(b, LinedefField(b, 1, 12)), 0xFFFF);
  EXPECT_EQ(Get16(b, LinedefField(b, 2, 10)), 0xFFFF);
  // Linedef 2 lost its front reference, so its sidedef is no longer reached and 4 - 1 = 3 go in.
  // The bad reference 500 adds none.
  EXPECT_EQ(Field(b, kSidedefCount), 3u);
  EXPECT_EQ(CheckPrefab(b), PrefabStatus::Ok);
}

TEST(Prefab, APasteShiftsEveryReferenceByTheMapsCounts) {
  Rooms source;
  SelectLines(*source.map, source.room.linedefs);
  Block b = CreatePrefabFromSelection(*source.map);
  // A sidedef sector of -2 is "none" as much as -1.
  Set16(b, SidedefSector(b, 3), 0xFFFE);

  MapPtr map = test::NewMap();
  // The target gets 5 sectors, 10 vertices, 10 two-sided linedefs with 20 sidedefs, and 1 thing.
  // Sector, vertex and sidedef references thus need different shifts: 5, 10 and 20.
  for (int i = 0; i < 5; ++i) test::AddSectorRecord(*map);
  for (int i = 0; i < 10; ++i) test::AddPoint(*map, i * 10, 500);
  for (int i = 0; i < 10; ++i) test::AddLine(*map, i, (i + 1) % 10, i % 5, (i + 2) % 5);
  map->things[map->iThings++].type = 1;
  ASSERT_EQ(map->iSidedefs, 20);
  const test::MapSnapshot before(*map);
  const uint64_t revision = map->revision;
  const ConfigPtr types = ThingTypes();

  ASSERT_EQ(InsertPrefab(*map, b, types.get()), PrefabStatus::Ok);
  EXPECT_GT(map->revision, revision);
  EXPECT_EQ(map->iSectors, 6);
  EXPECT_EQ(map->iLinedefs, 14);
  EXPECT_EQ(map->iSidedefs, 24);
  EXPECT_EQ(map->iVertices, 14);
  EXPECT_EQ(map->iThings, 2);
  // The old records are untouched.
  test::MapSnapshot after(*map);
  // Cutting the snapshot back to the old counts drops the pasted records, so the comparisons cover
  // just what was there before.
  after.sectors.resize(5);
  after.linedefs.resize(10);
  after.sidedefs.resize(20);
  after.vertices.resize(10);
  after.things.resize(1);
  EXPECT_EQ(std::memcmp(before.sectors.data(), after.sectors.data(), 5 * sizeof(SECTOR)), 0);
  EXPECT_EQ(std::memcmp(before.linedefs.data(), after.linedefs.data(), 10 * sizeof(LINEDEF)), 0);
  EXPECT_EQ(std::memcmp(before.sidedefs.data(), after.sidedefs.data(), 20 * sizeof(SIDEDEF)), 0);
  EXPECT_EQ(std::memcmp(before.vertices.data(), after.vertices.data(), 10 * sizeof(VERTEX)), 0);
  EXPECT_EQ(std::memcmp(before.things.data(), after.things.data(), sizeof(THING)), 0);

  for (int32_t i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    const LINEDEF& l = map->linedefs[10 + i];
    EXPECT_EQ(l.v1, 10 + i);
    EXPECT_EQ(l.v2, 10 + (i + 1) % 4);
    EXPECT_EQ(l.s1, 20 + i);
    // None must not be shifted: in 16 bits 0xFFFF + 20 would wrap round to 19, a real sidedef of
    // the target.
    EXPECT_EQ(l.s2, kNoSidedef);
    EXPECT_EQ(l.selected, 1);
    // Block sector 0 becomes 0 + 5 = 5. Sidedef 3 held -2, which a plain shift would turn into
    // sector 3; it has to arrive as -1.
    EXPECT_EQ(map->sidedefs[20 + i].sector, i == 3 ? -1 : 5);
    EXPECT_EQ(map->vertices[10 + i].selected, 1);
  }
  EXPECT_EQ(map->sectors[5].tag, 3);
  EXPECT_EQ(map->things[1].colour, 255u) << "display fields from the thing types";
  EXPECT_EQ(map->things[1].arrow, 1u);
  EXPECT_TRUE(test::MapIsConsistent(*map));
}

TEST(Prefab, EditorBytesInABlockAreReset) {
  Rooms source;
  SelectLines(*source.map, source.room.linedefs);
  Block b = CreatePrefabFromSelection(*source.map);
  SetField(b, LinedefField(b, 0, 16), 0xFFFFFFFF);  // editor flags
  b[LinedefField(b, 0, 20)] = 3;                    // a tentative selection bit
  b[LinedefField(b, 0, 21)] = 1;                    // highlighted
  b[Field(b, kVerticesAt) + 4] = 0xFF;
  b[Field(b, kVerticesAt) + 6] = 1;
  b[Field(b, kThingsAt) + 52] = 1;
  MapPtr map = test::NewMap();
  // Pasting into an empty map puts the records at index 0, where the checks below read them. The
  // null config is accepted and lists no types, so the thing gets the grey 8421504, which is
  // 0x808080.
  ASSERT_EQ(InsertPrefab(*map, b, nullptr), PrefabStatus::Ok);
  EXPECT_TRUE(test::MapIsConsistent(*map));
  EXPECT_EQ(map->linedefs[0].highlighted, 0);
  EXPECT_EQ(map->vertices[0].highlighted, 0);
  EXPECT_EQ(map->things[0].highlighted, 0);
  EXPECT_EQ(map->things[0].colour, 8421504u) << "an unlisted type is grey";
}

TEST(Prefab, BlocksThatFailACheckLeaveTheMapAsItWas) {
  Rooms source;
  SelectLines(*source.map, source.room.linedefs);
  const Block good = CreatePrefabFromSelection(*source.map);
  struct Case {
    const char* what;
    std::function<void(Block&, MAP&)> spoil;
    PrefabStatus status;
  };
  // The block has four linedefs, sidedefs and vertices but one sector, so 4 is the first bad
  // vertex or sidedef number and 1 the first bad sector. Sidedef 0 is already the front of linedef
  // 0, so linedef 1 may not use it too. Of the map limits, 65532 + 4 sidedefs make 65536, one too
  // many, while 65531 + 4 = 65535 fit. 65533 + 4 vertices make 65537, and so do 65536 + 1 things.
  // Sector 0 shifted by 32768 leaves the signed 16-bit range; shifted by 32767 it just fits.
  const Case cases[] = {
      {"intact", [](Block&, MAP&) {}, PrefabStatus::Ok},
      {"shorter than a header", [](Block& b, MAP&) { b.resize(47); }, PrefabStatus::TooShort},
      {"empty", [](Block& b, MAP&) { b.clear(); }, PrefabStatus::TooShort},
      {"wrong magic", [](Block& b, MAP&) { b[3] = 'C'; }, PrefabStatus::BadMagic},
      {"a byte too many", [](Block& b, MAP&) { b.push_back(0); }, PrefabStatus::BadLayout},
      {"a byte too few", [](Block& b, MAP&) { b.pop_back(); }, PrefabStatus::BadLayout},
      {"a count above the arrays", [](Block& b, MAP&) { SetField(b, kThingCount, 65537); },
       PrefabStatus::BadLayout},
      {"an offset off by one", [](Block& b, MAP&) { SetField(b, kSidedefsAt, Field(b, kSidedefsAt) + 1); },
       PrefabStatus::BadLayout},
      {"a vertex past the block", [](Block& b, MAP&) { Set16(b, LinedefField(b, 2, 2), 4); },
       PrefabStatus::BadReference},
      {"a sidedef past the block", [](Block& b, MAP&) { Set16(b, LinedefField(b, 1, 12), 4); },
       PrefabStatus::BadReference},
      {"a sidedef used twice", [](Block& b, MAP&) { Set16(b, LinedefField(b, 1, 12), 0); },
       PrefabStatus::BadReference},
      {"a linedef on one vertex", [](Block& b, MAP&) { Set16(b, LinedefField(b, 0, 2), 0); },
       PrefabStatus::BadReference},
      {"a sector past the block", [](Block& b, MAP&) { Set16(b, SidedefSector(b, 0), 1); },
       PrefabStatus::BadReference},
      {"sidedefs beyond 65535", [](Block&, MAP& m) { m.iSidedefs = 65532; }, PrefabStatus::TooManyRecords},
      {"sidedefs up to 65535", [](Block&, MAP& m) { m.iSidedefs = 65531; }, PrefabStatus::Ok},
      {"vertices beyond the array", [](Block&, MAP& m) { m.iVertices = 65533; },
       PrefabStatus::TooManyRecords},
      {"things beyond the array", [](Block&, MAP& m) { m.iThings = 65536; }, PrefabStatus::TooManyRecords},
      {"a shifted sector beyond 32767", [](Block&, MAP& m) { m.iSectors = 32768; },
       PrefabStatus::SectorOutOfReach},
      {"a shifted sector of 32767", [](Block&, MAP& m) { m.iSectors = 32767; }, PrefabStatus::Ok},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MapPtr map = test::NewMap();
    test::AddPolygon(*map, test::Square(1000, 1000, 64));
    Block b = good;
    // Spoiling comes before the snapshot, so a count raised by the case is part of the state a
    // refused paste must keep.
    c.spoil(b, *map);
    const test::MapSnapshot before(*map);
    const uint64_t revision = map->revision;
    EXPECT_EQ(InsertPrefab(*map, b, nullptr), c.status);
    if (c.status != PrefabStatus::Ok) {
      EXPECT_TRUE(before.Matches(*map));
      EXPECT_EQ(map->revision, revision);
    }
  }
}

TEST(Prefab, TheClipboardCarriesTheBlockUnderItsFormat) {
  Rooms r;
  SelectLines(*r.map, r.room.linedefs);
  const Block b = CreatePrefabFromSelection(*r.map);
  {
    // Without a host there is no clipboard.
    EXPECT_FALSE(CopyPrefabToClipboard(b));
    EXPECT_FALSE(PastePrefabFromClipboard());
    EXPECT_FALSE(ClipboardContainsPrefab());
  }
  test::ScriptedHost script;
  // Installs the script as the host until the end of the scope. The script is declared first so
  // that it outlives this object.
  test::ScopedScriptedHost host(script);
  EXPECT_FALSE(ClipboardContainsPrefab());
  ASSERT_TRUE(CopyPrefabToClipboard(b));
  ASSERT_EQ(script.clipboard.size(), 1u);
  EXPECT_EQ(script.clipboard[0].first, "ZEPH Tessaly Prefab");
  EXPECT_TRUE(ClipboardContainsPrefab());
  // The two queries are the ClipboardContainsPrefab calls made since the host was set, one before
  // the copy and one after it.
  EXPECT_EQ(script.clipboardQueries, 2) << "answered by the host's query, without fetching";
  EXPECT_EQ(PastePrefabFromClipboard(), b);
  // A damaged block on the clipboard is no prefab.
  script.clipboard.emplace_back("ZEPH Tessaly Prefab", Block(b.begin(), b.end() - 1));
  // The intact block is still in the list, but the later entry counts, and a byte short it fails
  // the layout check. The paste does not fall back to the older entry.
  EXPECT_FALSE(PastePrefabFromClipboard());
}

}  // namespace
}  // namespace tessaly
