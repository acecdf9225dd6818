/*
 * Brings the index lists back in line with the selected marks by running one template over each
 * record array in turn; the marks are only read, so after a clear that leaves them set, a rebuild
 * lists those records again.
 */
#include "engine/selection.h"

#include <cstdint>
#include <vector>

namespace tessaly {

namespace {

// One kind: keeps the marked entries in order, drops the rest, appends the marked
// records the list did not name.
template <typename Record>
bool Rebuild(const Record* records, int32_t count, SELECTION_LIST& list) {
  std::vector<bool> listed(static_cast<size_t>(count), false);
  SELECTION_LIST rebuilt;
  rebuilt.items.reserve(list.items.size());
  for (int32_t i : list.items) {
    // The range test must come first, since both lookups after it index by i. With 4 records, of
    // which 0, 2 and 3 are marked, {3, 1, 3} keeps one 3 and the next loop adds 0 and 2, giving
    // {3, 0, 2}.
    if (i < 0 || i >= count || listed[static_cast<size_t>(i)] || !records[i].selected) continue;
    listed[static_cast<size_t>(i)] = true;
    rebuilt.items.push_back(i);
  }
  for (int32_t i = 0; i < count; ++i)
    if (records[i].selected && !listed[static_cast<size_t>(i)]) rebuilt.items.push_back(i);
  if (rebuilt.items == list.items) return false;
  list = std::move(rebuilt);
  return true;
}

}  // namespace

void ClearSelectionSet(SELECTION_SET& selection) {
  ClearSelectionList(selection.sectors);
  ClearSelectionList(selection.linedefs);
  ClearSelectionList(selection.vertices);
  ClearSelectionList(selection.things);
}

bool RebuildSelectionFromMarks(const MAP& map, SELECTION_SET& selection) {
  bool changed = Rebuild(map.sectors.get(), map.iSectors, selection.sectors);
  // |= still runs the call when changed is already true; || would leave the later lists stale.
  changed |= Rebuild(map.linedefs.get(), map.iLinedefs, selection.linedefs);
  changed |= Rebuild(map.vertices.get(), map.iVertices, selection.vertices);
  changed |= Rebuild(map.things.get(), map.iThings, selection.things);
  return changed;
}

}  // namespace tessaly
