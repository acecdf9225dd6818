// The floor of the editing engine: plane geometry on map records, creation and
// deletion of map objects with every cross-reference kept consistent, splitting and
// stitching, linedef lookup tables, and whole-map summaries.
//
// Design notes.
// - Every operation takes the map as its first argument and keeps no state between
//   calls; none shows anything or makes undo frames (the map window does both).
// - References: a linedef's sidedef index at or above the sidedef count (0xFFFF in
//   particular) means "no sidedef"; a negative sidedef sector means "no sector".
// - Deleting a record moves the tail of its array down by one and renumbers every
//   reference to it in one pass. Deleting many records goes from the highest index
//   down so that the indices still to be deleted stay valid.
// - Sidedef index 0xFFFF is never handed out: it cannot be told apart from "none",
//   so at most 65535 sidedefs are ever created.
// - Operations that need several new records check that all of them fit before they
//   change anything; a refused operation leaves the map exactly as it was.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "engine/marks.h"
#include "engine/selection.h"
#include "foundation/config.h"
#include "foundation/general.h"
#include "wad/map.h"

namespace tessaly {

// Required-texture bits (RequiredTextures); shifted left by LEF_ALIGNED_SHIFT they are
// the autoalignment visited marks.
constexpr int TEX_FRONT_UPPER = 0x01;
constexpr int TEX_FRONT_MIDDLE = 0x02;
constexpr int TEX_FRONT_LOWER = 0x04;
constexpr int TEX_BACK_UPPER = 0x08;
constexpr int TEX_BACK_MIDDLE = 0x10;
constexpr int TEX_BACK_LOWER = 0x20;

// Doom linedef flag bits the engine itself manages.
constexpr uint16_t LDF_IMPASSABLE = 0x0001;
constexpr uint16_t LDF_TWOSIDED = 0x0004;

// Rectangles in map units: top is the larger y.
struct MAPRECT {
  int32_t left = 0, top = 0, right = 0, bottom = 0;
};

// A float rectangle with top <= bottom numerically (screen orientation).
struct FRECT {
  float left = 0, top = 0, right = 0, bottom = 0;
};

// A directed segment in map units.
struct SEGMENT {
  int32_t x1 = 0, y1 = 0, x2 = 0, y2 = 0;
};

// One list per vertex: kind 0 lists joined vertices, kind 1 the touching linedefs.
using LDLOOKUP = std::vector<DYNAMICINTARRAY>;

// ---------------------------------------------------------------------------------
// Plane geometry. Distances are single-precision, computed in double and rounded once.

// Euclidean distance between two points.
float distancei(int32_t x1, int32_t y1, int32_t x2, int32_t y2);
float distancef(float x1, float y1, float x2, float y2);
// (x2-x1)(py-y1) - (y2-y1)(px-x1): negative when P is in front of (right of) the
// directed line, positive behind, 0 on it. Exact in 64 bits for any 32-bit input.
int64_t side_of_lineii(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t px, int32_t py);
double side_of_lineff(double x1, double y1, double x2, double y2, double px, double py);
// 0 when the point is strictly in front of the linedef, 1 when behind or on it.
int SideOfLinedef(const MAP& map, int32_t linedef, double x, double y);
int SideOfLinedefVertex(const MAP& map, int32_t linedef, const VERTEX& vertex);
// The same for a point in doubled coordinates (the linedef's ends are doubled instead).
int SideOfLinedefInt2Coords(const MAP& map, int32_t linedef, int32_t x2, int32_t y2);
// True when P lies in the segment's bounding box widened by tolerance (bounds inclusive).
bool point_near_line(double x1, double y1, double x2, double y2, double px, double py, double tolerance);
// The point of the segment nearest P, kept at least one unit inside each end of a
// segment longer than two units; a segment shorter than 1e-8 gives its first point.
void nearest_point_on_line(double x1, double y1, double x2, double y2, double px, double py, double& qx,
                           double& qy);
// Distance from P to nearest_point_on_line.
float distance_to_line(double x1, double y1, double x2, double y2, double px, double py);
float DistanceToLinedef(const MAP& map, int32_t linedef, double x, double y);
// floor(length + 0.5).
int32_t LinedefLength(const MAP& map, int32_t linedef);
// atan2 angle in radians of the direction leaving the first (V1) or second (V2) vertex.
double LinedefAngleV1(const MAP& map, int32_t linedef);
double LinedefAngleV2(const MAP& map, int32_t linedef);
// The point at `distance` from the midpoint along the unit normal of `side` (0 front,
// 1 back); the midpoint itself for a zero-length linedef.
void GetLineSideSpot(const MAP& map, int32_t linedef, int side, double distance, double& x, double& y);
// x of the supporting line at height y; 0 for a horizontal linedef.
double LinedefXAtY(const MAP& map, int32_t linedef, double y);
// Intersection of the two supporting lines in 64-bit integers, each coordinate
// truncated towards zero; true. False for parallel lines, with (x, y) = (x1, y1).
bool LineSegmentIntersection(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t x3, int32_t y3,
                             int32_t x4, int32_t y4, int32_t& x, int32_t& y);
// Whether direction (ax, ay) comes before direction (bx, by) turning anticlockwise from
// direction (ux, uy), angles taken in (0, 2*pi] so that u itself comes last. Exact for
// components up to 2^31.
bool TurnsSooner(int64_t ux, int64_t uy, int64_t ax, int64_t ay, int64_t bx, int64_t by);
// True when the first vertex has the smaller y.
bool LeftSideOfLinedef(const MAP& map, int32_t linedef);
// The end with the smaller (bottom) or larger (top) y; on equal y bottom is the second
// vertex, top the first.
int32_t GetBottomVertex(const MAP& map, int32_t linedef);
int32_t GetTopVertex(const MAP& map, int32_t linedef);
// Inclusive point-in-rectangle test.
bool PtInFRect(float x, float y, const FRECT& rect);
// Point on or inside the rectangle spanned by the two corners, at 0.1-unit resolution,
// the four corner points themselves excluded.
bool InRect(double x1, double y1, double x2, double y2, double px, double py);
// InRect against the linedef's bounding box; the Closed form includes the corners.
bool InLDRectOpen(const MAP& map, int32_t linedef, double x, double y);
bool InLDRectClosed(const MAP& map, int32_t linedef, double x, double y);
// The vertex lies strictly between the segment's ends (InRect) and, unless the
// segment is vertical, exactly on its supporting line.
bool VertexOnSegment(const MAP& map, int32_t vertex, const SEGMENT& segment);
// Even-odd test against the polygon of the listed linedefs (any order, need not be
// closed); a point exactly at a linedef's end counts as inside.
bool PointInLinedefs(const MAP& map, double x, double y, const int32_t* linedefs, int32_t count);
// The same for sidedefs, each standing for its owner linedef (owners[sidedef]; a
// negative owner is skipped).
bool PointInSidedefs(const MAP& map, double x, double y, const int32_t* sidedefs, int32_t count,
                     const int32_t* owners);
// The lowest-indexed linedef sharing a point with the segment (crossings at a bounding
// box corner excluded; parallel linedefs only when `collinear` and they overlap along
// the same line by more than a point), or -1.
int32_t LinedefIntersectingSegment(const MAP& map, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
                                   bool collinear);
// Whether one linedef, not parallel to the segment, shares a point with it as
// LinedefIntersectingSegment judges; `along` (when given) gets where on the segment, 0 at
// its first end and 1 at its second.
bool LinedefCrossesSegment(const MAP& map, int32_t linedef, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
                           double* along);
// Rounds the point to the grid (sizes taken in 1..32768); the result lies in the
// 16-bit range.
void Snap(int32_t& x, int32_t& y, int32_t gridx, int32_t gridy, int32_t offsetx, int32_t offsety);

// ---------------------------------------------------------------------------------
// Creation. Each returns the new index; a full array refuses and changes nothing.

// Zero-filled vertex at (x, y), coordinates clamped to 16 bits; -1 when full.
int32_t AddVertex(MAP& map, int32_t x, int32_t y);
// Zero-filled thing at (x, y); -1 when full.
int32_t AddThing(MAP& map, int32_t x, int32_t y);
// Zero-filled linedef a->b without sidedefs; -1 when full or a vertex does not exist.
int32_t AddLinedef(MAP& map, int32_t a, int32_t b);
// Zero-filled sector; -1 when full.
int32_t AddSector(MAP& map);
// Zero-filled sidedef of `sector` with "-" in all three slots; 0xFFFF when 65535 exist.
int32_t AddSidedef(MAP& map, int32_t sector);
// Zero-fills sectors[index], then takes "tceiling", "tfloor", "hceiling", "hfloor" and
// "brightness" from config's "defaultsector" (missing: zero). Out-of-range index: no-op.
void ApplySectorDefaults(SECTOR* sectors, const CONFIG* config, int32_t index);

// ---------------------------------------------------------------------------------
// Linedefs and sidedefs.

// Sets side 0 (front) or 1 (back), then two-sided without impassable when `sidedef`
// is not 0xFFFF and the back sidedef exists, else impassable without two-sided.
void SetLinedefSidedef(MAP& map, int32_t linedef, uint16_t sidedef, int side);
// Swaps the vertices and the sidedefs; flags unchanged.
void FlipLinedef(MAP& map, int32_t linedef);
void FlipSelectedLinedefs(MAP& map, const SELECTION_LIST& linedefs);
// Swaps front and back sidedef indices only.
void ExchangeSelectedSidedefs(MAP& map, const SELECTION_LIST& linedefs);
// Copies the whole sidedef record, sector included.
void CopySidedefProperties(SIDEDEF* sidedefs, int32_t from, int32_t to);
// Ends the linedef at `vertex`; a new linedef from `vertex` to the old second vertex
// copies flags, special, tag, editor flags and selected mark and gets copies of the
// valid sidedefs on the same sides. The new index, or -1 (map unchanged) when the
// records do not fit or an index is invalid.
int32_t SplitLinedef(MAP& map, int32_t linedef, int32_t vertex);
// Splits at the vertex exactly at (x, y), adding one when there is none. -1 (map
// unchanged) when the point is an end of the linedef or the records do not fit.
int32_t SplitLinedefAtPoint(MAP& map, int32_t linedef, int32_t x, int32_t y);
// SplitLinedefAtPoint at the midpoint (integer halves truncating towards zero).
int32_t BisectLinedef(MAP& map, int32_t linedef);
// Bisects every listed linedef, then appends every new half to the list. Nothing is
// done when the arrays might not hold every new record (one vertex per linedef).
void BisectSelectedLinedefs(MAP& map, SELECTION_LIST& linedefs);
// Detaches (SetLinedefSidedef) and deletes an existing back sidedef.
void MakeLineSingleSided(MAP& map, int32_t linedef);
// Lowest-indexed linedef from a to b, or -1.
int32_t FindLinedefBetweenVerticesDirected(const MAP& map, int32_t a, int32_t b);
// The directed search a->b, then b->a.
int32_t FindLinedefBetweenVertices(const MAP& map, int32_t a, int32_t b);
// Lowest-indexed vertex exactly at (x, y), or -1.
int32_t GetVertexFromPosition(const MAP& map, int32_t x, int32_t y);

// ---------------------------------------------------------------------------------
// Deletion. Each renumbers the records behind the deleted one and every reference to
// them; false (map unchanged) for an index out of range.

bool DeleteThing(MAP& map, int32_t thing);
// Sidedef sector indices above the sector drop by one; those naming it stay as they
// are (callers reassign or delete them first).
bool DeleteSector(MAP& map, int32_t sector);
// Linedef references to it become 0xFFFF, valid ones above it drop by one; linedef
// flags untouched.
bool DeleteSidedef(MAP& map, int32_t sidedef);
// Deletes the front sidedef, then the back one, then the linedef.
bool DeleteLinedef(MAP& map, int32_t linedef);
// Deletes every linedef using the vertex (with its sidedefs, never a sector), then
// the vertex.
bool DeleteVertex(MAP& map, int32_t vertex);
// Deletes every vertex no linedef uses whose editor flags hold every bit of `mask`
// (0: every unused vertex); the number deleted. Remaining vertices keep their order.
int32_t RemoveUnusedVertices(MAP& map, uint8_t mask);
// A kind 1 lookup table to give DeleteOrphanedVertices after an operation.
LDLOOKUP InitOrphanVertexCheck(const MAP& map);
// Deletes every vertex that had a linedef when `table` was built and has none now,
// then empties the table. The number deleted.
int32_t DeleteOrphanedVertices(MAP& map, LDLOOKUP& table);
// Deletes linedefs whose ends are one vertex, and stitches the first vertex into the
// second where two distinct vertices coincide.
void DeleteZeroLengthLinedefs(MAP& map);
// Moves every linedef end at a listed vertex to `target`, deleting linedefs that would
// join the target to itself; a moved linedef that would duplicate an existing one
// survives and takes over the existing one's outer side (MergeDuplicateLinedefSides,
// judged by which side of it the moved end stood), and the existing one is deleted;
// sectors left without sides are deleted. Selects the target when a listed vertex was
// selected; with `deleteVertices` deletes the listed vertices. The target itself in
// the list is ignored.
void StitchMultipleVertices(MAP& map, const int32_t* vertices, int32_t count, int32_t target,
                            bool deleteVertices);
// When `survivor` has come to join the same two vertices as `duplicate`, makes it the
// one linedef between them: on each side it keeps the sidedef of whichever of the two
// faced away from the other, with that sidedef's editor marks; the sidedefs that faced
// each other (the area between them, now gone) are handed to `duplicate`, which the
// caller deletes. So a line between two sectors comes out two-sided between them and
// one between a sector and nothing single-sided, sidedef in front. `survivorSide` is the
// side of `duplicate` (0 front, 1 back) on which the survivor lay before they met, or
// -1 when that is not known: then the two facing sides are those that name the same
// sector; when that is ambiguous too, the survivor keeps its own sides, marked for
// re-sectoring. False when the two had sidedefs but the survivor is left with none
// (nothing lay on either side): the caller deletes it too.
bool MergeDuplicateLinedefSides(MAP& map, int32_t survivor, int32_t duplicate, int survivorSide);
// Deletes every sector listed that no sidedef names any more (a merge of vertices can
// close an area to nothing); the list is sorted and deduplicated on the way.
void DeleteEmptiedSectors(MAP& map, std::vector<int32_t>& sectors);
// StitchMultipleVertices for one vertex, deleting it.
void StitchVertices(MAP& map, int32_t vertex, int32_t target);
// StitchMultipleVertices for one vertex, keeping it.
void ReplaceVertexReferences(MAP& map, int32_t vertex, int32_t target);

// ---------------------------------------------------------------------------------
// Lookup tables and marks.

// One list (capacity 8) per current vertex from the linedefs in index order, skipping
// LEF_NOLOOKUP; kind 0: joined vertices, kind 1: touching linedefs (first vertex's list
// first). Valid until vertices are added or deleted.
LDLOOKUP BuildLDLookupTable(const MAP& map, int kind);
// Frees the table's lists; the table becomes empty.
void DestroyLDLookupTable(const MAP& map, LDLOOKUP& table);
// An independent copy of the table.
LDLOOKUP DeepCopyLDLookupTable(const MAP& map, const LDLOOKUP& table);
// Clears the mask bits on every linedef / vertex.
void ClearLineFlags(MAP& map, uint32_t mask);
void ClearVertexFlags(MAP& map, uint8_t mask);
void ClearChangingFlag(MAP& map);
void ClearLinedefsLabelFlag(MAP& map);
void ClearRSFlag(MAP& map);
void ClearNewLoopFlags(MAP& map);
void ClearLoopFlags(MAP& map);
void ClearEnclosureFlags(MAP& map);
void ClearLoopAndEnclosureFlags(MAP& map);
// Changing, moved, loop, enclosure and RS bits of every linedef, VEF_DRAGGING of every
// vertex.
void ClearDraggingFlags(MAP& map);

// ---------------------------------------------------------------------------------
// Record predicates.

// Both ends are one vertex, or both ends have the same coordinates.
bool LineIsZeroLength(const MAP& map, int32_t linedef);
// Ceiling below floor.
bool SectorHasNegativeHeight(const MAP& map, int32_t sector);
// The wad fields (first 26 bytes) of the two sectors are identical.
bool SectorsEqual(const MAP& map, int32_t a, int32_t b);

// ---------------------------------------------------------------------------------
// Whole-map summaries.

// Bounding box of all vertices and things; all zero when there are none.
void GetMapRect(const MAP& map, MAPRECT& rect);
// The same over the listed vertices and things of the set; all zero when both are empty.
void GetSelectionRect(const MAP& map, const SELECTION_SET& selection, MAPRECT& rect);
// One above the used tag at the first gap (or the largest) in the sorted list of
// sector and linedef tags taken as unsigned 16-bit; 0 for a map without sectors and
// linedefs. An answer that would not fit a signed tag (32768 and above) is replaced
// by the smallest free tag in 1..32767 (0 when every one is used).
int32_t NextUnusedTag(const MAP& map);
// Over the sidedef sectors of the selected linedefs that are not selected themselves;
// false (outputs untouched) when there is none.
bool GetAdjacentSectorHeightRange(const MAP& map, int32_t& highestCeiling, int32_t& lowestCeiling,
                                  int32_t& highestFloor, int32_t& lowestFloor);
// A new section with one atom per distinct wall texture name accepted by
// IsBonaFideTexture; null when there is none.
ConfigPtr CreateUsedTexturesConfig(const MAP& map);
// The same for every sector's flats, unfiltered; null for a map without sectors.
ConfigPtr CreateUsedFlatsConfig(const MAP& map);
// Which wall slots the linedef needs (TEX_* bits); skyFlat empty means no sky.
int RequiredTextures(const MAP& map, int32_t linedef, std::string_view skyFlat);
// AND of RequiredTextures over the list; 0 for an empty list.
int CheckTextureFlags(const MAP& map, const SELECTION_LIST& linedefs, std::string_view skyFlat);
// Zeroes the field, then copies at most 8 characters (wide names go to Windows-1252).
void FillTexNameBufferW(char field[8], std::u16string_view name);
void FillTexNameBufferA(char field[8], std::string_view name);

}  // namespace tessaly
