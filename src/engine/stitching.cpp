#include "engine/stitching.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <initializer_list>
#include <limits>
#include <map>
#include <optional>
#include <set>
#include <tuple>
#include <vector>

#include "engine/boundary_walk.h"
#include "engine/drag_motion.h"
#include "engine/drawing.h"
#include "engine/mapobjgrid.h"

namespace tessaly {

namespace {

constexpr uint32_t kLoopMaskFront = LEF_RS_FRONT | LEF_NEWLOOP_FRONT | LEF_LOOP_FRONT;  // 0x140004
constexpr uint32_t kLoopMaskBack = LEF_RS_BACK | LEF_NEWLOOP_BACK | LEF_LOOP_BACK;      // 0x280008
static_assert(kLoopMaskFront == 0x140004 && kLoopMaskBack == 0x280008);

constexpr uint32_t RSMark(int side) { return side ? LEF_RS_BACK : LEF_RS_FRONT; }
constexpr uint32_t EnclosedMark(int side) { return side ? LEF_ENCLOSED_BACK : LEF_ENCLOSED_FRONT; }
constexpr uint32_t RetryMark(int side) { return side ? LEF_RETRY_BACK : LEF_RETRY_FRONT; }
constexpr uint32_t ResolvedMark(int side) { return side ? LEF_RESOLVED_BACK : LEF_RESOLVED_FRONT; }
constexpr uint32_t NewLoopMark(int side) { return side ? LEF_NEWLOOP_BACK : LEF_NEWLOOP_FRONT; }

uint16_t SideSidedef(const MAP& map, int32_t linedef, int side) {
  return side ? map.linedefs[linedef].s2 : map.linedefs[linedef].s1;
}

bool VertexValid(const MAP& map, int32_t v) { return v >= 0 && v < map.iVertices; }

// One flag per vertex: is it in the list?
std::vector<char> VertexMembership(const MAP& map, const SELECTION_LIST& vertices) {
  std::vector<char> in(static_cast<size_t>(map.iVertices), 0);
  for (const int32_t v : vertices.items)
    if (VertexValid(map, v)) in[static_cast<size_t>(v)] = 1;
  return in;
}

// Loops with their bounding boxes, taken at the time of the call (vertices move while
// a drag holds its loops). A loop is a closed walk, so a point outside its box is
// outside it by the even-odd rule too: a horizontal ray from the left of the box
// crosses a closed walk an even number of times.
struct BoxedLoop {
  const LOOPDESC* loop;
  double minX, minY, maxX, maxY;
};

std::vector<BoxedLoop> BoxLoops(const MAP& map, const LOOPLIST& loops) {
  std::vector<BoxedLoop> out;
  for (const LOOPDESC* loop = loops.head.get(); loop; loop = loop->next.get()) {
    BoxedLoop b{loop, 1e9, 1e9, -1e9, -1e9};
    for (const int32_t l : loop->lines.items)
      for (const uint16_t v : {map.linedefs[l].v1, map.linedefs[l].v2}) {
        b.minX = std::min<double>(b.minX, map.vertices[v].x);
        b.maxX = std::max<double>(b.maxX, map.vertices[v].x);
        b.minY = std::min<double>(b.minY, map.vertices[v].y);
        b.maxY = std::max<double>(b.maxY, map.vertices[v].y);
      }
    out.push_back(b);
  }
  return out;
}

bool InBoxedLoop(const MAP& map, const BoxedLoop& b, double x, double y) {
  if (x < b.minX || x > b.maxX || y < b.minY || y > b.maxY) return false;
  return PointInLoop(map, *b.loop, x, y);
}

// ---------------------------------------------------------------------------------
// Stitching helpers. Doomed linedefs stay in the arrays until the stitch ends, so
// every search here must leave them out.

bool Doomed(const MAP& map, int32_t linedef) { return (map.linedefs[linedef].editflags & LEF_DOOMED) != 0; }

bool LinedefUnlabelledAndLive(const MAP& map, int32_t linedef, const void*) {
  return (map.linedefs[linedef].editflags & (LEF_LABEL | LEF_DOOMED)) == 0;
}

int32_t FindLiveLinedefBetween(const MAP& map, int32_t a, int32_t b, int32_t except) {
  for (int32_t i = 0; i < map.iLinedefs; ++i) {
    if (i == except || Doomed(map, i)) continue;
    const LINEDEF& l = map.linedefs[i];
    if ((l.v1 == a && l.v2 == b) || (l.v1 == b && l.v2 == a)) return i;
  }
  return -1;
}

// The straight segment each linedef lay along when the stitch began, by index; a half
// split off during the stitch lies along its parent's. Vertices keep their places in a
// stitch, but linedefs change ends and bend, so which side of one another two linedefs
// lay is read from these.
struct Straight {
  VERTEX a, b;
};
using Originals = std::vector<Straight>;

Originals TakeOriginals(const MAP& map) {
  Originals out(static_cast<size_t>(map.iLinedefs));
  for (int32_t i = 0; i < map.iLinedefs; ++i)
    out[static_cast<size_t>(i)] = {map.vertices[map.linedefs[i].v1], map.vertices[map.linedefs[i].v2]};
  return out;
}

// The side (0 front, 1 back) of linedef `existing`, as it lies now, on which `point`
// lay before the stitch, judged against the straight segment it began along; -1 when
// the point lies on that segment's line.
int SideBefore(const MAP& map, const Originals& originals, int32_t existing, const VERTEX& point) {
  const VERTEX& e1 = map.vertices[map.linedefs[existing].v1];
  const VERTEX& e2 = map.vertices[map.linedefs[existing].v2];
  const Straight o = existing < static_cast<int32_t>(originals.size())
                         ? originals[static_cast<size_t>(existing)]
                         : Straight{e1, e2};
  const int64_t s = side_of_lineii(o.a.x, o.a.y, o.b.x, o.b.y, point.x, point.y);
  const int64_t along =
      (int64_t(e2.x) - e1.x) * (int64_t(o.b.x) - o.a.x) + (int64_t(e2.y) - e1.y) * (int64_t(o.b.y) - o.a.y);
  if (s == 0 || along == 0) return -1;
  return (s < 0) == (along > 0) ? 0 : 1;
}

// Moves every live linedef end at `vertex` to `target`. A linedef that would join the
// target to itself is doomed; one that would come to join the same two vertices as a
// live linedef takes over that one's outer side and dooms it (MergeDuplicateLinedefSides,
// told on which side of the live one `vertex` stood), and is doomed itself when no side
// is left to it. Nothing is deleted here.
void ReplaceVertexReferencesDeferred(MAP& map, int32_t vertex, int32_t target, const Originals& originals,
                                     MOG* linedefGrid, std::vector<uint8_t>& changed) {
  const uint16_t t = static_cast<uint16_t>(target);
  const VERTEX at = map.vertices[vertex];
  for (int32_t i = 0; i < map.iLinedefs; ++i) {
    if (Doomed(map, i)) continue;
    LINEDEF& l = map.linedefs[i];
    const bool first = l.v1 == vertex, second = l.v2 == vertex;
    if (!first && !second) continue;
    if (first && second) {
      l.editflags |= LEF_DOOMED;
      l.v1 = l.v2 = t;
      continue;
    }
    const uint16_t fixed = first ? l.v2 : l.v1;
    if (fixed == t) {
      l.editflags |= LEF_DOOMED;
      (first ? l.v1 : l.v2) = t;
      continue;
    }
    const int32_t existing = FindLiveLinedefBetween(map, target, fixed, i);
    (first ? l.v1 : l.v2) = t;
    if (static_cast<size_t>(i) < changed.size()) changed[static_cast<size_t>(i)] = 1;
    if (linedefGrid) AddLinedefToMOG(*linedefGrid, map, i);
    if (existing >= 0) {
      const int side = SideBefore(map, originals, existing, at);
      // Nothing on either side: the two bounded only the area between them.
      if (!MergeDuplicateLinedefSides(map, i, existing, side)) l.editflags |= LEF_DOOMED;
      map.linedefs[existing].editflags |= LEF_DOOMED;
    }
  }
  if (map.vertices[vertex].selected) map.vertices[target].selected = 1;
}

bool AtLinedefEnd(const MAP& map, int32_t linedef, int32_t x, int32_t y) {
  const VERTEX& a = map.vertices[map.linedefs[linedef].v1];
  const VERTEX& b = map.vertices[map.linedefs[linedef].v2];
  return (a.x == x && a.y == y) || (b.x == x && b.y == y);
}

// Whether a linedef other than `linedef` joins `vertex`, which lies off it, to one of its
// ends: bending the linedef to the vertex would lay a piece along that one and squash the
// area between them, which may be a whole sliver sector. (A vertex the motion left on
// the linedef only splits it, and the pieces merge with what they lie along.)
bool JoinedToAnEnd(const MAP& map, int32_t linedef, int32_t vertex) {
  const LINEDEF& l = map.linedefs[linedef];
  const VERTEX &a = map.vertices[l.v1], &b = map.vertices[l.v2], &p = map.vertices[vertex];
  if (side_of_lineii(a.x, a.y, b.x, b.y, p.x, p.y) == 0) return false;
  for (int32_t i = 0; i < map.iLinedefs; ++i) {
    const LINEDEF& o = map.linedefs[i];
    if (i == linedef || (o.editflags & LEF_DOOMED)) continue;
    if ((o.v1 == vertex && (o.v2 == l.v1 || o.v2 == l.v2)) ||
        (o.v2 == vertex && (o.v1 == l.v1 || o.v1 == l.v2)))
      return true;
  }
  return false;
}

// Whether (x, y) lies beside the linedef rather than beyond one of its ends: a split
// there bends the linedef back over itself, laying a piece along whatever meets that end.
bool BesideLinedef(const MAP& map, int32_t linedef, int32_t x, int32_t y) {
  const VERTEX& a = map.vertices[map.linedefs[linedef].v1];
  const VERTEX& b = map.vertices[map.linedefs[linedef].v2];
  const int64_t ex = int64_t(b.x) - a.x, ey = int64_t(b.y) - a.y;
  return (int64_t(x) - a.x) * ex + (int64_t(y) - a.y) * ey > 0 &&
         (int64_t(x) - b.x) * -ex + (int64_t(y) - b.y) * -ey > 0;
}

// Splits the linedef at a new vertex at (x, y), marked VEF_LABEL; the new vertex, or
// -1 with the map unchanged when the records do not fit. The new half lies along the
// linedef's original segment.
int32_t SplitAtNewVertex(MAP& map, MOG* linedefGrid, int32_t linedef, int32_t x, int32_t y,
                         Originals& originals, std::vector<uint8_t>& changed) {
  const int32_t n = AddVertex(map, x, y);
  if (n < 0) return -1;
  map.vertices[n].editflags |= VEF_LABEL;
  const int32_t half = SplitLinedef(map, linedef, n);
  if (half < 0) {
    DeleteVertex(map, n);  // the last vertex, used by nothing
    return -1;
  }
  if (linedefGrid) {
    AddLinedefToMOG(*linedefGrid, map, linedef);
    AddLinedefToMOG(*linedefGrid, map, half);
  }
  if (static_cast<size_t>(half) == originals.size())
    originals.push_back(originals[static_cast<size_t>(linedef)]);
  changed.resize(static_cast<size_t>(map.iLinedefs), 0);
  changed[static_cast<size_t>(linedef)] = changed[static_cast<size_t>(half)] = 1;
  return n;
}

// Whether a segment from a to b could be made without crossing a live linedef: a
// stitch that bends or moves a linedef by a unit or two must not carry it across a
// neighbour. Linedefs in `skip` (the ones being changed) are left out. Touching,
// meeting at an end and lying along are not crossing: the stitch goes on to join what
// touches.
bool SegmentClear(const MAP& map, const VERTEX& a, const VERTEX& b, std::initializer_list<int32_t> skip) {
  const int32_t left = std::min(a.x, b.x), right = std::max(a.x, b.x);
  const int32_t bottom = std::min(a.y, b.y), top = std::max(a.y, b.y);
  auto orient = [](const VERTEX& p, const VERTEX& q, const VERTEX& r) {
    const int64_t v = side_of_lineii(p.x, p.y, q.x, q.y, r.x, r.y);
    return (v > 0) - (v < 0);
  };
  for (int32_t o = 0; o < map.iLinedefs; ++o) {
    if (Doomed(map, o) || std::find(skip.begin(), skip.end(), o) != skip.end()) continue;
    const VERTEX& c = map.vertices[map.linedefs[o].v1];
    const VERTEX& d = map.vertices[map.linedefs[o].v2];
    if (std::max(c.x, d.x) < left || std::min(c.x, d.x) > right || std::max(c.y, d.y) < bottom ||
        std::min(c.y, d.y) > top)
      continue;
    if (orient(a, b, c) * orient(a, b, d) < 0 && orient(c, d, a) * orient(c, d, b) < 0) return false;
  }
  return true;
}

// Whether bending the linedef through a point (splitting it there) keeps both pieces
// clear of everything else.
bool BendClear(const MAP& map, int32_t linedef, const VERTEX& through) {
  const VERTEX& a = map.vertices[map.linedefs[linedef].v1];
  const VERTEX& b = map.vertices[map.linedefs[linedef].v2];
  return SegmentClear(map, a, through, {linedef}) && SegmentClear(map, through, b, {linedef});
}

// Whether moving every live linedef end at `vertex` onto `target` keeps those linedefs
// clear of everything else.
bool MoveClear(const MAP& map, int32_t vertex, int32_t target) {
  for (int32_t i = 0; i < map.iLinedefs; ++i) {
    if (Doomed(map, i)) continue;
    const LINEDEF& l = map.linedefs[i];
    if ((l.v1 == vertex) == (l.v2 == vertex)) continue;
    const int32_t fixed = l.v1 == vertex ? l.v2 : l.v1;
    if (fixed == target) continue;  // becomes nothing
    if (!SegmentClear(map, map.vertices[fixed], map.vertices[target], {i})) return false;
  }
  return true;
}

// A pair of segments that cross, lie along each other or meet where one runs through
// the other's end, by coordinates (so that it can be compared across a stitch).
using GeometryFault = std::array<int32_t, 8>;

// The faults between the listed live linedefs and every live linedef near them (through
// the grid, which must hold every linedef where it now lies). With `crossing` given, the
// search stops at the first proper crossing and says so there.
std::set<GeometryFault> GeometryFaultsOf(const MAP& map, const MOG& grid, const std::vector<int32_t>& lines,
                                         bool* crossing = nullptr) {
  std::set<GeometryFault> out;
  auto orient = [](const VERTEX& p, const VERTEX& q, const VERTEX& r) {
    const int64_t v = side_of_lineii(p.x, p.y, q.x, q.y, r.x, r.y);
    return (v > 0) - (v < 0);
  };
  auto same = [](const VERTEX& p, const VERTEX& q) { return p.x == q.x && p.y == q.y; };
  auto within = [](const VERTEX& p, const VERTEX& a, const VERTEX& b) {
    return std::min(a.x, b.x) <= p.x && p.x <= std::max(a.x, b.x) && std::min(a.y, b.y) <= p.y &&
           p.y <= std::max(a.y, b.y);
  };
  // Strictly inside a-b, exactly on it.
  auto inside = [&](const VERTEX& p, const VERTEX& a, const VERTEX& b) {
    return !same(p, a) && !same(p, b) && within(p, a, b) && orient(a, b, p) == 0;
  };
  auto key = [](VERTEX a, VERTEX b, VERTEX c, VERTEX d) {
    if (std::tie(b.x, b.y) < std::tie(a.x, a.y)) std::swap(a, b);
    if (std::tie(d.x, d.y) < std::tie(c.x, c.y)) std::swap(c, d);
    const GeometryFault k{a.x, a.y, b.x, b.y, c.x, c.y, d.x, d.y};
    const GeometryFault r{c.x, c.y, d.x, d.y, a.x, a.y, b.x, b.y};
    return std::min(k, r);
  };
  for (const int32_t l : lines) {
    const VERTEX a = map.vertices[map.linedefs[l].v1], b = map.vertices[map.linedefs[l].v2];
    const int32_t c0 = GetMOGColFromAbscissa(grid, std::min(a.x, b.x));
    const int32_t c1 = GetMOGColFromAbscissa(grid, std::max(a.x, b.x));
    const int32_t r0 = GetMOGRowFromOrdinate(grid, std::min(a.y, b.y));
    const int32_t r1 = GetMOGRowFromOrdinate(grid, std::max(a.y, b.y));
    for (int32_t c = c0; c <= c1; ++c)
      for (int32_t r = r0; r <= r1; ++r)
        for (const int32_t o : grid.cells[static_cast<size_t>(c) * grid.rows + r].items) {
          if (o == l || o >= map.iLinedefs || Doomed(map, o)) continue;
          const VERTEX e = map.vertices[map.linedefs[o].v1], f = map.vertices[map.linedefs[o].v2];
          if (std::max(e.x, f.x) < std::min(a.x, b.x) || std::min(e.x, f.x) > std::max(a.x, b.x) ||
              std::max(e.y, f.y) < std::min(a.y, b.y) || std::min(e.y, f.y) > std::max(a.y, b.y))
            continue;
          const int o1 = orient(a, b, e), o2 = orient(a, b, f), o3 = orient(e, f, a), o4 = orient(e, f, b);
          if (crossing && o1 * o2 < 0 && o3 * o4 < 0) {
            *crossing = true;
            return out;  // all the caller needs to know
          }
          if ((o1 * o2 < 0 && o3 * o4 < 0) || inside(e, a, b) || inside(f, a, b) || inside(a, e, f) ||
              inside(b, e, f))
            out.insert(key(a, b, e, f));
        }
  }
  return out;
}

struct StitchSnapshot {
  int32_t linedefCount, sidedefCount, vertexCount;
  std::vector<LINEDEF> linedefs;
  std::vector<SIDEDEF> sidedefs;
  std::vector<VERTEX> vertices;
};

StitchSnapshot TakeStitchSnapshot(const MAP& map) {
  return {map.iLinedefs,
          map.iSidedefs,
          map.iVertices,
          {map.linedefs.get(), map.linedefs.get() + map.iLinedefs},
          {map.sidedefs.get(), map.sidedefs.get() + map.iSidedefs},
          {map.vertices.get(), map.vertices.get() + map.iVertices}};
}

void RestoreStitchSnapshot(MAP& map, const StitchSnapshot& s) {
  auto put = [](auto* records, int32_t& count, const auto& saved, int32_t n) {
    if (count > n)
      std::memset(static_cast<void*>(records + n), 0, sizeof(*records) * static_cast<size_t>(count - n));
    std::copy(saved.begin(), saved.end(), records);
    count = n;
  };
  put(map.linedefs.get(), map.iLinedefs, s.linedefs, s.linedefCount);
  put(map.sidedefs.get(), map.iSidedefs, s.sidedefs, s.sidedefCount);
  put(map.vertices.get(), map.iVertices, s.vertices, s.vertexCount);
}

void DeleteDoomedLinedefs(MAP& map) {
  for (int32_t i = map.iLinedefs - 1; i >= 0; --i)
    if (Doomed(map, i)) DeleteLinedef(map, i);
}

}  // namespace

STITCHSETTINGS StitchSettingsFromConfig(const CONFIG* editorConfig) {
  // One reading of the key for drawing and stitching alike.
  STITCHSETTINGS settings;
  settings.autostitchdistance = DrawSettingsFromConfig(editorConfig).autostitchdistance;
  return settings;
}

// ---------------------------------------------------------------------------------
// Re-sectoring marks and loops.

void LabelSelectedLinesRS(MAP& map) {
  for (int32_t i = 0; i < map.iLinedefs; ++i)
    if (map.linedefs[i].selected & 1) map.linedefs[i].editflags |= LEF_RS;
}

LOOPLIST LabelRSLinesLoops(MAP& map, bool acceptPartial) {
  LOOPLIST result;
  LDLOOKUP table = BuildLDLookupTable(map, 1);
  // Lines join the work list when a kept loop first marks one of their sides, so each
  // side is appended at most once and the walk ends.
  std::vector<int32_t> work;
  work.reserve(static_cast<size_t>(map.iLinedefs));
  for (int32_t i = 0; i < map.iLinedefs; ++i) work.push_back(i);

  for (size_t pos = 0; pos < work.size(); ++pos) {
    const int32_t l = work[pos];
    for (int side = 0; side < 2; ++side) {
      const uint32_t flags = map.linedefs[l].editflags;
      const uint16_t sd = SideSidedef(map, l, side);
      if (!(flags & RSMark(side)) || !SidedefExists(map, sd) || (flags & NewLoopMark(side))) continue;
      const int32_t sector = map.sidedefs[sd].sector;
      // A sidedef without a sector would trace with no filter at all.
      if (sector < 0) continue;
      DYNAMICINTARRAY lines, sides;
      if (!FindLoopFromLine(map, l, side, l, side, sector, lines, &sides, table, nullptr, nullptr)) continue;
      if (!acceptPartial) {
        bool all = true;
        for (const int32_t m : lines.items)
          if (!(map.linedefs[m].editflags & LEF_RS)) {
            all = false;
            break;
          }
        if (!all) continue;
      }
      double px, py;
      GetLineSideSpot(map, l, side, 0.1, px, py);
      if (!PointInLinedefs(map, px, py, lines.items.data(), lines.count())) continue;
      LOOPDESC& loop = AppendLoop(result, side, sector);
      loop.lines = std::move(lines);
      loop.sides = std::move(sides);
      for (int32_t i = 0; i < loop.lines.count(); ++i) {
        const int32_t m = loop.lines.items[i];
        const int traced = LoopTracedSide(loop, i);
        LINEDEF& line = map.linedefs[m];
        if (!(line.editflags & RSMark(traced))) work.push_back(m);
        line.editflags |= traced ? kLoopMaskBack : kLoopMaskFront;
      }
    }
  }
  DestroyLDLookupTable(map, table);
  ClearNewLoopFlags(map);
  return result;
}

void LabelLoopedLinesRS(MAP& map, const LOOPLIST& loops) {
  if (loops.empty()) return;
  const std::vector<BoxedLoop> boxed = BoxLoops(map, loops);
  for (int32_t i = 0; i < map.iLinedefs; ++i) {
    LINEDEF& l = map.linedefs[i];
    if ((l.editflags & LEF_RS) == LEF_RS) continue;
    const double mx = (double(map.vertices[l.v1].x) + map.vertices[l.v2].x) / 2.0;
    const double my = (double(map.vertices[l.v1].y) + map.vertices[l.v2].y) / 2.0;
    for (const BoxedLoop& b : boxed)
      if (InBoxedLoop(map, b, mx, my)) {
        l.editflags |= LEF_RS;
        break;
      }
  }
}

void LabelRSLinesEnclosure(MAP& map, const LOOPLIST& loops) {
  ClearEnclosureFlags(map);
  const std::vector<BoxedLoop> boxed = BoxLoops(map, loops);
  // InnermostLoopContaining with the boxes: a later containing loop replaces the
  // candidate when the midpoint of its first line lies inside the candidate.
  auto innermost = [&](double x, double y) -> const LOOPDESC* {
    const BoxedLoop* best = nullptr;
    for (const BoxedLoop& b : boxed) {
      if (!InBoxedLoop(map, b, x, y)) continue;
      double mx, my;
      if (!best) {
        best = &b;
      } else if (b.loop->lines.count() > 0) {
        GetLineSideSpot(map, b.loop->lines.items[0], 0, 0.0, mx, my);
        if (InBoxedLoop(map, *best, mx, my)) best = &b;
      }
    }
    return best ? best->loop : nullptr;
  };
  for (int32_t i = 0; i < map.iLinedefs; ++i) {
    if (!(map.linedefs[i].editflags & LEF_RS)) continue;
    for (int side = 0; side < 2; ++side) {
      const uint16_t sd = SideSidedef(map, i, side);
      if (!SidedefExists(map, sd) || (map.linedefs[i].editflags & EnclosedMark(side))) continue;
      double px, py;
      GetLineSideSpot(map, i, side, 0.1, px, py);
      const LOOPDESC* inner = innermost(px, py);
      if (inner && inner->sector == map.sidedefs[sd].sector) map.linedefs[i].editflags |= EnclosedMark(side);
    }
  }
}

void LabelChangingLines(MAP& map, const SELECTION_LIST& vertices) {
  const std::vector<char> in = VertexMembership(map, vertices);
  for (int32_t i = 0; i < map.iLinedefs; ++i) {
    LINEDEF& l = map.linedefs[i];
    const bool a = l.v1 < in.size() && in[l.v1], b = l.v2 < in.size() && in[l.v2];
    if (a != b) l.editflags |= LEF_CHANGING;
  }
}

void LabelDraggingVertices(MAP& map, const SELECTION_LIST& vertices) {
  for (const int32_t v : vertices.items)
    if (VertexValid(map, v)) map.vertices[v].editflags |= VEF_DRAGGING;
}

// ---------------------------------------------------------------------------------
// Sector correction.

namespace {

int32_t SideSectorOrNone(const MAP& map, int32_t linedef, int side) {
  const uint16_t sd = SideSidedef(map, linedef, side);
  return SidedefExists(map, sd) ? std::max<int32_t>(map.sidedefs[sd].sector, -1) : -1;
}

// What a walk settles for one linedef: the sector each side should have (kKeep: no
// change, -1: none).
constexpr int32_t kKeep = -2;
struct Settled {
  int32_t side[2] = {kKeep, kKeep};
};

// Gives the two sides of a linedef the sectors the walks settled, adding and removing
// sidedefs as needed; a linedef keeps a front sidedef whenever it keeps one at all. The
// sectors that lost a side are appended to `lost`. False, changing nothing, when
// neither side is to have a sector: the linedef bounds nothing and is to be deleted.
bool ApplySettled(MAP& map, int32_t l, const Settled& want, std::vector<int32_t>& lost) {
  const int32_t front = want.side[0] == kKeep ? SideSectorOrNone(map, l, 0) : want.side[0];
  const int32_t back = want.side[1] == kKeep ? SideSectorOrNone(map, l, 1) : want.side[1];
  if (front < 0 && back < 0) return false;
  for (int side = 0; side < 2; ++side) {
    const int32_t w = want.side[side];
    if (w == kKeep || w < 0) continue;
    const uint16_t sd = SideSidedef(map, l, side);
    if (SidedefExists(map, sd)) {
      if (map.sidedefs[sd].sector >= 0 && map.sidedefs[sd].sector != w)
        lost.push_back(map.sidedefs[sd].sector);
      map.sidedefs[sd].sector = static_cast<int16_t>(w);
    } else {
      const int32_t added = AddSidedef(map, w);
      if (added == kNoSidedef) continue;  // array full: the side stays without one
      SetLinedefSidedef(map, l, static_cast<uint16_t>(added), side);
    }
  }
  for (int side = 1; side >= 0; --side) {
    if (want.side[side] != -1) continue;
    const uint16_t sd = SideSidedef(map, l, side);
    if (!SidedefExists(map, sd)) continue;
    if (side == 0 && !SidedefExists(map, map.linedefs[l].s2)) continue;  // its only sidedef stays
    if (map.sidedefs[sd].sector >= 0) lost.push_back(map.sidedefs[sd].sector);
    if (side == 0) FlipLinedef(map, l);
    DeleteSidedef(map, map.linedefs[l].s2);
    SetLinedefSidedef(map, l, kNoSidedef, 1);
  }
  if (!SidedefExists(map, map.linedefs[l].s1) && SidedefExists(map, map.linedefs[l].s2)) FlipLinedef(map, l);
  return true;
}

// Every boundary walk through a side marked for re-sectoring, or through a vertex at
// an end of a linedef the drop moved, bounds one area and so must name one sector.
// Where the sides of such a walk disagree (the half-line method can be misled beside
// slivers, and a move can turn a small area inside out, leaving the linedefs it turned
// past facing the wrong way), the walk gets the sector most of its trusted sides name
// (sides neither marked nor moved, or marked enclosed), or, with none trusted and none
// facing nothing, the sector most of its sides name; a walk where more than a couple of
// unmoved sides name another sector runs round two areas run into each other and is left
// alone. The new sector is given to the untrusted sides and to the
// sides of linedefs meeting the moved ones; other trusted sides stay as they are.
// A linedef left with no sector on either side bounds nothing (an area folded flat by
// the move) and is deleted. Walks that do not close (crossing linedefs) are left alone.
// The sectors that lost a side are appended to `lost`.
void MakeTouchedBoundariesAgree(MAP& map, std::vector<int32_t>& lost) {
  std::vector<uint8_t> touchedVertex(static_cast<size_t>(map.iVertices), 0);
  bool any = false;
  for (int32_t i = 0; i < map.iLinedefs; ++i) {
    const LINEDEF& l = map.linedefs[i];
    if (l.editflags & LEF_RS) any = true;
    if ((l.editflags & LEF_MOVED) && l.v1 < map.iVertices && l.v2 < map.iVertices) {
      touchedVertex[l.v1] = touchedVertex[l.v2] = 1;
      any = true;
    }
  }
  if (!any) return;
  auto near = [&](int32_t l) {
    const LINEDEF& ld = map.linedefs[l];
    return (ld.v1 < map.iVertices && touchedVertex[ld.v1]) || (ld.v2 < map.iVertices && touchedVertex[ld.v2]);
  };
  auto seed = [&](int32_t l, int side) { return (map.linedefs[l].editflags & RSMark(side)) || near(l); };
  auto trusted = [&](int32_t l, int side) {
    const uint32_t f = map.linedefs[l].editflags;
    return (f & EnclosedMark(side)) || !((f & RSMark(side)) || (f & LEF_MOVED));
  };
  const Adjacency table = BuildAdjacency(map);
  std::vector<uint8_t> seen(2 * static_cast<size_t>(map.iLinedefs), 0);
  std::vector<Settled> settled(static_cast<size_t>(map.iLinedefs));
  std::vector<int32_t> touched;
  std::vector<SideOf> walk;
  for (int32_t l = 0; l < map.iLinedefs; ++l) {
    for (int side = 0; side < 2; ++side) {
      if (!seed(l, side) || seen[2 * l + side]) continue;
      if (!WalkClosedBoundary(map, table, {l, side}, seen, walk)) continue;
      // Votes per sector: trusted first, then all.
      std::vector<std::pair<int32_t, std::pair<int32_t, int32_t>>> votes;
      auto vote = [&](int32_t sector, bool isTrusted) {
        for (auto& [s, count] : votes)
          if (s == sector) {
            count.first += isTrusted;
            count.second += 1;
            return;
          }
        votes.push_back({sector, {isTrusted ? 1 : 0, 1}});
      };
      // A linedef without any sidedef (a drawing not yet closed) says nothing of the
      // area beside it.
      auto bare = [&](int32_t l) {
        return !SidedefExists(map, map.linedefs[l].s1) && !SidedefExists(map, map.linedefs[l].s2);
      };
      bool disagree = false;
      int32_t first = kKeep;
      for (const SideOf& w : walk) {
        if (bare(w.linedef)) continue;
        const int32_t sector = SideSectorOrNone(map, w.linedef, w.side);
        if (first == kKeep) first = sector;
        disagree = disagree || sector != first;
        vote(sector, trusted(w.linedef, w.side));
      }
      if (!disagree) continue;
      int32_t winner = votes.front().first;
      std::pair<int32_t, int32_t> best = votes.front().second;
      for (const auto& [s, count] : votes)
        if (count > best || (count == best && s < winner)) {
          winner = s;
          best = count;
        }
      // With no trusted side, sides the half-line method found facing nothing stand (a
      // linedef left alone in empty space keeps its one sidedef); otherwise the walk takes
      // the sector most of its sides name.
      if (best.first == 0 &&
          std::any_of(votes.begin(), votes.end(), [](const auto& v) { return v.first < 0; }))
        continue;
      // Several unmoved sides naming another sector mean the walk runs round two areas
      // that a move has turned into each other (trusted or not: the loops of a drop mark
      // the whole of a neighbouring sector for re-sectoring): no one sector is right for
      // it, and it stays as it is (the drop then reports what it leaves open).
      int32_t against = 0;
      for (const SideOf& w : walk)
        if (!bare(w.linedef) && !(map.linedefs[w.linedef].editflags & LEF_MOVED) &&
            SideSectorOrNone(map, w.linedef, w.side) != winner)
          ++against;
      if (against > 2) continue;
      for (const SideOf& w : walk) {
        if (bare(w.linedef) || SideSectorOrNone(map, w.linedef, w.side) == winner) continue;
        if (trusted(w.linedef, w.side) && !near(w.linedef)) continue;
        Settled& want = settled[static_cast<size_t>(w.linedef)];
        if (want.side[0] == kKeep && want.side[1] == kKeep) touched.push_back(w.linedef);
        want.side[w.side] = winner;
      }
    }
  }
  std::vector<int32_t> bare;
  for (const int32_t l : touched)
    if (!ApplySettled(map, l, settled[static_cast<size_t>(l)], lost)) bare.push_back(l);
  std::sort(bare.begin(), bare.end());
  for (auto it = bare.rbegin(); it != bare.rend(); ++it) {
    for (const uint16_t sd : {map.linedefs[*it].s1, map.linedefs[*it].s2})
      if (SidedefExists(map, sd) && map.sidedefs[sd].sector >= 0) lost.push_back(map.sidedefs[sd].sector);
    DeleteLinedef(map, *it);
  }
}

}  // namespace

void CorrectRSSectorReferences(MAP& map) {
  std::vector<int32_t> lost;
  CorrectRSSectorReferences(map, lost);
}

void CorrectRSSectorReferences(MAP& map, std::vector<int32_t>& lost, int32_t* facingNothing) {
  BumpRevision(map);
  if (facingNothing) *facingNothing = 0;
  std::vector<int32_t> marked;
  for (int32_t i = 0; i < map.iLinedefs; ++i)
    if (map.linedefs[i].editflags & LEF_RS) marked.push_back(i);
  if (marked.empty()) {
    MakeTouchedBoundariesAgree(map, lost);
    ClearLineFlags(map, LEF_RETRY | LEF_RESOLVED);
    return;
  }
  MogPtr grid = CreateLinedefMOG(map);
  // The half-line method labels only linedefs whose crossed side is marked for
  // re-sectoring, so clearing the label over the marked lines clears it everywhere.
  ClearLinedefsLabelFlag(map);
  for (int pass = 0; pass < 2; ++pass) {
    for (const int32_t l : marked) {
      for (int side = 0; side < 2; ++side) {
        const uint32_t flags = map.linedefs[l].editflags;
        if (!(flags & RSMark(side)) || (flags & EnclosedMark(side))) continue;
        if (pass == 1 && !(flags & RetryMark(side))) continue;
        int64_t ox, oy, qx, qy;
        GetOrthHLPointsIn2Coords(map, l, side, ox, oy, qx, qy);
        const int32_t r = GetSectorByHalfLineMethod(map, *grid, ox, oy, qx, qy);
        for (const int32_t m : marked) map.linedefs[m].editflags &= ~LEF_LABEL;

        LINEDEF& line = map.linedefs[l];
        const uint16_t sd = SideSidedef(map, l, side);
        if (r >= 0) {
          if (SidedefExists(map, sd)) {
            // The side may have been its old sector's last.
            if (map.sidedefs[sd].sector >= 0 && map.sidedefs[sd].sector != r)
              lost.push_back(map.sidedefs[sd].sector);
            map.sidedefs[sd].sector = static_cast<int16_t>(r);
          } else {
            const int32_t added = AddSidedef(map, r);
            if (added == kNoSidedef) continue;  // array full: the side stays without one
            SetLinedefSidedef(map, l, static_cast<uint16_t>(added), side);
          }
          line.editflags |= ResolvedMark(side);
        } else if (SidedefExists(map, sd)) {
          if (pass == 0) {
            line.editflags |= RetryMark(side);
          } else if (r != kHalfLineLabelledHit) {
            if (side == 0) {
              if (!SidedefExists(map, line.s2)) {  // its only sidedef stays
                if (facingNothing) ++*facingNothing;
                continue;
              }
              FlipLinedef(map, l);
            }
            if (map.sidedefs[map.linedefs[l].s2].sector >= 0)
              lost.push_back(map.sidedefs[map.linedefs[l].s2].sector);
            DeleteSidedef(map, map.linedefs[l].s2);
            SetLinedefSidedef(map, l, kNoSidedef, 1);
          }
        }
      }
    }
  }
  ClearLinedefsLabelFlag(map);
  DestroyMapObjGrid(grid);
  MakeTouchedBoundariesAgree(map, lost);
  ClearLineFlags(map, LEF_RETRY | LEF_RESOLVED);
}

void CorrectRSLinesSidedness(MAP& map) {
  for (int32_t i = 0; i < map.iLinedefs; ++i) {
    const LINEDEF& l = map.linedefs[i];
    if ((l.editflags & LEF_RS) && !(l.flags & LDF_TWOSIDED) && !SidedefExists(map, l.s1)) FlipLinedef(map, i);
  }
}

// ---------------------------------------------------------------------------------
// Stitching.

bool StitchDraggedVertices(MAP& map, const SELECTION_LIST& vertices, const STITCHSETTINGS& settings) {
  BumpRevision(map);
  std::vector<int32_t> moved;
  for (const int32_t v : vertices.items)
    if (VertexValid(map, v)) moved.push_back(v);
  if (moved.empty()) return false;
  const int32_t d = std::max(0, settings.autostitchdistance);

  const std::vector<char> in = VertexMembership(map, vertices);
  for (int32_t i = 0; i < map.iLinedefs; ++i) {
    LINEDEF& l = map.linedefs[i];
    if ((l.v1 < in.size() && in[l.v1]) || (l.v2 < in.size() && in[l.v2])) l.editflags |= LEF_LABEL;
  }
  for (const int32_t v : moved) map.vertices[v].editflags |= VEF_LABEL;
  MogPtr vertexGrid = CreateConditionedVertexMOG(map, VertexUnlabelled, nullptr);
  MogPtr linedefGrid = CreateLinedefMOG(map);

  // Vertices merged away are deleted only at the end, so vertex indices stay valid.
  std::vector<int32_t> merged;
  Originals originals = TakeOriginals(map);
  std::vector<uint8_t> changed(static_cast<size_t>(map.iLinedefs), 0);
  std::vector<char> done(in.size(), 0);
  bool stitched = false;
  // What the motion itself left crossing or touching, which the stitch is not to blame
  // for. Where the motion carried linedefs across others the drop is the person's doing
  // and the stitch goes as it always has: keeping it from carrying linedefs across would
  // only cost time there. Otherwise the records are kept, to take back a stitch that
  // adds to what the motion left.
  std::vector<int32_t> movedLines;
  for (int32_t i = 0; i < map.iLinedefs; ++i)
    if (map.linedefs[i].editflags & LEF_LABEL) movedLines.push_back(i);
  bool motionCrossed = false;
  const std::set<GeometryFault> faultsBefore =
      GeometryFaultsOf(map, *linedefGrid, movedLines, &motionCrossed);
  const bool guard = !motionCrossed;
  std::optional<StitchSnapshot> before;
  if (guard) before = TakeStitchSnapshot(map);

  for (auto it = moved.rbegin(); it != moved.rend(); ++it) {
    const int32_t v = *it;
    if (done[static_cast<size_t>(v)]) continue;  // listed twice
    const int32_t x = map.vertices[v].x, y = map.vertices[v].y;
    int32_t vertexDistance = 0, lineDistance = 0;
    const int32_t u =
        NearestConditionedVertex(map, vertexGrid.get(), x, y, &vertexDistance, VertexUnlabelled, nullptr);
    const int32_t line = NearestConditionedLinedef(map, linedefGrid.get(), x, y, &lineDistance,
                                                   LinedefUnlabelledAndLive, nullptr);
    int32_t target = -1;
    // A stitch that would carry a linedef across another is not made: the vertex stays
    // where the drag left it.
    if (u >= 0 && vertexDistance <= d) {
      if (!guard || MoveClear(map, v, u)) {
        target = u;
        map.vertices[u].editflags |= VEF_LABEL;
      }
    } else if (line >= 0 && lineDistance <= d && !AtLinedefEnd(map, line, x, y) &&
               (!guard || BendClear(map, line, map.vertices[v]))) {
      // A split at one of the linedef's own ends would leave a zero-length piece.
      target = SplitAtNewVertex(map, linedefGrid.get(), line, x, y, originals, changed);
    }
    if (target < 0) continue;
    ReplaceVertexReferencesDeferred(map, v, target, originals, linedefGrid.get(), changed);
    merged.push_back(v);
    done[static_cast<size_t>(v)] = 1;
    stitched = true;
  }

  // Unmoved vertices close to a moved linedef join it. Each round labels the vertex it
  // finds, so the rounds end; halves split off inherit LEF_LABEL and are walked too.
  for (int32_t i = 0; i < map.iLinedefs; ++i) {
    if ((map.linedefs[i].editflags & (LEF_LABEL | LEF_DOOMED)) != LEF_LABEL) continue;
    for (;;) {
      int32_t distance = 0;
      const int32_t f = NearestConditionedVertexToLinedef(map, vertexGrid.get(), i, &distance,
                                                          VertexUnlabelledAndNotAttToLine, &i);
      if (f < 0 || distance > d) break;
      map.vertices[f].editflags |= VEF_LABEL;
      const int32_t x = map.vertices[f].x, y = map.vertices[f].y;
      if (AtLinedefEnd(map, i, x, y) || !BesideLinedef(map, i, x, y) || JoinedToAnEnd(map, i, f) ||
          (guard && !BendClear(map, i, map.vertices[f])))
        continue;
      const int32_t n = SplitAtNewVertex(map, linedefGrid.get(), i, x, y, originals, changed);
      if (n < 0) continue;
      ReplaceVertexReferencesDeferred(map, f, n, originals, linedefGrid.get(), changed);
      merged.push_back(f);
      stitched = true;
      if (Doomed(map, i)) break;
    }
  }

  // A stitch that leaves linedefs crossing, lying along each other or running through a
  // vertex where the motion had not is taken back whole: the drop keeps the vertices
  // where the drag left them.
  if (stitched && guard) {
    std::vector<int32_t> check;
    for (int32_t i = 0; i < map.iLinedefs; ++i)
      if (!Doomed(map, i) && ((map.linedefs[i].editflags & LEF_LABEL) ||
                              (static_cast<size_t>(i) < changed.size() && changed[static_cast<size_t>(i)])))
        check.push_back(i);
    const std::set<GeometryFault> faultsAfter = GeometryFaultsOf(map, *linedefGrid, check);
    if (!std::includes(faultsBefore.begin(), faultsBefore.end(), faultsAfter.begin(), faultsAfter.end())) {
      RestoreStitchSnapshot(map, *before);
      merged.clear();
      stitched = false;
    }
  }
  DestroyMapObjGrid(vertexGrid);
  DestroyMapObjGrid(linedefGrid);
  std::vector<int32_t> touched;
  for (int32_t i = 0; i < map.iLinedefs; ++i)
    if (Doomed(map, i))
      for (const uint16_t sd : {map.linedefs[i].s1, map.linedefs[i].s2})
        if (SidedefExists(map, sd) && map.sidedefs[sd].sector >= 0)
          touched.push_back(map.sidedefs[sd].sector);
  DeleteDoomedLinedefs(map);
  DeleteEmptiedSectors(map, touched);
  std::sort(merged.begin(), merged.end());
  merged.erase(std::unique(merged.begin(), merged.end()), merged.end());
  for (auto it = merged.rbegin(); it != merged.rend(); ++it) DeleteVertex(map, *it);
  ClearLinedefsLabelFlag(map);
  ClearVertexFlags(map, VEF_LABEL);
  return stitched;
}

bool NearestPointOnSnappableLine(const MAP& map, double x, double y, int32_t& qx, int32_t& qy) {
  bool found = false;
  double bestX = 0, bestY = 0, best = 0;
  for (int32_t i = 0; i < map.iLinedefs; ++i) {
    const LINEDEF& l = map.linedefs[i];
    if ((l.selected & 1) || (l.editflags & LEF_CHANGING)) continue;
    const VERTEX& a = map.vertices[l.v1];
    const VERTEX& b = map.vertices[l.v2];
    double px, py;
    nearest_point_on_line(a.x, a.y, b.x, b.y, x, y, px, py);
    const double dd = (px - x) * (px - x) + (py - y) * (py - y);
    if (!found || dd < best) {
      found = true;
      best = dd;
      bestX = px;
      bestY = py;
    }
  }
  if (!found) return false;
  qx = static_cast<int32_t>(bestX);
  qy = static_cast<int32_t>(bestY);
  return true;
}

// ---------------------------------------------------------------------------------
// The drag sequence.

DRAGRESECTORING BeginDragResectoring(MAP& map, const SELECTION_LIST& movedVertices) {
  DRAGRESECTORING drag;
  LabelSelectedLinesRS(map);
  // The first loops only spread the marks into the enclosed area; the loops kept are
  // those of the fully marked area.
  LOOPLIST loops = LabelRSLinesLoops(map, true);
  LabelLoopedLinesRS(map, loops);
  DestroyLoopList(loops);
  drag.loops = LabelRSLinesLoops(map, true);
  LabelChangingLines(map, movedVertices);
  LabelDraggingVertices(map, movedVertices);
  drag.start.assign(map.vertices.get(), map.vertices.get() + map.iVertices);
  drag.linedefCount = map.iLinedefs;
  return drag;
}

DRAGRESECTORING BeginPasteResectoring(MAP& map) {
  LabelSelectedLinesRS(map);
  DRAGRESECTORING drag;
  drag.loops = LabelRSLinesLoops(map, true);
  return drag;
}

bool MoveDraggedObjects(MAP& map, const SELECTION_LIST& vertices, const SELECTION_LIST& things, int32_t& dx,
                        int32_t& dy) {
  BumpRevision(map);
  int32_t minX = std::numeric_limits<int32_t>::max(), minY = minX;
  int32_t maxX = std::numeric_limits<int32_t>::min(), maxY = maxX;
  auto widen = [&](int32_t x, int32_t y) {
    minX = std::min(minX, x);
    maxX = std::max(maxX, x);
    minY = std::min(minY, y);
    maxY = std::max(maxY, y);
  };
  for (const int32_t v : vertices.items)
    if (VertexValid(map, v)) widen(map.vertices[v].x, map.vertices[v].y);
  for (const int32_t t : things.items)
    if (t >= 0 && t < map.iThings) widen(map.things[t].x, map.things[t].y);
  if (minX > maxX) {
    dx = dy = 0;
    return false;
  }
  const int64_t cx = std::clamp<int64_t>(dx, -32768 - int64_t(minX), 32767 - int64_t(maxX));
  const int64_t cy = std::clamp<int64_t>(dy, -32768 - int64_t(minY), 32767 - int64_t(maxY));
  dx = static_cast<int32_t>(cx);
  dy = static_cast<int32_t>(cy);
  if (dx == 0 && dy == 0) return false;
  // A vertex listed twice moves once.
  const std::vector<char> in = VertexMembership(map, vertices);
  for (int32_t v = 0; v < map.iVertices; ++v)
    if (in[static_cast<size_t>(v)]) {
      map.vertices[v].x = static_cast<int16_t>(map.vertices[v].x + dx);
      map.vertices[v].y = static_cast<int16_t>(map.vertices[v].y + dy);
    }
  std::vector<char> thingIn(static_cast<size_t>(map.iThings), 0);
  for (const int32_t t : things.items)
    if (t >= 0 && t < map.iThings && !thingIn[static_cast<size_t>(t)]) {
      thingIn[static_cast<size_t>(t)] = 1;
      map.things[t].x = static_cast<int16_t>(map.things[t].x + dx);
      map.things[t].y = static_cast<int16_t>(map.things[t].y + dy);
    }
  return true;
}

namespace {

// The records a closure comparison needs from before the drop.
struct ClosureRecords {
  std::vector<LINEDEF> linedefs;
  std::vector<SIDEDEF> sidedefs;
  std::vector<VERTEX> vertices;
};

ClosureRecords TakeClosureRecords(const MAP& map) {
  return {{map.linedefs.get(), map.linedefs.get() + map.iLinedefs},
          {map.sidedefs.get(), map.sidedefs.get() + map.iSidedefs},
          {map.vertices.get(), map.vertices.get() + map.iVertices}};
}

using Spot = std::pair<int32_t, int32_t>;

// The spots where some sector's sides, each walked with the sector on its right, do
// not enter as often as they leave. Worked out per vertex (each vertex's sides sorted
// by sector), then per place, since distinct vertices at one place meet as one.
std::set<Spot> OpenSpots(const LINEDEF* lines, size_t lineCount, const SIDEDEF* sides, size_t sideCount,
                         const VERTEX* vertices, size_t vertexCount) {
  struct End {
    int32_t vertex, sector, step;
  };
  std::vector<End> ends;
  ends.reserve(4 * lineCount);
  for (size_t i = 0; i < lineCount; ++i) {
    const LINEDEF& l = lines[i];
    if (l.v1 >= vertexCount || l.v2 >= vertexCount) continue;
    for (int side = 0; side < 2; ++side) {
      const uint16_t sd = side == 0 ? l.s1 : l.s2;
      if (sd >= sideCount || sides[sd].sector < 0) continue;
      const int32_t from = side == 0 ? l.v1 : l.v2, to = side == 0 ? l.v2 : l.v1;
      ends.push_back({from, sides[sd].sector, 1});
      ends.push_back({to, sides[sd].sector, -1});
    }
  }
  std::sort(ends.begin(), ends.end(), [](const End& a, const End& b) {
    return a.vertex != b.vertex ? a.vertex < b.vertex : a.sector < b.sector;
  });
  std::map<std::pair<Spot, int32_t>, int32_t> uneven;
  for (size_t i = 0; i < ends.size();) {
    size_t j = i;
    int32_t net = 0;
    for (; j < ends.size() && ends[j].vertex == ends[i].vertex && ends[j].sector == ends[i].sector; ++j)
      net += ends[j].step;
    if (net != 0) {
      const VERTEX& v = vertices[ends[i].vertex];
      uneven[{{v.x, v.y}, ends[i].sector}] += net;
    }
    i = j;
  }
  std::set<Spot> open;
  for (const auto& [where, net] : uneven)
    if (net != 0) open.insert(where.first);
  return open;
}

// The sides of linedefs with an end at one of the spots, by the places of their two
// ends in the direction that keeps the side on the right, that name another sector than
// most of the boundary walk through them does.
std::set<std::array<int32_t, 4>> DisagreeingSides(const MAP& map, const std::set<Spot>& spots) {
  std::set<std::array<int32_t, 4>> out;
  const Adjacency table = BuildAdjacency(map);
  std::vector<uint8_t> seen(2 * static_cast<size_t>(map.iLinedefs), 0);
  auto bare = [&](int32_t l) {
    return !SidedefExists(map, map.linedefs[l].s1) && !SidedefExists(map, map.linedefs[l].s2);
  };
  std::vector<SideOf> walk;
  for (int32_t l = 0; l < map.iLinedefs; ++l) {
    const LINEDEF& ld = map.linedefs[l];
    if (!spots.count({map.vertices[ld.v1].x, map.vertices[ld.v1].y}) &&
        !spots.count({map.vertices[ld.v2].x, map.vertices[ld.v2].y}))
      continue;
    for (int side = 0; side < 2; ++side) {
      if (seen[2 * l + side]) continue;
      if (!WalkClosedBoundary(map, table, {l, side}, seen, walk)) continue;
      std::map<int32_t, int32_t> count;
      for (const SideOf& w : walk)
        if (!bare(w.linedef)) ++count[SideSectorOrNone(map, w.linedef, w.side)];
      if (count.size() < 2) continue;
      int32_t most = count.begin()->first;
      for (const auto& [sector, n] : count)
        if (n > count[most]) most = sector;
      for (const SideOf& w : walk) {
        if (bare(w.linedef) || SideSectorOrNone(map, w.linedef, w.side) == most) continue;
        const LINEDEF& wl = map.linedefs[w.linedef];
        if (!spots.count({map.vertices[wl.v1].x, map.vertices[wl.v1].y}) &&
            !spots.count({map.vertices[wl.v2].x, map.vertices[wl.v2].y}))
          continue;
        const VERTEX& a = map.vertices[w.side == 0 ? wl.v1 : wl.v2];
        const VERTEX& b = map.vertices[w.side == 0 ? wl.v2 : wl.v1];
        out.insert({a.x, a.y, b.x, b.y});
      }
    }
  }
  return out;
}

}  // namespace

bool FinishDragResectoring(MAP& map, DRAGRESECTORING& drag, const SELECTION_LIST& movedVertices,
                           bool autostitch, bool wasPaste, const STITCHSETTINGS& settings,
                           const std::function<void()>& beforeStitch, bool* sectorsOpened) {
  BumpRevision(map);
  LOOPLIST& loops = drag.loops;
  bool stitched = false;
  // Moving vertices leaves every sector as closed as it was: what the drop leaves open
  // where nothing was open before is the drop's failure.
  std::optional<ClosureRecords> before;
  if (sectorsOpened) before = TakeClosureRecords(map);
  {
    const std::vector<char> in = VertexMembership(map, movedVertices);
    for (int32_t i = 0; i < map.iLinedefs; ++i) {
      LINEDEF& l = map.linedefs[i];
      if ((l.v1 < in.size() && in[l.v1]) || (l.v2 < in.size() && in[l.v2])) l.editflags |= LEF_MOVED;
    }
  }
  // The motion alone, judged from where the vertices stood: only while the records are
  // those the drag began with.
  if (!drag.start.empty() && static_cast<int32_t>(drag.start.size()) == map.iVertices &&
      drag.linedefCount == map.iLinedefs) {
    TurnInsideOutAreasBack(map, drag.start.data());
    LabelSweptLinesRS(map, drag.start.data());
  }
  std::vector<int32_t> lost;
  if (autostitch) {
    // Loops naming linedefs that no longer exist (something deleted records during
    // the drag) are made afresh rather than read past the count.
    for (const LOOPDESC* loop = loops.head.get(); loop; loop = loop->next.get())
      if (std::any_of(loop->lines.items.begin(), loop->lines.items.end(),
                      [&](int32_t l) { return l < 0 || l >= map.iLinedefs; })) {
        DestroyLoopList(loops);
        loops = LabelRSLinesLoops(map, true);
        break;
      }
    LabelRSLinesEnclosure(map, loops);
    if (beforeStitch) beforeStitch();
    stitched = StitchDraggedVertices(map, movedVertices, settings);
    CorrectRSSectorReferences(map, lost);
  } else {
    DeleteZeroLengthLinedefs(map);
  }
  // Stitching and zero-length removal renumber linedefs: the loops are made afresh.
  DestroyLoopList(loops);
  loops = LabelRSLinesLoops(map, true);
  LabelLoopedLinesRS(map, loops);
  DestroyLoopList(loops);
  loops = LabelRSLinesLoops(map, true);
  LabelRSLinesEnclosure(map, loops);
  int32_t facingNothing = 0;
  CorrectRSSectorReferences(map, lost, &facingNothing);
  if (wasPaste) CorrectRSLinesSidedness(map);
  if (sectorsOpened) {
    std::set<Spot> touched;
    for (int32_t i = 0; i < map.iLinedefs; ++i)
      if (map.linedefs[i].editflags & (LEF_RS | LEF_MOVED))
        for (const uint16_t v : {map.linedefs[i].v1, map.linedefs[i].v2})
          touched.insert({map.vertices[v].x, map.vertices[v].y});
    // Over the whole map: a correction can reach along a boundary far from the drop.
    const std::set<Spot> now =
        OpenSpots(map.linedefs.get(), static_cast<size_t>(map.iLinedefs), map.sidedefs.get(),
                  static_cast<size_t>(map.iSidedefs), map.vertices.get(), static_cast<size_t>(map.iVertices));
    const std::set<Spot> then =
        now.empty() ? now
                    : OpenSpots(before->linedefs.data(), before->linedefs.size(), before->sidedefs.data(),
                                before->sidedefs.size(), before->vertices.data(), before->vertices.size());
    // A side left facing the void is as wrong as an open one.
    *sectorsOpened = facingNothing > 0 || !std::includes(then.begin(), then.end(), now.begin(), now.end());
    // A closed sector may still face the wrong way: a side where the drop worked that
    // names another sector than the rest of the walk round its area.
    if (!*sectorsOpened) *sectorsOpened = !DisagreeingSides(map, touched).empty();
  }
  CancelDragResectoring(map, drag);
  // An area the corrections gave to its neighbour may have been a sector's last.
  DeleteEmptiedSectors(map, lost);
  return stitched;
}

void CancelDragResectoring(MAP& map, DRAGRESECTORING& drag) {
  ClearDraggingFlags(map);
  DestroyLoopList(drag.loops);
  drag.start.clear();
}

}  // namespace tessaly
