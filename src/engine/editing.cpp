// Creation, linedef and sidedef operations, deletion with renumbering, stitching,
// linedef lookup tables and editor marks.
#include "engine/editing.h"

#include <algorithm>
#include <cstring>

#include "foundation/text.h"

namespace tessaly {

namespace {

// Index 0xFFFF means "no sidedef", so the last array slot is never used for one.
constexpr int32_t kMaxSidedefs = kNoSidedef;

bool LinedefIndexValid(const MAP& map, int32_t linedef) { return linedef >= 0 && linedef < map.iLinedefs; }
bool VertexIndexValid(const MAP& map, int32_t vertex) { return vertex >= 0 && vertex < map.iVertices; }

// Moves the records after `index` down one place and zeroes the freed slot.
template <class T>
void RemoveRecord(T* records, int32_t& count, int32_t index) {
  // Each record moves to a lower slot, so the overlapping forward copy never overwrites one it
  // still has to read. The index must lie below count.
  std::copy(records + index + 1, records + count, records + index);
  --count;
  // The count has already dropped, so records[count] is the old last slot, whose contents now also
  // sit one place lower.
  std::memset(static_cast<void*>(&records[count]), 0, sizeof(T));
}

// References that name no existing sidedef are not counted. That matches SplitLinedef, which
// copies a sidedef only where SidedefExists holds.
int ValidSideCount(const MAP& map, const LINEDEF& l) {
  return (SidedefExists(map, l.s1) ? 1 : 0) + (SidedefExists(map, l.s2) ? 1 : 0);
}

// Whether splitting the linedef has room for the new half and its sidedefs.
bool SplitFits(const MAP& map, int32_t linedef) {
  // Checking both arrays up front lets a split fail before it has changed anything. With 65534
  // sidedefs a one-sided linedef still fits (65535 <= 65535), while a two-sided one would need
  // 65536 and is refused.
  return map.iLinedefs < kMaxMapRecords &&
         map.iSidedefs + ValidSideCount(map, map.linedefs[linedef]) <= kMaxSidedefs;
}

// Deletes, in one pass, every vertex for which `doomed` is true, keeping the order of
// the others; linedef vertex indices are renumbered. Only for vertices no linedef
// uses. Returns the number deleted.
template <class Pred>
int32_t CompactUnusedVertices(MAP& map, Pred doomed) {
  const int32_t n = map.iVertices;
  std::vector<int32_t> newIndex(static_cast<size_t>(n));
  int32_t kept = 0;
  // kept never passes v, so the predicate still reads each vertex unmoved at its old index. With
  // vertices 1 and 3 of five doomed, newIndex becomes 0, -1, 1, -1, 2.
  for (int32_t v = 0; v < n; ++v) {
    if (doomed(v)) {
      newIndex[v] = -1;
      continue;
    }
    newIndex[v] = kept;
    if (kept != v) map.vertices[kept] = map.vertices[v];
    ++kept;
  }
  const int32_t deleted = n - kept;
  if (deleted == 0) return 0;
  std::memset(static_cast<void*>(&map.vertices[kept]), 0, sizeof(VERTEX) * static_cast<size_t>(deleted));
  map.iVertices = kept;
  // A linedef still using a deleted vertex would get -1 here, stored as 65535, which is why the
  // caller may only doom vertices that no linedef uses.
  for (int32_t i = 0; i < map.iLinedefs; ++i) {
    LINEDEF& l = map.linedefs[i];
    // References past the old count were dangling already; they shift like the rest.
    l.v1 = static_cast<uint16_t>(l.v1 < n ? newIndex[l.v1] : l.v1 - deleted);
    l.v2 = static_cast<uint16_t>(l.v2 < n ? newIndex[l.v2] : l.v2 - deleted);
  }
  return deleted;
}

// Deletes, in one pass over each array, every linedef for which `doomed` is true
// together with its sidedefs. The result is the same as DeleteLinedef on each of them
// from the last to the first: survivors keep their order, references to a deleted
// sidedef become 0xFFFF, valid references are renumbered, dangling ones stay.
template <class Pred>
void DeleteLinedefsWhere(MAP& map, Pred doomed) {
  // The old counts are kept because map.iSidedefs shrinks before the linedefs are renumbered, and
  // the renumbering must tell valid references from dangling ones by the old count.
  const int32_t linedefCount = map.iLinedefs, sidedefCount = map.iSidedefs;
  std::vector<uint8_t> lineGoes(static_cast<size_t>(linedefCount), 0);
  std::vector<uint8_t> sideGoes(static_cast<size_t>(sidedefCount), 0);
  bool any = false;
  // The predicate runs for every linedef before any record moves, so it can look at map.linedefs
  // with the old indices.
  for (int32_t i = 0; i < linedefCount; ++i) {
    if (!doomed(i)) continue;
    any = true;
    lineGoes[i] = 1;
    const LINEDEF& l = map.linedefs[i];
    // A sidedef shared with a surviving linedef goes too. The survivor's reference then becomes
    // kNoSidedef through newSide.
    if (SidedefExists(map, l.s1)) sideGoes[l.s1] = 1;
    if (SidedefExists(map, l.s2)) sideGoes[l.s2] = 1;
  }
  if (!any) return;
  std::vector<int32_t> newSide(static_cast<size_t>(sidedefCount));
  int32_t keptSides = 0;
  for (int32_t i = 0; i < sidedefCount; ++i) {
    if (sideGoes[i]) {
      newSide[i] = kNoSidedef;
      continue;
    }
    newSide[i] = keptSides;
    if (keptSides != i) map.sidedefs[keptSides] = map.sidedefs[i];
    ++keptSides;
  }
  std::memset(static_cast<void*>(&map.sidedefs[keptSides]), 0,
              sizeof(SIDEDEF) * static_cast<size_t>(sidedefCount - keptSides));
  map.iSidedefs = keptSides;
  int32_t keptLines = 0;
  for (int32_t i = 0; i < linedefCount; ++i) {
    if (lineGoes[i]) continue;
    LINEDEF& l = map.linedefs[keptLines];
    if (keptLines != i) l = map.linedefs[i];
    // kNoSidedef is never below sidedefCount, so an absent side passes through unchanged, as does
    // any other reference past the old count.
    if (l.s1 < sidedefCount) l.s1 = static_cast<uint16_t>(newSide[l.s1]);
    if (l.s2 < sidedefCount) l.s2 = static_cast<uint16_t>(newSide[l.s2]);
    ++keptLines;
  }
  std::memset(static_cast<void*>(&map.linedefs[keptLines]), 0,
              sizeof(LINEDEF) * static_cast<size_t>(linedefCount - keptLines));
  map.iLinedefs = keptLines;
}

// The lowest-indexed linedef joining a and b (either way) other than `except`, not
// marked LEF_DOOMED; -1 when none.
int32_t FindLiveLinedefBetween(const MAP& map, int32_t a, int32_t b, int32_t except) {
  // Doomed linedefs are passed over because StitchMultipleVertices only marks them during its
  // loop. Without the test, a duplicate already merged could be found and merged a second time.
  for (int32_t i = 0; i < map.iLinedefs; ++i) {
    if (i == except || (map.linedefs[i].editflags & LEF_DOOMED)) continue;
    const LINEDEF& l = map.linedefs[i];
    if ((l.v1 == a && l.v2 == b) || (l.v1 == b && l.v2 == a)) return i;
  }
  return -1;
}

// 0 when the point lies strictly in front of the linedef, 1 strictly behind, -1 on its
// supporting line. Exact.
int SideOfLinedefStrict(const MAP& map, int32_t linedef, int32_t x, int32_t y) {
  const VERTEX& a = map.vertices[map.linedefs[linedef].v1];
  const VERTEX& b = map.vertices[map.linedefs[linedef].v2];
  const int64_t s = side_of_lineii(a.x, a.y, b.x, b.y, x, y);
  return s < 0 ? 0 : s > 0 ? 1 : -1;
}

// The sectors named by the sidedefs of every linedef marked LEF_DOOMED.
std::vector<int32_t> SectorsOfDoomedLinedefs(const MAP& map) {
  // Sectors can appear repeatedly; DeleteEmptiedSectors sorts the list and drops the repeats.
  std::vector<int32_t> out;
  for (int32_t i = 0; i < map.iLinedefs; ++i) {
    const LINEDEF& l = map.linedefs[i];
    if (!(l.editflags & LEF_DOOMED)) continue;
    for (uint16_t sd : {l.s1, l.s2})
      if (SidedefExists(map, sd) && map.sidedefs[sd].sector >= 0) out.push_back(map.sidedefs[sd].sector);
  }
  return out;
}

// The per-side editor marks, front and back.
constexpr uint32_t kFrontSideMarks = LEF_LOOP_FRONT | LEF_ENCLOSED_FRONT | LEF_RETRY_FRONT |
                                     LEF_RESOLVED_FRONT | LEF_NEWLOOP_FRONT | LEF_RS_FRONT;
// Each back mark is the bit directly above its front mark, so one shift converts between the
// sides. The assertion below stops the build if a flag is moved and breaks that pairing.
constexpr uint32_t kBackSideMarks = kFrontSideMarks << 1;
static_assert((kBackSideMarks & kFrontSideMarks) == 0 &&
              kBackSideMarks == (LEF_LOOP_BACK | LEF_ENCLOSED_BACK | LEF_RETRY_BACK | LEF_RESOLVED_BACK |
                                 LEF_NEWLOOP_BACK | LEF_RS_BACK));

// Marks are returned in their front form whichever side they come from, so the result can be
// handed to SetSideMarks for either side.
uint32_t SideMarks(uint32_t flags, int side) {
  return side == 0 ? flags & kFrontSideMarks : (flags & kBackSideMarks) >> 1;
}

void SetSideMarks(uint32_t& flags, int side, uint32_t frontForm) {
  if (side == 0)
    flags = (flags & ~kFrontSideMarks) | frontForm;
  else
    flags = (flags & ~kBackSideMarks) | (frontForm << 1);
}

int32_t SideSectorOrNone(const MAP& map, const LINEDEF& l, int side) {
  const uint16_t sd = side == 0 ? l.s1 : l.s2;
  // A missing sidedef and a negative sector both give -1, so comparisons in
  // MergeDuplicateLinedefSides treat them as the same empty side.
  return SidedefExists(map, sd) ? std::max<int32_t>(map.sidedefs[sd].sector, -1) : -1;
}

std::vector<uint8_t> VerticesInUse(const MAP& map) {
  std::vector<uint8_t> used(static_cast<size_t>(map.iVertices), 0);
  for (int32_t i = 0; i < map.iLinedefs; ++i) {
    const LINEDEF& l = map.linedefs[i];
    // Dangling vertex references are ignored, since they would index past the end of the array.
    if (l.v1 < map.iVertices) used[l.v1] = 1;
    if (l.v2 < map.iVertices) used[l.v2] = 1;
  }
  return used;
}

}  // namespace

// ---------------------------------------------------------------------------------
// Creation.

int32_t AddVertex(MAP& map, int32_t x, int32_t y) {
  // The revision is bumped before the capacity test, so even a failed call counts as a change. The
  // other operations that bump first behave the same way.
  BumpRevision(map);
  if (map.iVertices >= kMaxMapRecords) return -1;
  VERTEX& v = map.vertices[map.iVertices];
  v = VERTEX{};
  v.x = ClampToInt16(x);
  v.y = ClampToInt16(y);
  return map.iVertices++;
}

int32_t AddThing(MAP& map, int32_t x, int32_t y) {
  BumpRevision(map);
  if (map.iThings >= kMaxMapRecords) return -1;
  THING& t = map.things[map.iThings];
  t = THING{};
  t.x = ClampToInt16(x);
  t.y = ClampToInt16(y);
  return map.iThings++;
}

int32_t AddLinedef(MAP& map, int32_t a, int32_t b) {
  BumpRevision(map);
  // The two vertices may be the same one; that makes a zero-length linedef, which
  // DeleteZeroLengthLinedefs can remove later.
  if (map.iLinedefs >= kMaxMapRecords || !VertexIndexValid(map, a) || !VertexIndexValid(map, b)) return -1;
  LINEDEF& l = map.linedefs[map.iLinedefs];
  l = LINEDEF{};
  l.v1 = static_cast<uint16_t>(a);
  l.v2 = static_cast<uint16_t>(b);
  // 0 is the index of a real sidedef, so an absent side has to be written explicitly.
  l.s1 = l.s2 = kNoSidedef;
  return map.iLinedefs++;
}

int32_t AddSector(MAP& map) {
  BumpRevision(map);
  if (map.iSectors >= kMaxMapRecords) return -1;
  map.sectors[map.iSectors] = SECTOR{};
  return map.iSectors++;
}

int32_t AddSidedef(MAP& map, int32_t sector) {
  BumpRevision(map);
  // Failure is kNoSidedef rather than -1, so the result can be stored directly in a linedef and
  // reads there as an absent side.
  if (map.iSidedefs >= kMaxSidedefs) return kNoSidedef;
  SIDEDEF& sd = map.sidedefs[map.iSidedefs];
  sd = SIDEDEF{};
  // The field has 16 signed bits. Sector 40000 is stored as -1, meaning none, instead of wrapping
  // round to -25536.
  sd.sector = static_cast<int16_t>(sector >= -32768 && sector <= 32767 ? sector : -1);
  FillTexNameBufferA(sd.upper, "-");
  FillTexNameBufferA(sd.middle, "-");
  FillTexNameBufferA(sd.lower, "-");
  return map.iSidedefs++;
}

void ApplySectorDefaults(SECTOR* sectors, const CONFIG* config, int32_t index) {
  // The limit is the record maximum, not map.iSectors, because only the bare array is passed in
  // and the count is unknown here.
  if (index < 0 || index >= kMaxMapRecords) return;
  SECTOR& s = sectors[index];
  // The record is reset before the defaults are looked up, so without a configuration or a
  // "defaultsector" section the sector ends up blank rather than keeping old values.
  s = SECTOR{};
  const CONFIG* defaults = config ? ConfigGetSubsection(config, u"defaultsector") : nullptr;
  if (!defaults) return;
  FillTexNameBufferW(s.tceiling, ConfigGetStringValue(defaults, u"tceiling"));
  FillTexNameBufferW(s.tfloor, ConfigGetStringValue(defaults, u"tfloor"));
  s.hceiling = ClampToInt16(ConfigGetInteger(defaults, u"hceiling"));
  s.hfloor = ClampToInt16(ConfigGetInteger(defaults, u"hfloor"));
  s.brightness = ClampToInt16(ConfigGetInteger(defaults, u"brightness"));
}

// ---------------------------------------------------------------------------------
// Linedefs and sidedefs.

void SetLinedefSidedef(MAP& map, int32_t linedef, uint16_t sidedef, int side) {
  BumpRevision(map);
  LINEDEF& l = map.linedefs[linedef];
  (side == 0 ? l.s1 : l.s2) = sidedef;
  // Clearing a side always leads to the impassable, one-sided flags. Setting one makes the linedef
  // two-sided only if a back sidedef exists after the assignment above. The linedef index is not
  // checked, so callers must pass a valid one.
  if (sidedef != kNoSidedef && SidedefExists(map, l.s2)) {
    l.flags = static_cast<uint16_t>((l.flags | LDF_TWOSIDED) & ~LDF_IMPASSABLE);
  } else {
    l.flags = static_cast<uint16_t>((l.flags | LDF_IMPASSABLE) & ~LDF_TWOSIDED);
  }
}

void FlipLinedef(MAP& map, int32_t linedef) {
  BumpRevision(map);
  LINEDEF& l = map.linedefs[linedef];
  // Reversing the direction turns the right side into the left, so swapping the sidedefs as well
  // keeps each facing the same area. The per-side editor marks are not moved; a caller that needs
  // them to follow must exchange them itself.
  std::swap(l.v1, l.v2);
  std::swap(l.s1, l.s2);
}

void FlipSelectedLinedefs(MAP& map, const SELECTION_LIST& linedefs) {
  for (int32_t l : linedefs.items)
    if (LinedefIndexValid(map, l)) FlipLinedef(map, l);
}

void ExchangeSelectedSidedefs(MAP& map, const SELECTION_LIST& linedefs) {
  BumpRevision(map);
  for (int32_t i : linedefs.items) {
    if (!LinedefIndexValid(map, i)) continue;
    // Unlike FlipLinedef, the vertices stay put, so each sidedef now faces the area the other one
    // faced.
    LINEDEF& l = map.linedefs[i];
    std::swap(l.s1, l.s2);
  }
}

void CopySidedefProperties(SIDEDEF* sidedefs, int32_t from, int32_t to) {
  if (from == to) return;
  sidedefs[to] = sidedefs[from];
}

int32_t SplitLinedef(MAP& map, int32_t linedef, int32_t vertex) {
  BumpRevision(map);
  if (!LinedefIndexValid(map, linedef) || !VertexIndexValid(map, vertex)) return -1;
  if (!SplitFits(map, linedef)) return -1;
  // A copy is needed because the original linedef is shortened below, while its old sidedef
  // references are still read after that.
  const LINEDEF old = map.linedefs[linedef];
  // The original keeps v1 to the new vertex and the half runs from there to the old v2. Both point
  // the same way, so front stays front on both.
  const int32_t half = AddLinedef(map, vertex, old.v2);
  if (half < 0) return -1;
  LINEDEF& n = map.linedefs[half];
  // Flags are copied as they are: the two-sided/impassable rule of SetLinedefSidedef
  // must not override what the original line had.
  n.flags = old.flags;
  n.effect = old.effect;
  n.tag = old.tag;
  n.editflags = old.editflags;
  n.selected = old.selected;
  map.linedefs[linedef].v2 = static_cast<uint16_t>(vertex);
  // Each half gets its own sidedef record, so deleting one half later does not strip the other.
  // SplitFits has already reserved the room, so AddSidedef cannot fail here.
  if (SidedefExists(map, old.s1)) {
    int32_t sd = AddSidedef(map, map.sidedefs[old.s1].sector);
    CopySidedefProperties(map.sidedefs.get(), old.s1, sd);
    map.linedefs[half].s1 = static_cast<uint16_t>(sd);
  }
  if (SidedefExists(map, old.s2)) {
    int32_t sd = AddSidedef(map, map.sidedefs[old.s2].sector);
    CopySidedefProperties(map.sidedefs.get(), old.s2, sd);
    map.linedefs[half].s2 = static_cast<uint16_t>(sd);
  }
  return half;
}

int32_t SplitLinedefAtPoint(MAP& map, int32_t linedef, int32_t x, int32_t y) {
  if (!LinedefIndexValid(map, linedef)) return -1;
  // AddVertex would clamp such a point to a different position and bend the linedef, so it is
  // refused instead.
  if (x < -32768 || x > 32767 || y < -32768 || y > 32767) return -1;
  const LINEDEF& l = map.linedefs[linedef];
  const VERTEX& a = map.vertices[l.v1];
  const VERTEX& b = map.vertices[l.v2];
  if ((a.x == x && a.y == y) || (b.x == x && b.y == y)) return -1;
  int32_t v = GetVertexFromPosition(map, x, y);
  if (v == l.v1 || v == l.v2) return -1;
  if (v < 0) {
    // Room for the split is checked before the vertex is added; otherwise a refused split would
    // leave a stray vertex behind.
    if (map.iVertices >= kMaxMapRecords || !SplitFits(map, linedef)) return -1;
    v = AddVertex(map, x, y);
  }
  return SplitLinedef(map, linedef, v);
}

int32_t BisectLinedef(MAP& map, int32_t linedef) {
  if (!LinedefIndexValid(map, linedef)) return -1;
  const LINEDEF& l = map.linedefs[linedef];
  const VERTEX& a = map.vertices[l.v1];
  const VERTEX& b = map.vertices[l.v2];
  // Integer division rounds towards zero: ends at x 0 and 5 give 2, ends at 0 and -5 give -2. A
  // linedef from (0,0) to (1,0) gets midpoint (0,0), its own end, so the split is refused with -1.
  return SplitLinedefAtPoint(map, linedef, (a.x + b.x) / 2, (a.y + b.y) / 2);
}

void BisectSelectedLinedefs(MAP& map, SELECTION_LIST& linedefs) {
  // All or nothing: the most the splits can need (a new vertex for every midpoint)
  // must fit before the first one is made.
  int64_t lines = 0, sides = 0;
  // An index listed twice is counted twice, which is right because the second pass splits the
  // already shortened linedef again.
  for (int32_t l : linedefs.items) {
    if (!LinedefIndexValid(map, l)) continue;
    ++lines;
    sides += ValidSideCount(map, map.linedefs[l]);
  }
  if (map.iLinedefs + lines > kMaxMapRecords || map.iVertices + lines > kMaxMapRecords ||
      map.iSidedefs + sides > kMaxSidedefs)
    return;
  // The new halves are gathered apart and added afterwards, because extending the selection while
  // looping over its items could invalidate the loop.
  std::vector<int32_t> halves;
  for (int32_t l : linedefs.items) {
    int32_t half = BisectLinedef(map, l);
    if (half >= 0) halves.push_back(half);
  }
  for (int32_t half : halves) AddToSelectionList(linedefs, half);
}

void MakeLineSingleSided(MAP& map, int32_t linedef) {
  if (!LinedefIndexValid(map, linedef)) return;
  const uint16_t back = map.linedefs[linedef].s2;
  if (!SidedefExists(map, back)) return;
  // DeleteSidedef would clear the reference by itself but leaves the flags alone. Detaching first
  // is what makes the linedef impassable and no longer two-sided.
  SetLinedefSidedef(map, linedef, kNoSidedef, 1);
  DeleteSidedef(map, back);
}

int32_t FindLinedefBetweenVerticesDirected(const MAP& map, int32_t a, int32_t b) {
  for (int32_t i = 0; i < map.iLinedefs; ++i) {
    const LINEDEF& l = map.linedefs[i];
    if (l.v1 == a && l.v2 == b) return i;
  }
  return -1;
}

int32_t FindLinedefBetweenVertices(const MAP& map, int32_t a, int32_t b) {
  // The direction a to b wins over a lower index: if linedef 3 runs from b to a and linedef 7 from
  // a to b, the result is 7. FindLiveLinedefBetween would return 3.
  int32_t l = FindLinedefBetweenVerticesDirected(map, a, b);
  return l >= 0 ? l : FindLinedefBetweenVerticesDirected(map, b, a);
}

int32_t GetVertexFromPosition(const MAP& map, int32_t x, int32_t y) {
  // When several vertices share the position, the lowest index is returned.
  for (int32_t i = 0; i < map.iVertices; ++i)
    if (map.vertices[i].x == x && map.vertices[i].y == y) return i;
  return -1;
}

// ---------------------------------------------------------------------------------
// Deletion.

bool DeleteThing(MAP& map, int32_t thing) {
  BumpRevision(map);
  if (thing < 0 || thing >= map.iThings) return false;
  RemoveRecord(map.things.get(), map.iThings, thing);
  return true;
}

bool DeleteSector(MAP& map, int32_t sector) {
  BumpRevision(map);
  if (sector < 0 || sector >= map.iSectors) return false;
  // Only higher sector numbers shift down; a sidedef naming the deleted sector keeps its number.
  // DeleteEmptiedSectors avoids that case by passing only sectors that no sidedef names.
  for (int32_t i = 0; i < map.iSidedefs; ++i) {
    int16_t& s = map.sidedefs[i].sector;
    if (s > sector) --s;
  }
  RemoveRecord(map.sectors.get(), map.iSectors, sector);
  return true;
}

bool DeleteSidedef(MAP& map, int32_t sidedef) {
  BumpRevision(map);
  if (sidedef < 0 || sidedef >= map.iSidedefs) return false;
  // References at or past the old count, including kNoSidedef, are left alone. Deleting sidedef 4
  // of 10 turns a reference to 4 into kNoSidedef and 7 into 6.
  const int32_t count = map.iSidedefs;
  auto renumber = [&](uint16_t& ref) {
    if (ref == sidedef)
      ref = kNoSidedef;
    else if (ref > sidedef && ref < count)
      --ref;
  };
  for (int32_t i = 0; i < map.iLinedefs; ++i) {
    renumber(map.linedefs[i].s1);
    renumber(map.linedefs[i].s2);
  }
  RemoveRecord(map.sidedefs.get(), map.iSidedefs, sidedef);
  return true;
}

bool DeleteLinedef(MAP& map, int32_t linedef) {
  BumpRevision(map);
  if (!LinedefIndexValid(map, linedef)) return false;
  // The sidedefs go first, while the record still names them. If both sides name the same sidedef,
  // this deletion clears both references and the next test finds nothing left to delete.
  if (SidedefExists(map, map.linedefs[linedef].s1)) DeleteSidedef(map, map.linedefs[linedef].s1);
  // Re-read: deleting the front may have renumbered the back.
  if (SidedefExists(map, map.linedefs[linedef].s2)) DeleteSidedef(map, map.linedefs[linedef].s2);
  RemoveRecord(map.linedefs.get(), map.iLinedefs, linedef);
  return true;
}

bool DeleteVertex(MAP& map, int32_t vertex) {
  BumpRevision(map);
  if (!VertexIndexValid(map, vertex)) return false;
  DeleteLinedefsWhere(
      map, [&](int32_t i) { return map.linedefs[i].v1 == vertex || map.linedefs[i].v2 == vertex; });
  // No remaining linedef uses the vertex itself, so only references above it need to move down.
  for (int32_t i = 0; i < map.iLinedefs; ++i) {
    LINEDEF& l = map.linedefs[i];
    if (l.v1 > vertex) --l.v1;
    if (l.v2 > vertex) --l.v2;
  }
  RemoveRecord(map.vertices.get(), map.iVertices, vertex);
  return true;
}

int32_t RemoveUnusedVertices(MAP& map, uint8_t mask) {
  BumpRevision(map);
  // A vertex must carry every bit of the mask to be removed. A mask of 0 therefore removes all
  // unused vertices.
  const std::vector<uint8_t> used = VerticesInUse(map);
  // One compaction pass gives the same result as deleting the vertices one by one
  // from the highest index down, since none of them has a linedef to delete.
  return CompactUnusedVertices(
      map, [&](int32_t v) { return !used[v] && (map.vertices[v].editflags & mask) == mask; });
}

LDLOOKUP InitOrphanVertexCheck(const MAP& map) { return BuildLDLookupTable(map, 1); }

int32_t DeleteOrphanedVertices(MAP& map, LDLOOKUP& table) {
  BumpRevision(map);
  // A vertex goes only if the table lists a linedef at it and none uses it now. Vertices that were
  // already loose, and those added after the table was built, stay. The table is matched by index,
  // so no vertex may be deleted or reordered between InitOrphanVertexCheck and this call.
  const std::vector<uint8_t> used = VerticesInUse(map);
  const int32_t known = static_cast<int32_t>(table.size());
  int32_t deleted =
      CompactUnusedVertices(map, [&](int32_t v) { return v < known && table[v].count() > 0 && !used[v]; });
  // The compaction may have renumbered vertices, so the table is emptied rather than left with
  // stale indices.
  DestroyLDLookupTable(map, table);
  return deleted;
}

void DeleteZeroLengthLinedefs(MAP& map) {
  BumpRevision(map);
  // Going from the last linedef down means a deletion only shifts indices that have already been
  // visited.
  for (int32_t i = map.iLinedefs - 1; i >= 0; --i) {
    const LINEDEF& l = map.linedefs[i];
    if (l.v1 == l.v2) {
      DeleteLinedef(map, i);
    } else if (l.v1 < map.iVertices && l.v2 < map.iVertices && map.vertices[l.v1].x == map.vertices[l.v2].x &&
               map.vertices[l.v1].y == map.vertices[l.v2].y) {
      // Two distinct vertices on one spot are merged, not just disconnected, so other linedefs at
      // the first vertex move to the second. The linedef between them already touches the target
      // and is deleted by the stitch.
      StitchVertices(map, l.v1, l.v2);
      // The stitch deleted this linedef and maybe others: every linedef not visited
      // yet now lies below min(i, count).
      i = std::min(i, map.iLinedefs);
    }
  }
}

void StitchMultipleVertices(MAP& map, const int32_t* vertices, int32_t count, int32_t target,
                            bool deleteVertices) {
  BumpRevision(map);
  if (!VertexIndexValid(map, target)) return;
  auto listed = [&](int32_t v) {
    return v != target && std::find(vertices, vertices + count, v) != vertices + count;
  };
  const uint16_t t = static_cast<uint16_t>(target);
  // Linedefs are only marked in this loop and deleted together afterwards, so i and the indices
  // found by the search stay valid throughout.
  for (int32_t i = 0; i < map.iLinedefs; ++i) {
    LINEDEF& l = map.linedefs[i];
    if (l.editflags & LEF_DOOMED) continue;
    const bool firstListed = listed(l.v1);
    if (!firstListed && !listed(l.v2)) continue;
    uint16_t& moving = firstListed ? l.v1 : l.v2;
    const uint16_t fixed = firstListed ? l.v2 : l.v1;
    // The other end is already the target, so moving this one would leave a linedef of zero
    // length.
    if (fixed == t) {
      l.editflags |= LEF_DOOMED;
    } else {
      // Moving the end would lay this linedef over an existing one. The moved linedef survives,
      // takes over the existing one's outer side, and the existing one is doomed.
      const int32_t existing = FindLiveLinedefBetween(map, t, fixed, i);
      if (existing >= 0) {
        // Which side of the existing linedef the moved end stood on, while it still
        // stood apart from the target.
        const VERTEX& m = map.vertices[moving];
        const int side = SideOfLinedefStrict(map, existing, m.x, m.y);
        moving = t;
        // False means the merge left the survivor with no sidedef although the pair had some
        // before: the same area lies on both sides, so neither linedef is needed.
        if (!MergeDuplicateLinedefSides(map, i, existing, side)) l.editflags |= LEF_DOOMED;
        map.linedefs[existing].editflags |= LEF_DOOMED;
        continue;
      }
    }
    moving = t;
  }
  // The target inherits the selection of any vertex merged into it, even when those vertices are
  // not deleted.
  for (int32_t i = 0; i < count; ++i) {
    int32_t v = vertices[i];
    if (v != target && VertexIndexValid(map, v) && map.vertices[v].selected)
      map.vertices[target].selected = 1;
  }
  // The sector numbers must be read before the deletion, because the sidedefs holding them
  // disappear with the doomed linedefs.
  std::vector<int32_t> touched = SectorsOfDoomedLinedefs(map);
  DeleteLinedefsWhere(map, [&](int32_t i) { return (map.linedefs[i].editflags & LEF_DOOMED) != 0; });
  DeleteEmptiedSectors(map, touched);
  if (!deleteVertices) return;
  // Deleting distinct indices from the highest down keeps the pending ones valid. The target
  // itself still shifts: stitching vertex 3 into 5 leaves the target at index 4, so callers must
  // not reuse the old number.
  std::vector<int32_t> sorted(vertices, vertices + count);
  std::sort(sorted.begin(), sorted.end());
  sorted.erase(std::unique(sorted.begin(), sorted.end()), sorted.end());
  for (auto it = sorted.rbegin(); it != sorted.rend(); ++it)
    if (*it != target) DeleteVertex(map, *it);
}

bool MergeDuplicateLinedefSides(MAP& map, int32_t survivor, int32_t duplicate, int survivorSide) {
  if (!LinedefIndexValid(map, survivor) || !LinedefIndexValid(map, duplicate) || survivor == duplicate)
    return true;
  BumpRevision(map);
  LINEDEF& s = map.linedefs[survivor];
  LINEDEF& d = map.linedefs[duplicate];
  // Sides are named in the duplicate's direction: 0 its front (right), 1 its back.
  const bool same = s.v1 == d.v1;
  // When the two linedefs run in opposite directions, the survivor's front lies on the duplicate's
  // back, so own(0) is 1.
  auto own = [&](int side) { return same ? side : 1 - side; };  // the survivor's side there
  int where = survivorSide;
  if (where != 0 && where != 1) {
    // The sides facing each other bounded one area: they name the same sector.
    const int32_t dFront = SideSectorOrNone(map, d, 0), dBack = SideSectorOrNone(map, d, 1);
    // With both running the same way, suppose the duplicate has sectors 2 in front and 5 behind,
    // and the survivor 5 in front and 9 behind. The back 5 meets the front 5, so the survivor lay
    // behind (where is 1). It then takes the duplicate's front and ends with 2 and 9, while 5 goes
    // to the duplicate.
    const int32_t sFront = SideSectorOrNone(map, s, own(0)), sBack = SideSectorOrNone(map, s, own(1));
    const bool inFront = dFront == sBack, behind = dBack == sFront;
    if (inFront != behind) {
      where = inFront ? 0 : 1;
    } else {
      // The same boundary twice, or no telling: the survivor stays as it is; only where
      // its sides and the duplicate's disagree is its sector derived again.
      if (dFront != sFront) s.editflags |= own(0) == 0 ? LEF_RS_FRONT : LEF_RS_BACK;
      if (dBack != sBack) s.editflags |= own(1) == 0 ? LEF_RS_FRONT : LEF_RS_BACK;
      return true;
    }
  }
  // The survivor lies on side `where` of the duplicate: the duplicate's side `where` and
  // the survivor's other side faced each other. The survivor takes the duplicate's
  // outer sidedef (the side away from `where`) and hands over its inner one.
  const int outer = 1 - where;
  // This has to be known before the swap, since it separates a pair that lost its sides in the
  // merge from one that never had any. The latter keeps its survivor.
  const bool hadSides = SidedefExists(map, s.s1) || SidedefExists(map, s.s2) || SidedefExists(map, d.s1) ||
                        SidedefExists(map, d.s2);
  uint16_t& mine = own(outer) == 0 ? s.s1 : s.s2;
  uint16_t& theirs = outer == 0 ? d.s1 : d.s2;
  std::swap(mine, theirs);
  // The marks describe the side that was just taken over, so they replace the survivor's own marks
  // there; its other side keeps its marks.
  SetSideMarks(s.editflags, own(outer), SideMarks(d.editflags, outer));
  const bool front = SidedefExists(map, s.s1), back = SidedefExists(map, s.s2);
  if (!front && !back) return !hadSides;
  // The flags are set once both sides are final, following the rule of SetLinedefSidedef.
  if (front && back) {
    s.flags = static_cast<uint16_t>((s.flags | LDF_TWOSIDED) & ~LDF_IMPASSABLE);
  } else {
    s.flags = static_cast<uint16_t>((s.flags | LDF_IMPASSABLE) & ~LDF_TWOSIDED);
    if (back) {
      // A single-sided linedef keeps its sidedef in front.
      FlipLinedef(map, survivor);
      // FlipLinedef swapped vertices and sidedefs but not the marks, so front and back marks trade
      // places here. LEF_RS_BACK, for example, becomes LEF_RS_FRONT.
      const uint32_t marks = s.editflags;
      s.editflags =
          (marks & ~(kFrontSideMarks | kBackSideMarks)) | SideMarks(marks, 1) | (SideMarks(marks, 0) << 1);
    }
  }
  return true;
}

void DeleteEmptiedSectors(MAP& map, std::vector<int32_t>& sectors) {
  // Repeats must go: deleting the same number twice would remove the sector that had just moved
  // into its place.
  std::sort(sectors.begin(), sectors.end());
  sectors.erase(std::unique(sectors.begin(), sectors.end()), sectors.end());
  if (sectors.empty()) return;
  // The table is built once and stays correct through the loop below, because deleting from the
  // highest number down does not renumber the lower sectors still to be tested.
  std::vector<uint8_t> named(static_cast<size_t>(map.iSectors), 0);
  for (int32_t i = 0; i < map.iSidedefs; ++i) {
    const int32_t s = map.sidedefs[i].sector;
    if (s >= 0 && s < map.iSectors) named[s] = 1;
  }
  for (auto it = sectors.rbegin(); it != sectors.rend(); ++it)
    if (*it >= 0 && *it < static_cast<int32_t>(named.size()) && !named[*it]) DeleteSector(map, *it);  // bumps
}

void StitchVertices(MAP& map, int32_t vertex, int32_t target) {
  StitchMultipleVertices(map, &vertex, 1, target, true);
}

void ReplaceVertexReferences(MAP& map, int32_t vertex, int32_t target) {
  // Keeping the vertex leaves all vertex indices unchanged, but linedefs that collapse or coincide
  // are still deleted, so linedef, sidedef and sector indices may change.
  StitchMultipleVertices(map, &vertex, 1, target, false);
}

// ---------------------------------------------------------------------------------
// Lookup tables and marks.

LDLOOKUP BuildLDLookupTable(const MAP& map, int kind) {
  LDLOOKUP table(static_cast<size_t>(map.iVertices));
  for (DYNAMICINTARRAY& list : table) InitialiseDynamicIntArray(list, 8);
  for (int32_t i = 0; i < map.iLinedefs; ++i) {
    const LINEDEF& l = map.linedefs[i];
    if (l.editflags & LEF_NOLOOKUP) continue;
    // A linedef with a dangling end is left out entirely, as its vertex number would index past
    // the table.
    if (l.v1 >= map.iVertices || l.v2 >= map.iVertices) continue;
    // For linedef 7 from vertex 2 to 5, kind 0 puts 5 in list 2 and 2 in list 5, while any other
    // kind puts 7 in both. The table is a snapshot and does not follow later edits.
    if (kind == 0) {
      AddToDynamicIntArray(table[l.v1], l.v2);
      AddToDynamicIntArray(table[l.v2], l.v1);
    } else {
      AddToDynamicIntArray(table[l.v1], i);
      AddToDynamicIntArray(table[l.v2], i);
    }
  }
  return table;
}

// Swapping with an empty table releases the memory, which clear() alone need not do.
void DestroyLDLookupTable(const MAP&, LDLOOKUP& table) { LDLOOKUP().swap(table); }

LDLOOKUP DeepCopyLDLookupTable(const MAP&, const LDLOOKUP& table) { return table; }

void ClearLineFlags(MAP& map, uint32_t mask) {
  for (int32_t i = 0; i < map.iLinedefs; ++i) map.linedefs[i].editflags &= ~mask;
}

void ClearVertexFlags(MAP& map, uint8_t mask) {
  for (int32_t i = 0; i < map.iVertices; ++i) map.vertices[i].editflags &= static_cast<uint8_t>(~mask);
}

void ClearChangingFlag(MAP& map) { ClearLineFlags(map, LEF_CHANGING); }
void ClearLinedefsLabelFlag(MAP& map) { ClearLineFlags(map, LEF_LABEL); }
void ClearRSFlag(MAP& map) { ClearLineFlags(map, LEF_RS); }
void ClearNewLoopFlags(MAP& map) { ClearLineFlags(map, LEF_NEWLOOP); }
void ClearLoopFlags(MAP& map) { ClearLineFlags(map, LEF_LOOP); }
void ClearEnclosureFlags(MAP& map) { ClearLineFlags(map, LEF_ENCLOSED); }
void ClearLoopAndEnclosureFlags(MAP& map) { ClearLineFlags(map, LEF_LOOP | LEF_ENCLOSED); }

void ClearDraggingFlags(MAP& map) {
  // LEF_LABEL and LEF_NEWLOOP are not in this list; they have their own clearing functions above.
  ClearLineFlags(map, LEF_CHANGING | LEF_LOOP | LEF_ENCLOSED | LEF_RS | LEF_MOVED);
  ClearVertexFlags(map, VEF_DRAGGING);
}

// ---------------------------------------------------------------------------------
// Record predicates.

bool LineIsZeroLength(const MAP& map, int32_t linedef) {
  const LINEDEF& l = map.linedefs[linedef];
  // Besides a shared vertex, two different vertices at the same position also count. Both vertex
  // indices must be valid, since they are not checked here.
  if (l.v1 == l.v2) return true;
  const VERTEX& a = map.vertices[l.v1];
  const VERTEX& b = map.vertices[l.v2];
  return a.x == b.x && a.y == b.y;
}

bool SectorHasNegativeHeight(const MAP& map, int32_t sector) {
  return map.sectors[sector].hceiling < map.sectors[sector].hfloor;
}

bool SectorsEqual(const MAP& map, int32_t a, int32_t b) {
  // Only the first kSectorDiskSize bytes are compared, so anything the record holds after them
  // does not affect equality.
  return std::memcmp(&map.sectors[a], &map.sectors[b], kSectorDiskSize) == 0;
}

}  // namespace tessaly
