// The plan view as a list of primitives in drawing order, which a sink (OpenGL, Cairo) draws
// without knowing anything of maps.
//
// Design notes:
// - Coordinates are map units; a sink applies the view's transform, a map point (x, y) lying
//   at pixel ((x - left) * zoom, (top - y) * zoom), taken as the pixel's centre.
// - Drawing order is the order of `batches`; each batch is a run of one kind of primitive
//   drawn with one smoothing state, and consecutive primitives of the same kind and state
//   share a batch. Within a batch, primitives are drawn in index order.
// - Every primitive carries its resolved colour (0xRRGGBB), the palette entry it came from (-1
//   for a raw colour such as a thing's own), what it depicts and the map object it belongs
//   to. The sinks read only the colour; the rest lets tests and tools ask what is where.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tessaly {

enum class PRIMKIND : uint8_t {
  LINES,  // segments, one pixel wide
  QUADS,  // filled axis-aligned rectangles
  DISCS,  // the soft thing disc, filling the square of the radius
  TEXT,   // a label: glyphs from the pen position, baseline at y
};

enum class PRIMROLE : uint8_t {
  GRID,
  GRID64,
  BOUNDARY,
  AXIS,
  THING,
  THING_ARROW,
  THING_DOT,
  LINEDEF,
  TICK,
  LABEL_BOX,
  LABEL,
  VERTEX,
  GYRE_PATH,
  GYRE_CIRCLE,
  DRAW_LINE,     // the line or rectangle being drawn
  DRAWN_VERTEX,  // a vertex the drawing in progress placed
  CURSOR,        // the insertion cursor: square or thing disc
  RUBBER_BAND,
  ROTATE_LINE,  // rotate-to-mouse: from a selected thing to the mouse
  CONTEXT_CROSS,
};

struct PRIMSTYLE {
  uint32_t rgb = 0;    // 0xRRGGBB
  int16_t entry = -1;  // palette entry, -1 for a raw colour
  PRIMROLE role = PRIMROLE::GRID;
  int32_t object = -1;  // the vertex, linedef or thing index it depicts, -1 for none
};

struct LINEPRIM {
  float x1, y1, x2, y2;
  PRIMSTYLE style;
};

struct QUADPRIM {
  float left, bottom, right, top;  // bottom < top
  PRIMSTYLE style;
};

struct DISCPRIM {
  float x, y, radius;
  PRIMSTYLE style;
};

struct TEXTPRIM {
  float x, y;              // pen position of the first character, on the baseline
  uint32_t first, length;  // characters in PRIMITIVELIST::chars, all 32..127
  PRIMSTYLE style;
};

struct PRIMBATCH {
  PRIMKIND kind;
  bool smooth;            // line smoothing on
  uint32_t first, count;  // a range of the kind's array
};

struct PRIMITIVELIST {
  uint32_t background = 0;  // the clear colour, 0xRRGGBB
  std::vector<PRIMBATCH> batches;
  std::vector<LINEPRIM> lines;
  std::vector<QUADPRIM> quads;
  std::vector<DISCPRIM> discs;
  std::vector<TEXTPRIM> texts;
  std::string chars;

  // Empties the list and keeps its storage.
  void Clear() {
    batches.clear();
    lines.clear();
    quads.clear();
    discs.clear();
    texts.clear();
    chars.clear();
  }
  std::string_view TextOf(const TEXTPRIM& t) const {
    return std::string_view(chars).substr(t.first, t.length);
  }
};

}  // namespace tessaly
