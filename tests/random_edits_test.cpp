// Seeded random editing sessions on Freedoom maps: drags of whole sectors, of lines and
// of single vertices, near other geometry and far from it, with autostitch on and
// off; drawings and polygons crossing walls beside vertices. After every operation
// the map must be consistent and pass the exact check (every sector closed and faced
// correctly, no crossing, no linedef through a vertex), unless the operation was
// refused and left the map as it was, or a drag's own motion made lines cross, which
// the test tells apart from the engine's faults by looking at the map before the drop.
// Sectors are joined and merged too. Every operation is taken on the undo stack as the
// map window takes it: a faulty state is undone before the session goes on, as a person
// would, and now and then a sound one is undone and redone; each must give back exactly
// the map it left. Every hundred operations the session starts again from the map as
// shipped. Nine drags in ten are ones a person would make (tried until the motion
// crosses nothing). Some states are written to a wad and built by zdbsp.
//
// A short pass runs by default; TESSALY_STRESS=1 runs a long one and prints what it found.
// TESSALY_RANDOM_DUMP=MAP07:797 writes the map as it stands before that operation to
// MAP07-before-797.wad in the working folder, and prints the operations that led there
// since the session last started from the map as shipped, so that a fault can be
// replayed on its own.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <random>
#include <sstream>
#include <string>
#include <type_traits>
#include <vector>

#include "engine/mapload.h"
#include "engine/sectors.h"
#include "engine/undo.h"
#include "support/edit_session.h"
#include "support/exact_check.h"
#include "support/external_support.h"
#include "support/fixtures.h"
#include "support/map_check.h"
#include "wad/wad.h"

namespace tessaly {
namespace {

using test::Point;

bool LongPass() {
  const char* v = std::getenv("TESSALY_STRESS");
  return v && *v && std::string(v) != "0";
}

// The operation before which the map is to be written out, or -1.
int DumpBefore(const std::string& mapName) {
  const char* v = std::getenv("TESSALY_RANDOM_DUMP");
  if (!v) return -1;
  const std::string wanted(v);
  const size_t colon = wanted.find(':');
  if (colon == std::string::npos || wanted.substr(0, colon) != mapName) return -1;
  return std::atoi(wanted.c_str() + colon + 1);
}

struct Tally {
  int operations = 0, sound = 0, refused = 0, motion = 0, faults = 0;
  int undone = 0, redone = 0, built = 0;
  std::vector<std::string> reports;
};

// The undo labels of the map window's actions.
constexpr int kJoinLabel = 48, kMergeLabel = 49, kDragLabel = 50, kDrawLabel = 52, kInsertSectorLabel = 78;

// Where two maps' records first differ, for a report.
std::string FirstDifference(const MAP& a, const MAP& b) {
  std::ostringstream out;
  auto counts = [](const MAP& m) {
    std::ostringstream c;
    c << m.iSectors << "/" << m.iLinedefs << "/" << m.iSidedefs << "/" << m.iVertices << "/" << m.iThings;
    return c.str();
  };
  if (counts(a) != counts(b))
    return "sectors/linedefs/sidedefs/vertices/things " + counts(a) + " against " + counts(b);
  auto first = [&](const char* kind, const auto* x, const auto* y, int32_t n) {
    for (int32_t i = 0; i < n; ++i)
      if (std::memcmp(&x[i], &y[i], sizeof(x[i])) != 0) {
        out << kind << " " << i << " differs";
        if constexpr (std::is_same_v<std::decay_t<decltype(x[i])>, VERTEX>)
          out << " (" << x[i].x << "," << x[i].y << " flags " << int(x[i].editflags) << " sel "
              << int(x[i].selected) << " hl " << int(x[i].highlighted) << " against " << y[i].x << ","
              << y[i].y << " flags " << int(y[i].editflags) << " sel " << int(y[i].selected) << " hl "
              << int(y[i].highlighted) << ")";
        return true;
      }
    return false;
  };
  if (first("sector", a.sectors.get(), b.sectors.get(), a.iSectors) ||
      first("linedef", a.linedefs.get(), b.linedefs.get(), a.iLinedefs) ||
      first("sidedef", a.sidedefs.get(), b.sidedefs.get(), a.iSidedefs) ||
      first("vertex", a.vertices.get(), b.vertices.get(), a.iVertices) ||
      first("thing", a.things.get(), b.things.get(), a.iThings))
    return out.str();
  return "no difference";
}

// How many sectors no sidedef names.
int32_t UnusedSectors(const MAP& map) {
  std::vector<char> used(static_cast<size_t>(map.iSectors), 0);
  for (int32_t i = 0; i < map.iSidedefs; ++i)
    if (map.sidedefs[i].sector >= 0 && map.sidedefs[i].sector < map.iSectors)
      used[map.sidedefs[i].sector] = 1;
  return static_cast<int32_t>(std::count(used.begin(), used.end(), 0));
}

// Writes the map alone into a new wad, has zdbsp build its nodes and loads it back for
// editing: the reason when any of that fails, else empty.
std::string BuildsWithZdbsp(const MAP& map, const std::string& name) {
  test::TempDir dir("random-edits");
  WadPtr wad = CreateWad();
  const std::filesystem::path file = dir / "edited.wad";
  if (!UpdateMapToWadStructure(&map, wad.get(), name, nullptr) || !WriteWad(wad.get(), file))
    return "the map could not be written";
  if (!test::BuildNodesWithZdbsp(file, name)) return "zdbsp failed";
  WadPtr built = OpenWad(file);
  MapPtr back = AllocateMapStructure();
  if (!built || MapLoad(back.get(), built.get(), name, MLF_EDIT) != MAPLOAD_OK)
    return "the built map does not load";
  if (back->iSectors != map.iSectors || back->iLinedefs != map.iLinedefs) {
    std::vector<char> used(static_cast<size_t>(map.iSectors), 0);
    for (int32_t i = 0; i < map.iSidedefs; ++i)
      if (map.sidedefs[i].sector >= 0 && map.sidedefs[i].sector < map.iSectors)
        used[map.sidedefs[i].sector] = 1;
    std::string unused;
    for (int32_t i = 0; i < map.iSectors; ++i)
      if (!used[i]) unused += " " + std::to_string(i);
    return "the built map has other sectors or linedefs: " + FirstDifference(*back, map) +
           "; unused:" + unused;
  }
  if (!test::MapIsConsistent(*back)) return "the built map is not consistent";
  return "";
}

class Session {
 public:
  Session(test::EditSession& s, uint32_t seed) : s_(s), rng_(seed) { undo_.map = s_.map.get(); }

