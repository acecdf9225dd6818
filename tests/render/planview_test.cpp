/*
 * Builds small maps by hand, runs BuildPlanView over them and checks the resulting PRIMITIVELIST
 * by role, owning object and palette entry, with no window or pixels involved. A test fills the
 * map, adjusts the REDRAWPARAMS from FrameAt, builds, and then picks primitives out with WithRole
 * or EntriesOf. FrameAt centres a view 200 pixels wide and high on the given point, which is where
 * the expected grid counts come from. Several tests build repeatedly into one list, so they also
 * rely on a build replacing what the list held. The helpers that choose tag highlighting and pair
 * up Gyre keys are called directly as well.
 */
#include "render/planview.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "engine/editing.h"
#include "engine/marks.h"
#include "frame_helpers.h"
#include "support/map_builder.h"
#include "wad/map.h"

namespace tessaly {
namespace {

using test::EntriesOf;
using test::FrameAt;
using test::WithRole;

// ---------------------------------------------------------------------------------
// Linedef colours. One linedef from (0, 0) to (0, 64), its front facing sector 0, its back
// (by `back`) facing sector 1 or something damaged.

enum Back { BACK_SECTOR = 0, NO_BACK = -1, BACK_NEGATIVE = -2, BACK_AT_COUNT = -3, BACK_FAR = -4 };

// One row of the colour table. The defaults describe a plain two-sided line that no special rule
// touches, so a row names just the fields that trigger its rule. Designated initialisers must
// follow the declaration order, so moving a field here breaks the rows below.
struct ColourCase {
  const char* name;
  int expected;
  // Three flag bits matter to these rows: 0x0001 is impassable, 0x0004 two-sided and 0x0040 blocks
  // sound. A line counts as double when it has the two-sided bit without the impassable one, which
  // is why 0x0005 still expects CLR_LINE.
  uint16_t flags = 0x0004;
  uint16_t effect = 0;
  int16_t lineTag = 0;
  // Holds a Back value that decides which damage the test applies to the back side after the line
  // has been added.
  int back = BACK_SECTOR;
  // Front 0 to 128 against back 0 to 96: both sectors are open and their ceilings differ, so
  // neither the closed rule nor the equal-heights rule fires unless a row changes a height.
  int16_t frontFloor = 0, frontCeiling = 128, backFloor = 0, backCeiling = 96;
  int16_t frontTag = 0, backTag = 0;
  // Unsigned here while the map's tags are signed, so the comparison has to be on 16 bits: a line
  // tag of -2 must match 0xFFFE. Tag 0 means no highlight.
  uint16_t highlightTag = 0;
  // Kind 4 looks for the tag on the linedef itself, kind 3 on the sectors the line faces. Bit 8 of
  // lineColourFlags makes either kind look at both.
  int32_t highlightKind = 0;
  // Bit 1 turns on the equal-heights colour and bit 2 draws closed sectors as solid lines. The
  // default 3 has both on, so a default row also shows that neither rule fires by accident.
  uint32_t lineColourFlags = 3;
  uint8_t selected = 0, highlighted = 0;
  uint32_t editflags = 0;
};

// Lets googletest print the case name when a row fails, instead of a dump of the bytes of the
// struct.
std::ostream& operator<<(std::ostream& out, const ColourCase& c) { return out << c.name; }

// Carries the table rows. The plain TESTs below use the same suite name without a clash, because
// the instantiated suite is registered under its Rules/ prefix.
class LinedefColour : public ::testing::TestWithParam<ColourCase> {};

TEST_P(LinedefColour, PicksThePaletteEntryOfTheFirstRuleThatApplies) {
  const ColourCase& c = GetParam();
  MapPtr map = test::NewMap();
  const int32_t front = test::AddSectorRecord(*map, {c.frontFloor, c.frontCeiling, "F", "C", c.frontTag});
  const int32_t back = test::AddSectorRecord(*map, {c.backFloor, c.backCeiling, "F", "C", c.backTag});
  const int32_t a = test::AddPoint(*map, 0, 0), b = test::AddPoint(*map, 0, 64);
  // A back of -1 leaves the line without a second sidedef. The damaged variants need a real one
  // first, since their sector number is overwritten through ld.s2 below.
  const int32_t line = test::AddLine(*map, a, b, front, c.back == NO_BACK ? -1 : back);
  LINEDEF& ld = map->linedefs[line];
  ld.flags = c.flags;
  ld.effect = c.effect;
  ld.tag = c.lineTag;
  ld.selected = c.selected;
  ld.highlighted = c.highlighted;
  ld.editflags = c.editflags;
  if (c.back == BACK_NEGATIVE) map->sidedefs[ld.s2].sector = -1;
  // With two sectors in the map this stores 2, the first index that is not a sector. It catches a
  // bounds check written with <= in place of <.
  if (c.back == BACK_AT_COUNT) map->sidedefs[ld.s2].sector = static_cast<int16_t>(map->iSectors);
  if (c.back == BACK_FAR) {
    // A stale record past the count that would match everything if it were read.
    map->sidedefs[ld.s2].sector = 30000;
    // The rows using this set backCeiling to 0 or search for tag 7. If the copy were read, the
    // first would look closed and give CLR_LINE, the second would give CLR_SECTORTAG; both must
    // stay CLR_LINEDOUBLE.
    map->sectors[30000] = map->sectors[back];
    // Has to follow the copy, which would otherwise overwrite the tag with that of the real back
    // sector.
    map->sectors[30000].tag = static_cast<int16_t>(c.highlightTag);
  }

  // Centres the view on the middle of the line, so the line and its tick are both well inside it.
  REDRAWPARAMS p = FrameAt(0, 32, 1);
  p.view.lineColourFlags = c.lineColourFlags;
  p.highlightTag = c.highlightTag;
  p.highlightKind = c.highlightKind;
  PRIMITIVELIST list;
  BuildPlanView(*map, p, list);
  // Comparing the whole vector checks the count too: a line that is missing or drawn twice fails
  // just like one in the wrong colour.
  EXPECT_EQ(EntriesOf(list.lines, PRIMROLE::LINEDEF, line), std::vector<int>{c.expected});
  EXPECT_EQ(EntriesOf(list.lines, PRIMROLE::TICK, line), std::vector<int>{c.expected});
}

// The rows fix the precedence: highlighted, then selected or being drawn, then a tag match, then
// the kind of line. Within the kind, a special effect beats blocks-sound and a closed sector beats
// equal heights. A missing or invalid back sector switches off the height rules but leaves the
// line double, because that follows from its flags. The case names become test names, so they must
// be unique and contain only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Rules, LinedefColour,
    ::testing::Values(
        ColourCase{.name = "OneSided", .expected = CLR_LINE, .flags = 0x0001, .back = NO_BACK},
        ColourCase{.name = "OneSidedSpecial",
                   .expected = CLR_LINESPECIAL,
                   .flags = 0x0001,
                   .effect = 11,
                   .back = NO_BACK},
        ColourCase{.name = "TwoSidedBitClear", .expected = CLR_LINE, .flags = 0x0000},
        ColourCase{.name = "ImpassableTwoSided", .expected = CLR_LINE, .flags = 0x0005},
        ColourCase{
            .name = "ImpassableTwoSidedSpecial", .expected = CLR_LINESPECIAL, .flags = 0x0005, .effect = 1},
        ColourCase{.name = "TwoSided", .expected = CLR_LINEDOUBLE},
        ColourCase{.name = "TwoSidedSpecial", .expected = CLR_LINESPECIALDOUBLE, .effect = 1},
        ColourCase{.name = "BlocksSound", .expected = CLR_LINEBLOCKSOUND, .flags = 0x0044},
        ColourCase{.name = "SpecialBeatsBlocksSound",
                   .expected = CLR_LINESPECIALDOUBLE,
                   .flags = 0x0044,
                   .effect = 1},
        ColourCase{.name = "BackSidedefMissing", .expected = CLR_LINEDOUBLE, .back = NO_BACK},
        ColourCase{.name = "BackSectorNegative", .expected = CLR_LINEDOUBLE, .back = BACK_NEGATIVE},
        ColourCase{
            .name = "BackSectorAtCount", .expected = CLR_LINEDOUBLE, .back = BACK_AT_COUNT, .backCeiling = 0},
        ColourCase{
            .name = "BackSectorFarPastCount", .expected = CLR_LINEDOUBLE, .back = BACK_FAR, .backCeiling = 0},
        ColourCase{
            .name = "ClosedFrontAsSolid", .expected = CLR_LINE, .frontCeiling = 0, .lineColourFlags = 2},
        ColourCase{.name = "ClosedBackAsSolid",
                   .expected = CLR_LINE,
                   .backFloor = 64,
                   .backCeiling = 64,
                   .lineColourFlags = 2},
        ColourCase{
            .name = "ClosedWithoutFlag", .expected = CLR_LINEDOUBLE, .frontCeiling = 0, .lineColourFlags = 1},
        ColourCase{
            .name = "EqualHeights", .expected = CLR_ZEROHEIGHTLINE, .backCeiling = 128, .lineColourFlags = 1},
        ColourCase{.name = "EqualHeightsWithoutFlag",
                   .expected = CLR_LINEDOUBLE,
                   .backCeiling = 128,
                   .lineColourFlags = 2},
        ColourCase{.name = "ClosedBeatsEqualHeights",
                   .expected = CLR_LINE,
                   .frontCeiling = 0,
                   .backCeiling = 0,
                   .lineColourFlags = 3},
        ColourCase{.name = "SectorHighlightPicksLineTag",
                   .expected = CLR_SECTORTAG,
                   .lineTag = 7,
                   .highlightTag = 7,
                   .highlightKind = 4},
        ColourCase{.name = "LineHighlightIgnoresLineTag",
                   .expected = CLR_LINEDOUBLE,
                   .lineTag = 7,
                   .highlightTag = 7,
                   .highlightKind = 3},
        ColourCase{.name = "LineHighlightPicksFrontSectorTag",
                   .expected = CLR_SECTORTAG,
                   .frontTag = 7,
                   .highlightTag = 7,
                   .highlightKind = 3},
        ColourCase{.name = "LineHighlightPicksBackSectorTag",
                   .expected = CLR_SECTORTAG,
                   .backTag = 7,
                   .highlightTag = 7,
                   .highlightKind = 3},
        ColourCase{.name = "SectorHighlightIgnoresSectorTags",
                   .expected = CLR_LINEDOUBLE,
                   .frontTag = 7,
                   .highlightTag = 7,
                   .highlightKind = 4},
        ColourCase{.name = "TagBothLineTag",
                   .expected = CLR_SECTORTAG,
                   .lineTag = 7,
                   .highlightTag = 7,
                   .highlightKind = 3,
                   .lineColourFlags = 8},
        ColourCase{.name = "TagBothSectorTag",
                   .expected = CLR_SECTORTAG,
                   .frontTag = 7,
                   .highlightTag = 7,
                   .highlightKind = 4,
                   .lineColourFlags = 8},
        ColourCase{.name = "FlagsZeroStillTagHighlight",
                   .expected = CLR_SECTORTAG,
                   .frontTag = 7,
                   .highlightTag = 7,
                   .highlightKind = 3,
                   .lineColourFlags = 0},
        ColourCase{.name = "TagBeatsOneSidedSpecial",
                   .expected = CLR_SECTORTAG,
                   .flags = 0x0001,
                   .effect = 5,
                   .lineTag = 7,
                   .back = NO_BACK,
                   .highlightTag = 7,
                   .highlightKind = 4},
        ColourCase{.name = "TagZeroNeverHighlights",
                   .expected = CLR_LINEDOUBLE,
                   .highlightTag = 0,
                   .highlightKind = 4},
        ColourCase{.name = "TagsCompareAs16Bits",
                   .expected = CLR_SECTORTAG,
                   .lineTag = -2,
                   .highlightTag = 0xFFFE,
                   .highlightKind = 4},
        ColourCase{.name = "TagNotReadPastSectorCount",
                   .expected = CLR_LINEDOUBLE,
                   .back = BACK_FAR,
                   .highlightTag = 7,
                   .highlightKind = 3},
        ColourCase{.name = "Highlighted", .expected = CLR_LINEHIGHLIGHT, .highlighted = 1},
        ColourCase{.name = "HighlightBeatsSelectionAndTag",
                   .expected = CLR_LINEHIGHLIGHT,
                   .lineTag = 7,
                   .highlightTag = 7,
                   .highlightKind = 4,
                   .selected = 1,
                   .highlighted = 1},
        ColourCase{.name = "Selected", .expected = CLR_LINESELECTED, .selected = 1},
        ColourCase{.name = "TentativelySelected", .expected = CLR_LINESELECTED, .selected = 2},
        ColourCase{.name = "BeingDrawn", .expected = CLR_LINESELECTED, .editflags = LEF_DRAWN},
        ColourCase{.name = "SelectionBeatsTag",
                   .expected = CLR_LINESELECTED,
                   .lineTag = 7,
                   .highlightTag = 7,
                   .highlightKind = 4,
                   .selected = 1}),
    [](const auto& info) { return std::string(info.param.name); });

// Breaks one link of the chain from linedef to sidedef to sector at a time. At each break the
// answer must be false, even where the record behind it would match.
TEST(LinedefColour, TagHighlightingSkipsMissingSidesAndSectorsPastTheCount) {
  MapPtr map = test::NewMap();
  const int32_t s = test::AddSectorRecord(*map, {0, 128, "F", "C", 7});
  const int32_t a = test::AddPoint(*map, 0, 0), b = test::AddPoint(*map, 64, 0);
  const int32_t line = test::AddLine(*map, a, b, s);
  EXPECT_TRUE(TagHighlightsLine(*map, line, 7, LCF_TAGSECTORS));
  // The tag 7 belongs to the sector, not to the line, so searching line tags alone finds nothing.
  EXPECT_FALSE(TagHighlightsLine(*map, line, 7, LCF_TAGLINES));
  map->sidedefs[map->linedefs[line].s1].sector = 1;  // one past the only sector
  // Gives the record past the count the matching tag, so a lookup that ignored iSectors would
  // return true and fail the next check.
  map->sectors[1].tag = 7;
  EXPECT_FALSE(TagHighlightsLine(*map, line, 7, LCF_TAGSECTORS));
  map->linedefs[line].s1 = static_cast<uint16_t>(map->iSidedefs);  // sidedef past the count
  EXPECT_FALSE(TagHighlightsLine(*map, line, 7, LCF_TAGSECTORS));
  EXPECT_FALSE(TagHighlightsLine(*map, 5, 7, LCF_TAGSECTORS | LCF_TAGLINES));  // no such linedef
}

// Kind 4 adds 0x80 and the other kinds tried add 0x40. Option bit 8 adds both and is itself
// dropped, so 8 with kind 3 becomes 0xC0. From 0xFF the low bits 7 survive and 0x10 and 0x20 do
// not, which gives 0xC7.
TEST(LinedefColour, FrameFlagsAddTheTagBits) {
  const struct {
    uint32_t flags;
    int32_t kind;
    uint32_t expected;
  } cases[] = {{0, 3, 0x40}, {0, 4, 0x80}, {0, 0, 0x40}, {3, 4, 0x83}, {8, 3, 0xC0}, {0xFF, 4, 0xC7}};
  for (const auto& c : cases) EXPECT_EQ(FrameLineColourFlags(c.flags, c.kind), c.expected) << c.flags;
}

// ---------------------------------------------------------------------------------
// Grid.

// Every grid line must lie on a point that snapping produces, one spacing apart, covering
// the view, for every spacing and for negative offsets too (spacing 48 with offset -16 is
// the case a 16-bit unsigned remainder gets wrong).
TEST(Grid, LinesLieOnSnapPointsForEverySpacingAndOffset) {
  MapPtr map = test::NewMap();
  // Shared by all the builds of the loop. Lines left over from an earlier spacing would break the
  // even steps checked below.
  PRIMITIVELIST list;
  // Includes both ends of the 16-bit range, where a careless negation or remainder overflows.
  const int16_t offsets[] = {-16, -1, 0, 5, 32767, -32768};
  for (int32_t spacing = 1; spacing <= 32768; ++spacing) {
    for (int16_t offset : offsets) {
      // Keeps the run time down. Spacings up to 64 and multiples of 61 get all six offsets, the
      // rest just -16: spacing 122 runs six times, spacing 100 once. The largest spacing, 32768,
      // is no multiple of 61 and so is named separately.
      if (spacing > 64 && spacing % 61 != 0 && offset != -16 && spacing != 32768) continue;
      // Aims at 40 pixels between lines, well above the limit under which the grid is left out.
      // For spacings over 4000 the lower bound 0.01 takes over, which widens the gap: 32768 units
      // become about 328 pixels.
      REDRAWPARAMS p = FrameAt(-1000, 777, std::clamp(40.0 / spacing, 0.01, 100.0));
      p.view.gridX = p.view.gridY = static_cast<uint16_t>(spacing);
      p.view.gridOffsetX = offset;
      // Gives the y axis a different offset that still fits 16 bits. Subtracting 1 maps the range
      // onto itself, -32768 to 32767 and back, while plain negation of -32768 would overflow.
      p.view.gridOffsetY = static_cast<int16_t>(-offset - 1);
      BuildPlanView(*map, p, list);
      std::vector<double> xs, ys;
      for (const LINEPRIM* l : WithRole(list.lines, PRIMROLE::GRID)) {
        // Grid lines of both directions share one role; equal x at both ends marks a vertical one.
        if (l->x1 == l->x2)
          xs.push_back(l->x1);
        else
          ys.push_back(l->y1);
      }
      ASSERT_GE(xs.size(), 2u) << spacing;
      ASSERT_GE(ys.size(), 2u) << spacing;
      // The first line must lie on or outside the near edge and the last on or outside the far
      // edge, so no strip of the view is left without grid. This relies on the lines coming in
      // ascending order, for y from the bottom upwards.
      ASSERT_LE(xs.front(), p.view.left) << spacing;
      ASSERT_GE(xs.back(), ViewRight(p.view)) << spacing;
      ASSERT_LE(ys.front(), ViewBottom(p.view)) << spacing;
      ASSERT_GE(ys.back(), p.view.top) << spacing;
      for (size_t i = 0; i < xs.size(); ++i) {
        if (i) {
          ASSERT_EQ(xs[i] - xs[i - 1], spacing);
        }
        // Snapping is checked for 16-bit map coordinates alone. With spacing 32768 and offset 0
        // the view is covered by lines at -32768, 0 and 32768, and the last of these is skipped.
        if (xs[i] < -32768 || xs[i] > 32767) continue;
        int32_t x = static_cast<int32_t>(xs[i]), y = 0;
        // Snap changes its arguments in place. A coordinate that already is a snap point must come
        // back unchanged, so the equality below proves that the drawn grid and the snapping agree.
        Snap(x, y, spacing, spacing, p.view.gridOffsetX, p.view.gridOffsetY);
        ASSERT_EQ(x, xs[i]) << "spacing " << spacing << " offset " << offset;
      }
      for (size_t i = 0; i < ys.size(); ++i) {
        if (i) {
          ASSERT_EQ(ys[i] - ys[i - 1], spacing);
        }
        if (ys[i] < -32768 || ys[i] > 32767) continue;
        int32_t x = 0, y = static_cast<int32_t>(ys[i]);
        Snap(x, y, spacing, spacing, p.view.gridOffsetX, p.view.gridOffsetY);
        // The message shows the offset the y axis really used, which is not the loop's own offset.
        ASSERT_EQ(y, ys[i]) << "spacing " << spacing << " offset " << -offset - 1;
      }
    }
  }
}

// The limit is strict and applies to each axis alone: 4 units at zoom 1 are exactly 4 pixels and
// vanish, at zoom 1.01 they are 4.04 and appear. The 64 grid needs its option and a spacing of 64
// or less on at least one axis, so 128 x 128 goes without it.
TEST(Grid, IsLeftOutWhenFinerThanFourPixelsAndThe64GridOnlyBesideAFineGrid) {
  const struct {
    uint16_t gx, gy;
    double zoom;
    bool show64;
    size_t grid, grid64;  // vertical plus horizontal lines; 0 when not drawn
  } cases[] = {
      {4, 4, 1, false, 0, 0},    {4, 4, 1.01, false, 102, 0},  // 200 px / 4.04 px, both axes, with ends
      {4, 8, 1, false, 27, 0},                                 // only the 8-unit lines
      {128, 128, 1, true, 6, 0}, {64, 128, 1, true, 6, 10},   {128, 64, 1, true, 6, 10},
  };
  MapPtr map = test::NewMap();
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.gx << "x" << c.gy << " zoom " << c.zoom);
    // The half unit keeps the view's edges off the grid lines, which makes the counts unambiguous.
    // At zoom 1 the view runs from -99.5 to 100.5.
    REDRAWPARAMS p = FrameAt(0.5, 0.5, c.zoom);
    p.view.gridX = c.gx;
    p.view.gridY = c.gy;
    p.view.showGrid64 = c.show64;
    PRIMITIVELIST list;
    BuildPlanView(*map, p, list);
    EXPECT_EQ(WithRole(list.lines, PRIMROLE::GRID).size() > 0, c.grid > 0);
    EXPECT_EQ(WithRole(list.lines, PRIMROLE::GRID64).size() > 0, c.grid64 > 0);
    // Lines at -128, -64, 0, 64 and 128 cover the view, 5 on each axis and 10 together.
    EXPECT_EQ(EntriesOf(list.lines, PRIMROLE::GRID64).size(), c.grid64);
  }
}

