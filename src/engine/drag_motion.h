// What a drag's motion did to the areas round it, read from where the vertices stood
// when the drag began against where they are at the drop (the records are otherwise
// the same): walls it carried across unmoved structures, and small areas it turned
// inside out. Both run at the drop, before the stitch, on linedefs marked LEF_MOVED
// (an end moved); `start` holds every vertex as it stood when the drag began.
#pragma once

#include <cstdint>

#include "wad/map.h"

namespace tessaly {

// Gives both re-sectoring marks to every linedef with no end moved that reaches into
// the area some moved linedef swept on its way (the convex hull of where it began and
// where it lies, which holds every place it passed through): a pillar or a room a
// wall was carried across, without any linedef crossing another, still names the
// sector it stood in, and the corrections must derive it again. Exact; linedefs that
// only touch a swept area are left alone, and nothing is marked where the motion left a
// moved linedef crossing an unmoved one (the person's doing). The number of linedefs
// marked.
int32_t LabelSweptLinesRS(MAP& map, const VERTEX* start);

// Reverses (ends exchanged, sidedefs kept) every linedef of a boundary walk through a
// moved linedef whose enclosed area the motion turned inside out: the same sides,
// walked as they stood at the start, enclose an area of the opposite orientation at
// the drop. A triangle or a dart folded over by its own vertex so faces its sectors
// again, each sidedef on the side where its area now lies. The number reversed.
int32_t TurnInsideOutAreasBack(MAP& map, const VERTEX* start);

}  // namespace tessaly
