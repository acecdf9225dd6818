// Transforms, gradients and find and replace on every map of Freedoom Phase 2: what
// undoes itself does so exactly, a mirrored map keeps its sectors and is built by zdbsp
// and played by Chocolate Doom, and find counts agree with counts read from the raw
// lumps.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cctype>
#include <cstring>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "engine/ci_data.h"
#include "engine/editing.h"
#include "engine/editing_transform.h"
#include "engine/find.h"
#include "engine/mapload.h"
#include "foundation/bytes.h"
#include "support/external_support.h"
#include "support/fixtures.h"
#include "support/map_check.h"
#include "support/sector_check.h"
#include "wad/map.h"
#include "wad/wad.h"

namespace tessaly {
namespace {

namespace fs = std::filesystem;

// Maps are numbered from 1, so loops run up to and including this number, and vectors indexed by
// map number need one element more.
constexpr int kMaps = 32;

// Six characters hold a name such as MAP32 and its terminator, which the conversion to std::string
// needs.
std::string MapName(int number) {
  char name[6];
  MapLumpnameFromNumber(number, name);
  return name;
}

// Selects the indices 0 to count - 1 in rising order; a count of 0 gives an empty selection.
SELECTION_LIST All(int32_t count) {
  SELECTION_LIST list;
  for (int32_t i = 0; i < count; ++i) list.items.push_back(i);
  return list;
}

// The first record that differs between two maps, or empty when the counts and every
// record (editor fields included) are the same.
std::string FirstDifference(const MAP& a, const MAP& b) {
  // Counts are compared first, so the loop never reads past the shorter array. The result reads
  // like "vertex count 10 vs 11" or "linedef 17".
  auto kind = [](const char* what, const auto* x, const auto* y, int32_t nx, int32_t ny) -> std::string {
    if (nx != ny) return std::string(what) + " count " + std::to_string(nx) + " vs " + std::to_string(ny);
    for (int32_t i = 0; i < nx; ++i)
      if (std::memcmp(&x[i], &y[i], sizeof(x[i])) != 0) return std::string(what) + " " + std::to_string(i);
    return "";
  };
  // All five comparisons are made before the loop starts; the loop then picks the first that found
  // something, so a vertex difference hides a sector difference.
  for (const std::string& d : {kind("vertex", a.vertices.get(), b.vertices.get(), a.iVertices, b.iVertices),
                               kind("linedef", a.linedefs.get(), b.linedefs.get(), a.iLinedefs, b.iLinedefs),
                               kind("sidedef", a.sidedefs.get(), b.sidedefs.get(), a.iSidedefs, b.iSidedefs),
                               kind("sector", a.sectors.get(), b.sectors.get(), a.iSectors, b.iSectors),
                               kind("thing", a.things.get(), b.things.get(), a.iThings, b.iThings)})
    if (!d.empty()) return d;
  return "";
}

// The bytes of the map's five lumps as the editor writes them.
std::vector<uint8_t> SavedBytes(const MAP& map) {
  // The WAD is new and holds one map, so a search by name from lump 0 finds this map's lumps. The
  // checks are EXPECT because ASSERT cannot be used in a function that returns a value.
  WadPtr wad = CreateWad();
  EXPECT_TRUE(UpdateMapToWadStructure(&map, wad.get(), "MAP01", nullptr));
  std::vector<uint8_t> bytes;
  for (const char* lump : {"THINGS", "LINEDEFS", "SIDEDEFS", "VERTEXES", "SECTORS"}) {
    std::optional<std::vector<uint8_t>> data = ReadLump(wad.get(), GetLumpIndex(wad.get(), 0, -1, lump));
    EXPECT_TRUE(data);
    if (data) bytes.insert(bytes.end(), data->begin(), data->end());
  }
  return bytes;
}

// The sectors that CheckSectors names in its fault lines ("sector N ...").
std::set<int32_t> FaultySectors(const std::vector<std::string>& faults) {
  // For "sector 12 ..." the number starts at character 7, and stoi stops at the space after it.
  // Several faults of one sector become one entry, and lines with another beginning are passed
  // over.
  std::set<int32_t> sectors;
  for (const std::string& line : faults)
    if (line.rfind("sector ", 0) == 0) sectors.insert(std::stoi(line.substr(7)));
  return sectors;
}

// The used records of a map, to put back into another map later.
struct Records {
  std::vector<VERTEX> vertices;
  std::vector<LINEDEF> linedefs;
  std::vector<SIDEDEF> sidedefs;
  std::vector<SECTOR> sectors;
  std::vector<THING> things;

