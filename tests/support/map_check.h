// The shared consistency check of a map after an engine operation: counts within the
// arrays, every cross-reference in range, and no transient editor mark left behind
// except those the caller says were handed on.
//
//   EXPECT_TRUE(test::MapIsConsistent(*map));
//   EXPECT_TRUE(test::MapIsConsistent(*map, {.linedefMarks = LEF_RS}));
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "wad/map.h"

namespace tessaly::test {

struct MapCheckAllowance {
  uint8_t vertexMarks = 0;          // VEF_* bits that may remain set
  uint32_t linedefMarks = 0;        // LEF_* bits that may remain set
  bool tentativeSelection = false;  // selected bit 1 (rubber band) may remain set
};

// Every fault found, one readable line each; empty for a consistent map.
std::vector<std::string> CheckMap(const MAP& map, const MapCheckAllowance& allow = {});

// CheckMap as a GoogleTest assertion that prints the faults (at most the first 20).
::testing::AssertionResult MapIsConsistent(const MAP& map, const MapCheckAllowance& allow = {});

// Every used record (editor fields included) and count of a map, to show that an
// operation left the map exactly as it was.
//
//   const test::MapSnapshot before(*map);
//   ...
//   EXPECT_TRUE(before.Matches(*map));
struct MapSnapshot {
  explicit MapSnapshot(const MAP& map);
  // Success, or the first kind of record that differs.
  ::testing::AssertionResult Matches(const MAP& map) const;

  std::vector<SECTOR> sectors;
  std::vector<LINEDEF> linedefs;
  std::vector<SIDEDEF> sidedefs;
  std::vector<VERTEX> vertices;
  std::vector<THING> things;
};

}  // namespace tessaly::test
