/*
 * Checks what happens to a map when dragged geometry is dropped: which lines and loops are marked
 * for new sectors, how side references are corrected, and how vertices merge with or split what
 * lies near them. The tests build small maps, change coordinates or marks directly in place of a
 * drag, run one or more stages and inspect the records. Marks carry results from one labelling
 * call to the next, so their order matters. Indices can shift once vertices or lines are removed.
 */
#include "engine/stitching.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/editing.h"
#include "support/external_support.h"
#include "support/map_builder.h"
#include "support/map_check.h"
#include "support/sector_check.h"

namespace tessaly {
namespace {

using test::AddLoopOf;
using test::BackSector;
using test::FrontSector;
using test::List;
using test::MapIsConsistent;
using test::Pillar;
using test::SectorsAreConsistent;
using test::Square;

void Select(MAP& map, const std::vector<int32_t>& linedefs) {
  for (int32_t l : linedefs) map.linedefs[l].selected = 1;
}

// Changes coordinates only, so lines, sides and marks still describe the map as it was before the
// move, which is the state the tested functions start from.
void Move(MAP& map, const std::vector<int32_t>& vertices, int32_t dx, int32_t dy) {
  for (int32_t v : vertices) {
    map.vertices[v].x = static_cast<int16_t>(map.vertices[v].x + dx);
    map.vertices[v].y = static_cast<int16_t>(map.vertices[v].y + dy);
  }
}

int32_t CountLoops(const LOOPLIST& loops) {
  int32_t n = 0;
  for (const LOOPDESC* l = loops.head.get(); l; l = l->next.get()) ++n;
  return n;
}

const STITCHSETTINGS kStitch{2};

// ---------------------------------------------------------------------------------
// Marks and loops

TEST(StitchingLabels, RSMarksSpreadFromASelectedRoomToTheSectorInsideIt) {
  //  room R with sector S standing inside it (two-sided lines, S in front)
  MapPtr map = test::NewMap();
  const test::Polygon room = test::AddPolygon(*map, Square(0, 0, 256));
  // The box spans 96 to 160 within the 0 to 256 room. Its lines have the inner sector in front
  // and, once the back sides are added, the room's sector behind, so they border both.
  const int32_t inner = test::AddSectorRecord(*map, {.floor = 16});
  const std::vector<int32_t> box = AddLoopOf(*map, Square(96, 96, 64), inner);
  for (int32_t l : box) test::AddBackSide(*map, l, room.sector);
  Select(*map, room.linedefs);

  LabelSelectedLinesRS(*map);
  // Finding the room's loop leaves the box unmarked, although the box is part of the room's
  // boundary. LabelLoopedLinesRS then marks it from the finished list.
  LOOPLIST loops = LabelRSLinesLoops(*map, true);
  EXPECT_EQ(CountLoops(loops), 1);
  for (int32_t l : box) EXPECT_EQ(map->linedefs[l].editflags & LEF_RS, 0u);
  LabelLoopedLinesRS(*map, loops);
  for (int32_t l : box) EXPECT_EQ(map->linedefs[l].editflags & LEF_RS, LEF_RS);
  DestroyLoopList(loops);

  // With the box now marked, a second pass also finds the loop inside it, around the inner sector.
  loops = LabelRSLinesLoops(*map, true);
  ASSERT_EQ(CountLoops(loops), 2);
  EXPECT_EQ(loops.head->sector, room.sector);
  EXPECT_EQ(loops.head->next->sector, inner);
  // The room's walls have a loop only on their front. A box line gets its front bit from the inner
  // loop and its back bit from the room loop, hence both.
  LabelRSLinesEnclosure(*map, loops);
  for (int32_t l : room.linedefs) EXPECT_EQ(map->linedefs[l].editflags & LEF_ENCLOSED, LEF_ENCLOSED_FRONT);
  for (int32_t l : box) EXPECT_EQ(map->linedefs[l].editflags & LEF_ENCLOSED, LEF_ENCLOSED);

  // A wrong sector on one inner side is not trusted.
  map->sidedefs[map->linedefs[box[0]].s2].sector = static_cast<int16_t>(inner);
  LabelRSLinesEnclosure(*map, loops);
  EXPECT_EQ(map->linedefs[box[0]].editflags & LEF_ENCLOSED, LEF_ENCLOSED_FRONT);

  for (int32_t i = 0; i < map->iLinedefs; ++i) EXPECT_EQ(map->linedefs[i].editflags & LEF_NEWLOOP, 0u);
  DRAGRESECTORING drag;
  drag.loops = std::move(loops);
  CancelDragResectoring(*map, drag);
  EXPECT_TRUE(drag.loops.empty());
  for (int32_t l : room.linedefs) map->linedefs[l].selected = 0;
  EXPECT_TRUE(MapIsConsistent(*map));
}

TEST(StitchingLabels, OnlyWhollyMarkedLoopsCountUnlessPartialOnesAreAccepted) {
  for (const bool partial : {false, true}) {
    SCOPED_TRACE(partial ? "partial accepted" : "whole loops only");
    MapPtr map = test::NewMap();
    const test::Polygon room = test::AddPolygon(*map, Square(0, 0, 128));
    // Wall 3 is the one left out. When partial loops are accepted, the other three are enough for
    // the room's loop, and wall 3 gets the mark on its front alone, since no loop runs along its
    // outer side.
    Select(*map, {room.linedefs[0], room.linedefs[1], room.linedefs[2]});
    LabelSelectedLinesRS(*map);
    LOOPLIST loops = LabelRSLinesLoops(*map, partial);
    EXPECT_EQ(CountLoops(loops), partial ? 1 : 0);
    EXPECT_EQ((map->linedefs[room.linedefs[3]].editflags & LEF_RS_FRONT) != 0, partial);
    EXPECT_EQ(map->linedefs[room.linedefs[3]].editflags & LEF_RS_BACK, 0u);
  }
}

TEST(StitchingLabels, ChangingLinesHaveExactlyOneMovedEnd) {
  MapPtr map = test::NewMap();
  const test::Polygon room = test::AddPolygon(*map, Square(0, 0, 128));
  LabelChangingLines(*map, List({room.vertices[1], room.vertices[2], 77}));
  LabelDraggingVertices(*map, List({room.vertices[1], 77}));
  const std::vector<bool> changing = {true, false, true, false};
  for (int i = 0; i < 4; ++i)
    EXPECT_EQ((map->linedefs[room.linedefs[i]].editflags & LEF_CHANGING) != 0, changing[i]) << "line " << i;
  EXPECT_EQ(map->vertices[room.vertices[1]].editflags, VEF_DRAGGING);
  EXPECT_EQ(map->vertices[room.vertices[2]].editflags, 0);
  ClearDraggingFlags(*map);
  EXPECT_TRUE(MapIsConsistent(*map));
}

// ---------------------------------------------------------------------------------
// Sector correction

TEST(StitchingCorrection, APillarMovedIntoAnotherRoomTakesThatRoomsSector) {
  MapPtr map = test::NewMap();
  const test::Polygon left = test::AddPolygon(*map, Square(0, 0, 256));
  const test::Polygon right = test::AddPolygon(*map, Square(512, 0, 256), {.floor = 32});
  const std::vector<int32_t> pv = test::AddPoints(*map, Pillar(96, 96, 64));
  const std::vector<int32_t> pillar = test::AddLoop(*map, pv, left.sector);
  // The pillar goes from 96..160 in the left room to 608..672, inside the right room's 512..768.
  // Its fronts face outward, so only the front reference changes; the inside faces no sector and
  // stays without a side.
  Move(*map, pv, 512, 0);
  for (int32_t l : pillar) map->linedefs[l].editflags |= LEF_RS;

  CorrectRSSectorReferences(*map);

  for (int32_t l : pillar) {
    EXPECT_EQ(FrontSector(*map, l), right.sector);
    EXPECT_EQ(map->linedefs[l].s2, kNoSidedef);
  }
  EXPECT_TRUE(MapIsConsistent(*map, {.linedefMarks = LEF_RS}));
  EXPECT_TRUE(SectorsAreConsistent(*map));
}

TEST(StitchingCorrection, SidesFacingNothingLoseTheirSidedefUnlessItIsTheOnlyOne) {
  // A two-sided line and a one-sided line, both moved out into empty space.
  MapPtr map = test::NewMap();
  const test::Polygon room = test::AddPolygon(*map, Square(0, 0, 256));
  const std::vector<int32_t> v = test::AddPoints(*map, {{1000, 0}, {1000, 100}, {1200, 0}, {1200, 100}});
  const int32_t twoSided = test::AddLine(*map, v[0], v[1], room.sector, room.sector);
  const int32_t oneSided = test::AddLine(*map, v[2], v[3], room.sector);
  map->linedefs[twoSided].editflags |= LEF_RS;
  map->linedefs[oneSided].editflags |= LEF_RS;

  CorrectRSSectorReferences(*map);

  // Both sides of this line face nothing, yet one sidedef has to remain. The survivor is the
  // former back, brought to the front by swapping the line's ends, which moves v1 from y 0 to y
  // 100.
  EXPECT_TRUE(SidedefExists(*map, map->linedefs[twoSided].s1));
  EXPECT_EQ(map->linedefs[twoSided].s2, kNoSidedef);
  EXPECT_EQ(map->linedefs[twoSided].flags & (LDF_TWOSIDED | LDF_IMPASSABLE), LDF_IMPASSABLE);
  EXPECT_EQ(map->vertices[map->linedefs[twoSided].v1].y, 100) << "flipped so its sidedef stays in front";
  EXPECT_EQ(FrontSector(*map, oneSided), room.sector);
  // Four for the room, two and one for the lines make seven; one is dropped.
  EXPECT_EQ(map->iSidedefs, 6);
  EXPECT_TRUE(MapIsConsistent(*map, {.linedefMarks = LEF_RS}));
}

TEST(StitchingCorrection, AMissingSideIsAddedWhenTheArrayHasRoom) {
  for (const bool full : {false, true}) {
    SCOPED_TRACE(full ? "sidedefs full" : "room for a sidedef");
    MapPtr map = test::NewMap();
    const test::Polygon room = test::AddPolygon(*map, Square(0, 0, 256));
    const std::vector<int32_t> v = test::AddPoints(*map, {{100, 100}, {100, 150}});
    const int32_t line = test::AddLine(*map, v[0], v[1], room.sector);
    map->linedefs[line].editflags |= LEF_RS;
    // Only the count is raised, with no records added behind it, so the full case skips the
    // consistency check. One below kMaxMapRecords already leaves no room.
    if (full) map->iSidedefs = kMaxMapRecords - 1;

    CorrectRSSectorReferences(*map);

    if (full) {
      EXPECT_EQ(map->linedefs[line].s2, kNoSidedef);
      EXPECT_EQ(map->iSidedefs, kMaxMapRecords - 1);
    } else {
      EXPECT_EQ(BackSector(*map, line), room.sector);
      EXPECT_TRUE(map->linedefs[line].flags & LDF_TWOSIDED);
      EXPECT_TRUE(MapIsConsistent(*map, {.linedefMarks = LEF_RS}));
    }
    for (int32_t i = 0; i < map->iLinedefs; ++i)
      EXPECT_EQ(map->linedefs[i].editflags & (LEF_RETRY | LEF_RESOLVED | LEF_LABEL), 0u);
  }
}

TEST(StitchingCorrection, SidednessFlipsMarkedOneSidedLinesWithOnlyABack) {
  MapPtr map = test::NewMap();
  const std::vector<int32_t> v = test::AddPoints(*map, {{0, 0}, {0, 64}, {64, 0}, {64, 64}});
  const int32_t s = test::AddSectorRecord(*map);
  const int32_t marked = test::AddLine(*map, v[0], v[1], -1);
  const int32_t unmarked = test::AddLine(*map, v[2], v[3], -1);
  for (int32_t l : {marked, unmarked}) {
    // Puts the only sidedef on the back, so the line must be turned round to have a front. Both
    // lines are alike but for the mark, and the unmarked one shows that CorrectRSLinesSidedness
    // leaves such lines as they are.
    map->linedefs[l].s2 = static_cast<uint16_t>(test::AddSide(*map, s));
  }
  map->linedefs[marked].editflags |= LEF_RS_BACK;
  CorrectRSLinesSidedness(*map);
  EXPECT_EQ(map->linedefs[marked].v1, v[1]);
  EXPECT_TRUE(SidedefExists(*map, map->linedefs[marked].s1));
  EXPECT_EQ(map->linedefs[unmarked].v1, v[2]);
}

// ---------------------------------------------------------------------------------
// Stitching

TEST(StitchingStitch, AVertexDroppedNearAnotherMergesAndADuplicateLineGoes) {
  //  a --- c      a is dropped 1 unit from b, in front of b-c; a-c then duplicates b-c:
  //   \   /       b-c goes and the moved line (now b-c) survives with the sides that
  //     b         faced away from b-c: its own front, and b-c's back (none).
  MapPtr map = test::NewMap();
  const int32_t s = test::AddSectorRecord(*map);
  const std::vector<int32_t> v = test::AddPoints(*map, {{0, 100}, {50, 0}, {100, 100}});
  const int32_t ac = test::AddLine(*map, v[0], v[2], s);
  test::AddLine(*map, v[1], v[2], s);
  // Vertex a lands at (51, 1), one unit from b on each axis and about 1.41 away, within the reach
  // of 2. The merged vertex ends up at b's x of 50, not at 51.
  Move(*map, {v[0]}, 51, -99);

  EXPECT_TRUE(StitchDraggedVertices(*map, List({v[0]}), kStitch));

  ASSERT_EQ(map->iVertices, 2);
  ASSERT_EQ(map->iLinedefs, 1);
  EXPECT_EQ(map->linedefs[0].editflags, 0u);
  EXPECT_EQ(FrontSector(*map, 0), s);
  EXPECT_EQ(map->linedefs[0].s2, kNoSidedef);
  EXPECT_EQ(map->iSidedefs, 1);
  EXPECT_EQ(map->vertices[map->linedefs[0].v1].x, 50);
  EXPECT_EQ(map->vertices[map->linedefs[0].v2].x, 100);
  EXPECT_EQ(ac, 0);
  EXPECT_TRUE(MapIsConsistent(*map, {.linedefMarks = LEF_RS}));
}

TEST(StitchingStitch, AVertexDroppedBesideTheMiddleOfALineSplitsIt) {
  MapPtr map = test::NewMap();
  const test::Polygon room = test::AddPolygon(*map, Square(0, 0, 256));
  const std::vector<int32_t> v = test::AddPoints(*map, {{400, 400}, {500, 500}});
  test::AddLine(*map, v[0], v[1], room.sector, room.sector);
  // Onto the room's top wall, one unit below it.
  map->vertices[v[0]].x = 100;
  map->vertices[v[0]].y = 255;

  EXPECT_TRUE(StitchDraggedVertices(*map, List({v[0]}), kStitch));

  // Four walls, the dragged line and the new half of the split wall make six lines. There are
  // still six vertices, and the wall now bends to the dropped point at y 255 instead of pulling it
  // up to 256.
  EXPECT_EQ(map->iLinedefs, 6);
  EXPECT_EQ(map->iVertices, 6);
  const int32_t at = GetVertexFromPosition(*map, 100, 255);
  ASSERT_GE(at, 0);
  EXPECT_EQ(FindLinedefBetweenVertices(*map, room.vertices[1], at), room.linedefs[1]);
  EXPECT_GE(FindLinedefBetweenVertices(*map, at, room.vertices[2]), 0);
  EXPECT_EQ(GetVertexFromPosition(*map, 400, 400), -1);
  EXPECT_TRUE(MapIsConsistent(*map));
}

TEST(StitchingStitch, AVertexWithinReachWinsOverANearerLine) {
  MapPtr map = test::NewMap();
  const std::vector<int32_t> v =
      test::AddPoints(*map, {{0, 0}, {100, 0}, {50, 2}, {50, 50}, {300, 300}, {400, 300}});
  test::AddLine(*map, v[0], v[1], -1);
  test::AddLine(*map, v[2], v[3], -1);
  test::AddLine(*map, v[4], v[5], -1);
  // Dropped right on the first line, two units from (50, 2).
  map->vertices[v[4]].x = 50;
  map->vertices[v[4]].y = 0;

  // The dropped vertex lies 0 units from the line and exactly 2 from (50, 2). The limit is
  // inclusive, and a vertex in reach is preferred however close a line is.
  EXPECT_TRUE(StitchDraggedVertices(*map, List({v[4]}), kStitch));
  EXPECT_EQ(map->iLinedefs, 3) << "no split";
  EXPECT_EQ(map->iVertices, 5);
  // The end at (400, 300) was vertex 5 and is now 4, because the merge removed a lower-numbered
  // one.
  EXPECT_EQ(FindLinedefBetweenVertices(*map, v[2], 4), 2) << "the moved line now starts at (50, 2)";
  EXPECT_TRUE(MapIsConsistent(*map));
}

TEST(StitchingStitch, OfTwoVerticesDroppedOnOneOnlyTheLaterListedIsMerged) {
  MapPtr map = test::NewMap();
  const std::vector<int32_t> v =
      test::AddPoints(*map, {{0, 0}, {100, 100}, {100, -100}, {300, 100}, {300, -100}});
  const int32_t lone = v[0];
  test::AddLine(*map, v[1], v[3], -1);
  test::AddLine(*map, v[2], v[4], -1);
  map->vertices[v[1]].x = map->vertices[v[2]].x = 0;
  map->vertices[v[1]].y = map->vertices[v[2]].y = 0;

  // The list is worked through from its end, so v[2] merges with the lone vertex first. That
  // vertex is then taken, and v[1] stays a separate vertex at the same spot: five become four, not
  // three.
  EXPECT_TRUE(StitchDraggedVertices(*map, List({v[1], v[2]}), kStitch));

  EXPECT_EQ(map->iVertices, 4);
  EXPECT_EQ(map->linedefs[1].v1, lone) << "the later listed vertex took the spot";
  EXPECT_EQ(map->vertices[map->linedefs[0].v1].x, 0);
  EXPECT_NE(map->linedefs[0].v1, lone);
  EXPECT_TRUE(MapIsConsistent(*map));
}

TEST(StitchingStitch, ASecondVertexDroppedOnATakenVertexMakesNoZeroLengthLine) {
  // u-w is unmoved; both moved vertices land exactly on u. The first handled takes u;
  // the other lies one unit from u-w but right at its end, so it splits nothing.
  MapPtr map = test::NewMap();
  const std::vector<int32_t> v =
      test::AddPoints(*map, {{0, 0}, {0, 200}, {100, 100}, {100, -100}, {300, 100}, {300, -100}});
  test::AddLine(*map, v[0], v[1], -1);
  test::AddLine(*map, v[2], v[4], -1);
  test::AddLine(*map, v[3], v[5], -1);
  map->vertices[v[2]].x = map->vertices[v[3]].x = 0;
  map->vertices[v[2]].y = map->vertices[v[3]].y = 0;

  EXPECT_TRUE(StitchDraggedVertices(*map, List({v[2], v[3]}), kStitch));

  // A split of u-w would make a fourth line, and one of its halves would have both ends at (0, 0).
  EXPECT_EQ(map->iLinedefs, 3);
  for (int32_t i = 0; i < map->iLinedefs; ++i) EXPECT_FALSE(LineIsZeroLength(*map, i)) << "linedef " << i;
  EXPECT_TRUE(MapIsConsistent(*map));
}

TEST(StitchingStitch, AnUnmovedVertexBesideAMovedLineIsMergedIntoIt) {
  MapPtr map = test::NewMap();
  const std::vector<int32_t> v = test::AddPoints(*map, {{0, 500}, {200, 500}, {100, 1}, {100, -100}});
  const int32_t moved = test::AddLine(*map, v[0], v[1], -1);
  test::AddLine(*map, v[2], v[3], -1);
  Move(*map, {v[0], v[1]}, 0, -500);  // the moved line now runs along y = 0

  // Stitching also works in the other direction: the moved line attracts an unmoved vertex one
  // unit away, though only the line's own ends are listed.
  EXPECT_TRUE(StitchDraggedVertices(*map, List({v[0], v[1]}), kStitch));

  EXPECT_EQ(map->iLinedefs, 3);
  EXPECT_EQ(map->iVertices, 4) << "(100, 1) was replaced by a vertex on the line";
  const int32_t at = GetVertexFromPosition(*map, 100, 1);
  ASSERT_GE(at, 0);
  EXPECT_EQ(map->linedefs[moved].v2, at);
  EXPECT_EQ(map->linedefs[1].v1, at);
  EXPECT_TRUE(MapIsConsistent(*map));
}

TEST(StitchingStitch, ALineDoomedDuringTheStitchAttractsNoLaterVertex) {
  // a-c and b-c exist; a lands on b (dooming the unmoved b-c), and then w lands
  // beside the middle of the doomed b-c. The doomed line must not be split, nor any
  // index read past the linedefs left.
  MapPtr map = test::NewMap();
  const std::vector<int32_t> v =
      test::AddPoints(*map, {{500, 500}, {0, 0}, {200, 0}, {700, 700}, {900, 900}, {0, 900}});
  const int32_t a = v[0], b = v[1], c = v[2], w = v[3];
  test::AddLine(*map, w, v[4], -1);
  test::AddLine(*map, v[5], v[4], -1);
  test::AddLine(*map, a, c, -1);
  test::AddLine(*map, b, c, -1);  // the last linedef: the one doomed
  // Dropping a on b makes a-c and b-c cover the same span, which dooms b-c. At (100, 1), w is one
  // unit from that line and would split it if it still counted.
  map->vertices[a].x = 0;
  map->vertices[a].y = 0;
  map->vertices[w].x = 100;
  map->vertices[w].y = 1;

  // Listed last first: a is handled before w.
  EXPECT_TRUE(StitchDraggedVertices(*map, List({w, a}), kStitch));

  // Four lines less the doomed one, and six vertices less the one merged; a split for w would have
  // left one line more.
  EXPECT_EQ(map->iLinedefs, 3);
  EXPECT_EQ(map->iVertices, 5);
  EXPECT_GE(GetVertexFromPosition(*map, 100, 1), 0) << "w stays where it was dropped";
  EXPECT_TRUE(MapIsConsistent(*map, {.linedefMarks = LEF_RS}));
}

TEST(StitchingStitch, NothingWithinReachOrNothingListedChangesNothing) {
  MapPtr map = test::NewMap();
  test::AddPolygon(*map, Square(0, 0, 64));
  const std::vector<int32_t> v = test::AddPoints(*map, {{200, 200}});
  EXPECT_FALSE(StitchDraggedVertices(*map, List({}), kStitch));
  EXPECT_FALSE(StitchDraggedVertices(*map, List({v[0], -3, 4000}), kStitch));
  map->vertices[v[0]].x = 67;
  map->vertices[v[0]].y = 32;
  // At (67, 32) the vertex is three units from the wall at x = 64: out of reach at 2 and just
  // within it at 3, where the wall is split and four lines become five.
  EXPECT_FALSE(StitchDraggedVertices(*map, List({v[0]}), kStitch));
  EXPECT_TRUE(StitchDraggedVertices(*map, List({v[0]}), STITCHSETTINGS{3}));
  EXPECT_EQ(map->iLinedefs, 5);
  EXPECT_TRUE(MapIsConsistent(*map));
}

TEST(StitchingSettings, TheStitchDistanceComesFromTheEditorConfiguration) {
  EXPECT_EQ(StitchSettingsFromConfig(nullptr).autostitchdistance, 2) << "no configuration";
  ConfigPtr config = ConfigCreate();
  EXPECT_EQ(StitchSettingsFromConfig(config.get()).autostitchdistance, 2) << "no key";
  ConfigSetInteger(config.get(), u"autostitchdistance", 7);
  EXPECT_EQ(StitchSettingsFromConfig(config.get()).autostitchdistance, 7);
  // A negative distance is raised to 0; it does not fall back to the default of 2.
  ConfigSetInteger(config.get(), u"autostitchdistance", -4);
  EXPECT_EQ(StitchSettingsFromConfig(config.get()).autostitchdistance, 0);
}

// ---------------------------------------------------------------------------------
// Snapping to lines

TEST(StitchingSnap, TheNearestPointSkipsSelectedAndChangingLines) {
  MapPtr map = test::NewMap();
  const std::vector<int32_t> v =
      test::AddPoints(*map, {{0, 0}, {100, 0}, {0, 10}, {100, 10}, {0, 40}, {100, 40}});
  const int32_t near = test::AddLine(*map, v[0], v[1], -1);
  const int32_t middle = test::AddLine(*map, v[2], v[3], -1);
  test::AddLine(*map, v[4], v[5], -1);

  int32_t x = -1, y = -1;
  // The line at y 10 is 2.5 away and the one at y 0 is 7.5 away, so the middle line wins. The x of
  // 50.7 comes back as 50, cut rather than rounded.
  ASSERT_TRUE(NearestPointOnSnappableLine(*map, 50.7, 7.5, x, y));
  EXPECT_EQ(x, 50);
  EXPECT_EQ(y, 10);
  map->linedefs[middle].selected = 1;
  // With the middle line selected, y 0 is the nearest left. An x of 150 lies past that line's end
  // at 100 and is held to 99, which keeps the snapped point off the end vertex.
  ASSERT_TRUE(NearestPointOnSnappableLine(*map, 150, 7.5, x, y));
  EXPECT_EQ(x, 99) << "one unit inside the end";
  EXPECT_EQ(y, 0);
  map->linedefs[near].editflags |= LEF_CHANGING;
  ASSERT_TRUE(NearestPointOnSnappableLine(*map, 50, 7.5, x, y));
  EXPECT_EQ(y, 40);
  for (int32_t i = 0; i < map->iLinedefs; ++i) map->linedefs[i].selected = 1;
  x = y = 12345;
  EXPECT_FALSE(NearestPointOnSnappableLine(*map, 50, 7.5, x, y));
  EXPECT_EQ(x, 12345);
}

}  // namespace
}  // namespace tessaly
