// Inside the map window logic: the selected marks of records together with the lists
// that name them. Everything that selects goes through MarkSelected (an object already
// marked keeps its place); batches of deselections clear marks and then bring the lists
// back in step once.
#pragma once

#include <cstdint>
#include <vector>

#include "mapwindow/mapwin.h"

namespace tessaly {

// The object's selected byte; null for an index outside the map or kind none.
const uint8_t* SelectedByte(const MAP& map, int32_t kind, int32_t index);
inline uint8_t* SelectedByte(MAP& map, int32_t kind, int32_t index) {
  return const_cast<uint8_t*>(SelectedByte(static_cast<const MAP&>(map), kind, index));
}
SELECTION_LIST* SelectionListOf(SELECTION_SET& selection, int32_t kind);

// Marks an unselected object with `value` and appends it to its list; false (nothing
// changed) when it is already marked or does not exist.
bool MarkSelected(MAPWINDATA& window, int32_t kind, int32_t index, uint8_t value = 1);
// The sector of the linedef's side (0 front, 1 back) when the sidedef and the sector both
// exist; -1 otherwise.
int32_t SideSector(const MAP& map, int32_t linedef, int side);
// The marks-only halves of SelectSectorsFromLines (returns the sectors it marked, in
// index order) and DeselectLinesFromPartialSectors (true when it unmarked any); the
// caller brings the lists in step.
std::vector<int32_t> MarkSectorsFromLines(MAP& map);
bool UnmarkLinesOfPartialSectors(MAP& map);
// Brings the lists back in step with the marks, keeping the order of what stays.
void SyncListsWithMarks(MAPWINDATA& window);

}  // namespace tessaly
