/*
 * Loads the configurations once per suite and opens the wad anew for each test.
 */
#include "support/freedoom_fixture.h"

#include "support/external_support.h"
#include "support/fixtures.h"

namespace tessaly::test {

void FreedoomMapTest::SetUpTestSuite() { ASSERT_GT(LoadShippedMapConfigs(), 0); }

void FreedoomMapTest::TearDownTestSuite() { UnloadShippedMapConfigs(); }

void FreedoomMapTest::SetUp() {
  iwad = OpenWad(FreedoomWad("freedoom2.wad"));
  if (!iwad) GTEST_SKIP() << "freedoom2.wad is not installed";
}

MapPtr FreedoomMapTest::Load(const char* name, unsigned flags) {
  MapPtr map = AllocateMapStructure();
  // EXPECT, because a fatal assertion cannot be used in a function returning a value; after a
  // failed load the test goes on with this map.
  EXPECT_EQ(MapLoad(map.get(), iwad.get(), name, flags), MAPLOAD_OK);
  return map;
}

}  // namespace tessaly::test
