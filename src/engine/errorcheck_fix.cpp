// The repairs of the error checker.
#include <algorithm>

#include "engine/drawing.h"
#include "engine/editing.h"
#include "engine/errorcheck.h"
#include "engine/mapobjgrid.h"
#include "engine/stitching.h"

namespace tessaly {

namespace {

// Repairs single errors of a map. FixMapError hands an error to ApplyRepair, which checks the
// object numbers and the defect against the map as it is now before changing anything.
// SplitAtCrossing and CloseBrokenSector do the larger repairs and also serve the two direct entry
// points; they only report a change, and the entry points call BumpRevision after it. The boundary
// walk keeps its visited marks in the editflags of the linedefs and clears them before it returns.
uint32_t SideMark(int side) { return side == 0 ? 0x700u : 0x3800u; }

uint16_t& SideRef(LINEDEF& l, int side) { return side == 0 ? l.s1 : l.s2; }

// True when both linedefs run the same way along the boundary, so the region stays on the same
// side. From 3->7 to 7->9 the side is kept; from 3->7 to 9->7 it has to change.
bool ContinuesHeadToTail(const LINEDEF& current, const LINEDEF& next) {
  return next.v2 == current.v1 || current.v2 == next.v1;
}

// FlipLinedef, with the side marks of the walk moving with their sides.
void FlipWithMarks(MAP& map, int32_t linedef) {
  FlipLinedef(map, linedef);
  uint32_t& flags = map.linedefs[linedef].editflags;
  const uint32_t front = flags & SideMark(0), back = flags & SideMark(1);
  // The two masks are three bits apart: 0x700 << 3 is 0x3800 and 0x3800 >> 3 is 0x700. Without the
  // exchange the walk would take the unvisited side for the visited one.
  flags = (flags & ~LEF_ALIGNED) | (front << 3) | (back >> 3);
}

bool SplitAtCrossing(MAP& map, int32_t a, int32_t b) {
  // Both orders are tried because, for linedefs on one line, LinedefsCross looks only at the first
  // vertex of its first argument.
  if (!LinedefsCross(map, a, b) && !LinedefsCross(map, b, a)) return false;
  const VERTEX& a1 = map.vertices[map.linedefs[a].v1];
  const VERTEX& a2 = map.vertices[map.linedefs[a].v2];
  const VERTEX& b1 = map.vertices[map.linedefs[b].v1];
  const VERTEX& b2 = map.vertices[map.linedefs[b].v2];
  // Linedefs lying on one line give a's first vertex, which lies inside b.
  int32_t x = 0, y = 0;
  LineSegmentIntersection(a1.x, a1.y, a2.x, a2.y, b1.x, b1.y, b2.x, b2.y, x, y);
  // The point is fixed before either split, so both linedefs are cut at the same place. A negative
  // result means that linedef was not split; one successful split is enough to go on.
  const int32_t halfA = SplitLinedefAtPoint(map, a, x, y);
  const int32_t halfB = SplitLinedefAtPoint(map, b, x, y);
  if (halfA < 0 && halfB < 0) return false;
  std::vector<int32_t> pieces{a, b};
  if (halfA >= 0) pieces.push_back(halfA);
  if (halfB >= 0) pieces.push_back(halfB);
  // LEF_RS picks out the pieces for CorrectRSSectorReferences and is taken off again afterwards,
  // so that a later correction does not pick them up.
  for (int32_t l : pieces) map.linedefs[l].editflags |= LEF_RS;
  CorrectRSSectorReferences(map);
  for (int32_t l : pieces) map.linedefs[l].editflags &= ~LEF_RS;
  return true;
}

bool CloseBrokenSector(MAP& map, int32_t linedef, int side) {
  if (linedef < 0 || linedef >= map.iLinedefs || (side != 0 && side != 1)) return false;
  {
    const uint16_t sd = SideRef(map.linedefs[linedef], side);
    if (!SidedefExists(map, sd)) return false;
    const int32_t s = map.sidedefs[sd].sector;
    if (s < 0 || s >= map.iSectors) return false;
  }
  // Held by value, since the walk adds and rewrites sidedefs.
  const int16_t sector = map.sidedefs[SideRef(map.linedefs[linedef], side)].sector;
  // One table serves the whole walk: flipping a linedef or giving it a sidedef does not change
  // which linedefs meet at a vertex.
  const LDLOOKUP table = BuildLDLookupTable(map, 1);
  bool changed = false;
  int32_t l = linedef;
  int s = side;
  // Each step marks a side not marked before, so the walk ends within this many.
  const int64_t limit = 2 * static_cast<int64_t>(map.iLinedefs) + 2;
  for (int64_t step = 0; step <= limit; ++step) {
    if (map.linedefs[l].editflags & SideMark(s)) break;
    map.linedefs[l].editflags |= SideMark(s);
    // The starting side was checked above and supplies the sector, so work begins with the next
    // one.
    if (step > 0) {
      // A new sidedef here would leave the linedef with a back and no front. After the flip the
      // same region is at the front, and the walk still leaves by the same vertex, which is now
      // v2.
      if (s == 1 && !SidedefExists(map, map.linedefs[l].s1)) {
        FlipWithMarks(map, l);
        s = 0;
        changed = true;
      }
      uint16_t sd = SideRef(map.linedefs[l], s);
      if (!SidedefExists(map, sd)) {
        const int32_t fresh = AddSidedef(map, sector);
        // Sides already given the sector keep it; the marks are still cleared below and the
        // earlier changes reported.
        if (fresh == kNoSidedef) break;
        sd = static_cast<uint16_t>(fresh);
        SetLinedefSidedef(map, l, sd, s);
        changed = true;
      }
      if (map.sidedefs[sd].sector != sector) {
        map.sidedefs[sd].sector = sector;
        changed = true;
      }
    }
    // A front side is followed towards v2 and a back side towards v1, which keeps the region on
    // the same hand all the way round.
    const int32_t next = FindNearestAdjacentLinedef(map, table, l, s, s == 0, nullptr, nullptr);
    // At a dead end the next linedef is l itself, which does not continue head to tail, so the
    // walk turns to its other side and comes back along it.
    if (!ContinuesHeadToTail(map.linedefs[l], map.linedefs[next])) s = 1 - s;
    l = next;
  }
  // A mark left behind would stop a later walk as soon as it reached that side.
  ClearLineFlags(map, LEF_ALIGNED);
  return changed;
}

}  // namespace

bool FixCrossingLinedefs(MAP& map, int32_t a, int32_t b) {
  if (!SplitAtCrossing(map, a, b)) return false;
  BumpRevision(map);
  return true;
}

bool FixBrokenSectorFromLinedef(MAP& map, int32_t linedef, int side) {
  if (!CloseBrokenSector(map, linedef, side)) return false;
  BumpRevision(map);
  return true;
}

namespace {

bool VertexValid(const MAP& map, int32_t v) { return v >= 0 && v < map.iVertices; }
bool LinedefValid(const MAP& map, int32_t l) { return l >= 0 && l < map.iLinedefs; }

bool VertexUnused(const MAP& map, int32_t vertex) {
  for (int32_t i = 0; i < map.iLinedefs; ++i)
    if (map.linedefs[i].v1 == vertex || map.linedefs[i].v2 == vertex) return false;
  return true;
}

bool SidedefUnused(const MAP& map, int32_t sidedef) {
  for (int32_t i = 0; i < map.iLinedefs; ++i)
    if (map.linedefs[i].s1 == sidedef || map.linedefs[i].s2 == sidedef) return false;
  return true;
}

bool SectorUnused(const MAP& map, int32_t sector) {
  for (int32_t i = 0; i < map.iSidedefs; ++i)
    if (map.sidedefs[i].sector == sector) return false;
  return true;
}

// A new sidedef of the sector found on that side of the linedef; never a reference
// to "no sidedef".
bool AddMissingSidedef(MAP& map, int32_t linedef, int side) {
  const int32_t sector = FindLineSideSector(map, linedef, side);
  if (sector < 0 || sector >= map.iSectors) return false;
  const int32_t sd = AddSidedef(map, sector);
  if (sd == kNoSidedef) return false;
  SetLinedefSidedef(map, linedef, static_cast<uint16_t>(sd), side);
  return true;
}

// Detaches the back sidedef of a one-sided linedef (flags as they are) and deletes it
// unless another linedef still refers to it.
bool RemoveExtraneousBack(MAP& map, int32_t linedef) {
  const uint16_t back = map.linedefs[linedef].s2;
  // Detached before the search, or this linedef's own reference would make the sidedef look used.
  // The detaching alone is a change, hence the unconditional true.
  map.linedefs[linedef].s2 = kNoSidedef;
  if (SidedefUnused(map, back)) DeleteSidedef(map, back);
  return true;
}

bool ApplyRepair(MAP& map, const MAPERROR& e, const ERRORFIXSETTINGS& settings) {
  const int32_t a = e.objects[0], b = e.objects[1];
  switch (e.errorclass) {
    case ERR_COINCIDENT_VERTICES:
      if (!VertexValid(map, a) || !VertexValid(map, b) || a == b) return false;
      // The vertices may have moved since the error was found, and stitching them would then drag
      // linedefs along.
      if (map.vertices[a].x != map.vertices[b].x || map.vertices[a].y != map.vertices[b].y) return false;
      StitchVertices(map, a, b);
      // Nothing moved, so no sector needs deriving again.
      ClearRSFlag(map);
      return true;
    case ERR_UNUSED_VERTEX:
      return VertexValid(map, a) && VertexUnused(map, a) && DeleteVertex(map, a);
    case ERR_ZERO_LENGTH_LINE:
      return LinedefValid(map, a) && LineIsZeroLength(map, a) && DeleteLinedef(map, a);
    case ERR_THING_OUTSIDE:
      return a >= 0 && a < map.iThings && !ThingInLevel(map, a) && DeleteThing(map, a);
    case ERR_NEGATIVE_HEIGHT:
      if (a < 0 || a >= map.iSectors || !SectorHasNegativeHeight(map, a)) return false;
      // The sector is left with no height: floor 64 and ceiling 32 become 64 and 64.
      map.sectors[a].hceiling = map.sectors[a].hfloor;
      return true;
    case ERR_NO_FRONT_SIDEDEF:
      return LinedefValid(map, a) && (LinedefSidedefMismatches(map, a) & SDM_NO_FRONT) &&
             AddMissingSidedef(map, a, 0);
    case ERR_NO_BACK_SIDEDEF:
      return LinedefValid(map, a) && (LinedefSidedefMismatches(map, a) & SDM_NO_BACK) &&
             AddMissingSidedef(map, a, 1);
    case ERR_EXTRANEOUS_SIDEDEF:
      return LinedefValid(map, a) && (LinedefSidedefMismatches(map, a) & SDM_EXTRA_BACK) &&
             RemoveExtraneousBack(map, a);
    case ERR_UNUSED_SIDEDEF:
      return a >= 0 && a < map.iSidedefs && SidedefUnused(map, a) && DeleteSidedef(map, a);
    case ERR_UNUSED_SECTOR:
      return a >= 0 && a < map.iSectors && SectorUnused(map, a) && DeleteSector(map, a);
    case ERR_MISSING_TEXTURE:
      // The texture bits stored in the error are not used; only the linedef number is passed on.
      return LinedefValid(map, a) && FixMissingTexturesLinedef(map, a, settings.textures, settings.skyFlat);
    case ERR_CROSSING_LINEDEFS:
      // Stricter than SplitAtCrossing, which accepts either order: the pair must cross in the
      // order in which the list recorded it.
      return LinedefValid(map, a) && LinedefValid(map, b) && LinedefsCross(map, a, b) &&
             SplitAtCrossing(map, a, b);
    case ERR_UNCLOSED_SECTOR:
      return CloseBrokenSector(map, a, e.objects[2] == 0 ? 0 : 1);
    default:
      return false;
  }
}

}  // namespace

bool FixMapError(MAP& map, const MAPERROR& error, const ERRORFIXSETTINGS& settings) {
  if (!ApplyRepair(map, error, settings)) return false;
  BumpRevision(map);
  return true;
}

}  // namespace tessaly