  // Starts again from `map` with empty undo and redo stacks.
  void Restart(const MAP& map) {
    log_.clear();
    undo_.undo.reset();
    undo_.redo.reset();
    test::CopyRecordsInto(*s_.map, map);
  }

  // One random operation, judged; the map is put back when it was left faulty.
  void Step(Tally& tally, int index) {
    MAP& map = *s_.map;
    const MapPtr before = test::CopyOf(map);
    const test::ExactFaults known = test::CheckExactly(map);
    std::string what;
    bool motionCrossed = false, refused = false;
    mendable_ = dragRefused_ = false;
    const int kind = Pick(0, 11);
    static constexpr int kLabels[] = {kDragLabel,         kDragLabel,         kDragLabel, kDragLabel,
                                      kDragLabel,         kDragLabel,         kDrawLabel, kDrawLabel,
                                      kInsertSectorLabel, kInsertSectorLabel, kJoinLabel, kMergeLabel};
    CreateUndo(undo_, kLabels[kind]);
    switch (kind) {
      case 0:
      case 1:
        what = DragSector(motionCrossed, known);
        break;
      case 2:
      case 3:
        what = DragLine(motionCrossed, known);
        break;
      case 4:
      case 5:
        what = DragVertex(motionCrossed, known);
        break;
      case 6:
      case 7:
        what = DrawNearAVertex();
        break;
      case 8:
      case 9:
        what = InsertPolygonNearAVertex(refused);
        break;
      default:
        what = JoinNeighbours(kind == 11);
        break;
    }
    ++tally.operations;
    log_.push_back(std::to_string(index) + ": " + (what.empty() ? "nothing" : what));
    // The window keeps no frame of an action that changed nothing.
    const bool changed = !test::SameRecords(map, *before);
    if (changed)
      ClearRedoStack(undo_.redo);
    else
      WithdrawUndo(undo_.undo);
    if (what.empty()) return;  // nothing to do it on
    std::vector<std::string> invariants = test::CheckMap(map);
    if (UnusedSectors(map) > UnusedSectors(*before)) invariants.push_back("a sector left without sidedefs");
    const test::ExactFaults added = test::CheckExactly(map).Without(known);
    if (refused || dragRefused_) {
      ++tally.refused;
      if (!test::SameRecords(map, *before)) Report(tally, index, what, "refused but changed the map");
      return;
    }
    if (invariants.empty() && added.empty()) {
      ++tally.sound;
      if (changed && Chance(10)) UndoAndRedo(tally, index, what, *before);
      return;
    }
    // Lines the motion made cross are the person's doing; lines it laid along others are
    // too when the stitch could not join them.
    if (invariants.empty() && (motionCrossed || (mendable_ && !added.geometry.empty()))) {
      ++tally.motion;
    } else {
      std::string details = invariants.empty() ? "" : "\n  invariant: " + invariants.front();
      Report(tally, index, what, details + added.Describe(8));
    }
    // Undo, as the person would.
    if ((changed && !PerformUndo(undo_)) || !test::SameRecords(map, *before)) {
      Report(tally, index, what,
             "\n  undo did not give back the map before: " + FirstDifference(map, *before));
      test::CopyRecordsInto(map, *before);
    }
    ClearRedoStack(undo_.redo);
  }

