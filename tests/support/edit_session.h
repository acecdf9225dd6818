// A map opened for editing the way the editor opens one (Freedoom, the shipped Doom II
// game configuration, a new map's options, the default settings), and the editing
// operations a person performs on it, driven through the engine as the map window
// drives them: drawings click by click, inserted polygons, and drags in sectors, lines
// or vertices mode.
//
//   test::EditSession s;
//   ASSERT_TRUE(test::OpenForEditing(s, "freedoom2.wad", "MAP07"));
//   test::DrawClicks(s, {{-512, -16}, {-544, -32}}, false);
//   test::Drag(s, test::SectorSelection(s.map, sector), {{0, 0}, {1, -1}}, true);
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/drawing.h"
#include "engine/stitching.h"
#include "foundation/config.h"
#include "support/map_builder.h"
#include "wad/map.h"

namespace tessaly::test {

struct EditSession {
  MapPtr map;
  ConfigPtr game;        // conf/map/doom2.cfg, prepared as at start-up
  ConfigPtr mapOptions;  // a new map's options: the editor's default textures and sector
  std::string sky;       // the game configuration's sky flat
  DRAWSETTINGS draw;     // the editor's defaults
  STITCHSETTINGS stitch;
};

// Loads the map from the Freedoom wad (e.g. "freedoom2.wad") for editing with the Doom II
// configuration; false when the wad, the map or the configuration cannot be read.
bool OpenForEditing(EditSession& session, const std::string& wad, const std::string& mapName);

struct DrawOutcome {
  std::vector<int> results;  // what each DrawToNewVertex returned
  int refused = -1;          // the first click that was refused, or -1
};

// A drawing as the map window drives it: begin, the clicks (a push before each but the
// first), end. Stops after a click that completes the drawing.
DrawOutcome DrawClicks(EditSession& session, const std::vector<Point>& clicks, bool autostitch);

// The "Insert Sector" command; false when the engine refused it.
bool InsertPolygon(EditSession& session, Point centre, int32_t radius, int32_t sides, bool radiusToVertices,
                   int32_t snapGrid = 0);

// What a drag takes up: the selected sectors, linedefs and vertices (by index).
struct Selection {
  std::vector<int32_t> sectors, linedefs, vertices;
};
// Sectors mode, one sector selected: the sector and every linedef with a side facing it.
Selection SectorSelection(const MAP& map, int32_t sector);
// Lines mode: the linedefs.
Selection LineSelection(const std::vector<int32_t>& linedefs);
// Vertices mode: the vertices.
Selection VertexSelection(const std::vector<int32_t>& vertices);

// The vertices a drag moves: the selected vertices and both ends of every selected
// linedef, each once, ascending.
std::vector<int32_t> DraggedVertices(const MAP& map, const Selection& selection);

struct DragOutcome {
  int32_t dx = 0, dy = 0;  // the displacement applied in all
  bool stitched = false;
  bool dropped = false;  // false: the drop was where the drag began and changed nothing
  bool refused = false;  // the drop would have left sectors open: the drag was taken back
};

// Selects, begins the drag, applies the moves one by one as the mouse would, drops with
// or without autostitch and deselects, as the map window does: a drop where the drag
// began (the moves sum to nothing) only ends the drag, and a drop that would leave
// sectors open is taken back (the window restores the drag's undo frame). `beforeDrop`,
// when given, sees the map after the last move, before the drop.
DragOutcome Drag(EditSession& session, const Selection& selection, const std::vector<Point>& moves,
                 bool autostitch, const std::function<void(const MAP&)>& beforeDrop = nullptr);

// The linedef running from the vertex at `a` to the vertex at `b` (that direction), or -1.
int32_t DirectedLinedef(const MAP& map, Point a, Point b);
// The sector of the linedef's side, or -1.
int32_t SideSectorOf(const MAP& map, int32_t linedef, int side);

// An exact copy of the map's counts and records.
MapPtr CopyOf(const MAP& map);
// Makes `map` an exact copy of `from` again (records past the counts are zeroed).
void CopyRecordsInto(MAP& map, const MAP& from);
// Counts and every record up to the counts, editor fields included.
bool SameRecords(const MAP& a, const MAP& b);

}  // namespace tessaly::test
