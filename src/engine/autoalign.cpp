#include "engine/autoalign.h"

#include <vector>

#include "wad/texture_names.h"

namespace tessaly {

namespace {

constexpr uint16_t kUpperUnpegged = 0x0008;
constexpr uint16_t kLowerUnpegged = 0x0010;

enum Slot : int { kUpper = 0, kMiddle = 1, kLower = 2 };

int SlotBit(int side, int slot) { return 1 << (side * 3 + slot); }

uint32_t SideVisitedBits(int side) { return side == 0 ? kVisitedFront : kVisitedBack; }

uint16_t SideRef(const LINEDEF& l, int side) { return side == 0 ? l.s1 : l.s2; }

std::string_view SlotName(const SIDEDEF& sd, int slot) {
  switch (slot) {
    case kUpper:
      return NameField(sd.upper);
    case kMiddle:
      return NameField(sd.middle);
    default:
      return NameField(sd.lower);
  }
}

// The sector behind a side: its valid sidedef's sector when that sector exists.
const SECTOR* SideSector(const MAP& map, const LINEDEF& l, int side) {
  const uint16_t sd = SideRef(l, side);
  if (!SidedefExists(map, sd)) return nullptr;
  const int32_t s = map.sidedefs[sd].sector;
  return s >= 0 && s < map.iSectors ? &map.sectors[s] : nullptr;
}

// What a slot's texture is anchored to, and the vertical span the slot's wall lies
// next to, for the span conditions.
struct SlotPlace {
  bool usable = false;
  int32_t anchor = 0;
  const SECTOR* span = nullptr;  // the far sector (a one-sided middle: its own)
};

SlotPlace PlaceOf(const MAP& map, int32_t linedef, int side, int slot) {
  const LINEDEF& l = map.linedefs[linedef];
  const SECTOR* near = SideSector(map, l, side);
  const SECTOR* far = SideSector(map, l, 1 - side);
  SlotPlace place;
  if (!near) return place;
  switch (slot) {
    case kUpper:
      place.span = far;
      if (l.flags & kUpperUnpegged) {
        place.anchor = near->hceiling;
      } else if (far) {
        place.anchor = far->hceiling;
      } else {
        return place;
      }
      break;
    case kLower:
      place.span = far;
      if (l.flags & kLowerUnpegged) {
        place.anchor = near->hceiling;
      } else if (far) {
        place.anchor = far->hfloor;
      } else {
        return place;
      }
      break;
    default: {
      // The game draws a one-sided middle from its own sector's ceiling down (from its
      // floor up when lower-unpegged).
      const SECTOR* s = far ? far : near;
      place.span = s;
      place.anchor = (l.flags & kLowerUnpegged) ? s->hfloor : s->hceiling;
      break;
    }
  }
  place.usable = true;
  return place;
}

// Whether the walls of slot j of L and slot jj of M meet, so that the texture can run
// from one onto the other. Same kinds meet always, except two middles, whose spans
// must overlap.
bool SpansMeet(int j, const SlotPlace& pl, int jj, const SlotPlace& pm) {
  if (j == jj && j != kMiddle) return true;
  if (!pl.span || !pm.span) return false;
  const SECTOR& a = *pl.span;
  const SECTOR& b = *pm.span;
  if (j == kUpper) return jj == kMiddle ? a.hceiling <= b.hceiling : a.hceiling <= b.hfloor;
  if (j == kMiddle) {
    if (jj == kUpper) return b.hceiling <= a.hceiling;
    if (jj == kMiddle) return a.hfloor <= b.hceiling && b.hfloor <= a.hceiling;
    return a.hfloor <= b.hfloor;
  }
  return jj == kUpper ? b.hceiling <= a.hfloor : b.hfloor <= a.hfloor;
}

// M carries L on head to tail (M's second vertex is L's first, or L's second is M's
// first): the same side number faces the same way on both.
bool HeadToTail(const LINEDEF& l, const LINEDEF& m) { return m.v2 == l.v1 || l.v2 == m.v1; }

struct Frame {
  int32_t linedef;
  int slots;
  int end;          // 0: neighbours at the first vertex, 1: at the second
  size_t position;  // next place in that vertex's list
};

// Aligns neighbour M from L (whose source slots are `slots`, reached at end `end`):
// writes M's offsets and returns the slots of M to carry on from, in M's own
// numbering. `changed` is set when an offset changed.
int AlignNeighbour(MAP& map, TEXSIZECACHE& sizes, int32_t linedef, int slots, int end, int32_t m,
                   bool markingMode, bool& changed) {
  const LINEDEF& l = map.linedefs[linedef];
  LINEDEF& ml = map.linedefs[m];
  const bool sameWay = HeadToTail(l, ml);
  std::string_view aligned[2];
  bool any[2] = {false, false};
  for (int k = 0; k < 2; ++k) {
    // M's face looking the same way as L's side k.
    const int p = sameWay ? k : 1 - k;
    if (ml.editflags & SideVisitedBits(p)) continue;
    const uint16_t sdl = SideRef(l, k), sdm = SideRef(ml, p);
    if (!SideSector(map, l, k) || !SideSector(map, ml, p)) continue;
    const SIDEDEF& from = map.sidedefs[sdl];
    SIDEDEF& to = map.sidedefs[sdm];
    bool done = false;
    for (int j = 0; j < 3 && !done; ++j) {
      if (!(slots & SlotBit(k, j))) continue;
      const std::string_view name = SlotName(from, j);
      const std::optional<WALLTEXTURESIZE> size = CachedTextureSize(sizes, name);
      if (!size) continue;
      const SlotPlace pl = PlaceOf(map, linedef, k, j);
      if (!pl.usable) continue;
      for (int jj = 0; jj < 3 && !done; ++jj) {
        if (SlotName(to, jj) != name) continue;
        const SlotPlace pm = PlaceOf(map, m, p, jj);
        if (!pm.usable || !SpansMeet(j, pl, jj, pm)) continue;
        const int32_t x = end != k ? (from.tx + LinedefLength(map, linedef)) % size->width
                                   : (from.tx - LinedefLength(map, m)) % size->width;
        const int16_t tx = static_cast<int16_t>(x);
        if (to.tx != tx) {
          to.tx = tx;
          changed = true;
        }
        // The sidedef's y offset moves all three of its textures: it is left alone
        // when a middle texture hangs there (a grate, say) that another slot is being
        // aligned for; a one-sided wall's own middle is what gets aligned.
        const bool oneSidedMiddle = jj == kMiddle && !SideSector(map, ml, 1 - p);
        if (!IsBonaFideTextureA(NameField(to.middle)) || oneSidedMiddle) {
          const int32_t y = (int32_t{from.ty} - pm.anchor + pl.anchor) % size->height;
          const int16_t ty = static_cast<int16_t>(y);
          if (to.ty != ty) {
            to.ty = ty;
            changed = true;
          }
        }
        aligned[k] = name;
        any[k] = true;
        done = true;
      }
    }
  }
  int next = 0;
  for (int k = 0; k < 2; ++k) {
    if (!any[k]) continue;
    const int p = sameWay ? k : 1 - k;
    const SIDEDEF& to = map.sidedefs[SideRef(ml, p)];
    for (int slot = 0; slot < 3; ++slot)
      if (SlotName(to, slot) == aligned[k]) next |= SlotBit(p, slot);
  }
  if (markingMode) ml.editflags |= TexFlagsToVisitedFlags(next);
  return next;
}

}  // namespace

std::optional<WALLTEXTURESIZE> CachedTextureSize(TEXSIZECACHE& cache, std::string_view name) {
  if (!IsBonaFideTextureA(name) || !cache.lookup || !*cache.lookup) return std::nullopt;
  auto found = cache.sizes.find(std::string(name));
  if (found != cache.sizes.end()) return found->second;
  std::optional<WALLTEXTURESIZE> size = (*cache.lookup)(name);
  if (size && (size->width < 1 || size->height < 1)) size.reset();
  cache.sizes.emplace(std::string(name), size);
  return size;
}

bool AutoalignRecursion(MAP& map, TEXSIZECACHE& sizes, int32_t linedef, int slots, bool selectedOnly,
                        const LDLOOKUP& table, bool markingMode) {
  if (linedef < 0 || linedef >= map.iLinedefs || (slots & 0x3F) == 0) return false;
  bool changed = false;
  // A step deeper only happens into a linedef with a side not yet visited, and visits
  // mark it, so the stack holds at most one frame per linedef side.
  std::vector<Frame> stack;
  auto enter = [&](int32_t l, int s) {
    if (!markingMode) map.linedefs[l].editflags |= LEF_ALIGNED;
    stack.push_back({l, s & 0x3F, 0, 0});
  };
  enter(linedef, slots);
  while (!stack.empty()) {
    Frame& f = stack.back();
    if (f.end > 1) {
      stack.pop_back();
      continue;
    }
    const LINEDEF& l = map.linedefs[f.linedef];
    const int32_t vertex = f.end == 0 ? l.v1 : l.v2;
    if (vertex >= static_cast<int32_t>(table.size()) || f.position >= table[vertex].items.size()) {
      ++f.end;
      f.position = 0;
      continue;
    }
    const int32_t m = table[vertex].items[f.position++];
    if (m == f.linedef || m < 0 || m >= map.iLinedefs) continue;
    if (selectedOnly && !(map.linedefs[m].selected & 1)) continue;
    const int32_t from = f.linedef;
    const int fromSlots = f.slots, end = f.end;
    const int next = AlignNeighbour(map, sizes, from, fromSlots, end, m, markingMode, changed);
    if (next) enter(m, next);  // invalidates f
  }
  return changed;
}

bool AutoalignTexturesFromLinedef(MAP& map, const WallTextureSizes& sizes, int32_t linedef, int slots,
                                  bool selectedOnly) {
  if (linedef < 0 || linedef >= map.iLinedefs) return false;
  TEXSIZECACHE cache{&sizes, {}};
  LDLOOKUP table = BuildLDLookupTable(map, 1);
  const bool changed = AutoalignRecursion(map, cache, linedef, slots, selectedOnly, table, false);
  DestroyLDLookupTable(map, table);
  ClearLineFlags(map, LEF_ALIGNED);
  if (changed) BumpRevision(map);
  return changed;
}

bool AutoalignAllTextures(MAP& map, const WallTextureSizes& sizes, int slots, bool selectedOnly) {
  slots &= 0x3F;
  TEXSIZECACHE cache{&sizes, {}};
  LDLOOKUP table = BuildLDLookupTable(map, 1);
  bool changed = false;
  for (int32_t i = 0; i < map.iLinedefs; ++i) {
    LINEDEF& l = map.linedefs[i];
    if (selectedOnly && !(l.selected & 1)) continue;
    const int fresh = slots & ~VisitedFlagsToTexFlags(l.editflags);
    if (!fresh) continue;
    l.editflags |= TexFlagsToVisitedFlags(fresh);
    if (AutoalignRecursion(map, cache, i, fresh, selectedOnly, table, true)) changed = true;
  }
  DestroyLDLookupTable(map, table);
  ClearLineFlags(map, LEF_ALIGNED);
  if (changed) BumpRevision(map);
  return changed;
}

}  // namespace tessaly