// ---------------------------------------------------------------------------------
// Things.

struct ThingsMap {
  // Owns the map, so a test must keep the ThingsMap alive as long as it uses the records.
  MapPtr map = test::NewMap();
  // 0: arrow type facing north; 1: arrow type with a negative angle; 2: no arrow;
  // 3: selected; 4: highlighted; 5: arrow type at -360 (east).
  ThingsMap() {
    const struct {
      int16_t x, y, angle;
      uint32_t arrow, colour;
      uint8_t selected, highlighted;
    } things[] = {{0, 0, 90, 1, 0x22DD22, 0, 0},   {40, 0, -90, 1, 0x66CCFF, 0, 0},
                  {-40, 0, 45, 0, 0xFF3333, 0, 0}, {0, 40, 0, 0, 0xCC0066, 1, 0},
                  {0, -40, 0, 0, 0xFFFF01, 1, 1},  {40, 40, -360, 1, 0x010203, 0, 0}};
    for (const auto& t : things) {
      // Appends by writing the record at the count and raising the count, so a row's position in
      // the table is the thing's index that the tests refer to.
      THING& th = map->things[map->iThings++];
      th.x = t.x;
      th.y = t.y;
      th.angle = t.angle;
      th.arrow = t.arrow;
      th.colour = t.colour;
      th.selected = t.selected;
      th.highlighted = t.highlighted;
    }
  }
};

