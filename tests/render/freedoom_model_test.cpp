// The isometric model of every map of freedoom2.wad against the map's own records, and the
// walk over it against a brute-force look at what a view box holds.
#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <set>

#include "engine/mapload.h"
#include "render/model3d.h"
#include "render/model_check.h"
#include "render/model_settings.h"
#include "render/texture.h"
#include "support/fixtures.h"
#include "wad/map.h"
#include "wad/wad.h"

namespace tessaly {
namespace {

MODELSETTINGS Settings() { return test::FixedTextureModelSettings(); }

// The wad is opened once for the suite and shared through a static pointer, while gtest builds a
// new fixture, and so a new map structure, for each test. Within a test, each Load goes into that
// same structure, so a model must be checked against map_ before the next Load.
class FreedoomModel : public ::testing::Test {
 protected:
  // release() gives up the smart pointer's ownership so that the wad outlives this function;
  // TearDownTestSuite wraps the raw pointer again to free it.
  static void SetUpTestSuite() { wad_ = OpenWad(test::FreedoomWad("freedoom2.wad")).wad.release(); }
  static void TearDownTestSuite() { FreeWad(WadPtr(wad_)); }

  bool Load(int number) {
    // Room for a five-character name such as MAP01 and its terminating zero.
    char name[6];
    if (MapLumpnameFromNumber(number, name) != 0 || !wad_) return false;
    name_ = name;
    return MapLoad(map_.get(), wad_, name, MLF_EDIT) == MAPLOAD_OK;
  }