  // Writes the map as it stands to `file` and prints the operations since the last
  // restart.
  void Dump(const std::string& name, const std::filesystem::path& file) const {
    WadPtr wad = CreateWad();
    const bool written =
        UpdateMapToWadStructure(s_.map.get(), wad.get(), name, nullptr) && WriteWad(wad.get(), file);
    std::printf("%s %s\n", written ? "written:" : "could not write", file.c_str());
    for (const std::string& line : log_) std::printf("  %s\n", line.c_str());
  }

  // The map's state written out and built, as a person testing the map would.
  void Build(Tally& tally, int index, const std::string& name) {
    const std::string why = BuildsWithZdbsp(*s_.map, name);
    ++tally.built;
    if (!why.empty()) Report(tally, index, "building the nodes", "\n  " + why);
  }

 private:
  int32_t Pick(int32_t lo, int32_t hi) { return std::uniform_int_distribution<int32_t>(lo, hi)(rng_); }
  bool Chance(int percent) { return Pick(1, 100) <= percent; }

  void Report(Tally& tally, int index, const std::string& what, const std::string& details) {
    ++tally.faults;
    std::ostringstream s;
    s << "operation " << index << ": " << what << details;
    tally.reports.push_back(s.str());
  }

  // Undoes the operation, which must give back `before` exactly, and mostly redoes it,
  // which must give back what it left.
  void UndoAndRedo(Tally& tally, int index, const std::string& what, const MAP& before) {
    MAP& map = *s_.map;
    const MapPtr after = test::CopyOf(map);
    ++tally.undone;
    if (!PerformUndo(undo_) || !test::SameRecords(map, before)) {
      Report(tally, index, what,
             "\n  undo did not give back the map before: " + FirstDifference(map, before));
      test::CopyRecordsInto(map, before);
      return;
    }
    if (Chance(30)) return;  // left undone: the next operation discards the redo
    ++tally.redone;
    if (!PerformRedo(undo_) || !test::SameRecords(map, *after)) {
      Report(tally, index, what, "\n  redo did not give back the map after: " + FirstDifference(map, *after));
      test::CopyRecordsInto(map, *after);
    }
  }

  int32_t UsedVertex() {
    const MAP& map = *s_.map;
    const LINEDEF& l = map.linedefs[Pick(0, map.iLinedefs - 1)];
    return Chance(50) ? l.v1 : l.v2;
  }