  static Records Of(const MAP& map) {
    return {{map.vertices.get(), map.vertices.get() + map.iVertices},
            {map.linedefs.get(), map.linedefs.get() + map.iLinedefs},
            {map.sidedefs.get(), map.sidedefs.get() + map.iSidedefs},
            {map.sectors.get(), map.sectors.get() + map.iSectors},
            {map.things.get(), map.things.get() + map.iThings}};
  }
  // Overwrites the records in use and sets the counts to match; whatever lies beyond the new
  // counts stays in the arrays. The target's arrays must have room for the stored records, as
  // nothing is resized here.
  void Into(MAP& map) const {
    std::copy(vertices.begin(), vertices.end(), map.vertices.get());
    std::copy(linedefs.begin(), linedefs.end(), map.linedefs.get());
    std::copy(sidedefs.begin(), sidedefs.end(), map.sidedefs.get());
    std::copy(sectors.begin(), sectors.end(), map.sectors.get());
    std::copy(things.begin(), things.end(), map.things.get());
    map.iVertices = static_cast<int32_t>(vertices.size());
    map.iLinedefs = static_cast<int32_t>(linedefs.size());
    map.iSidedefs = static_cast<int32_t>(sidedefs.size());
    map.iSectors = static_cast<int32_t>(sectors.size());
    map.iThings = static_cast<int32_t>(things.size());
  }
};

class FreedoomTransformsAndFind : public ::testing::Test {
 protected:
  // The WAD is opened once for the whole suite and shared by its tests. If that fails the pointer
  // is null, and SetUp skips each test before Load can use it.
  static void SetUpTestSuite() { wad_ = OpenWad(test::FreedoomWad("freedoom2.wad")); }
  static void TearDownTestSuite() { wad_.reset(); }
  void SetUp() override {
    if (!wad_) GTEST_SKIP() << "freedoom2.wad is not installed";
  }

  // Map `number` loaded as the editor loads it (or with `flags`).
  static MapPtr Load(int number, unsigned flags = MLF_EDIT) {
    MapPtr map = AllocateMapStructure();
    EXPECT_EQ(MapLoad(map.get(), wad_.get(), MapName(number), flags), MAPLOAD_OK) << MapName(number);
    return map;
  }

  // An integer pivot: the centre of the map's box, integer halves.
  static void Centre(const MAP& map, int32_t& x, int32_t& y) {
    MAPRECT rect;
    GetMapRect(map, rect);
    x = (rect.left + rect.right) / 2;
    y = (rect.bottom + rect.top) / 2;
  }

