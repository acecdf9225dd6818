// Prefabs of a whole real map: Freedoom's MAP01 copied and pasted into an empty map
// gives the same map (built by zdbsp, played by Chocolate Doom), and pasted into MAP02
// leaves MAP02 as it was with every new reference shifted exactly.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "config/mapconfig.h"
#include "engine/mapload.h"
#include "engine/prefab.h"
#include "foundation/bytes.h"
#include "support/build_and_play.h"
#include "support/fixtures.h"
#include "support/freedoom_fixture.h"
#include "support/map_check.h"
#include "support/sector_check.h"
#include "wad/map.h"
#include "wad/wad.h"

namespace tessaly {
namespace {

namespace fs = std::filesystem;

// Prepares one prefab of the whole of MAP01 for each test: the map is loaded, its linedefs and
// things are selected, and the selection is turned into a block of bytes that the tests paste
// elsewhere.
class FreedoomPrefabs : public test::FreedoomMapTest {
 protected:
  void SetUp() override {
    FreedoomMapTest::SetUp();
    // A skip in the base class leaves only the base's own SetUp, so it has to be checked here
    // before the map data is used.
    if (IsSkipped()) return;
    doom2 = GetMapConfigByID(u"Doom 2");
    ASSERT_NE(doom2, nullptr);
    things = ConfigGetSubsection(doom2, u"__things");
    map01 = Load("MAP01");
    // Only linedefs and things are marked. The sidedefs, sectors and vertices have to come into
    // the prefab through the linedefs that refer to them.
    for (int32_t i = 0; i < map01->iLinedefs; ++i) map01->linedefs[i].selected = 1;
    for (int32_t i = 0; i < map01->iThings; ++i) map01->things[i].selected = 1;
    block = CreatePrefabFromSelection(*map01);
  }

