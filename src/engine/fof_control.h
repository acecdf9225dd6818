// Control sectors: writing FOF records back into the map, placing the control
// sectors and linedefs that a FOF needs in empty space outside the playable area.
//
// Design notes.
// - A new control sector is a 64-unit square drawn with the drawing engine where no
//   sector is and nothing of the map comes near; its control linedef is the square's
//   east side, whose front faces into the square. Types that need a two-sided control
//   linedef ("custom", "airbob", "rising") get a 32-unit square inside that, whose west
//   side becomes the control linedef with the outer square behind it.
// - The squares are drawn without stitching or splitting distances and tested with a
//   one-unit margin, so that a drawing can never join, split or bend an old linedef.
// - The control objects are identified from what the drawing made (its result, the
//   counts it added, the side at the expected coordinates), never assumed to be the
//   map's last records.
// - Placement walks from the map window's cursor: (x, y), (x, y - 128), (x, y + 128),
//   then the cursor moves 128 units towards -x; leaving the coordinate range resets
//   the cursor to (0, 0) and fails. The cursor stays where a square was placed.
// - A FOF that cannot be applied answers false and may have changed part of the map:
//   the caller restores its undo frame (as for the whole list).
#pragma once

#include <cstdint>
#include <string_view>

#include "engine/drawing.h"
#include "engine/editing.h"
#include "engine/fof_model.h"
#include "foundation/config.h"
#include "wad/map.h"

namespace tessaly {

// Where the search for room for the next control sector starts; kept by the map window
// for its life, (0, 0) when the window is created.
struct CTRLSECCURSOR {
  int32_t x = 0, y = 0;
};

// What placing control sectors needs from the map window: its cursor, its drawing
// state (any drawing in it is dropped), the map options ("defaultsector",
// "defaulttexture") and the sky flat of the game.
struct FOFPLACEMENT {
  CTRLSECCURSOR& cursor;
  DRAWOP& drawop;
  const CONFIG* mapOptions = nullptr;
  std::string_view skyFlat;
};

// No linedef touches the closed rectangle (crossing or overlapping an edge, passing
// through a corner, or lying inside) and no vertex lies inside it or on its edge.
bool IsRectangleUnobstructed(const MAP& map, int32_t left, int32_t right, int32_t top, int32_t bottom);

// The 32-unit square centred 32 units in front of the linedef's midpoint (integer
// halves), moved along the axis nearest to the linedef's front normal.
MAPRECT GetInteriorControlSecRect(const MAP& map, int32_t linedef);
// The linedef has a front sector and its interior square, widened by the margin, lies
// in the coordinate range and is unobstructed.
bool CanCreateInteriorControlSector(const MAP& map, int32_t linedef);

// Places a new 64-unit control square by the walk above and gives its sector and its
// east side. False when no room is found (the map unchanged, the cursor reset) or the
// drawing did not make the square it was asked for.
[[nodiscard]] bool CreateControlSector(MAP& map, int32_t& sector, int32_t& linedef, FOFPLACEMENT& placement);

// Writes the record into the map for the sectors tagged `tag`: control objects made
// where it has none (or its type needs a two-sided control linedef it lacks), the
// control linedef's special, tag and side texture, the control sector's heights,
// flats and brightness, the custom flags, the alpha and the colourmap. The record
// receives the indices of the objects it now uses. False when room for a control
// sector cannot be found.
[[nodiscard]] bool ApplyFOFToMap(MAP& map, int32_t tag, FOFINFO& record, const FOFCONFIG& config,
                                 FOFPLACEMENT& placement);
// Each record in order: one marked for deletion has its control linedef detached
// (special and tag 0) and the mark cleared; any other goes through ApplyFOFToMap.
// False at the first record that cannot be applied.
[[nodiscard]] bool ApplyFOFListToMap(MAP& map, int32_t tag, FOFLIST& list, const FOFCONFIG& config,
                                     FOFPLACEMENT& placement);

}  // namespace tessaly