// Things 0 and 5 have an arrow of three lines, which makes 6, and the other four have a dot. Both
// kinds of mark start at zoom 0.2 inclusive, while the six discs are there at any zoom tried.
TEST(Things, ArrowsAndDotsAppearFromZoom02AndDiscsKeepTheirPixelRadius) {
  ThingsMap m;
  const struct {
    double zoom;
    size_t arrows, dots;
    // Radii are stored in map units, so multiplying by the zoom gives pixels. The disc does not
    // shrink below 3 pixels between zoom 0.2 and 0.19, and grows to 9 at zoom 1 and 17 at zoom 2.
    float radiusPixels;
  } cases[] = {{0.19, 0, 0, 3}, {0.2, 6, 4, 3}, {1, 6, 4, 9}, {2, 6, 4, 17}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.zoom);
    PRIMITIVELIST list;
    BuildPlanView(*m.map, FrameAt(0, 0, c.zoom), list);
    EXPECT_EQ(WithRole(list.discs, PRIMROLE::THING).size(), 6u);
    EXPECT_EQ(WithRole(list.lines, PRIMROLE::THING_ARROW).size(), c.arrows);
    EXPECT_EQ(WithRole(list.discs, PRIMROLE::THING_DOT).size(), c.dots);
    for (const DISCPRIM* d : WithRole(list.discs, PRIMROLE::THING))
      EXPECT_NEAR(d->radius * c.zoom, c.radiusPixels, 1e-3);
    for (const DISCPRIM* d : WithRole(list.discs, PRIMROLE::THING_DOT)) {
      EXPECT_EQ(d->style.entry, CLR_BLACK);
      // A dot is a third of its disc at each zoom, for example 3 pixels inside a disc of 9.
      EXPECT_NEAR(d->radius * c.zoom, c.radiusPixels / 3, 1e-3);
    }
  }
}

