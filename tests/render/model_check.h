// Checks of an isometric model against the map's raw records, computed here without the
// model's own code:
// - area: each sector's trapezoids add up to the sector's area by the shoelace formula
//   over its sides (fronts walked second vertex to first, backs first to second, exact in
//   64 bits);
// - placement: at each trapezoid's centroid an exact half-line cast (support/sector_check)
//   finds the trapezoid's sector;
// - flats: a trapezoid has flats exactly when its sector's floor is below its ceiling, and
//   every such sector with an area has some;
// - walls: every wall with something to draw is listed by some leaf.
//
//   EXPECT_THAT_MODEL(test::CheckModel(*map, model));
#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "render/model3d.h"
#include "wad/map.h"

namespace tessaly::test {

// Twice the sector's area by the shoelace formula over its sides.
int64_t ShoelaceArea2(const MAP& map, int32_t sector);

// The area of each sector's trapezoids (index: sector), from the trapezoid corners.
std::vector<double> TrapezoidAreas(const MAP& map, const MAPSURFACES& model);

struct MODELCHECK {
  std::set<int32_t> excused;      // sectors whose area and trapezoids are not compared
  std::set<int32_t> onlySectors;  // when not empty, only these sectors are checked
  bool walls = true;              // every drawable wall in a leaf
};

// Every fault found, one readable line each; empty when the model passes.
std::vector<std::string> CheckModel(const MAP& map, const MAPSURFACES& model, const MODELCHECK& options = {});

// Linedefs with the same sector on both sides lying inside another sector: found by an
// exact half-line cast from beside the linedef that looks through every such linedef.
struct SELFREFERENCE {
  int32_t linedef, sector, surrounding;
};
std::vector<SELFREFERENCE> SelfReferencingInsideOther(const MAP& map);

}  // namespace tessaly::test
