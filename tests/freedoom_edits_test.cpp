// Editing sessions on Freedoom maps that once left sectors unclosed or facing the wrong
// way, replayed operation by operation as a person performed them; after every
// operation the map must pass the invariant check, the sector check, and the exact
// check (every sector closed and faced correctly, no linedef through a vertex it does
// not end at, no crossings).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/edit_session.h"
#include "support/exact_check.h"
#include "support/map_check.h"
#include "support/sector_check.h"

namespace tessaly {
namespace {

using test::Point;

enum class Kind { Draw, Polygon, DragSector, DragVertex };

// One operation. Draw: clicks (then end). Polygon: centre, radius, sides, radius to
// the vertices or to the sides, snap grid (0: none). DragSector: the sector on `side`
// of the linedef from `from` to `to`. DragVertex: the vertex at `from`. Drags apply
// `moves` one after another.
struct Op {
  Kind kind;
  bool autostitch = false;
  std::vector<Point> clicks{};
  Point centre{};
  int32_t radius = 0, sides = 0;
  bool toVertices = false;
  int32_t snap = 0;
  Point from{}, to{};
  int side = 0;
  std::vector<Point> moves{};
};

Op Draw(std::vector<Point> clicks, bool autostitch) {
  return {.kind = Kind::Draw, .autostitch = autostitch, .clicks = std::move(clicks)};
}
Op Polygon(Point centre, int32_t radius, int32_t sides, bool toVertices, int32_t snap) {
  return {.kind = Kind::Polygon,
          .centre = centre,
          .radius = radius,
          .sides = sides,
          .toVertices = toVertices,
          .snap = snap};
}
Op DragSector(Point from, Point to, int side, std::vector<Point> moves, bool autostitch) {
  return {.kind = Kind::DragSector,
          .autostitch = autostitch,
          .from = from,
          .to = to,
          .side = side,
          .moves = std::move(moves)};
}
Op DragVertex(Point at, std::vector<Point> moves, bool autostitch) {
  return {.kind = Kind::DragVertex, .autostitch = autostitch, .from = at, .moves = std::move(moves)};
}

struct Session {
  const char* name;
  const char* map;
  std::vector<Op> ops;
};

void PrintTo(const Session& s, std::ostream* os) { *os << s.name; }

// Runs one operation; false (with a failure recorded) when what it names is not there.
bool Perform(test::EditSession& s, const Op& op) {
  MAP& map = *s.map;
  switch (op.kind) {
    case Kind::Draw: {
      const test::DrawOutcome r = test::DrawClicks(s, op.clicks, op.autostitch);
      EXPECT_EQ(r.refused, -1) << "a click was refused";
      return true;
    }
    case Kind::Polygon:
      EXPECT_TRUE(test::InsertPolygon(s, op.centre, op.radius, op.sides, op.toVertices, op.snap));
      return true;
    case Kind::DragSector: {
      const int32_t l = test::DirectedLinedef(map, op.from, op.to);
      EXPECT_GE(l, 0) << "no linedef from the first point to the second";
      if (l < 0) return false;
      const int32_t sector = test::SideSectorOf(map, l, op.side);
      EXPECT_GE(sector, 0) << "no sector on that side";
      if (sector < 0) return false;
      EXPECT_FALSE(test::Drag(s, test::SectorSelection(map, sector), op.moves, op.autostitch).refused);
      return true;
    }
    case Kind::DragVertex: {
      const int32_t v = GetVertexFromPosition(map, op.from.x, op.from.y);
      EXPECT_GE(v, 0) << "no vertex there";
      if (v < 0) return false;
      EXPECT_FALSE(test::Drag(s, test::VertexSelection({v}), op.moves, op.autostitch).refused);
      return true;
    }
  }
  return false;
}

bool Motionless(const Op& op) {
  if (op.kind != Kind::DragSector && op.kind != Kind::DragVertex) return false;
  int32_t x = 0, y = 0;
  for (const Point& m : op.moves) x += m.x, y += m.y;
  return x == 0 && y == 0;
}

class ReplayedSession : public ::testing::TestWithParam<Session> {};

TEST_P(ReplayedSession, LeavesEverySectorClosedAndCorrectlyFaced) {
  const Session& session = GetParam();
  test::EditSession s;
  ASSERT_TRUE(test::OpenForEditing(s, "freedoom2.wad", session.map));
  // The maps start sound: every fault below is the operations' own.
  ASSERT_TRUE(test::ExactlySound(*s.map));
  for (size_t i = 0; i < session.ops.size(); ++i) {
    SCOPED_TRACE("operation " + std::to_string(i + 1));
    const MapPtr before = test::CopyOf(*s.map);
    ASSERT_TRUE(Perform(s, session.ops[i]));
    ASSERT_TRUE(test::MapIsConsistent(*s.map));
    EXPECT_TRUE(test::SectorsAreConsistent(*s.map));
    EXPECT_TRUE(test::ExactlySound(*s.map));
    if (Motionless(session.ops[i])) {
      EXPECT_TRUE(test::SameRecords(*s.map, *before)) << "a drop without motion";
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Freedoom2, ReplayedSession,
    ::testing::Values(
        // The line crosses the wall (-524,32)-(-542,-30)-(-480,-48) between sectors 27 and
        // 2 three times, each crossing rounding to a point beside the wall's vertex.
        Session{"CrossingsBesideAVertex",
                "MAP07",
                {Draw({{-512, -16}, {-544, -32}, {-552, -26}, {-536, -32}}, false)}},
        // Out through the one-sided wall (800,256)-(864,256) and back in, the crossings
        // rounding to (812,256), (813,256) and (812,255).
        Session{"OutThroughAOneSidedWallAndBack",
                "MAP07",
                {Draw({{831, 240}, {800, 267}, {816, 264}, {808, 240}, {824, 248}}, true)}},
        // The second click bends the polygon's edge (-504,-542)-(-532,-526) so that its
        // piece runs exactly through the room corner (-528,-528).
        Session{"ABentEdgeThroughARoomCorner",
                "MAP07",
                {Polygon({-496, -496}, 47, 9, true, 0), Draw({{-506, -532}, {-512, -536}}, true)}},
        // After two nearly parallel lines across a corridor, a click exactly on the second
        // line, 0.89 units from the first.
        Session{"AClickOnOneOfTwoNearLines",
                "MAP01",
                {Draw({{468, -1288}, {472, -1280}}, false), Draw({{473, -1280}, {469, -1288}}, false),
                 Draw({{471, -1284}}, true)}},
        // The sector of the drawn sliver's neighbour taken up and dropped where it was.
        Session{"ADropWithoutMotion",
                "MAP07",
                {Draw({{-466, -464}, {-448, -480}, {-424, -456}, {-432, -396}, {-466, -464}}, false),
                 DragSector({-432, -384}, {-448, -384}, 1, {{0, 0}}, true)}},
        // The same sector moved one unit: the sliver's corner lies within the stitch
        // distance of a moved linedef.
        Session{"ADropBesideASliver",
                "MAP07",
                {Draw({{-466, -464}, {-448, -480}, {-424, -456}, {-432, -396}, {-466, -464}}, false),
                 DragSector({-432, -384}, {-448, -384}, 1, {{0, 1}}, true)}},
        // The drawn room's top edge runs 4 above the wall y = -360; the room under the wall
        // is dragged so that the wall lands one unit from the drawn edge.
        Session{"AWallDroppedBesideADrawnEdge",
                "MAP01",
                {Draw({{-232, -1128}, {544, -1128}, {544, -356}, {-232, -356}, {-232, -1128}}, true),
                 DragSector({480, -360}, {512, -360}, 0, {{0, 0}, {1, -1}, {3, 4}}, true)}},
        // A polygon's vertex dragged to one unit beside the wall (800,-580)-(800,-635).
        Session{
            "AVertexDroppedBesideAWall",
            "MAP01",
            {Polygon({743, -608}, 51, 9, false, 32), DragVertex({800, -576}, {{-6, -5}, {7, -36}}, true)}},
        // Without autostitch: the tip of the triangle the polygon cut off the wall dragged
        // onto its neighbour, so that the triangle's other two sides come to join the same
        // two vertices.
        Session{"AVertexDroppedOnItsNeighbour",
                "MAP01",
                {Polygon({743, -608}, 51, 9, false, 32), DragVertex({800, -576}, {{0, -4}}, false)}},
        // A thin room drawn with its upper side first, then a line from below across both
        // its sides: the two crossings round to one point, which lies below the lower
        // side. Were the upper side split there first, it would be bent down across the
        // lower one, and the piece drawn up to the point would take the room's sector.
        Session{"TwoCrossingsRoundingToOnePoint",
                "MAP07",
                {Draw({{544, 80}, {623, 102}, {640, 105}, {542, 79}, {544, 80}}, false),
                 Draw({{545, 72}, {559, 97}, {544, 79}, {532, 81}, {539, 67}}, true)}}));

}  // namespace
}  // namespace tessaly
