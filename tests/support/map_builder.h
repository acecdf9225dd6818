// Tiny maps for engine tests, written straight into the records (not through the
// engine under test): a table of points becomes vertices, a loop over them becomes
// linedefs with sidedefs facing a sector.
//
//   MapPtr map = test::NewMap();
//   auto room = test::AddPolygon(*map, {{0, 0}, {0, 64}, {64, 64}, {64, 0}});
//
// Points listed clockwise (y up) put the sector inside the loop, on the front of
// every linedef. Square and Pillar give the two windings of a square; FrontSector and
// BackSector read back what a side faces.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "foundation/general.h"
#include "wad/map.h"

namespace tessaly::test {

struct Point {
  int32_t x, y;
};

struct SectorDesc {
  int16_t floor = 0, ceiling = 128;
  std::string floorFlat = "FLAT1", ceilingFlat = "FLAT2";
  int16_t tag = 0;
};

struct SideDesc {
  std::string upper = "-", middle = "-", lower = "-";
  int16_t xoffset = 0, yoffset = 0;
};

struct Polygon {
  int32_t sector = -1;
  std::vector<int32_t> vertices;
  std::vector<int32_t> linedefs;
};

// An empty map with every array allocated.
MapPtr NewMap();

int32_t AddPoint(MAP& map, int32_t x, int32_t y);
std::vector<int32_t> AddPoints(MAP& map, const std::vector<Point>& points);
int32_t AddSectorRecord(MAP& map, const SectorDesc& desc = {});
int32_t AddSide(MAP& map, int32_t sector, const SideDesc& desc = {});
// A linedef a->b with a front sidedef of `front` and a back sidedef of `back` (-1: no
// sidedef on that side); flags follow the sides: two-sided, or impassable.
int32_t AddLine(MAP& map, int32_t a, int32_t b, int32_t front, int32_t back = -1);
// Gives an existing linedef a back sidedef of `sector` and makes it two-sided.
void AddBackSide(MAP& map, int32_t linedef, int32_t sector);
// New vertices at the points and a closed loop of linedefs through them, all facing a
// new sector on their front.
Polygon AddPolygon(MAP& map, const std::vector<Point>& points, const SectorDesc& desc = {});
// A closed loop through existing vertices, fronts facing `sector` (may be -1).
std::vector<int32_t> AddLoop(MAP& map, const std::vector<int32_t>& vertices, int32_t sector);
// New vertices at the points and a closed loop through them, fronts facing `sector`.
std::vector<int32_t> AddLoopOf(MAP& map, const std::vector<Point>& points, int32_t sector);

// A square from (x, y) to (x + size, y + size), clockwise so the sector is in front.
std::vector<Point> Square(int32_t x, int32_t y, int32_t size);
// The same square anticlockwise: fronts face outwards (a pillar).
std::vector<Point> Pillar(int32_t x, int32_t y, int32_t size);

// The sector of the linedef's front (back) sidedef; -1 when that side has none.
int32_t FrontSector(const MAP& map, int32_t linedef);
int32_t BackSector(const MAP& map, int32_t linedef);

// Two rooms of size x size side by side, sharing the wall x = size:
//   (0,size)--(size,size)--(2size,size)      vertices v0 (0,0), v1 (0,size), v2 (size,size),
//     |    a     |     b     |               v3 (size,0), v4 (2size,size), v5 (2size,0);
//   (0,0)-----(size,0)-----(2size,0)         linedefs 0 v0-v1, 1 v1-v2, 2 v2-v3 (the shared
// wall, front a, back b), 3 v3-v0, 4 v2-v4, 5 v4-v5, 6 v5-v3, every front facing in.
struct TwoRooms {
  int32_t a = -1, b = -1;
  std::vector<int32_t> vertices;
};
TwoRooms AddTwoRooms(MAP& map, int32_t size, const SectorDesc& a = {.floor = 0, .ceiling = 128},
                     const SectorDesc& b = {.floor = 16, .ceiling = 96});

// A selection list holding exactly these items, in this order.
SELECTION_LIST List(std::vector<int32_t> items);

}  // namespace tessaly::test
