// Texture autoalignment on tiny maps: runs of walls along y = 0, each a linedef with a
// sector below it (y < 0) and, for a two-sided wall, one above it.
//
//        above[0]     above[1]     above[2]
//   x0 ----------- x1 ---------- x2 ---------- x3     (y = 0)
//        below[0]     below[1]     below[2]
//
// A wall running towards +x has its front below; a reversed one its back.
#include "engine/autoalign.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "engine/editing.h"
#include "support/map_builder.h"
#include "support/map_check.h"
#include "wad/map.h"

namespace tessaly {
namespace {

using test::SectorDesc;

// The field is cleared before at most eight characters are copied, so a shorter name leaves no
// remains of an earlier one and a name of eight characters fills the field without a terminating
// zero.
void PutName(char (&field)[8], const std::string& name) {
  std::memset(field, 0, 8);
  std::memcpy(field, name.data(), std::min<size_t>(name.size(), 8));
}

// The returned look-up owns the table, which is moved into it, but only borrows the counter, so
// `asked` has to outlive it. An unknown name gives nullopt and still counts as a question.
WallTextureSizes Sizes(std::map<std::string, WALLTEXTURESIZE> table, int* asked = nullptr) {
  return [table = std::move(table), asked](std::string_view name) -> std::optional<WALLTEXTURESIZE> {
    if (asked) ++*asked;
    auto found = table.find(std::string(name));
    if (found == table.end()) return std::nullopt;
    return found->second;
  };
}

const WallTextureSizes kWall64 = Sizes({{"WALL", {64, 64}}, {"WALK", {64, 64}}, {"GRATE", {64, 64}}});
const WallTextureSizes kWall128 = Sizes({{"WALL", {128, 128}}});

// x1 is the left end and x2 the right one whichever way the linedef runs; `reversed` swaps its
// vertices and sides. The default ceilings, 128 below and 64 above, leave a down-facing upper 64
// units high. Without a sector above, the wall is one-sided.
struct Wall {
  int x1, x2;
  bool reversed = false;
  SectorDesc below{0, 128};
  std::optional<SectorDesc> above = SectorDesc{0, 64};
  uint16_t flags = 0;  // pegging bits added to the linedef's own
};

struct WallRun {
  MapPtr map = test::NewMap();
  std::vector<int32_t> lines;
};

// Neighbouring walls are joined only by sharing a vertex, which the look-up by x provides; a
// second vertex at the same spot would end the run there. Each wall gets sector records of its
// own, so that heights can differ from wall to wall.
WallRun MakeRun(const std::vector<Wall>& walls) {
  WallRun run;
  MAP& map = *run.map;
  std::map<int, int32_t> vertexAt;
  auto vertex = [&](int x) {
    auto found = vertexAt.find(x);
    if (found != vertexAt.end()) return found->second;
    return vertexAt[x] = test::AddPoint(map, x, 0);
  };
  for (const Wall& w : walls) {
    const int32_t below = test::AddSectorRecord(map, w.below);
    const int32_t above = w.above ? test::AddSectorRecord(map, *w.above) : -1;
    const int32_t a = vertex(w.x1), b = vertex(w.x2);
    // A reversed wall exchanges its vertices, so its front takes the sector above and its back the
    // one below. If there is no sector above, the sector below goes to the front and the back is
    // left out.
    const int32_t l = w.reversed
                          ? test::AddLine(map, b, a, above >= 0 ? above : below, above >= 0 ? below : -1)
                          : test::AddLine(map, a, b, below, above);
    map.linedefs[l].flags |= w.flags;
    run.lines.push_back(l);
  }
  return run;
}

// The sidedef of the wall facing down (towards y < 0), and the one facing up.
SIDEDEF& Down(const WallRun& run, size_t i) {
  const LINEDEF& l = run.map->linedefs[run.lines[i]];
  const bool reversed = run.map->vertices[l.v1].x > run.map->vertices[l.v2].x;
  // The back is taken only if it exists, because MakeRun gives a reversed one-sided wall a front
  // alone.
  return run.map->sidedefs[reversed && l.s2 != kNoSidedef ? l.s2 : l.s1];
}
// Meant for two-sided walls: a one-sided wall running towards +x has no second sidedef to return.
SIDEDEF& Up(const WallRun& run, size_t i) {
  const LINEDEF& l = run.map->linedefs[run.lines[i]];
  const bool reversed = run.map->vertices[l.v1].x > run.map->vertices[l.v2].x;
  return run.map->sidedefs[reversed ? l.s1 : l.s2];
}
// The slot bit of the down-facing upper of wall i.
int DownUpper(const WallRun& run, size_t i) {
  const LINEDEF& l = run.map->linedefs[run.lines[i]];
  return run.map->vertices[l.v1].x > run.map->vertices[l.v2].x ? TEX_BACK_UPPER : TEX_FRONT_UPPER;
}

TEST(Autoalign, WalksAlongARunOfWalls) {
  struct Case {
    const char* what;
    std::vector<Wall> walls;
    std::vector<std::string> names;  // down-facing upper of each wall
    std::vector<int> tx;             // before
    size_t start;
    std::vector<int> expected;  // down-facing x offsets after
    // nullptr selects the table `odd` from the test body.
    const WallTextureSizes* sizes = &kWall64;
  };
  // The start wall keeps its offset. Going right, a wall gets the previous offset plus the
  // previous length: 0 + 96 less 64 is 32, and 60 + 96 = 156 less 128 is 28. Going left, the
  // wall's own length is subtracted: 0 - 96 is -96, and its remainder by 64 is -32, not 32.
  const Case cases[] = {
      {"a wall carried on head to tail gets the first one's length",
       {{0, 96}, {96, 160}},
       {"WALL", "WALL"},
       {0, 5},
       0,
       {0, 32}},
      {"a reversed wall pairs the first one's front with its back",
       {{0, 96}, {96, 160, true}},
       {"WALL", "WALL"},
       {0, 5},
       0,
       {0, 32}},
      {"the x offset wraps at the texture width",
       {{0, 96}, {96, 160}},
       {"WALL", "WALL"},
       {60, 5},
       0,
       {60, 28}},
      {"walking back keeps the remainder's sign",
       {{0, 96}, {96, 160}},
       {"WALL", "WALL"},
       {5, 0},
       1,
       {-32, 0}},
      {"a different texture is not changed and the walk stops there",
       {{0, 96}, {96, 160}, {160, 200}},
       {"WALL", "WALK", "WALL"},
       {0, 5, 7},
       0,
       {0, 5, 7}},
      {"names are compared on all eight characters",
       {{0, 96}, {96, 160}},
       {"WALLABCD", "WALLABCE"},
       {0, 5},
       0,
       {0, 5},
       nullptr},
      {"a texture of width 0 is not found",
       {{0, 96}, {96, 160}},
       {"ZERO", "ZERO"},
       {0, 5},
       0,
       {0, 5},
       nullptr},
  };
  // The two long names differ only in their eighth character and have equal sizes; ZERO is in the
  // table but has no width by which a remainder could be taken.
  const WallTextureSizes odd = Sizes({{"WALLABCD", {64, 64}}, {"WALLABCE", {64, 64}}, {"ZERO", {0, 64}}});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WallRun run = MakeRun(c.walls);
    for (size_t i = 0; i < c.walls.size(); ++i) {
      PutName(Down(run, i).upper, c.names[i]);
      Down(run, i).tx = static_cast<int16_t>(c.tx[i]);
    }
    const bool changed = AutoalignTexturesFromLinedef(*run.map, c.sizes ? *c.sizes : odd, run.lines[c.start],
                                                      DownUpper(run, c.start), false);
    std::vector<int> after;
    for (size_t i = 0; i < c.walls.size(); ++i) after.push_back(Down(run, i).tx);
    EXPECT_EQ(after, c.expected);
    EXPECT_EQ(changed, after != c.tx);
    EXPECT_TRUE(test::MapIsConsistent(*run.map));
  }
}

TEST(Autoalign, AReversedNeighbourHandsOnTheFaceItWasAlignedOn) {
  // A -> B (reversed) -> C: the walk must go on from B's down-facing back, not from
  // its up-facing front, which carries the same name.
  WallRun run = MakeRun({{0, 96}, {96, 160, true}, {160, 200}});
  for (size_t i = 0; i < 3; ++i) PutName(Down(run, i).upper, "WALL");
  PutName(Up(run, 1).upper, "WALL");
  PutName(Up(run, 2).upper, "WALL");
  Up(run, 1).tx = 7;
  Up(run, 2).tx = 9;
  // At a width of 128 the down-facing offsets are 0, 96 and 96 + 64 = 160, which wraps to 32. A
  // walk leaving B by its front would reach C's up-facing side instead.
  ASSERT_TRUE(AutoalignTexturesFromLinedef(*run.map, kWall128, run.lines[0], TEX_FRONT_UPPER, false));
  EXPECT_EQ(Down(run, 1).tx, 96);
  EXPECT_EQ(Down(run, 2).tx, (96 + 64) % 128);
  EXPECT_EQ(Up(run, 1).tx, 7);
  EXPECT_EQ(Up(run, 2).tx, 9);
}

// The neighbour's y offset is the start's plus the start's anchor height minus its own, with whole
// texture heights removed. The slot and the pegging bits decide which height is the anchor.
TEST(Autoalign, VerticalOffsetsFollowTheAnchors) {
  struct Case {
    const char* what;
    std::vector<Wall> walls;
    std::string slot;  // "upper", "middle" or "lower" on both walls, down-facing
    int ty0;
    int expectedTy1;
    const WallTextureSizes* sizes = &kWall128;
  };
  // Far ceilings at 64 and 80 give 0 + 64 - 80 = -16; unpegged, near ceilings at 128 and 160 give
  // 3 + 128 - 160 = -29. In the last row 32000 + 32000 + 31999 is 95999, beyond a 16-bit offset;
  // taking off 749 heights of 128 leaves 127.
  const Case cases[] = {
      {"uppers hang from the far ceilings",
       {{0, 64, false, {0, 128}, SectorDesc{0, 64}}, {64, 128, false, {0, 128}, SectorDesc{0, 80}}},
       "upper",
       0,
       -16},
      {"upper-unpegged uppers start at the near ceilings",
       {{0, 64, false, {0, 128}, SectorDesc{0, 64}, 0x0008},
        {64, 128, false, {0, 160}, SectorDesc{0, 64}, 0x0008}},
       "upper",
       3,
       3 - 160 + 128},
      {"lowers stand on the far floors",
       {{0, 64, false, {0, 128}, SectorDesc{16, 128}}, {64, 128, false, {0, 128}, SectorDesc{40, 128}}},
       "lower",
       0,
       -24},
      {"lower-unpegged lowers start at the near ceilings",
       {{0, 64, false, {0, 128}, SectorDesc{16, 128}, 0x0010},
        {64, 128, false, {0, 96}, SectorDesc{40, 128}, 0x0010}},
       "lower",
       0,
       32},
      {"one-sided middles hang from their own ceilings",
       {{0, 64, false, {0, 128}, std::nullopt}, {64, 128, false, {0, 96}, std::nullopt}},
       "middle",
       0,
       32},
      {"lower-unpegged one-sided middles stand on their own floors",
       {{0, 64, false, {0, 128}, std::nullopt, 0x0010}, {64, 128, false, {16, 128}, std::nullopt, 0x0010}},
       "middle",
       0,
       -16},
      {"the arithmetic does not wrap at 16 bits",
       {{0, 64, false, {-32000, 32767}, SectorDesc{-32000, 32000}},
        {64, 128, false, {-32000, 32767}, SectorDesc{-32000, -31999}}},
       "upper",
       32000,
       (32000 + 31999 + 32000) % 128},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WallRun run = MakeRun(c.walls);
    for (size_t i = 0; i < 2; ++i) {
      SIDEDEF& sd = Down(run, i);
      PutName(c.slot == "upper" ? sd.upper : c.slot == "middle" ? sd.middle : sd.lower, "WALL");
    }
    Down(run, 0).ty = static_cast<int16_t>(c.ty0);
    // The front bits suffice here, as no wall in the table is reversed.
    const int slot = c.slot == "upper"    ? TEX_FRONT_UPPER
                     : c.slot == "middle" ? TEX_FRONT_MIDDLE
                                          : TEX_FRONT_LOWER;
    EXPECT_TRUE(AutoalignTexturesFromLinedef(*run.map, *c.sizes, run.lines[0], slot, false));
    EXPECT_EQ(Down(run, 1).ty, c.expectedTy1);
    EXPECT_EQ(Down(run, 1).tx, 64);
  }
}

TEST(Autoalign, AMiddleTextureOnTheNeighbourKeepsItsVerticalOffset) {
  WallRun run =
      MakeRun({{0, 64, false, {0, 128}, SectorDesc{0, 64}}, {64, 128, false, {0, 128}, SectorDesc{0, 80}}});
  PutName(Down(run, 0).upper, "WALL");
  PutName(Down(run, 1).upper, "WALL");
  // A sidedef has one y offset for all its textures, so aligning the upper would move this middle
  // as well. Without it y would become 0 + 64 - 80 = -16; x is aligned either way.
  PutName(Down(run, 1).middle, "GRATE");
  Down(run, 1).tx = 5;
  Down(run, 1).ty = 5;
  EXPECT_TRUE(AutoalignTexturesFromLinedef(*run.map, kWall64, run.lines[0], TEX_FRONT_UPPER, false));
  EXPECT_EQ(Down(run, 1).tx, 0);  // 64 % 64
  EXPECT_EQ(Down(run, 1).ty, 5);
}

TEST(Autoalign, DifferentKindsOfSlotOnlyMatchWhereTheirWallsMeet) {
  // L on the first wall, M on the second; the far sectors are the ones above.
  struct Case {
    std::string l, m;
    SectorDesc farL, farM;
    bool aligned;
  };
  // With the near sector from 0 to 128, an upper spans far ceiling to 128, a middle far floor to
  // far ceiling and a lower 0 to far floor. Unlike slots, and two middles, match if their spans at
  // least touch: 0 to 64 meets 64 to 128 but not 65 to 128. A lower of no height still touches at
  // 0. Two uppers or two lowers match whatever their spans, as the last row shows.
  const Case cases[] = {
      {"upper", "middle", {0, 64}, {0, 64}, true},    {"upper", "middle", {0, 96}, {0, 64}, false},
      {"upper", "lower", {0, 64}, {64, 128}, true},   {"upper", "lower", {0, 64}, {32, 128}, false},
      {"middle", "upper", {0, 64}, {0, 64}, true},    {"middle", "upper", {0, 64}, {0, 96}, false},
      {"middle", "middle", {0, 64}, {64, 128}, true}, {"middle", "middle", {0, 64}, {65, 128}, false},
      {"middle", "lower", {0, 64}, {0, 64}, true},    {"middle", "lower", {16, 64}, {0, 64}, false},
      {"lower", "upper", {64, 128}, {0, 64}, true},   {"lower", "upper", {32, 128}, {0, 64}, false},
      {"lower", "middle", {16, 64}, {0, 64}, true},   {"lower", "middle", {0, 64}, {16, 64}, false},
      {"upper", "upper", {0, 96}, {200, 300}, true},  {"lower", "lower", {0, 96}, {200, 300}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.l + " with " + c.m + ", far " + std::to_string(c.farL.floor) + "/" +
                 std::to_string(c.farL.ceiling) + " and " + std::to_string(c.farM.floor) + "/" +
                 std::to_string(c.farM.ceiling));
    WallRun run = MakeRun({{0, 64, false, {0, 128}, c.farL}, {64, 128, false, {0, 128}, c.farM}});
    // The return type is spelled out to hand back a reference to the array; plain auto would decay
    // it to a pointer, which PutName does not accept.
    auto field = [](SIDEDEF& sd, const std::string& slot) -> char(&)[8] {
      return slot == "upper" ? sd.upper : slot == "middle" ? sd.middle : sd.lower;
    };
    PutName(field(Down(run, 0), c.l), "WALL");
    PutName(field(Down(run, 1), c.m), "WALL");
    Down(run, 1).tx = 5;
    const int bit = c.l == "upper" ? TEX_FRONT_UPPER : c.l == "middle" ? TEX_FRONT_MIDDLE : TEX_FRONT_LOWER;
    EXPECT_EQ(AutoalignTexturesFromLinedef(*run.map, kWall128, run.lines[0], bit, false), c.aligned);
    EXPECT_EQ(Down(run, 1).tx, c.aligned ? 64 : 5);
  }
}

TEST(Autoalign, SelectedOnlyNeitherAlignsNorCrossesAnUnselectedWall) {
  WallRun run = MakeRun({{0, 64}, {64, 128}, {128, 192}});
  for (size_t i = 0; i < 3; ++i) {
    PutName(Down(run, i).upper, "WALL");
    Down(run, i).tx = 5;
  }
  run.map->linedefs[run.lines[0]].selected = 1;
  run.map->linedefs[run.lines[2]].selected = 1;
  // Wall 2 is selected and has the same texture, but it can only be reached through wall 1, so
  // nothing changes and the result is false.
  EXPECT_FALSE(AutoalignTexturesFromLinedef(*run.map, kWall128, run.lines[0], TEX_FRONT_UPPER, true));
  EXPECT_EQ(Down(run, 1).tx, 5);
  EXPECT_EQ(Down(run, 2).tx, 5);
  run.map->linedefs[run.lines[1]].selected = 1;
  EXPECT_TRUE(AutoalignTexturesFromLinedef(*run.map, kWall128, run.lines[0], TEX_FRONT_UPPER, true));
  EXPECT_EQ(Down(run, 1).tx, 5 + 64);
  EXPECT_EQ(Down(run, 2).tx, (5 + 64 + 64) % 128);
}

TEST(Autoalign, AllTexturesAlignsEachRunOnceAndASecondPassChangesNothing) {
  WallRun run = MakeRun({{0, 64}, {64, 96}, {96, 200}, {200, 230, true}});
  for (size_t i = 0; i < 4; ++i) {
    PutName(Down(run, i).upper, "WALL");
    Down(run, i).tx = static_cast<int16_t>(3 * i + 1);
  }
  int asked = 0;
  const WallTextureSizes sizes = Sizes({{"WALL", {128, 128}}}, &asked);
  const uint64_t before = run.map->revision;
  EXPECT_TRUE(AutoalignAllTextures(*run.map, sizes, 0x3F, false));
  EXPECT_GT(run.map->revision, before);
  EXPECT_EQ(asked, 1);  // one look-up per name and walk
  std::vector<int> tx;
  for (size_t i = 0; i < 4; ++i) tx.push_back(Down(run, i).tx);
  // Lengths 64, 32 and 104 add up behind the first wall's 1: 65, 97 and 201, which wraps to 73.
  // The reversed last wall joins in by its back.
  EXPECT_EQ(tx, (std::vector<int>{1, 65, 97, (1 + 200) % 128}));
  EXPECT_TRUE(test::MapIsConsistent(*run.map));
  const uint64_t aligned = run.map->revision;
  // A new walk computes the offsets that are already there, so it reports no change and leaves the
  // revision alone.
  EXPECT_FALSE(AutoalignAllTextures(*run.map, sizes, 0x3F, false));
  EXPECT_EQ(run.map->revision, aligned);
}

TEST(Autoalign, ALongRunDoesNotExhaustTheStack) {
  // One-sided walls of length 1 along y = 0: the walk goes 65000 linedefs deep.
  MapPtr map = test::NewMap();
  const int32_t sector = test::AddSectorRecord(*map);
  constexpr int kWalls = 65000;
  // Starting at -32500 keeps the 65001 points within 16-bit coordinates, the last one at 32500.
  // Point i has index i in the new map, so line i can name its ends as i and i + 1.
  test::AddPoint(*map, -32500, 0);
  for (int i = 0; i < kWalls; ++i) {
    test::AddPoint(*map, -32500 + i + 1, 0);
    const int32_t l = test::AddLine(*map, i, i + 1, sector);
    PutName(map->sidedefs[map->linedefs[l].s1].middle, "WALL");
  }
  ASSERT_TRUE(AutoalignTexturesFromLinedef(*map, kWall64, 0, TEX_FRONT_MIDDLE, false));
  // 64999 walls of length 1 lie before the last one, and 64999 % 64 is 39.
  EXPECT_EQ(map->sidedefs[map->linedefs[kWalls - 1].s1].tx, (kWalls - 1) % 64);
  EXPECT_TRUE(test::MapIsConsistent(*map));
}

}  // namespace
}  // namespace tessaly
