// Map records as the clipboard blocks carry them: each record in a zero-padded slot
// of fixed size, every field written and read on its own, little-endian, so that the
// bytes never depend on our structs' layout, padding or the host's byte order.
//
// Slot layouts (offsets in bytes):
//   sector  36: floor 0, ceiling 2, floor flat 4, ceiling flat 12, brightness 20,
//               special 22, tag 24, selected 26
//   linedef 24: vertices 0 and 2, flags 4, special 6, tag 8, sidedefs 10 and 12,
//               editor flags 16, selected 20, highlighted 21
//   sidedef 30: x offset 0, y offset 2, upper 4, lower 12, middle 20, sector 28
//   vertex   8: x 0, y 2, editor flags 4, selected 5, highlighted 6
//   thing   60: x 0, y 2, angle 4, type 6, flags 8, type parameter 10, colour 12,
//               selected 16, circle 20, highlighted 52, arrow 56
// Reading fills every field of the record from the slot and zeroes the reserved ones.
#pragma once

#include <cstddef>
#include <cstdint>

#include "wad/map.h"

namespace tessaly {

constexpr size_t kClipSectorSize = 36;
constexpr size_t kClipLinedefSize = 24;
constexpr size_t kClipSidedefSize = 30;
constexpr size_t kClipVertexSize = 8;
constexpr size_t kClipThingSize = 60;

// Each writes exactly its slot size at `out`, padding included.
void WriteClipSector(uint8_t* out, const SECTOR& sector);
void WriteClipLinedef(uint8_t* out, const LINEDEF& linedef);
void WriteClipSidedef(uint8_t* out, const SIDEDEF& sidedef);
void WriteClipVertex(uint8_t* out, const VERTEX& vertex);
void WriteClipThing(uint8_t* out, const THING& thing);

// Each reads exactly its slot size from `in`.
SECTOR ReadClipSector(const uint8_t* in);
LINEDEF ReadClipLinedef(const uint8_t* in);
SIDEDEF ReadClipSidedef(const uint8_t* in);
VERTEX ReadClipVertex(const uint8_t* in);
THING ReadClipThing(const uint8_t* in);

}  // namespace tessaly
