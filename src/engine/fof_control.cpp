#include "engine/fof_control.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "engine/mapobjgrid.h"

namespace tessaly {

namespace {

constexpr int32_t kCoordMin = -32768, kCoordMax = 32767;
constexpr int32_t kControlHalf = 32;    // half the side of a control square
constexpr int32_t kInteriorHalf = 16;   // half the side of an interior square
constexpr int32_t kInteriorShift = 32;  // how far in front of its linedef an interior square lies
constexpr int32_t kStep = 128;          // between placement candidates
constexpr int32_t kMargin = 1;          // room kept free around a square

// Control squares join nothing: no vertex reuse and no splits near their corners.
constexpr DRAWSETTINGS kControlDrawing{0, 0, 0};

bool LinedefInMap(const MAP& map, int32_t linedef) { return linedef >= 0 && linedef < map.iLinedefs; }

// The linedef's front sector, or -1.
int32_t FrontSectorOf(const MAP& map, int32_t linedef) {
  if (!LinedefInMap(map, linedef) || !SidedefExists(map, map.linedefs[linedef].s1)) return -1;
  const int32_t s = map.sidedefs[map.linedefs[linedef].s1].sector;
  return s >= 0 && s < map.iSectors ? s : -1;
}

bool HasBackSidedef(const MAP& map, int32_t linedef) {
  return LinedefInMap(map, linedef) && SidedefExists(map, map.linedefs[linedef].s2);
}

bool InsideClosed(int32_t x, int32_t y, int32_t left, int32_t right, int32_t top, int32_t bottom) {
  return x >= left && x <= right && y >= bottom && y <= top;
}

// Exact: the segment shares a point with the closed rectangle. Beyond the two boxes
// overlapping, the segment's line must not leave all four corners strictly on one side.
bool SegmentTouchesRect(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t left, int32_t right,
                        int32_t top, int32_t bottom) {
  if (std::max(x1, x2) < left || std::min(x1, x2) > right || std::max(y1, y2) < bottom ||
      std::min(y1, y2) > top)
    return false;
  int positive = 0, negative = 0;
  for (const auto& [cx, cy] :
       {std::pair{left, bottom}, std::pair{left, top}, std::pair{right, bottom}, std::pair{right, top}}) {
    const int64_t s = side_of_lineii(x1, y1, x2, y2, cx, cy);
    positive += s > 0;
    negative += s < 0;
  }
  return positive != 4 && negative != 4;
}

bool RectInRange(int32_t left, int32_t right, int32_t top, int32_t bottom) {
  return left >= kCoordMin && right <= kCoordMax && bottom >= kCoordMin && top <= kCoordMax;
}

// Room for a square drawn at the rectangle: in range and unobstructed with the margin.
bool RoomFor(const MAP& map, int32_t left, int32_t right, int32_t top, int32_t bottom) {
  left -= kMargin;
  right += kMargin;
  top += kMargin;
  bottom -= kMargin;
  return RectInRange(left, right, top, bottom) && IsRectangleUnobstructed(map, left, right, top, bottom);
}

// A new linedef (index `from` on) running exactly from (x1, y1) to (x2, y2), or -1.
int32_t NewLinedefAt(const MAP& map, int32_t from, int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
  for (int32_t i = from; i < map.iLinedefs; ++i) {
    const LINEDEF& l = map.linedefs[i];
    if (l.v1 >= map.iVertices || l.v2 >= map.iVertices) continue;
    const VERTEX& a = map.vertices[l.v1];
    const VERTEX& b = map.vertices[l.v2];
    if (a.x == x1 && a.y == y1 && b.x == x2 && b.y == y2) return i;
  }
  return -1;
}

// Draws the 64-unit square at (cx, cy) and finds its sector and closing east side.
bool DrawControlSquare(MAP& map, int32_t cx, int32_t cy, FOFPLACEMENT& placement, int32_t& sector,
                       int32_t& linedef) {
  const int32_t sectorsBefore = map.iSectors, linedefsBefore = map.iLinedefs;
  if (!CreatePolygonalSector(map, cx, cy, kControlHalf, 4, false, placement.drawop, placement.mapOptions,
                             placement.skyFlat, false, 1, 1, 0, 0, kControlDrawing))
    return false;
  if (map.iSectors != sectorsBefore + 1 || map.iLinedefs != linedefsBefore + 4) return false;
  const int32_t east = NewLinedefAt(map, linedefsBefore, cx + kControlHalf, cy + kControlHalf,
                                    cx + kControlHalf, cy - kControlHalf);
  const int32_t inside = FrontSectorOf(map, east);
  if (east < 0 || inside < sectorsBefore) return false;
  sector = inside;
  linedef = east;
  return true;
}

// Draws the interior square of `outer` (a control linedef with front sector `around`)
// and finds its sector and closing west side, two-sided with `around` behind it.
bool DrawInteriorSquare(MAP& map, int32_t outer, int32_t around, FOFPLACEMENT& placement, int32_t& sector,
                        int32_t& linedef) {
  const MAPRECT r = GetInteriorControlSecRect(map, outer);
  const int32_t sectorsBefore = map.iSectors, linedefsBefore = map.iLinedefs;
  if (!CreateRectangularSector(map, r, placement.drawop, placement.mapOptions, placement.skyFlat,
                               kControlDrawing))
    return false;
  if (map.iSectors != sectorsBefore + 1 || map.iLinedefs != linedefsBefore + 4) return false;
  const int32_t west = NewLinedefAt(map, linedefsBefore, r.left, r.bottom, r.left, r.top);
  const int32_t inside = FrontSectorOf(map, west);
  if (west < 0 || inside < sectorsBefore || !HasBackSidedef(map, west) ||
      map.sidedefs[map.linedefs[west].s2].sector != around)
    return false;
  sector = inside;
  linedef = west;
  return true;
}

void Detach(MAP& map, int32_t linedef) {
  if (!LinedefInMap(map, linedef)) return;
  map.linedefs[linedef].effect = 0;
  map.linedefs[linedef].tag = 0;
}

void SetName(char (&field)[8], std::string_view text) {
  std::memset(field, 0, 8);
  std::memcpy(field, text.data(), std::min<size_t>(text.size(), 8));
}

void SetName(char (&field)[8], const char (&text)[9]) {
  SetName(field, std::string_view(text, strnlen(text, 8)));
}

bool ApplyFOF(MAP& map, int32_t tag, FOFINFO& r, const FOFCONFIG& config, FOFPLACEMENT& placement) {
  const CONFIG* entry = GetFOFEffectConfig(config.specials, r.type);
  const bool custom = ConfigGetInteger(entry, u"custom") != 0;
  const bool interior =
      custom || ConfigGetInteger(entry, u"airbob") != 0 || ConfigGetInteger(entry, u"rising") != 0;

  // A control linedef is usable only with a front sidedef of an existing sector.
  int32_t control = FrontSectorOf(map, r.controlLinedef) >= 0 ? r.controlLinedef : -1;
  if (control >= 0 && interior && !HasBackSidedef(map, control)) {
    Detach(map, control);
    if (!CanCreateInteriorControlSector(map, control)) control = -1;
  }
  int32_t sector = control >= 0 ? FrontSectorOf(map, control) : -1;
  if (control < 0 && !CreateControlSector(map, sector, control, placement)) return false;

  int32_t around = -1;
  if (interior && !HasBackSidedef(map, control)) {
    around = FrontSectorOf(map, control);
    if (!CanCreateInteriorControlSector(map, control) ||
        !DrawInteriorSquare(map, control, around, placement, sector, control))
      return false;
  }
  r.controlLinedef = control;
  r.controlSector = sector;

  LINEDEF& l = map.linedefs[control];
  l.effect = r.type;
  l.tag = static_cast<int16_t>(tag);
  SECTOR& s = map.sectors[sector];
  s.brightness = r.brightness;
  s.hceiling = r.topHeight;
  s.hfloor = r.bottomHeight;
  SetName(s.tceiling, r.topFlat);
  SetName(s.tfloor, r.bottomFlat);
  SetName(map.sidedefs[l.s1].middle, r.sideTexture);
  if (around >= 0) {
    map.sectors[around].hceiling = r.topHeight;
    map.sectors[around].hfloor = r.bottomHeight;
  }

  if (custom) SetCustomFOFFlags(map, control, r.flags);
  if (FOFFlagsTranslucent(config.flagValues, r.flags)) {
    if (r.marks & FOFM_TRANSLUCENT)
      SetTranslucentFOFAlpha(map, control, r.alpha);
    else
      SetName(map.sidedefs[l.s1].upper, "-");
  }

  // An existing colourmap linedef is used only while it still has a front sidedef.
  int32_t colourmap = r.colourmapLinedef;
  const bool colourmapValid = LinedefInMap(map, colourmap) && SidedefExists(map, map.linedefs[colourmap].s1);
  if (!(r.marks & FOFM_COLOURMAP)) {
    if (colourmapValid && map.linedefs[colourmap].effect == config.colourmapSpecial) Detach(map, colourmap);
    r.colourmapLinedef = -1;
  } else if (config.colourmapSpecial >= 0) {
    if (!colourmapValid) {
      int32_t colourmapTag = map.sectors[sector].tag;
      if (colourmapTag == 0) colourmapTag = NextUnusedTag(map);
      // Tag 0 would tie the colourmap to every untagged sector.
      if (colourmapTag == 0) return false;
      int32_t colourmapSector = -1;
      if (!CreateControlSector(map, colourmapSector, colourmap, placement)) return false;
      map.linedefs[colourmap].tag = static_cast<int16_t>(colourmapTag);
      map.sectors[sector].tag = static_cast<int16_t>(colourmapTag);
    }
    r.colourmapLinedef = colourmap;
    map.linedefs[colourmap].effect = static_cast<uint16_t>(config.colourmapSpecial);
    // Appended piece by piece: "#" + a string trips GCC 12's restrict warning at -O3.
    std::string text = "#";
    text += GenerateColourmapString(r.colourmapColour);
    text += ColourmapCharacterFromAlpha(r.colourmapAlpha);
    SetName(map.sidedefs[map.linedefs[colourmap].s1].upper, text);
  }
  return true;
}

}  // namespace

bool IsRectangleUnobstructed(const MAP& map, int32_t left, int32_t right, int32_t top, int32_t bottom) {
  for (int32_t i = 0; i < map.iVertices; ++i)
    if (InsideClosed(map.vertices[i].x, map.vertices[i].y, left, right, top, bottom)) return false;
  for (int32_t i = 0; i < map.iLinedefs; ++i) {
    const LINEDEF& l = map.linedefs[i];
    if (l.v1 >= map.iVertices || l.v2 >= map.iVertices) continue;
    const VERTEX& a = map.vertices[l.v1];
    const VERTEX& b = map.vertices[l.v2];
    if (SegmentTouchesRect(a.x, a.y, b.x, b.y, left, right, top, bottom)) return false;
  }
  return true;
}

MAPRECT GetInteriorControlSecRect(const MAP& map, int32_t linedef) {
  MAPRECT r;
  if (!LinedefInMap(map, linedef)) return r;
  const LINEDEF& l = map.linedefs[linedef];
  if (l.v1 >= map.iVertices || l.v2 >= map.iVertices) return r;
  const VERTEX& a = map.vertices[l.v1];
  const VERTEX& b = map.vertices[l.v2];
  int32_t cx = (a.x + b.x) / 2, cy = (a.y + b.y) / 2;
  const int32_t dx = b.x - a.x, dy = b.y - a.y;
  // The front is on the right of the direction of travel.
  if (dx > 0 && dx >= std::abs(dy))
    cy -= kInteriorShift;
  else if (dy > 0 && dy >= std::abs(dx))
    cx += kInteriorShift;
  else if (dx >= 0 || -dx < std::abs(dy))
    cx -= kInteriorShift;
  else
    cy += kInteriorShift;
  r.left = cx - kInteriorHalf;
  r.right = cx + kInteriorHalf;
  r.top = cy + kInteriorHalf;
  r.bottom = cy - kInteriorHalf;
  return r;
}

bool CanCreateInteriorControlSector(const MAP& map, int32_t linedef) {
  if (FrontSectorOf(map, linedef) < 0) return false;
  const MAPRECT r = GetInteriorControlSecRect(map, linedef);
  return RoomFor(map, r.left, r.right, r.top, r.bottom);
}

bool CreateControlSector(MAP& map, int32_t& sector, int32_t& linedef, FOFPLACEMENT& placement) {
  CTRLSECCURSOR& cursor = placement.cursor;
  while (true) {
    for (const int32_t dy : {0, -kStep, kStep}) {
      const int32_t cx = cursor.x, cy = cursor.y + dy;
      // The square test first: it is the cheaper one and fails at the first thing it meets.
      if (!RoomFor(map, cx - kControlHalf, cx + kControlHalf, cy + kControlHalf, cy - kControlHalf)) continue;
      if (IntersectSector(cx, cy, map) >= 0) continue;
      if (!DrawControlSquare(map, cx, cy, placement, sector, linedef)) return false;
      BumpRevision(map);
      return true;
    }
    if (cursor.x - kStep < kCoordMin || cursor.x > kCoordMax || cursor.y < kCoordMin ||
        cursor.y > kCoordMax) {
      cursor = CTRLSECCURSOR{};
      return false;
    }
    cursor.x -= kStep;
  }
}

bool ApplyFOFToMap(MAP& map, int32_t tag, FOFINFO& record, const FOFCONFIG& config, FOFPLACEMENT& placement) {
  const bool applied = ApplyFOF(map, tag, record, config, placement);
  BumpRevision(map);
  return applied;
}

bool ApplyFOFListToMap(MAP& map, int32_t tag, FOFLIST& list, const FOFCONFIG& config,
                       FOFPLACEMENT& placement) {
  bool applied = true;
  for (FOFINFO& record : list) {
    if (record.marks & FOFM_DELETE) {
      Detach(map, record.controlLinedef);
      record.marks &= static_cast<uint8_t>(~FOFM_DELETE);
      continue;
    }
    if (!ApplyFOF(map, tag, record, config, placement)) {
      applied = false;
      break;
    }
  }
  BumpRevision(map);
  return applied;
}

}  // namespace tessaly
