/*
 * Runs the engine's load, draw and drag calls in a set order on one session, with helpers that
 * select, find, copy and compare records. A session must be opened first, since the operations use
 * its map, options or settings. A drag copies the map before touching it and writes the copy back
 * when the drop would leave sectors open. Selections are plain indices, so they hold only while
 * the records keep their numbers.
 */
#include "support/edit_session.h"

#include <algorithm>
#include <cstring>

#include "config/mapconfig.h"
#include "engine/editing.h"
#include "support/fixtures.h"

namespace tessaly::test {

namespace {

// What a new map's options hold with the editor's configuration at its defaults.
ConfigPtr NewMapOptions() {
  ConfigPtr options = ConfigCreate();
  CONFIG* texture = ConfigAddSubsection(options.get(), u"defaulttexture");
  for (const char16_t* key : {u"upper", u"middle", u"lower"}) ConfigSetString(texture, key, u"GFZROCK");
  CONFIG* sector = ConfigAddSubsection(options.get(), u"defaultsector");
  ConfigSetString(sector, u"tfloor", u"GFZFLR02");
  ConfigSetString(sector, u"tceiling", u"GFZFLR01");
  ConfigSetInteger(sector, u"hfloor", 128);
  ConfigSetInteger(sector, u"hceiling", 512);
  ConfigSetInteger(sector, u"brightness", 255);
  ConfigSetInteger(options.get(), u"gametype", 6);
  return options;
}

// Clears all records up to the counts, not just those a drag selected, because the drop may have
// renumbered them. Things are left alone, as Drag flags none.
void ClearSelection(MAP& map) {
  for (int32_t i = 0; i < map.iLinedefs; ++i) map.linedefs[i].selected = 0;
  for (int32_t i = 0; i < map.iSectors; ++i) map.sectors[i].selected = 0;
  for (int32_t i = 0; i < map.iVertices; ++i) map.vertices[i].selected = 0;
}

}  // namespace

// Fills the session step by step, so after false it may hold a configuration but no map. The
// configuration comes first because the flags for loading the map depend on it.
bool OpenForEditing(EditSession& session, const std::string& wad, const std::string& mapName) {
  session.game = ConfigLoad(std::filesystem::path(TESSALY_SOURCE_DIR) / "conf" / "map" / "doom2.cfg");
  if (!session.game || !PrepareMapConfig(session.game.get())) return false;
  const unsigned flags =
      ConfigGetInteger(session.game.get(), u"thingeffectnybble") != 0 ? MLF_EDIT_THINGNYBBLE : MLF_EDIT;
  session.map = LoadFreedoomMap(wad, mapName, flags);
  if (!session.map) return false;
  session.mapOptions = NewMapOptions();
  const std::u16string sky = ConfigGetStringValue(session.game.get(), u"sky");
  session.sky.assign(sky.begin(), sky.end());
  session.draw = DrawSettingsFromConfig(nullptr);
  session.stitch = StitchSettingsFromConfig(nullptr);
  return true;
}

DrawOutcome DrawClicks(EditSession& session, const std::vector<Point>& clicks, bool autostitch) {
  MAP& map = *session.map;
  DrawOutcome out;
  DRAWOP op;
  BeginDrawOperation(op, map, session.draw);
  for (size_t i = 0; i < clicks.size(); ++i) {
    if (i > 0) PushDrawOpState(op);
    const int r = DrawToNewVertex(map, op, session.mapOptions.get(), clicks[i].x, clicks[i].y, autostitch);
    out.results.push_back(r);
    if (op.refused && out.refused < 0) out.refused = static_cast<int>(i);
    // Zero means the drawing is complete, so there can be fewer results than clicks.
    if (r == 0) break;
  }
  EndDrawOperation(map, op, session.mapOptions.get(), session.sky);
  return out;
}

bool InsertPolygon(EditSession& session, Point centre, int32_t radius, int32_t sides, bool radiusToVertices,
                   int32_t snapGrid) {
  DRAWOP op;
  // A snapGrid of 0 turns snapping off but still passes a grid size of 1, not 0; 64 gives true,
  // 64, 64.
  return CreatePolygonalSector(*session.map, centre.x, centre.y, radius, sides, radiusToVertices, op,
                               session.mapOptions.get(), session.sky, snapGrid > 0, std::max(snapGrid, 1),
                               std::max(snapGrid, 1), 0, 0, session.draw);
}

Selection SectorSelection(const MAP& map, int32_t sector) {
  Selection s;
  s.sectors.push_back(sector);
  // The single test adds a linedef once even when both its sides face the sector. The vertices
  // stay empty, as DraggedVertices gets them from the linedefs.
  for (int32_t l = 0; l < map.iLinedefs; ++l)
    if (SideSectorOf(map, l, 0) == sector || SideSectorOf(map, l, 1) == sector) s.linedefs.push_back(l);
  return s;
}

// The braces fill sectors, linedefs and vertices by position. All three have the same type, so
// reordering the struct's members would still compile but select the wrong kind.
Selection LineSelection(const std::vector<int32_t>& linedefs) { return {{}, linedefs, {}}; }
Selection VertexSelection(const std::vector<int32_t>& vertices) { return {{}, {}, vertices}; }

std::vector<int32_t> DraggedVertices(const MAP& map, const Selection& selection) {
  std::vector<int32_t> out = selection.vertices;
  for (int32_t l : selection.linedefs) {
    out.push_back(map.linedefs[l].v1);
    out.push_back(map.linedefs[l].v2);
  }
  // unique drops only equal neighbours, so the sort must come first: linedefs 4-7 and 7-9 give 4,
  // 7, 7, 9 and then 4, 7, 9.
  std::sort(out.begin(), out.end());
  out.erase(std::unique(out.begin(), out.end()), out.end());
  return out;
}

DragOutcome Drag(EditSession& session, const Selection& selection, const std::vector<Point>& moves,
                 bool autostitch, const std::function<void(const MAP&)>& beforeDrop) {
  MAP& map = *session.map;
  // Taken before the selected flags are set, so a restored map does not carry this drag's
  // selection.
  const MapPtr undo = CopyOf(map);
  for (int32_t s : selection.sectors) map.sectors[s].selected = 1;
  for (int32_t l : selection.linedefs) map.linedefs[l].selected = 1;
  for (int32_t v : selection.vertices) map.vertices[v].selected = 1;
  SELECTION_LIST moved;
  moved.items = DraggedVertices(map, selection);
  DragOutcome out;
  DRAGRESECTORING drag = BeginDragResectoring(map, moved);
  for (const Point& m : moves) {
    // The call gets local copies, and the sums use the values as the call leaves them, not the
    // move asked for.
    int32_t dx = m.x, dy = m.y;
    if (MoveDraggedObjects(map, moved, SELECTION_LIST{}, dx, dy)) {
      out.dx += dx;
      out.dy += dy;
    }
  }
  if (beforeDrop) beforeDrop(map);
  // Moves of (8,0) and (-8,0) sum to zero and end here, with dropped still false.
  if (out.dx == 0 && out.dy == 0) {
    CancelDragResectoring(map, drag);
  } else {
    out.dropped = true;
    bool opened = false;
    out.stitched =
        FinishDragResectoring(map, drag, moved, autostitch, false, session.stitch, nullptr, &opened);
    // A drop taken back has both dropped and refused set, and stitched keeps what the engine
    // returned.
    if (opened) {
      CopyRecordsInto(map, *undo);
      out.refused = true;
    }
  }
  ClearSelection(map);
  return out;
}

int32_t DirectedLinedef(const MAP& map, Point a, Point b) {
  for (int32_t l = 0; l < map.iLinedefs; ++l) {
    const VERTEX& p = map.vertices[map.linedefs[l].v1];
    const VERTEX& q = map.vertices[map.linedefs[l].v2];
    if (p.x == a.x && p.y == a.y && q.x == b.x && q.y == b.y) return l;
  }
  return -1;
}

int32_t SideSectorOf(const MAP& map, int32_t linedef, int side) {
  const uint16_t sd = side == 0 ? map.linedefs[linedef].s1 : map.linedefs[linedef].s2;
  return SidedefExists(map, sd) ? map.sidedefs[sd].sector : -1;
}

MapPtr CopyOf(const MAP& map) {
  MapPtr copy = AllocateMapStructure();
  copy->iSectors = map.iSectors;
  copy->iLinedefs = map.iLinedefs;
  copy->iVertices = map.iVertices;
  copy->iSidedefs = map.iSidedefs;
  copy->iThings = map.iThings;
  std::copy_n(map.sectors.get(), map.iSectors, copy->sectors.get());
  std::copy_n(map.linedefs.get(), map.iLinedefs, copy->linedefs.get());
  std::copy_n(map.vertices.get(), map.iVertices, copy->vertices.get());
  std::copy_n(map.sidedefs.get(), map.iSidedefs, copy->sidedefs.get());
  std::copy_n(map.things.get(), map.iThings, copy->things.get());
  return copy;
}

void CopyRecordsInto(MAP& map, const MAP& from) {
  auto put = [](auto* to, int32_t& count, const auto* source, int32_t n) {
    // Uses the old count, so it must run before count changes. Going from 10 records to 7 zeroes
    // records 7 to 9, then overwrites 0 to 6 in place.
    if (count > n) std::memset(static_cast<void*>(to + n), 0, sizeof(*to) * static_cast<size_t>(count - n));
    std::copy_n(source, n, to);
    count = n;
  };
  put(map.sectors.get(), map.iSectors, from.sectors.get(), from.iSectors);
  put(map.linedefs.get(), map.iLinedefs, from.linedefs.get(), from.iLinedefs);
  put(map.vertices.get(), map.iVertices, from.vertices.get(), from.iVertices);
  put(map.sidedefs.get(), map.iSidedefs, from.sidedefs.get(), from.iSidedefs);
  put(map.things.get(), map.iThings, from.things.get(), from.iThings);
}

// Bytes are compared, so one differing selected flag is enough to make the maps unequal. The
// counts come first, which keeps each memcmp within the records both maps have.
bool SameRecords(const MAP& a, const MAP& b) {
  auto same = [](const auto* x, const auto* y, int32_t n) {
    return std::memcmp(x, y, sizeof(*x) * static_cast<size_t>(n)) == 0;
  };
  return a.iSectors == b.iSectors && a.iLinedefs == b.iLinedefs && a.iVertices == b.iVertices &&
         a.iSidedefs == b.iSidedefs && a.iThings == b.iThings &&
         same(a.sectors.get(), b.sectors.get(), a.iSectors) &&
         same(a.linedefs.get(), b.linedefs.get(), a.iLinedefs) &&
         same(a.vertices.get(), b.vertices.get(), a.iVertices) &&
         same(a.sidedefs.get(), b.sidedefs.get(), a.iSidedefs) &&
         same(a.things.get(), b.things.get(), a.iThings);
}

}  // namespace tessaly::test
