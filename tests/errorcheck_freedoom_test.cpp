// Autoalignment and the error checker on the 32 maps of Freedoom Phase 2. The error
// counts are checked against counts made here from the raw lumps by code of this file
// alone; repaired maps are built by zdbsp and played by Chocolate Doom.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <iostream>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "engine/autoalign.h"
#include "engine/errorcheck.h"
#include "engine/mapload.h"
#include "engine/mapobjgrid.h"
#include "foundation/bytes.h"
#include "render/texture.h"
#include "support/build_and_play.h"
#include "support/fixtures.h"
#include "support/map_check.h"
#include "support/map_copy.h"
#include "support/sector_check.h"
#include "wad/map.h"
#include "wad/texture_names.h"
#include "wad/wad.h"

namespace tessaly {
namespace {

namespace fs = std::filesystem;

// Used both for the engine's checker and for the counts made here, so the two exempt the same sky
// surfaces from needing a wall texture.
constexpr const char* kSky = "F_SKY1";

// The buffer holds "MAP", two digits and the terminator, so n must lie in 0..99; 7 gives "MAP07".
std::string MapName(int n) {
  char name[6];
  std::snprintf(name, sizeof name, "MAP%02d", n);
  return name;
}

// The wad and its texture directory are opened once and shared by all tests through static
// pointers. Tests load their own maps and change only those.
class FreedoomMaps : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // Ownership passes from the smart pointer to the static member, and TearDownTestSuite gives it
    // back.
    wad = OpenWad(test::FreedoomWad("freedoom2.wad")).wad.release();
    // Without the wad both pointers stay null, and SetUp then skips each test before its body
    // runs.
    if (!wad) return;
    const WAD* wads[] = {wad};
    directory = CreateTextureDirectory(wads).release();
  }
  static void TearDownTestSuite() {
    delete directory;
    directory = nullptr;
    // Wrapping the raw pointer again lets WadPtr release it in its own way. Clearing both members
    // lets the suite be set up afresh when tests are repeated in one process.
    WadPtr(wad).reset();
    wad = nullptr;
  }
  void SetUp() override {
    if (!wad) GTEST_SKIP() << "freedoom2.wad is not installed";
  }

  // Gives each caller a map of its own. A failed load is recorded but the map is still returned,
  // because the ASSERT macros cannot be used in a function that returns a value.
  static MapPtr Load(const std::string& name, unsigned flags) {
    MapPtr map = AllocateMapStructure();
    EXPECT_EQ(MapLoad(map.get(), wad, name, flags), MAPLOAD_OK) << name;
    return map;
  }

  // Adapts the directory to the lookup that autoalignment takes. The function reads the static
  // pointer at each call, so it must not outlive the suite. An unknown name gives nullopt.
  static WallTextureSizes Sizes() {
    return [](std::string_view name) -> std::optional<WALLTEXTURESIZE> {
      const std::optional<TEXDIMENSIONS> size = GetWallTextureSizeA(*directory, name);
      if (!size) return std::nullopt;
      return WALLTEXTURESIZE{size->width, size->height};
    };
  }

  static inline WAD* wad = nullptr;
  static inline TEXTUREDIRECTORY* directory = nullptr;
};

// Every record of `a` that differs from `b`, sidedef offsets left out when asked.
std::vector<std::string> Differences(const MAP& a, const MAP& b, bool ignoreOffsets) {
  std::vector<std::string> out;
  // Returns whether the counts agree. Records are compared only then, since the loops index both
  // arrays with the count of the first map.
  auto counts = [&](const char* what, int32_t x, int32_t y) {
    if (x != y) out.push_back(std::string(what) + " count " + std::to_string(x) + " / " + std::to_string(y));
    return x == y;
  };
  // Takes pointers to any record type and compares whole records as bytes.
  auto records = [&](const char* what, const auto* x, const auto* y, int32_t n) {
    for (int32_t i = 0; i < n; ++i)
      if (std::memcmp(&x[i], &y[i], sizeof x[i]) != 0)
        out.push_back(std::string(what) + " " + std::to_string(i));
  };
  if (counts("vertex", a.iVertices, b.iVertices))
    records("vertex", a.vertices.get(), b.vertices.get(), a.iVertices);
  if (counts("linedef", a.iLinedefs, b.iLinedefs))
    records("linedef", a.linedefs.get(), b.linedefs.get(), a.iLinedefs);
  if (counts("sector", a.iSectors, b.iSectors))
    records("sector", a.sectors.get(), b.sectors.get(), a.iSectors);
  if (counts("thing", a.iThings, b.iThings)) records("thing", a.things.get(), b.things.get(), a.iThings);
  if (counts("sidedef", a.iSidedefs, b.iSidedefs)) {
    for (int32_t i = 0; i < a.iSidedefs; ++i) {
      // Works on copies, so that clearing the offsets leaves both maps as they were.
      SIDEDEF x = a.sidedefs[i], y = b.sidedefs[i];
      if (ignoreOffsets) x.tx = y.tx = x.ty = y.ty = 0;
      if (std::memcmp(&x, &y, sizeof x) != 0) out.push_back("sidedef " + std::to_string(i));
    }
  }
  return out;
}

