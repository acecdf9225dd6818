// The in-memory map. Each record begins with exactly its on-disk fields, in the same
// order and widths, followed by editor fields that are never written to the wad.
// Padding is explicit and always zero, so the undo system can compare a record's
// leading bytes. Arrays are allocated once for 65536 records; indices stay valid for
// the life of the map.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

namespace tessaly {

constexpr int32_t kMaxMapRecords = 65536;
constexpr uint16_t kNoSidedef = 0xFFFF;

struct VERTEX {
  int16_t x, y;
  uint8_t editflags;  // VEF_* bits
  uint8_t selected;
  uint8_t highlighted;
  uint8_t reserved;
};

struct LINEDEF {
  uint16_t v1, v2;
  uint16_t flags;
  uint16_t effect;
  int16_t tag;
  uint16_t s1, s2;  // front and back sidedef; 0xFFFF none
  uint16_t reserved;
  uint32_t editflags;  // LEF_* bits
  uint8_t selected;
  uint8_t highlighted;
  uint16_t reserved2;
};

struct SIDEDEF {
  int16_t tx, ty;
  char upper[8];
  char lower[8];
  char middle[8];
  int16_t sector;  // negative: none
};

struct SECTOR {
  int16_t hfloor, hceiling;
  char tfloor[8];
  char tceiling[8];
  int16_t brightness;
  int16_t special;
  int16_t tag;
  uint8_t selected;
  uint8_t reserved;
};

struct THING {
  int16_t x, y;
  int16_t angle;
  uint16_t type;
  uint16_t flags;
  uint16_t typeparam;  // upper 4 bits of the type while the nybble is in use
  uint32_t colour;     // 0xRRGGBB from the type's "color"
  uint8_t selected;
  uint8_t reserved[3];
  uint32_t circle;
  uint8_t highlighted;
  uint8_t reserved2[3];
  uint32_t arrow;
};

// Sizes of the disk part and of the part the undo system compares.
constexpr size_t kVertexDiskSize = 4, kVertexCompareSize = offsetof(VERTEX, selected);
constexpr size_t kLinedefDiskSize = 14, kLinedefCompareSize = offsetof(LINEDEF, selected);
constexpr size_t kSidedefDiskSize = 30, kSidedefCompareSize = sizeof(SIDEDEF);
constexpr size_t kSectorDiskSize = 26, kSectorCompareSize = offsetof(SECTOR, selected);
constexpr size_t kThingDiskSize = 10, kThingCompareSize = offsetof(THING, colour);

static_assert(sizeof(VERTEX) == 8 && kVertexCompareSize == 5);
static_assert(sizeof(LINEDEF) == 24 && kLinedefCompareSize == 20);
static_assert(sizeof(SIDEDEF) == 30);
static_assert(sizeof(SECTOR) == 28 && kSectorCompareSize == 26);
static_assert(sizeof(THING) == 32 && kThingCompareSize == 12);

struct MAP {
  std::unique_ptr<SECTOR[]> sectors;
  std::unique_ptr<LINEDEF[]> linedefs;
  std::unique_ptr<VERTEX[]> vertices;
  std::unique_ptr<SIDEDEF[]> sidedefs;
  std::unique_ptr<THING[]> things;
  int32_t iSectors = 0, iLinedefs = 0, iVertices = 0, iSidedefs = 0, iThings = 0;
};

using MapPtr = std::unique_ptr<MAP>;

// All five arrays for 65536 zeroed records, every count 0.
MapPtr AllocateMapStructure();

}  // namespace tessaly
