// Editor marks that engine operations keep inside map records (VERTEX::editflags and
// LINEDEF::editflags). They are never written to a wad. An operation that sets a
// transient mark clears it again before it returns, unless it hands the mark on to a
// named later step (re-sectoring marks, for instance, survive until the sector
// correction that consumes them).
#pragma once

#include <cstdint>

namespace tessaly {

// Vertex editor flags (8 bits).
constexpr uint8_t VEF_DRAWN = 0x01;     // in the current drawing's vertex list
constexpr uint8_t VEF_LABEL = 0x04;     // visited mark of searches
constexpr uint8_t VEF_DRAGGING = 0x08;  // being dragged

// Linedef editor flags (32 bits).
constexpr uint32_t LEF_DRAWN = 0x1;          // in the current draw operation's line list
constexpr uint32_t LEF_SIDES_PENDING = 0x2;  // newly drawn, sidedefs not settled; sector look-ups skip it
constexpr uint32_t LEF_LOOP_FRONT = 0x4;     // this side already belongs to a traced loop
constexpr uint32_t LEF_LOOP_BACK = 0x8;
constexpr uint32_t LEF_ENCLOSED_FRONT = 0x10;  // this side's sector agrees with the innermost loop around it
constexpr uint32_t LEF_ENCLOSED_BACK = 0x20;
constexpr uint32_t LEF_DOOMED = 0x40;     // to be deleted at the end of a stitch
constexpr uint32_t LEF_CHANGING = 0x80;   // exactly one end is being dragged
constexpr uint32_t LEF_ALIGNED = 0x3F00;  // autoalignment visited bits: texture-slot bits << 8
constexpr int LEF_ALIGNED_SHIFT = 8;
constexpr uint32_t LEF_RETRY_FRONT = 0x4000;  // sector correction: try this side again in the second pass
constexpr uint32_t LEF_RETRY_BACK = 0x8000;
constexpr uint32_t LEF_RESOLVED_FRONT = 0x10000;  // sector correction: this side has its sector
constexpr uint32_t LEF_RESOLVED_BACK = 0x20000;
constexpr uint32_t LEF_NEWLOOP_FRONT = 0x40000;  // side belongs to a loop of the current labelling pass
constexpr uint32_t LEF_NEWLOOP_BACK = 0x80000;
constexpr uint32_t LEF_RS_FRONT = 0x100000;  // this side's sector reference must be derived again
constexpr uint32_t LEF_RS_BACK = 0x200000;
constexpr uint32_t LEF_NOLOOKUP = 0x400000;  // left out of linedef lookup tables
constexpr uint32_t LEF_MOVED = 0x800000;     // an end was moved by the drag being dropped
constexpr uint32_t LEF_LABEL = 0x80000000u;  // visited mark of searches

constexpr uint32_t LEF_LOOP = LEF_LOOP_FRONT | LEF_LOOP_BACK;
constexpr uint32_t LEF_ENCLOSED = LEF_ENCLOSED_FRONT | LEF_ENCLOSED_BACK;
constexpr uint32_t LEF_RETRY = LEF_RETRY_FRONT | LEF_RETRY_BACK;
constexpr uint32_t LEF_RESOLVED = LEF_RESOLVED_FRONT | LEF_RESOLVED_BACK;
constexpr uint32_t LEF_NEWLOOP = LEF_NEWLOOP_FRONT | LEF_NEWLOOP_BACK;
constexpr uint32_t LEF_RS = LEF_RS_FRONT | LEF_RS_BACK;

}  // namespace tessaly