// ---------------------------------------------------------------------------------
// The raw lumps, read and judged here without the engine.

struct RawMap {
  // 64 bits keep the products in Cross exact: differences reach 65535, and the product of two such
  // values does not fit 32 bits.
  struct Vertex {
    int64_t x, y;
  };
  // Side numbers are read unsigned, so a missing side stored as 65535 lies past the end of the
  // array and fails HasSide.
  struct Line {
    int v1, v2, flags, s1, s2;
  };
  // The order upper, lower, middle follows the lump, and ReadRaw fills the fields by position.
  // Changing it here would swap textures without any error.
  struct Side {
    std::string upper, lower, middle;
    int sector;
  };
  struct Sector {
    int floor, ceiling;
    std::string floorFlat, ceilingFlat;
  };
  struct Thing {
    int x, y;
  };
  std::vector<Vertex> vertices;
  std::vector<Line> lines;
  std::vector<Side> sides;
  std::vector<Sector> sectors;
  std::vector<Thing> things;

  bool HasSide(int s) const { return s >= 0 && s < static_cast<int>(sides.size()); }
  // Gives null for a missing side as well as for a sector number out of range, so callers need
  // only one test.
  const Sector* SectorOf(int s) const {
    if (!HasSide(s)) return nullptr;
    const int k = sides[s].sector;
    return k >= 0 && k < static_cast<int>(sectors.size()) ? &sectors[k] : nullptr;
  }
};

// A name of eight characters fills its field without a terminator, hence the limit on the length.
std::string Name8(const uint8_t* p) {
  return std::string(reinterpret_cast<const char*>(p), strnlen(reinterpret_cast<const char*>(p), 8));
}
// The cast restores the sign: the bytes F8 FF are read as 65528 and become -8.
int S16(const uint8_t* p) { return static_cast<int16_t>(ReadLE16(p)); }

RawMap ReadRaw(const WAD* wad, const std::string& name) {
  RawMap raw;
  // The map's lumps are looked for only in the few entries after its marker, since every map in
  // the wad uses the same lump names.
  const int32_t marker = GetLumpIndex(wad, 0, -1, name);
  auto lump = [&](const char* what) {
    return ReadLump(wad, GetLumpIndex(wad, marker + 1, marker + 10, what)).value_or(std::vector<uint8_t>{});
  };
  const std::vector<uint8_t> v = lump("VERTEXES"), l = lump("LINEDEFS"), s = lump("SIDEDEFS"),
                             sec = lump("SECTORS"), t = lump("THINGS");
  // Each loop runs while a whole record remains, so an empty lump gives no records and a partial
  // one at the end is ignored.
  for (size_t i = 0; i + 4 <= v.size(); i += 4) raw.vertices.push_back({S16(&v[i]), S16(&v[i + 2])});
  // Bytes 6 to 9 of each linedef are passed over, as no count needs them.
  for (size_t i = 0; i + 14 <= l.size(); i += 14)
    raw.lines.push_back({ReadLE16(&l[i]), ReadLE16(&l[i + 2]), ReadLE16(&l[i + 4]), ReadLE16(&l[i + 10]),
                         ReadLE16(&l[i + 12])});
  for (size_t i = 0; i + 30 <= s.size(); i += 30)
    raw.sides.push_back({Name8(&s[i + 4]), Name8(&s[i + 12]), Name8(&s[i + 20]), S16(&s[i + 28])});
  for (size_t i = 0; i + 26 <= sec.size(); i += 26)
    raw.sectors.push_back({S16(&sec[i]), S16(&sec[i + 2]), Name8(&sec[i + 4]), Name8(&sec[i + 12])});
  for (size_t i = 0; i + 10 <= t.size(); i += 10) raw.things.push_back({S16(&t[i]), S16(&t[i + 2])});
  return raw;
}