TEST(Things, AnArrowPointsAlongTheAngleAnticlockwiseFromEast) {
  ThingsMap m;
  PRIMITIVELIST list;
  BuildPlanView(*m.map, FrameAt(0, 0, 1), list);
  // The disc radius at zoom 1, where pixels and map units are the same. The arrow's proportions
  // are given as fractions of it.
  const float r = 9;
  auto arrow = WithRole(list.lines, PRIMROLE::THING_ARROW, 0);  // facing north
  // The three lines are the shaft and the two strokes of the head. For north the shaft runs from y
  // -4.5 to 4.5, and the head's strokes end at (-3.6, 0.9) and (3.6, 0.9), left before right.
  ASSERT_EQ(arrow.size(), 3u);
  EXPECT_NEAR(arrow[0]->x1, 0, 1e-4);
  EXPECT_NEAR(arrow[0]->y1, -r / 2, 1e-4);
  EXPECT_NEAR(arrow[0]->y2, r / 2, 1e-4);
  EXPECT_NEAR(arrow[1]->x2, -0.4 * r, 1e-4);
  EXPECT_NEAR(arrow[1]->y2, 0.1 * r, 1e-4);
  EXPECT_NEAR(arrow[2]->x2, 0.4 * r, 1e-4);
  auto east = WithRole(list.lines, PRIMROLE::THING_ARROW, 5);  // -360 leaves 0: east
  ASSERT_EQ(east.size(), 3u);
  // The thing stands at (40, 40), so the shaft's tip is at x 44.5 with y unchanged.
  EXPECT_NEAR(east[0]->x2, 40 + r / 2, 1e-4);
  EXPECT_NEAR(east[0]->y2, 40, 1e-4);
  EXPECT_TRUE(WithRole(list.lines, PRIMROLE::THING_ARROW, 1).empty());  // negative angle: a dot
  EXPECT_EQ(WithRole(list.discs, PRIMROLE::THING_DOT, 1).size(), 1u);
}

