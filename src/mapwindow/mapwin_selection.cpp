/*
 * Keeps the selection in two forms that must agree: a selected byte in each map record and the
 * index lists of window.selection. Selecting writes both through MarkSelected, while deselecting
 * clears bytes and then rebuilds the lists once. Linedefs and sectors are tied together, so
 * changing one kind can change the other, and a mode change converts the selection to the kinds
 * the mode works with. The auxiliary lists are derived from the selection for dragging. Searches
 * that write the bytes directly are undone and replayed through the same selecting and
 * deselecting.
 */
#include "mapwindow/mapwin_selection.h"

#include <algorithm>
#include <vector>

#include "engine/find.h"
#include "mapwindow/mapwin_mouse.h"
#include "mapwindow/mapwin_select_marks.h"

namespace tessaly {

// ---------------------------------------------------------------------------------
// Marks and lists together.

const uint8_t* SelectedByte(const MAP& map, int32_t kind, int32_t index) {
  // Each case below tests only its upper bound, so negative indices have to be stopped here.
  if (index < 0) return nullptr;
  switch (kind) {
    case OBJ_VERTEX:
      return index < map.iVertices ? &map.vertices[index].selected : nullptr;
    case OBJ_LINEDEF:
      return index < map.iLinedefs ? &map.linedefs[index].selected : nullptr;
    case OBJ_SECTOR:
      return index < map.iSectors ? &map.sectors[index].selected : nullptr;
    case OBJ_THING:
      return index < map.iThings ? &map.things[index].selected : nullptr;
    default:
      return nullptr;
  }
}

SELECTION_LIST* SelectionListOf(SELECTION_SET& selection, int32_t kind) {
  switch (kind) {
    case OBJ_VERTEX:
      return &selection.vertices;
    case OBJ_LINEDEF:
      return &selection.linedefs;
    case OBJ_SECTOR:
      return &selection.sectors;
    case OBJ_THING:
      return &selection.things;
    default:
      return nullptr;
  }
}

bool MarkSelected(MAPWINDATA& window, int32_t kind, int32_t index, uint8_t value) {
  uint8_t* byte = SelectedByte(*window.map, kind, index);
  // The first value stays: marking with 2 an object whose byte is 1 leaves it 1. This is also what
  // keeps duplicates out of the lists.
  if (!byte || *byte) return false;
  *byte = value;
  // The list pointer cannot be null here, since a byte was found only for the four kinds that also
  // have a list. Appending keeps the order in which objects were selected.
  SelectionListOf(window.selection, kind)->items.push_back(index);
  BumpRevision(*window.map);
  return true;
}

int32_t SideSector(const MAP& map, int32_t linedef, int side) {
  if (linedef < 0 || linedef >= map.iLinedefs) return -1;
  const LINEDEF& l = map.linedefs[linedef];
  const uint16_t sd = side == 0 ? l.s1 : l.s2;
  if (!SidedefExists(map, sd)) return -1;
  const int32_t s = map.sidedefs[sd].sector;
  // The sector number is checked as well as the sidedef, so callers may index the sector array
  // with any result that is not negative.
  return s >= 0 && s < map.iSectors ? s : -1;
}

void SyncListsWithMarks(MAPWINDATA& window) {
  if (RebuildSelectionFromMarks(*window.map, window.selection)) BumpRevision(*window.map);
}

namespace {

// Goes over every record instead of the list, so a mark that its list does not name is cleared
// too.
void ClearKind(MAPWINDATA& window, int32_t kind) {
  MAP& map = *window.map;
  bool changed = false;
  auto clear = [&](auto* records, int32_t count) {
    for (int32_t i = 0; i < count; ++i)
      if (records[i].selected) {
        records[i].selected = 0;
        changed = true;
      }
  };
  switch (kind) {
    case OBJ_VERTEX:
      clear(map.vertices.get(), map.iVertices);
      break;
    case OBJ_LINEDEF:
      clear(map.linedefs.get(), map.iLinedefs);
      break;
    case OBJ_SECTOR:
      clear(map.sectors.get(), map.iSectors);
      break;
    case OBJ_THING:
      clear(map.things.get(), map.iThings);
      break;
    default:
      return;
  }
  SELECTION_LIST* list = SelectionListOf(window.selection, kind);
  // A list that still names objects counts as a change even when no byte was set.
  changed |= !list->items.empty();
  ClearSelectionList(*list);
  if (changed) BumpRevision(map);
}

// Per sector: some linedef whose selected byte is 0 faces it.
std::vector<char> SectorsFacedByUnselectedLines(const MAP& map) {
  // A sector that no linedef faces stays 0 as well; the caller asks only about sectors it reached
  // from a linedef.
  std::vector<char> blocked(static_cast<size_t>(map.iSectors), 0);
  for (int32_t l = 0; l < map.iLinedefs; ++l) {
    if (map.linedefs[l].selected) continue;
    for (int side = 0; side < 2; ++side)
      if (const int32_t s = SideSector(map, l, side); s >= 0) blocked[static_cast<size_t>(s)] = 1;
  }
  return blocked;
}

}  // namespace

void SelectObjects(MAPWINDATA& window, int32_t kind, const std::vector<int32_t>& indices) {
  MAP& map = *window.map;
  switch (kind) {
    case OBJ_VERTEX:
    case OBJ_THING:
      for (const int32_t i : indices) MarkSelected(window, kind, i);
      break;
    case OBJ_LINEDEF: {
      // All the linedefs are marked before any sector is judged. With a square sector whose other
      // three sides are selected, adding the fourth leaves nothing blocking it and the sector is
      // selected too.
      for (const int32_t l : indices) MarkSelected(window, OBJ_LINEDEF, l);
      // A sector closes when no unselected linedef faces it any more.
      const std::vector<char> blocked = SectorsFacedByUnselectedLines(map);
      // Only sectors beside the given linedefs are looked at, since no other sector can have been
      // closed by this call.
      for (const int32_t l : indices)
        for (int side = 0; side < 2; ++side)
          if (const int32_t s = SideSector(map, l, side); s >= 0 && !blocked[static_cast<size_t>(s)])
            MarkSelected(window, OBJ_SECTOR, s);
      break;
    }
    case OBJ_SECTOR: {
      std::vector<char> wanted(static_cast<size_t>(map.iSectors), 0);
      bool any = false;
      for (const int32_t s : indices)
        if (s >= 0 && s < map.iSectors) {
          MarkSelected(window, OBJ_SECTOR, s);
          // Set even when the sector was selected before, so that any of its linedefs still
          // unselected are picked up below.
          wanted[static_cast<size_t>(s)] = 1;
          any = true;
        }
      if (!any) break;
      // One pass over the linedefs serves all the wanted sectors, however many were given.
      for (int32_t l = 0; l < map.iLinedefs; ++l) {
        const int32_t f = SideSector(map, l, 0), b = SideSector(map, l, 1);
        if ((f >= 0 && wanted[static_cast<size_t>(f)]) || (b >= 0 && wanted[static_cast<size_t>(b)]))
          MarkSelected(window, OBJ_LINEDEF, l);
      }
      break;
    }
    default:
      break;
  }
}

// Clears bytes only and leaves the lists stale until the single SyncListsWithMarks at the end,
// which saves a search of the lists for each object.
void DeselectObjects(MAPWINDATA& window, int32_t kind, const std::vector<int32_t>& indices) {
  MAP& map = *window.map;
  bool changed = false;
  auto unmark = [&](int32_t k, int32_t i) {
    if (uint8_t* byte = SelectedByte(map, k, i); byte && *byte) {
      *byte = 0;
      changed = true;
    }
  };
  switch (kind) {
    case OBJ_VERTEX:
    case OBJ_THING:
      for (const int32_t i : indices) unmark(kind, i);
      break;
    case OBJ_LINEDEF:
      for (const int32_t l : indices) {
        if (l < 0 || l >= map.iLinedefs) continue;
        unmark(OBJ_LINEDEF, l);
        // A sector counts as selected only with all its linedefs, so losing one drops the sectors
        // on both sides. Their other linedefs stay selected.
        for (int side = 0; side < 2; ++side)
          if (const int32_t s = SideSector(map, l, side); s >= 0) unmark(OBJ_SECTOR, s);
      }
      break;
    case OBJ_SECTOR: {
      std::vector<char> removed(static_cast<size_t>(map.iSectors), 0);
      bool any = false;
      for (const int32_t s : indices)
        if (s >= 0 && s < map.iSectors) {
          // All the sector bytes are cleared before the linedefs are judged, because stillSelected
          // below has to see the final state.
          unmark(OBJ_SECTOR, s);
          removed[static_cast<size_t>(s)] = 1;
          any = true;
        }
      if (!any) break;
      // A linedef facing a deselected sector stays selected only when its other side
      // faces a sector that is still selected.
      for (int32_t l = 0; l < map.iLinedefs; ++l) {
        if (!map.linedefs[l].selected) continue;
        const int32_t f = SideSector(map, l, 0), b = SideSector(map, l, 1);
        const bool facesFront = f >= 0 && removed[static_cast<size_t>(f)];
        const bool facesBack = b >= 0 && removed[static_cast<size_t>(b)];
        if (!facesFront && !facesBack) continue;
        auto stillSelected = [&](int32_t s) { return s >= 0 && map.sectors[s].selected != 0; };
        // Take a linedef between sectors 3 and 5, both selected. Removing 3 keeps it, because 5
        // still needs it; removing both drops it, as does a linedef with the removed sector on
        // both sides or with nothing on the other side.
        const bool keep =
            (facesFront && !facesBack && stillSelected(b)) || (facesBack && !facesFront && stillSelected(f));
        if (!keep) unmark(OBJ_LINEDEF, l);
      }
      break;
    }
    default:
      break;
  }
  if (changed) {
    BumpRevision(map);
    SyncListsWithMarks(window);
  }
}

// ---------------------------------------------------------------------------------
// Modes.

int32_t EditModeFromMenuID(int id) {
  // The inverse of MenuIDFromEditMode. 40054, its answer for EM_ANY, has no case here and reaches
  // EM_ANY through the default, like any unknown ID.
  switch (id) {
    case 40018:
      return EM_VERTICES;
    case 40019:
      return EM_LINES;
    case 40020:
      return EM_SECTORS;
    case 40021:
      return EM_THINGS;
    case 40017:
      return EM_MOVE;
    default:
      return EM_ANY;
  }
}

int MenuIDFromEditMode(int32_t mode) {
  switch (mode) {
    case EM_MOVE:
      return 40017;
    case EM_VERTICES:
      return 40018;
    case EM_LINES:
      return 40019;
    case EM_SECTORS:
      return 40020;
    case EM_THINGS:
      return 40021;
    default:
      return 40054;
  }
}

void ChangeMode(MAPWINDATA& window, int32_t mode) {
  // The range test relies on EM_MOVE being the lowest and EM_THINGS the highest of the numbered
  // modes.
  if (mode < EM_MOVE || mode > EM_THINGS) mode = EM_ANY;
  // Asking for move mode twice returns to the mode before it: from EM_LINES the first call stores
  // EM_LINES as previousMode, the second reads it back. It has to be read before the next line
  // overwrites it.
  if (mode == EM_MOVE && window.editMode == EM_MOVE) mode = window.previousMode;
  window.previousMode = window.editMode;
  // The arrow is set before the move cursor, so if both conditions hold the move cursor is the one
  // that remains.
  if (window.previousMode == EM_MOVE) SetWindowCursor(window, MapCursor::Arrow);
  if (mode == EM_MOVE) SetWindowCursor(window, MapCursor::Move);
  // Stored before the calls below, since CorrectSelectionForMode works from window.editMode and
  // not from a parameter.
  window.editMode = mode;
  CorrectSelectionForMode(window);
  if (window.mouseInWindow)
    UpdateHighlight(window, window.mouseX, window.mouseY);
  else
    ClearHighlight(window);
  NotifyInfoBar(window);
  RequestRedraw(window);
}

void CorrectSelectionForMode(MAPWINDATA& window) {
  MAP& map = *window.map;
  // EM_ANY and EM_MOVE take the default and change nothing, so a detour through move mode does not
  // cost the selection.
  switch (window.editMode) {
    case EM_VERTICES: {
      // Copied first: marking vertices does not change the linedef list, but the
      // list is read while the vertex list grows.
      const std::vector<int32_t> lines = window.selection.linedefs.items;
      for (const int32_t l : lines) {
        if (l < 0 || l >= map.iLinedefs) continue;
        MarkSelected(window, OBJ_VERTEX, map.linedefs[l].v1);
        MarkSelected(window, OBJ_VERTEX, map.linedefs[l].v2);
      }
      // The linedefs may go only now that their end vertices have been marked; cleared earlier,
      // the selection would be lost instead of converted.
      ClearKind(window, OBJ_LINEDEF);
      ClearKind(window, OBJ_SECTOR);
      ClearKind(window, OBJ_THING);
      break;
    }
    case EM_LINES:
      // The order matters: linedefs gained from vertices can close sectors, and the vertices are
      // cleared only after they have been used.
      SelectLinesFromVertices(window);
      SelectSectorsFromLines(window);
      ClearKind(window, OBJ_THING);
      ClearKind(window, OBJ_VERTEX);
      break;
    case EM_SECTORS:
      SelectLinesFromVertices(window);
      SelectSectorsFromLines(window);
      ClearKind(window, OBJ_THING);
      ClearKind(window, OBJ_VERTEX);
      // Runs last, when the selected sectors are settled, and drops the linedefs that face none of
      // them.
      DeselectLinesFromPartialSectors(window);
      break;
    case EM_THINGS:
      ClearKind(window, OBJ_LINEDEF);
      ClearKind(window, OBJ_SECTOR);
      ClearKind(window, OBJ_VERTEX);
      break;
    default:
      break;
  }
}

void RebuildSelection(MAPWINDATA& window) {
  SyncListsWithMarks(window);
  // Correcting for the mode clears whole kinds, such as things in EM_LINES, so during a paste the
  // marks are left as they are.
  if (window.operation != OP_PASTE) CorrectSelectionForMode(window);
}

// ---------------------------------------------------------------------------------
// Objects.

void AddObjectToSelection(MAPWINDATA& window, int32_t kind, int32_t index) {
  SelectObjects(window, kind, {index});
}

void RemoveObjectFromSelection(MAPWINDATA& window, int32_t kind, int32_t index) {
  DeselectObjects(window, kind, {index});
}

bool ObjectSelected(const MAPWINDATA& window, int32_t kind, int32_t index) {
  return HighlightObjSelected(*window.map, kind, index) != 0;
}

// Returns the byte itself and not just yes or no, which lets FindThroughWindow put back the exact
// value.
uint8_t HighlightObjSelected(const MAP& map, int32_t kind, int32_t index) {
  const uint8_t* byte = SelectedByte(map, kind, index);
  return byte ? *byte : 0;
}

int32_t SelectionCount(const MAPWINDATA& window) {
  const SELECTION_SET& s = window.selection;
  // Linedefs selected along with a sector count too: one square sector selected on its own gives 1
  // + 4 = 5.
  return s.sectors.count() + s.linedefs.count() + s.vertices.count() + s.things.count();
}

// Clears the kinds the current mode works with; in EM_MOVE that is none. DeselectAllBruteForce
// ignores the mode.
void DeselectAll(MAPWINDATA& window) {
  const int32_t mode = window.editMode;
  if (mode == EM_ANY || mode == EM_LINES || mode == EM_SECTORS) {
    ClearKind(window, OBJ_LINEDEF);
    ClearKind(window, OBJ_SECTOR);
  }
  if (mode == EM_THINGS || mode == EM_ANY) ClearKind(window, OBJ_THING);
  if (mode == EM_VERTICES || mode == EM_ANY) ClearKind(window, OBJ_VERTEX);
}

void DeselectAllBruteForce(MAPWINDATA& window) {
  for (const int32_t kind : {OBJ_SECTOR, OBJ_LINEDEF, OBJ_VERTEX, OBJ_THING}) ClearKind(window, kind);
}

void SelectLinesFromVertices(MAPWINDATA& window) {
  MAP& map = *window.map;
  for (int32_t l = 0; l < map.iLinedefs; ++l) {
    const LINEDEF& ld = map.linedefs[l];
    // Both ends must be selected. The bounds tests come first because they guard the reads of the
    // vertex array.
    if (ld.v1 < map.iVertices && ld.v2 < map.iVertices && map.vertices[ld.v1].selected &&
        map.vertices[ld.v2].selected)
      MarkSelected(window, OBJ_LINEDEF, l);
  }
}

std::vector<int32_t> MarkSectorsFromLines(MAP& map) {
  // -1 blocked by an unselected linedef; otherwise the highest vote so far.
  std::vector<int8_t> vote(static_cast<size_t>(map.iSectors), 0);
  for (int32_t l = 0; l < map.iLinedefs; ++l) {
    const uint8_t selected = map.linedefs[l].selected;
    for (int side = 0; side < 2; ++side) {
      const int32_t s = SideSector(map, l, side);
      if (s < 0) continue;
      // One unselected linedef sets -1, and the v >= 0 test keeps later votes from lifting it.
      // Linedef bytes 1, 1 and 2 give a sector 2; bytes 1, 0 and 2 give -1. A sector without
      // linedefs stays at 0 and is not marked.
      int8_t& v = vote[static_cast<size_t>(s)];
      if (!selected)
        v = -1;
      else if (v >= 0)
        v = std::max<int8_t>(v, (selected & 2) ? 2 : 1);
    }
  }
  std::vector<int32_t> marked;
  for (int32_t s = 0; s < map.iSectors; ++s)
    if (vote[static_cast<size_t>(s)] > 0 && !map.sectors[s].selected) {
      // The sector takes over the strongest mark of its linedefs, so one closed by a linedef with
      // bit 2 carries that bit until EndSelectOperation settles it.
      map.sectors[s].selected = static_cast<uint8_t>(vote[static_cast<size_t>(s)]);
      marked.push_back(s);
    }
  if (!marked.empty()) BumpRevision(map);
  return marked;
}

void SelectSectorsFromLines(MAPWINDATA& window) {
  // Appending directly cannot create a duplicate mark, as the returned sectors were all unmarked
  // before, and the revision has already been raised.
  for (const int32_t s : MarkSectorsFromLines(*window.map)) window.selection.sectors.items.push_back(s);
}

bool UnmarkLinesOfPartialSectors(MAP& map) {
  bool changed = false;
  for (int32_t l = 0; l < map.iLinedefs; ++l) {
    LINEDEF& ld = map.linedefs[l];
    if (!ld.selected) continue;
    const int32_t f = SideSector(map, l, 0), b = SideSector(map, l, 1);
    const bool frontSelected = f >= 0 && map.sectors[f].selected;
    const bool backSelected = b >= 0 && map.sectors[b].selected;
    // One selected sector on either side is enough to keep the linedef.
    if (!frontSelected && !backSelected) {
      ld.selected = 0;
      changed = true;
    }
  }
  if (changed) BumpRevision(map);
  return changed;
}

void DeselectLinesFromPartialSectors(MAPWINDATA& window) {
  if (UnmarkLinesOfPartialSectors(*window.map)) SyncListsWithMarks(window);
}

// ---------------------------------------------------------------------------------
// The auxiliary selection.

void CreateAuxiliarySelection(MAPWINDATA& window) {
  const MAP& map = *window.map;
  CleanAuxiliarySelection(window);
  for (const int32_t t : window.selection.things.items)
    if (t >= 0 && t < map.iThings) window.aux.things.items.push_back(t);
  // Neighbouring linedefs share vertices: the four sides of a square offer eight ends, and this
  // reduces them to four entries. Without it a vertex would be listed twice. Selected sectors
  // contribute only through their selected linedefs.
  std::vector<char> listed(static_cast<size_t>(map.iVertices), 0);
  auto add = [&](int32_t v) {
    if (v < 0 || v >= map.iVertices || listed[static_cast<size_t>(v)]) return;
    listed[static_cast<size_t>(v)] = 1;
    window.aux.vertices.items.push_back(v);
  };
  for (const int32_t v : window.selection.vertices.items) add(v);
  for (const int32_t l : window.selection.linedefs.items)
    if (l >= 0 && l < map.iLinedefs) {
      add(map.linedefs[l].v1);
      add(map.linedefs[l].v2);
    }
  // Sorting gives up the order of selection, so the front vertex GetAuxFixedPoint takes need not
  // be the first one picked. The things above keep their order.
  SortSelectionList(window.aux.vertices);
}

void CleanAuxiliarySelection(MAPWINDATA& window) { ClearSelectionSet(window.aux); }

void FindAuxSelectionBoundaries(const MAPWINDATA& window, int32_t* minX, int32_t* maxX, int32_t* minY,
                                int32_t* maxY) {
  const MAP& map = *window.map;
  // The limits start inside out so that the first point replaces all four. With nothing listed
  // they come back that way, each minimum above its maximum.
  int32_t x0 = 32767, x1 = -32768, y0 = 32767, y1 = -32768;
  auto widen = [&](int32_t x, int32_t y) {
    x0 = std::min(x0, x);
    x1 = std::max(x1, x);
    y0 = std::min(y0, y);
    y1 = std::max(y1, y);
  };
  for (const int32_t v : window.aux.vertices.items)
    if (v >= 0 && v < map.iVertices) widen(map.vertices[v].x, map.vertices[v].y);
  for (const int32_t t : window.aux.things.items)
    if (t >= 0 && t < map.iThings) widen(map.things[t].x, map.things[t].y);
  // A caller that needs only some of the limits may pass null for the others.
  if (minX) *minX = x0;
  if (maxX) *maxX = x1;
  if (minY) *minY = y0;
  if (maxY) *maxY = y1;
}

// Kind 1 asks for the first listed thing and kind 2 for the first listed vertex. Any other kind,
// an empty list or an index outside the map falls through to the middle of the boundaries.
void GetAuxFixedPoint(const MAPWINDATA& window, int kind, int32_t& x, int32_t& y) {
  const MAP& map = *window.map;
  if (kind == 1 && !window.aux.things.items.empty()) {
    const int32_t t = window.aux.things.items.front();
    if (t >= 0 && t < map.iThings) {
      x = map.things[t].x;
      y = map.things[t].y;
      return;
    }
  }
  if (kind == 2 && !window.aux.vertices.items.empty()) {
    const int32_t v = window.aux.vertices.items.front();
    if (v >= 0 && v < map.iVertices) {
      x = map.vertices[v].x;
      y = map.vertices[v].y;
      return;
    }
  }
  int32_t x0, x1, y0, y1;
  FindAuxSelectionBoundaries(window, &x0, &x1, &y0, &y1);
  // Integer division drops the fraction: limits 10 and 21 give 15. For an empty auxiliary
  // selection the sum is 32767 - 32768 = -1, which halves to 0, so the point is the origin.
  x = (x0 + x1) / 2;
  y = (y0 + y1) / 2;
}

// ---------------------------------------------------------------------------------
// Ending a rubber band, and selections from outside.

void EndSelectOperation(MAPWINDATA& window) {
  window.operation = OP_NONE;
  MAP& map = *window.map;
  auto commit = [](auto* records, int32_t count) {
    for (int32_t i = 0; i < count; ++i)
      if (records[i].selected & 2) records[i].selected = static_cast<uint8_t>((records[i].selected & ~2) | 1);
  };
  commit(map.linedefs.get(), map.iLinedefs);
  commit(map.sectors.get(), map.iSectors);
  commit(map.vertices.get(), map.iVertices);
  commit(map.things.get(), map.iThings);
  BumpRevision(map);
}

void ExtSetSelection(MAPWINDATA& window, const std::vector<int32_t>& indices, int32_t kind) {
  DeselectAll(window);
  // Comparing the mode with a kind relies on the EM_ and OBJ_ numbers agreeing. Changing to EM_ANY
  // converts nothing, so the objects selected next are kept whatever their kind.
  if (window.editMode != EM_ANY && window.editMode != kind) ChangeMode(window, EM_ANY);
  SelectObjects(window, kind, indices);
  NotifyInfoBar(window);
  RequestRedraw(window);
}

namespace {

int32_t KindOfFind(FindKind kind) {
  switch (kind) {
    case FindKind::Vertices:
      return OBJ_VERTEX;
    case FindKind::Linedefs:
      return OBJ_LINEDEF;
    case FindKind::Sectors:
      return OBJ_SECTOR;
    case FindKind::Things:
      return OBJ_THING;
    default:
      // OBJ_NONE makes both searches return 0 before they change the mode or the map.
      return OBJ_NONE;
  }
}

int32_t KindCount(const MAP& map, int32_t kind) {
  switch (kind) {
    case OBJ_VERTEX:
      return map.iVertices;
    case OBJ_LINEDEF:
      return map.iLinedefs;
    case OBJ_SECTOR:
      return map.iSectors;
    case OBJ_THING:
      return map.iThings;
    default:
      return 0;
  }
}

// Runs a search that selects through the marks, then carries its selection changes out
// as the window's own selecting and deselecting would.
template <typename Search>
int32_t FindThroughWindow(MAPWINDATA& window, int32_t kind, Search&& search) {
  MAP& map = *window.map;
  const int32_t count = KindCount(map, kind);
  std::vector<uint8_t> before(static_cast<size_t>(count));
  // The bytes are copied before the search runs, because it overwrites them and the difference is
  // what gets replayed.
  for (int32_t i = 0; i < count; ++i) before[static_cast<size_t>(i)] = HighlightObjSelected(map, kind, i);
  const int32_t found = search();
  std::vector<int32_t> added, removed;
  // Bounded by the count before and after, so an index is compared only if it exists in both.
  for (int32_t i = 0; i < count && i < KindCount(map, kind); ++i) {
    uint8_t* byte = SelectedByte(map, kind, i);
    const uint8_t was = before[static_cast<size_t>(i)];
    // With bytes 1, 0, 0 before and 0, 1, 0 after, object 1 is added and object 0 removed, and the
    // bytes go back to 1, 0, 0. Without that, MarkSelected would find object 1 already marked and
    // leave it out of the list.
    if (!was && *byte) added.push_back(i);
    if (was && !*byte) removed.push_back(i);
    *byte = was;  // put back: the window's own rules make the change below
  }
  // Additions come first, so the removals have the last word where the two touch the same sector
  // or linedef.
  SelectObjects(window, kind, added);
  DeselectObjects(window, kind, removed);
  RefreshHighlight(window);  // a replaced sidedef or sector number moves what a sector shows
  RequestRedraw(window);
  NotifyInfoBar(window);
  return found;
}

}  // namespace

int32_t FindReplaceInt(MAPWINDATA& window, int field, int comparison, int32_t value, int32_t newValue,
                       bool withinSelection, int mode) {
  const int32_t kind = KindOfFind(FindFieldKind(field, false));
  if (kind == OBJ_NONE) return 0;
  // The mode changes before the bytes are copied, so the copy already reflects whatever ChangeMode
  // did to the selection.
  if ((mode & FRM_SELECT) && window.editMode != EM_ANY && window.editMode != kind) ChangeMode(window, EM_ANY);
  return FindThroughWindow(window, kind, [&] {
    // The map as first argument picks the search that works on the map alone; its result is passed
    // on by FindThroughWindow.
    return tessaly::FindReplaceInt(*window.map, field, comparison, value, newValue, withinSelection, mode,
                                   window.gameConfig);
  });
}

int32_t FindReplaceStr(MAPWINDATA& window, int field, int comparison, std::string_view value,
                       std::string_view newValue, bool withinSelection, int mode) {
  // The second argument tells FindFieldKind that the field is a text one; FindReplaceInt passes
  // false.
  const int32_t kind = KindOfFind(FindFieldKind(field, true));
  if (kind == OBJ_NONE) return 0;
  if (window.editMode != EM_ANY && window.editMode != kind) ChangeMode(window, EM_ANY);
  return FindThroughWindow(window, kind, [&] {
    return tessaly::FindReplaceStr(*window.map, field, comparison, value, newValue, withinSelection, mode);
  });
}

}  // namespace tessaly