// Twice the signed area of the triangle: positive if b lies to the left of the direction from o to
// a, zero if all three are on one line. For (0,0), (10,0) and (0,5) it is 50.
int64_t Cross(const RawMap::Vertex& o, const RawMap::Vertex& a, const RawMap::Vertex& b) {
  return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x);
}

// Linedef j crosses i: each strictly through the other, or on one line with i's first
// vertex strictly inside j (by y; for verticals the same x).
bool RawCross(const RawMap& m, int i, int j) {
  const RawMap::Line &li = m.lines[i], &lj = m.lines[j];
  // Two linedefs between the same vertices, in either direction, do not count as crossing.
  if ((li.v1 == lj.v1 && li.v2 == lj.v2) || (li.v1 == lj.v2 && li.v2 == lj.v1)) return false;
  const auto &a = m.vertices[li.v1], &b = m.vertices[li.v2], &c = m.vertices[lj.v1], &d = m.vertices[lj.v2];
  auto inside = [](int64_t v, int64_t p, int64_t q) { return std::min(p, q) < v && v < std::max(p, q); };
  const int64_t c1 = Cross(a, b, c), c2 = Cross(a, b, d), c3 = Cross(c, d, a), c4 = Cross(c, d, b);
  // Each pair of ends must lie strictly on opposite sides of the other line, so touching at an end
  // is no crossing. For (0,0)-(10,10) and (0,10)-(10,0) the four values are 100, -100, -100 and
  // 100, which is a crossing.
  if ((c1 < 0) != (c2 < 0) && c1 != 0 && c2 != 0 && (c3 < 0) != (c4 < 0) && c3 != 0 && c4 != 0) return true;
  const bool vi = a.x == b.x, vj = c.x == d.x;
  if (vi && vj) return a.x == c.x && inside(a.y, c.y, d.y);
  if (vi || vj) return false;
  // Compares slopes by cross multiplication, which stays exact in integers and needs no division.
  if ((b.x - a.x) * (d.y - c.y) != (b.y - a.y) * (d.x - c.x)) return false;
  // Only the first vertex of i is tested, so the result depends on which linedef is passed as i.
  // Two horizontal linedefs on one line never count, because the open range between equal y values
  // is empty.
  return Cross(c, d, a) == 0 && inside(a.y, c.y, d.y);
}

// Doom wads write "-" for no texture, so it counts the same as an empty name.
bool BonaFide(const std::string& name) { return !name.empty() && name != "-"; }

// The wall slots a linedef needs: bit k*3 + slot, slot 0 upper, 1 middle, 2 lower.
int Needed(const RawMap& m, const RawMap::Line& l) {
  // A null sector means that this side has no usable sector. Bits 0 to 2 belong to the front and
  // bits 3 to 5 to the back.
  const RawMap::Sector* f = m.SectorOf(l.s1);
  const RawMap::Sector* b = m.SectorOf(l.s2);
  auto sky = [](const std::string& flat) { return flat == kSky; };
  int bits = 0;
  // With a sector on one side only, the middle slot must be filled, unless the sector has no
  // height and so no wall to show.
  if (f && !b && f->ceiling != f->floor) bits |= 0x02;
  if (b && !f && b->ceiling != b->floor) bits |= 0x10;
  // Each side needs an upper or lower texture where the other sector's ceiling is lower or its
  // floor higher than its own. With a front of 0..128 and a back of 24..96 the front needs both,
  // 0x01 + 0x04 = 5, and the back needs none. A sky flat on the other sector removes the need.
  if (f && b) {
    if (f->ceiling != f->floor) {
      if (!sky(b->ceilingFlat) && f->ceiling > b->ceiling) bits |= 0x01;
      if (!sky(b->floorFlat) && f->floor < b->floor) bits |= 0x04;
    }
    if (b->ceiling != b->floor) {
      if (!sky(f->ceilingFlat) && b->ceiling > f->ceiling) bits |= 0x08;
      if (!sky(f->floorFlat) && b->floor < f->floor) bits |= 0x20;
    }
  }
  return bits;
}

