/*
 * Tests of the drawing operation, which turns clicks into vertices, linedefs and sectors of a map.
 * Most tests build a small map, copy it, run a list of clicks through Draw and then inspect the
 * map itself. Those checks combine record consistency, sector boundaries found by walking sides,
 * and probe points whose sector is looked up before and after. Within one drawing the order is
 * fixed: begin, clicks with a state push between them, then end, and the list of drawn lines has
 * to be read before the end. Later tests repeat this on full and damaged maps, on a real map that
 * is saved and loaded again, and on seeded random polygons.
 */
#include "engine/drawing.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <numbers>
#include <random>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "config/options.h"
#include "engine/editing.h"
#include "engine/mapload.h"
#include "engine/mapobjgrid.h"
#include "foundation/config.h"
#include "support/fixtures.h"
#include "support/map_builder.h"
#include "support/map_check.h"
#include "support/options_env.h"
#include "support/sector_check.h"
#include "wad/map.h"
#include "wad/wad.h"

namespace tessaly {
namespace {

using test::Loop;
using test::Point;

// ---------------------------------------------------------------------------------
// Helpers.

// The map options a map window passes: new sectors and new walls.
ConfigPtr MapOptions() {
  // The sector values and texture names are distinctive, so a test can tell a record filled from
  // these options from one copied from a neighbouring sector. UPPERTX, MIDTX and LOWERTX also show
  // which texture slot was written.
  ConfigPtr options = ConfigCreate();
  CONFIG* sector = ConfigAddSubsection(options.get(), u"defaultsector");
  ConfigSetString(sector, u"tfloor", u"DFLOOR");
  ConfigSetString(sector, u"tceiling", u"DCEIL");
  ConfigSetInteger(sector, u"hfloor", 16);
  ConfigSetInteger(sector, u"hceiling", 200);
  ConfigSetInteger(sector, u"brightness", 192);
  CONFIG* texture = ConfigAddSubsection(options.get(), u"defaulttexture");
  ConfigSetString(texture, u"upper", u"UPPERTX");
  ConfigSetString(texture, u"middle", u"MIDTX");
  ConfigSetString(texture, u"lower", u"LOWERTX");
  return options;
}

// A name that uses all eight characters has no terminating zero, so the length is bounded by
// strnlen instead of being left to the string constructor.
std::string Name8(const char (&field)[8]) { return std::string(field, strnlen(field, 8)); }

// The wad bytes of a sector.
std::string SectorBytes(const MAP& map, int32_t sector) {
  // Only the first kSectorDiskSize bytes are taken, which leaves out editor fields such as
  // selected. Two sectors can therefore compare equal here while one of them is selected.
  return std::string(reinterpret_cast<const char*>(&map.sectors[sector]), kSectorDiskSize);
}

// Starts from a zeroed record, so bytes the defaults do not set compare as zero, then applies the
// same options that Draw uses when it is given none.
std::string DefaultSectorBytes() {
  SECTOR s{};
  ConfigPtr options = MapOptions();
  ApplySectorDefaults(&s, options.get(), 0);
  return std::string(reinterpret_cast<const char*>(&s), kSectorDiskSize);
}

// Copies whole arrays up to kMaxMapRecords, not just the records in use, because SameMap also
// compares the slots beyond the counts. A copy cut off at the counts could differ from its source
// there and make the refusal tests fail.
MapPtr CopyMap(const MAP& map) {
  MapPtr copy = test::NewMap();
  copy->iSectors = map.iSectors;
  copy->iLinedefs = map.iLinedefs;
  copy->iVertices = map.iVertices;
  copy->iSidedefs = map.iSidedefs;
  copy->iThings = map.iThings;
  std::copy_n(map.sectors.get(), kMaxMapRecords, copy->sectors.get());
  std::copy_n(map.linedefs.get(), kMaxMapRecords, copy->linedefs.get());
  std::copy_n(map.vertices.get(), kMaxMapRecords, copy->vertices.get());
  std::copy_n(map.sidedefs.get(), kMaxMapRecords, copy->sidedefs.get());
  std::copy_n(map.things.get(), kMaxMapRecords, copy->things.get());
  return copy;
}

// Counts and every record of the five kinds, editor fields included, beyond the counts too.
bool SameMap(const MAP& a, const MAP& b) {
  // Comparing raw memory over the full arrays also catches a refused click that puts the counts
  // back but leaves altered records behind them.
  return a.iSectors == b.iSectors && a.iLinedefs == b.iLinedefs && a.iVertices == b.iVertices &&
         a.iSidedefs == b.iSidedefs && a.iThings == b.iThings &&
         !std::memcmp(a.sectors.get(), b.sectors.get(), sizeof(SECTOR) * kMaxMapRecords) &&
         !std::memcmp(a.linedefs.get(), b.linedefs.get(), sizeof(LINEDEF) * kMaxMapRecords) &&
         !std::memcmp(a.vertices.get(), b.vertices.get(), sizeof(VERTEX) * kMaxMapRecords) &&
         !std::memcmp(a.sidedefs.get(), b.sidedefs.get(), sizeof(SIDEDEF) * kMaxMapRecords) &&
         !std::memcmp(a.things.get(), b.things.get(), sizeof(THING) * kMaxMapRecords);
}

// The defaults keep the tables short: {64, 64} is a click expected to return 1, {64, 64, 0} one
// expected to complete the drawing, and {1, 101, 1, true} one with autostitch on.
struct Click {
  int32_t x, y;
  int expect = 1;  // what DrawToNewVertex returns
  bool autostitch = false;
};

// Equality respects direction: (0,0)-(64,0) differs from (64,0)-(0,0). Expected segments therefore
// also fix which end of a linedef is v1, and so which way its front faces.
struct Segment {
  Point a, b;
  bool operator==(const Segment& o) const { return a == o.a && b == o.b; }
};

// GoogleTest finds this overload by argument-dependent lookup, so it has to stay in the namespace
// of Segment. Without it a failed comparison would print raw bytes.
void PrintTo(const Segment& s, std::ostream* os) {
  *os << "(" << s.a.x << "," << s.a.y << ")-(" << s.b.x << "," << s.b.y << ")";
}

// Follows the order of op.lines, not of the map's linedefs, so a comparison with the result also
// checks the order in which pieces were listed.
std::vector<Segment> DrawnSegments(const MAP& map, const DRAWOP& op) {
  std::vector<Segment> out;
  for (int32_t l : op.lines) {
    const VERTEX& a = map.vertices[map.linedefs[l].v1];
    const VERTEX& b = map.vertices[map.linedefs[l].v2];
    out.push_back({{a.x, a.y}, {b.x, b.y}});
  }
  return out;
}

// A drawing as the map window drives it: Begin, the clicks (a push before each but
// the first), End. The drawn line list as segments just before End.
struct DrawResult {
  std::vector<int> results;
  std::vector<Segment> drawn;
  bool refused = false;  // some click could not be completed
};

// Runs a whole drawing and gathers what has to be read along the way. With no options passed it
// uses MapOptions; a caller that wants no defaults must pass an empty configuration, not null.
DrawResult Draw(MAP& map, const std::vector<Click>& clicks, const DRAWSETTINGS& settings = {},
                const CONFIG* options = nullptr) {
  // Keeps the fallback options alive until the function returns, since options is only a borrowed
  // pointer into them.
  ConfigPtr owned;
  if (!options) {
    owned = MapOptions();
    options = owned.get();
  }
  DRAWOP op;
  BeginDrawOperation(op, map, settings);
  DrawResult r;
  for (size_t i = 0; i < clicks.size(); ++i) {
    if (i > 0) PushDrawOpState(op);
    r.results.push_back(DrawToNewVertex(map, op, options, clicks[i].x, clicks[i].y, clicks[i].autostitch));
    // A later click that succeeds clears op.refused, so the flag is accumulated after every click.
    // Reading it once at the end would miss a refusal in the middle.
    r.refused = r.refused || op.refused;
  }
  // Ending the drawing empties the line list, so the segments have to be collected first.
  r.drawn = DrawnSegments(map, op);
  EndDrawOperation(map, op, options, "F_SKY1");
  return r;
}

std::vector<int> Expected(const std::vector<Click>& clicks) {
  std::vector<int> r;
  for (const Click& c : clicks) r.push_back(c.expect);
  return r;
}

// Pairs of linedefs that cross without a vertex or lie on top of each other.
std::vector<std::string> CrossingLinedefs(const MAP& map) {
  // Compares each pair once and returns descriptions instead of a flag, so a failure names the
  // linedefs at fault. The work grows with the square of the linedef count, which is noticeable on
  // the real map.
  std::vector<std::string> faults;
  // Reduces the side test to -1, 0 or 1. The callers compare signs with each other or with zero,
  // so it does not matter which side counts as positive, and multiplying signs cannot overflow.
  auto orient = [&](const VERTEX& p, const VERTEX& q, const VERTEX& r) {
    const int64_t v = side_of_lineii(p.x, p.y, q.x, q.y, r.x, r.y);
    return (v > 0) - (v < 0);
  };
  const LINEDEF* lines = map.linedefs.get();
  const VERTEX* vertices = map.vertices.get();
  for (int32_t i = 0; i < map.iLinedefs; ++i) {
    const VERTEX& a = vertices[lines[i].v1];
    const VERTEX& b = vertices[lines[i].v2];
    for (int32_t j = i + 1; j < map.iLinedefs; ++j) {
      const VERTEX& c = vertices[lines[j].v1];
      const VERTEX& d = vertices[lines[j].v2];
      // Skips pairs whose bounding boxes are apart. Boxes that merely touch go on to the exact
      // test, because vertical and horizontal linedefs have boxes of no width or height.
      if (std::max(c.x, d.x) < std::min(a.x, b.x) || std::min(c.x, d.x) > std::max(a.x, b.x) ||
          std::max(c.y, d.y) < std::min(a.y, b.y) || std::min(c.y, d.y) > std::max(a.y, b.y))
        continue;
      const int o1 = orient(a, b, c), o2 = orient(a, b, d), o3 = orient(c, d, a), o4 = orient(c, d, b);
      // A proper crossing needs the ends of each linedef strictly on opposite sides of the other.
      // Linedefs that meet at an end, or where one end rests on the other's middle, give a zero
      // and are not reported here.
      bool bad = o1 * o2 < 0 && o3 * o4 < 0;
      // Both ends of the second linedef are on the line through the first, so the question becomes
      // whether two ranges overlap. They are compared along x, or along y when the first linedef
      // is vertical.
      if (o1 == 0 && o2 == 0) {
        const bool alongX = a.x != b.x;
        const int p1 = alongX ? a.x : a.y, p2 = alongX ? b.x : b.y, q1 = alongX ? c.x : c.y,
                  q2 = alongX ? d.x : d.y;
        // The overlap must have length. Ranges 0..10 and 10..20 give 10 < 10 and pass as
        // neighbours, while two copies of 0..10 give 0 < 10 and are reported. A linedef of zero
        // length is not reported here, which is why CountZeroLength exists.
        bad = std::max(std::min(p1, p2), std::min(q1, q2)) < std::min(std::max(p1, p2), std::max(q1, q2));
      }
      if (bad) faults.push_back("linedefs " + std::to_string(i) + " and " + std::to_string(j));
    }
  }
  return faults;
}

int32_t CountZeroLength(const MAP& map) {
  int32_t n = 0;
  for (int32_t i = 0; i < map.iLinedefs; ++i) n += LineIsZeroLength(map, i) ? 1 : 0;
  return n;
}

// ---------------------------------------------------------------------------------
// Tiny maps.
//
//   room          a 256 x 256 square sector 0 at the origin
//   pillar        room, with a 64 x 64 pillar (its outer sides sector 0) at (96, 96)
//   two rooms     sectors 0 (x 0..128, ceiling 128) and 1 (x 128..256, floor 16, ceiling 96),
//                 y 0..128, sharing the wall x = 128 (linedef 2, facing room 0; test::AddTwoRooms)
//   island        a 64 x 64 room (sector 0) at (64, 64) in empty space
//   island with pillar: the same, 128 x 128 at (32, 32), with a pillar at (80, 80)

void BuildEmpty(MAP&) {}

// The corners run clockwise with y pointing up, so the right-hand side of each linedef, its front,
// faces into the room. Its four linedefs take the indices 0 to 3, on which later tests rely.
void BuildRoom(MAP& map) { test::AddPolygon(map, {{0, 0}, {0, 256}, {256, 256}, {256, 0}}); }

void BuildPillar(MAP& map) {
  BuildRoom(map);
  // Anticlockwise: the fronts face out of the pillar, into the room.
  test::AddLoop(map, test::AddPoints(map, {{96, 96}, {160, 96}, {160, 160}, {96, 160}}), 0);
}

void BuildTwoRooms(MAP& map) { test::AddTwoRooms(map, 128); }

void BuildIsland(MAP& map) { test::AddPolygon(map, {{64, 64}, {64, 128}, {128, 128}, {128, 64}}); }

// The outer square runs clockwise and the pillar anticlockwise, so the fronts of both face the
// ring between them, and the pillar's inside belongs to no sector.
void BuildIslandWithPillar(MAP& map) {
  test::AddPolygon(map, {{32, 32}, {32, 160}, {160, 160}, {160, 32}});
  test::AddLoop(map, test::AddPoints(map, {{80, 80}, {112, 80}, {112, 112}, {80, 112}}), 0);
}

// ---------------------------------------------------------------------------------
// Scenarios: a table of clicks on a tiny map, then the invariant check, the sector
// check, and for each sector named the boundary found by walking its sides.

struct ExpectedSector {
  Point probe;              // a point inside the sector
  std::vector<Loop> loops;  // its boundary, sector on the right of each step
  // An index into the map as it was before the drawing, because the drawing may have changed that
  // sector's record or boundary since.
  int32_t copyOf;           // the sector whose wad fields it has, or -1 for the defaults
};

// One row of the table. The sector count covers the whole map, and expected may name fewer sectors
// than that; the ones it leaves out are still covered by the consistency checks.
struct Scenario {
  const char* name;
  void (*build)(MAP&);
  DRAWSETTINGS settings;
  std::vector<Click> clicks;
  int32_t sectors;  // sector count afterwards
  std::vector<ExpectedSector> expected;
  std::vector<Point> empty = {};    // points that must stay in no sector
  std::vector<Segment> drawn = {};  // the line list before the end, when given
};

const Loop kSquare64 = {{0, 0}, {0, 64}, {64, 64}, {64, 0}};
const Loop kRoom = {{0, 0}, {0, 256}, {256, 256}, {256, 0}};
// Anticlockwise, because the sector around a hole has to lie on the right of each step. Written
// clockwise it would describe the pillar's own inside.
const Loop kPillarHole = {{96, 96}, {160, 96}, {160, 160}, {96, 160}};

// Names the aggregate's order: autostitch distance, line split distance, then the newsecfront
// switch. Swapping the first two would go unnoticed wherever both are 2.
DRAWSETTINGS Settings(int32_t stitch, int32_t split, int32_t front) { return {stitch, split, front}; }

const std::vector<Scenario>& Scenarios() {
  // The expected loops can be checked by hand: with y up, an outer boundary runs clockwise and a
  // hole anticlockwise. In SquareAcrossWall the wall at x = 128 cuts the square from 96 to 160
  // into two parts, which gives two new sectors beside the two old ones, and the two horizontal
  // sides are listed as two pieces each.
  static const std::vector<Scenario> table = {
      {"SquareInEmptySpaceGetsDefaultSectorFacingIn",
       BuildEmpty,
       {},
       {{0, 0}, {0, 64}, {64, 64}, {64, 0}, {0, 0, 0}},
       1,
       {{{32, 32}, {kSquare64}, -1}},
       {{100, 100}, {-10, 32}}},
      {"AnticlockwiseSquareInEmptySpaceGetsTheSameSector",
       BuildEmpty,
       {},
       {{0, 0}, {64, 0}, {64, 64}, {0, 64}, {0, 0, 0}},
       1,
       {{{32, 32}, {kSquare64}, -1}},
       {{100, 100}}},
      {"SquareInsideSectorCopiesItAndLeavesItTheOuterLines",
       BuildRoom,
       {},
       {{64, 64}, {64, 128}, {128, 128}, {128, 64}, {64, 64, 0}},
       2,
       {{{96, 96}, {{{64, 64}, {64, 128}, {128, 128}, {128, 64}}}, 0},
        {{32, 32}, {kRoom, {{64, 64}, {128, 64}, {128, 128}, {64, 128}}}, 0}}},
      {"AnticlockwiseSquareInsideSectorToo",
       BuildRoom,
       {},
       {{64, 64}, {128, 64}, {128, 128}, {64, 128}, {64, 64, 0}},
       2,
       {{{96, 96}, {{{64, 64}, {64, 128}, {128, 128}, {128, 64}}}, 0},
        {{32, 32}, {kRoom, {{64, 64}, {128, 64}, {128, 128}, {64, 128}}}, 0}}},
      {"SquareAroundPillarTakesOverItsOuterSidesAndLeavesItEmpty",
       BuildPillar,
       {},
       {{64, 64}, {64, 192}, {192, 192}, {192, 64}, {64, 64, 0}},
       2,
       {{{80, 128}, {{{64, 64}, {64, 192}, {192, 192}, {192, 64}}, kPillarHole}, 0},
        {{32, 32}, {kRoom, {{64, 64}, {192, 64}, {192, 192}, {64, 192}}}, 0}},
       {{128, 128}}},
      {"SquareAcrossWallMakesOneSectorInEachRoom",
       BuildTwoRooms,
       {},
       {{96, 32}, {96, 96}, {160, 96}, {160, 32}, {96, 32, 0}},
       4,
       {{{112, 64}, {{{96, 32}, {96, 96}, {128, 96}, {128, 32}}}, 0},
        {{144, 64}, {{{128, 32}, {128, 96}, {160, 96}, {160, 32}}}, 1},
        {{32, 64}, {{{0, 0}, {0, 128}, {128, 128}, {128, 96}, {96, 96}, {96, 32}, {128, 32}, {128, 0}}}, 0},
        {{200, 64},
         {{{128, 0}, {128, 32}, {160, 32}, {160, 96}, {128, 96}, {128, 128}, {256, 128}, {256, 0}}},
         1}},
       {},
       {{{96, 32}, {96, 96}},
        {{96, 96}, {128, 96}},
        {{128, 96}, {160, 96}},
        {{160, 96}, {160, 32}},
        {{160, 32}, {128, 32}},
        {{128, 32}, {96, 32}}}},
      {"LineAcrossRoomSplitsItInTwo",
       BuildRoom,
       {},
       {{0, 128}, {256, 128}, {256, 128, 0}},
       2,
       {{{128, 64}, {{{0, 0}, {0, 128}, {256, 128}, {256, 0}}}, 0},
        {{128, 192}, {{{0, 128}, {0, 256}, {256, 256}, {256, 128}}}, 0}}},
      {"NewSecFrontStillPutsTheSectorInside",
       BuildRoom,
       Settings(2, 2, 1),
       {{64, 64}, {128, 64}, {128, 128}, {64, 128}, {64, 64, 0}},
       2,
       {{{96, 96}, {{{64, 64}, {64, 128}, {128, 128}, {128, 64}}}, 0}}},
      {"NewSecFrontInEmptySpace",
       BuildEmpty,
       Settings(2, 2, 1),
       {{0, 0}, {64, 0}, {64, 64}, {0, 64}, {0, 0, 0}},
       1,
       {{{32, 32}, {kSquare64}, -1}},
       {{100, 100}}},
      {"SquareAroundIslandMakesItsWallsTwoSided",
       BuildIsland,
       {},
       {{0, 0}, {0, 192}, {192, 192}, {192, 0}, {0, 0, 0}},
       2,
       {{{32, 32},
         {{{0, 0}, {0, 192}, {192, 192}, {192, 0}}, {{64, 64}, {128, 64}, {128, 128}, {64, 128}}},
         -1},
        {{96, 96}, {{{64, 64}, {64, 128}, {128, 128}, {128, 64}}}, 0}}},
      {"SquareAroundIslandLeavesTheIslandsPillarEmpty",
       BuildIslandWithPillar,
       {},
       {{0, 0}, {0, 192}, {192, 192}, {192, 0}, {0, 0, 0}},
       2,
       {{{16, 16},
         {{{0, 0}, {0, 192}, {192, 192}, {192, 0}}, {{32, 32}, {160, 32}, {160, 160}, {32, 160}}},
         -1},
        {{48, 48},
         {{{32, 32}, {32, 160}, {160, 160}, {160, 32}}, {{80, 80}, {112, 80}, {112, 112}, {80, 112}}},
         0}},
       {{96, 96}, {300, 300}}},
      {"ClosingOnOwnLineMakesSectorOfTheLoopOnly",
       BuildEmpty,
       {},
       {{0, 0}, {0, 128}, {64, 128}, {64, 64}, {0, 64}, {0, 64, 0}},
       1,
       {{{32, 96}, {{{0, 64}, {0, 128}, {64, 128}, {64, 64}}}, -1}},
       {{32, 32}}},
      {"ClickingThePreviousVertexAgainCompletesWithoutALine",
       BuildEmpty,
       {},
       {{0, 0}, {64, 0}, {64, 0, 0}},
       0,
       {},
       {},
       {{{0, 0}, {64, 0}}}},
      {"SegmentCrossingTwoLinedefsSplitsBothAndListsThreePieces",
       [](MAP& map) {
         // Two upright linedefs without sectors at x = 20 and x = 60. The drawn line along y = 0
         // has to be cut at both, and its three pieces listed from its start to its end.
         auto v = test::AddPoints(map, {{20, -50}, {20, 50}, {60, -50}, {60, 50}});
         test::AddLine(map, v[0], v[1], -1);
         test::AddLine(map, v[2], v[3], -1);
       },
       {},
       {{0, 0}, {100, 0}, {100, 0, 0}},
       0,
       {},
       {},
       {{{0, 0}, {20, 0}}, {{20, 0}, {60, 0}}, {{60, 0}, {100, 0}}}},
      {"CrossingThatRoundsOntoAnEndOfTheCrossedLineGoesThroughIt",
       [](MAP& map) {
         // The lines meet at about (3.09, 0.93). Dropping the fractions gives (3, 0), which is
         // already the start of the crossed linedef, so the drawn line has to pass through that
         // vertex and the crossed linedef needs no split.
         auto v = test::AddPoints(map, {{3, 0}, {4, 10}});
         test::AddLine(map, v[0], v[1], -1);
       },
       {},
       {{0, 0}, {10, 3}, {10, 3, 0}},
       0,
       {},
       {},
       {{{0, 0}, {3, 0}}, {{3, 0}, {10, 3}}}},
      {"CrossingCloseToAnEndOfTheCrossedLineIsStillSplit",
       [](MAP& map) {
         // The lines meet at x about 255.96. Dropping the fraction gives 255, one unit short of
         // the end at 256, so a separate vertex is expected there. Treating such a near miss as
         // the end itself would change the listed pieces.
         auto v = test::AddPoints(map, {{256, 0}, {0, 0}});
         test::AddLine(map, v[0], v[1], -1);
       },
       {},
       {{289, -55}, {113, 238}, {113, 238, 0}},
       0,
       {},
       {},
       {{{289, -55}, {255, 0}}, {{255, 0}, {113, 238}}}},
      {"ClickNearVertexWithAutostitchReusesIt",
       [](MAP& map) { test::AddPoint(map, 0, 100); },
       {},
       {{1, 101, 1, true}, {50, 50}, {50, 50, 0}},
       0,
       {},
       {},
       {{{0, 100}, {50, 50}}}},
      {"ClickNearVertexWithoutAutostitchAddsAVertex",
       [](MAP& map) { test::AddPoint(map, 0, 100); },
       {},
       {{1, 101}, {50, 50}, {50, 50, 0}},
       0,
       {},
       {},
       {{{1, 101}, {50, 50}}}},
      {"ClickOnVertexWithoutAutostitchReusesIt",
       [](MAP& map) { test::AddPoint(map, 0, 100); },
       {},
       {{0, 100}, {50, 50}, {50, 50, 0}},
       0,
       {},
       {},
       {{{0, 100}, {50, 50}}}},
      {"ClickNearLinedefSplitsItAtTheClick",
       [](MAP& map) {
         // The click is one unit off the linedef, within the split distance of 2. This row checks
         // only the drawn line; the two halves of the old linedef are checked in
         // ClickNearLinedefBendsItThroughTheClickedPoint.
         auto v = test::AddPoints(map, {{0, 0}, {100, 0}});
         test::AddLine(map, v[0], v[1], -1);
       },
       {},
       {{50, 1}, {50, 50}, {50, 50, 0}},
       0,
       {},
       {},
       {{{50, 1}, {50, 50}}}},
  };
  return table;
}

// The parameter is an index into the table instead of a Scenario, so GoogleTest has no large
// structure with function pointers to copy or print.
class DrawingScenario : public ::testing::TestWithParam<size_t> {};

TEST_P(DrawingScenario, LeavesConsistentMapWithExpectedSectors) {
  const Scenario& s = Scenarios()[GetParam()];
  SCOPED_TRACE(s.name);
  MapPtr map = test::NewMap();
  s.build(*map);
  // Has to be taken after the build and before the drawing, since copyOf refers to the sectors as
  // they were then.
  const MapPtr before = CopyMap(*map);
  const DrawResult r = Draw(*map, s.clicks, s.settings);
  EXPECT_EQ(r.results, Expected(s.clicks));
  // An empty list means the row makes no claim about the drawn lines, not that none are expected.
  if (!s.drawn.empty()) {
    EXPECT_EQ(r.drawn, s.drawn);
  }
  EXPECT_TRUE(test::MapIsConsistent(*map));
  EXPECT_TRUE(test::SectorsAreConsistent(*map));
  EXPECT_EQ(map->iSectors, s.sectors);
  EXPECT_EQ(CountZeroLength(*map), 0);
  EXPECT_EQ(CrossingLinedefs(*map), std::vector<std::string>{});
  // Collects the sectors the probes found. If a drawing failed to separate two regions, both
  // probes would land in the same sector, and the second insertion would report it.
  std::set<int32_t> seen;
  for (const ExpectedSector& e : s.expected) {
    SCOPED_TRACE("probe (" + std::to_string(e.probe.x) + ", " + std::to_string(e.probe.y) + ")");
    // Finds the sector without assuming its index, so the table does not depend on the order in
    // which sectors are created. The check after the assertion then confirms the answer by the
    // test library's other lookup.
    const int32_t sector = test::SectorByHalfLine(*map, e.probe.x, e.probe.y);
    ASSERT_GE(sector, 0);
    EXPECT_TRUE(test::SectorAtPoint(*map, e.probe.x, e.probe.y, sector));
    EXPECT_TRUE(seen.insert(sector).second) << "two probes found sector " << sector;
    // The boundaries are normalised, so it does not matter which corner a loop starts at, and
    // compared as text, so a failure prints both in readable form.
    EXPECT_EQ(test::LoopsToString(test::SectorLoops(*map, sector)),
              test::LoopsToString(test::NormalisedLoops(e.loops)));
    EXPECT_EQ(SectorBytes(*map, sector),
              e.copyOf >= 0 ? SectorBytes(*before, e.copyOf) : DefaultSectorBytes());
    EXPECT_EQ(map->sectors[sector].selected, 0);
  }
  // Two independent lookups have to agree that the point is in no sector. A wrong sidedef on a
  // nearby wall could otherwise fool one of them.
  for (const Point& p : s.empty) {
    EXPECT_EQ(test::SectorByNearestLinedef(*map, p.x, p.y), -1) << "at (" << p.x << ", " << p.y << ")";
    EXPECT_LT(test::SectorByHalfLine(*map, p.x, p.y), 0) << "at (" << p.x << ", " << p.y << ")";
  }
}

// GoogleTest uses the name as part of the test's name, so each row's name must be unique and made
// of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(Drawing, DrawingScenario, ::testing::Range<size_t>(0, Scenarios().size()),
                         [](const ::testing::TestParamInfo<size_t>& info) {
                           return std::string(Scenarios()[info.param].name);
                         });

// ---------------------------------------------------------------------------------
// Single behaviours.

std::vector<Segment> AllSegments(const MAP& map) {
  // Takes all linedefs of the map in index order, including those that were there before the
  // drawing, unlike DrawnSegments.
  std::vector<Segment> out;
  for (int32_t l = 0; l < map.iLinedefs; ++l) {
    const VERTEX& a = map.vertices[map.linedefs[l].v1];
    const VERTEX& b = map.vertices[map.linedefs[l].v2];
    out.push_back({{a.x, a.y}, {b.x, b.y}});
  }
  return out;
}

// Runs the same clicks with two split distances. With 2 the click at (50, 1) bends (0,0)-(100,0)
// into two halves that meet there; with 0 the linedef stays whole and the drawing starts at a free
// vertex one unit above it.
TEST(DrawToNewVertex, ClickNearLinedefBendsItThroughTheClickedPoint) {
  for (int32_t split : {2, 0}) {
    SCOPED_TRACE("linesplitdistance " + std::to_string(split));
    MapPtr map = test::NewMap();
    auto v = test::AddPoints(*map, {{0, 0}, {100, 0}});
    test::AddLine(*map, v[0], v[1], -1);
    Draw(*map, {{50, 1}, {50, 50}, {50, 50, 0}}, Settings(2, split, 0));
    std::vector<Segment> expected = {{{0, 0}, {50, 1}}, {{50, 1}, {50, 50}}, {{50, 1}, {100, 0}}};
    if (split == 0) expected = {{{0, 0}, {100, 0}}, {{50, 1}, {50, 50}}};
    std::vector<Segment> lines = AllSegments(*map);
    // Sorting by coordinates makes the comparison independent of which index each half of the
    // split linedef received.
    auto order = [](const Segment& a, const Segment& b) {
      return std::tie(a.a.x, a.a.y, a.b.x, a.b.y) < std::tie(b.a.x, b.a.y, b.b.x, b.b.y);
    };
    std::sort(lines.begin(), lines.end(), order);
    std::sort(expected.begin(), expected.end(), order);
    EXPECT_EQ(lines, expected);
    EXPECT_TRUE(test::MapIsConsistent(*map));
  }
}

// The old sector is given a special and a tag as well as the mark, so the comparison covers more
// than heights and textures. The last check makes sure the original did not lose its own mark.
TEST(DrawToNewVertex, NewSectorCopiesTheWadFieldsButNotTheSelectedMark) {
  MapPtr map = test::NewMap();
  BuildRoom(*map);
  map->sectors[0].selected = 1;
  map->sectors[0].special = 9;
  map->sectors[0].tag = 7;
  Draw(*map, {{64, 64}, {64, 128}, {128, 128}, {128, 64}, {64, 64, 0}});
  ASSERT_EQ(map->iSectors, 2);
  EXPECT_EQ(SectorBytes(*map, 1), SectorBytes(*map, 0));
  EXPECT_EQ(map->sectors[1].selected, 0);
  EXPECT_EQ(map->sectors[0].selected, 1);
}

// Imitates undo in the map window: the map comes back from a saved copy and the operation from its
// pushed state. Both have to go back together, because op.vertices and op.lines hold indices into
// the map.
TEST(DrawToNewVertex, TakingBackAClickByRestoringTheMapLetsTheDrawingGoOn) {
  MapPtr map = test::NewMap();
  BuildRoom(*map);
  ConfigPtr options = MapOptions();
  DRAWOP op;
  BeginDrawOperation(op, *map, {});
  ASSERT_EQ(DrawToNewVertex(*map, op, options.get(), 64, 64, false), 1);
  PushDrawOpState(op);
  ASSERT_EQ(DrawToNewVertex(*map, op, options.get(), 64, 128, false), 1);
  PushDrawOpState(op);
  const MapPtr saved = CopyMap(*map);  // the undo frame of the next click
  // A click that crosses the room's wall, then taken back.
  ASSERT_EQ(DrawToNewVertex(*map, op, options.get(), 300, 128, false), 1);
  *map = std::move(*CopyMap(*saved));
  // Goes back to the push made after the second click, so two vertices and one line remain.
  // Without it the operation would still list records that the restored map no longer has.
  PopDrawOpState(op);
  EXPECT_EQ(op.vertices.size(), 2u);
  EXPECT_EQ(op.lines.size(), 1u);
  for (Point p : std::vector<Point>{{128, 128}, {128, 64}, {64, 64}})
    DrawToNewVertex(*map, op, options.get(), p.x, p.y, false);
  EndDrawOperation(*map, op, options.get(), "");
  EXPECT_TRUE(test::MapIsConsistent(*map));
  EXPECT_TRUE(test::SectorsAreConsistent(*map));
  EXPECT_EQ(map->iSectors, 2);
  // Four walls of the room plus four of the square. A split of the wall at x = 256 left over from
  // the click taken back would raise the count.
  EXPECT_EQ(map->iLinedefs, 8);
}

TEST(DrawToNewVertex, ClickOnALinedefOfTheDrawingSplitsItAndListsTheNewHalf) {
  MapPtr map = test::NewMap();
  ConfigPtr options = MapOptions();
  DRAWOP op;
  BeginDrawOperation(op, *map, {});
  for (Point p : std::vector<Point>{{0, 0}, {100, 0}, {100, 100}})
    DrawToNewVertex(*map, op, options.get(), p.x, p.y, false);
  EXPECT_EQ(DrawToNewVertex(*map, op, options.get(), 50, 0, false),
            1);  // on the first line: closes a triangle
  ASSERT_EQ(op.lines.size(), 4u);
  EXPECT_EQ(op.lines[2], 2);  // the split-off half, listed when made
  EndDrawOperation(*map, op, options.get(), "");
  EXPECT_TRUE(test::MapIsConsistent(*map));
  EXPECT_TRUE(test::SectorsAreConsistent(*map));
  ASSERT_EQ(map->iSectors, 1);
  EXPECT_EQ(test::SectorLoops(*map, 0), test::NormalisedLoops({{{50, 0}, {100, 100}, {100, 0}}}));
}

// Draws exactly along the existing shared wall, so the wall itself joins the drawing instead of a
// second linedef being laid over it. Room 0 reaches up to 128 and room 1 to 96, so only the side
// facing room 0 shows an upper part.
TEST(EndDrawOperation, OverwritesTheUpperTextureOfAReusedWallThatNeedsOne) {
  MapPtr map = test::NewMap();
  BuildTwoRooms(*map);  // room 0 has the higher ceiling, the shared wall faces it
  const int32_t wall = 2;
  FillTexNameBufferA(map->sidedefs[map->linedefs[wall].s1].upper, "OLDTX");
  FillTexNameBufferA(map->sidedefs[map->linedefs[wall].s1].middle, "KEEPME");
  const DrawResult r = Draw(*map, {{128, 128}, {128, 0}, {128, 0, 0}});
  ASSERT_EQ(r.drawn.size(), 1u);
  EXPECT_EQ(Name8(map->sidedefs[map->linedefs[wall].s1].upper), "UPPERTX");
  // The wall is two-sided and needs no middle texture, so one already set there is left alone;
  // only the slot that is needed gets overwritten.
  EXPECT_EQ(Name8(map->sidedefs[map->linedefs[wall].s1].middle), "KEEPME");
  // Seen from the lower room there is no gap above the opening, so the back stays without an upper
  // texture.
  EXPECT_EQ(Name8(map->sidedefs[map->linedefs[wall].s2].upper), "-");
}

TEST(EndDrawOperation, GivesDrawnWallsTheDefaultTexturesTheyNeed) {
  MapPtr map = test::NewMap();
  BuildRoom(*map);
  // Makes the room's ceiling differ from the default of 200. If the inner square took the defaults
  // instead of copying the room, the heights on both sides of its walls would no longer match.
  map->sectors[0].hceiling = 128;
  // Anticlockwise, so the inner sides start on the back.
  Draw(*map, {{300, 0}, {300, 64}, {364, 64}, {364, 0}, {300, 0, 0}});
  // This square lies inside the room and copies its sector, so its walls are two-sided with equal
  // heights. The earlier square at x = 300 is in empty space, so its walls have one side and need
  // a middle texture.
  Draw(*map, {{64, 64}, {128, 64}, {128, 128}, {64, 128}, {64, 64, 0}});
  ASSERT_EQ(map->iSectors, 3);
  // Linedefs 0 to 3 are the room's own walls, which were not drawn and so get no default textures.
  for (int32_t l = 4; l < map->iLinedefs; ++l) {
    SCOPED_TRACE("linedef " + std::to_string(l));
    const LINEDEF& ld = map->linedefs[l];
    ASSERT_TRUE(SidedefExists(*map, ld.s1));
    if (SidedefExists(*map, ld.s2)) {
      EXPECT_EQ(Name8(map->sidedefs[ld.s1].middle), "-");  // the copy has the same heights
    } else {
      EXPECT_EQ(Name8(map->sidedefs[ld.s1].middle), "MIDTX");
    }
  }
}

TEST(EndDrawOperation, EmptyDefaultTextureLeavesTheSlotAsItWas) {
  MapPtr map = test::NewMap();
  // An empty configuration, passed explicitly so that Draw does not fall back on MapOptions. The
  // sides are one-sided and would need a middle texture, but there is no name to give them.
  ConfigPtr options = ConfigCreate();
  Draw(*map, {{0, 0}, {0, 64}, {64, 64}, {64, 0}, {0, 0, 0}}, {}, options.get());
  ASSERT_EQ(map->iLinedefs, 4);
  for (int32_t l = 0; l < 4; ++l) EXPECT_EQ(Name8(map->sidedefs[map->linedefs[l].s1].middle), "-");
}

// Rectangles and regular polygons: each a drawing ended at once, leaving its sector and
// no drawing state behind.
TEST(CreateShape, RectanglesAndPolygonsMakeTheirSectorAndEndTheDrawing) {
  using Shape = std::function<bool(MAP&, DRAWOP&, const CONFIG*)>;
  // Binds the numbers of one shape into a function that fits Shape. The inner lambda captures by
  // value because it is called long after these arguments are gone. A grid of 0 turns snapping
  // off.
  auto polygon = [](int32_t x, int32_t y, int32_t radius, int32_t sides, bool toVertices, int32_t grid) {
    return [=](MAP& map, DRAWOP& op, const CONFIG* options) {
      return CreatePolygonalSector(map, x, y, radius, sides, toVertices, op, options, "", grid > 0, grid,
                                   grid, 0, 0, {});
    };
  };
  // Fields with default values are optional claims. An empty boundary, a step of 0, a negative
  // first x or a count of -1 each skip the matching check below.
  struct Case {
    const char* what;
    void (*build)(MAP&);
    Shape shape;
    int32_t sectors;                // afterwards
    Point probe;                    // inside the new sector
    Loop boundary = {};             // of the new sector, when given
    int32_t gridStep = 0;           // every vertex on this grid, when given
    Point firstVertex = {-1, -1};   // where the first new vertex lies, when given
    std::vector<Point> empty = {};  // points in no sector afterwards
    int32_t newVertices = -1;       // how many vertices the shape adds, when given
  };
  // With radius 64 to the sides, the corners lie at 1000 ± 64 and 2000 ± 64. With the radius to
  // the vertices they lie at ± 64 × cos 45°, about 45.25, which rounds to 45. In the pillar case
  // the radius of 60 clears the pillar's corners, about 45 from the centre, and the probe at (128,
  // 72) lies between the two.
  const std::vector<Case> cases = {
      {"four sides, the radius to the middle of each side",
       BuildEmpty,
       polygon(1000, 2000, 64, 4, false, 0),
       1,
       {1000, 2000},
       {{936, 1936}, {936, 2064}, {1064, 2064}, {1064, 1936}}},
      {"four sides, the radius to the vertices",
       BuildEmpty,
       polygon(1000, 2000, 64, 4, true, 0),
       1,
       {1000, 2000},
       {{955, 1955}, {955, 2045}, {1045, 2045}, {1045, 1955}}},
      {"six sides snapped to a grid of 32", BuildEmpty, polygon(0, 0, 100, 6, true, 32), 1, {0, 0}, {}, 32},
      {"many sides around a pillar in a room",
       BuildPillar,
       polygon(128, 128, 60, 32, true, 0),
       2,
       {128, 72},
       {},
       0,
       {-1, -1},
       {{128, 128}}},
      {"a rectangle, clockwise from the top left",
       BuildRoom,
       [](MAP& map, DRAWOP& op, const CONFIG* options) {
         // The rectangle is given as left, top, right, bottom, with y pointing up, so its top is
         // the larger y. Starting at the top left and going clockwise puts the fronts inside.
         return CreateRectangularSector(map, {32, 96, 96, 32}, op, options, "", {});
       },
       2,
       {64, 64},
       {{32, 32}, {32, 96}, {96, 96}, {96, 32}},
       0,
       {32, 96}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MapPtr map = test::NewMap();
    c.build(*map);
    const int32_t oldVertices = map->iVertices, oldSectors = map->iSectors;
    ConfigPtr options = MapOptions();
    DRAWOP op;
    ASSERT_TRUE(c.shape(*map, op, options.get()));
    EXPECT_TRUE(test::MapIsConsistent(*map));
    EXPECT_TRUE(test::SectorsAreConsistent(*map));
    EXPECT_EQ(map->iSectors, c.sectors);
    const int32_t made = test::SectorByHalfLine(*map, c.probe.x, c.probe.y);
    // New sectors are appended, so an index at or above the old count proves that the probe is not
    // in a sector that was there before.
    EXPECT_GE(made, oldSectors) << "the probe lies in a new sector";
    if (!c.boundary.empty()) {
      EXPECT_EQ(test::SectorLoops(*map, made), test::NormalisedLoops({c.boundary}));
    }
    // The step is tested in the loop condition, which keeps the remainder below from dividing by
    // zero in cases without a grid.
    for (int32_t v = oldVertices; c.gridStep > 0 && v < map->iVertices; ++v) {
      EXPECT_EQ(map->vertices[v].x % c.gridStep, 0) << "vertex " << v;
      EXPECT_EQ(map->vertices[v].y % c.gridStep, 0) << "vertex " << v;
    }
    if (c.firstVertex.x >= 0) {
      EXPECT_EQ(map->vertices[oldVertices].x, c.firstVertex.x);
      EXPECT_EQ(map->vertices[oldVertices].y, c.firstVertex.y);
    }
    for (const Point& p : c.empty) EXPECT_EQ(test::SectorByNearestLinedef(*map, p.x, p.y), -1);
    if (c.newVertices >= 0) {
      EXPECT_EQ(map->iVertices - oldVertices, c.newVertices);
    }
    if (oldSectors == 0) {
      // Drawn clockwise in empty space: every linedef has its one sidedef in front, facing in.
      for (int32_t l = 0; l < map->iLinedefs; ++l) EXPECT_FALSE(SidedefExists(*map, map->linedefs[l].s2));
    } else {
      EXPECT_TRUE(test::SectorAtPoint(*map, 10, 10, 0)) << "the room around keeps its sector";
    }
    // A finished shape leaves the operation ready for the next drawing. Lines left behind would be
    // mistaken for part of it.
    EXPECT_TRUE(op.lines.empty());
    EXPECT_FALSE(op.vertexGrid);
  }
}

// Shapes that cannot enclose anything are refused without touching the map.
TEST(CreateShape, DegenerateShapesAreRefusedAndChangeNothing) {
  MapPtr map = test::NewMap();
  BuildRoom(*map);
  const MapPtr before = CopyMap(*map);
  ConfigPtr options = MapOptions();
  // One operation is shared by all the cases, so a refused shape must also leave it usable for the
  // next attempt.
  DRAWOP op;
  struct Case {
    const char* name;
    std::function<bool()> create;
  };
  const std::vector<Case> cases = {
      {"two sides",
       [&] {
         return CreatePolygonalSector(*map, 128, 128, 64, 2, true, op, options.get(), "", false, 0, 0, 0, 0,
                                      {});
       }},
      {"no sides",
       [&] {
         return CreatePolygonalSector(*map, 128, 128, 64, 0, true, op, options.get(), "", false, 0, 0, 0, 0,
                                      {});
       }},
      {"negative sides",
       [&] {
         return CreatePolygonalSector(*map, 128, 128, 64, -5, true, op, options.get(), "", false, 0, 0, 0, 0,
                                      {});
       }},
      {"radius zero",
       [&] {
         return CreatePolygonalSector(*map, 128, 128, 0, 5, true, op, options.get(), "", false, 0, 0, 0, 0,
                                      {});
       }},
      {"corners snapped onto one spot",
       [&] {
         return CreatePolygonalSector(*map, 128, 128, 10, 8, true, op, options.get(), "", true, 256, 256, 0,
                                      0, {});
       }},
      {"corners rounded onto one spot",
       [&] {
         return CreatePolygonalSector(*map, 128, 128, 1, 12, true, op, options.get(), "", false, 0, 0, 0, 0,
                                      {});
       }},
      {"corners snapped onto one line",
       [&] {
         // The grid is 64 in one direction. Every corner lies within 20 units of 128, which is a
         // multiple of 64, so that coordinate becomes 128 for all of them and the shape collapses
         // onto a line.
         return CreatePolygonalSector(*map, 128, 128, 20, 4, true, op, options.get(), "", true, 1, 64, 0, 0,
                                      {});
       }},
      {"zero width",
       [&] {
         return CreateRectangularSector(*map, {64, 128, 64, 32}, op, options.get(), "", {});
       }},
      {"zero height",
       [&] {
         return CreateRectangularSector(*map, {32, 64, 128, 64}, op, options.get(), "", {});
       }},
      {"zero after clamping",
       [&] {
         // Both x values lie above 32767, the largest 16-bit coordinate, so clamping makes left
         // and right equal. The width has to be tested after clamping, not before, where it would
         // still be 10000.
         return CreateRectangularSector(*map, {40000, 128, 50000, 32}, op, options.get(), "", {});
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_FALSE(c.create());
    EXPECT_TRUE(SameMap(*map, *before));
  }
}

// ---------------------------------------------------------------------------------
// Full arrays: a click that cannot be completed changes nothing.

// Fills the rest of an array with records no linedef uses.
void FillVertices(MAP& map, int32_t leave) {
  while (map.iVertices < kMaxMapRecords - leave) test::AddPoint(map, -30000, -30000);
}
// Leaves the given number of sidedefs free. The limit used here is one lower than for the other
// kinds of record.
void FillSidedefs(MAP& map, int32_t leave) {
  while (map.iSidedefs < kMaxMapRecords - 1 - leave) AddSidedef(map, -1);
}
// All the filler linedefs share two vertices one unit apart, so none has zero length. They lie far
// from the origin, where the clicks cannot reach them.
void FillLinedefs(MAP& map, int32_t leave) {
  const int32_t a = test::AddPoint(map, -30000, -30000), b = test::AddPoint(map, -30000, -29999);
  while (map.iLinedefs < kMaxMapRecords - leave) AddLinedef(map, a, b);
}
void FillSectors(MAP& map, int32_t leave) {
  while (map.iSectors < kMaxMapRecords - leave) AddSector(map);
}

TEST(DrawToNewVertex, ClickThatCannotBeCompletedChangesNothing) {
  struct Case {
    const char* name;
    void (*fill)(MAP&);
    std::vector<Point> before;  // clicks that still fit
    Point refused;              // the click that does not
  };
  // Each case leaves just too little room. With two free vertices, the clicks at (64, 64) and
  // (300, 200) take both, and the crossing of the wall at x = 256 needs a third. A line inside a
  // sector needs two sidedefs where one is free; a crossed wall needs a linedef for its second
  // half besides those for the drawn pieces.
  const std::vector<Case> cases = {
      {"no room for the clicked vertex", [](MAP& m) { FillVertices(m, 0); }, {}, {64, 64}},
      {"no room for the vertex where the line crosses the wall",
       [](MAP& m) { FillVertices(m, 2); },
       {{64, 64}},
       {300, 200}},
      {"no room for the sector of the closing click",
       [](MAP& m) { FillSectors(m, 0); },
       {{64, 64}, {64, 128}, {128, 128}, {128, 64}},
       {64, 64}},
      {"no room for the sidedefs of a line inside a sector",
       [](MAP& m) { FillSidedefs(m, 1); },
       {{64, 64}},
       {64, 80}},
      {"no room for the halves of a crossed wall",
       [](MAP& m) { FillLinedefs(m, 1); },
       {{128, 128}},
       {300, 128}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MapPtr map = test::NewMap();
    BuildRoom(*map);
    c.fill(*map);
    ConfigPtr options = MapOptions();
    DRAWOP op;
    BeginDrawOperation(op, *map, {});
    for (Point p : c.before) {
      DrawToNewVertex(*map, op, options.get(), p.x, p.y, false);
      ASSERT_FALSE(op.refused);
    }
    // Taken after the clicks that fit, so the comparison concerns the refused click alone and the
    // earlier ones are expected to stay.
    const MapPtr before = CopyMap(*map);
    const std::vector<int32_t> vertices = op.vertices, lines = op.lines;
    // A refused click still returns 1, the value of an ordinary click; only op.refused tells the
    // two apart. The caller must look at the flag.
    EXPECT_EQ(DrawToNewVertex(*map, op, options.get(), c.refused.x, c.refused.y, false), 1);
    EXPECT_TRUE(op.refused);
    EXPECT_TRUE(SameMap(*map, *before));
    EXPECT_EQ(op.vertices, vertices);
    EXPECT_EQ(op.lines, lines);
    // A drawing that stopped at a refused click can still be ended, and what was drawn so far must
    // leave a valid map.
    EndDrawOperation(*map, op, options.get(), "");
    EXPECT_TRUE(test::MapIsConsistent(*map));
  }
}

// Where two linedefs are less than a unit apart, splitting one at the click can bend
// it across the other.
//
//   x: (0,-4) to (100,0), the nearest linedef to the click (lower index on a tie)
//   y: (0,0) to (100,0)
TEST(DrawToNewVertex, ClickThatWouldBendALinedefAcrossAnotherIsRefused) {
  // Bending (0,0)-(100,0) up through (30,2) would carry it across the foot of the
  // vertical linedef standing one unit above it.
  MapPtr map = test::NewMap();
  // The click at (30, 2) is 2 units from the lower linedef, just within the split distance. The
  // half from there to (100, 0) would pass x = 50 at a height of about 1.43, above the foot of the
  // upright linedef at (50, 1), so the two would cross.
  auto v = test::AddPoints(*map, {{0, 0}, {100, 0}, {50, 1}, {50, 50}});
  test::AddLine(*map, v[0], v[1], -1);
  test::AddLine(*map, v[2], v[3], -1);
  const MapPtr before = CopyMap(*map);
  ConfigPtr options = MapOptions();
  DRAWOP op;
  BeginDrawOperation(op, *map, {});
  EXPECT_EQ(DrawToNewVertex(*map, op, options.get(), 30, 2, false), 1);
  EXPECT_TRUE(op.refused);
  EXPECT_TRUE(SameMap(*map, *before));
  // The refused click was the first of this drawing, so even its vertex must be gone again.
  EXPECT_TRUE(op.vertices.empty());
  // Elsewhere the drawing goes on.
  EXPECT_EQ(DrawToNewVertex(*map, op, options.get(), 50, 50, false), 1);
  // The next accepted click clears the flag. It lands on the upper end of the upright linedef,
  // where nothing has to be bent.
  EXPECT_FALSE(op.refused);
  EndDrawOperation(*map, op, options.get(), "");
  EXPECT_TRUE(test::MapIsConsistent(*map));
}

TEST(DrawToNewVertex, AClickSplitsTheTrulyNearestOfLinedefsEquallyNearInWholeUnits) {
  // The click is 1 from (0,0)-(100,0) and 1.4 from (0,-4)-(100,0): both a whole unit
  // away, but only bending the nearer one keeps the two apart.
  MapPtr map = test::NewMap();
  auto v = test::AddPoints(*map, {{0, -4}, {100, 0}, {0, 0}});
  test::AddLine(*map, v[0], v[1], -1);
  // Added second, so the lower index belongs to the farther linedef, and breaking a tie by index
  // would choose that one. Its half from (0,-4) to (90, 1) would pass y = 0 at x = 72 and so cross
  // this linedef.
  const int32_t nearer = test::AddLine(*map, v[2], v[1], -1);
  ConfigPtr options = MapOptions();
  DRAWOP op;
  BeginDrawOperation(op, *map, {});
  EXPECT_EQ(DrawToNewVertex(*map, op, options.get(), 90, 1, false), 1);
  EXPECT_FALSE(op.refused);
  const int32_t bend = GetVertexFromPosition(*map, 90, 1);
  ASSERT_GE(bend, 0);
  // The split keeps the old linedef as the first half, with v2 moved to the new vertex; the second
  // half is a new record.
  EXPECT_EQ(map->linedefs[nearer].v2, bend);
  EndDrawOperation(*map, op, options.get(), "");
  EXPECT_TRUE(CrossingLinedefs(*map).empty());
}

TEST(CreateRectangularSector, RefusedWholeWhenTheMapFillsUpHalfWay) {
  MapPtr map = test::NewMap();
  BuildRoom(*map);
  FillVertices(*map, 3);  // three of the four corners fit
  const MapPtr before = CopyMap(*map);
  ConfigPtr options = MapOptions();
  DRAWOP op;
  EXPECT_FALSE(CreateRectangularSector(*map, {32, 96, 96, 32}, op, options.get(), "", {}));
  // The corners that did fit must be removed as well. A shape is all or nothing, whereas a drawing
  // made by clicks keeps its earlier ones.
  EXPECT_TRUE(SameMap(*map, *before));
}

// ---------------------------------------------------------------------------------
// Damaged maps: crossings without a vertex, overlapping duplicates, coincident
// vertices. Every walk must end.

void BuildDamaged(MAP& map) {
  BuildRoom(map);
  // The last two points repeat the first two, which gives vertices that share a position but not
  // an index. A walk that goes by vertex index sees them as unconnected.
  auto v = test::AddPoints(map, {{32, 32}, {224, 224}, {32, 224}, {224, 32}, {32, 32}, {224, 224}});
  test::AddLine(map, v[0], v[1], 0, 0);  // an X whose arms cross without a vertex
  test::AddLine(map, v[2], v[3], 0, 0);
  test::AddLine(map, v[0], v[1], 0, 0);  // a duplicate of the first arm
  test::AddLine(map, v[1], v[0], 0, 0);  // and one the other way round
  test::AddLine(map, v[4], v[5], 0, 0);  // the same arm again, on vertices of its own
}

// The main claim is that every call returns: a walk that went round without meeting its start
// again would hang here. Both forms are tried, with any sector (-1) and restricted to sector 0.
TEST(FindLoopFromLine, EndsOnEverySideOfADamagedMap) {
  MapPtr map = test::NewMap();
  BuildDamaged(*map);
  const LDLOOKUP table = BuildLDLookupTable(*map, 1);
  for (int32_t l = 0; l < map->iLinedefs; ++l) {
    for (int side = 0; side < 2; ++side) {
      DYNAMICINTARRAY lines, sides;
      FindLoopFromLine(*map, l, side, l, side, -1, lines, &sides, table);
      EXPECT_EQ(lines.count(), sides.count());
      FindLoopFromLine(*map, l, side, l, side, 0, lines, &sides, table);
    }
  }
  EXPECT_TRUE(test::MapIsConsistent(*map));
}

TEST(PropagateNewSector, EndsOnEverySideOfADamagedMap) {
  MapPtr map = test::NewMap();
  BuildDamaged(*map);
  for (int32_t l = 0; l < map->iLinedefs; ++l) {
    for (int side = 0; side < 2; ++side) {
      const LDLOOKUP table = BuildLDLookupTable(*map, 1);
      // Each walk hands out a sector of its own, so the check below cannot be satisfied by an
      // assignment left over from an earlier walk. The changes add up, and later walks start from
      // an ever more mixed map.
      const int32_t s = AddSector(*map);
      DYNAMICINTARRAY given;
      PropagateNewSector(*map, table, l, side, s, &given);
      // Each side at most once, and every sidedef it reports now names the new sector.
      EXPECT_LE(given.count(), 2 * map->iLinedefs);
      for (int32_t sd : given.items) {
        ASSERT_TRUE(SidedefExists(*map, sd));
        EXPECT_EQ(map->sidedefs[sd].sector, s);
      }
    }
  }
  EXPECT_TRUE(test::MapIsConsistent(*map));
}

TEST(DrawToNewVertex, DrawingAcrossADamagedMapEndsAndStaysConsistent) {
  MapPtr map = test::NewMap();
  BuildDamaged(*map);
  // The drawing crosses itself and the X: its first line and the one from (128, 240) to (128, 16)
  // meet at (128, 128), where the damaged arms cross too. The click results are ignored, since
  // only ending and staying consistent matter here.
  Draw(*map, {{16, 128}, {240, 128}, {128, 240}, {128, 16}, {16, 128}, {16, 128, 0}});
  EXPECT_TRUE(test::MapIsConsistent(*map));
  EXPECT_EQ(CountZeroLength(*map), 0);
  MapPtr map2 = test::NewMap();
  BuildDamaged(*map2);
  ConfigPtr options = MapOptions();
  DRAWOP op;
  // The returned flag is ignored because either outcome is acceptable on such a map, as long as
  // the records stay consistent.
  CreatePolygonalSector(*map2, 128, 128, 90, 16, true, op, options.get(), "", false, 0, 0, 0, 0, {});
  EXPECT_TRUE(test::MapIsConsistent(*map2));
}

// ---------------------------------------------------------------------------------
// The loop tracer and its helpers.

//   a star of four linedefs around vertex c, all leaving c
TEST(FindNearestAdjacentLinedef, TurnsMostSharplyToTheRightAndReportsWhere) {
  MapPtr map = test::NewMap();
  // The first point is the centre, the others lie west, north, east and south of it. Linedefs 0 to
  // 3 follow in that order, which is how the expected indices below are to be read.
  auto v = test::AddPoints(*map, {{0, 0}, {-10, 0}, {0, 10}, {10, 0}, {0, -10}});
  for (int i = 1; i <= 4; ++i) test::AddLine(*map, v[i], v[0], -1);  // each ends at the centre
  const LDLOOKUP table = BuildLDLookupTable(*map, 1);
  struct Case {
    int32_t from;
    int side;
    int32_t expected;
  };
  // Arriving from the west on the front (right hand south), the sharpest right turn
  // goes south; on the back (right hand north) it goes north.
  for (const Case c : {Case{0, 0, 3}, Case{0, 1, 1}, Case{1, 0, 0}, Case{2, 0, 1}}) {
    SCOPED_TRACE("from " + std::to_string(c.from) + " side " + std::to_string(c.side));
    int32_t position = 0;
    double turn = 0;
    // The fifth argument picks the end at which to turn: true is v2, here the centre. The position
    // is an index into the table's entry for that vertex, so a caller can reach the same entry
    // again without searching.
    const int32_t next = FindNearestAdjacentLinedef(*map, table, c.from, c.side, true, &position, &turn);
    EXPECT_EQ(next, c.expected);
    EXPECT_EQ(table[v[0]].items[position], c.expected);
    EXPECT_NEAR(turn, std::numbers::pi / 2, 1e-9);
  }
  // A dead end gives the linedef itself.
  double turn = 0;
  // With false the turn is made at v1, the western tip, where no other linedef ends. The angle is
  // reported as more than a full circle, so any real turn compares as smaller.
  EXPECT_EQ(FindNearestAdjacentLinedef(*map, table, 0, 0, false, nullptr, &turn), 0);
  EXPECT_GT(turn, 2 * std::numbers::pi);
}

TEST(FindLoopFromLine, TracesARoomEndingWithTheStartLine) {
  MapPtr map = test::NewMap();
  BuildTwoRooms(*map);
  const LDLOOKUP table = BuildLDLookupTable(*map, 1);
  struct Case {
    int32_t linedef;
    int side;
    int32_t sector;
    std::set<int32_t> lines;
  };
  const std::vector<Case> cases = {
      {0, 0, -1, {0, 1, 2, 3}},        // room 0 from its west wall
      {2, 1, -1, {2, 4, 5, 6}},        // room 1 from the shared wall's back
      {2, 1, 1, {2, 4, 5, 6}},         // the same, every side of sector 1
      {2, 1, 0, {}},                   // no loop of sector 0 on that side
      {0, 1, -1, {0, 1, 3, 4, 5, 6}},  // the outside, around both rooms
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("linedef " + std::to_string(c.linedef) + " side " + std::to_string(c.side));
    DYNAMICINTARRAY lines, sides;
    const bool found =
        FindLoopFromLine(*map, c.linedef, c.side, c.linedef, c.side, c.sector, lines, &sides, table);
    EXPECT_EQ(found, !c.lines.empty());
    // Comparing as a set ignores the order, and the count check after it rules out a linedef
    // listed twice.
    EXPECT_EQ(std::set<int32_t>(lines.items.begin(), lines.items.end()), c.lines);
    EXPECT_EQ(lines.count(), static_cast<int32_t>(c.lines.size()));
    if (found) {
      EXPECT_EQ(lines.items.back(), c.linedef);
      // The entry is 1 even for cases that start on the back. So 1 means the same side as the
      // start side, not the front.
      EXPECT_EQ(sides.items.back(), 1);
    }
    EXPECT_TRUE(test::MapIsConsistent(*map));  // no LEF_LABEL left behind
  }
}

TEST(FindLoopFromLine, MarksSidesWalkedAgainstTheStartSide) {
  MapPtr map = test::NewMap();
  // Two linedefs of a triangle run the other way round.
  auto v = test::AddPoints(*map, {{0, 0}, {0, 64}, {64, 0}});
  // Only the first linedef has its front facing into the triangle; the other two show their backs
  // to the inside. Walking round the inside therefore uses the front of 0 and the backs of 1 and
  // 2.
  test::AddLine(*map, v[0], v[1], -1);
  test::AddLine(*map, v[2], v[1], -1);
  test::AddLine(*map, v[0], v[2], -1);
  const LDLOOKUP table = BuildLDLookupTable(*map, 1);
  DYNAMICINTARRAY lines, sides;
  ASSERT_TRUE(FindLoopFromLine(*map, 0, 0, 0, 0, -1, lines, &sides, table));
  // Going round from v2 of linedef 0 passes 1 and then 2, and the list holds them in reverse with
  // the start last. The sides list runs parallel to it: 0 for the two walked on the opposite side,
  // 1 for the start.
  ASSERT_EQ(lines.items, (std::vector<int32_t>{2, 1, 0}));
  EXPECT_EQ(sides.items, (std::vector<int32_t>{0, 0, 1}));
}

TEST(DrawSettingsFromConfig, ReadsTheEditorKeysWithDefaults) {
  DRAWSETTINGS none = DrawSettingsFromConfig(nullptr);
  EXPECT_EQ(none.autostitchdistance, 2);
  EXPECT_EQ(none.linesplitdistance, 2);
  EXPECT_EQ(none.newsecfront, 0);
  ConfigPtr config = ConfigCreate();
  ConfigSetInteger(config.get(), u"autostitchdistance", 7);
  ConfigSetInteger(config.get(), u"linesplitdistance", -3);
  ConfigSetInteger(config.get(), u"newsecfront", 1);
  DRAWSETTINGS s = DrawSettingsFromConfig(config.get());
  EXPECT_EQ(s.autostitchdistance, 7);
  // A negative distance is raised to 0, which switches line splitting off.
  EXPECT_EQ(s.linesplitdistance, 0);
  EXPECT_EQ(s.newsecfront, 1);
}

// Before the configuration is loaded the settings must already fall back to their defaults. After
// loading, values changed in the global configuration have to show up in the next read.
TEST(DrawSettingsFromConfig, ComesFromTheLoadedEditorConfiguration) {
  test::OptionsEnv env;
  DRAWSETTINGS none = DrawSettingsFromConfig(g_lpcfgMain.get());
  EXPECT_EQ(none.autostitchdistance, 2);
  EXPECT_EQ(none.linesplitdistance, 2);
  EXPECT_EQ(none.newsecfront, 0);
  ASSERT_EQ(LoadMainConfigurationFile(), 1);
  ConfigSetInteger(g_lpcfgMain.get(), u"linesplitdistance", 5);
  ConfigSetInteger(g_lpcfgMain.get(), u"newsecfront", 1);
  DRAWSETTINGS loaded = DrawSettingsFromConfig(g_lpcfgMain.get());
  EXPECT_EQ(loaded.autostitchdistance, 2);
  EXPECT_EQ(loaded.linesplitdistance, 5);
  EXPECT_EQ(loaded.newsecfront, 1);
}

// The stacks hold counts, not copies of the lists, so a pop cuts off whatever was appended since
// the push: vertices go from four back to three, lines from four back to two.
TEST(PopDrawOpState, RestoresTheCountsOfTheLastPush) {
  DRAWOP op;
  op.vertices = {1, 2, 3};
  op.lines = {4, 5};
  PushDrawOpState(op);
  op.vertices.push_back(9);
  op.lines.push_back(8);
  op.lines.push_back(7);
  PopDrawOpState(op);
  EXPECT_EQ(op.vertices, (std::vector<int32_t>{1, 2, 3}));
  EXPECT_EQ(op.lines, (std::vector<int32_t>{4, 5}));
  PopDrawOpState(op);  // empty stacks: nothing
  EXPECT_EQ(op.vertices.size(), 3u);
}

// ---------------------------------------------------------------------------------
// Real geometry: freedoom2 MAP01.

MapPtr LoadMap(const std::filesystem::path& path, const char* name) {
  // Returns null both when the wad cannot be opened and when the map does not load, so a caller
  // has a single result to assert on.
  WadPtr wad = OpenWad(path);
  if (!wad) return nullptr;
  MapPtr map = AllocateMapStructure();
  if (MapLoad(map.get(), wad.get(), name, MLF_EDIT) != MAPLOAD_OK) return nullptr;
  return map;
}

// The exit status of zdbsp building the nodes of MAP01, or -1 when it did not run.
int RunNodeBuilder(const std::filesystem::path& in, const std::filesystem::path& out) {
  return test::RunProgram("zdbsp", {"-R", "-m", "MAP01", "-o", out.string(), in.string()});
}

// The sectors of every sidedef and linedef that differs between the two maps, and every
// new sector (a drawing never deletes, so indices compare).
std::vector<int32_t> TouchedSectors(const MAP& before, const MAP& after) {
  // A set, so that a sector touched by several sides appears once and the result comes out sorted.
  std::set<int32_t> touched;
  for (int32_t s = before.iSectors; s < after.iSectors; ++s) touched.insert(s);
  // Skips a missing side and a side without a sector, either of which would put an invalid index
  // into the list.
  auto addSide = [&](const MAP& map, uint16_t sd) {
    if (SidedefExists(map, sd) && map.sidedefs[sd].sector >= 0) touched.insert(map.sidedefs[sd].sector);
  };
  for (int32_t sd = 0; sd < after.iSidedefs; ++sd) {
    if (sd < before.iSidedefs && !std::memcmp(&before.sidedefs[sd], &after.sidedefs[sd], sizeof(SIDEDEF)))
      continue;
    addSide(after, static_cast<uint16_t>(sd));
    // A side that changed hands affects two sectors, the one it left and the one it joined, so its
    // old sector is added as well.
    if (sd < before.iSidedefs) addSide(before, static_cast<uint16_t>(sd));
  }
  for (int32_t l = 0; l < after.iLinedefs; ++l) {
    // Compares the wad part only, so a linedef that differs just in editor fields does not count
    // as touched.
    if (l < before.iLinedefs && !std::memcmp(&before.linedefs[l], &after.linedefs[l], kLinedefDiskSize))
      continue;
    addSide(after, after.linedefs[l].s1);
    addSide(after, after.linedefs[l].s2);
  }
  return {touched.begin(), touched.end()};
}

// Describes one drawing on the real map through probe points instead of full boundaries, which
// would be long there and hard to verify by hand.
struct RealDrawing {
  const char* name;
  std::vector<Click> clicks;
  int32_t newSectors;
  std::vector<Point> inside;     // points that move into new sectors (of the same properties)
  std::vector<Point> unchanged;  // points whose sector stays the very same
};

class RealMapDrawing : public ::testing::TestWithParam<RealDrawing> {};

TEST_P(RealMapDrawing, PassesBothChecksSavesBuildsNodesAndLoadsAgain) {
  const RealDrawing& d = GetParam();
  MapPtr map = test::LoadFreedoomMap("freedoom2.wad", "MAP01");
  ASSERT_TRUE(map);
  const MapPtr before = CopyMap(*map);
  const DrawResult r = Draw(*map, d.clicks);
  EXPECT_EQ(r.results, Expected(d.clicks));

  const std::vector<int32_t> touched = TouchedSectors(*before, *map);
  EXPECT_EQ(map->iSectors - before->iSectors, d.newSectors);
  EXPECT_TRUE(test::MapIsConsistent(*map));
  // Limited to the sectors the drawing affected, so the result does not depend on the state of the
  // rest of the loaded map.
  EXPECT_TRUE(test::SectorsAreConsistent(*map, touched));
  for (const Point& p : d.inside) {
    const int32_t old = test::SectorByHalfLine(*before, p.x, p.y),
                  now = test::SectorByHalfLine(*map, p.x, p.y);
    ASSERT_GE(old, 0);
    EXPECT_GE(now, before->iSectors) << "at (" << p.x << ", " << p.y << ")";
    EXPECT_TRUE(test::SectorAtPoint(*map, p.x, p.y, now));
    // A new sector inside an old one must carry the old one's wad fields, so the split does not
    // alter how the place looks or behaves.
    EXPECT_EQ(SectorBytes(*map, now), SectorBytes(*before, old));
  }
  for (const Point& p : d.unchanged)
    EXPECT_TRUE(test::SectorAtPoint(*map, p.x, p.y, test::SectorByHalfLine(*before, p.x, p.y)));

  test::TempDir dir("drawing");
  WadPtr wad = CreateWad();
  ConfigPtr game = test::MapLumpNamesConfig();
  ASSERT_TRUE(UpdateMapToWadStructure(map.get(), wad.get(), "MAP01", game.get()));
  ASSERT_TRUE(WriteWad(wad.get(), dir / "drawn.wad"));
  // The node builder is an outside judge of the geometry, and it works on the map as written to
  // disk, not on the structures in memory.
  ASSERT_EQ(RunNodeBuilder(dir / "drawn.wad", dir / "built.wad"), 0);
  WadPtr built = OpenWad(dir / "built.wad");
  ASSERT_TRUE(built);
  const int32_t nodes = GetLumpIndex(built.get(), 0, -1, "NODES");
  ASSERT_GE(nodes, 0);
  EXPECT_GT(GetLumpLength(built.get(), nodes), 0);
  MapPtr reloaded = LoadMap(dir / "built.wad", "MAP01");
  ASSERT_TRUE(reloaded);
  // By default zdbsp drops sidedefs and sectors that nothing uses, so equal counts also show that
  // the drawing left no orphaned records.
  EXPECT_EQ(reloaded->iSectors, map->iSectors);
  EXPECT_EQ(reloaded->iLinedefs, map->iLinedefs);
  EXPECT_EQ(reloaded->iSidedefs, map->iSidedefs);
  EXPECT_EQ(reloaded->iVertices, map->iVertices);
  EXPECT_TRUE(test::SectorsAreConsistent(*reloaded, touched));
  for (int32_t s : touched)
    EXPECT_EQ(test::SectorLoops(*reloaded, s), test::SectorLoops(*map, s)) << "sector " << s;
}

INSTANTIATE_TEST_SUITE_P(
    Freedoom2Map01, RealMapDrawing,
    ::testing::Values(
        // Sector 131 is an empty square room inside sector 5.
        RealDrawing{"SquareInsideARoom",
                    {{1408, -960}, {1408, -832}, {1536, -832}, {1536, -960}, {1408, -960, 0}},
                    1,
                    {{1472, -896}},
                    {{1360, -1000}, {1200, -1000}}},
        // Across the two-sided wall y = -1024 between sectors 131 and 5.
        RealDrawing{"SquareAcrossAWallIntoTwoRooms",
                    {{1440, -1056}, {1440, -992}, {1504, -992}, {1504, -1056}, {1440, -1056, 0}},
                    2,
                    {{1472, -1008}, {1472, -1040}},
                    {{1400, -1008}, {1400, -1040}}},
        // Sector 117 is a raised square (a pillar) inside the water of sector 178.
        RealDrawing{"SquareAroundAPillar",
                    {{1264, -496}, {1264, -368}, {1392, -368}, {1392, -496}, {1264, -496, 0}},
                    1,
                    {{1272, -432}, {1328, -488}},
                    {{1328, -432}, {1488, -432}, {1420, -432}}}),
    [](const ::testing::TestParamInfo<RealDrawing>& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------------
// Property: random closed polygons.

double SegmentDistance(double px, double py, Point a, Point b) {
  // Projects the point onto the segment and measures to the nearest place on it. For (5, 3) and
  // (0,0)-(10,0), t is 0.5 and the distance 3. A segment of zero length uses t = 0, its own
  // position, instead of dividing by zero.
  const double dx = b.x - a.x, dy = b.y - a.y, len2 = dx * dx + dy * dy;
  double t = len2 > 0 ? ((px - a.x) * dx + (py - a.y) * dy) / len2 : 0;
  // Without the clamp the distance would be to the endless line, so a point far past an end could
  // seem close.
  t = std::clamp(t, 0.0, 1.0);
  return std::hypot(px - (a.x + t * dx), py - (a.y + t * dy));
}

// Stricter than CrossingLinedefs: segments that merely touch count as crossing. Callers must not
// pass neighbouring sides of a polygon, which share a corner.
bool SegmentsCross(Point a, Point b, Point c, Point d) {
  auto orient = [](Point p, Point q, Point r) {
    const int64_t v = int64_t(q.x - p.x) * (r.y - p.y) - int64_t(q.y - p.y) * (r.x - p.x);
    return (v > 0) - (v < 0);
  };
  // A bounding box test. It places r on the segment only when r is already known to be on the line
  // through p and q, so it is paired with an orientation of 0.
  auto within = [](Point p, Point q, Point r) {
    return std::min(p.x, q.x) <= r.x && r.x <= std::max(p.x, q.x) && std::min(p.y, q.y) <= r.y &&
           r.y <= std::max(p.y, q.y);
  };
  const int o1 = orient(a, b, c), o2 = orient(a, b, d), o3 = orient(c, d, a), o4 = orient(c, d, b);
  if (o1 * o2 < 0 && o3 * o4 < 0) return true;
  return (o1 == 0 && within(a, b, c)) || (o2 == 0 && within(a, b, d)) || (o3 == 0 && within(c, d, a)) ||
         (o4 == 0 && within(c, d, b));
}

bool InsidePolygon(const Loop& poly, double x, double y) {
  // Casts a ray to the right and flips the answer at each side it crosses. The half-open
  // comparison of y counts a corner at the ray's height once and skips horizontal sides, so the
  // division is not by zero.
  bool in = false;
  for (size_t i = 0, j = poly.size() - 1; i < poly.size(); j = i++) {
    const Point& a = poly[i];
    const Point& b = poly[j];
    if ((a.y > y) != (b.y > y) && x < a.x + (y - a.y) * double(b.x - a.x) / double(b.y - a.y)) in = !in;
  }
  return in;
}

// A simple polygon, star-shaped around the centre (convex when `convex`), with corners
// at least 6 units from each other and from the sides they are not on, and the centre
// clear of its sides; clockwise or not.
Loop RandomPolygon(std::mt19937& rng, Point centre, double minRadius, double maxRadius, bool convex) {
  std::uniform_int_distribution<int> count(3, 11);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  // Tries again until a polygon passes every test below. The radii passed in must leave room for
  // that, or the loop would run on.
  for (;;) {
    const int n = count(rng);
    std::vector<double> angles;
    for (int i = 0; i < n; ++i) angles.push_back(unit(rng) * 2 * std::numbers::pi);
    std::sort(angles.begin(), angles.end());
    // With one radius for all corners they lie on a circle, which makes the polygon convex apart
    // from rounding. Otherwise each corner draws its own radius.
    const double radius = minRadius + unit(rng) * (maxRadius - minRadius);
    Loop poly;
    for (double a : angles) {
      const double r = convex ? radius : minRadius + unit(rng) * (maxRadius - minRadius);
      poly.push_back({centre.x + static_cast<int32_t>(std::lround(r * std::cos(a))),
                      centre.y + static_cast<int32_t>(std::lround(r * std::sin(a)))});
    }
    bool ok = true;
    for (size_t i = 0; i < poly.size() && ok; ++i) {
      for (size_t j = 0; j < poly.size() && ok; ++j) {
        const size_t jn = (j + 1) % poly.size();
        // The margin of 6 is well above the default stitch and split distances of 2, so a click is
        // not pulled onto the polygon's own earlier vertices or lines and the expected boundary
        // stays exactly the given corners.
        if (j != i && jn != i && SegmentDistance(poly[i].x, poly[i].y, poly[j], poly[jn]) < 6) ok = false;
        // Neighbouring sides are left out because they share a corner, which SegmentsCross would
        // report.
        if (j > i && jn != i && (j + 1) % poly.size() != i && (i + 1) % poly.size() != j &&
            SegmentsCross(poly[i], poly[(i + 1) % poly.size()], poly[j], poly[jn]))
          ok = false;
      }
    }
    for (size_t i = 0; i < poly.size() && ok; ++i)
      ok = SegmentDistance(centre.x, centre.y, poly[i], poly[(i + 1) % poly.size()]) > 4;
    // The random angles may all fall within half a circle, which leaves the centre outside. Later
    // tests use the centre as a point inside, so such polygons are thrown away.
    if (!ok || !InsidePolygon(poly, centre.x, centre.y)) continue;
    // The sorted angles run anticlockwise; reversing about half of the polygons tests both
    // directions of drawing.
    if (unit(rng) < 0.5) std::reverse(poly.begin(), poly.end());
    return poly;
  }
}

std::vector<Click> ClosingClicks(const Loop& poly, bool autostitch) {
  std::vector<Click> clicks;
  for (const Point& p : poly) clicks.push_back({p.x, p.y, 1, autostitch});
  // Clicking the first corner again completes the drawing, hence the expected 0 after all the
  // ones.
  clicks.push_back({poly.front().x, poly.front().y, 0, autostitch});
  return clicks;
}

// Uses the signed area, which is positive for an anticlockwise loop with y up. For (0,0), (64,0),
// (64,64), (0,64) the sum is 8192, twice the area, so the corners are reversed. The products are
// 64-bit to avoid overflow.
Loop Clockwise(Loop poly) {
  int64_t area2 = 0;
  for (size_t i = 0; i < poly.size(); ++i) {
    const Point& a = poly[i];
    const Point& b = poly[(i + 1) % poly.size()];
    area2 += int64_t(a.x) * b.y - int64_t(b.x) * a.y;
  }
  if (area2 > 0) std::reverse(poly.begin(), poly.end());
  return poly;
}

TEST(DrawingProperty, RandomPolygonsInEmptySpaceMakeOneSectorFacingIn) {
  // A fixed seed repeats the same rounds on each run. The standard does not fix how the
  // distributions turn the numbers into values, so another standard library may produce different
  // polygons; the trace prints the one that failed.
  std::mt19937 rng(8);
  for (int round = 0; round < 150; ++round) {
    const Loop poly = RandomPolygon(rng, {0, 0}, 20, 400, round % 3 == 0);
    SCOPED_TRACE("round " + std::to_string(round) + ": " + test::LoopsToString({poly}));
    MapPtr map = test::NewMap();
    const DrawResult r = Draw(*map, ClosingClicks(poly, round % 2 == 0));
    ASSERT_FALSE(r.refused);
    ASSERT_EQ(r.results, Expected(ClosingClicks(poly, false)));
    ASSERT_TRUE(test::MapIsConsistent(*map));
    ASSERT_TRUE(test::SectorsAreConsistent(*map));
    ASSERT_EQ(map->iSectors, 1);
    // The sector has to be on the right of its boundary whichever way the polygon was drawn, so
    // the expected loop is turned clockwise first.
    EXPECT_EQ(test::SectorLoops(*map, 0), test::NormalisedLoops({Clockwise(poly)}));
    EXPECT_TRUE(test::SectorAtPoint(*map, 0, 0, 0));
    for (int32_t l = 0; l < map->iLinedefs; ++l) ASSERT_FALSE(SidedefExists(*map, map->linedefs[l].s2));
  }
}

// A 3 x 3 grid of 256-unit rooms in empty space, each its own sector, sharing
// two-sided walls; room (1, 0) and room (2, 2) have pillars of empty space, room
// (1, 1) a raised square sector.
constexpr int32_t kRoomSize = 256, kGrid = 3;

void BuildRooms(MAP& map) {
  // The nine rooms get floors 0, 8, 16 and so on up to 64. That makes their wad bytes differ, so a
  // new sector copied from the wrong room is noticed.
  std::vector<int32_t> sectors;
  for (int i = 0; i < kGrid * kGrid; ++i)
    sectors.push_back(test::AddSectorRecord(map, {static_cast<int16_t>(8 * i), 200}));
  // Gives -1 beyond the grid, so the wall loops below need no special case for the outer edge.
  auto cell = [&](int i, int j) {
    return i >= 0 && i < kGrid && j >= 0 && j < kGrid ? sectors[j * kGrid + i] : -1;
  };
  std::vector<int32_t> corner;
  for (int j = 0; j <= kGrid; ++j)
    for (int i = 0; i <= kGrid; ++i) corner.push_back(test::AddPoint(map, i * kRoomSize, j * kRoomSize));
  // The corners form rows of four, so corner (1, 2) is entry 2 × 4 + 1 = 9.
  auto at = [&](int i, int j) { return corner[j * (kGrid + 1) + i]; };
  // A linedef needs its front sidedef, so where the right side is empty space the wall is reversed
  // and its front faces the room on the left.
  auto wall = [&](int32_t a, int32_t b, int32_t right, int32_t left) {
    if (right >= 0)
      test::AddLine(map, a, b, right, left);
    else
      test::AddLine(map, b, a, left, -1);
  };
  // These walls run east, so their right side is the room below. On the bottom edge that is
  // outside the grid, and the wall gets turned round to face up.
  for (int j = 0; j <= kGrid; ++j)
    for (int i = 0; i < kGrid; ++i) wall(at(i, j), at(i + 1, j), cell(i, j - 1), cell(i, j));
  // These walls run north, so the room to the east is on the right and the one to the west on the
  // left.
  for (int i = 0; i <= kGrid; ++i)
    for (int j = 0; j < kGrid; ++j) wall(at(i, j), at(i, j + 1), cell(i, j), cell(i - 1, j));
  auto square = [&](int i, int j) {
    // A margin of 96 on each side of a 64-unit square fills the 256 of a room, which centres the
    // square.
    const int32_t x = i * kRoomSize + 96, y = j * kRoomSize + 96;
    return std::vector<Point>{{x, y}, {x + 64, y}, {x + 64, y + 64}, {x, y + 64}};  // anticlockwise
  };
  test::AddLoop(map, test::AddPoints(map, square(1, 0)), cell(1, 0));
  test::AddLoop(map, test::AddPoints(map, square(2, 2)), cell(2, 2));
  std::vector<Point> raised = square(1, 1);
  // Clockwise now, so the fronts face into the raised sector; the surrounding room is then added
  // on the back.
  std::reverse(raised.begin(), raised.end());
  const int32_t top = test::AddSectorRecord(map, {64, 200});
  for (int32_t l : test::AddLoop(map, test::AddPoints(map, raised), top))
    test::AddBackSide(map, l, cell(1, 1));
}

// The empty pillars of BuildRooms as (left, bottom) corners of 64-unit squares.
const std::vector<Point>& PillarSquares() {
  static const std::vector<Point> squares = {{kRoomSize + 96, 96}, {2 * kRoomSize + 96, 2 * kRoomSize + 96}};
  return squares;
}

// Strictly inside only, so a point on the edge belongs to no pillar. The result is an index into
// PillarSquares, or -1.
int PillarAt(double x, double y) {
  for (size_t i = 0; i < PillarSquares().size(); ++i) {
    const Point& p = PillarSquares()[i];
    if (x > p.x && x < p.x + 64 && y > p.y && y < p.y + 64) return static_cast<int>(i);
  }
  return -1;
}

// Tells whether drawing the polygon may have altered the pillar's walls. A polygon that runs all
// the way round a pillar without coming near it does not count, so such a pillar is still expected
// to stay empty.
bool PolygonTouchesSquare(const Loop& poly, Point corner) {
  const std::vector<Point> square = {
      corner, {corner.x + 64, corner.y}, {corner.x + 64, corner.y + 64}, {corner.x, corner.y + 64}};
  for (size_t i = 0; i < poly.size(); ++i)
    for (size_t j = 0; j < 4; ++j) {
      if (SegmentsCross(poly[i], poly[(i + 1) % poly.size()], square[j], square[(j + 1) % 4])) return true;
      // Within reach of autostitch or a split, too.
      if (SegmentDistance(poly[i].x, poly[i].y, square[j], square[(j + 1) % 4]) < 4) return true;
    }
  return false;
}

// The property test below blames the drawing for any fault it finds, which is justified only if
// the map it starts from passes the same checks.
TEST(DrawingProperty, RoomsMapIsSoundToStartWith) {
  MapPtr map = test::NewMap();
  BuildRooms(*map);
  EXPECT_TRUE(test::MapIsConsistent(*map));
  EXPECT_TRUE(test::SectorsAreConsistent(*map));
}

TEST(DrawingProperty, RandomPolygonsAcrossRoomsKeepEverySectorSound) {
  std::mt19937 rng(43);
  // Centres range from 100 units outside the grid to 100 beyond the far edge, so polygons also
  // fall across the outer walls and partly into empty space.
  std::uniform_int_distribution<int> place(-100, kGrid * kRoomSize + 100);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  const std::string defaults = DefaultSectorBytes();
  for (int round = 0; round < 150; ++round) {
    const Point centre{place(rng), place(rng)};
    const Loop poly = RandomPolygon(rng, centre, 12, 300, round % 3 == 0);
    const bool autostitch = round % 2 == 0;
    SCOPED_TRACE("round " + std::to_string(round) + (autostitch ? " autostitch: " : ": ") +
                 test::LoopsToString({poly}));
    MapPtr map = test::NewMap();
    BuildRooms(*map);
    const MapPtr before = CopyMap(*map);
    const DrawResult r = Draw(*map, ClosingClicks(poly, autostitch));
    ASSERT_FALSE(r.refused);
    ASSERT_EQ(r.results.back(), 0);
    ASSERT_TRUE(test::MapIsConsistent(*map));
    ASSERT_TRUE(test::SectorsAreConsistent(*map));
    EXPECT_EQ(CountZeroLength(*map), 0);
    EXPECT_EQ(CrossingLinedefs(*map), std::vector<std::string>{});

    // Probe points clear of the polygon and of the old walls: each keeps its
    // properties, and the new lines separate each old sector into what lies inside
    // the polygon and what lies outside.
    std::map<int32_t, std::set<int32_t>> inside, outside;
    for (int probe = 0; probe < 60; ++probe) {
      // Spreads the probes over 350 units each way from the centre. The largest radius is 300, so
      // points both inside and outside the polygon are tried.
      const double x = centre.x + (unit(rng) - 0.5) * 700, y = centre.y + (unit(rng) - 0.5) * 700;
      bool clear = true;
      for (size_t i = 0; i < poly.size() && clear; ++i)
        clear = SegmentDistance(x, y, poly[i], poly[(i + 1) % poly.size()]) > 5;
      // Also keeps clear of the walls as they were, because a click near a wall may bend it by up
      // to the split distance, which would move a point right beside it to the other side.
      for (int32_t l = 0; l < before->iLinedefs && clear; ++l) {
        const VERTEX& a = before->vertices[before->linedefs[l].v1];
        const VERTEX& b = before->vertices[before->linedefs[l].v2];
        clear = SegmentDistance(x, y, {a.x, a.y}, {b.x, b.y}) > 5;
      }
      if (!clear) continue;
      SCOPED_TRACE("probe (" + std::to_string(x) + ", " + std::to_string(y) + ")");
      const bool in = InsidePolygon(poly, x, y);
      const int32_t old = test::SectorByHalfLine(*before, x, y);
      const int32_t now = test::SectorByHalfLine(*map, x, y);
      if (now >= 0) {
        EXPECT_TRUE(test::SectorAtPoint(*map, x, y, now));
      } else {
        EXPECT_EQ(test::SectorByNearestLinedef(*map, x, y), -1);
      }
      // A point that was in a sector must still be in one with the same wad fields, even if the
      // index is new. The indices are then sorted by whether the point is inside the polygon.
      if (old >= 0) {
        ASSERT_GE(now, 0);
        EXPECT_EQ(SectorBytes(*map, now), SectorBytes(*before, old));
        (in ? inside : outside)[old].insert(now);
      } else if (const int pillar = PillarAt(x, y);
                 pillar >= 0 && !PolygonTouchesSquare(poly, PillarSquares()[pillar])) {
        EXPECT_LT(now, 0);  // a pillar the polygon leaves alone stays empty
      } else if (now >= 0) {
        // Empty space some click enclosed (with the polygon's lines drawn so far and
        // the walls) became a sector of the defaults.
        EXPECT_EQ(SectorBytes(*map, now), defaults);
      }
    }
    // For each old sector, no present sector may have been seen on both sides of the polygon. If
    // old sector 4 showed 12 inside and 4 outside, that is fine; 4 on both sides would mean that
    // the drawn lines do not separate it.
    for (const auto& [old, within] : inside) {
      for (int32_t s : within) EXPECT_FALSE(outside[old].count(s)) << "sector " << s << " on both sides";
    }
  }
}

TEST(DrawingProperty, RandomPolygonsInRealRoomsKeepTheTouchedSectorsSound) {
  const MapPtr original = test::LoadFreedoomMap("freedoom2.wad", "MAP01");
  ASSERT_TRUE(original);
  // Counts the crossings the real map already has, so that each round is judged only by whether
  // the drawing changed their number.
  const size_t crossingsBefore = CrossingLinedefs(*original).size();
  std::mt19937 rng(1);
  std::uniform_int_distribution<int32_t> pick(0, original->iLinedefs - 1);
  for (int round = 0; round < 25; ++round) {
    // A point a little inside some room, beside the middle of one of its walls.
    const int32_t wall = pick(rng);
    // Uses the front if the wall has one and the back otherwise, so the spot is taken on a side
    // that has a sidedef.
    const int side = SidedefExists(*original, original->linedefs[wall].s1) ? 0 : 1;
    double x, y;
    GetLineSideSpot(*original, wall, side, 24, x, y);
    const Point centre{static_cast<int32_t>(x), static_cast<int32_t>(y)};
    const Loop poly = RandomPolygon(rng, centre, 8, 200, round % 2 == 0);
    SCOPED_TRACE("round " + std::to_string(round) + ": " + test::LoopsToString({poly}));
    // Each round starts from a fresh copy, so the drawings do not pile up and a failing round can
    // be understood on its own.
    MapPtr map = CopyMap(*original);
    const DrawResult r = Draw(*map, ClosingClicks(poly, true));
    // Where a sector is thinner than a unit a click can be refused.
    if (!r.refused) {
      EXPECT_EQ(r.results.back(), 0);
    }
    ASSERT_TRUE(test::MapIsConsistent(*map));
    // The touched sectors are worked out against the untouched original, which is why that map
    // must not be drawn on.
    ASSERT_TRUE(test::SectorsAreConsistent(*map, TouchedSectors(*original, *map)));
    EXPECT_EQ(CrossingLinedefs(*map).size(), crossingsBefore);
  }
}

}  // namespace
}  // namespace tessaly
