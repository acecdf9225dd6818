// What runs around a move of part of the map (a drag, a paste, a rotation, a snap):
// re-sectoring marks on the linedefs whose sectors must be derived again, the loops
// of the moved area, stitching moved vertices onto nearby vertices and linedefs, the
// correction of sector references by the half-line method, and the nearest point on
// a line for snapping.
//
// Design notes.
// - Marks: LEF_RS_FRONT/BACK say a side's sector must be derived again; they spread
//   from the selected linedefs over the inner boundaries of the areas they enclose
//   (LabelRSLinesLoops) and live until the drag ends (ClearDraggingFlags).
//   LEF_ENCLOSED_* says a side's sector agrees with the innermost loop around it, so
//   the half-line method may trust it. Every function clears its own search marks
//   (LEF_LABEL, VEF_LABEL, LEF_NEWLOOP_*, LEF_RETRY_*, LEF_RESOLVED_*) before it
//   returns.
// - Stitching never deletes a record while it is still searching: linedefs made
//   redundant by a merge are marked LEF_DOOMED and left out of every search, and
//   they and the merged vertices are deleted when the stitch ends. So the grids and
//   indices it walks stay valid throughout.
// - A loop list made here holds linedef indices: it is stale after any deletion of
//   linedefs and is rebuilt rather than reused (the drag sequence does so).
//
// The drag sequence the map window runs:
//   before the first move   drag = BeginDragResectoring(map, movedVertices)
//                           (a pasted block: drag = BeginPasteResectoring(map))
//   while moving            MoveDraggedObjects(map, vertices, things, dx, dy)
//   at the drop             FinishDragResectoring(map, drag, movedVertices, ...)
//   at a drop where the     CancelDragResectoring(map, drag) and withdraw the drag's
//   drag began (the moves   undo frame: a drop without motion changes nothing, even
//   applied sum to zero;    where the map already has vertices within the stitch
//   not after a paste)      distance of each other
//   when cancelled instead  CancelDragResectoring(map, drag), then restore the undo
//                           frame of the drag
// The drop compares where the vertices are with where they stood when the drag began
// (drag_motion.h): what the motion carried walls across is derived again, and an area
// it turned inside out faces its sectors again. Nothing but the moves may change the
// records in between; where something did, the drop goes without that comparison.
// FinishDragResectoring may delete vertices and linedefs: selection lists holding
// indices must be rebuilt from the selected marks afterwards.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "engine/editing.h"
#include "engine/sectors.h"
#include "foundation/config.h"
#include "foundation/general.h"
#include "wad/map.h"