using Counts = std::array<int, kErrorClassCount>;

// Builds the expected numbers, indexed by error class, from the raw records alone. Vertex numbers
// are used as indices without a check, so the linedefs must name existing vertices.
Counts RawCounts(const RawMap& m) {
  Counts n{};
  const int sides = static_cast<int>(m.sides.size());
  std::map<std::pair<int64_t, int64_t>, int> places;
  for (const auto& v : m.vertices) ++places[{v.x, v.y}];
  // The first vertex at a place is no error and each further one is, so three at one place count
  // as two.
  for (const auto& [place, count] : places) n[ERR_COINCIDENT_VERTICES] += count - 1;

  std::vector<bool> vertexUsed(m.vertices.size()), sideUsed(m.sides.size()), sectorUsed(m.sectors.size());
  // The linedefs meeting at each vertex, kept for the search for unclosed sectors further down.
  std::vector<std::vector<int>> atVertex(m.vertices.size());
  for (int i = 0; i < static_cast<int>(m.lines.size()); ++i) {
    const RawMap::Line& l = m.lines[i];
    vertexUsed[l.v1] = vertexUsed[l.v2] = true;
    atVertex[l.v1].push_back(i);
    atVertex[l.v2].push_back(i);
    if (m.HasSide(l.s1)) sideUsed[l.s1] = true;
    if (m.HasSide(l.s2)) sideUsed[l.s2] = true;
    const auto &a = m.vertices[l.v1], &b = m.vertices[l.v2];
    if (a.x == b.x && a.y == b.y) ++n[ERR_ZERO_LENGTH_LINE];
    if (!m.HasSide(l.s1)) ++n[ERR_NO_FRONT_SIDEDEF];
    // Flag bit 4 decides what is expected of the back: with it a missing sidedef is an error,
    // without it a present one is.
    if ((l.flags & 4) && !m.HasSide(l.s2)) ++n[ERR_NO_BACK_SIDEDEF];
    if (!(l.flags & 4) && m.HasSide(l.s2)) ++n[ERR_EXTRANEOUS_SIDEDEF];
    // Starts from the needed slots and clears each one that has a real texture. What remains
    // counts as one error for the linedef, however many slots are empty.
    int missing = Needed(m, l);
    for (int side = 0; side < 2; ++side) {
      const int s = side == 0 ? l.s1 : l.s2;
      if (!m.HasSide(s)) continue;
      // Upper, middle, lower is the slot order that Needed uses for its bits, which differs from
      // the order of the fields in Side.
      const std::string* names[3] = {&m.sides[s].upper, &m.sides[s].middle, &m.sides[s].lower};
      for (int slot = 0; slot < 3; ++slot)
        if (BonaFide(*names[slot])) missing &= ~(1 << (side * 3 + slot));
    }
    if (missing) ++n[ERR_MISSING_TEXTURE];
  }
  for (bool used : vertexUsed) n[ERR_UNUSED_VERTEX] += !used;
  for (bool used : sideUsed) n[ERR_UNUSED_SIDEDEF] += !used;
  // Any sidedef that names a sector makes it used, even one that no linedef refers to.
  for (const auto& s : m.sides)
    if (s.sector >= 0 && s.sector < static_cast<int>(m.sectors.size())) sectorUsed[s.sector] = true;
  for (bool used : sectorUsed) n[ERR_UNUSED_SECTOR] += !used;
  // Equal heights are no error; only a ceiling below its floor counts.
  for (const auto& s : m.sectors) n[ERR_NEGATIVE_HEIGHT] += s.ceiling < s.floor;

  // Crossings: all pairs whose boxes overlap, found by sorting on the left edge.
  std::vector<int> order(m.lines.size());
  for (size_t i = 0; i < order.size(); ++i) order[i] = static_cast<int>(i);
  auto left = [&](int i) { return std::min(m.vertices[m.lines[i].v1].x, m.vertices[m.lines[i].v2].x); };
  auto right = [&](int i) { return std::max(m.vertices[m.lines[i].v1].x, m.vertices[m.lines[i].v2].x); };
  std::sort(order.begin(), order.end(), [&](int p, int q) { return left(p) < left(q); });
  // The inner loop can stop at the first linedef that starts right of the current one's right
  // edge, since all later ones start at least as far right. The smaller index goes first into
  // RawCross because its test of overlapping lines is not symmetric.
  for (size_t k = 0; k < order.size(); ++k)
    for (size_t j = k + 1; j < order.size() && left(order[j]) <= right(order[k]); ++j)
      n[ERR_CROSSING_LINEDEFS] += RawCross(m, std::min(order[k], order[j]), std::max(order[k], order[j]));

  // Unclosed sectors: round each vertex in angle order, every gap between two
  // neighbouring linedefs must have sidedefs of one sector on both of its sides.
  for (size_t v = 0; v < atVertex.size(); ++v) {
    std::vector<std::pair<double, int>> spokes;
    for (int l : atVertex[v]) {
      const RawMap::Line& line = m.lines[l];
      // The end of the linedef away from this vertex, whichever of its two ends that is.
      const auto& far = m.vertices[line.v1 == static_cast<int>(v) ? line.v2 : line.v1];
      spokes.emplace_back(std::atan2(double(far.y - m.vertices[v].y), double(far.x - m.vertices[v].x)), l);
    }
    // Ascending angles put the spokes in anticlockwise order, with the linedef number deciding
    // between equal angles.
    std::sort(spokes.begin(), spokes.end());
    for (size_t k = 0; k < spokes.size(); ++k) {
      const RawMap::Line& a = m.lines[spokes[k].second];
      // The modulo closes the circle from the last spoke to the first. A single spoke is compared
      // with itself, so a linedef ending in the open must have the same sector on both sides.
      const RawMap::Line& b = m.lines[spokes[(k + 1) % spokes.size()].second];
      // The side of a to its left as seen from the vertex, of b to its right.
      const int sa = a.v1 == static_cast<int>(v) ? a.s2 : a.s1;
      // The front lies to the right of the direction from v1 to v2. Seen from this vertex, the
      // right side is therefore s1 if the linedef starts here and s2 if it ends here.
      const int sb = b.v1 == static_cast<int>(v) ? b.s1 : b.s2;
      const bool ha = m.HasSide(sa), hb = m.HasSide(sb);
      // No sidedef on either side means a gap outside the level, which is fine. One sidedef alone,
      // or two of different sectors, makes one error for this gap.
      if ((ha || hb) && (!ha || !hb || m.sides[sa].sector != m.sides[sb].sector)) ++n[ERR_UNCLOSED_SECTOR];
    }
  }

  // Things: outside when no sector's sides surround them by the even-odd rule (each
  // side of a sector counted, so lines with the sector on both sides cancel out).
  std::map<int, std::vector<int>> sideLines;
  for (int i = 0; i < static_cast<int>(m.lines.size()); ++i)
    for (int s : {m.lines[i].s1, m.lines[i].s2})
      if (m.HasSide(s)) sideLines[m.sides[s].sector].push_back(i);
  for (const auto& t : m.things) {
    bool inside = false;
    for (const auto& [sector, lines] : sideLines) {
      int crossings = 0;
      bool onEnd = false;
      for (int i : lines) {
        const auto &a = m.vertices[m.lines[i].v1], &b = m.vertices[m.lines[i].v2];
        if ((a.x == t.x && a.y == t.y) || (b.x == t.x && b.y == t.y)) onEnd = true;
        // Counts linedefs at or to the right of the thing. The half-open range counts a vertex
        // shared by a rising pair once, and it leaves out horizontal linedefs, which would divide
        // by zero below. In a square from 0 to 10, a thing at (5, 5) meets only the side at x =
        // 10, and one crossing means inside.
        if ((a.y < t.y && t.y <= b.y) || (b.y < t.y && t.y <= a.y))
          crossings += t.x <= a.x + double(t.y - a.y) * double(b.x - a.x) / double(b.y - a.y);
      }
      // A thing exactly on a vertex of the sector's sides counts as inside, whatever the number of
      // crossings.
      if (onEnd || crossings % 2) {
        inside = true;
        break;
      }
    }
    n[ERR_THING_OUTSIDE] += !inside;
  }
  (void)sides;
  return n;
}

