/*
 * Packs the selected part of a map into one flat byte block and appends such a block behind a
 * map's own records. LayoutFor places the records for both directions, so the writer and the
 * checks work from the same offsets. Creation labels the enclosed sides, gives the chosen records
 * new numbers from 0, then writes copies with their references translated. Insertion checks
 * layout, free room, references and sector reach in that order, and starts writing once these have
 * passed. The clipboard functions carry the finished block, and a paste checks it before handing
 * it out.
 */
#include "engine/prefab.h"

#include <cstring>

#include "engine/clipboard_records.h"
#include "engine/editing.h"
#include "engine/sectors.h"
#include "engine/stitching.h"
#include "engine/things.h"
#include "foundation/bytes.h"
#include "foundation/host.h"

namespace tessaly {

namespace {

constexpr uint8_t kMagic[4] = {'P', 'R', 'F', 'B'};

struct Layout {
  uint32_t sectors = 0, linedefs = 0, sidedefs = 0, vertices = 0, things = 0;
  uint64_t sectorAt = 0, linedefAt = 0, sidedefAt = 0, vertexAt = 0, thingAt = 0, size = 0;
};

// Each kind starts where the one before it ends. With 1 sector, 4 linedefs, 4 sidedefs, 4 vertices
// and 1 thing the offsets are 48, 84, 180, 300 and 332, and the size is 392. The parameters are 64
// bits wide so that the products cannot wrap.
Layout LayoutFor(uint64_t s, uint64_t l, uint64_t d, uint64_t v, uint64_t t) {
  Layout out;
  out.sectors = static_cast<uint32_t>(s);
  out.linedefs = static_cast<uint32_t>(l);
  out.sidedefs = static_cast<uint32_t>(d);
  out.vertices = static_cast<uint32_t>(v);
  out.things = static_cast<uint32_t>(t);
  out.sectorAt = kPrefabHeaderSize;
  out.linedefAt = out.sectorAt + kClipSectorSize * s;
  out.sidedefAt = out.linedefAt + kClipLinedefSize * l;
  out.vertexAt = out.sidedefAt + kClipSidedefSize * d;
  out.thingAt = out.vertexAt + kClipVertexSize * v;
  out.size = out.thingAt + kClipThingSize * t;
  return out;
}

// Size, magic, counts and offsets; `layout` is filled when the answer is Ok.
PrefabStatus ReadLayout(const std::vector<uint8_t>& block, Layout& layout) {
  // Must come first: the reads below use fixed positions up to byte 47.
  if (block.size() < kPrefabHeaderSize) return PrefabStatus::TooShort;
  const uint8_t* p = block.data();
  if (std::memcmp(p, kMagic, 4) != 0) return PrefabStatus::BadMagic;
  uint64_t counts[5];
  for (int i = 0; i < 5; ++i) {
    counts[i] = ReadLE32(p + 8 + 4 * i);
    // Capping the counts before LayoutFor also keeps the offsets small enough for the header's
    // 32-bit fields.
    if (counts[i] > static_cast<uint64_t>(kMaxMapRecords)) return PrefabStatus::BadLayout;
  }
  const Layout expected = LayoutFor(counts[0], counts[1], counts[2], counts[3], counts[4]);
  const uint64_t offsets[5] = {expected.sectorAt, expected.linedefAt, expected.sidedefAt, expected.vertexAt,
                               expected.thingAt};
  // The counts fix the offsets completely, so gaps, overlaps or another order of the kinds are
  // refused.
  for (int i = 0; i < 5; ++i)
    if (ReadLE32(p + 28 + 4 * i) != offsets[i]) return PrefabStatus::BadLayout;
  // The size must match exactly; trailing bytes are refused too. Code that has this Ok can read
  // any counted record without a further bounds check.
  if (block.size() != expected.size) return PrefabStatus::BadLayout;
  layout = expected;
  return PrefabStatus::Ok;
}

// Every index inside the block refers to a record of the block; no sidedef serves two
// sides; no linedef starts and ends at one vertex.
PrefabStatus CheckReferences(const std::vector<uint8_t>& block, const Layout& layout) {
  // Indexed by the block's own sidedef numbers.
  std::vector<uint8_t> sidedefUsed(layout.sidedefs, 0);
  for (uint32_t i = 0; i < layout.linedefs; ++i) {
    const LINEDEF l = ReadClipLinedef(block.data() + layout.linedefAt + kClipLinedefSize * i);
    if (l.v1 >= layout.vertices || l.v2 >= layout.vertices || l.v1 == l.v2) return PrefabStatus::BadReference;
    for (const uint16_t s : {l.s1, l.s2}) {
      // "None" has to be let through before the range test, which would refuse it and with it
      // every one-sided linedef.
      if (s == kNoSidedef) continue;
      // The range test guards the lookup after it. A linedef naming one sidedef on both sides
      // fails here as well, because its first side has already set the mark.
      if (s >= layout.sidedefs || sidedefUsed[s]) return PrefabStatus::BadReference;
      sidedefUsed[s] = 1;
    }
  }
  for (uint32_t i = 0; i < layout.sidedefs; ++i) {
    const int16_t sector = ReadClipSidedef(block.data() + layout.sidedefAt + kClipSidedefSize * i).sector;
    // A negative sector means "no sector" and is valid.
    if (sector >= 0 && static_cast<uint32_t>(sector) >= layout.sectors) return PrefabStatus::BadReference;
  }
  return PrefabStatus::Ok;
}

}  // namespace

std::vector<uint8_t> CreatePrefabFromSelection(MAP& map) {
  // Which sides lie inside loops made wholly of selected linedefs.
  LabelSelectedLinesRS(map);
  {
    // The loop list is needed just for labelling; the result stays in the linedefs' editflags,
    // where the pass over the linedefs reads it.
    LOOPLIST loops = LabelRSLinesLoops(map, false);
    LabelRSLinesEnclosure(map, loops);
    DestroyLoopList(loops);
  }

  // These map a map index to its number in the block, -1 meaning not taken; the lists below hold
  // the way back.
  std::vector<int32_t> sectorNumber(static_cast<size_t>(map.iSectors), -1);
  std::vector<int32_t> sidedefNumber(static_cast<size_t>(map.iSidedefs), -1);
  std::vector<int32_t> vertexNumber(static_cast<size_t>(map.iVertices), -1);
  std::vector<uint8_t> vertexUsed(static_cast<size_t>(map.iVertices), 0);
  std::vector<int32_t> lines, sides, sectors, vertices, things;

  for (int32_t i = 0; i < map.iLinedefs; ++i) {
    const LINEDEF& l = map.linedefs[i];
    // A linedef with a vertex out of range is left out, which also keeps the vertexUsed writes in
    // bounds.
    if (!(l.selected & 1) || l.v1 >= map.iVertices || l.v2 >= map.iVertices) continue;
    lines.push_back(i);
    vertexUsed[l.v1] = vertexUsed[l.v2] = 1;
    for (int side = 0; side < 2; ++side) {
      const uint16_t sd = side ? l.s2 : l.s1;
      if (!SidedefExists(map, sd)) continue;
      if (sidedefNumber[sd] < 0) {
        // The number is the position the sidedef is about to get in `sides`, so it is taken before
        // the push. If sidedefs 7 and 3 are met in that order, they become 0 and 1.
        sidedefNumber[sd] = static_cast<int32_t>(sides.size());
        sides.push_back(sd);
      }
      const int32_t sector = map.sidedefs[sd].sector;
      const uint32_t enclosed = side ? LEF_ENCLOSED_BACK : LEF_ENCLOSED_FRONT;
      // The flag is tested per side: a sector first met on a side that is not enclosed can still
      // be taken later through one that is.
      if (sector >= 0 && sector < map.iSectors && sectorNumber[sector] < 0 && (l.editflags & enclosed)) {
        sectorNumber[sector] = static_cast<int32_t>(sectors.size());
        sectors.push_back(sector);
      }
    }
  }
  for (int32_t v = 0; v < map.iVertices; ++v) {
    // Selected vertices go in even when no chosen linedef uses them.
    if (!vertexUsed[v] && !(map.vertices[v].selected & 1)) continue;
    vertexNumber[v] = static_cast<int32_t>(vertices.size());
    vertices.push_back(v);
  }
  for (int32_t t = 0; t < map.iThings; ++t)
    if (map.things[t].selected & 1) things.push_back(t);

  const Layout layout = LayoutFor(sectors.size(), lines.size(), sides.size(), vertices.size(), things.size());
  std::vector<uint8_t> block(layout.size, 0);
  uint8_t* p = block.data();
  std::memcpy(p, kMagic, 4);
  const uint32_t header[] = {0,
                             layout.sectors,
                             layout.linedefs,
                             layout.sidedefs,
                             layout.vertices,
                             layout.things,
                             static_cast<uint32_t>(layout.sectorAt),
                             static_cast<uint32_t>(layout.linedefAt),
                             static_cast<uint32_t>(layout.sidedefAt),
                             static_cast<uint32_t>(layout.vertexAt),
                             static_cast<uint32_t>(layout.thingAt)};
  // Eleven words fill bytes 4 to 47: the constant 0, five counts at 8 to 24, five offsets at 28 to
  // 44.
  for (size_t i = 0; i < std::size(header); ++i) WriteLE32(p + 4 + 4 * i, header[i]);

  for (size_t i = 0; i < sectors.size(); ++i) {
    SECTOR s = map.sectors[sectors[i]];
    s.selected &= 1;
    WriteClipSector(p + layout.sectorAt + kClipSectorSize * i, s);
  }
  for (size_t i = 0; i < lines.size(); ++i) {
    // Works on a copy, so renumbering does not touch the map.
    LINEDEF l = map.linedefs[lines[i]];
    // Both numbers exist, since each linedef taken has marked its two vertices as used.
    l.v1 = static_cast<uint16_t>(vertexNumber[l.v1]);
    l.v2 = static_cast<uint16_t>(vertexNumber[l.v2]);
    // A side without a valid sidedef is written as none: any other value would become
    // a real sidedef once the paste shifts it.
    l.s1 = SidedefExists(map, l.s1) ? static_cast<uint16_t>(sidedefNumber[l.s1]) : kNoSidedef;
    l.s2 = SidedefExists(map, l.s2) ? static_cast<uint16_t>(sidedefNumber[l.s2]) : kNoSidedef;
    // Also keeps the enclosure marks set above out of the block.
    l.editflags = 0;
    l.selected = 1;
    l.highlighted = 0;
    WriteClipLinedef(p + layout.linedefAt + kClipLinedefSize * i, l);
  }
  for (size_t i = 0; i < sides.size(); ++i) {
    SIDEDEF s = map.sidedefs[sides[i]];
    // A sector that exists but was not taken still has number -1, so it ends up as "no sector"
    // too.
    s.sector = (s.sector >= 0 && s.sector < map.iSectors) ? static_cast<int16_t>(sectorNumber[s.sector]) : -1;
    WriteClipSidedef(p + layout.sidedefAt + kClipSidedefSize * i, s);
  }
  for (size_t i = 0; i < vertices.size(); ++i) {
    VERTEX v = map.vertices[vertices[i]];
    v.editflags = 0;
    v.selected = 1;
    v.highlighted = 0;
    WriteClipVertex(p + layout.vertexAt + kClipVertexSize * i, v);
  }
  for (size_t i = 0; i < things.size(); ++i) {
    THING t = map.things[things[i]];
    t.selected = 1;
    t.highlighted = 0;
    WriteClipThing(p + layout.thingAt + kClipThingSize * i, t);
  }

  // Has to wait until the enclosure marks have been read.
  ClearDraggingFlags(map);
  return block;
}

// Trusts the header and does not compare with the real length; for the block worked through at
// LayoutFor it gives 332 + 60 = 392.
uint64_t GetPrefabSize(const std::vector<uint8_t>& block) {
  if (block.size() < kPrefabHeaderSize) return 0;
  return static_cast<uint64_t>(ReadLE32(block.data() + 44)) +
         kClipThingSize * static_cast<uint64_t>(ReadLE32(block.data() + 24));
}

// CheckReferences reads records without bounds checks, so it may run only on a layout that
// ReadLayout accepted.
PrefabStatus CheckPrefab(const std::vector<uint8_t>& block) {
  Layout layout;
  const PrefabStatus status = ReadLayout(block, layout);
  return status == PrefabStatus::Ok ? CheckReferences(block, layout) : status;
}

// Every failing return stands before the first write to the map, which is what leaves the map
// unchanged on failure. Keep new checks above that point.
PrefabStatus InsertPrefab(MAP& map, const std::vector<uint8_t>& block, const CONFIG* thingTypes) {
  Layout layout;
  if (PrefabStatus status = ReadLayout(block, layout); status != PrefabStatus::Ok) return status;
  // Sums in 64 bits. With 65530 vertices in the map, 6 more fit and 7 do not.
  auto fits = [](int64_t have, uint32_t add, int64_t limit) { return have + add <= limit; };
  if (!fits(map.iSectors, layout.sectors, kMaxMapRecords) ||
      !fits(map.iLinedefs, layout.linedefs, kMaxMapRecords) ||
      !fits(map.iVertices, layout.vertices, kMaxMapRecords) ||
      !fits(map.iThings, layout.things, kMaxMapRecords) ||
      // Sidedef 0xFFFF would read as "none".
      !fits(map.iSidedefs, layout.sidedefs, kMaxMapRecords - 1))
    return PrefabStatus::TooManyRecords;
  if (PrefabStatus status = CheckReferences(block, layout); status != PrefabStatus::Ok) return status;
  const uint8_t* p = block.data();
  for (uint32_t i = 0; i < layout.sidedefs; ++i) {
    const int16_t sector = ReadClipSidedef(p + layout.sidedefAt + kClipSidedefSize * i).sector;
    // Tests the sectors that sidedefs name, not the sector count. With 32760 sectors in the map,
    // block sector 7 becomes 32767 and passes, while 8 is refused.
    if (sector >= 0 && int64_t(map.iSectors) + sector > 32767) return PrefabStatus::SectorOutOfReach;
  }

  // The old counts are the shift for every reference: with 100 vertices in the map, block vertex 3
  // becomes 103.
  const int32_t sectorBase = map.iSectors, linedefBase = map.iLinedefs, sidedefBase = map.iSidedefs;
  const int32_t vertexBase = map.iVertices, thingBase = map.iThings;
  for (uint32_t i = 0; i < layout.sectors; ++i) {
    SECTOR s = ReadClipSector(p + layout.sectorAt + kClipSectorSize * i);
    s.selected &= 1;
    map.sectors[sectorBase + i] = s;
  }
  for (uint32_t i = 0; i < layout.linedefs; ++i) {
    LINEDEF l = ReadClipLinedef(p + layout.linedefAt + kClipLinedefSize * i);
    // The cast loses nothing: the index is below the block's vertex count, and the room check
    // holds the sum to 65535 at most.
    l.v1 = static_cast<uint16_t>(l.v1 + vertexBase);
    l.v2 = static_cast<uint16_t>(l.v2 + vertexBase);
    // A shifted index cannot turn into "none", because the room check leaves 65534 as the highest
    // sidedef.
    if (l.s1 != kNoSidedef) l.s1 = static_cast<uint16_t>(l.s1 + sidedefBase);
    if (l.s2 != kNoSidedef) l.s2 = static_cast<uint16_t>(l.s2 + sidedefBase);
    l.editflags = 0;
    l.selected &= 1;
    l.highlighted = 0;
    map.linedefs[linedefBase + i] = l;
  }
  for (uint32_t i = 0; i < layout.sidedefs; ++i) {
    SIDEDEF s = ReadClipSidedef(p + layout.sidedefAt + kClipSidedefSize * i);
    s.sector = s.sector >= 0 ? static_cast<int16_t>(s.sector + sectorBase) : int16_t{-1};
    map.sidedefs[sidedefBase + i] = s;
  }
  for (uint32_t i = 0; i < layout.vertices; ++i) {
    VERTEX v = ReadClipVertex(p + layout.vertexAt + kClipVertexSize * i);
    v.editflags = 0;
    v.selected &= 1;
    v.highlighted = 0;
    map.vertices[vertexBase + i] = v;
  }
  for (uint32_t i = 0; i < layout.things; ++i) {
    THING t = ReadClipThing(p + layout.thingAt + kClipThingSize * i);
    t.selected &= 1;
    t.highlighted = 0;
    map.things[thingBase + i] = t;
  }
  // Raised after the copying, so the new records join the map once they are complete, and before
  // the loop below, which runs to the new thing count.
  map.iSectors += static_cast<int32_t>(layout.sectors);
  map.iLinedefs += static_cast<int32_t>(layout.linedefs);
  map.iSidedefs += static_cast<int32_t>(layout.sidedefs);
  map.iVertices += static_cast<int32_t>(layout.vertices);
  map.iThings += static_cast<int32_t>(layout.things);
  for (int32_t t = thingBase; t < map.iThings; ++t) SetThingPropertiesFromType(&map, t, thingTypes);
  // A block with five zero counts is valid and gets here too, so it raises the revision without
  // adding anything.
  BumpRevision(map);
  return PrefabStatus::Ok;
}

// Passes the block on unchecked; checking is left to the paste.
bool CopyPrefabToClipboard(const std::vector<uint8_t>& block) {
  return HostSetClipboard(kPrefabClipboardFormat, block);
}

// A block returned here is sound in itself but may still be refused by InsertPrefab, whose answer
// also depends on how full the map is.
std::optional<std::vector<uint8_t>> PastePrefabFromClipboard() {
  std::optional<std::vector<uint8_t>> block = HostGetClipboard(kPrefabClipboardFormat);
  if (!block || CheckPrefab(*block) != PrefabStatus::Ok) return std::nullopt;
  return block;
}

// True says nothing about the content, so a paste can still come back empty.
bool ClipboardContainsPrefab() { return HostClipboardHasFormat(kPrefabClipboardFormat); }

}  // namespace tessaly