  // A vertex other than `v` within `reach` units of it, or -1.
  int32_t VertexNear(int32_t v, int32_t reach, const std::vector<char>& excluded) {
    const MAP& map = *s_.map;
    std::vector<int32_t> near;
    for (int32_t u = 0; u < map.iVertices; ++u) {
      if (u == v || (u < static_cast<int32_t>(excluded.size()) && excluded[u])) continue;
      const int32_t dx = map.vertices[u].x - map.vertices[v].x, dy = map.vertices[u].y - map.vertices[v].y;
      if (std::abs(dx) <= reach && std::abs(dy) <= reach) near.push_back(u);
    }
    return near.empty() ? -1 : near[static_cast<size_t>(Pick(0, static_cast<int32_t>(near.size()) - 1))];
  }

  // Where a drag of `moved` goes: near, so that one moved vertex lands within a few
  // units of an unmoved vertex or of the middle of a linedef; or far.
  Point Displacement(const std::vector<int32_t>& moved) {
    const MAP& map = *s_.map;
    if (Chance(25)) return {Pick(-400, 400), Pick(-400, 400)};
    std::vector<char> excluded(static_cast<size_t>(map.iVertices), 0);
    for (int32_t v : moved) excluded[v] = 1;
    const int32_t from = moved[static_cast<size_t>(Pick(0, static_cast<int32_t>(moved.size()) - 1))];
    const int32_t jitter = Chance(50) ? 1 : 3;
    if (Chance(60)) {
      const int32_t u = VertexNear(from, 48, excluded);
      if (u >= 0)
        return {map.vertices[u].x - map.vertices[from].x + Pick(-jitter, jitter),
                map.vertices[u].y - map.vertices[from].y + Pick(-jitter, jitter)};
    }
    // Towards a point of a linedef near by.
    for (int tries = 0; tries < 20; ++tries) {
      const int32_t l = Pick(0, map.iLinedefs - 1);
      const LINEDEF& ld = map.linedefs[l];
      if (excluded[ld.v1] || excluded[ld.v2]) continue;
      const VERTEX& a = map.vertices[ld.v1];
      const VERTEX& b = map.vertices[ld.v2];
      const int32_t t = Pick(1, 99);
      const int32_t px = a.x + (b.x - a.x) * t / 100, py = a.y + (b.y - a.y) * t / 100;
      const int32_t dx = px - map.vertices[from].x, dy = py - map.vertices[from].y;
      if (std::abs(dx) > 256 || std::abs(dy) > 256) continue;
      return {dx + Pick(-jitter, jitter), dy + Pick(-jitter, jitter)};
    }
    return {Pick(-16, 16), Pick(-16, 16)};
  }

  // The displacement in one to three mouse moves, sometimes with a move of nothing.
  std::vector<Point> Moves(Point total) {
    std::vector<Point> moves;
    if (Chance(20)) moves.push_back({0, 0});
    const int steps = Pick(1, 3);
    Point done{0, 0};
    for (int i = 1; i <= steps; ++i) {
      const Point to{total.x * i / steps + (i < steps ? Pick(-2, 2) : 0),
                     total.y * i / steps + (i < steps ? Pick(-2, 2) : 0)};
      moves.push_back({to.x - done.x, to.y - done.y});
      done = to;
    }
    return moves;
  }

  std::string Drag(const test::Selection& selection, const std::string& kind, bool& motionCrossed,
                   const test::ExactFaults& known) {
    const std::vector<int32_t> moved = test::DraggedVertices(*s_.map, selection);
    if (moved.empty()) return "";
    const bool autostitch = Chance(75);
    // Mostly drags a person would make, which bring lines near others without carrying
    // them across; now and then whatever comes.
    Point total = Displacement(moved);
    if (Chance(90)) {
      for (int tries = 0; tries < 8; ++tries) {
        MapPtr trial = test::CopyOf(*s_.map);
        for (int32_t v : moved) {
          trial->vertices[v].x =
              static_cast<int16_t>(std::clamp(trial->vertices[v].x + total.x, -32768, 32767));
          trial->vertices[v].y =
              static_cast<int16_t>(std::clamp(trial->vertices[v].y + total.y, -32768, 32767));
        }
        bool crossed = false, along = false;
        MotionFault(*trial, autostitch, known, crossed, along);
        if (!crossed) break;
        total = Displacement(moved);
      }
    }
    const std::vector<Point> moves = Moves(total);
    std::ostringstream what;
    what << kind << ", " << moved.size() << " vertices from (" << s_.map->vertices[moved.front()].x << ","
         << s_.map->vertices[moved.front()].y << ") by";
    for (const Point& m : moves) what << " (" << m.x << "," << m.y << ")";
    what << (autostitch ? ", autostitch" : ", no autostitch");
    dragRefused_ = test::Drag(s_, selection, moves, autostitch, [&](const MAP& map) {
                     MotionFault(map, autostitch, known, motionCrossed, mendable_);
                   }).refused;
    return what.str();
  }