// The engine and the independent count must agree class by class on all 32 maps. A mismatch does
// not stop the loop, so one run lists every map and class that differs.
TEST_F(FreedoomMaps, ErrorCountsOfEveryClassAgreeWithTheRawLumps) {
  std::ostringstream table;
  table << "map    class:  0    1  2  3  4  5  6  7  8  9   10 11 12\n";
  for (int n = 1; n <= 32; ++n) {
    const std::string name = MapName(n);
    SCOPED_TRACE(name);
    // This load keeps vertices that the editing load drops, as the MAP01 test below shows, so the
    // objects match the raw lumps.
    MapPtr map = Load(name, MLF_ALLLUMPS);
    Counts found{};
    for (const MAPERROR& e : FindAllMapErrors(*map, kSky)) ++found[e.errorclass];
    const Counts expected = RawCounts(ReadRaw(wad, name));
    for (int c = 0; c < kErrorClassCount; ++c) EXPECT_EQ(found[c], expected[c]) << "class " << c;
    table << name << "       ";
    for (int c = 0; c < kErrorClassCount; ++c) table << " " << found[c];
    table << "\n";
  }
  std::cout << table.str();
}

// Runs the one-object functions over each map and expects the scans of the whole map to give the
// same pairs in the same order, not just the same number.
TEST_F(FreedoomMaps, TheSortedScansGiveTheOneObjectDetectorsLists) {
  for (int n = 1; n <= 32; ++n) {
    const std::string name = MapName(n);
    SCOPED_TRACE(name);
    MapPtr map = Load(name, MLF_ALLLUMPS);
    std::vector<std::pair<int32_t, int32_t>> crossings, coincident;
    // The search takes the first candidate as its start, so resuming at j + 1 finds every partner
    // of i. Starting at i + 1 reports each pair once, with the smaller index first.
    for (int32_t i = 0; i < map->iLinedefs; ++i)
      for (int32_t j = FindCrossingLinedef(*map, i, i + 1); j >= 0; j = FindCrossingLinedef(*map, i, j + 1))
        crossings.emplace_back(i, j);
    // Each vertex gives at most one pair, with the next vertex at its place, so a group forms a
    // chain of pairs rather than all combinations.
    for (int32_t v = 0; v < map->iVertices; ++v)
      if (const int32_t next = FindNextCoincidentVertex(*map, v); next >= 0) coincident.emplace_back(v, next);
    std::vector<int32_t> outside;
    for (int32_t t = 0; t < map->iThings; ++t)
      if (!ThingInLevel(*map, t)) outside.push_back(t);
    EXPECT_EQ(FindAllCrossings(*map), crossings);
    EXPECT_EQ(FindAllCoincidentVertices(*map), coincident);
    EXPECT_EQ(FindThingsOutside(*map), outside);
  }
}

