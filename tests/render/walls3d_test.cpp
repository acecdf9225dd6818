// Wall quads: which walls a side has, their heights, and the texture pegging.
#include "render/walls3d.h"

#include <gtest/gtest.h>

#include <cstring>

#include "engine/editing.h"
#include "render/texture.h"
#include "support/map_builder.h"

namespace tessaly {
namespace {

// One row of the pegging table: a wall for CreateWall and the quad expected back. z0 and z1 are
// the bottom and top heights, u0 and u1 the coordinates at the wall's start and end, vTop and
// vBottom those at its upper and lower edge. The name becomes part of the test's name, so it has
// to be unique and made of letters and digits.
struct Pegging {
  const char* name;
  WALLDESC wall;
  float z0, z1, u0, u1, vTop, vBottom;
  uint16_t flags;
};

// The common wall of the table: 100 units long on the x axis, under a ceiling at 128, with a 64 x
// 128 texture. One unit of height is therefore 1/128 in v. The ceiling stays at 128 whatever top
// is, which the unpegged lower wall depends on.
WALLDESC Wall(int slot, int32_t bottom, int32_t top, uint16_t lineFlags = 0, int16_t yoffset = 0) {
  WALLDESC w;
  w.x1 = 0;
  w.y1 = 0;
  w.x2 = 100;
  w.y2 = 0;
  w.slot = slot;
  w.bottom = bottom;
  w.top = top;
  w.ceiling = 128;
  w.lineFlags = lineFlags;
  w.yoffset = yoffset;
  w.texture = 0;
  w.size = {64, 128};
  return w;
}

// Works on its own copy, so a table row can change fields that Wall has no parameter for within a
// single expression.
WALLDESC With(WALLDESC w, auto&& change) {
  change(w);
  return w;
}

constexpr uint16_t kDraw = SURFACE_DRAW, kClamp = SURFACE_CLAMP_V;
// The u at the wall's far end for the 64-wide texture, 1.5625: the texture repeats along the wall.
// Rows with another width spell out their own u.
constexpr float kLength = 100.0f / 64;

// v grows downwards, and the y offset is added before dividing by the texture's height. A 96-high
// middle hanging from its top runs from 0 to 96/128 = 0.75; standing on the floor it ends at 1 and
// starts at 0.25. An offset of 16 adds 0.125 to both ends. The unpegged lower wall measures from
// the ceiling at 128: its top at 24 gives 104/128 = 0.8125. Values above 1 are kept as they are,
// not wrapped.
const Pegging kPegging[] = {
    {"MiddleHangsFromTheCeiling", Wall(WALL_MIDDLE, 0, 96), 0, 96, 0, kLength, 0, 0.75f, kDraw},
    {"LowerUnpeggedMiddleStandsOnTheFloor", Wall(WALL_MIDDLE, 0, 96, LDF_LOWER_UNPEGGED), 0, 96, 0, kLength,
     0.25f, 1, kDraw},
    {"YOffsetMovesTheTextureUp", Wall(WALL_MIDDLE, 0, 96, 0, 16), 0, 96, 0, kLength, 0.125f, 0.875f, kDraw},
    {"XOffsetCountsInTheTrueWidth",
     With(Wall(WALL_MIDDLE, 0, 128),
          [](WALLDESC& w) {
            // Divided by 60 itself, not by a width rounded up to 64: u runs from 8/60 to (8 +
            // 100)/60.
            w.xoffset = 8;
            w.size.width = 60;
          }),
     0, 128, 8.0f / 60, 108.0f / 60, 0, 1, kDraw},
    {"UpperStandsOnTheLowerCeiling", Wall(WALL_UPPER, 96, 128), 96, 128, 0, kLength, 0.75f, 1, kDraw},
    {"UpperUnpeggedHangsFromTheCeiling", Wall(WALL_UPPER, 96, 128, LDF_UPPER_UNPEGGED), 96, 128, 0, kLength,
     0, 0.25f, kDraw},
    {"UpperYOffsetMovesTheTextureUp", Wall(WALL_UPPER, 96, 128, 0, 32), 96, 128, 0, kLength, 1, 1.25f, kDraw},
    {"LowerHangsFromItsTop", Wall(WALL_LOWER, 0, 24), 0, 24, 0, kLength, 0, 0.1875f, kDraw},
    {"LowerUnpeggedCountsFromTheCeiling", Wall(WALL_LOWER, 0, 24, LDF_LOWER_UNPEGGED), 0, 24, 0, kLength,
     0.8125f, 1, kDraw},
    {"TwoSidedMiddleIsOneTextureHigh",
     With(Wall(WALL_MIDDLE, 0, 256),
          [](WALLDESC& w) {
            // The opening is 256 high but the texture only 64, so the quad ends at 64 and shows
            // the texture once, without tiling, hence the clamp flag.
            w.twoSidedMiddle = true;
            w.size.height = 64;
          }),
     0, 64, 0, kLength, 0, 1, kDraw | kClamp},
    {"TwoSidedMiddleStopsAtTheLowestCeiling",
     With(Wall(WALL_MIDDLE, 0, 40),
          [](WALLDESC& w) {
            // The opening is lower than the texture. The quad is cut to 40, and v starts at 0 and
            // ends at 40/64 = 0.625, so the texture's bottom rows are the ones left out.
            w.twoSidedMiddle = true;
            w.size.height = 64;
          }),
     0, 40, 0, kLength, 0, 0.625f, kDraw | kClamp},
    {"UntexturedWallHasNoCoordinates",
     With(Wall(WALL_MIDDLE, 0, 256),
          [](WALLDESC& w) {
            // With no texture the size does not limit the height, though it still says 128: the
            // quad fills the whole opening and is not clamped.
            w.twoSidedMiddle = true;
            w.texture = -1;
          }),
     0, 256, 0, 0, 0, 0, kDraw},
};

class WallPegging : public ::testing::TestWithParam<Pegging> {};

TEST_P(WallPegging, GivesCornersAndTextureCoordinates) {
  const Pegging& c = GetParam();
  const SURFACE3D s = CreateWall(c.wall);
  EXPECT_EQ(s.flags, c.flags);
  EXPECT_EQ(s.texture, c.wall.texture);
  // (start, bottom), (end, bottom), (end, top), (start, top).
  const float xs[4] = {0, 100, 100, 0}, zs[4] = {c.z0, c.z0, c.z1, c.z1};
  // Corners 0 and 3 share the start's u, corners 0 and 1 the bottom's v. Positions are whole
  // numbers and compared exactly; u and v come from divisions and are allowed rounding.
  const float us[4] = {c.u0, c.u1, c.u1, c.u0}, vs[4] = {c.vBottom, c.vBottom, c.vTop, c.vTop};
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(s.vertices[size_t(i)].x, xs[i]);
    EXPECT_EQ(s.vertices[size_t(i)].y, 0);
    EXPECT_EQ(s.vertices[size_t(i)].z, zs[i]);
    EXPECT_FLOAT_EQ(s.vertices[size_t(i)].u, us[i]);
    EXPECT_FLOAT_EQ(s.vertices[size_t(i)].v, vs[i]);
  }
}

INSTANTIATE_TEST_SUITE_P(Walls, WallPegging, ::testing::ValuesIn(kPegging),
                         [](const auto& info) { return std::string(info.param.name); });

// Top equal to bottom, top below bottom, and both ends at the same point all give a surface
// without flags.
TEST(Walls3D, WallWithoutHeightOrLengthIsNotDrawn) {
  EXPECT_EQ(CreateWall(Wall(WALL_MIDDLE, 64, 64)).flags, 0);
  EXPECT_EQ(CreateWall(Wall(WALL_MIDDLE, 64, 0)).flags, 0);
  EXPECT_EQ(CreateWall(With(Wall(WALL_MIDDLE, 0, 64), [](WALLDESC& w) { w.x2 = 0; })).flags, 0);
}

// Which slots each side of one linedef gets, and from where to where.
struct Slots {
  const char* name;
  test::SectorDesc front;
  bool hasBack;
  test::SectorDesc back;
  const char* middle;  // on both sides
  bool twoSidedFlag;
  // Per side (front, back), per slot (upper, middle, lower): bottom and top; equal for none.
  int32_t z[2][3][2];
};

// With the front at 0 to 128 and the back at 24 to 96, the front shows an upper wall from 96 to
// 128 and a lower one from 0 to 24, and the back shows none. The grate is 128 high in the opening
// from 16 to 200, so it covers 16 to 144 on both sides. Without the two-sided flag each side's
// middle fills its own sector instead: 0 to 256 in front, 16 to 200 behind.
const Slots kSlots[] = {
    {"OneSidedNeedsItsMiddle", {0, 128}, false, {}, "-", false, {{{0, 0}, {0, 128}, {0, 0}}, {}}},
    {"EqualSidesNeedNothing", {0, 128}, true, {0, 128}, "-", true, {}},
    {"StepAndLowerCeiling", {0, 128}, true, {24, 96}, "-", true, {{{96, 128}, {0, 0}, {0, 24}}, {}}},
    {"BackHigherGetsTheBackWalls", {24, 96}, true, {0, 128}, "-", true, {{}, {{96, 128}, {0, 0}, {0, 24}}}},
    {"SkyCeilingBehindNeedsNoUpper",
     {0, 128},
     true,
     {24, 96, "FLAT1", "F_SKY1"},
     "-",
     true,
     {{{0, 0}, {0, 0}, {0, 24}}, {}}},
    {"TwoSidedMiddleTextureShowsInTheOpening",
     {0, 256},
     true,
     {16, 200},
     "MIDGRATE",
     true,
     {{{200, 256}, {16, 144}, {0, 16}}, {{0, 0}, {16, 144}, {0, 0}}}},
    {"MiddleOfTwoSectorsWithoutTheFlagFillsItsSide",
     {0, 256},
     true,
     {16, 200},
     "MIDGRATE",
     false,
     {{{200, 256}, {0, 256}, {0, 16}}, {{0, 0}, {16, 200}, {0, 0}}}},
};

class WallSlots : public ::testing::TestWithParam<Slots> {};

TEST_P(WallSlots, FollowRequiredTexturesAndTheMiddleName) {
  const Slots& c = GetParam();
  MapPtr map = test::NewMap();
  const auto v = test::AddPoints(*map, {{0, 0}, {0, 64}});
  const int32_t f = test::AddSectorRecord(*map, c.front);
  const int32_t b = c.hasBack ? test::AddSectorRecord(*map, c.back) : -1;
  const int32_t l = test::AddLine(*map, v[0], v[1], f, b);
  if (!c.twoSidedFlag) map->linedefs[l].flags &= uint16_t(~LDF_TWOSIDED);
  // A one-sided line has no second sidedef to write to. The name is copied without a terminator.
  for (uint16_t sd : {map->linedefs[l].s1, map->linedefs[l].s2})
    if (SidedefExists(*map, sd)) std::memcpy(map->sidedefs[sd].middle, c.middle, std::strlen(c.middle));

  MODELTEXTURES textures;
  // Gives the same size for every name, so the heights in the table depend only on the sectors and
  // on 128.
  const TextureSizeLookup lookup = [](std::string_view, int) -> std::optional<TEXTURESIZE> {
    return TEXTURESIZE{64, 128};
  };
  WALL3D sides[2];
  AddSurfacesForLinedef(*map, l, "F_SKY1", textures, lookup, sides[0], sides[1]);
  for (int side = 0; side < 2; ++side) {
    for (int slot = 0; slot < 3; ++slot) {
      SCOPED_TRACE(std::to_string(side) + " slot " + std::to_string(slot));
      const SURFACE3D& s = sides[side].surfaces[size_t(slot)];
      const int32_t z0 = c.z[side][slot][0], z1 = c.z[side][slot][1];
      EXPECT_EQ((s.flags & SURFACE_DRAW) != 0, z0 != z1);
      // A slot that is not drawn has no vertices worth checking.
      if (z0 == z1) continue;
      EXPECT_EQ(s.vertices[0].z, z0);
      EXPECT_EQ(s.vertices[2].z, z1);
      // Front from the first vertex to the second, back the other way round.
      EXPECT_EQ(s.vertices[0].y, side == 0 ? 0 : 64);
      EXPECT_EQ(s.vertices[1].y, side == 0 ? 64 : 0);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Walls, WallSlots, ::testing::ValuesIn(kSlots),
                         [](const auto& info) { return std::string(info.param.name); });

// Only one sector is added, so index 7 refers to nothing. The line keeps both its sidedefs.
TEST(Walls3D, SideWithoutItsSectorHasNoWalls) {
  MapPtr map = test::NewMap();
  const auto v = test::AddPoints(*map, {{0, 0}, {0, 64}});
  const int32_t f = test::AddSectorRecord(*map);
  const int32_t l = test::AddLine(*map, v[0], v[1], f, f);
  map->sidedefs[map->linedefs[l].s2].sector = 7;  // no such sector
  // Both sides name a middle texture, so the back's missing wall can only come from its missing
  // sector.
  std::memcpy(map->sidedefs[map->linedefs[l].s1].middle, "GRATE", 5);
  std::memcpy(map->sidedefs[map->linedefs[l].s2].middle, "GRATE", 5);
  MODELTEXTURES textures;
  WALL3D front, back;
  // The null lookup means no texture size is available; the front must still get its wall.
  AddSurfacesForLinedef(*map, l, "", textures, nullptr, front, back);
  // The front's middle falls back to its own floor and ceiling; the back has none.
  EXPECT_TRUE(front.surfaces[WALL_MIDDLE].flags & SURFACE_DRAW);
  EXPECT_EQ(front.surfaces[WALL_MIDDLE].vertices[2].z, 128);
  for (const SURFACE3D& s : back.surfaces) EXPECT_EQ(s.flags, 0);
}

}  // namespace
}  // namespace tessaly
