// The error checker's detectors, list and repairs on tiny maps.
#include "engine/errorcheck.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "engine/editing.h"
#include "foundation/text.h"
#include "support/map_builder.h"
#include "support/map_check.h"
#include "support/sector_check.h"

namespace tessaly {

// Each test builds a small map with the map_builder helpers, runs a detector or a repair on it,
// and compares the result with values worked out by hand, or in the random test with a second way
// of finding them. Detector tests come first, then the full error list and its texts, then the
// repairs, which also confirm that the map stays consistent. Errors pass between detection and
// repair as MAPERROR values holding a class and three object numbers, so the equality and print
// helpers here let whole lists be compared and shown on failure. Object numbers hold only until
// the next deletion, so repair tests scan again instead of reusing an old list.
inline bool operator==(const MAPERROR& a, const MAPERROR& b) {
  return a.errorclass == b.errorclass && a.objects[0] == b.objects[0] && a.objects[1] == b.objects[1] &&
         a.objects[2] == b.objects[2];
}
// GoogleTest picks this up by argument-dependent lookup, which would not look inside the unnamed
// namespace below. The cast makes the class print as a number even if its type is a character
// type.
inline void PrintTo(const MAPERROR& e, std::ostream* os) {
  *os << "{" << int(e.errorclass) << ": " << e.objects[0] << ", " << e.objects[1] << ", " << e.objects[2]
      << "}";
}

namespace {

using test::Point;
using test::SectorDesc;

// A name field is a fixed eight bytes, padded with zeros and with no terminator when all eight are
// used. "WALL" leaves four zero bytes behind it, and a longer name is cut at eight.
void PutName(char (&field)[8], const std::string& name) {
  std::memset(field, 0, 8);
  std::memcpy(field, name.data(), std::min<size_t>(name.size(), 8));
}

// A bare linedef between new vertices at the two points, with no sidedefs.
int32_t Segment(MAP& map, Point a, Point b) {
  // The two AddPoint calls are arguments of one call, so the language does not fix which runs
  // first. The linedef still runs from a to b, but which point has the lower vertex number may
  // vary, so callers should rely only on the returned linedef number.
  return test::AddLine(map, test::AddPoint(map, a.x, a.y), test::AddPoint(map, b.x, b.y), -1);
}

// The slot at the current count is cleared first so that nothing but the position is set. The
// count goes up only in the last statement, since the earlier ones still index with it.
void AddThingAt(MAP& map, int16_t x, int16_t y) {
  map.things[map.iThings] = THING{};
  map.things[map.iThings].x = x;
  map.things[map.iThings++].y = y;
}

// The sky name matches the one Lists and First pass to the scan, so a repair and the check that
// follows it work with the same sky.
const ERRORFIXSETTINGS kFixSettings{{"UP", "MID", "LOW"}, "F_SKY1"};

// The relation is not symmetric for collinear lines. With (32,32)-(96,96) first and (0,0)-(64,64)
// second, the first line's starting point lies inside the second and the answer is true; swap the
// two and the starting point (0,0) lies outside, so it is false. The table pins both answers, so a
// change that makes the test symmetric will fail here.
TEST(ErrorCheck, CrossingsAreDecidedExactly) {
  struct Case {
    const char* what;
    Point a1, a2, b1, b2;
    bool crosses;  // b crosses a
  };
  // The long lines use nearly the whole 16-bit coordinate range, where rounding shows. In the
  // shallow crossing the second line starts 1 above the first and ends 2 below it over a width of
  // 65535, so they meet a third of the way along, at x = -32768 + 21845 = -10923. The pairs
  // sharing an end have slopes that differ by far less than single precision can hold.
  const Case cases[] = {
      {"an X", {0, 0}, {64, 64}, {0, 64}, {64, 0}, true},
      {"one ending on the other", {0, 0}, {64, 0}, {32, 0}, {32, 64}, false},
      {"sharing an end", {0, 0}, {64, 0}, {64, 0}, {64, 64}, false},
      {"collinear overlapping horizontals", {0, 0}, {64, 0}, {32, 0}, {96, 0}, false},
      {"collinear diagonal, first end inside the other", {32, 32}, {96, 96}, {0, 0}, {64, 64}, true},
      {"collinear diagonal, first end outside the other", {0, 0}, {64, 64}, {32, 32}, {96, 96}, false},
      {"collinear verticals overlapping", {0, 32}, {0, 96}, {0, 0}, {0, 64}, true},
      {"parallel verticals apart", {0, 32}, {0, 96}, {1, 0}, {1, 64}, false},
      // Single-precision slopes put this pair's crossing inside both boxes.
      {"near-parallel long lines sharing an end",
       {0, 0},
       {32767, 32766},
       {32767, 32766},
       {-32768, -32767},
       false},
      {"near-parallel long lines sharing a first end",
       {-32768, -32768},
       {32767, 32766},
       {-32768, -32768},
       {32767, 32767},
       false},
      {"near-parallel long lines crossing at a shallow angle",
       {-32768, -32768},
       {32767, 32767},
       {-32768, -32767},
       {32767, 32765},
       true},
      {"a vertical crossing a horizontal", {0, -10}, {0, 10}, {-10, 0}, {10, 0}, true},
      {"crossing a hair from an end", {10, 10}, {110, 11}, {11, 5}, {10, 15}, true},
      {"a zero-length linedef inside a diagonal", {3, 3}, {3, 3}, {0, 0}, {10, 10}, false},
      {"a zero-length linedef strictly inside a vertical", {0, 5}, {0, 5}, {0, 0}, {0, 10}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A new map for each case leaves just two linedefs, so the search from number 0 can find only
    // b, and the whole-map scan lists the pair once even when each line crosses the other.
    MapPtr map = test::NewMap();
    const int32_t a = Segment(*map, c.a1, c.a2), b = Segment(*map, c.b1, c.b2);
    EXPECT_EQ(LinedefsCross(*map, a, b), c.crosses);
    EXPECT_EQ(FindCrossingLinedef(*map, a, 0), c.crosses ? b : -1);
    EXPECT_EQ(FindAllCrossings(*map).size(), c.crosses ? 1u : 0u);
  }
}

// Two linedefs on the same pair of vertices, in either direction, must not count as crossing, nor
// may a linedef cross itself. The lines are vertical because overlapping verticals can count as
// crossing in the table above, so the answer here has to hold in spite of that overlap.
TEST(ErrorCheck, TheSameTwoVerticesNeverCross) {
  MapPtr map = test::NewMap();
  const int32_t a = test::AddPoint(*map, 0, 0), b = test::AddPoint(*map, 0, 64);
  const int32_t l = test::AddLine(*map, a, b, -1), m = test::AddLine(*map, b, a, -1);
  EXPECT_FALSE(LinedefsCross(*map, l, m));
  EXPECT_FALSE(LinedefsCross(*map, l, l));
}

// Random short segments on a small field, many of them crossing, overlapping,
// touching or coinciding: the sorted sweeps must list exactly what the one-object
// detectors find.
TEST(ErrorCheck, TheWholeMapScansEqualTheOneObjectDetectors) {
  // Setting the variable to anything, even an empty value, selects the long run, because only its
  // presence is tested.
  const int rounds = std::getenv("TESSALY_STRESS") ? 2000 : 60;
  // The fixed seed makes a failing round repeatable within one build. The maps may differ between
  // standard libraries, since the distributions are not specified bit for bit.
  std::mt19937 random(20);
  for (int round = 0; round < rounds; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    MapPtr map = test::NewMap();
    // The field has only 25 by 25 positions for up to 120 vertices, so coincident points and
    // overlaps come up often. The linedefs pick both ends independently and may pick the same
    // vertex twice, which adds zero-length linedefs too.
    std::uniform_int_distribution<int> coord(-12, 12), count(2, 120);
    const int vertices = count(random);
    for (int i = 0; i < vertices; ++i) test::AddPoint(*map, coord(random), coord(random));
    std::uniform_int_distribution<int> pick(0, vertices - 1);
    const int lines = count(random);
    for (int i = 0; i < lines; ++i) test::AddLine(*map, pick(random), pick(random), -1);

    // The expected lists come from the one-object detectors. For each linedef the search starts
    // just after it and resumes after each hit, so a pair appears once with the lower number
    // first. A vertex is paired only with its next coincident one. The comparisons below are of
    // whole vectors, so the scans must match in order as well as in content.
    std::vector<std::pair<int32_t, int32_t>> crossings, coincident;
    for (int32_t i = 0; i < map->iLinedefs; ++i)
      for (int32_t j = FindCrossingLinedef(*map, i, i + 1); j >= 0; j = FindCrossingLinedef(*map, i, j + 1))
        crossings.emplace_back(i, j);
    for (int32_t v = 0; v < map->iVertices; ++v)
      if (int32_t next = FindNextCoincidentVertex(*map, v); next >= 0) coincident.emplace_back(v, next);
    ASSERT_EQ(FindAllCrossings(*map), crossings);
    ASSERT_EQ(FindAllCoincidentVertices(*map), coincident);
  }
}

// Vertices 0, 2 and 4 share a point and are chained as (0,2) and (2,4), with no (0,4) entry. The
// last of a chain has no next one and gives -1. The pairs are ordered by their first number, which
// puts (1,5) between the two.
TEST(ErrorCheck, CoincidentVerticesAreListedUnderTheLowerNumber) {
  MapPtr map = test::NewMap();
  test::AddPoints(*map, {{5, 5}, {0, 0}, {5, 5}, {7, 7}, {5, 5}, {0, 0}});
  EXPECT_EQ(FindNextCoincidentVertex(*map, 0), 2);
  EXPECT_EQ(FindNextCoincidentVertex(*map, 4), -1);
  const std::vector<std::pair<int32_t, int32_t>> expected{{0, 2}, {1, 5}, {2, 4}};
  EXPECT_EQ(FindAllCoincidentVertices(*map), expected);
}

TEST(ErrorCheck, SidedefMismatchBits) {
  struct Case {
    const char* what;
    bool front, back;
    uint16_t flags;
    int bits;
  };
  // Flag 0x0004 is what makes a back sidedef required; without it a back is extra. The bits are
  // independent and can combine: the last case lacks a front and has a back without that flag, so
  // it reports both.
  const Case cases[] = {
      {"one-sided", true, false, 0x0001, 0},
      {"two-sided", true, true, 0x0004, 0},
      {"no front", false, false, 0x0001, SDM_NO_FRONT},
      {"two-sided without a back", true, false, 0x0004, SDM_NO_BACK},
      {"one-sided with a back", true, true, 0x0001, SDM_EXTRA_BACK},
      {"only a back", false, true, 0x0000, SDM_NO_FRONT | SDM_EXTRA_BACK},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MapPtr map = test::NewMap();
    const int32_t s = test::AddSectorRecord(*map);
    const int32_t l = test::AddLine(*map, test::AddPoint(*map, 0, 0), test::AddPoint(*map, 64, 0),
                                    c.front ? s : -1, c.back ? s : -1);
    if (!c.front) map->linedefs[l].s1 = kNoSidedef;
    // The flags are written after AddLine so that the case alone decides them, including the
    // combinations that contradict the sidedefs.
    map->linedefs[l].flags = c.flags;
    EXPECT_EQ(LinedefSidedefMismatches(*map, l), c.bits);
  }
}

// A square room with one side's sidedef naming another sector.
struct BrokenRoom {
  MapPtr map = test::NewMap();
  test::Polygon room;
  int32_t other = -1;
  BrokenRoom() {
    room = test::AddPolygon(*map, test::Square(0, 0, 64));
    other = test::AddSectorRecord(*map);
    // The linedef keeps its place and direction and only its front sidedef changes sector, so the
    // outline is still closed as geometry while neither sector's own sides form a loop.
    map->sidedefs[map->linedefs[room.linedefs[1]].s1].sector = static_cast<int16_t>(other);
  }
};

TEST(ErrorCheck, UnclosedSectorsAreFoundAtEachOpenVertex) {
  {
    SCOPED_TRACE("a sound room");
    MapPtr map = test::NewMap();
    test::AddPolygon(*map, test::Square(0, 0, 64));
    EXPECT_TRUE(FindUnclosedSectors(*map).empty());
  }
  {
    SCOPED_TRACE("one side naming another sector: once at each of its ends");
    BrokenRoom b;
    const std::vector<UNCLOSEDSECTOR> found = FindUnclosedSectors(*b.map);
    ASSERT_EQ(found.size(), 2u);
    const int32_t l0 = b.room.linedefs[0], l1 = b.room.linedefs[1], l2 = b.room.linedefs[2];
    // Both entries are seen from the linedef that comes before the open vertex in the loop. The
    // first is linedef 0 meeting the changed linedef 1, the second is linedef 1 meeting linedef 2,
    // which still names the room.
    EXPECT_EQ(found[0].linedef, l0);
    EXPECT_EQ(found[0].adjacent, l1);
    EXPECT_EQ(found[0].side, 0);
    EXPECT_EQ(found[1].linedef, l1);
    EXPECT_EQ(found[1].adjacent, l2);
    EXPECT_EQ(found[1].side, 0);
  }
  {
    SCOPED_TRACE("the free ends of a one-sided linedef");
    MapPtr map = test::NewMap();
    const int32_t s = test::AddSectorRecord(*map);
    const int32_t l = test::AddLine(*map, test::AddPoint(*map, 0, 0), test::AddPoint(*map, 64, 0), s);
    const std::vector<UNCLOSEDSECTOR> found = FindUnclosedSectors(*map);
    ASSERT_EQ(found.size(), 2u);
    // Going round a free end leads back to the same linedef, whose other side has no sector, so
    // the linedef is reported as adjacent to itself. The two ends give identical entries, and the
    // list does not merge them.
    for (const UNCLOSEDSECTOR& u : found) {
      EXPECT_EQ(u.linedef, l);
      EXPECT_EQ(u.adjacent, l);
      EXPECT_EQ(u.side, 0);
    }
  }
  {
    // Round P the walk turns from X onto A, then between A and its double for ever
    // unless it is bounded.
    SCOPED_TRACE("a doubled linedef that is not the first at its vertex ends the walk");
    MapPtr map = test::NewMap();
    const int32_t s = test::AddSectorRecord(*map);
    const int32_t p = test::AddPoint(*map, 0, 0), q = test::AddPoint(*map, 0, -64);
    test::AddLine(*map, p, test::AddPoint(*map, 64, 0), s, s);
    test::AddLine(*map, p, q, s);
    test::AddLine(*map, p, q, -1, s);
    // The limit is a loose ceiling, not an expected count. The point is that the call returns at
    // all and does not pile up entries.
    EXPECT_LE(FindUnclosedSectors(*map).size(), 16u);
  }
  {
    SCOPED_TRACE("zero-length and doubled linedefs at a corner end the walk");
    MapPtr map = test::NewMap();
    const test::Polygon room = test::AddPolygon(*map, test::Square(0, 0, 64));
    // These three add a linedef from the corner to itself, a copy of the first side, and a
    // reversed two-sided copy, so that several linedefs leave the corner in the same direction and
    // one has no direction at all.
    test::AddLine(*map, room.vertices[0], room.vertices[0], room.sector);
    test::AddLine(*map, room.vertices[0], room.vertices[1], room.sector);
    test::AddLine(*map, room.vertices[1], room.vertices[0], room.sector, room.sector);
    EXPECT_LE(FindUnclosedSectors(*map).size(), 16u);
    // Moving one side to a new sector gives the repairs below something to change. They are then
    // run from every linedef on both sides, including sides without a sidedef. Their results are
    // ignored, because what matters is that each call ends and the map stays consistent.
    map->sidedefs[map->linedefs[room.linedefs[2]].s1].sector =
        static_cast<int16_t>(test::AddSectorRecord(*map));
    for (int side : {0, 1})
      for (int32_t l = 0; l < map->iLinedefs; ++l) FixBrokenSectorFromLinedef(*map, l, side);
    EXPECT_TRUE(test::MapIsConsistent(*map));
  }
}

// Each fault is built so that it adds only the entries expected for it. The order under test is
// sectors first, then sidedef and length faults linedef by linedef, then textures, crossings,
// unused sidedefs, coincident vertices, unused vertices and things. Within the linedef group the
// order goes by number and not by class, which is why the zero-length linedef's missing front
// follows the extraneous back.
TEST(ErrorCheck, TheListFollowsTheCheckersOrder) {
  MapPtr map = test::NewMap();
  MAP& m = *map;
  const test::Polygon room = test::AddPolygon(m, test::Square(0, 0, 128));
  const test::Polygon low = test::AddPolygon(m, test::Square(256, 0, 64), {64, 0});
  // Without a middle texture these one-sided walls would each add a missing-texture entry. The "-"
  // written to the first wall afterwards counts as no texture, so that wall alone is reported.
  for (int32_t l : room.linedefs) PutName(m.sidedefs[m.linedefs[l].s1].middle, "WALL");
  for (int32_t l : low.linedefs) PutName(m.sidedefs[m.linedefs[l].s1].middle, "WALL");
  PutName(m.sidedefs[m.linedefs[room.linedefs[0]].s1].middle, "-");
  const int32_t unusedSector = test::AddSectorRecord(m);
  const int32_t unusedSidedef = test::AddSide(m, room.sector);
  const int32_t unusedVertex = test::AddPoint(m, 500, 500);
  // This vertex lies on the room's first corner but no linedef uses it, so it is listed twice:
  // once as the higher number of a coincident pair and once as unused.
  const int32_t coincident = test::AddPoint(m, 0, 0);
  // The two diagonals cross at (64,64). Both have the room on both sides, so walking round their
  // free ends never changes sector and no unclosed entry appears for them.
  const int32_t x1 =
      test::AddLine(m, test::AddPoint(m, 32, 32), test::AddPoint(m, 96, 96), room.sector, room.sector);
  const int32_t x2 =
      test::AddLine(m, test::AddPoint(m, 32, 96), test::AddPoint(m, 96, 32), room.sector, room.sector);
  const int32_t noFront = Segment(m, {200, 200}, {210, 200});
  // With a front and no back, this linedef is also unclosed at both free ends, which accounts for
  // the two equal entries in the expected list besides its missing back.
  const int32_t noBack =
      test::AddLine(m, test::AddPoint(m, 200, 300), test::AddPoint(m, 210, 300), room.sector);
  m.linedefs[noBack].flags = 0x0004;
  PutName(m.sidedefs[m.linedefs[noBack].s1].middle, "WALL");
  const int32_t extraBack =
      test::AddLine(m, test::AddPoint(m, 200, 400), test::AddPoint(m, 210, 400), room.sector, room.sector);
  m.linedefs[extraBack].flags = 0x0001;
  const int32_t point = test::AddPoint(m, 400, 400);
  // Both ends use the same vertex, so the vertex is not unused, while the linedef is reported for
  // its missing front and again for its length.
  const int32_t zero = test::AddLine(m, point, point, -1);
  AddThingAt(m, 16, 64);
  AddThingAt(m, 1000, 0);

  // Unneeded object slots hold -1. An unclosed sector fills all three with the linedef, the
  // adjacent linedef and the side, while a missing texture puts the bits of the missing parts in
  // the second slot.
  const std::vector<MAPERROR> expected{
      {ERR_NEGATIVE_HEIGHT, {low.sector, -1, -1}},
      {ERR_UNCLOSED_SECTOR, {noBack, noBack, 0}},
      {ERR_UNCLOSED_SECTOR, {noBack, noBack, 0}},
      {ERR_UNUSED_SECTOR, {unusedSector, -1, -1}},
      {ERR_NO_FRONT_SIDEDEF, {noFront, -1, -1}},
      {ERR_NO_BACK_SIDEDEF, {noBack, -1, -1}},
      {ERR_EXTRANEOUS_SIDEDEF, {extraBack, -1, -1}},
      {ERR_NO_FRONT_SIDEDEF, {zero, -1, -1}},
      {ERR_ZERO_LENGTH_LINE, {zero, -1, -1}},
      {ERR_MISSING_TEXTURE, {room.linedefs[0], TEX_FRONT_MIDDLE, -1}},
      {ERR_CROSSING_LINEDEFS, {x1, x2, -1}},
      {ERR_UNUSED_SIDEDEF, {unusedSidedef, -1, -1}},
      {ERR_COINCIDENT_VERTICES, {room.vertices[0], coincident, -1}},
      {ERR_UNUSED_VERTEX, {unusedVertex, -1, -1}},
      {ERR_UNUSED_VERTEX, {coincident, -1, -1}},
      {ERR_THING_OUTSIDE, {1, -1, -1}},
  };
  EXPECT_EQ(FindAllMapErrors(m, "F_SKY1"), expected);
  EXPECT_TRUE(FindAllMapErrors(*test::NewMap(), "F_SKY1").empty());
}

TEST(ErrorCheck, DescriptionsFillTheClassTexts) {
  struct Case {
    MAPERROR error;
    const char* text;
  };
  // The third slot of an unclosed sector chooses "front" for 0 and "back" for 1. The texture bits
  // of a missing-texture error do not appear in its text.
  const Case cases[] = {
      {{ERR_COINCIDENT_VERTICES, {3, 7, -1}}, "Vertices 3 and 7 are coincident."},
      {{ERR_MISSING_TEXTURE, {12, 0x05, -1}}, "Linedef 12 is missing textures."},
      {{ERR_CROSSING_LINEDEFS, {1, 3, -1}}, "Linedef 1 is crossed by linedef 3."},
      {{ERR_UNCLOSED_SECTOR, {2, 5, 0}},
       "The sector on the front of linedef 2 is unclosed adjacent to linedef 5."},
      {{ERR_UNCLOSED_SECTOR, {2, 5, 1}},
       "The sector on the back of linedef 2 is unclosed adjacent to linedef 5."},
      {{ERR_NEGATIVE_HEIGHT, {4, -1, -1}}, "Sector 4's ceiling is below its floor."},
  };
  for (const Case& c : cases) EXPECT_EQ(U16ToUtf8(DescribeMapError(c.error)), c.text);
  // The view count is not the number of object slots in use: an unused sector names one object and
  // still has a count of 0.
  EXPECT_EQ(g_errorclassinfo[ERR_UNUSED_SECTOR].viewCount, 0);
  EXPECT_EQ(g_errorclassinfo[ERR_CROSSING_LINEDEFS].viewCount, 2);
}

// ---------------------------------------------------------------------------------
// Repairs.

// Whether the map still lists an error of the class.
bool Lists(const MAP& map, uint8_t errorclass) {
  for (const MAPERROR& e : FindAllMapErrors(map, "F_SKY1"))
    if (e.errorclass == errorclass) return true;
  return false;
}

// This returns the first entry in list order. When there is none it records a test failure and
// returns a zeroed error, but execution goes on, so callers assert Lists beforehand.
MAPERROR First(const MAP& map, uint8_t errorclass) {
  for (const MAPERROR& e : FindAllMapErrors(map, "F_SKY1"))
    if (e.errorclass == errorclass) return e;
  ADD_FAILURE() << "no error of class " << int(errorclass);
  return {};
}

// Detection supplies the error that is passed to the repair, so each case covers the path from
// scan to fix. Only the class under test has to disappear; a case may contain faults of other
// classes, such as the bare linedef in the stitching case, which has no front.
TEST(ErrorCheck, EachRepairRemovesItsErrorAndAStaleOneChangesNothing) {
  struct Case {
    const char* what;
    uint8_t errorclass;
    std::function<void(MAP&)> build;
  };
  auto room = [](MAP& m) {
    const test::Polygon p = test::AddPolygon(m, test::Square(0, 0, 128));
    for (int32_t l : p.linedefs) PutName(m.sidedefs[m.linedefs[l].s1].middle, "WALL");
    return p;
  };
  const Case cases[] = {
      {"coincident vertices are stitched", ERR_COINCIDENT_VERTICES,
       [&](MAP& m) {
         room(m);
         const int32_t v = test::AddPoint(m, 0, 0);
         test::AddLine(m, v, test::AddPoint(m, 0, -64), -1);
       }},
      {"an unused vertex is deleted", ERR_UNUSED_VERTEX,
       [&](MAP& m) {
         // The unused vertex is added before the room, so it has number 0 and deleting it shifts
         // every vertex the room uses. The unused sidedef and unused sector cases put their faulty
         // record first for the same reason.
         test::AddPoint(m, 500, 500);
         room(m);
       }},
      {"a zero-length linedef is deleted", ERR_ZERO_LENGTH_LINE,
       [&](MAP& m) {
         const test::Polygon p = room(m);
         test::AddLine(m, p.vertices[2], p.vertices[2], p.sector, p.sector);
       }},
      {"a thing outside is deleted", ERR_THING_OUTSIDE,
       [&](MAP& m) {
         room(m);
         AddThingAt(m, -50, 0);
       }},
      {"a negative height becomes zero", ERR_NEGATIVE_HEIGHT,
       [&](MAP& m) {
         const test::Polygon p = room(m);
         m.sectors[p.sector].hceiling = -8;
       }},
      {"a missing front sidedef gets the sector in front", ERR_NO_FRONT_SIDEDEF,
       [&](MAP& m) {
         const test::Polygon p = room(m);
         m.linedefs[p.linedefs[2]].s1 = kNoSidedef;
       }},
      {"a missing back sidedef gets the sector behind", ERR_NO_BACK_SIDEDEF,
       [&](MAP& m) {
         const test::Polygon p = room(m);
         // The linedef stands free inside the room, so the sector found behind it is the room
         // itself. The flag set next is what makes the absent back an error.
         const int32_t l = test::AddLine(m, test::AddPoint(m, 64, 32), test::AddPoint(m, 64, 96), p.sector);
         m.linedefs[l].flags = 0x0004;
       }},
      {"an extraneous back sidedef is removed", ERR_EXTRANEOUS_SIDEDEF,
       [&](MAP& m) {
         const test::Polygon p = room(m);
         m.linedefs[p.linedefs[3]].s2 = static_cast<uint16_t>(test::AddSide(m, p.sector));
       }},
      {"an unused sidedef is deleted", ERR_UNUSED_SIDEDEF,
       [&](MAP& m) {
         // The sidedef names sector 0 before that sector exists; the room built next creates it.
         // By the time the map is scanned the reference is valid and the sidedef's only fault is
         // that no linedef uses it.
         test::AddSide(m, 0);
         room(m);
       }},
      {"an unused sector is deleted", ERR_UNUSED_SECTOR,
       [&](MAP& m) {
         test::AddSectorRecord(m);
         room(m);
       }},
      {"missing textures get the defaults", ERR_MISSING_TEXTURE,
       [&](MAP& m) {
         const test::Polygon p = room(m);
         PutName(m.sidedefs[m.linedefs[p.linedefs[1]].s1].middle, "");
       }},
      {"crossing linedefs are split", ERR_CROSSING_LINEDEFS,
       [&](MAP& m) {
         const test::Polygon p = room(m);
         test::AddLine(m, test::AddPoint(m, 32, 32), test::AddPoint(m, 96, 96), p.sector, p.sector);
         test::AddLine(m, test::AddPoint(m, 32, 96), test::AddPoint(m, 96, 32), p.sector, p.sector);
       }},
      {"an unclosed sector is closed", ERR_UNCLOSED_SECTOR,
       [&](MAP& m) {
         const test::Polygon p = room(m);
         const int32_t other = test::AddSectorRecord(m);
         m.sidedefs[m.linedefs[p.linedefs[1]].s1].sector = static_cast<int16_t>(other);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MapPtr map = test::NewMap();
    c.build(*map);
    ASSERT_TRUE(Lists(*map, c.errorclass));
    const MAPERROR error = First(*map, c.errorclass);
    // The revision must rise with a successful repair and stay put when nothing is changed. The
    // second call below relies on this to show that a refused repair left the map untouched.
    const uint64_t revision = map->revision;
    EXPECT_TRUE(FixMapError(*map, error, kFixSettings));
    EXPECT_GT(map->revision, revision);
    EXPECT_FALSE(Lists(*map, c.errorclass));
    EXPECT_TRUE(test::MapIsConsistent(*map));
    // Closing the room leaves the other sector without sides.
    EXPECT_TRUE(test::SectorsAreConsistent(
        *map, c.errorclass == ERR_UNCLOSED_SECTOR ? std::vector<int32_t>{0} : std::vector<int32_t>{}));
    // The same entry again: what it named is repaired (or gone), so nothing happens.
    const uint64_t fixed = map->revision;
    EXPECT_FALSE(FixMapError(*map, error, kFixSettings));
    EXPECT_EQ(map->revision, fixed);
  }
}

// The vertices are 0 at (500,500), 1 and 3 as the linedef's ends, and 2 at (600,600). Deleting 0
// moves the later ones down by one, so the old entry for 2 would now name an end of the linedef,
// and the list has to be built again to find the unused vertex at 1.
TEST(ErrorCheck, FixingAnUnusedVertexRenumbersTheRest) {
  MapPtr map = test::NewMap();
  test::AddPoint(*map, 500, 500);
  const int32_t sector = test::AddSectorRecord(*map);
  test::AddPoint(*map, 0, 0);
  test::AddPoint(*map, 600, 600);
  // The literal 1 is the number of the vertex at (0,0), so the order of the AddPoint calls above
  // matters.
  test::AddLine(*map, 1, test::AddPoint(*map, 0, 64), sector);
  std::vector<MAPERROR> unused;
  for (const MAPERROR& e : FindAllMapErrors(*map, ""))
    if (e.errorclass == ERR_UNUSED_VERTEX) unused.push_back(e);
  ASSERT_EQ(unused.size(), 2u);
  EXPECT_EQ(unused[1].objects[0], 2);
  ASSERT_TRUE(FixMapError(*map, unused[0], kFixSettings));
  unused.clear();
  for (const MAPERROR& e : FindAllMapErrors(*map, ""))
    if (e.errorclass == ERR_UNUSED_VERTEX) unused.push_back(e);
  ASSERT_EQ(unused.size(), 1u);
  EXPECT_EQ(unused[0].objects[0], 1);
  EXPECT_EQ(map->vertices[1].x, 600);
}

// Both cases make the repair fail, once because the front faces empty space and once because the
// sidedef table is full. A failed repair must return false and leave the linedef's front, its
// flags and the sidedef count as they were.
TEST(ErrorCheck, AMissingSidedefIsNeverAttachedAsNone) {
  struct Case {
    const char* what;
    bool full;
  };
  for (const Case& c : {Case{"nothing on that side", false}, Case{"no room for another sidedef", true}}) {
    SCOPED_TRACE(c.what);
    MapPtr map = test::NewMap();
    const test::Polygon p = test::AddPolygon(*map, test::Square(0, 0, 64));
    // Facing out of the room when the front is missing; facing in when it is full.
    const int32_t l = c.full ? p.linedefs[0] : test::AddLine(*map, p.vertices[1], p.vertices[0], -1);
    if (c.full) {
      map->linedefs[l].s1 = kNoSidedef;
      // The count is raised to the point where no further sidedef can be added. The room's own
      // four sidedefs keep numbers 0 to 3, and the filler starts at 4 with sector -1 so that it
      // belongs to no sector.
      map->iSidedefs = kMaxMapRecords - 1;
      for (int32_t i = 4; i < map->iSidedefs; ++i) map->sidedefs[i].sector = -1;
    }
    // This is a copy, not a reference, so it still holds the old values after the repair attempt.
    const LINEDEF before = map->linedefs[l];
    const int32_t sidedefs = map->iSidedefs;
    EXPECT_FALSE(FixMapError(*map, {ERR_NO_FRONT_SIDEDEF, {l, -1, -1}}, kFixSettings));
    EXPECT_EQ(map->linedefs[l].s1, before.s1);
    EXPECT_EQ(map->linedefs[l].flags, before.flags);
    EXPECT_EQ(map->iSidedefs, sidedefs);
  }
}

// Linedef 3 borrows linedef 2's front sidedef as its back. Deleting that record would strip
// linedef 2 or leave it with a wrong number, so the repair may only clear the reference, and the
// count stays at four.
TEST(ErrorCheck, AnExtraneousBackSharedWithAnotherLinedefIsOnlyDetached) {
  MapPtr map = test::NewMap();
  const test::Polygon p = test::AddPolygon(*map, test::Square(0, 0, 64));
  const uint16_t shared = map->linedefs[p.linedefs[2]].s1;
  map->linedefs[p.linedefs[3]].s2 = shared;
  ASSERT_TRUE(FixMapError(*map, {ERR_EXTRANEOUS_SIDEDEF, {p.linedefs[3], -1, -1}}, kFixSettings));
  EXPECT_EQ(map->linedefs[p.linedefs[3]].s2, kNoSidedef);
  EXPECT_EQ(map->linedefs[p.linedefs[2]].s1, shared);
  EXPECT_EQ(map->iSidedefs, 4);
  EXPECT_EQ(map->linedefs[p.linedefs[3]].flags, 0x0001);
}

TEST(ErrorCheck, AFixedCrossingLeavesFourPiecesWithTheSectorsAroundThem) {
  struct Case {
    const char* what;
    Point a1, a2, b1, b2;
    int32_t pieces;
  };
  const Case cases[] = {
      {"an X", {32, 32}, {96, 96}, {32, 96}, {96, 32}, 4},
      // The crossing point, truncated, is an end of the first: only the second splits.
      {"a crossing a hair from an end", {10, 10}, {110, 11}, {11, 5}, {10, 15}, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MapPtr map = test::NewMap();
    const test::Polygon room = test::AddPolygon(*map, test::Square(0, 0, 128));
    const int32_t a = test::AddLine(*map, test::AddPoint(*map, c.a1.x, c.a1.y),
                                    test::AddPoint(*map, c.a2.x, c.a2.y), room.sector, room.sector);
    const int32_t b = test::AddLine(*map, test::AddPoint(*map, c.b1.x, c.b1.y),
                                    test::AddPoint(*map, c.b2.x, c.b2.y), room.sector, room.sector);
    // Vertices are appended, so the count before the repair is also the number of a vertex the
    // repair adds.
    const int32_t vertices = map->iVertices;
    ASSERT_TRUE(FixCrossingLinedefs(*map, a, b));
    EXPECT_EQ(map->iLinedefs, 4 + c.pieces);
    // The pieces meet at one vertex: a new one, or the end of the first where it crosses.
    const int32_t meeting = c.pieces == 4 ? vertices : map->linedefs[a].v1;
    EXPECT_EQ(map->iVertices, c.pieces == 4 ? vertices + 1 : vertices);
    // Each piece should touch the meeting vertex with exactly one end, so the sum over both ends
    // equals the number of pieces. Counting starts at 4 to skip the room's walls.
    int32_t ends = 0;
    for (int32_t l = 4; l < map->iLinedefs; ++l)
      ends += (map->linedefs[l].v1 == meeting) + (map->linedefs[l].v2 == meeting);
    EXPECT_EQ(ends, c.pieces);
    EXPECT_TRUE(FindAllCrossings(*map).empty());
    EXPECT_TRUE(test::MapIsConsistent(*map));
    EXPECT_TRUE(test::SectorsAreConsistent(*map));
    for (int32_t l = 4; l < map->iLinedefs; ++l) {
      EXPECT_EQ(test::FrontSector(*map, l), room.sector);
      EXPECT_EQ(test::BackSector(*map, l), room.sector);
    }
    // The numbers a and b now belong to pieces that share an end, which is not a crossing, so a
    // second call has nothing to do.
    EXPECT_FALSE(FixCrossingLinedefs(*map, a, b));
  }
}

// The side the walk starts from decides the sector for the whole loop, not the sector that most
// sides name. Starting at linedef 0 restores the room's sector, while starting at linedef 1
// spreads the other sector over all four sides.
TEST(ErrorCheck, ClosingABrokenSectorGivesTheWholeLoopTheStartingSector) {
  for (int start : {0, 1}) {
    SCOPED_TRACE(start == 0 ? "from a side naming the room" : "from the side naming the other sector");
    BrokenRoom b;
    const int32_t from = b.room.linedefs[start];
    const int32_t expected = start == 0 ? b.room.sector : b.other;
    ASSERT_TRUE(FixBrokenSectorFromLinedef(*b.map, from, 0));
    for (int32_t l : b.room.linedefs) EXPECT_EQ(test::FrontSector(*b.map, l), expected);
    EXPECT_TRUE(FindUnclosedSectors(*b.map).empty());
    EXPECT_TRUE(test::MapIsConsistent(*b.map));
    EXPECT_FALSE(FixBrokenSectorFromLinedef(*b.map, from, 0));
  }
}

// The walk goes from linedef 0 to linedef 1 and meets the spike at the corner (128,128), where it
// needs a new sidedef that the full table cannot give. It must stop there, leaving the spike bare
// and the next side with its other sector. The return value is not checked.
TEST(ErrorCheck, ClosingABrokenSectorStopsWhereNoSidedefCanBeAdded) {
  MapPtr map = test::NewMap();
  const test::Polygon room = test::AddPolygon(*map, test::Square(0, 0, 128));
  const int32_t other = test::AddSectorRecord(*map);
  map->sidedefs[map->linedefs[room.linedefs[2]].s1].sector = static_cast<int16_t>(other);
  const int32_t spike = test::AddLine(*map, test::AddPoint(*map, 64, 64), room.vertices[2], -1);
  map->iSidedefs = kMaxMapRecords - 1;  // every sidedef a sidedef can have
  for (int32_t i = 4; i < map->iSidedefs; ++i) map->sidedefs[i].sector = static_cast<int16_t>(room.sector);
  FixBrokenSectorFromLinedef(*map, room.linedefs[0], 0);
  EXPECT_EQ(map->linedefs[spike].s1, kNoSidedef);
  EXPECT_EQ(map->linedefs[spike].s2, kNoSidedef);
  EXPECT_EQ(map->iSidedefs, kMaxMapRecords - 1);
  EXPECT_EQ(test::FrontSector(*map, room.linedefs[2]), other);  // not reached
  EXPECT_TRUE(test::MapIsConsistent(*map));
}

TEST(ErrorCheck, ClosingABrokenSectorCarriesOnPastAFlippedSpike) {
  //   (0,128) ------ L1 ------> (128,128)
  //     ^                   .      |
  //     L0             spike       L2 (names the other sector)
  //     |           .              v
  //   (0,0) <------ L3 -------- (128,0)
  // The spike runs from (64,64) to the corner and has no sidedefs: the walk reaches it
  // on its back, flips it, goes round its free end and on to L2.
  MapPtr map = test::NewMap();
  const test::Polygon room = test::AddPolygon(*map, test::Square(0, 0, 128));
  const int32_t other = test::AddSectorRecord(*map);
  map->sidedefs[map->linedefs[room.linedefs[2]].s1].sector = static_cast<int16_t>(other);
  const int32_t spike = test::AddLine(*map, test::AddPoint(*map, 64, 64), room.vertices[2], -1);
  ASSERT_TRUE(FixBrokenSectorFromLinedef(*map, room.linedefs[0], 0));
  EXPECT_EQ(test::FrontSector(*map, room.linedefs[2]), room.sector);
  EXPECT_EQ(test::FrontSector(*map, spike), room.sector);
  EXPECT_EQ(test::BackSector(*map, spike), room.sector);
  // The spike was built with this corner as its second vertex, so finding it as the first shows
  // that the linedef was flipped. Both of its sides name the room because the walk passes along
  // one side, round the free end and back along the other.
  EXPECT_EQ(map->linedefs[spike].v1, room.vertices[2]);
  EXPECT_TRUE(test::MapIsConsistent(*map));
  EXPECT_TRUE(FindUnclosedSectors(*map).empty());
}

}  // namespace
}  // namespace tessaly
