// The error checker: detectors of the defects that would break a map in the game or
// confuse the editor, the error list the checker dialog shows, and the repairs.
//
// Design notes.
// - Detectors only read the map. FindAllMapErrors runs them in a fixed order, which
//   is the order of the list; its scans for crossings, coincident vertices and things
//   outside (sorted sweeps and a grid) give exactly the lists of the one-object
//   detectors.
// - Crossings are decided exactly (integer orientation tests): two linedefs cross
//   when each passes strictly through the inside of the other, or when they lie on one
//   line and the first vertex of the lower-numbered one lies strictly inside the other
//   (by y, so two overlapping horizontal linedefs do not count). Linedefs that only
//   share an end, or where one ends on the other, never cross.
// - Every walk is bounded: the unclosed-sector walk around a vertex takes at most
//   twice as many steps as the vertex has linedefs, and closing a broken sector marks
//   each side it visits (the mark moves with a flip) and stops at a marked side.
// - A repair re-checks the error it is given against the current map and changes
//   nothing, answering false, when there is nothing to do; an error list is stale
//   after any repair (deletions renumber objects) and is found again.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/missingtex.h"
#include "wad/map.h"

namespace tessaly {

// ---------------------------------------------------------------------------------
// Detectors.

// One flag per object, 1 where something refers to it.
using USEDTABLE = std::vector<uint8_t>;

// The lowest-indexed vertex above `vertex` at exactly the same place, or -1.
int32_t FindNextCoincidentVertex(const MAP& map, int32_t vertex);
// Vertices referred to by either end of any linedef.
USEDTABLE UsedVertexMatrix(const MAP& map);
// Sidedefs referred to (validly) by the front or back of any linedef.
USEDTABLE UsedSidedefMatrix(const MAP& map);
// Sectors referred to by any sidedef with a valid sector index.
USEDTABLE UsedSectorMatrix(const MAP& map);

// LinedefSidedefMismatches bits.
constexpr int SDM_NO_FRONT = 0x1;    // no valid front sidedef
constexpr int SDM_NO_BACK = 0x2;     // two-sided flag but no valid back sidedef
constexpr int SDM_EXTRA_BACK = 0x4;  // no two-sided flag but a valid back sidedef
int LinedefSidedefMismatches(const MAP& map, int32_t linedef);

// Whether linedef `other` crosses `linedef` (see the design notes); never for the
// linedef itself or one joining the same two vertices.
bool LinedefsCross(const MAP& map, int32_t linedef, int32_t other);
// The lowest-indexed linedef from `first` on that crosses the linedef, or -1.
int32_t FindCrossingLinedef(const MAP& map, int32_t linedef, int32_t first);

// Whole-map scans, equal to asking the one-object detectors for every object in turn
// but sorted sweeps instead of scans of every pair.
// Every pair (i, j), i < j, where j crosses i, by i then j.
std::vector<std::pair<int32_t, int32_t>> FindAllCrossings(const MAP& map);
// Every vertex that has a coincident vertex above it, with the next such vertex, by vertex.
std::vector<std::pair<int32_t, int32_t>> FindAllCoincidentVertices(const MAP& map);
// Every thing for which ThingInLevel is false, by thing: the same nearest linedef is
// found through a grid of the linedefs' boxes.
std::vector<int32_t> FindThingsOutside(const MAP& map);

// A place where a sector's boundary is open: between side `side` (0 front, 1 back) of
// `linedef` and the next linedef round their shared vertex, `adjacent`, the two sides
// facing the region between them do not have sidedefs of one sector.
struct UNCLOSEDSECTOR {
  int32_t linedef, adjacent, side;
};
// Walks once round every vertex that has linedefs, in vertex order; a vertex with a
// single linedef compares that linedef's front with its back.
std::vector<UNCLOSEDSECTOR> FindUnclosedSectors(const MAP& map);

// ---------------------------------------------------------------------------------
// Repairs. Each answers whether it changed the map.

// Splits both linedefs where they cross and gives the four pieces the sectors found
// beside them. Nothing when they do not cross or neither can be split there.
bool FixCrossingLinedefs(MAP& map, int32_t a, int32_t b);
// Walks the boundary from side `side` of the linedef as sector propagation does,
// giving every side on the way the sector of the side it started from (adding
// sidedefs where missing, flipping a linedef whose only sidedef would be at the back).
// Nothing when that side has no sidedef of an existing sector; stops where a sidedef
// cannot be added.
bool FixBrokenSectorFromLinedef(MAP& map, int32_t linedef, int side);

// ---------------------------------------------------------------------------------
// The error list.

enum : uint8_t {
  ERR_COINCIDENT_VERTICES = 0,
  ERR_UNUSED_VERTEX = 1,
  ERR_ZERO_LENGTH_LINE = 2,
  ERR_THING_OUTSIDE = 3,
  ERR_NEGATIVE_HEIGHT = 4,
  ERR_NO_FRONT_SIDEDEF = 5,
  ERR_NO_BACK_SIDEDEF = 6,
  ERR_EXTRANEOUS_SIDEDEF = 7,
  ERR_UNUSED_SIDEDEF = 8,
  ERR_UNUSED_SECTOR = 9,
  ERR_MISSING_TEXTURE = 10,
  ERR_CROSSING_LINEDEFS = 11,
  ERR_UNCLOSED_SECTOR = 12,
};
constexpr int kErrorClassCount = 13;

// One error: its class and up to three object numbers (-1 where the class has fewer).
// Class 0: vertex, the next vertex coincident with it; 10: linedef, its missing
// texture bits; 11: linedef, the linedef crossing it; 12: linedef, adjacent linedef,
// side (0 front, else back); every other class: the object.
struct MAPERROR {
  uint8_t errorclass = 0;
  int32_t objects[3] = {-1, -1, -1};
};

// What the checker shows of a class and what View selects.
struct ERRORCLASSINFO {
  int title;        // string number
  int description;  // string number of the format filled with the objects
  int icon;         // 1 error, 0 warning
  int viewKind;     // map window mode View selects in: 1 any, 2 vertices, 3 linedefs, 4 sectors, 5 things
  int viewCount;    // objects View selects
};
extern const ERRORCLASSINFO g_errorclassinfo[kErrorClassCount];

// Every error of the map, in the checker's order: negative-height sectors, unclosed
// sectors, unused sectors, sidedef mismatches (5, 6, 7 for each linedef), zero-length
// linedefs, missing textures, crossings (each pair once, under the lower number),
// unused sidedefs, coincident vertices, unused vertices, things outside every sector.
std::vector<MAPERROR> FindAllMapErrors(const MAP& map, std::string_view skyFlat);

// The error's sentence: the class's description filled with its objects.
std::u16string DescribeMapError(const MAPERROR& error);

// Where to look at the error in map units; false for classes with no place (unused
// sidedefs and sectors) or objects no longer in the map.
bool MapErrorPosition(const MAP& map, const MAPERROR& error, int32_t& x, int32_t& y);

// What the repairs need from the map's settings.
struct ERRORFIXSETTINGS {
  DEFAULTTEXTURES textures;  // for missing textures
  std::string_view skyFlat;
};

// Applies the class's repair to the error if it still holds in the map. True when the
// map changed; false (map unchanged) when the error no longer holds, its objects are
// out of range, or the repair found nothing it could do.
bool FixMapError(MAP& map, const MAPERROR& error, const ERRORFIXSETTINGS& settings);

}  // namespace tessaly
