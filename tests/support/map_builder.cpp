/*
 * Appends records straight to the arrays of a MAP and raises the matching count, handing back the
 * new index for later calls to use. Vertices and sectors have to exist before the lines that name
 * them; AddLine makes the sidedefs itself. Indices are not checked and the arrays do not grow
 * here, so callers pass indices they were given and stay within what NewMap allocated.
 */
#include "support/map_builder.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace tessaly::test {

namespace {

// The field is cleared first so that a short name leaves no remains behind it; eight characters
// fill it without a terminator.
void PutName(char (&field)[8], const std::string& name) {
  std::memset(field, 0, 8);
  std::memcpy(field, name.data(), std::min<size_t>(name.size(), 8));
}

}  // namespace

MapPtr NewMap() { return AllocateMapStructure(); }

int32_t AddPoint(MAP& map, int32_t x, int32_t y) {
  VERTEX& v = map.vertices[map.iVertices];
  // Clears whatever the slot held, so that fields not set below start at their defaults.
  v = VERTEX{};
  // Coordinates are narrowed to 16 bits, so they must lie in -32768..32767.
  v.x = static_cast<int16_t>(x);
  v.y = static_cast<int16_t>(y);
  return map.iVertices++;
}

std::vector<int32_t> AddPoints(MAP& map, const std::vector<Point>& points) {
  std::vector<int32_t> out;
  for (const Point& p : points) out.push_back(AddPoint(map, p.x, p.y));
  return out;
}

int32_t AddSectorRecord(MAP& map, const SectorDesc& desc) {
  SECTOR& s = map.sectors[map.iSectors];
  s = SECTOR{};
  s.hfloor = desc.floor;
  s.hceiling = desc.ceiling;
  PutName(s.tfloor, desc.floorFlat);
  PutName(s.tceiling, desc.ceilingFlat);
  s.brightness = 160;
  s.tag = desc.tag;
  return map.iSectors++;
}

int32_t AddSide(MAP& map, int32_t sector, const SideDesc& desc) {
  SIDEDEF& sd = map.sidedefs[map.iSidedefs];
  sd = SIDEDEF{};
  sd.tx = desc.xoffset;
  sd.ty = desc.yoffset;
  PutName(sd.upper, desc.upper);
  PutName(sd.middle, desc.middle);
  PutName(sd.lower, desc.lower);
  sd.sector = static_cast<int16_t>(sector);
  return map.iSidedefs++;
}

int32_t AddLine(MAP& map, int32_t a, int32_t b, int32_t front, int32_t back) {
  LINEDEF& l = map.linedefs[map.iLinedefs];
  l = LINEDEF{};
  l.v1 = static_cast<uint16_t>(a);
  l.v2 = static_cast<uint16_t>(b);
  // Each side gets a new sidedef of its own, so changing one line's side leaves its neighbours
  // alone.
  l.s1 = front >= 0 ? static_cast<uint16_t>(AddSide(map, front)) : kNoSidedef;
  l.s2 = back >= 0 ? static_cast<uint16_t>(AddSide(map, back)) : kNoSidedef;
  l.flags = back >= 0 ? 0x0004 : 0x0001;
  return map.iLinedefs++;
}

void AddBackSide(MAP& map, int32_t linedef, int32_t sector) {
  LINEDEF& l = map.linedefs[linedef];
  l.s2 = static_cast<uint16_t>(AddSide(map, sector));
  // Other flags are kept: 0x0001 becomes 0x0004, the value AddLine gives a line with two sides.
  l.flags = static_cast<uint16_t>((l.flags | 0x0004) & ~0x0001);
}

std::vector<int32_t> AddLoop(MAP& map, const std::vector<int32_t>& vertices, int32_t sector) {
  std::vector<int32_t> lines;
  // The modulo closes the loop: of four vertices, the last line runs from entry 3 back to entry 0.
  // An empty list adds nothing.
  for (size_t i = 0; i < vertices.size(); ++i)
    lines.push_back(AddLine(map, vertices[i], vertices[(i + 1) % vertices.size()], sector));
  return lines;
}

std::vector<int32_t> AddLoopOf(MAP& map, const std::vector<Point>& points, int32_t sector) {
  return AddLoop(map, AddPoints(map, points), sector);
}

Polygon AddPolygon(MAP& map, const std::vector<Point>& points, const SectorDesc& desc) {
  Polygon p;
  p.sector = AddSectorRecord(map, desc);
  p.vertices = AddPoints(map, points);
  p.linedefs = AddLoop(map, p.vertices, p.sector);
  return p;
}

std::vector<Point> Square(int32_t x, int32_t y, int32_t size) {
  // A linedef's front is on its right. The first edge goes up from (x, y), so its right is towards
  // larger x, inside the square.
  return {{x, y}, {x, y + size}, {x + size, y + size}, {x + size, y}};
}

std::vector<Point> Pillar(int32_t x, int32_t y, int32_t size) {
  // Here the first edge goes towards larger x, so its right is below it, outside the square.
  return {{x, y}, {x + size, y}, {x + size, y + size}, {x, y + size}};
}

int32_t FrontSector(const MAP& map, int32_t linedef) {
  const uint16_t sd = map.linedefs[linedef].s1;
  // The check comes before the lookup because a side without a sidedef holds kNoSidedef, which is
  // no index into the array.
  return SidedefExists(map, sd) ? map.sidedefs[sd].sector : -1;
}

int32_t BackSector(const MAP& map, int32_t linedef) {
  const uint16_t sd = map.linedefs[linedef].s2;
  return SidedefExists(map, sd) ? map.sidedefs[sd].sector : -1;
}

TwoRooms AddTwoRooms(MAP& map, int32_t size, const SectorDesc& a, const SectorDesc& b) {
  TwoRooms rooms;
  rooms.a = AddSectorRecord(map, a);
  rooms.b = AddSectorRecord(map, b);
  rooms.vertices =
      AddPoints(map, {{0, 0}, {0, size}, {size, size}, {size, 0}, {2 * size, size}, {2 * size, 0}});
  const std::vector<int32_t>& v = rooms.vertices;
  // The order of these calls fixes the linedef numbers, which start at 0 only in a map that had no
  // linedefs. The vertex indices in `rooms.vertices` hold in either case.
  AddLine(map, v[0], v[1], rooms.a);
  AddLine(map, v[1], v[2], rooms.a);
  // Running down from v2 to v3 puts room a on the right, hence in front.
  AddLine(map, v[2], v[3], rooms.a, rooms.b);
  AddLine(map, v[3], v[0], rooms.a);
  AddLine(map, v[2], v[4], rooms.b);
  AddLine(map, v[4], v[5], rooms.b);
  AddLine(map, v[5], v[3], rooms.b);
  return rooms;
}

SELECTION_LIST List(std::vector<int32_t> items) {
  SELECTION_LIST list;
  list.items = std::move(items);
  return list;
}

}  // namespace tessaly::test