namespace tessaly {

struct STITCHSETTINGS {
  // Largest distance, in map units, at which a moved vertex is stitched.
  int32_t autostitchdistance = 2;
};

// The editor configuration's "autostitchdistance" (negative taken as 0), read as the
// drawing's settings read it; the default when the key or the whole tree is missing.
STITCHSETTINGS StitchSettingsFromConfig(const CONFIG* editorConfig);

// Every selected linedef gets LEF_RS_FRONT and LEF_RS_BACK.
void LabelSelectedLinesRS(MAP& map);
// Traces, from every re-sectoring-marked side with a sidedef, the loop of its sector
// around the area on that side, spreading the RS marks to every line of each loop
// kept (with acceptPartial false only loops made wholly of RS-marked lines are
// kept). Returns the loops; their lines keep LEF_LOOP_* and LEF_RS_* marks.
LOOPLIST LabelRSLinesLoops(MAP& map, bool acceptPartial);
// Every linedef not marked RS on both sides whose midpoint lies in a loop of the list
// gets both RS marks.
void LabelLoopedLinesRS(MAP& map, const LOOPLIST& loops);
// Clears every enclosure mark, then marks enclosed each side with a sidedef of an
// RS-marked linedef whose sector is that of the innermost loop around the point 0.1
// beside its midpoint.
void LabelRSLinesEnclosure(MAP& map, const LOOPLIST& loops);
// Every linedef with exactly one end among the vertices gets LEF_CHANGING.
void LabelChangingLines(MAP& map, const SELECTION_LIST& vertices);
// Every listed vertex gets VEF_DRAGGING.
void LabelDraggingVertices(MAP& map, const SELECTION_LIST& vertices);

// Gives every RS-marked side that is not enclosed the sector the half-line method
// finds beside it (adding a sidedef where the side has none and the array has room);
// a side with a sidedef for which no sector is found after a second pass loses it,
// except when the search met a linedef twice or it is the only sidedef of its
// linedef. Then every boundary walk through an RS-marked side or a side of a linedef
// marked LEF_MOVED is made to name one sector, the one most of its trusted sides name;
// a linedef left with no sector on either side is deleted (linedef indices above it
// change). Adds no linedefs and adds or deletes no vertices. RS and enclosure marks stay.
void CorrectRSSectorReferences(MAP& map);
// The same, appending to `lost` every sector that lost a side on the way and, with
// `facingNothing` given, counting there the sides kept as the only sidedef of their
// linedef although no sector was found beside them (a pillar a wall was dragged across
// now stands outside the map, facing the void).
void CorrectRSSectorReferences(MAP& map, std::vector<int32_t>& lost, int32_t* facingNothing = nullptr);
// Flips every RS-marked linedef that is not two-sided and has no front sidedef.
void CorrectRSLinesSidedness(MAP& map);

// Stitches each moved vertex, from the last listed to the first, onto the nearest
// unmoved vertex within the stitch distance, else into the nearest unmoved linedef
// within it (which is split there); then merges every unmoved vertex within the
// distance of a moved linedef into that linedef. Linedefs that come to join the same
// two vertices merge into one (MergeDuplicateLinedefSides). Unless the motion already
// carried linedefs across others, no single stitch carries a linedef across another,
// and a stitch that leaves new crossings, overlaps or linedefs through vertices is
// taken back whole. True when anything was stitched. Indices of vertices, linedefs and
// sectors (one left without sides) may change; every search mark is clear afterwards.
bool StitchDraggedVertices(MAP& map, const SELECTION_LIST& vertices, const STITCHSETTINGS& settings);

// True and the nearest point to (x, y), each coordinate truncated, on any linedef that
// is neither selected nor LEF_CHANGING (the earliest of equally near ones); false
// (outputs untouched) when no linedef qualifies.
bool NearestPointOnSnappableLine(const MAP& map, double x, double y, int32_t& qx, int32_t& qy);

// What a drag keeps from its start to its drop.
struct DRAGRESECTORING {
  LOOPLIST loops;             // the loops of the moved area
  std::vector<VERTEX> start;  // every vertex as it stood when the drag began (none for a paste)
  int32_t linedefCount = 0;   // the linedefs there were then
};

// Before the first move of a drag: marks the re-sectoring lines of the selection and
// the area it encloses, the changing lines and the dragging vertices; returns the
// loops the drop needs and where every vertex stands.
DRAGRESECTORING BeginDragResectoring(MAP& map, const SELECTION_LIST& movedVertices);
// The same for a pasted block, which has no surroundings of its own yet: only the
// selected lines and the loops they form are marked, and no places are kept.
DRAGRESECTORING BeginPasteResectoring(MAP& map);
// Moves the vertices and things by (dx, dy), first clamping the displacement so that
// their bounding box stays in the 16-bit range; (dx, dy) receive what was applied.
// False (nothing moved) when that is zero. Out-of-range indices are skipped.
bool MoveDraggedObjects(MAP& map, const SELECTION_LIST& vertices, const SELECTION_LIST& things, int32_t& dx,
                        int32_t& dy);
// At the drop: first turns back what the motion turned inside out and marks for
// re-sectoring what it carried walls across (unless the records changed since the
// start); with autostitch, stitches the moved vertices (calling beforeStitch,
// when given, just before, so that an undo frame can be taken) and corrects sectors;
// without it, deletes zero-length linedefs. Then derives the loops again, corrects
// the sectors once more and, after a paste, the sidedness; finally clears every drag
// mark and destroys the loops. True when anything was stitched. With `sectorsOpened`
// given, it receives whether the drop left some sector's sides not closed where they
// were closed before, a side it derived again facing no sector (the only sidedef of its
// linedef, kept), or a side where it worked naming another sector than the rest of
// the boundary round its area (geometry finer than the stitch and the corrections can
// follow): the caller then takes the drag back
// (restores its undo frame) rather than keep it.
bool FinishDragResectoring(MAP& map, DRAGRESECTORING& drag, const SELECTION_LIST& movedVertices,
                           bool autostitch, bool wasPaste, const STITCHSETTINGS& settings,
                           const std::function<void()>& beforeStitch = nullptr,
                           bool* sectorsOpened = nullptr);
// When a drag is abandoned: clears every drag mark and destroys the loops.
void CancelDragResectoring(MAP& map, DRAGRESECTORING& drag);

}  // namespace tessaly