// Drawing from the highest index down leaves thing 0 on top where things overlap. Dimming affects
// a thing's own colour; the highlight and selection entries stay the same in the modes that dim.
TEST(Things, ColoursByStateDimmedOutsideAnyObjectModeAndHighestIndexFirst) {
  ThingsMap m;
  const struct {
    int32_t mode;
    bool dim;
  } cases[] = {{EM_ANY, false},    {EM_LINES, true}, {EM_VERTICES, true},
               {EM_SECTORS, true}, {EM_MOVE, true},  {EM_THINGS, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mode);
    PRIMITIVELIST list;
    BuildPlanView(*m.map, FrameAt(0, 0, 1, c.mode), list);
    auto discs = WithRole(list.discs, PRIMROLE::THING);
    ASSERT_EQ(discs.size(), 6u);
    const int32_t order[] = {5, 4, 3, 2, 1, 0};
    for (size_t k = 0; k < 6; ++k) EXPECT_EQ(discs[k]->style.object, order[k]);
    // Thing k is found at position 5 - k because of the descending order.
    EXPECT_EQ(discs[1]->style.entry, CLR_THINGHIGHLIGHT);  // thing 4, highlighted and selected
    EXPECT_EQ(discs[2]->style.entry, CLR_THINGSELECTED);   // thing 3
    // Entry -1 says that the colour is not taken from the palette but from the rgb field.
    EXPECT_EQ(discs[5]->style.entry, -1);
    // Dimming halves each channel separately and rounds down: 0x22DD22 becomes 0x116E11, as 0xDD
    // is 221 and half of that is 110, or 0x6E. Halving the number as a whole would let a bit of
    // one channel spill into the next.
    EXPECT_EQ(discs[5]->style.rgb, c.dim ? 0x116E11u : 0x22DD22u);
    EXPECT_EQ(discs[0]->style.rgb, c.dim ? 0x000101u : 0x010203u);
  }
  EXPECT_EQ(DimmedColour(0xFFFFFF), 0x7F7F7Fu);
  EXPECT_EQ(DimmedColour(0xFF010203), 0x000101u);  // the top byte never reaches the colour
}

// ---------------------------------------------------------------------------------
// Labels.

TEST(Labels, ShowTheRoundedLengthInABoxOfTheBackgroundColour) {
  // A label needs one of the two edit flags and a length above zero. (6, 8) measures 10 along the
  // diagonal, and (3, 3) measures 4.24 and shows 4.
  const struct {
    int16_t x2, y2;
    double zoom;
    float digitWidth;
    uint32_t editflags;
    const char* text;  // null: no label
  } cases[] = {
      {10, 0, 1, 5, LEF_DRAWN, "10"},   {6, 8, 2, 5, LEF_CHANGING, "10"}, {3, 3, 1, 5, LEF_DRAWN, "4"},
      {0, 0, 1, 5, LEF_DRAWN, nullptr}, {10, 0, 1, 5, 0, nullptr},        {1000, 0, 1, 6, LEF_DRAWN, "1000"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.x2 << "," << c.y2 << " zoom " << c.zoom);
    MapPtr map = test::NewMap();
    const int32_t a = test::AddPoint(*map, 0, 0), b = test::AddPoint(*map, c.x2, c.y2);
    // Front sector -1 gives a line with no sidedef at all, the state of a line still being drawn.
    // The label must not depend on a side.
    const int32_t line = test::AddLine(*map, a, b, -1);
    map->linedefs[line].editflags = c.editflags;
    REDRAWPARAMS p = FrameAt(0, 0, c.zoom);
    p.labelDigitWidth = c.digitWidth;
    PRIMITIVELIST list;
    BuildPlanView(*map, p, list);
    auto texts = WithRole(list.texts, PRIMROLE::LABEL, line);
    auto boxes = WithRole(list.quads, PRIMROLE::LABEL_BOX, line);
    if (!c.text) {
      EXPECT_TRUE(texts.empty());
      EXPECT_TRUE(boxes.empty());
      // Leaves before the checks below index the vectors, which are empty in these cases.
      continue;
    }
    ASSERT_EQ(texts.size(), 1u);
    ASSERT_EQ(boxes.size(), 1u);
    // A text primitive is resolved through the list that holds it, so the list must outlive the
    // use of the text.
    EXPECT_EQ(list.TextOf(*texts[0]), c.text);
    EXPECT_EQ(texts[0]->style.entry, CLR_LINEHIGHLIGHT);
    EXPECT_EQ(boxes[0]->style.entry, CLR_BACKGROUND);
    const double d = std::string(c.text).size(), z = c.zoom;
    // The text begins a quarter of its width left of the line's midpoint. For "10" at zoom 1 with
    // digits 5 wide, the width is 10, so x is 5 - 2.5 = 2.5 and the box ends at 12.5. Dividing by
    // the zoom keeps the size constant in pixels.
    const double x = c.x2 / 2.0 - c.digitWidth / 4 * d / z, y = c.y2 / 2.0;
    EXPECT_NEAR(texts[0]->x, x, 1e-4);
    EXPECT_NEAR(texts[0]->y, y, 1e-4);
    EXPECT_NEAR(boxes[0]->left, x, 1e-4);
    EXPECT_NEAR(boxes[0]->right, x + c.digitWidth * d / z, 1e-4);
    // The box reaches from one pixel below the text's y to 8 pixels above it. For (6, 8) at zoom 2
    // the midpoint is at y 4, so the box spans 3.5 to 8.
    EXPECT_NEAR(boxes[0]->bottom, y - 1 / z, 1e-4);
    EXPECT_NEAR(boxes[0]->top, y + 8 / z, 1e-4);
  }
}

// ---------------------------------------------------------------------------------
// Vertices and the order of drawing.

TEST(Vertices, AreDrawnByModeAndOptionsInTheirStateColours) {
  // Each option rules its own modes: linemodevertices decides for lines mode, secmodevertices for
  // sectors and move mode. The any and vertices modes show vertices with both options off, and
  // things mode hides them with both on.
  const struct {
    int32_t mode;
    int linemode, secmode;
    bool drawn;
  } cases[] = {{EM_ANY, 0, 0, true},    {EM_VERTICES, 0, 0, true}, {EM_LINES, 1, 0, true},
               {EM_LINES, 0, 1, false}, {EM_SECTORS, 1, 0, false}, {EM_SECTORS, 0, 1, true},
               {EM_MOVE, 0, 1, true},   {EM_MOVE, 1, 0, false},    {EM_THINGS, 1, 1, false}};
  MapPtr map = test::NewMap();
  test::AddPoint(*map, 0, 0);
  test::AddPoint(*map, 10, 0);
  test::AddPoint(*map, 20, 0);
  test::AddPoint(*map, 30, 0);
  // The four vertices stand for plain, selected, being drawn, and highlighted. The third must look
  // selected, and the last is selected too, to show that the highlight wins.
  map->vertices[1].selected = 1;
  map->vertices[2].editflags = VEF_DRAWN;
  map->vertices[3].highlighted = 1;
  map->vertices[3].selected = 1;
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "mode " << c.mode << " " << c.linemode << c.secmode);
    REDRAWPARAMS p = FrameAt(0, 0, 1, c.mode);
    p.options.linemodevertices = c.linemode;
    p.options.secmodevertices = c.secmode;
    PRIMITIVELIST list;
    BuildPlanView(*map, p, list);
    const std::vector<int> expected =
        c.drawn ? std::vector<int>{CLR_VERTEX, CLR_VERTEXSELECTED, CLR_VERTEXSELECTED, CLR_VERTEXHIGHLIGHT}
                : std::vector<int>{};
    // The entries come in vertex order, so this ties each colour to its vertex and not just to the
    // set of colours.
    EXPECT_EQ(EntriesOf(list.quads, PRIMROLE::VERTEX), expected);
    for (const QUADPRIM* q : WithRole(list.quads, PRIMROLE::VERTEX))
      EXPECT_FLOAT_EQ(q->right - q->left, 2 * p.view.vertexHalfSize);
  }
}