  // Borrowed pointers into the loaded game configuration, things being a section of doom2; the
  // fixture does not free them.
  const CONFIG* doom2 = nullptr;
  const CONFIG* things = nullptr;
  MapPtr map01;
  std::vector<uint8_t> block;
  test::TempDir dir{"prefabs"};
};

TEST_F(FreedoomPrefabs, AllOfMap01PastedIntoAnEmptyMapGivesTheSameMapWhichIsBuiltAndPlayedInChocolateDoom) {
  // Little-endian 32-bit counts at offsets 8 to 24 of the block. The literal numbers belong to the
  // MAP01 that the fixture loads, so other map data would need new ones.
  EXPECT_EQ(ReadLE32(block.data() + 8), 198u);
  EXPECT_EQ(ReadLE32(block.data() + 12), 1069u);
  EXPECT_EQ(ReadLE32(block.data() + 16), 1666u);
  EXPECT_EQ(ReadLE32(block.data() + 20), static_cast<uint32_t>(map01->iVertices));
  EXPECT_EQ(ReadLE32(block.data() + 24), 162u);

  MapPtr pasted = AllocateMapStructure();
  ASSERT_EQ(InsertPrefab(*pasted, block, things), PrefabStatus::Ok);
  // The counts are asserted first because the loops below index both maps with the counts of
  // map01.
  ASSERT_EQ(pasted->iLinedefs, map01->iLinedefs);
  ASSERT_EQ(pasted->iSidedefs, map01->iSidedefs);
  ASSERT_EQ(pasted->iSectors, map01->iSectors);
  ASSERT_EQ(pasted->iVertices, map01->iVertices);
  ASSERT_EQ(pasted->iThings, map01->iThings);
  for (int32_t i = 0; i < map01->iVertices; ++i)
    ASSERT_EQ(std::memcmp(&pasted->vertices[i], &map01->vertices[i], kVertexDiskSize), 0) << "vertex " << i;
  for (int32_t i = 0; i < map01->iThings; ++i)
    ASSERT_EQ(std::memcmp(&pasted->things[i], &map01->things[i], kThingCompareSize), 0) << "thing " << i;

  // Linedefs in their order; sidedefs through their linedefs; sectors through their
  // sidedefs, the correspondence one to one.
  std::map<int32_t, int32_t> sectorOf;
  std::map<int32_t, int32_t> original;
  // Compares two sidedefs up to their sector number, which may differ after pasting, and then
  // checks that the sectors pair up. emplace keeps an existing entry, so the first pairing is
  // binding: after 5 goes with 9, a later 5 with 7 fails in sectorOf and a 6 with 9 fails in
  // original.
  auto sameSide = [&](uint16_t a, uint16_t b) {
    if (a == kNoSidedef || b == kNoSidedef) return a == b;
    const SIDEDEF& x = map01->sidedefs[a];
    const SIDEDEF& y = pasted->sidedefs[b];
    if (std::memcmp(&x, &y, offsetof(SIDEDEF, sector)) != 0) return false;
    auto [it, fresh] = sectorOf.emplace(x.sector, y.sector);
    auto [back, freshBack] = original.emplace(y.sector, x.sector);
    return it->second == y.sector && back->second == x.sector;
  };
  for (int32_t i = 0; i < map01->iLinedefs; ++i) {
    const LINEDEF& a = map01->linedefs[i];
    const LINEDEF& b = pasted->linedefs[i];
    ASSERT_EQ(std::memcmp(&a, &b, 10), 0) << "linedef " << i;  // vertices, flags, special, tag
    ASSERT_TRUE(sameSide(a.s1, b.s1)) << "front of linedef " << i;
    ASSERT_TRUE(sameSide(a.s2, b.s2)) << "back of linedef " << i;
  }
  // Shows that each sector was reached through some sidedef, so the loop that follows compares all
  // of them.
  ASSERT_EQ(sectorOf.size(), static_cast<size_t>(map01->iSectors));
  for (const auto& [from, to] : sectorOf)
    ASSERT_EQ(std::memcmp(&map01->sectors[from], &pasted->sectors[to], kSectorDiskSize), 0)
        << "sector " << from;

  EXPECT_TRUE(test::MapIsConsistent(*pasted));
  EXPECT_TRUE(test::SectorsAreConsistent(*pasted));

  const fs::path saved = dir / "pasted.wad";
  {
    // The inner block frees the WAD structure before the saved file is handed to other programs.
    WadPtr wad = CreateWad();
    ASSERT_TRUE(UpdateMapToWadStructure(pasted.get(), wad.get(), "MAP01", doom2));
    ASSERT_TRUE(WriteWad(wad.get(), saved));
  }
  // Placed after the comparisons in memory, so those still run on a machine without the external
  // programs.
  if (const std::string missing = test::MissingGameProgram(); !missing.empty())
    GTEST_SKIP() << missing << " is not installed";
  test::BuildNodesAndPlay(saved, "MAP01", "1", dir.path);
}

TEST_F(FreedoomPrefabs, Map01PastedIntoMap02KeepsMap02AndShiftsEveryNewReference) {
  // Pasting into an empty map gives the block's references counted from zero, which serve as the
  // base for the shifted ones expected in MAP02.
  MapPtr alone = AllocateMapStructure();
  ASSERT_EQ(InsertPrefab(*alone, block, things), PrefabStatus::Ok);
  MapPtr map02 = Load("MAP02");
  const test::MapSnapshot before(*map02);
  ASSERT_EQ(InsertPrefab(*map02, block, things), PrefabStatus::Ok);

  // New elements are appended, so cutting each array back to its old length must give exactly the
  // map from before the paste.
  test::MapSnapshot kept(*map02);
  kept.sectors.resize(before.sectors.size());
  kept.linedefs.resize(before.linedefs.size());
  kept.sidedefs.resize(before.sidedefs.size());
  kept.vertices.resize(before.vertices.size());
  kept.things.resize(before.things.size());
  auto same = [](const auto& a, const auto& b) {
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(a[0])) == 0;
  };
  EXPECT_TRUE(same(kept.sectors, before.sectors));
  EXPECT_TRUE(same(kept.linedefs, before.linedefs));
  EXPECT_TRUE(same(kept.sidedefs, before.sidedefs));
  EXPECT_TRUE(same(kept.vertices, before.vertices));
  EXPECT_TRUE(same(kept.things, before.things));

  // The old counts are the offsets of the pasted elements: with 100 sidedefs present before, the
  // block's sidedef 3 becomes 103.
  const int32_t sectors = static_cast<int32_t>(before.sectors.size());
  const int32_t sidedefs = static_cast<int32_t>(before.sidedefs.size());
  const int32_t vertices = static_cast<int32_t>(before.vertices.size());
  const int32_t linedefs = static_cast<int32_t>(before.linedefs.size());
  // kNoSidedef marks a missing side and is no index, so it must pass through unshifted; adding to
  // it would turn a one-sided linedef into one with a false back side.
  auto shifted = [](uint16_t s, int32_t by) { return s == kNoSidedef ? s : static_cast<uint16_t>(s + by); };
  for (int32_t i = 0; i < alone->iLinedefs; ++i) {
    const LINEDEF& a = alone->linedefs[i];
    const LINEDEF& b = map02->linedefs[linedefs + i];
    ASSERT_EQ(b.v1, a.v1 + vertices) << i;
    ASSERT_EQ(b.v2, a.v2 + vertices) << i;
    ASSERT_EQ(b.s1, shifted(a.s1, sidedefs)) << i;
    ASSERT_EQ(b.s2, shifted(a.s2, sidedefs)) << i;
  }
  for (int32_t i = 0; i < alone->iSidedefs; ++i)
    ASSERT_EQ(map02->sidedefs[sidedefs + i].sector, alone->sidedefs[i].sector + sectors) << i;
  EXPECT_TRUE(test::MapIsConsistent(*map02));
}

}  // namespace
}  // namespace tessaly
