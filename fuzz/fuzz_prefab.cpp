// Clipboard blocks from outside, pasted into a small map. The first byte chooses the
// kind; the rest is the block.
// - A prefab block either is refused, leaving the map exactly as it was, or is
//   appended with every reference valid, the old records untouched and the editor
//   bytes reset; the pasted (selected) part copied again must paste cleanly again.
// - A preset block either is refused (not 196 bytes) or is applied to every object of
//   the map without changing a single reference or any line's two-sided flag.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "engine/prefab.h"
#include "engine/preset.h"
#include "fuzz_support.h"
#include "wad/map.h"

namespace {

using namespace tessaly;

// Two rooms side by side sharing a two-sided wall, and a thing.
void BuildBase(MAP& map) {
  const int16_t points[][2] = {{0, 0}, {0, 64}, {64, 64}, {64, 0}, {128, 64}, {128, 0}};
  for (const auto& p : points) {
    VERTEX& v = map.vertices[map.iVertices++];
    v = VERTEX{};
    v.x = p[0];
    v.y = p[1];
  }
  for (int s = 0; s < 2; ++s) {
    SECTOR& sector = map.sectors[map.iSectors++];
    sector = SECTOR{};
    sector.hceiling = 128;
    std::memcpy(sector.tfloor, "FLOOR", 5);
  }
  auto side = [&](int16_t sector) {
    SIDEDEF& sd = map.sidedefs[map.iSidedefs];
    sd = SIDEDEF{};
    std::memcpy(sd.middle, "WALL", 4);
    sd.sector = sector;
    return static_cast<uint16_t>(map.iSidedefs++);
  };
  const int lines[][4] = {{0, 1, 0, -1}, {1, 2, 0, -1}, {2, 3, 0, 1}, {3, 0, 0, -1},
                          {2, 4, 1, -1}, {4, 5, 1, -1}, {5, 3, 1, -1}};
  for (const auto& l : lines) {
    LINEDEF& line = map.linedefs[map.iLinedefs++];
    line = LINEDEF{};
    line.v1 = static_cast<uint16_t>(l[0]);
    line.v2 = static_cast<uint16_t>(l[1]);
    line.s1 = side(static_cast<int16_t>(l[2]));
    line.s2 = l[3] >= 0 ? side(static_cast<int16_t>(l[3])) : kNoSidedef;
    line.flags = l[3] >= 0 ? 0x4 : 0x1;
    line.selected = 1;
  }
  THING& t = map.things[map.iThings++];
  t = THING{};
  t.x = 32;
  t.y = 32;
  t.type = 1;
}

void CopyInto(MAP& to, const MAP& from) {
  std::memcpy(to.sectors.get(), from.sectors.get(), sizeof(SECTOR) * from.iSectors);
  std::memcpy(to.linedefs.get(), from.linedefs.get(), sizeof(LINEDEF) * from.iLinedefs);
  std::memcpy(to.sidedefs.get(), from.sidedefs.get(), sizeof(SIDEDEF) * from.iSidedefs);
  std::memcpy(to.vertices.get(), from.vertices.get(), sizeof(VERTEX) * from.iVertices);
  std::memcpy(to.things.get(), from.things.get(), sizeof(THING) * from.iThings);
  to.iSectors = from.iSectors;
  to.iLinedefs = from.iLinedefs;
  to.iSidedefs = from.iSidedefs;
  to.iVertices = from.iVertices;
  to.iThings = from.iThings;
  to.revision = from.revision;
}

bool SameMap(const MAP& a, const MAP& b) {
  return a.iSectors == b.iSectors && a.iLinedefs == b.iLinedefs && a.iSidedefs == b.iSidedefs &&
         a.iVertices == b.iVertices && a.iThings == b.iThings && a.revision == b.revision &&
         std::memcmp(a.sectors.get(), b.sectors.get(), sizeof(SECTOR) * a.iSectors) == 0 &&
         std::memcmp(a.linedefs.get(), b.linedefs.get(), sizeof(LINEDEF) * a.iLinedefs) == 0 &&
         std::memcmp(a.sidedefs.get(), b.sidedefs.get(), sizeof(SIDEDEF) * a.iSidedefs) == 0 &&
         std::memcmp(a.vertices.get(), b.vertices.get(), sizeof(VERTEX) * a.iVertices) == 0 &&
         std::memcmp(a.things.get(), b.things.get(), sizeof(THING) * a.iThings) == 0;
}

// Every reference valid, no editor marks or highlights, selected bytes 0 or 1.
void CheckConsistent(const MAP& map) {
  Check(map.iSidedefs <= kMaxMapRecords - 1);
  for (int32_t i = 0; i < map.iLinedefs; ++i) {
    const LINEDEF& l = map.linedefs[i];
    Check(l.v1 < map.iVertices && l.v2 < map.iVertices);
    Check(l.s1 == kNoSidedef || l.s1 < map.iSidedefs);
    Check(l.s2 == kNoSidedef || l.s2 < map.iSidedefs);
    Check(l.editflags == 0 && l.highlighted == 0 && l.selected <= 1);
  }
  for (int32_t i = 0; i < map.iSidedefs; ++i) Check(map.sidedefs[i].sector < map.iSectors);
  for (int32_t i = 0; i < map.iVertices; ++i)
    Check(map.vertices[i].editflags == 0 && map.vertices[i].highlighted == 0 &&
          map.vertices[i].selected <= 1);
  for (int32_t i = 0; i < map.iThings; ++i)
    Check(map.things[i].highlighted == 0 && map.things[i].selected <= 1);
  for (int32_t i = 0; i < map.iSectors; ++i) Check(map.sectors[i].selected <= 1);
}

void FuzzPrefab(MAP& work, const MAP& base, MAP& spare, const std::vector<uint8_t>& block) {
  CopyInto(work, base);
  if (InsertPrefab(work, block, nullptr) != PrefabStatus::Ok) {
    Check(SameMap(work, base));
    return;
  }
  CheckConsistent(work);
  Check(std::memcmp(work.linedefs.get(), base.linedefs.get(), sizeof(LINEDEF) * base.iLinedefs) == 0);
  Check(std::memcmp(work.sidedefs.get(), base.sidedefs.get(), sizeof(SIDEDEF) * base.iSidedefs) == 0);
  for (int32_t i = base.iLinedefs; i < work.iLinedefs; ++i) {
    const LINEDEF& l = work.linedefs[i];
    Check(l.v1 >= base.iVertices && l.v2 >= base.iVertices);
    Check(l.s1 == kNoSidedef || l.s1 >= base.iSidedefs);
    Check(l.s2 == kNoSidedef || l.s2 >= base.iSidedefs);
  }
  for (int32_t i = base.iSidedefs; i < work.iSidedefs; ++i)
    Check(work.sidedefs[i].sector < 0 || work.sidedefs[i].sector >= base.iSectors);

  // What we write, we read: the pasted selection copied again pastes cleanly.
  const std::vector<uint8_t> again = CreatePrefabFromSelection(work);
  CheckConsistent(work);
  spare.iSectors = spare.iLinedefs = spare.iSidedefs = spare.iVertices = spare.iThings = 0;
  Check(InsertPrefab(spare, again, nullptr) == PrefabStatus::Ok);
  CheckConsistent(spare);
}

void FuzzPreset(MAP& work, const MAP& base, const std::vector<uint8_t>& bytes) {
  std::optional<PRESET> preset = DecodePreset(bytes);
  if (!preset) {
    Check(bytes.size() != kPresetSize);
    return;
  }
  Check(EncodePreset(*preset).size() == kPresetSize);
  CopyInto(work, base);
  SELECTION_LIST sectors, linedefs, things;
  for (int32_t i = -1; i <= base.iSectors; ++i) sectors.items.push_back(i);
  for (int32_t i = -1; i <= base.iLinedefs; ++i) linedefs.items.push_back(i);
  for (int32_t i = -1; i <= base.iThings; ++i) things.items.push_back(i);
  ApplySectorPresetToSelection(work, sectors, preset->sector, preset->sectorMask);
  ApplyLinePresetToSelection(work, linedefs, preset->linedef, preset->front, preset->back, preset->lineMask);
  ApplyThingPresetToSelection(work, things, preset->thing, preset->thingMask, nullptr);
  for (int32_t i = 0; i < base.iLinedefs; ++i) {
    const LINEDEF& a = work.linedefs[i];
    const LINEDEF& b = base.linedefs[i];
    Check(a.v1 == b.v1 && a.v2 == b.v2 && a.s1 == b.s1 && a.s2 == b.s2);
    Check((a.flags & 0x4) == (b.flags & 0x4));
  }
  for (int32_t i = 0; i < base.iSidedefs; ++i) Check(work.sidedefs[i].sector == base.sidedefs[i].sector);
  Check(work.iSidedefs == base.iSidedefs && work.iLinedefs == base.iLinedefs);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Each map holds about 8 MB of arrays: make them once.
  static MapPtr base = [] {
    MapPtr m = AllocateMapStructure();
    BuildBase(*m);
    return m;
  }();
  static MapPtr work = AllocateMapStructure();
  static MapPtr spare = AllocateMapStructure();
  if (size < 1) return 0;
  const std::vector<uint8_t> block(data + 1, data + size);
  if (data[0] & 1)
    FuzzPreset(*work, *base, block);
  else
    FuzzPrefab(*work, *base, *spare, block);
  return 0;
}