// The roles in drawing order with the smoothing state, consecutive repeats folded.
std::vector<std::pair<PRIMROLE, bool>> DrawingOrder(const PRIMITIVELIST& list) {
  // Primitives of one kind share an array, so the arrays alone do not tell whether a quad comes
  // before a line. The batches do: read in sequence, each names a kind and a range of that kind's
  // array.
  std::vector<std::pair<PRIMROLE, bool>> order;
  for (const PRIMBATCH& b : list.batches)
    for (uint32_t i = b.first; i < b.first + b.count; ++i) {
      PRIMROLE role{};
      switch (b.kind) {
        case PRIMKIND::LINES:
          role = list.lines[i].style.role;
          break;
        case PRIMKIND::QUADS:
          role = list.quads[i].style.role;
          break;
        case PRIMKIND::DISCS:
          role = list.discs[i].style.role;
          break;
        case PRIMKIND::TEXT:
          role = list.texts[i].style.role;
          break;
      }
      // A change of smoothing starts a new entry even when the role stays the same. The test for
      // an empty order has to come first, as back() on an empty vector is undefined.
      if (order.empty() || order.back() != std::make_pair(role, b.smooth)) order.emplace_back(role, b.smooth);
    }
  return order;
}

// The map is arranged to yield nearly all the layers at once. In any mode the things lie beneath
// the linedefs; in things mode they move to the top, above the labels.
TEST(DrawingOrder, FollowsTheLayersWithSmoothingOnFromTheThingsOn) {
  MapPtr map = test::NewMap();
  const int32_t a = test::AddPoint(*map, 0, 0), b = test::AddPoint(*map, 0, 40);
  test::AddLine(*map, a, b, -1);
  // Brings in the label and its box, which a line not being edited would lack.
  map->linedefs[0].editflags = LEF_CHANGING;
  THING& t = map->things[map->iThings++];
  t.x = 20;
  // Equals the gyreAxisLineType set below, which makes both things axis lines and so candidates
  // for the path.
  t.type = 5;
  t.circle = 1;
  t.angle = 16;
  // The copy shares the type and circle of the first thing, which gives the second circle.
  map->things[map->iThings++] = t;
  // The two flags words are now 0 and 1. Being consecutive, they form a pair, and without one
  // there would be no GYRE_PATH layer.
  map->things[1].flags = 1;

  // THING and THING_DOT appear twice because a dot follows directly on its own disc. Drawing all
  // discs first would let a lower thing's dot show through the thing above it.
  const std::vector<std::pair<PRIMROLE, bool>> anyMode = {
      {PRIMROLE::GRID, false},        {PRIMROLE::BOUNDARY, false},   {PRIMROLE::AXIS, false},
      {PRIMROLE::THING, true},        {PRIMROLE::THING_DOT, true},   {PRIMROLE::THING, true},
      {PRIMROLE::THING_DOT, true},    {PRIMROLE::LINEDEF, true},     {PRIMROLE::TICK, true},
      {PRIMROLE::LABEL_BOX, true},    {PRIMROLE::LABEL, true},       {PRIMROLE::VERTEX, true},
      {PRIMROLE::GYRE_PATH, true},    {PRIMROLE::GYRE_CIRCLE, true}, {PRIMROLE::RUBBER_BAND, true},
      {PRIMROLE::CONTEXT_CROSS, true}};
  REDRAWPARAMS p = FrameAt(0, 0, 1);
  p.flags = RDF_GYREPATH | RDF_CONTEXTCROSS;
  p.gyreAxisLineType = 5;
  p.operation = OP_SELECTRECT;
  PRIMITIVELIST list;
  BuildPlanView(*map, p, list);
  EXPECT_EQ(DrawingOrder(list), anyMode);
  EXPECT_EQ(WithRole(list.lines, PRIMROLE::GYRE_CIRCLE).size(), 200u);  // two circles of 100 segments

  // Things mode: the things on top of the linedefs, no vertices.
  p = FrameAt(0, 0, 1, EM_THINGS);
  // The fresh frame carries neither the flags nor the operation of the first one, so the overlays
  // must be gone although the list is the same.
  BuildPlanView(*map, p, list);
  const std::vector<std::pair<PRIMROLE, bool>> thingsMode = {
      {PRIMROLE::GRID, false},   {PRIMROLE::BOUNDARY, false}, {PRIMROLE::AXIS, false},
      {PRIMROLE::LINEDEF, true}, {PRIMROLE::TICK, true},      {PRIMROLE::LABEL_BOX, true},
      {PRIMROLE::LABEL, true},   {PRIMROLE::THING, true},     {PRIMROLE::THING_DOT, true},
      {PRIMROLE::THING, true},   {PRIMROLE::THING_DOT, true}};
  EXPECT_EQ(DrawingOrder(list), thingsMode);
  EXPECT_EQ(list.background, DefaultPalette()[CLR_BACKGROUND]);
}

// The line from x -5000 to 5000 has both ends outside the view but crosses it at y 10, so a line
// cannot be dropped on the strength of its endpoints. The one at x 5000 never comes near.
TEST(DrawingOrder, LeavesOutWhatLiesOutsideTheView) {
  MapPtr map = test::NewMap();
  const int32_t far1 = test::AddPoint(*map, 5000, 5000), far2 = test::AddPoint(*map, 5000, 6000);
  const int32_t left = test::AddPoint(*map, -5000, 10), right = test::AddPoint(*map, 5000, 10);
  const int32_t hidden = test::AddLine(*map, far1, far2, -1);
  const int32_t across = test::AddLine(*map, left, right, -1);
  THING& t = map->things[map->iThings++];
  t.x = -3000;
  PRIMITIVELIST list;
  BuildPlanView(*map, FrameAt(0, 0, 1), list);
  EXPECT_TRUE(WithRole(list.lines, PRIMROLE::LINEDEF, hidden).empty());
  EXPECT_EQ(WithRole(list.lines, PRIMROLE::LINEDEF, across).size(), 1u);
  // All four vertices are outside, including the ends of the line that is drawn: vertices are
  // judged by their own position.
  EXPECT_TRUE(WithRole(list.quads, PRIMROLE::VERTEX).empty());
  EXPECT_TRUE(WithRole(list.discs, PRIMROLE::THING).empty());
}

// ---------------------------------------------------------------------------------
// Overlays of the operations.

struct RoleCount {
  PRIMROLE role;
  PRIMKIND kind;
  size_t count;
  // Palette entry of the first such primitive, or -1 where the colour is given as rgb.
  int entry;
};

struct OverlayCase {
  const char* name;
  int32_t operation, insertMode;
  // False stands for an operation without a starting point yet; drawing then starts at the cursor.
  bool hasAnchor;
  std::vector<RoleCount> expected;
  // Texts in drawing order. The default lets rows without labels leave the field out.
  std::vector<std::string> labels = {};
};

