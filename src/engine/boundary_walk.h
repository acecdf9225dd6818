// Boundary walks: the sides of linedefs taken round one area with the area on the right
// (side 0 from the first vertex to the second, side 1 back), in exact integer
// arithmetic so that they hold beside one-unit pieces. The sector corrections after a
// drop walk the boundaries it touched; the drop also walks them as they stood before
// the motion, from the vertex positions a drag recorded at its start, which is why the
// positions are passed apart from the records.
#pragma once

#include <cstdint>
#include <vector>

#include "wad/map.h"

namespace tessaly {

struct SideOf {
  int32_t linedef;
  int side;  // 0 front, 1 back
  bool operator==(const SideOf&) const = default;
};

// The linedefs at each vertex, in two flat arrays: the walks build one per call, so it
// must be cheap (a lookup table's list per vertex costs an allocation each). Linedefs
// marked LEF_NOLOOKUP are left out. It depends on the records only, not on positions.
struct Adjacency {
  std::vector<int32_t> start;  // the linedefs of vertex v are lines[start[v] .. start[v + 1])
  std::vector<int32_t> lines;
};

Adjacency BuildAdjacency(const MAP& map);

// The side after `at` on the boundary of the area on that side, with the vertices at
// `vertices` (the map's own when not given): at the vertex the walk arrives at, the
// first linedef turning anticlockwise from the way back, which is the sharpest turn to
// the right. A dead end turns the walk round onto the other side.
SideOf NextOnBoundary(const MAP& map, const Adjacency& table, SideOf at, const VERTEX* vertices = nullptr);

// Walks from `start` until the walk comes back to it: true, with `walk` holding its
// sides in order. False when it runs into a side already marked in `seen` (two sides
// per linedef, 2 * linedef + side) or goes on longer than any closed boundary can.
// Every side walked is marked in `seen`.
bool WalkClosedBoundary(const MAP& map, const Adjacency& table, SideOf start, std::vector<uint8_t>& seen,
                        std::vector<SideOf>& walk, const VERTEX* vertices = nullptr);

// Twice the signed area the walk encloses with the vertices at `vertices` (the map's own
// when not given): negative for a walk round a bounded area (clockwise), positive for
// one round the outside of a group of linedefs.
int64_t WalkDoubleArea(const MAP& map, const std::vector<SideOf>& walk, const VERTEX* vertices = nullptr);

}  // namespace tessaly
