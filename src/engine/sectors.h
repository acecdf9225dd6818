// Sector-level operations: resolving a sector whose area has fallen apart into
// separate sectors, joining and merging sectors, merging sectors with identical
// properties, removing a sector's interior, and making linedefs single- or
// double-sided. Also the loop record that these and the drag support share.
//
// Design notes.
// - A loop (LOOPDESC) is one closed boundary traced by FindLoopFromLine: its linedefs
//   in the order the tracer returns them (the starting linedef last) and, in
//   parallel, whether each was walked on the start side number (1) or the other (0).
//   Loops hold plain indices; any deletion of linedefs makes a loop list stale, so
//   lists are rebuilt rather than kept across deletions.
// - Loop lists own their records; a list is freed as a whole (iteratively, so a list
//   of many thousand loops does not recurse through its links).
// - These operations never fail: a list with too few usable sectors does nothing.
//   Where a new record does not fit its array, the step that needs it is skipped and
//   the map stays consistent.
#pragma once

#include <cstdint>
#include <memory>

#include "engine/editing.h"
#include "foundation/config.h"
#include "foundation/general.h"
#include "wad/map.h"

namespace tessaly {

struct LOOPDESC {
  DYNAMICINTARRAY lines;  // linedef indices, the starting linedef last
  DYNAMICINTARRAY sides;  // parallel to lines: 1 walked on the start side number, 0 on the other
  int startSide = 0;      // 0 front, 1 back
  int32_t sector = -1;    // the sector the loop belongs to
  std::unique_ptr<LOOPDESC> next;

  LOOPDESC() = default;
  LOOPDESC(const LOOPDESC&) = delete;
  LOOPDESC& operator=(const LOOPDESC&) = delete;
  ~LOOPDESC();
};

// A singly linked list of loops, appended at the tail.
struct LOOPLIST {
  std::unique_ptr<LOOPDESC> head;
  LOOPDESC* tail = nullptr;
  int32_t count = 0;

  LOOPLIST() = default;
  LOOPLIST(LOOPLIST&& other) noexcept;
  LOOPLIST& operator=(LOOPLIST&& other) noexcept;
  LOOPLIST(const LOOPLIST&) = delete;
  LOOPLIST& operator=(const LOOPLIST&) = delete;
  ~LOOPLIST() = default;

  bool empty() const { return head == nullptr; }
};

// Appends an empty loop record to the list and returns it.
LOOPDESC& AppendLoop(LOOPLIST& list, int startSide, int32_t sector);
// Frees every record of the list; the list becomes empty.
void DestroyLoopList(LOOPLIST& list);

// The side (0 front, 1 back) of the loop's i-th line that the trace walked.
int LoopTracedSide(const LOOPDESC& loop, int32_t i);
// Even-odd test of the point against the loop's lines (PointInLinedefs).
bool PointInLoop(const MAP& map, const LOOPDESC& loop, double x, double y);
// The innermost loop of the list containing the point, or null: a later containing
// loop replaces the candidate when the midpoint of its first line lies inside the
// candidate.
const LOOPDESC* InnermostLoopContaining(const MAP& map, const LOOPLIST& loops, double x, double y);

// Splits every listed sector whose sides form several separate enclosing loops: the
// first enclosing loop keeps the sector, each further one gets a copy of it; every
// hole loop takes the sector of the innermost enclosing loop around it, or a further
// copy shared by all holes that lie in none. New sectors are appended (not added to
// the list). Out-of-range entries are skipped. Loop marks are clear afterwards.
void ResolveSelectedSectors(MAP& map, const SELECTION_LIST& sectors);

// Folds every listed sector into the last one (the target): its sidedefs are given
// the target and it is deleted; with removeSharedLines, linedefs between a folded
// sector and the target are deleted first, and vertices left without linedefs too.
// Duplicate and out-of-range entries are ignored. Returns the target's index
// afterwards, or -1 (map unchanged) when fewer than two distinct sectors are listed.
int32_t JoinSelectedSectors(MAP& map, const SELECTION_LIST& sectors, bool removeSharedLines);

// Visits sectors from `start` upwards, wrapping around; the first one that is the
// lowest-indexed of at least two identical sectors (SectorsEqual; with selectedOnly
// only selected sectors take part) is returned, after appending the higher-indexed
// members of its set in ascending order and then itself to `out`. -1 (out unchanged)
// when no set exists.
int32_t FindIdenticalSectorSet(const MAP& map, int32_t start, bool selectedOnly, SELECTION_LIST& out);

// Merges every set of identical sectors into its lowest-indexed member, shared
// linedefs removed; the number of sets merged.
int32_t MergeIdenticalSectors(MAP& map, bool selectedOnly);

// Deletes every listed sector with the linedefs inside it; a boundary linedef shared
// with another sector stays as a one-sided wall of that sector (flipped when needed so
// its sidedef is in front); vertices left without linedefs are deleted. The list is
// sorted ascending in place (duplicates and out-of-range entries are then ignored).
void RemoveSelectedSectorInteriors(MAP& map, SELECTION_LIST& sectors);

// MakeLineSingleSided on every listed linedef (out-of-range entries skipped).
void MakeSelectedLinesSingleSided(MAP& map, const SELECTION_LIST& linedefs);

// Gives every listed linedef without a back sidedef one: of the sector found behind it
// by the half-line method, or of a new sector with the "defaultsector" values of
// `mapOptions`; that sector is then spread around the loop behind the linedef. A
// linedef is left as it is when the sidedef (or the new sector) does not fit.
void MakeSelectedLinesDoubleSided(MAP& map, const SELECTION_LIST& linedefs, const CONFIG* mapOptions);

}  // namespace tessaly
