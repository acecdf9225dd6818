// Edit modes and the selection of a map window: adding and removing objects with the
// objects that depend on them, deselecting by mode, re-deriving the selection when the
// mode changes, the auxiliary selection that drags and transforms move, and setting the
// selection from outside (the error checker, find and replace).
//
// Every function keeps the lists equal to the marks (mapwin.h); an index outside the map
// is ignored, and sidedef and sector references are checked before they are followed.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "mapwindow/mapwin.h"

namespace tessaly {

// Menu command of each mode: 40017 move, 40054 any object, 40018 vertices, 40019 lines,
// 40020 sectors, 40021 things; every other id gives any-object mode.
int32_t EditModeFromMenuID(int id);
int MenuIDFromEditMode(int32_t mode);

// Changes the edit mode: EM_MOVE while in EM_MOVE returns to the previous mode. The
// cursor follows (move mode's own cursor), the selection is corrected for the new mode,
// the highlight is recomputed when the mouse is in the window, and the info bar updated.
void ChangeMode(MAPWINDATA& window, int32_t mode);
// Re-derives the selection for the current mode (see the .cpp for the rules per mode).
void CorrectSelectionForMode(MAPWINDATA& window);
// Rebuilds the lists from the marks, then corrects them for the mode unless a paste is
// in progress.
void RebuildSelection(MAPWINDATA& window);

// Selects an object: a linedef also selects the sectors all of whose linedefs are now
// selected, a sector selects its linedefs. An object already selected keeps its place.
void AddObjectToSelection(MAPWINDATA& window, int32_t kind, int32_t index);
// Deselects an object: a linedef also deselects the sectors it faces; a sector deselects
// its linedefs except those whose other side faces a sector still selected.
void RemoveObjectFromSelection(MAPWINDATA& window, int32_t kind, int32_t index);
// The same for many objects of one kind at once (each selected or deselected once).
void SelectObjects(MAPWINDATA& window, int32_t kind, const std::vector<int32_t>& indices);
void DeselectObjects(MAPWINDATA& window, int32_t kind, const std::vector<int32_t>& indices);
// Whether the object is in its kind's list (its selected mark is set).
bool ObjectSelected(const MAPWINDATA& window, int32_t kind, int32_t index);
// The object's selected byte; 0 for an index outside the map.
uint8_t HighlightObjSelected(const MAP& map, int32_t kind, int32_t index);
int32_t SelectionCount(const MAPWINDATA& window);

// Deselects what the mode shows: linedefs and sectors in any-object, lines and sectors
// modes, things in things and any-object modes, vertices in vertices and any-object
// modes; nothing in move mode.
void DeselectAll(MAPWINDATA& window);
// Deselects everything of every kind.
void DeselectAllBruteForce(MAPWINDATA& window);

// Every linedef whose two vertices are selected becomes selected.
void SelectLinesFromVertices(MAPWINDATA& window);
// Selects every unselected sector that no unselected linedef faces and some selected one
// does; its byte becomes 2 (tentative) when one of those linedefs is tentative, else 1.
void SelectSectorsFromLines(MAPWINDATA& window);
// Deselects every selected linedef that faces no selected sector on either side.
void DeselectLinesFromPartialSectors(MAPWINDATA& window);

// The auxiliary selection: the selected things, and every selected vertex with both
// vertices of every selected linedef, each once, sorted. CleanAuxiliarySelection empties it.
void CreateAuxiliarySelection(MAPWINDATA& window);
void CleanAuxiliarySelection(MAPWINDATA& window);
// The box of the auxiliary vertices and things; with nothing in it min 32767, max -32768.
// Each output may be null.
void FindAuxSelectionBoundaries(const MAPWINDATA& window, int32_t* minX, int32_t* maxX, int32_t* minY,
                                int32_t* maxY);
// The fixed point of a transform: kind 0 the centre of the auxiliary box (integer
// halves), 1 the first auxiliary thing, 2 the first auxiliary vertex; kinds 1 and 2 fall
// back to the centre when their list is empty.
void GetAuxFixedPoint(const MAPWINDATA& window, int kind, int32_t& x, int32_t& y);

// Ends a rubber band: OP_NONE, and every tentatively selected object becomes selected.
void EndSelectOperation(MAPWINDATA& window);

// Replaces the selection by the listed objects of one kind (indices outside the map are
// skipped), switching to any-object mode unless the mode shows that kind.
void ExtSetSelection(MAPWINDATA& window, const std::vector<int32_t>& indices, int32_t kind);

// Find and replace over the map as the dialogues ask for it (field and comparison codes of
// engine/find.h; mode FRM_SELECT and/or FRM_REPLACE). Matches are selected and
// non-matches deselected as AddObjectToSelection and RemoveObjectFromSelection would, each
// object once. The number of matches; 0 for a field of no kind.
int32_t FindReplaceInt(MAPWINDATA& window, int field, int comparison, int32_t value, int32_t newValue,
                       bool withinSelection, int mode);
int32_t FindReplaceStr(MAPWINDATA& window, int field, int comparison, std::string_view value,
                       std::string_view newValue, bool withinSelection, int mode);

}  // namespace tessaly
