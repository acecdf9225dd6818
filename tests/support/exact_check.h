// A check of a map's geometry and sectors in exact integer arithmetic that uses
// nothing of the engine (no grid, no sector look-up, no geometry routine of its own):
// - geometry: no linedef of length zero, none passing through a vertex it does not end
//   at, no two linedefs crossing or lying along each other;
// - closure: the sides of each sector, each directed so that the sector lies on its
//   right, enter every point as often as they leave it;
// - facing: a half-line leaving the middle of each side, on that side, first meets a
//   linedef whose side facing back names the same sector (passing linedefs without any
//   sidedef, a drawing not yet closed, which bound no area).
// The half-line runs in a fixed, almost horizontal direction that no linedef of the
// 16-bit plane is parallel to and that, from the middle of a linedef, passes through no
// vertex; so every answer is exact and unambiguous.
//
// Each fault comes with a key made of coordinates only, stable when records are
// renumbered, so that the faults an operation added can be told from those a real map
// had before:
//   const ExactFaults before = CheckExactly(map);
//   ... operation ...
//   const ExactFaults added = CheckExactly(map).Without(before);
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "wad/map.h"

namespace tessaly::test {

struct ExactFault {
  std::string key;                   // coordinates only
  std::string text;                  // readable, with indices
  int32_t linedef = -1, other = -1;  // geometry: the linedef and the one it crosses or lies along
};

struct ExactFaults {
  std::vector<ExactFault> geometry;  // zero length, a vertex inside a linedef, crossings, overlaps
  std::vector<ExactFault> closure;   // a sector's sides not forming closed loops
  std::vector<ExactFault> facing;    // a side naming a sector it does not face

  bool empty() const { return geometry.empty() && closure.empty() && facing.empty(); }
  size_t size() const { return geometry.size() + closure.size() + facing.size(); }
  // The faults whose keys `earlier` does not have.
  ExactFaults Without(const ExactFaults& earlier) const;
  // Up to `limit` readable lines.
  std::string Describe(size_t limit = 20) const;
};

ExactFaults CheckExactly(const MAP& map);

// Only the geometry part (cheaper: no sector is looked at).
std::vector<ExactFault> GeometryFaults(const MAP& map);
// The geometry faults whose keys `earlier` does not have.
std::vector<ExactFault> GeometryFaultsWithout(const MAP& map, const ExactFaults& earlier);

// CheckExactly(map).Without(before) as a GoogleTest assertion printing the faults.
::testing::AssertionResult ExactlySound(const MAP& map, const ExactFaults& before = {});

}  // namespace tessaly::test
