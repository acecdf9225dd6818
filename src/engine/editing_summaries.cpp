// Whole-map summaries: bounding boxes, free tags, used names, required textures.
#include <algorithm>
#include <cstring>
#include <string>
#include <unordered_set>

#include "engine/editing.h"
#include "foundation/text.h"
#include "wad/texture_names.h"

namespace tessaly {

namespace {

// Grows a rectangle (top = larger y) to include a point; `empty` tracks the first.
void Include(MAPRECT& rect, bool& empty, int32_t x, int32_t y) {
  // The first point sets all four sides. Growing from the zeroed rectangle instead would pull the
  // origin into the result.
  if (empty) {
    rect.left = rect.right = x;
    rect.top = rect.bottom = y;
    empty = false;
    return;
  }
  rect.left = std::min(rect.left, x);
  rect.right = std::max(rect.right, x);
  rect.bottom = std::min(rect.bottom, y);
  rect.top = std::max(rect.top, y);
}

// Collects distinct names in first-seen order, then makes one atom of each.
struct NameCollector {
  std::unordered_set<std::string> seen;
  // `seen` tells whether a name is new, but its iteration order is unspecified, so `order` keeps a
  // second copy for Build to walk.
  std::vector<std::string> order;
  void Add(std::string_view name) {
    if (seen.emplace(name).second) order.emplace_back(name);
  }
  ConfigPtr Build() const {
    // No names gives null rather than an empty section, so callers of the two Create functions
    // must test the result.
    if (order.empty()) return nullptr;
    ConfigPtr section = ConfigCreate();
    for (const std::string& name : order) ConfigSetAtomA(section.get(), name);
    return section;
  }
};

}  // namespace

// A map with no vertices or things yields the all-zero rectangle, the same answer as a map whose
// only point is (0, 0).
void GetMapRect(const MAP& map, MAPRECT& rect) {
  rect = MAPRECT{};
  bool empty = true;
  for (int32_t i = 0; i < map.iVertices; ++i) Include(rect, empty, map.vertices[i].x, map.vertices[i].y);
  for (int32_t i = 0; i < map.iThings; ++i) Include(rect, empty, map.things[i].x, map.things[i].y);
}

// Indices that do not exist are skipped. Only the vertex and thing lists are read, so a linedef
// counts only through its listed vertices.
void GetSelectionRect(const MAP& map, const SELECTION_SET& selection, MAPRECT& rect) {
  rect = MAPRECT{};
  bool empty = true;
  for (int32_t v : selection.vertices.items)
    if (v >= 0 && v < map.iVertices) Include(rect, empty, map.vertices[v].x, map.vertices[v].y);
  for (int32_t t : selection.things.items)
    if (t >= 0 && t < map.iThings) Include(rect, empty, map.things[t].x, map.things[t].y);
}

int32_t NextUnusedTag(const MAP& map) {
  std::vector<uint16_t> tags;
  tags.reserve(static_cast<size_t>(map.iSectors) + static_cast<size_t>(map.iLinedefs));
  // Taken as unsigned, negative tags sort after the positive ones: -1 becomes 65535.
  for (int32_t i = 0; i < map.iSectors; ++i) tags.push_back(static_cast<uint16_t>(map.sectors[i].tag));
  for (int32_t i = 0; i < map.iLinedefs; ++i) tags.push_back(static_cast<uint16_t>(map.linedefs[i].tag));
  if (tags.empty()) return 0;
  std::sort(tags.begin(), tags.end());
  // Walks to the end of the first unbroken run, starting at the smallest tag; equal neighbours and
  // steps of one both pass. Tags 0, 0, 1, 2, 5 stop at 2 and give 3, while 5, 6 give 7, not 1.
  size_t j = 0;
  while (j + 1 < tags.size() && tags[j + 1] < tags[j] + 2) ++j;
  const int32_t answer = tags[j] + 1;
  if (answer <= 32767) return answer;
  // The walk ran into the negative (or largest) tags: the next number would not fit
  // a signed tag, so look for the smallest positive one that is free.
  std::vector<uint8_t> used(32768, 0);
  for (uint16_t t : tags)
    if (t < 32768) used[t] = 1;
  // Starts at 1, so 0 is not offered as a free tag. A lone tag 32767 ends up here and gives 1.
  for (int32_t t = 1; t < 32768; ++t)
    if (!used[t]) return t;
  return 0;
}

// Looks at the sectors on both sides of the selected linedefs. The four outputs are written only
// on true; on false they keep what the caller had in them.
bool GetAdjacentSectorHeightRange(const MAP& map, int32_t& highestCeiling, int32_t& lowestCeiling,
                                  int32_t& highestFloor, int32_t& lowestFloor) {
  bool found = false;
  int32_t hc = 0, lc = 0, hf = 0, lf = 0;
  for (int32_t i = 0; i < map.iLinedefs; ++i) {
    const LINEDEF& l = map.linedefs[i];
    if (!(l.selected & 1)) continue;
    for (uint16_t sd : {l.s1, l.s2}) {
      if (!SidedefExists(map, sd)) continue;
      int32_t s = map.sidedefs[sd].sector;
      if (s < 0 || s >= map.iSectors) continue;
      const SECTOR& sec = map.sectors[s];
      // Selected sectors are left out, so the range describes only their unselected neighbours.
      if (sec.selected & 1) continue;
      if (!found) {
        hc = lc = sec.hceiling;
        hf = lf = sec.hfloor;
        found = true;
      } else {
        hc = std::max<int32_t>(hc, sec.hceiling);
        lc = std::min<int32_t>(lc, sec.hceiling);
        hf = std::max<int32_t>(hf, sec.hfloor);
        lf = std::min<int32_t>(lf, sec.hfloor);
      }
    }
  }
  if (found) {
    highestCeiling = hc;
    lowestCeiling = lc;
    highestFloor = hf;
    lowestFloor = lf;
  }
  return found;
}

ConfigPtr CreateUsedTexturesConfig(const MAP& map) {
  NameCollector names;
  // Remembers names that failed the check, so that IsBonaFideTexture, and the conversion it needs,
  // run once per distinct name and not once per sidedef field.
  std::unordered_set<std::string> rejected;
  for (int32_t i = 0; i < map.iSidedefs; ++i) {
    const SIDEDEF& sd = map.sidedefs[i];
    for (const char(*field)[8] : {&sd.upper, &sd.lower, &sd.middle}) {
      std::string_view name = NameField(*field);
      if (names.seen.count(std::string(name)) || rejected.count(std::string(name))) continue;
      if (IsBonaFideTexture(AnsiToU16(name)))
        names.Add(name);
      else
        rejected.emplace(name);
    }
  }
  return names.Build();
}

ConfigPtr CreateUsedFlatsConfig(const MAP& map) {
  NameCollector names;
  for (int32_t i = 0; i < map.iSectors; ++i) {
    // An empty field names nothing and would make an entry without a name.
    std::string_view ceiling = NameField(map.sectors[i].tceiling);
    std::string_view floor = NameField(map.sectors[i].tfloor);
    if (!ceiling.empty()) names.Add(ceiling);
    if (!floor.empty()) names.Add(floor);
  }
  return names.Build();
}

// `linedef` must be a valid index, as it is used unchecked; CheckTextureFlags tests it first. With
// a front sector of 0 to 128 and a back one of 16 to 96, the front needs an upper and a lower
// texture and the back needs none.
int RequiredTextures(const MAP& map, int32_t linedef, std::string_view skyFlat) {
  const LINEDEF& l = map.linedefs[linedef];
  auto sectorOf = [&](uint16_t sd) -> const SECTOR* {
    if (!SidedefExists(map, sd)) return nullptr;
    int32_t s = map.sidedefs[sd].sector;
    return s >= 0 && s < map.iSectors ? &map.sectors[s] : nullptr;
  };
  // An empty `skyFlat` turns the sky exception off, so that an empty flat field is not taken for
  // sky.
  auto isSky = [&](const char(&flat)[8]) { return !skyFlat.empty() && NameField(flat) == skyFlat; };
  const SECTOR* f = sectorOf(l.s1);
  const SECTOR* b = sectorOf(l.s2);
  int bits = 0;
  if (f && !b) {
    if (f->hceiling != f->hfloor) bits |= TEX_FRONT_MIDDLE;
  } else if (b && !f) {
    if (b->hceiling != b->hfloor) bits |= TEX_BACK_MIDDLE;
  } else if (f && b) {
    // A sector of zero height has no wall to see from inside, so its side needs nothing. The sky
    // test looks at the far sector's flat.
    if (f->hceiling != f->hfloor) {
      if (!isSky(b->tceiling) && f->hceiling > b->hceiling) bits |= TEX_FRONT_UPPER;
      if (!isSky(b->tfloor) && f->hfloor < b->hfloor) bits |= TEX_FRONT_LOWER;
    }
    if (b->hceiling != b->hfloor) {
      if (!isSky(f->tceiling) && b->hceiling > f->hceiling) bits |= TEX_BACK_UPPER;
      if (!isSky(f->tfloor) && b->hfloor < f->hfloor) bits |= TEX_BACK_LOWER;
    }
  }
  return bits;
}

int CheckTextureFlags(const MAP& map, const SELECTION_LIST& linedefs, std::string_view skyFlat) {
  if (linedefs.items.empty()) return 0;
  // All bits set is the neutral start for the AND below, which keeps only the textures that all
  // the existing listed linedefs need.
  int bits = ~0;
  for (int32_t l : linedefs.items) {
    if (l < 0 || l >= map.iLinedefs) continue;
    bits &= RequiredTextures(map, l, skyFlat);
    if (bits == 0) break;
  }
  // Still all ones means that no listed index existed, which must answer 0 and not "everything".
  return bits == ~0 ? 0 : bits;
}

void FillTexNameBufferW(char field[8], std::u16string_view name) {
  // Cutting to 8 UTF-16 units first avoids converting text that cannot fit; the other form limits
  // the converted bytes again.
  FillTexNameBufferA(field, U16ToAnsi(name.substr(0, 8)));
}

void FillTexNameBufferA(char field[8], std::string_view name) {
  // Zeroes the field first so that short names are padded. A name of 8 bytes fills it with no
  // terminator, so it must not be read as a C string.
  std::memset(field, 0, 8);
  std::memcpy(field, name.data(), std::min<size_t>(name.size(), 8));
}

}  // namespace tessaly