TEST_F(FreedoomMaps, Map01ChainOfUpperTexturesIsAlignedFromItsFirstLinedef) {
  MapPtr map = Load("MAP01", MLF_EDIT);
  const std::vector<int32_t> chain{625, 703, 896, 780, 808, 841, 563};
  for (int32_t l : chain) {
    const SIDEDEF& front = map->sidedefs[map->linedefs[l].s1];
    // The names, offsets, lengths and width are confirmed first, so a wad with other contents
    // fails here and not with puzzling offsets later.
    ASSERT_EQ(NameField(front.upper), "AQMETL13") << l;
    ASSERT_EQ(front.tx, 0) << l;
    map->linedefs[l].selected = 1;
  }
  const std::vector<int32_t> lengths{11, 64, 11, 64, 11, 64, 11};
  for (size_t i = 0; i < chain.size(); ++i) EXPECT_EQ(LinedefLength(*map, chain[i]), lengths[i]);
  ASSERT_EQ(GetWallTextureSizeA(*directory, "AQMETL13")->width, 128);
  MapPtr before = test::CopyOfMap(*map);

  ASSERT_TRUE(AutoalignTexturesFromLinedef(*map, Sizes(), chain[0], TEX_FRONT_UPPER, true));
  std::vector<int> offsets;
  for (int32_t l : chain) offsets.push_back(map->sidedefs[map->linedefs[l].s1].tx);
  // Each offset is the previous one plus the length of the previous linedef, modulo the texture
  // width of 128. The fifth is 86 + 64 = 150, which wraps to 22. The last length is not used.
  EXPECT_EQ(offsets, (std::vector<int>{0, 11, 75, 86, 22, 33, 97}));
  std::vector<std::string> changed = Differences(*map, *before, false);
  std::vector<std::string> expected;
  // Starts at 1 because the first sidedef keeps its offset of 0 and so must not appear among the
  // differences.
  for (size_t i = 1; i < chain.size(); ++i)
    expected.push_back("sidedef " + std::to_string(map->linedefs[chain[i]].s1));
  // The differences come in sidedef order and the expected ones in chain order, so both are sorted
  // before they are compared.
  std::sort(changed.begin(), changed.end());
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(changed, expected);
}