  static WadPtr wad_;
};

WadPtr FreedoomTransformsAndFind::wad_;

TEST_F(FreedoomTransformsAndFind, FlipsResizesAndQuarterTurnsThatUndoEachOtherGiveBackIdenticalRecords) {
  for (int m = 1; m <= kMaps; ++m) {
    SCOPED_TRACE(MapName(m));
    // The map is loaded twice: one copy is transformed and the other stays as the reference. Each
    // group of steps should return to the start, so the next group begins from the original
    // records again.
    MapPtr map = Load(m), original = Load(m);
    int32_t cx = 0, cy = 0;
    Centre(*map, cx, cy);
    const SELECTION_LIST vertices = All(map->iVertices), things = All(map->iThings);

    for (int i = 0; i < 2; ++i)
      ASSERT_EQ(FlipSelectionAboutVerticalAxis(*map, vertices, things, cx), TransformResult::Done);
    EXPECT_EQ(FirstDifference(*map, *original), "") << "two vertical flips";
    for (int i = 0; i < 2; ++i)
      ASSERT_EQ(FlipSelectionAboutHorizontalAxis(*map, vertices, things, cy), TransformResult::Done);
    EXPECT_EQ(FirstDifference(*map, *original), "") << "two horizontal flips";

    // The order matters. Doubling makes every distance from the pivot even, so halving is exact: 3
    // becomes 6 and then 3. Halving first would have to round 1.5.
    ASSERT_EQ(DilateSelectionWrtFixedPoint(*map, vertices, things, cx, cy, 200), TransformResult::Done);
    ASSERT_EQ(DilateSelectionWrtFixedPoint(*map, vertices, things, cx, cy, 50), TransformResult::Done);
    EXPECT_EQ(FirstDifference(*map, *original), "") << "200% then 50%";

    for (int i = 0; i < 4; ++i)
      ASSERT_EQ(RotateSelectionAboutPoint(*map, vertices, things, cx, cy, 90, true), TransformResult::Done);
    // A stored angle outside 0..359 (Freedoom has some at 360) is turned by plain
    // addition, so four quarter turns add a whole turn to it.
    for (int32_t t = 0; t < original->iThings; ++t)
      if (static_cast<uint16_t>(original->things[t].angle) >= 360) original->things[t].angle += 360;
    // The adjustment was made to the reference, not to the turned map. The cast to uint16_t puts
    // negative angles in the same group: -90 reads as 65446 and so is also expected to have gained
    // 360.
    EXPECT_EQ(FirstDifference(*map, *original), "") << "four quarter turns";
  }
}

TEST_F(FreedoomTransformsAndFind, AGradientOverMap12sSectorsMatchesA64BitReference) {
  MapPtr map = Load(12);
  // Pins the number of sectors after the editing load, since the steps of the gradient depend on
  // it.
  ASSERT_EQ(map->iSectors, 1692);
  // The ends are the limits of int16_t. Their difference, 65535, does not fit in 16 bits, so this
  // is the widest gradient a floor can have, and a narrow intermediate value would show up.
  const int64_t a = -32768, b = 32767, n = map->iSectors;
  map->sectors[0].hfloor = static_cast<int16_t>(a);
  map->sectors[n - 1].hfloor = static_cast<int16_t>(b);
  std::vector<int16_t> ceilings;
  // Kept to prove that a gradient over the floors leaves the ceilings alone.
  for (int32_t s = 0; s < n; ++s) ceilings.push_back(map->sectors[s].hceiling);
  GradientSelectedFloors(*map, All(map->iSectors));
  for (int64_t i = 0; i < n; ++i) {
    // The offset from the first floor is truncated before it is added. Sector 1 gets 65535 / 1691
    // = 38, hence -32730, and the last sector gets exactly 32767.
    ASSERT_EQ(map->sectors[i].hfloor, a + i * (b - a) / (n - 1)) << i;
    ASSERT_EQ(map->sectors[i].hceiling, ceilings[i]) << i;
  }
}

// The raw records of one map, read from its lumps without the engine.
struct RawMap {
  std::vector<uint8_t> linedefs, sidedefs, sectors;
  int32_t Linedefs() const { return static_cast<int32_t>(linedefs.size() / 14); }
  int32_t Sidedefs() const { return static_cast<int32_t>(sidedefs.size() / 30); }
  int32_t Sectors() const { return static_cast<int32_t>(sectors.size() / 26); }
  uint16_t LinedefField(int32_t l, int offset) const { return ReadLE16(linedefs.data() + 14 * l + offset); }
  // A name of eight characters fills its field and has no terminator, so the length is limited to
  // 8.
  std::string Name(const std::vector<uint8_t>& lump, size_t record, int size, int offset) const {
    const char* p = reinterpret_cast<const char*>(lump.data() + record * size + offset);
    return std::string(p, strnlen(p, 8));
  }
};

RawMap ReadRaw(const WAD* wad, const std::string& map) {
  RawMap raw;
  const int32_t marker = GetLumpIndex(wad, 0, -1, map);
  auto lump = [&](const char* name) {
    // Limits the search to the ten lumps after the marker, clamped to the last lump of the WAD, so
    // that a lump of the next map cannot be taken for one of this map.
    const int32_t at = GetLumpIndex(wad, marker + 1, std::min(marker + 10, GetLumpCount(wad) - 1), name);
    return ReadLump(wad, at).value_or(std::vector<uint8_t>{});
  };
  raw.linedefs = lump("LINEDEFS");
  raw.sidedefs = lump("SIDEDEFS");
  raw.sectors = lump("SECTORS");
  return raw;
}

std::string Lower(std::string s) {
  // The cast is needed because tolower is undefined for negative values other than EOF, which a
  // plain char can hold.
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

TEST_F(FreedoomTransformsAndFind, FindCountsAgreeWithCountsFromTheRawLumps) {
  for (int m = 1; m <= kMaps; ++m) {
    SCOPED_TRACE(MapName(m));
    // Without the editing clean-up, so that records and raw records correspond.
    MapPtr map = Load(m, MLF_ALLLUMPS);
    const RawMap raw = ReadRaw(wad_.get(), MapName(m));
    // The loops below use one linedef number for both the loaded and the raw records, so the
    // counts must agree before anything else is compared.
    ASSERT_EQ(map->iLinedefs, raw.Linedefs());

    int32_t twoSided = 0, withBlank = 0;
    // One counter for each texture slot: front upper, middle, lower and then the same for the
    // back. The back middle is 3 * 1 + 1 = 4.
    std::array<int32_t, 6> blanks{};
    for (int32_t l = 0; l < raw.Linedefs(); ++l) {
      // Offset 4 holds the flags, in which the bit of value 4 marks a two-sided linedef.
      if (raw.LinedefField(l, 4) & 4) ++twoSided;
      bool any = false;
      for (int side = 0; side < 2; ++side) {
        const uint16_t sd = raw.LinedefField(l, side ? 12 : 10);
        // Skips a side that is absent: its number is 0xFFFF, which is beyond the sidedefs.
        if (sd >= raw.Sidedefs()) continue;
        // Slots upper, middle, lower at offsets 4, 20, 12.
        const int offsets[3] = {4, 20, 12};
        for (int slot = 0; slot < 3; ++slot)
          if (raw.Name(raw.sidedefs, sd, 30, offsets[slot]) == "-") {
            ++blanks[3 * side + slot];
            any = true;
          }
      }
      // Adds at most 1 for a linedef, however many of its slots are blank, because the search
      // counts linedefs and not slots.
      withBlank += any;
    }
    // The flags argument is 0, without FRM_REPLACE, so these calls count matches and leave the map
    // as it is.
    EXPECT_EQ(FindReplaceInt(*map, FF_LINEDEFFLAGS, FC_BITWISEAND, 4, 0, false, 0, nullptr), twoSided);
    EXPECT_EQ(FindReplaceStr(*map, FF_LINEDEFTEXTURE, FC_EQUAL, "-", "", false, 0), withBlank);
    std::array<int32_t, 6> found{};
    for (int32_t l = 0; l < map->iLinedefs; ++l) {
      // The result has one bit for each matching slot, in the order of `blanks`: bit 4 is the back
      // middle. This checks which slots match, where the count above checks only how many linedefs
      // do.
      const int bits = MapObjectSatisfiesFindConditionStr(*map, FF_LINEDEFTEXTURE, FC_EQUAL, l, "-");
      for (int slot = 0; slot < 6; ++slot) found[slot] += (bits >> slot) & 1;
    }
    EXPECT_EQ(found, blanks);

    // Every flat name, searched in lower case, finds the sectors that store it.
    std::map<std::string, int32_t> floors, ceilings;
    // Tallies flats by their stored spelling: the floor name is at offset 4 of a sector and the
    // ceiling name at 12. A name seen for the first time starts from 0.
    for (int32_t s = 0; s < raw.Sectors(); ++s) {
      ++floors[raw.Name(raw.sectors, s, 26, 4)];
      ++ceilings[raw.Name(raw.sectors, s, 26, 12)];
    }
    for (const auto& [name, count] : floors)
      EXPECT_EQ(FindReplaceStr(*map, FF_SECTORFLOORFLAT, FC_EQUAL, Lower(name), "", false, 0), count) << name;
    for (const auto& [name, count] : ceilings)
      EXPECT_EQ(FindReplaceStr(*map, FF_SECTORCEILINGFLAT, FC_EQUAL, Lower(name), "", false, 0), count)
          << name;
  }
}

TEST_F(FreedoomTransformsAndFind, ReplacingThereAndBackRestoresTheSavedMapByteForByte) {
  for (int m = 1; m <= kMaps; ++m) {
    SCOPED_TRACE(MapName(m));
    MapPtr map = Load(m);
    const std::vector<uint8_t> before = SavedBytes(*map);
    std::string texture;
    // Takes the first middle texture that is neither "-" nor empty, so that the search below has a
    // real name with at least one match.
    for (int32_t s = 0; s < map->iSidedefs && texture.empty(); ++s) {
      const std::string middle(map->sidedefs[s].middle, strnlen(map->sidedefs[s].middle, 8));
      if (middle != "-") texture = middle;
    }
    const std::string floorFlat(map->sectors[0].tfloor, strnlen(map->sectors[0].tfloor, 8));
    const std::string ceilingFlat(map->sectors[0].tceiling, strnlen(map->sectors[0].tceiling, 8));
    const int32_t floor = map->sectors[0].hfloor, type = map->things[0].type;
    // Eight characters, the full width of a name field, so the replacement is also tried without
    // room for a terminator.
    constexpr const char* kUnused = "TSLYTEMP";

    struct Name {
      int field;
      std::string value;
    };
    for (const Name& n : {Name{FF_LINEDEFTEXTURE, texture}, Name{FF_SECTORFLOORFLAT, floorFlat},
                          Name{FF_SECTORCEILINGFLAT, ceilingFlat}}) {
      SCOPED_TRACE(n.value);
      ASSERT_EQ(FindReplaceStr(*map, n.field, FC_EQUAL, kUnused, "", false, 0), 0);
      const int32_t there = FindReplaceStr(*map, n.field, FC_EQUAL, n.value, kUnused, false, FRM_REPLACE);
      EXPECT_GT(there, 0);
      EXPECT_EQ(FindReplaceStr(*map, n.field, FC_EQUAL, kUnused, n.value, false, FRM_REPLACE), there);
    }
    struct Number {
      int field;
      int32_t value, unused;  // the first value to try as one that no object holds
    };
    for (const Number& n : {Number{FF_SECTORFLOOR, floor, 12345}, Number{FF_THINGTYPE, type, 32000}}) {
      SCOPED_TRACE(n.field);
      // Moves up from the suggested number until no object holds it, for the same reason as with
      // the names: the way back must touch just the objects changed on the way there.
      int32_t unused = n.unused;
      while (FindReplaceInt(*map, n.field, FC_EQUAL, unused, 0, false, 0, nullptr) != 0) ++unused;
      const int32_t there =
          FindReplaceInt(*map, n.field, FC_EQUAL, n.value, unused, false, FRM_REPLACE, nullptr);
      EXPECT_GT(there, 0);
      EXPECT_EQ(FindReplaceInt(*map, n.field, FC_EQUAL, unused, n.value, false, FRM_REPLACE, nullptr), there);
    }
    // The counts alone would not show a change to the wrong record or field, so the saved bytes
    // are compared as well.
    EXPECT_TRUE(SavedBytes(*map) == before);
  }
}

TEST_F(FreedoomTransformsAndFind, AMirroredMapKeepsItsSectorsAndIsBuiltByZdbspAndPlayedByChocolateDoom) {
  for (const fs::path& program : {fs::path("/usr/bin/zdbsp"), test::kChocolateDoom, test::kXvfbRun})
    if (!fs::exists(program)) GTEST_SKIP() << program << " is not installed";
  test::TempDir dir{"mirrored"};

  WadPtr out = CreateWad();
  // Indexed by map number, so element 0 stays unused. The copies are needed because each MAP is
  // freed at the end of its pass, before the workers run.
  std::vector<Records> flipped(kMaps + 1), originals(kMaps + 1);
  for (int m = 1; m <= kMaps; ++m) {
    SCOPED_TRACE(MapName(m));
    MapPtr map = Load(m);
    originals[m] = Records::Of(*map);
    int32_t cx = 0, cy = 0;
    Centre(*map, cx, cy);
    ASSERT_EQ(FlipSelectionAboutVerticalAxis(*map, All(map->iVertices), All(map->iThings), cx),
              TransformResult::Done);
    EXPECT_TRUE(test::MapIsConsistent(*map));
    flipped[m] = Records::Of(*map);
    ASSERT_TRUE(UpdateMapToWadStructure(map.get(), out.get(), MapName(m), nullptr));
  }

  // The sector check looks at every side against every linedef, which takes a while on
  // the big maps: it runs on a few threads while the games play.
  std::vector<std::vector<std::string>> faultsAfter(kMaps + 1), faultsBefore(kMaps + 1);
  // Hands out map numbers: each increment gives a thread a number that no other gets. A thread
  // therefore writes only its own elements of the fault lists, which are already at full size, and
  // no lock is needed.
  std::atomic<int> next{1};
  auto checkSectors = [&] {
    // One map per thread is reused for all its checks, since Into replaces the records and the
    // counts each time.
    MapPtr map = AllocateMapStructure();
    for (int m; (m = next++) <= kMaps;) {
      flipped[m].Into(*map);
      faultsAfter[m] = test::CheckSectors(*map);
      // The original is checked only when its mirrored copy has faults, which saves the slow check
      // for the other maps. Their entry in faultsBefore stays empty.
      if (faultsAfter[m].empty()) continue;
      originals[m].Into(*map);
      faultsBefore[m] = test::CheckSectors(*map);
    }
  };
  std::vector<std::thread> workers;
  for (int i = 0; i < 4; ++i) workers.emplace_back(checkSectors);
  // An ASSERT that fails below leaves the test at once, and destroying a thread that is still
  // joinable ends the program. This object is declared after the data the workers use, so it is
  // destroyed first and waits for them while that data still exists.
  struct JoinAll {
    std::vector<std::thread>& threads;
    ~JoinAll() {
      for (std::thread& t : threads) t.join();
    }
  } joinAll{workers};

  const fs::path file = dir / "mirrored.wad";
  ASSERT_TRUE(WriteWad(out.get(), file));
  for (int m = 1; m <= kMaps; ++m) ASSERT_TRUE(test::BuildNodesWithZdbsp(file, MapName(m))) << MapName(m);
  // Opened again from disk, because zdbsp changed the file and `out` still holds the maps as they
  // were before the nodes were built.
  WadPtr wad = OpenWad(file);
  ASSERT_TRUE(wad);
  for (int m = 1; m <= kMaps; ++m) {
    const int32_t marker = GetLumpIndex(wad.get(), 0, -1, MapName(m));
    ASSERT_GE(marker, 0) << MapName(m);
    for (const char* lump : {"SEGS", "SSECTORS", "NODES", "BLOCKMAP"}) {
      const int32_t at = GetLumpIndex(wad.get(), marker + 1, marker + 10, lump);
      EXPECT_GT(GetLumpLength(wad.get(), at), 0) << MapName(m) << " " << lump;
    }
  }

  // Sixteen games at a time.
  for (int first = 1; first <= kMaps; first += 16) {
    std::vector<std::vector<std::string>> warps;
    for (int m = first; m < first + 16 && m <= kMaps; ++m) warps.push_back({std::to_string(m)});
    const std::vector<std::string> why =
        test::ChocolateDoomPlaysEach(test::FreedoomWad("freedoom2.wad"), file, warps, dir.path);
    for (size_t i = 0; i < why.size(); ++i) EXPECT_EQ(why[i], "") << MapName(first + static_cast<int>(i));
  }

  // The fault lists may be read only after the workers have finished. Clearing the vector leaves
  // JoinAll nothing to do, as joining a thread a second time would throw.
  for (std::thread& t : workers) t.join();
  workers.clear();
  // A real map may carry faults of its own (MAP20 does): those, and only those, stay.
  for (int m = 1; m <= kMaps; ++m) {
    SCOPED_TRACE(MapName(m));
    if (faultsAfter[m].empty()) continue;
    // Compares the sectors named and the number of fault lines, not their wording. The flip keeps
    // sector numbers, so the same sectors must appear on both sides.
    EXPECT_EQ(FaultySectors(faultsAfter[m]), FaultySectors(faultsBefore[m])) << faultsAfter[m].front();
    EXPECT_EQ(faultsAfter[m].size(), faultsBefore[m].size());
  }
}

}  // namespace
}  // namespace tessaly
