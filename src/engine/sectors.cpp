#include "engine/sectors.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/drawing.h"
#include "engine/mapobjgrid.h"

namespace tessaly {

namespace {

constexpr uint32_t LoopMark(int side) { return side ? LEF_LOOP_BACK : LEF_LOOP_FRONT; }

uint16_t SideSidedef(const MAP& map, int32_t linedef, int side) {
  return side ? map.linedefs[linedef].s2 : map.linedefs[linedef].s1;
}

// The sector of the linedef's sidedef on `side`, or -1 when it has none.
int32_t SideSectorOf(const MAP& map, int32_t linedef, int side) {
  const uint16_t sd = SideSidedef(map, linedef, side);
  return SidedefExists(map, sd) ? map.sidedefs[sd].sector : -1;
}

void SetTracedSidesSector(MAP& map, const LOOPDESC& loop, int32_t sector) {
  for (int32_t i = 0; i < loop.lines.count(); ++i) {
    const uint16_t sd = SideSidedef(map, loop.lines.items[i], LoopTracedSide(loop, i));
    if (SidedefExists(map, sd)) map.sidedefs[sd].sector = static_cast<int16_t>(sector);
  }
}

// A new sector holding a copy of `from`'s whole record, or -1 when the array is full.
int32_t CopySector(MAP& map, int32_t from) {
  const int32_t n = AddSector(map);
  if (n >= 0) map.sectors[n] = map.sectors[from];
  return n;
}

bool Midpoint(const MAP& map, const LOOPDESC& loop, double& x, double& y) {
  if (loop.lines.count() == 0) return false;
  GetLineSideSpot(map, loop.lines.items[0], 0, 0.0, x, y);
  return true;
}

bool TakesPart(const MAP& map, int32_t sector, bool selectedOnly) {
  return !selectedOnly || (map.sectors[sector].selected & 1);
}

std::string SectorKey(const MAP& map, int32_t sector) {
  return std::string(reinterpret_cast<const char*>(&map.sectors[sector]), kSectorDiskSize);
}

}  // namespace

// ---------------------------------------------------------------------------------
// Loop records.

LOOPDESC::~LOOPDESC() {
  // Unlink the tail one record at a time: a recursive release of a long list could
  // exhaust the stack.
  std::unique_ptr<LOOPDESC> rest = std::move(next);
  while (rest) rest = std::move(rest->next);
}

LOOPLIST::LOOPLIST(LOOPLIST&& other) noexcept
    : head(std::move(other.head)), tail(other.tail), count(other.count) {
  other.tail = nullptr;
  other.count = 0;
}

LOOPLIST& LOOPLIST::operator=(LOOPLIST&& other) noexcept {
  if (this != &other) {
    head = std::move(other.head);
    tail = other.tail;
    count = other.count;
    other.tail = nullptr;
    other.count = 0;
  }
  return *this;
}

LOOPDESC& AppendLoop(LOOPLIST& list, int startSide, int32_t sector) {
  auto loop = std::make_unique<LOOPDESC>();
  loop->startSide = startSide;
  loop->sector = sector;
  LOOPDESC* raw = loop.get();
  if (list.tail)
    list.tail->next = std::move(loop);
  else
    list.head = std::move(loop);
  list.tail = raw;
  ++list.count;
  return *raw;
}

void DestroyLoopList(LOOPLIST& list) {
  list.head.reset();
  list.tail = nullptr;
  list.count = 0;
}

int LoopTracedSide(const LOOPDESC& loop, int32_t i) {
  const bool same = i < loop.sides.count() && loop.sides.items[i] != 0;
  return same ? loop.startSide : 1 - loop.startSide;
}

bool PointInLoop(const MAP& map, const LOOPDESC& loop, double x, double y) {
  return PointInLinedefs(map, x, y, loop.lines.items.data(), loop.lines.count());
}

const LOOPDESC* InnermostLoopContaining(const MAP& map, const LOOPLIST& loops, double x, double y) {
  const LOOPDESC* best = nullptr;
  for (const LOOPDESC* loop = loops.head.get(); loop; loop = loop->next.get()) {
    if (!PointInLoop(map, *loop, x, y)) continue;
    double mx, my;
    if (!best || (Midpoint(map, *loop, mx, my) && PointInLoop(map, *best, mx, my))) best = loop;
  }
  return best;
}

// ---------------------------------------------------------------------------------
// Resolving components.

void ResolveSelectedSectors(MAP& map, const SELECTION_LIST& sectors) {
  BumpRevision(map);
  if (sectors.count() == 0) return;
  // The operation adds no vertices and no linedefs, so one lookup table serves every
  // sector. Sides are grouped by sector once; a side's sector only ever changes to a
  // copy made while its own sector is resolved, so a group holds every side that
  // still has its sector when that sector's turn comes (and is re-checked then).
  LDLOOKUP table = BuildLDLookupTable(map, 1);
  std::unordered_map<int32_t, std::vector<int32_t>> sidesBySector;  // linedef * 2 + side
  for (int32_t i = 0; i < map.iLinedefs; ++i)
    for (int side = 0; side < 2; ++side) {
      const int32_t s = SideSectorOf(map, i, side);
      if (s >= 0) sidesBySector[s].push_back(i * 2 + side);
    }

  // Copies made here are appended; an entry naming one of those indices is not a
  // sector that was listed.
  const int32_t listedLimit = map.iSectors;
  for (const int32_t sector : sectors.items) {
    if (sector < 0 || sector >= listedLimit) continue;
    auto group = sidesBySector.find(sector);
    if (group == sidesBySector.end()) continue;

    LOOPLIST enclosing, holes;
    for (const int32_t entry : group->second) {
      const int32_t l = entry / 2;
      const int side = entry % 2;
      if (SideSectorOf(map, l, side) != sector) continue;
      if (map.linedefs[l].editflags & LoopMark(side)) continue;
      DYNAMICINTARRAY lines, sideFlags;
      if (FindLoopFromLine(map, l, side, l, side, sector, lines, &sideFlags, table, nullptr, nullptr)) {
        double px, py;
        GetLineSideSpot(map, l, side, 0.1, px, py);
        const bool inside = PointInLinedefs(map, px, py, lines.items.data(), lines.count());
        LOOPDESC& loop = AppendLoop(inside ? enclosing : holes, side, sector);
        loop.lines = std::move(lines);
        loop.sides = std::move(sideFlags);
        for (int32_t i = 0; i < loop.lines.count(); ++i)
          map.linedefs[loop.lines.items[i]].editflags |= LoopMark(LoopTracedSide(loop, i));
      } else {
        LOOPDESC& loop = AppendLoop(holes, side, sector);
        AddToDynamicIntArray(loop.lines, l);
        AddToDynamicIntArray(loop.sides, 1);
        map.linedefs[l].editflags |= LoopMark(side);
      }
    }

    if (!enclosing.empty()) {
      // The first enclosing loop keeps the sector; each further one becomes a copy.
      for (LOOPDESC* loop = enclosing.head->next.get(); loop; loop = loop->next.get()) {
        const int32_t copy = CopySector(map, sector);
        if (copy < 0) break;  // array full: the remaining loops keep the sector
        loop->sector = copy;
        SetTracedSidesSector(map, *loop, copy);
      }
      int32_t outsideCopy = -1;
      for (const LOOPDESC* hole = holes.head.get(); hole; hole = hole->next.get()) {
        const int32_t first = hole->lines.items[0];
        double px, py;
        GetLineSideSpot(map, first, 0, 0.01, px, py);
        if (PointInLoop(map, *hole, px, py)) GetLineSideSpot(map, first, 1, 0.01, px, py);
        // The innermost rule as this operation words it: a later containing loop
        // replaces the candidate unless the candidate lies inside the later one.
        const LOOPDESC* best = nullptr;
        for (const LOOPDESC* loop = enclosing.head.get(); loop; loop = loop->next.get()) {
          if (!PointInLoop(map, *loop, px, py)) continue;
          double mx, my;
          if (!best || (Midpoint(map, *best, mx, my) && !PointInLoop(map, *loop, mx, my))) best = loop;
        }
        int32_t target = sector;
        if (best) {
          target = best->sector;
        } else {
          if (outsideCopy < 0) outsideCopy = CopySector(map, sector);
          if (outsideCopy >= 0) target = outsideCopy;
        }
        SetTracedSidesSector(map, *hole, target);
      }
    }
    for (const LOOPDESC* loop = enclosing.head.get(); loop; loop = loop->next.get())
      for (const int32_t l : loop->lines.items) map.linedefs[l].editflags &= ~LEF_LOOP;
    for (const LOOPDESC* loop = holes.head.get(); loop; loop = loop->next.get())
      for (const int32_t l : loop->lines.items) map.linedefs[l].editflags &= ~LEF_LOOP;
  }
  ClearLoopFlags(map);
}

// ---------------------------------------------------------------------------------
// Joining and merging.

namespace {

// The target and the sectors to fold into it, in folding order: the last usable entry
// of the list, then the others from the second-to-last to the first, each once.
// Duplicates would otherwise delete the target or, after renumbering, an unlisted
// sector.
std::vector<int32_t> JoinOrder(const MAP& map, const SELECTION_LIST& sectors) {
  std::vector<int32_t> work;
  for (auto it = sectors.items.rbegin(); it != sectors.items.rend(); ++it) {
    const int32_t s = *it;
    if (s < 0 || s >= map.iSectors) continue;
    if (std::find(work.begin(), work.end(), s) == work.end()) work.push_back(s);
  }
  return work;
}

// JoinSelectedSectors without the orphan check; `work` as JoinOrder gives it.
int32_t FoldSectors(MAP& map, std::vector<int32_t> work, bool removeSharedLines) {
  int32_t target = work[0];
  for (size_t k = 1; k < work.size(); ++k) {
    const int32_t x = work[k];
    if (removeSharedLines) {
      for (int32_t i = map.iLinedefs - 1; i >= 0; --i) {
        const LINEDEF& l = map.linedefs[i];
        if (!SidedefExists(map, l.s1) || !SidedefExists(map, l.s2)) continue;
        const int32_t a = map.sidedefs[l.s1].sector, b = map.sidedefs[l.s2].sector;
        if ((a == x && b == target) || (a == target && b == x)) DeleteLinedef(map, i);
      }
    }
    for (int32_t i = 0; i < map.iSidedefs; ++i)
      if (map.sidedefs[i].sector == x) map.sidedefs[i].sector = static_cast<int16_t>(target);
    DeleteSector(map, x);
    if (target > x) --target;
    for (size_t j = k + 1; j < work.size(); ++j)
      if (work[j] > x) --work[j];
  }
  return target;
}

}  // namespace

int32_t JoinSelectedSectors(MAP& map, const SELECTION_LIST& sectors, bool removeSharedLines) {
  BumpRevision(map);
  std::vector<int32_t> work = JoinOrder(map, sectors);
  if (work.size() < 2) return -1;
  if (!removeSharedLines) return FoldSectors(map, std::move(work), false);
  LDLOOKUP orphans = InitOrphanVertexCheck(map);
  const int32_t target = FoldSectors(map, std::move(work), true);
  DeleteOrphanedVertices(map, orphans);
  return target;
}

int32_t FindIdenticalSectorSet(const MAP& map, int32_t start, bool selectedOnly, SELECTION_LIST& out) {
  const int32_t n = map.iSectors;
  if (n <= 0) return -1;
  // Each class of identical taking-part sectors in ascending order: a candidate is
  // skipped exactly when it is not the first of its class.
  std::unordered_map<std::string, std::vector<int32_t>> classes;
  for (int32_t s = 0; s < n; ++s)
    if (TakesPart(map, s, selectedOnly)) classes[SectorKey(map, s)].push_back(s);
  const int64_t first = ((int64_t(start) % n) + n) % n;
  for (int64_t k = 0; k < n; ++k) {
    const int32_t c = static_cast<int32_t>((first + k) % n);
    if (!TakesPart(map, c, selectedOnly)) continue;
    const std::vector<int32_t>& members = classes[SectorKey(map, c)];
    if (members.size() < 2 || members[0] != c) continue;
    for (size_t i = 1; i < members.size(); ++i) out.items.push_back(members[i]);
    out.items.push_back(c);
    return c;
  }
  return -1;
}

int32_t MergeIdenticalSectors(MAP& map, bool selectedOnly) {
  BumpRevision(map);
  // One orphan check around all the merges: merging never gives a vertex a linedef,
  // so this deletes exactly the vertices the merges one by one would.
  LDLOOKUP orphans = InitOrphanVertexCheck(map);
  int32_t merged = 0;
  SELECTION_LIST set;
  for (;;) {
    ClearSelectionList(set);
    if (FindIdenticalSectorSet(map, 0, selectedOnly, set) < 0) break;
    std::vector<int32_t> work = JoinOrder(map, set);
    if (work.size() < 2) break;
    FoldSectors(map, std::move(work), true);
    ++merged;
  }
  DeleteOrphanedVertices(map, orphans);
  return merged;
}

// ---------------------------------------------------------------------------------
// Interiors and sidedness.

void RemoveSelectedSectorInteriors(MAP& map, SELECTION_LIST& sectors) {
  BumpRevision(map);
  LDLOOKUP orphans = InitOrphanVertexCheck(map);
  SortSelectionList(sectors);
  std::vector<int32_t> work(sectors.items.begin(), sectors.items.end());
  work.erase(std::unique(work.begin(), work.end()), work.end());
  for (auto it = work.rbegin(); it != work.rend(); ++it) {
    const int32_t s = *it;
    if (s < 0 || s >= map.iSectors) continue;
    for (int32_t i = map.iLinedefs - 1; i >= 0; --i) {
      const int32_t front = SideSectorOf(map, i, 0), back = SideSectorOf(map, i, 1);
      const bool hasBack = SidedefExists(map, map.linedefs[i].s2);
      if (SidedefExists(map, map.linedefs[i].s1) && front == s) {
        if (!hasBack || back == s) {
          DeleteLinedef(map, i);
        } else {
          FlipLinedef(map, i);
          MakeLineSingleSided(map, i);
        }
      } else if (hasBack && back == s) {
        MakeLineSingleSided(map, i);
      }
    }
    // A sidedef that no linedef uses would otherwise name whatever sector moves into
    // this index.
    for (int32_t i = 0; i < map.iSidedefs; ++i)
      if (map.sidedefs[i].sector == s) map.sidedefs[i].sector = -1;
    DeleteSector(map, s);
  }
  DeleteOrphanedVertices(map, orphans);
}

void MakeSelectedLinesSingleSided(MAP& map, const SELECTION_LIST& linedefs) {
  BumpRevision(map);
  for (const int32_t l : linedefs.items)
    if (l >= 0 && l < map.iLinedefs) MakeLineSingleSided(map, l);
}

void MakeSelectedLinesDoubleSided(MAP& map, const SELECTION_LIST& linedefs, const CONFIG* mapOptions) {
  BumpRevision(map);
  // Propagation adds no vertices or linedefs (it only flips and adds sidedefs), so
  // one lookup table serves the whole list.
  LDLOOKUP table;
  bool haveTable = false;
  for (const int32_t l : linedefs.items) {
    if (l < 0 || l >= map.iLinedefs) continue;
    if (SidedefExists(map, map.linedefs[l].s2)) continue;
    // 0xFFFF is never handed out, so at most 65535 sidedefs exist.
    if (map.iSidedefs >= kMaxMapRecords - 1) continue;
    int32_t behind = FindLineSideSector(map, l, 1);
    if (behind < 0 || behind >= map.iSectors) {
      behind = AddSector(map);
      if (behind < 0) continue;  // sector array full: refuse this linedef
      ApplySectorDefaults(map.sectors.get(), mapOptions, behind);
    }
    const int32_t sd = AddSidedef(map, -1);
    if (sd == kNoSidedef) continue;
    SetLinedefSidedef(map, l, static_cast<uint16_t>(sd), 1);
    if (!haveTable) {
      table = BuildLDLookupTable(map, 1);
      haveTable = true;
    }
    PropagateNewSector(map, table, l, 1, behind, nullptr);
  }
}

}  // namespace tessaly
