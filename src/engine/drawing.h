// Line drawing and sector creation: the clicks of draw mode, rectangles and regular
// polygons, and the loop tracer and sector propagation that the sector commands,
// the drag support and the error checker reuse.
//
// Design notes: the invariants of a drawing.
// - A drawing lives from BeginDrawOperation to EndDrawOperation; a map has at most
//   one. While it lives, exactly the vertices in its vertex list carry VEF_DRAWN and
//   exactly the linedefs in its line list carry LEF_DRAWN. LEF_SIDES_PENDING marks a
//   drawn linedef whose sides no sector propagation has settled yet; sector look-ups
//   during the drawing ignore it. EndDrawOperation clears all three marks.
// - Every click leaves a consistent map: every new linedef has either no sidedef or
//   sidedefs of an existing sector, every crossing is split at a shared vertex, and
//   no zero-length, overlapping or crossing linedef is made. A click that cannot be
//   completed (an array full, or integer coordinates that would lay a linedef along
//   or across another) changes nothing: the map, the lists and the grids are put back
//   as they were.
// - Clicks never delete anything, so the indices in the lists stay valid during a
//   drawing. Whoever else removes objects meanwhile (taking back a click restores an
//   older map) calls PopDrawOpState and RecalcDrawOpMOGs; a click that finds the map's
//   revision changed behind its back (MOGIsCurrent) rebuilds the grids itself.
// - The grids are built at the start and extended as objects are added; a split
//   linedef keeps its old cell entries, which only costs a little time.
// - Every walk is bounded: the loop tracer labels each linedef at most once, sector
//   propagation stops after visiting every side once, and the crossings of one click
//   are handled from an explicit work list with a limit, so a damaged map (crossing
//   or overlapping lines, coincident vertices) can make a click fail but never hang.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "engine/editing.h"
#include "engine/mapobjgrid.h"
#include "foundation/config.h"
#include "foundation/general.h"
#include "wad/map.h"