// The first comparison leaves out offsets and must find nothing; the second includes them and must
// find something. A second run has to report that it changed nothing, and the copy taken in
// between confirms it.
TEST_F(FreedoomMaps, AutoalignAllTexturesChangesOnlyOffsetsAndIsStable) {
  const WallTextureSizes sizes = Sizes();
  for (int n = 1; n <= 32; ++n) {
    const std::string name = MapName(n);
    SCOPED_TRACE(name);
    MapPtr map = Load(name, MLF_EDIT);
    MapPtr before = test::CopyOfMap(*map);
    EXPECT_TRUE(AutoalignAllTextures(*map, sizes, 0x3F, false));
    EXPECT_TRUE(Differences(*map, *before, true).empty());
    EXPECT_FALSE(Differences(*map, *before, false).empty());
    EXPECT_TRUE(test::MapIsConsistent(*map));
    MapPtr aligned = test::CopyOfMap(*map);
    EXPECT_FALSE(AutoalignAllTextures(*map, sizes, 0x3F, false));
    EXPECT_TRUE(Differences(*map, *aligned, false).empty());
  }
}

// The first error of the class the checker reports on the map as it is now.
std::optional<MAPERROR> FirstErrorOf(const MAP& map, uint8_t errorclass) {
  // Runs the whole check again at each call. A fix may renumber objects, so an error found earlier
  // could name the wrong ones.
  for (const MAPERROR& e : FindAllMapErrors(map, kSky))
    if (e.errorclass == errorclass) return e;
  return std::nullopt;
}

int CountErrorsOf(const MAP& map, uint8_t errorclass) {
  int count = 0;
  for (const MAPERROR& e : FindAllMapErrors(map, kSky)) count += e.errorclass == errorclass;
  return count;
}

// Removing unused vertices one at a time must lead to the same map as the editing load, including
// the order of the records and all references to vertices.
TEST_F(FreedoomMaps, Map01WithEveryUnusedVertexFixedIsTheEditingLoad) {
  MapPtr raw = Load("MAP01", MLF_ALLLUMPS);
  const ERRORFIXSETTINGS settings{{"", "", ""}, kSky};
  int fixed = 0;
  while (const std::optional<MAPERROR> unused = FirstErrorOf(*raw, ERR_UNUSED_VERTEX)) {
    ASSERT_TRUE(FixMapError(*raw, *unused, settings));
    ++fixed;
  }
  EXPECT_EQ(fixed, 163);
  MapPtr editing = Load("MAP01", MLF_EDIT);
  EXPECT_EQ(Differences(*raw, *editing, false), std::vector<std::string>{});
}

// Writes the map alone into a new wad in the folder, builds its nodes with zdbsp and
// plays it in Chocolate Doom.
void BuildAndPlay(const MAP& map, const std::string& name, const fs::path& folder) {
  const fs::path file = folder / (name + ".wad");
  WadPtr out = CreateWad();
  // A failed assertion leaves only this helper and not the test that called it, so nothing that
  // depends on the result should follow the call.
  ASSERT_TRUE(UpdateMapToWadStructure(&map, out.get(), name, nullptr));
  ASSERT_TRUE(WriteWad(out.get(), file));
  // Dropping the first three characters leaves the map number, "20" for "MAP20", so the name must
  // have that form.
  test::BuildNodesAndPlay(file, name, name.substr(3), folder);
}