  static WAD* wad_;
  MapPtr map_ = AllocateMapStructure();
  std::string name_;
};
WAD* FreedoomModel::wad_ = nullptr;

TEST_F(FreedoomModel, TrapezoidsCoverEverySectorOfEveryMap) {
  ASSERT_TRUE(wad_);
  int excusedLinedefs = 0;
  for (int m = 1; m <= 32; ++m) {
    ASSERT_TRUE(Load(m));
    SCOPED_TRACE(name_);
    const MAPSURFACES model = GenerateMapSurfaces(*map_, Settings());
    EXPECT_FALSE(model.report.sectorBySector);
    EXPECT_TRUE(model.report.flatlessSectors.empty());
    EXPECT_EQ(model.report.looseWalls, 0);
    test::MODELCHECK check;
    // Both the linedef's own sector and the one around it are excused before CheckModel runs. The
    // count runs on over all 32 maps, so the limit at the end is for the whole wad.
    for (const test::SELFREFERENCE& s : test::SelfReferencingInsideOther(*map_)) {
      ++excusedLinedefs;
      check.excused.insert(s.sector);
      check.excused.insert(s.surrounding);
      RecordProperty(name_ + "_selfreferencing_" + std::to_string(s.linedef),
                     "sector " + std::to_string(s.sector) + " inside " + std::to_string(s.surrounding));
    }
    // Linedefs the model left out are recorded as linedef/reason/other in the test's properties;
    // being on this list does not by itself fail the test.
    std::string leftOut;
    for (const LEFTOUTLINEDEF& l : model.report.leftOut)
      leftOut += std::to_string(l.linedef) + "/" + std::to_string(int(l.reason)) + "/" +
                 std::to_string(l.other) + " ";
    if (!leftOut.empty()) RecordProperty(name_ + "_left_out", leftOut);
    const std::vector<std::string> faults = test::CheckModel(*map_, model, check);
    for (size_t i = 0; i < faults.size() && i < 10; ++i) ADD_FAILURE() << faults[i];
  }
  // A finder that excused everything would make the check empty.
  EXPECT_LE(excusedLinedefs, 4);
}

// Whether the segment meets the closed box.
bool SegmentMeetsBox(double x1, double y1, double x2, double y2, double l, double b, double r, double t) {
  // Narrows the stretch lo..hi of the segment, as fractions of its length, to what lies within the
  // box on each axis. From (0,0) to (10,10) against x 6..8, y 0..4, x leaves 0.6..0.8 and y leaves
  // 0..0.4, so lo 0.6 exceeds hi 0.4 and they miss.
  double lo = 0, hi = 1;
  const double d[2] = {x2 - x1, y2 - y1}, p[2] = {x1, y1}, min[2] = {l, b}, max[2] = {r, t};
  for (int k = 0; k < 2; ++k) {
    // A segment with no extent on this axis would divide by zero below; it is either outside the
    // box altogether or not limited by this axis.
    if (d[k] == 0) {
      if (p[k] < min[k] || p[k] > max[k]) return false;
      continue;
    }
    double a = (min[k] - p[k]) / d[k], c = (max[k] - p[k]) / d[k];
    // A segment running towards smaller coordinates meets the max side first.
    if (a > c) std::swap(a, c);
    lo = std::max(lo, a);
    hi = std::min(hi, c);
  }
  return lo <= hi;
}

bool InTrapezoid(const TRAPEZOIDSHAPE& s, double x, double y) {
  if (!s.bounded || y < s.bottom || y > s.top) return false;
  // The slanted sides are interpolated at height y: with bottom 0, top 64 and y 16, f is 0.25, so
  // a left side going from 0 to 32 stands at 8.
  const double f = (y - s.bottom) / (s.top - s.bottom);
  return x >= s.leftBottom + (s.leftTop - s.leftBottom) * f &&
         x <= s.rightBottom + (s.rightTop - s.rightBottom) * f;
}

TEST_F(FreedoomModel, WalkHandsOutEverythingInViewOnceAndLittleElse) {
  std::mt19937 random(7);
  for (int m : {1, 12, 20}) {
    ASSERT_TRUE(Load(m));
    SCOPED_TRACE(name_);
    const MAPSURFACES model = GenerateMapSurfaces(*map_, Settings());
    // One walk serves all twenty boxes of a map, so anything carried over wrongly from an earlier
    // round would show as a missing or repeated surface.
    MODELWALK walk;
    size_t everything = 0;
    for (const WALL3D& w : model.walls)
      for (const SURFACE3D& s : w.surfaces) everything += (s.flags & SURFACE_DRAW) != 0;
    // A drawn floor counts for two, itself and its ceiling.
    for (const FLAT3D& f : model.flats) everything += 2 * ((f.floor.flags & SURFACE_DRAW) != 0);
    for (int round = 0; round < 20; ++round) {
      const double l = std::uniform_real_distribution<double>(model.box.minX, model.box.maxX)(random);
      const double b = std::uniform_real_distribution<double>(model.box.minY, model.box.maxY)(random);
      const double r = l + 256, t = b + 256;
      std::vector<const SURFACE3D*> out;
      CollectMapSurfaces(model, ClipPolygonFromRect(l, b, r, t), walk, out);
      const std::set<const SURFACE3D*> handed(out.begin(), out.end());
      ASSERT_EQ(handed.size(), out.size()) << "a surface handed out twice";
      EXPECT_LT(out.size(), everything / 4);
      for (const WALL3D& w : model.walls) {
        for (const SURFACE3D& s : w.surfaces) {
          if (!(s.flags & SURFACE_DRAW)) continue;
          if (!SegmentMeetsBox(s.vertices[0].x, s.vertices[0].y, s.vertices[1].x, s.vertices[1].y, l, b, r,
                               t))
            continue;
          EXPECT_TRUE(handed.count(&s)) << "wall at " << s.vertices[0].x << ", " << s.vertices[0].y;
        }
      }
      // Flats are sampled on a 16-unit grid rather than by exact overlap, so a trapezoid that
      // slips between the sample points is not demanded of the walk.
      for (double x = l; x <= r; x += 16)
        for (double y = b; y <= t; y += 16)
          for (size_t i = 0; i < model.trapezoids.size(); ++i) {
            // Trapezoid i and flat i belong together, so the two lists must keep the same order.
            if (!(model.flats[i].floor.flags & SURFACE_DRAW) || !InTrapezoid(model.trapezoids[i], x, y))
              continue;
            EXPECT_TRUE(handed.count(&model.flats[i].floor)) << "floor at " << x << ", " << y;
            EXPECT_TRUE(handed.count(&model.flats[i].ceiling)) << "ceiling at " << x << ", " << y;
          }
    }
  }
}

}  // namespace
}  // namespace tessaly
