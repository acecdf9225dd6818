// The selection of a map window: one ordered list of indices per kind. The selected
// marks in the records (VERTEX, LINEDEF, SECTOR and THING::selected) and the lists say
// the same while the window edits; after an undo, a redo or a restored map the marks
// are the truth and the lists are rebuilt from them. Order matters: operations use the
// first or the last object selected.
#pragma once

#include "foundation/general.h"
#include "wad/map.h"

namespace tessaly {

struct SELECTION_SET {
  SELECTION_LIST sectors, linedefs, vertices, things;
};

// Empties all four lists (the marks are left alone).
void ClearSelectionSet(SELECTION_SET& selection);

// Makes each list name exactly the records of its kind whose selected mark is set:
// entries still in the map and still marked keep their order (each once), then the
// other marked records follow in index order. True when any list changed.
bool RebuildSelectionFromMarks(const MAP& map, SELECTION_SET& selection);

}  // namespace tessaly