TEST_F(FreedoomMaps, Map20WithItsCrossingsFixedIsSoundBuildsAndPlays) {
  if (const std::string missing = test::MissingGameProgram(); !missing.empty())
    GTEST_SKIP() << missing << " is not installed";
  MapPtr map = Load("MAP20", MLF_EDIT);
  // The map has sector faults of its own, so they are recorded before the repair and only new ones
  // count against it.
  const std::vector<std::string> faultsBefore = test::CheckSectors(*map);
  const int unclosedBefore = CountErrorsOf(*map, ERR_UNCLOSED_SECTOR);
  const ERRORFIXSETTINGS settings{{"", "", ""}, kSky};
  // Collects the sectors on both sides of the two crossing linedefs before each fix, while the
  // indices in the error still match the map.
  std::set<int32_t> touched;
  int fixed = 0;
  while (const std::optional<MAPERROR> crossing = FirstErrorOf(*map, ERR_CROSSING_LINEDEFS)) {
    for (int k = 0; k < 2; ++k)
      for (uint16_t sd : {map->linedefs[crossing->objects[k]].s1, map->linedefs[crossing->objects[k]].s2})
        if (SidedefExists(*map, sd)) touched.insert(map->sidedefs[sd].sector);
    ASSERT_TRUE(FixMapError(*map, *crossing, settings));
    // The limit ends the loop if a fix keeps leaving a crossing behind.
    ASSERT_LT(++fixed, 100);
  }
  EXPECT_EQ(fixed, 4);
  EXPECT_TRUE(test::MapIsConsistent(*map));
  // Only the sectors next to a repaired crossing are checked in full here, as others may carry
  // faults that the map came with.
  EXPECT_TRUE(test::SectorsAreConsistent(*map, std::vector<int32_t>(touched.begin(), touched.end())));
  std::vector<std::string> faultsAfter = test::CheckSectors(*map);
  // Old faults may remain or disappear, but each one found now must have been there before.
  for (const std::string& fault : faultsAfter)
    EXPECT_NE(std::find(faultsBefore.begin(), faultsBefore.end(), fault), faultsBefore.end()) << fault;
  // The map's own open sector (a line with one sector on both sides standing in
  // another) is reported before and after, and nothing else.
  EXPECT_EQ(CountErrorsOf(*map, ERR_UNCLOSED_SECTOR), unclosedBefore);

  test::TempDir dir("map20");
  BuildAndPlay(*map, "MAP20", dir.path);
}

TEST_F(FreedoomMaps, Map25WithItsMissingTexturesFixedIsSoundBuildsAndPlays) {
  if (const std::string missing = test::MissingGameProgram(); !missing.empty())
    GTEST_SKIP() << missing << " is not installed";
  MapPtr map = Load("MAP25", MLF_EDIT);
  MapPtr before = test::CopyOfMap(*map);
  const ERRORFIXSETTINGS settings{{"METAL", "STARTAN3", "BROWN1"}, kSky};
  // Makes sure that the default textures exist in this wad, since the repaired map is built and
  // played with them.
  for (const char* name : {"METAL", "STARTAN3", "BROWN1"}) ASSERT_TRUE(GetWallTextureSizeA(*directory, name));
  int fixed = 0;
  while (const std::optional<MAPERROR> missing = FirstErrorOf(*map, ERR_MISSING_TEXTURE)) {
    ASSERT_TRUE(FixMapError(*map, *missing, settings));
    ASSERT_LT(++fixed, 1000);
  }
  EXPECT_EQ(fixed, 65);
  // Only texture names changed, and only from nothing to a default.
  for (const std::string& what : Differences(*map, *before, false)) {
    // Searching backwards from position 0 can match only at the start, so this tests for the
    // prefix. Any vertex, linedef, sector or thing in the list fails the test.
    ASSERT_EQ(what.rfind("sidedef ", 0), 0u) << what;
    // Skips the eight characters of "sidedef " to reach the number.
    const int32_t sd = std::stoi(what.substr(8));
    const SIDEDEF &now = map->sidedefs[sd], &was = before->sidedefs[sd];
    EXPECT_EQ(now.tx, was.tx);
    EXPECT_EQ(now.ty, was.ty);
    EXPECT_EQ(now.sector, was.sector);
    // Pointers to members let one loop check the three texture fields of both records.
    for (auto field : {&SIDEDEF::upper, &SIDEDEF::middle, &SIDEDEF::lower}) {
      const std::string_view old = NameField(was.*field), fresh = NameField(now.*field);
      if (old != fresh) {
        // A name may change only where there was none, so a texture chosen by the map's maker must
        // survive.
        EXPECT_TRUE(old.empty() || old == "-") << what;
      }
    }
  }
  EXPECT_TRUE(test::MapIsConsistent(*map));
  // Texture names have no part in the shape of sectors, so the list of faults must be the same
  // before and after.
  EXPECT_EQ(test::CheckSectors(*map), test::CheckSectors(*before));

  test::TempDir dir("map25");
  BuildAndPlay(*map, "MAP25", dir.path);
}

}  // namespace
}  // namespace tessaly