class Overlay : public ::testing::TestWithParam<OverlayCase> {};

size_t CountOf(const PRIMITIVELIST& list, PRIMROLE role, PRIMKIND kind) {
  switch (kind) {
    case PRIMKIND::LINES:
      return WithRole(list.lines, role).size();
    case PRIMKIND::QUADS:
      return WithRole(list.quads, role).size();
    case PRIMKIND::DISCS:
      return WithRole(list.discs, role).size();
    case PRIMKIND::TEXT:
      return WithRole(list.texts, role).size();
  }
  return 0;
}

// Needs at least one primitive of that role and kind, because it indexes the first without a
// check. The caller makes sure of this by asserting the count beforehand.
int EntryOf(const PRIMITIVELIST& list, PRIMROLE role, PRIMKIND kind) {
  switch (kind) {
    case PRIMKIND::LINES:
      return WithRole(list.lines, role)[0]->style.entry;
    case PRIMKIND::QUADS:
      return WithRole(list.quads, role)[0]->style.entry;
    case PRIMKIND::DISCS:
      return WithRole(list.discs, role)[0]->style.entry;
    case PRIMKIND::TEXT:
      return WithRole(list.texts, role)[0]->style.entry;
  }
  // Differs from -1, which already means an rgb colour.
  return -2;
}

// Anchor (0, 0), cursor (30, 40); two things selected, one selection index out of range.
TEST_P(Overlay, DrawsTheOperationsOwnPrimitives) {
  const OverlayCase& c = GetParam();
  MapPtr map = test::NewMap();
  for (int16_t x : {-50, 50}) {
    THING& t = map->things[map->iThings++];
    t.x = x;
    t.y = 40;
    t.selected = 1;
  }
  SELECTION_SET selection;
  // The map has two things, so index 7 refers to none. It has to be skipped: rotating must still
  // give exactly two lines and two labels.
  selection.things = test::List({0, 1, 7});
  // Things mode draws no ordinary vertices, so quads can come only from the operation under test
  // and from labels.
  REDRAWPARAMS p = FrameAt(0, 0, 1, EM_THINGS);
  p.selection = &selection;
  p.operation = c.operation;
  p.insertMode = c.insertMode;
  p.hasAnchor = c.hasAnchor;
  p.cursorX = 30;
  p.cursorY = 40;
  PRIMITIVELIST list;
  BuildPlanView(*map, p, list);
  // Text is not among the kinds tried, as labels are compared by content further down.
  const PRIMROLE overlayRoles[] = {PRIMROLE::DRAW_LINE, PRIMROLE::DRAWN_VERTEX, PRIMROLE::CURSOR,
                                   PRIMROLE::RUBBER_BAND, PRIMROLE::ROTATE_LINE};
  for (PRIMROLE role : overlayRoles)
    for (PRIMKIND kind : {PRIMKIND::LINES, PRIMKIND::QUADS, PRIMKIND::DISCS}) {
      // Any pairing of role and kind that the row does not list must be absent, so an empty list,
      // as for Drag, claims that none of these overlays is drawn.
      size_t expected = 0;
      int entry = -2;
      for (const RoleCount& rc : c.expected)
        if (rc.role == role && rc.kind == kind) {
          expected = rc.count;
          entry = rc.entry;
        }
      SCOPED_TRACE(testing::Message()
                   << "role " << static_cast<int>(role) << " kind " << static_cast<int>(kind));
      // Must be an assertion that ends the test, because EntryOf would index an empty vector if
      // the primitives were missing.
      ASSERT_EQ(CountOf(list, role, kind), expected);
      if (expected) {
        EXPECT_EQ(EntryOf(list, role, kind), entry);
      }
    }
  std::vector<std::string> labels;
  // The map has no linedefs, so all the texts found belong to the operation.
  for (const TEXTPRIM& t : list.texts) labels.emplace_back(list.TextOf(t));
  EXPECT_EQ(labels, c.labels);
}

constexpr PRIMKIND L = PRIMKIND::LINES, Q = PRIMKIND::QUADS, D = PRIMKIND::DISCS;

// The labels follow from the anchor (0, 0) and the cursor (30, 40). A drawn line measures 50, and
// a rectangle's sides alternate between 30 and 40. When rotating, the things at x -50 and 50 are
// level with the cursor at distances 80 and 20.
INSTANTIATE_TEST_SUITE_P(
    Operations, Overlay,
    ::testing::Values(
        OverlayCase{"None", OP_NONE, INS_LINES, true, {}},
        OverlayCase{
            "DrawLine",
            OP_DRAW,
            INS_LINES,
            true,
            {{PRIMROLE::DRAW_LINE, L, 2, CLR_LINEHIGHLIGHT}, {PRIMROLE::CURSOR, Q, 1, CLR_VERTEXHIGHLIGHT}},
            {"50"}},
        OverlayCase{
            "DrawBeforeAnyVertexStartsAtTheCursor",
            OP_DRAW,
            INS_LINES,
            false,
            {{PRIMROLE::DRAW_LINE, L, 1, CLR_LINEHIGHLIGHT}, {PRIMROLE::CURSOR, Q, 1, CLR_VERTEXHIGHLIGHT}}},
        OverlayCase{
            "DrawRectangle",
            OP_DRAW,
            INS_RECTANGLE,
            true,
            {{PRIMROLE::DRAW_LINE, L, 4, CLR_LINEHIGHLIGHT}, {PRIMROLE::CURSOR, Q, 3, CLR_VERTEXHIGHLIGHT}},
            {"30", "40", "30", "40"}},
        OverlayCase{
            "InsertLines", OP_INSERT, INS_LINES, false, {{PRIMROLE::CURSOR, Q, 1, CLR_VERTEXHIGHLIGHT}}},
        OverlayCase{
            "InsertVertex", OP_INSERT, INS_VERTEX, false, {{PRIMROLE::CURSOR, Q, 1, CLR_VERTEXHIGHLIGHT}}},
        OverlayCase{"InsertRectangle",
                    OP_INSERT,
                    INS_RECTANGLE,
                    true,
                    {{PRIMROLE::CURSOR, Q, 3, CLR_VERTEXHIGHLIGHT}}},
        OverlayCase{"InsertThing", OP_INSERT, INS_THING, false, {{PRIMROLE::CURSOR, D, 1, -1}}},
        OverlayCase{"RubberBand", OP_SELECTRECT, INS_LINES, true, {{PRIMROLE::RUBBER_BAND, L, 4, CLR_LASSO}}},
        OverlayCase{"RotateToMouse",
                    OP_ROTATETOMOUSE,
                    INS_LINES,
                    false,
                    {{PRIMROLE::ROTATE_LINE, L, 2, CLR_THINGSELECTED}},
                    {"80", "20"}},
        OverlayCase{"Drag", OP_DRAG, INS_LINES, true, {}}),
    [](const auto& info) { return std::string(info.param.name); });

