// The plan view of one map window, built as a list of primitives (primitives.h) from the map
// and a small per-frame record. Nothing here draws; the GL and Cairo sinks do.
//
// The drawing order: grids, the boundary of the coordinate range and the axes with smoothing
// off; then, smoothed, the things (dimmed outside any-object mode; not here in things mode),
// every linedef with its front tick (length labels on lines being drawn or dragged), the
// vertices (by mode and the render options), the things again on top in things mode, the Gyre
// path, the overlay of the operation in progress, and the context-menu cross.
//
// Only what lies in or near the view is listed: off-screen objects would not change a pixel.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "config/options.h"
#include "engine/editing.h"
#include "engine/selection.h"
#include "render/editmodes.h"
#include "render/mapview.h"
#include "render/palette.h"
#include "render/primitives.h"

namespace tessaly {

struct MAP;
struct LINEDEF;

// REDRAWPARAMS flags.
constexpr uint32_t RDF_CONTEXTCROSS = 0x1;  // draw the context-menu cross
constexpr uint32_t RDF_GYREPATH = 0x2;      // draw the Gyre path

// What the map window hands over for one frame. Everything else comes from the map's records
// (selected, highlighted and editor marks) and the view.
struct REDRAWPARAMS {
  int32_t editMode = EM_ANY;
  int32_t operation = OP_NONE;
  int32_t insertMode = INS_LINES;  // the sub-mode of OP_INSERT and OP_DRAW
  MAPVIEW view;
  const SELECTION_SET* selection =
      nullptr;                // the window's lists; its things are read (rotate-to-mouse lines)
  uint16_t highlightTag = 0;  // 0: no tag highlighting
  int32_t highlightKind = 0;  // 3 a linedef, 4 a sector, anything else neither
  uint32_t flags = 0;         // RDF_*
  // The operation's overlay points in map units. The anchor is the last vertex the drawing
  // placed (OP_DRAW) or the rubber band's start (OP_SELECTRECT); without one (OP_INSERT, or a
  // drawing that has placed nothing yet) the cursor stands in for it. The cursor is the snapped
  // mouse position, or the unrounded one for the rubber band.
  bool hasAnchor = false;
  float anchorX = 0, anchorY = 0;
  float cursorX = 0, cursorY = 0;
  int16_t crossX = 0, crossY = 0;                    // the context-menu cross
  int32_t gyreAxisType = -1, gyreAxisLineType = -1;  // thing types; the path needs both >= 0
  const PALETTE* palette = nullptr;                  // null: the default colours
  RENDEROPTIONS options;                             // which modes show vertices (the sizes are in the view)
  // Pixels one digit of a length label takes; a sink sets it from its glyphs.
  float labelDigitWidth = 5;
};

// Replaces the list's contents by the frame. The map is only read.
void BuildPlanView(const MAP& map, const REDRAWPARAMS& params, PRIMITIVELIST& list);

// The tag bits added to the line colour flags for a frame: with LCF_TAGBOTH both, otherwise
// LCF_TAGLINES when a sector is highlighted and LCF_TAGSECTORS when not.
uint32_t FrameLineColourFlags(uint32_t lineColourFlags, int32_t highlightKind);

// True when flags has LCF_TAGLINES and the linedef's tag equals `tag`, or LCF_TAGSECTORS and
// the sector of its front or back sidedef has it. A side counts only when its sidedef exists
// and its sector index lies within the map.
bool TagHighlightsLine(const MAP& map, int32_t linedef, uint16_t tag, uint32_t flags);

// The palette entry of a linedef that is neither highlighted nor selected; the first rule
// that applies wins: tag highlighted 10; impassable or one-sided: 6 with a special, else 4;
// special 7; blocks sound 16; a side missing or facing no valid sector 5; LCF_CLOSEDASSOLID
// and a side whose floor equals its ceiling 4; LCF_ZEROHEIGHTCOLOUR and equal floors and
// ceilings 19; otherwise 5.
int32_t DetermineLinedefColour(const MAP& map, int32_t linedef, uint16_t tag, uint32_t flags);

// A thing's colour at half brightness, for things outside any-object mode.
constexpr uint32_t DimmedColour(uint32_t colour) { return (colour >> 1) & 0x7F7F7F; }

// Pairs of Gyre axis-line things to join, as indices into the map's things: those of type
// `axisLineType` ordered by their flags word, each joined to the next whose flags word is one
// higher, after which the search goes on past it. Fewer than two such things give none.
std::vector<std::pair<int32_t, int32_t>> GyrePathPairs(const MAP& map, int32_t axisLineType);

}  // namespace tessaly
