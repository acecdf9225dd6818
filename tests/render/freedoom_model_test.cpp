// The isometric model of every map of freedoom2.wad against the map's own records.
#include <gtest/gtest.h>

#include <set>

#include "render/model3d.h"
#include "render/model_check.h"
#include "render/texture.h"
#include "support/fixtures.h"
#include "wad/map.h"
#include "wad/wad.h"

namespace tessaly {
namespace {

TEST(FreedoomModel, EveryMapOfPhaseTwo) {
  WadPtr wad = OpenWad(test::FreedoomWad("freedoom2.wad"));
  ASSERT_TRUE(wad);
  MapPtr map = AllocateMapStructure();
  MODELSETTINGS settings;
  settings.skyFlat = "F_SKY1";
  settings.textureSize = [](std::string_view, int kind) -> std::optional<TEXTURESIZE> {
    return kind == TEXTURE_FLAT ? TEXTURESIZE{64, 64} : TEXTURESIZE{64, 128};
  };
  for (int m = 1; m <= 32; ++m) {
    char name[6];
    ASSERT_EQ(MapLumpnameFromNumber(m, name), 0);
    SCOPED_TRACE(name);
    ASSERT_EQ(MapLoad(map.get(), wad.get(), name, MLF_EDIT), MAPLOAD_OK);
    const MAPSURFACES model = GenerateMapSurfaces(*map, settings);
    test::MODELCHECK check;
    for (const test::SELFREFERENCE& s : test::SelfReferencingInsideOther(*map)) {
      std::printf("%s: linedef %d of sector %d inside sector %d\n", name, s.linedef, s.sector, s.surrounding);
      check.excused.insert(s.sector);
      check.excused.insert(s.surrounding);
    }
    std::printf("%s: %d linedefs, %d trapezoids, %d nodes, depth %d, %zu left out, loose %d, bysector %d\n", name,
                map->iLinedefs, model.report.trapezoids, model.report.nodes, model.report.depth,
                model.report.leftOut.size(), model.report.looseWalls, int(model.report.sectorBySector));
    for (const LEFTOUTLINEDEF& l : model.report.leftOut)
      std::printf("  left out %d reason %d other %d\n", l.linedef, int(l.reason), l.other);
    const std::vector<std::string> faults = test::CheckModel(*map, model, check);
    for (size_t i = 0; i < faults.size() && i < 10; ++i) ADD_FAILURE() << faults[i];
  }
}

}  // namespace
}  // namespace tessaly