// Uses a cursor to the right of and below the anchor, with mixed signs, so that swapped
// coordinates or a wrong corner show up.
TEST(Overlay, InsertionCursorsSitAtTheCursorAndTheRectanglesOtherCorners) {
  MapPtr map = test::NewMap();
  REDRAWPARAMS p = FrameAt(0, 0, 1);
  p.operation = OP_DRAW;
  p.insertMode = INS_RECTANGLE;
  p.hasAnchor = true;
  p.anchorX = -8;
  p.anchorY = 4;
  p.cursorX = 24;
  p.cursorY = -12;
  PRIMITIVELIST list;
  BuildPlanView(*map, p, list);
  std::vector<std::pair<float, float>> centres;
  for (const QUADPRIM* q : WithRole(list.quads, PRIMROLE::CURSOR))
    centres.emplace_back((q->left + q->right) / 2, (q->bottom + q->top) / 2);
  // The cursor comes first, followed by the corners that share its y and its x. The anchor's own
  // corner at (-8, 4) gets no square.
  EXPECT_EQ(centres, (std::vector<std::pair<float, float>>{{24, -12}, {-8, -12}, {24, 4}}));

  // The insertion's thing is a plain grey disc of the thing radius, without arrow or dot.
  p.operation = OP_INSERT;
  p.insertMode = INS_THING;
  BuildPlanView(*map, p, list);
  auto discs = WithRole(list.discs, PRIMROLE::CURSOR);
  ASSERT_EQ(discs.size(), 1u);
  EXPECT_EQ(discs[0]->style.rgb, 0x808080u);
  EXPECT_FLOAT_EQ(discs[0]->radius, p.view.thingRadius);
  // Counts the discs of all roles, which rules out a dot drawn with the thing.
  EXPECT_EQ(list.discs.size(), 1u);
}

// Lines mode with its option off hides vertices, so the one being drawn needs a square of its own.
// In any mode it already appears as an ordinary vertex, and a second square would be drawn over
// it.
TEST(Overlay, DrawnVerticesShowWhenTheModeHidesVertices) {
  MapPtr map = test::NewMap();
  test::AddPoint(*map, 0, 0);
  test::AddPoint(*map, 10, 0);
  map->vertices[1].editflags = VEF_DRAWN;
  for (const auto& [mode, drawnSquares] : {std::pair{EM_LINES, 1u}, std::pair{EM_ANY, 0u}}) {
    SCOPED_TRACE(mode);
    REDRAWPARAMS p = FrameAt(0, 0, 1, mode);
    p.options.linemodevertices = 0;
    p.operation = OP_DRAW;
    PRIMITIVELIST list;
    BuildPlanView(*map, p, list);
    auto drawn = WithRole(list.quads, PRIMROLE::DRAWN_VERTEX);
    ASSERT_EQ(drawn.size(), drawnSquares);
    if (drawnSquares) {
      // Vertex 0 lacks the flag and must not get a square.
      EXPECT_EQ(drawn[0]->style.object, 1);
      EXPECT_EQ(drawn[0]->style.entry, CLR_VERTEXSELECTED);
    }
  }
}

TEST(Overlay, RubberBandKeepsFloatCornersAndTheContextCrossHasSixPixelArms) {
  MapPtr map = test::NewMap();
  REDRAWPARAMS p = FrameAt(0, 0, 2);
  p.operation = OP_SELECTRECT;
  p.hasAnchor = true;
  // Fractions such as .5, .25 and .75 are exact in binary, so the corners can be compared with
  // plain equality. Any snapping to whole units would show.
  p.anchorX = -10.5f;
  p.anchorY = -20.25f;
  p.cursorX = 30.75f;
  p.cursorY = 40.5f;
  p.flags = RDF_CONTEXTCROSS;
  p.crossX = 5;
  p.crossY = -7;
  PRIMITIVELIST list;
  BuildPlanView(*map, p, list);
  auto band = WithRole(list.lines, PRIMROLE::RUBBER_BAND);
  ASSERT_EQ(band.size(), 4u);
  // The first side starts at the anchor and the second ends at the cursor, so these two are enough
  // to pin down opposite corners.
  EXPECT_EQ(band[0]->x1, -10.5f);
  EXPECT_EQ(band[0]->y1, -20.25f);
  EXPECT_EQ(band[1]->x2, 30.75f);
  EXPECT_EQ(band[1]->y2, 40.5f);
  auto cross = WithRole(list.lines, PRIMROLE::CONTEXT_CROSS);
  ASSERT_EQ(cross.size(), 2u);
  EXPECT_EQ(cross[0]->style.entry, CLR_LINE);
  EXPECT_FLOAT_EQ(cross[0]->x1, 2);  // 6 pixels at zoom 2 are 3 units
  EXPECT_FLOAT_EQ(cross[0]->y1, -10);
  EXPECT_FLOAT_EQ(cross[0]->x2, 8);
  EXPECT_FLOAT_EQ(cross[0]->y2, -4);
  // The second stroke starts at the top where the first started at the bottom, which makes it the
  // other diagonal.
  EXPECT_FLOAT_EQ(cross[1]->y1, -4);
}

// ---------------------------------------------------------------------------------
// The Gyre path.

TEST(GyrePath, JoinsEachKeyToTheNextHigherOneInPairs) {
  const struct {
    std::vector<uint16_t> keys;  // flags words of the axis-line things, in index order
    std::vector<std::pair<uint16_t, uint16_t>> joined;
  } cases[] = {
      {{}, {}},
      {{5}, {}},
      {{1, 2}, {{1, 2}}},
      {{1, 2, 3, 4}, {{1, 2}, {3, 4}}},
      {{3, 1, 2}, {{1, 2}}},
      {{1, 1, 2}, {{1, 2}}},
      {{1, 3, 4}, {{3, 4}}},
      {{2, 4, 6}, {}},
      {{65534, 65535}, {{65534, 65535}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.keys.size() << " keys");
    MapPtr map = test::NewMap();
    for (uint16_t key : c.keys) {
      THING& t = map->things[map->iThings++];
      t.type = 9;
      t.flags = key;
      // Each decoy carries the key that would complete a pair. With the single key 5 a search that
      // ignored the type would join 5 and 6, where no pair is expected.
      THING& other = map->things[map->iThings++];  // not an axis line
      other.type = 8;
      // For 65535 the sum wraps to 0 in the 16-bit flags word.
      other.flags = static_cast<uint16_t>(key + 1);
    }
    std::vector<std::pair<uint16_t, uint16_t>> joined;
    for (const auto& [a, b] : GyrePathPairs(*map, 9)) {
      EXPECT_EQ(map->things[a].type, 9);
      // The function returns thing indices. Turning them back into keys lets the table stay
      // independent of where the decoys sit.
      joined.emplace_back(map->things[a].flags, map->things[b].flags);
    }
    EXPECT_EQ(joined, c.joined);
    // Type -1 stands for no axis-line type, and then nothing may be joined whatever the things
    // hold.
    EXPECT_TRUE(GyrePathPairs(*map, -1).empty());
  }
}

}  // namespace
}  // namespace tessaly