namespace tessaly {

// The editor settings a drawing uses (from "tessaly.cfg"; see DrawSettingsFromConfig). The
// map window holds them and passes them in.
struct DRAWSETTINGS {
  int32_t autostitchdistance = 2;  // a click this near a vertex reuses it (autostitch on)
  int32_t linesplitdistance = 2;   // a click this near a linedef splits it
  int32_t newsecfront = 0;         // nonzero: a closed drawing starts its side test from the front
};

// The settings from an editor configuration tree: the top-level integers
// "autostitchdistance", "linesplitdistance" and "newsecfront"; a missing key (or a
// null tree) gives the default 2, 2, 0; negative distances count as 0.
DRAWSETTINGS DrawSettingsFromConfig(const CONFIG* editorConfig);

// The records a click may change, kept so that a click that cannot be completed
// can be taken back completely.
struct DRAWSNAPSHOT {
  int32_t sectorCount = 0, linedefCount = 0, vertexCount = 0, sidedefCount = 0;
  std::vector<LINEDEF> linedefs;
  std::vector<SIDEDEF> sidedefs;
  std::vector<VERTEX> vertices;
};

// The state of one drawing, owned by the map window.
struct DRAWOP {
  std::vector<int32_t> vertices;  // clicked vertices in order (repeats allowed); grows by 64
  std::vector<int32_t> lines;     // linedefs making up the drawing, in drawing order; grows by 64
  DYNAMICINTARRAY lineCounts;     // saved line count per click (PushDrawOpState)
  DYNAMICINTARRAY vertexCounts;   // saved vertex count per click
  MogPtr vertexGrid, linedefGrid;
  DRAWSETTINGS settings;
  bool refused = false;  // the last click could not be completed and changed nothing
  // Internal: the undo buffer of a click.
  DRAWSNAPSHOT snapshot;
};

// Empty lists (capacity 64 each), empty stacks (capacity 8), a vertex grid and a
// linedef grid of the map, and the settings. Any earlier state of `drawop` is dropped.
void BeginDrawOperation(DRAWOP& drawop, const MAP& map, const DRAWSETTINGS& settings);

// One click at (x, y) (clamped to 16 bits): reuses or adds a vertex, splits what the
// new line touches or crosses, and creates a sector when a loop closes; the
// configuration is the map's options tree ("defaultsector"). 1 while the drawing goes
// on, 0 when this click completes it. A click that cannot be completed (an array is
// full, or rounding would lay a linedef along or across another) changes nothing,
// sets drawop.refused and returns 1.
int DrawToNewVertex(MAP& map, DRAWOP& drawop, const CONFIG* configuration, int32_t x, int32_t y,
                    bool autostitch);

// Default wall textures ("defaulttexture" of the configuration) in every slot a drawn
// linedef needs (drawn linedefs with only a back sidedef are flipped first; an empty
// default name leaves the slot alone), then clears the drawing's marks and frees its
// state. Indices no longer in the map are skipped.
void EndDrawOperation(MAP& map, DRAWOP& drawop, const CONFIG* configuration, std::string_view skyFlat);

// Pushes the current line and vertex counts (before each click but the first).
void PushDrawOpState(DRAWOP& drawop);
// Restores the counts saved by the last push and pops them; nothing when empty.
void PopDrawOpState(DRAWOP& drawop);

// Appends the linedef to the line list and sets its LEF_DRAWN.
void AddLinedefToDrawList(LINEDEF* linedefs, DRAWOP& drawop, int32_t linedef);

// Rebuilds whichever of the two grids exists from the current map.
void RecalcDrawOpMOGs(const MAP& map, DRAWOP& drawop);

// A drawing of the rectangle's four corners, clockwise from (left, top), without
// autostitch, ended at once. False, map unchanged, for a rectangle of zero width or
// height (after clamping to 16 bits) or when the records do not fit.
bool CreateRectangularSector(MAP& map, const MAPRECT& rectangle, DRAWOP& drawop, const CONFIG* configuration,
                             std::string_view skyFlat, const DRAWSETTINGS& settings);

// A regular polygon of `sides` vertices clockwise around the centre, drawn without
// autostitch and ended at once; `radius` reaches the vertices when radiusToVertices,
// else the middle of each side. False, map unchanged, for fewer than 3 sides, for
// corners that rounding or snapping puts on one spot or on one line, or when the
// records do not fit.
bool CreatePolygonalSector(MAP& map, int32_t centreX, int32_t centreY, int32_t radius, int32_t sides,
                           bool radiusToVertices, DRAWOP& drawop, const CONFIG* configuration,
                           std::string_view skyFlat, bool snap, int32_t gridX, int32_t gridY,
                           int32_t gridOffsetX, int32_t gridOffsetY, const DRAWSETTINGS& settings);

// The linedef that turns most sharply to the right from `linedef` at its second
// (atSecondVertex) or first vertex, keeping `side` on the right: among the linedefs
// listed at that vertex in the kind 1 table from *position on (0 when null), skipping
// the linedef itself and those the predicate rejects. The linedef itself when there
// is none. *position receives the chosen one's place in the list and *angle its turn
// (3*pi when none), when given.
int32_t FindNearestAdjacentLinedef(const MAP& map, const LDLOOKUP& table, int32_t linedef, int side,
                                   bool atSecondVertex, int32_t* position, double* angle,
                                   MOGPREDICATE predicate = nullptr, const void* data = nullptr);

// Traces the closed loop through side `side` of `linedef` back to side `startSide` of
// `startLinedef`, every side on it having a sidedef of `sector` unless sector is -1.
// True when found: the loop's linedefs are appended to loopLines ending with the one
// the walk started from, and, when given, 1 or 0 to loopSides (walked on the start
// side number or not). False leaves both lists unchanged. LEF_LABEL marks it sets are
// cleared again; linedefs already labelled count as used.
bool FindLoopFromLine(MAP& map, int32_t linedef, int side, int32_t startLinedef, int startSide,
                      int32_t sector, DYNAMICINTARRAY& loopLines, DYNAMICINTARRAY* loopSides,
                      const LDLOOKUP& table, MOGPREDICATE predicate = nullptr, const void* data = nullptr);

// Walks the loop from side `side` of `linedef` giving every side on it `sector`
// (creating sidedefs where missing, flipping a linedef whose only sidedef would be at
// the back) until a side that already has the sector; clears LEF_SIDES_PENDING on the
// way and appends each sidedef set to `sidedefs` when given. False when a sidedef
// could not be created (the sides walked so far keep their new sector) or the walk
// met no such side after visiting every side once.
bool PropagateNewSector(MAP& map, const LDLOOKUP& table, int32_t linedef, int side, int32_t sector,
                        DYNAMICINTARRAY* sidedefs = nullptr);

}  // namespace tessaly