  // What the motion did before the drop, where it did not before: `crossed` when it
  // made linedefs cross (or, without autostitch, put a vertex on a linedef or a linedef
  // along another), which is the person's doing whatever the stitch makes of it;
  // `along` when, with autostitch, it made linedefs lie along each other, which the
  // stitch is to mend.
  void MotionFault(const MAP& map, bool autostitch, const test::ExactFaults& known, bool& crossed,
                   bool& along) {
    crossed = along = false;
    for (const test::ExactFault& f : test::GeometryFaultsWithout(map, known)) {
      if (f.key.rfind("cross", 0) == 0) {
        crossed = true;
      } else if (f.key.rfind("overlap", 0) == 0 || f.key.rfind("through", 0) == 0) {
        (autostitch ? along : crossed) = true;
      }
    }
  }

  std::string DragSector(bool& motionCrossed, const test::ExactFaults& known) {
    const MAP& map = *s_.map;
    for (int tries = 0; tries < 20; ++tries) {
      const int32_t l = Pick(0, map.iLinedefs - 1);
      const int32_t sector = test::SideSectorOf(map, l, Pick(0, 1));
      if (sector < 0) continue;
      const test::Selection selection = test::SectorSelection(map, sector);
      // Rooms and pieces of rooms, not whole courtyards.
      if (selection.linedefs.size() > 40) continue;
      return Drag(selection, "sector " + std::to_string(sector), motionCrossed, known);
    }
    return "";
  }

  std::string DragLine(bool& motionCrossed, const test::ExactFaults& known) {
    const MAP& map = *s_.map;
    std::vector<int32_t> lines{Pick(0, map.iLinedefs - 1)};
    // Sometimes the next linedef along too.
    if (Chance(40)) {
      const int32_t end = map.linedefs[lines[0]].v2;
      for (int32_t i = 0; i < map.iLinedefs; ++i)
        if (i != lines[0] && map.linedefs[i].v1 == end) {
          lines.push_back(i);
          break;
        }
    }
    return Drag(test::LineSelection(lines), std::to_string(lines.size()) + " linedef(s)", motionCrossed,
                known);
  }

  std::string DragVertex(bool& motionCrossed, const test::ExactFaults& known) {
    return Drag(test::VertexSelection({UsedVertex()}), "vertex", motionCrossed, known);
  }

  std::string DrawNearAVertex() {
    const MAP& map = *s_.map;
    const int32_t v = UsedVertex();
    const int32_t cx = map.vertices[v].x, cy = map.vertices[v].y;
    const int32_t reach = Pick(4, 48);
    std::vector<Point> clicks;
    const int n = Pick(2, 5);
    for (int i = 0; i < n; ++i) {
      const int32_t r = Chance(30) ? 3 : reach;
      clicks.push_back({cx + Pick(-r, r), cy + Pick(-r, r)});
    }
    if (Chance(50)) clicks.push_back(clicks.front());
    const bool autostitch = Chance(50);
    std::ostringstream what;
    what << "drawing" << (autostitch ? " with autostitch:" : ":");
    for (const Point& c : clicks) what << " (" << c.x << "," << c.y << ")";
    test::DrawClicks(s_, clicks, autostitch);
    return what.str();
  }

  std::string InsertPolygonNearAVertex(bool& refused) {
    const MAP& map = *s_.map;
    const int32_t v = UsedVertex();
    const Point centre{map.vertices[v].x + Pick(-32, 32), map.vertices[v].y + Pick(-32, 32)};
    const int32_t radius = Pick(6, 64), sides = Pick(3, 10);
    const bool toVertices = Chance(50);
    const int32_t snap = Chance(30) ? 8 << Pick(0, 2) : 0;
    std::ostringstream what;
    what << "polygon at (" << centre.x << "," << centre.y << ") radius " << radius
         << (toVertices ? " to vertices" : "") << ", " << sides << " sides, snap " << snap;
    refused = !test::InsertPolygon(s_, centre, radius, sides, toVertices, snap);
    return what.str();
  }

  // Sectors mode, two sectors that share a linedef selected, then Join (the shared
  // linedefs kept) or Merge (removed).
  std::string JoinNeighbours(bool merge) {
    MAP& map = *s_.map;
    for (int tries = 0; tries < 20; ++tries) {
      const int32_t l = Pick(0, map.iLinedefs - 1);
      const int32_t a = test::SideSectorOf(map, l, 0), b = test::SideSectorOf(map, l, 1);
      if (a < 0 || b < 0 || a == b) continue;
      SELECTION_LIST sectors;
      sectors.items = Chance(50) ? std::vector<int32_t>{a, b} : std::vector<int32_t>{b, a};
      JoinSelectedSectors(map, sectors, merge);
      std::ostringstream what;
      what << (merge ? "merge" : "join") << " of sectors " << sectors.items[0] << " into "
           << sectors.items[1];
      return what.str();
    }
    return "";
  }

  test::EditSession& s_;
  UNDOSTATE undo_;
  std::mt19937 rng_;
  bool mendable_ = false;
  bool dragRefused_ = false;
  std::vector<std::string> log_;
};

struct RandomCase {
  const char* wad;
  const char* map;
  uint32_t seed;
};

void PrintTo(const RandomCase& c, std::ostream* os) { *os << c.map << " seed " << c.seed; }

class RandomEditing : public ::testing::TestWithParam<RandomCase> {};

TEST_P(RandomEditing, EveryStateIsSoundRefusedOrTheDragsOwnFault) {
  const RandomCase& c = GetParam();
  test::EditSession s;
  ASSERT_TRUE(test::OpenForEditing(s, c.wad, c.map));
  const int operations = LongPass() ? 1500 : 40;
  Session session(s, c.seed);
  Tally tally;
  // Sessions of a hundred operations from the map as shipped, so that the operations
  // meet the map's own geometry rather than only each other's leavings; each session's
  // last state, and in the long pass some others, built by zdbsp.
  const MapPtr original = test::CopyOf(*s.map);
  const int dump = DumpBefore(c.map);
  for (int i = 0; i < operations; ++i) {
    if (i > 0 && i % 100 == 0) {
      session.Build(tally, i - 1, c.map);
      session.Restart(*original);
    }
    if (i == dump) session.Dump(c.map, std::string(c.map) + "-before-" + std::to_string(i) + ".wad");
    session.Step(tally, i);
    if (LongPass() && i % 100 == 49) session.Build(tally, i, c.map);
  }
  session.Build(tally, operations - 1, c.map);
  std::ostringstream summary;
  summary << c.wad << " " << c.map << " seed " << c.seed << ": " << tally.operations << " operations, "
          << tally.sound << " sound, " << tally.refused << " refused, " << tally.motion
          << " faulty by the drag's own motion, " << tally.faults << " engine faults; " << tally.undone
          << " undone, " << tally.redone << " redone, " << tally.built << " built by zdbsp";
  if (LongPass()) std::printf("%s\n", summary.str().c_str());
  std::string reports;
  for (size_t i = 0; i < tally.reports.size() && i < 10; ++i) reports += "\n" + tally.reports[i];
  EXPECT_EQ(tally.faults, 0) << summary.str() << reports;
}

INSTANTIATE_TEST_SUITE_P(
    Freedoom, RandomEditing,
    ::testing::Values(RandomCase{"freedoom2.wad", "MAP01", 1}, RandomCase{"freedoom2.wad", "MAP07", 2},
                      RandomCase{"freedoom2.wad", "MAP13", 3}, RandomCase{"freedoom1.wad", "E1M1", 4},
                      RandomCase{"freedoom1.wad", "E2M2", 5}, RandomCase{"freedoom1.wad", "E3M1", 6}));

}  // namespace
}  // namespace tessaly
