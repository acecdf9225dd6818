// The map object grid and the nearest-object and sector queries built on it.
//
// Design notes.
// - A grid (MOG) is a uniform array of cells over the map's bounding box, each cell
//   listing vertex or linedef indices in the order they were added. Points outside
//   the box fall into the border cells, whose rectangles reach the ends of the 16-bit
//   range. A grid is built for one operation and is not kept in step with deletions.
// - Every grid query gives exactly the answer of the brute-force scan over the same
//   objects: the smallest integer (truncated) distance, and among equal distances the
//   lowest index. The shape of the grid therefore only affects speed. The search
//   grows rings of cells around the source until something is found (or the rings
//   cover the grid: -1), then keeps growing them while a ring could still hold an
//   object at a distance not above the best, looking only into cells that could.
// - A vertex grid also keeps each listed vertex's position beside its index
//   (vertexCells), with the box of each cell's vertices, so that the nearest-vertex
//   search reads small contiguous arrays, eight positions at a time, and skips cells
//   whose vertices all lie out of reach. The position is the one the vertex had when
//   added: a grid is stale after its vertices move, as after deletions. A grid keeps
//   the map revision it was built at (MOGIsCurrent); code that keeps a grid in step
//   with its own changes says so with MarkMOGCurrent. Cells are to
//   be filled through AddVertexToMOG and AddLinedefToMOG only; a grid without kept
//   positions (filled by other means) is read through the map.
// - Half-line functions take points in doubled coordinates (map units times two), so
//   that linedef midpoints are integers; their products are 64-bit.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/editing.h"
#include "foundation/general.h"
#include "wad/map.h"

namespace tessaly {

// Eight vertices of a vertex grid cell, indices with the positions they had when added.
struct MOGVERTEXBLOCK {
  int16_t x[8], y[8];
  int32_t index[8];
};

// The vertices of one vertex grid cell, eight to a block in the order added (the last
// block's entries past `count` unused), and the box of them (left > right while empty).
struct MOGVERTEXCELL {
  std::vector<MOGVERTEXBLOCK> blocks;
  int32_t count = 0;
  int16_t left = 32767, bottom = 32767, right = -32768, top = -32768;
};

struct MOG {
  int32_t cellWidth = 1, cellHeight = 1;  // map units per column / row, at least 1
  int32_t columns = 1, rows = 1;          // at least 1
  int16_t originX = 0, originY = 0;       // lower-left corner of cell (0, 0)
  std::vector<DYNAMICINTARRAY> cells;     // cell (c, r) is cells[c * rows + r]
  // Beside cells[i], the same vertices with their positions (vertex grids only).
  std::vector<MOGVERTEXCELL> vertexCells;
  uint64_t revision = 0;  // the map's revision when the grid was built or last marked current
};

using MogPtr = std::unique_ptr<MOG>;

// An object filter: true admits the object. `data` is the caller's, passed through.
using MOGPREDICATE = bool (*)(const MAP& map, int32_t index, const void* data);

// Distances written by the queries when nothing is found.
constexpr int32_t kNoVertexDistance = 2147483647;
constexpr int32_t kNoLinedefDistance = 1000000;

// Sector query results besides a sector index.
constexpr int32_t kHalfLineNoSidedef = -1;    // the accepted side has no sidedef (or no sector)
constexpr int32_t kHalfLineNoHit = -2;        // the half-line hits nothing
constexpr int32_t kHalfLineLabelledHit = -3;  // it hit a linedef already marked LEF_LABEL

// ---------------------------------------------------------------------------------
// Construction and upkeep.

// An empty grid shaped for `expectedCount` objects over the box of the map's vertices
// and things (and the origin). Over an empty map it has one cell.
MogPtr AllocateMapObjGrid(const MAP& map, int32_t expectedCount);
// Frees the grid; the pointer becomes empty.
void DestroyMapObjGrid(MogPtr& grid);
// True when the map has not changed through the engine since the grid was built or
// marked current: its cells and kept positions are the map's.
bool MOGIsCurrent(const MOG& grid, const MAP& map);
// Records that the grid matches the map as it is now (its owner kept it in step).
void MarkMOGCurrent(MOG& grid, const MAP& map);
// A grid for the vertex count holding every vertex in index order.
MogPtr CreateVertexMOG(const MAP& map);
// A grid sized from 16 sample vertices, holding every vertex that passes the predicate.
MogPtr CreateConditionedVertexMOG(const MAP& map, MOGPREDICATE predicate, const void* data);
// A grid for the linedef count holding every linedef in index order.
MogPtr CreateLinedefMOG(const MAP& map);
// Appends the vertex (with its position, for the nearest-vertex search) to the cell of its position.
void AddVertexToMOG(MOG& grid, const MAP& map, int32_t vertex);
// Appends the linedef to every cell its segment passes through, first vertex's first.
void AddLinedefToMOG(MOG& grid, const MAP& map, int32_t linedef);

// Cell of a coordinate: (x - origin) / cell size truncated, clamped into the grid.
int32_t GetMOGColFromAbscissa(const MOG& grid, int32_t x);
int32_t GetMOGRowFromOrdinate(const MOG& grid, int32_t y);
void GetMOGCellFromPoint(const MOG& grid, int32_t x, int32_t y, int32_t& column, int32_t& row);
// The cell's inclusive rectangle; border cells reach -32768 / 32767.
void GetMOGCellRect(const MOG& grid, int32_t column, int32_t row, MAPRECT& rect);
// Distance from the point to the cell rectangle (0 inside), truncated.
int32_t MOGCellDistFromPoint(const MOG& grid, int32_t column, int32_t row, int32_t x, int32_t y);
// Steps (column, row) to the next cell along the line from (x1, y1) towards (x2, y2)
// (both cells on an exact corner). False, cell unchanged, when the step would leave
// the grid or, unless halfLine, when the segment ends before the next boundary.
// `distance`, when given, receives the distance from (x1, y1) to the crossing.
bool GetNextLineSegmentMOGCell(const MOG& grid, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
                               int32_t& column, int32_t& row, double* distance, bool halfLine);
// The linedef's bounding rectangle.
void GetLinedefBounds(const MAP& map, int32_t linedef, MAPRECT& rect);

// ---------------------------------------------------------------------------------
// Nearest-object queries. Each returns an index or -1 and writes to `distance` (when
// given) the truncated distance found, or the listed value when nothing is found.
// An absent predicate admits every object. An absent grid scans every object.

// Vertices by distance from (x, y); nothing: 2147483647.
int32_t NearestConditionedVertex(const MAP& map, const MOG* grid, int32_t x, int32_t y, int32_t* distance,
                                 MOGPREDICATE predicate = nullptr, const void* data = nullptr);
int32_t NearestVertex(const MAP& map, const MOG* grid, int32_t x, int32_t y, int32_t* distance);
// Every vertex but `vertex`, measured from it; nothing: 2147483647.
int32_t NearestOtherVertex(const MAP& map, int32_t vertex, int32_t* distance);
// Vertices by DistanceToLinedef; the scan without a grid skips the linedef's own ends.
int32_t NearestConditionedVertexToLinedef(const MAP& map, const MOG* grid, int32_t linedef, int32_t* distance,
                                          MOGPREDICATE predicate = nullptr, const void* data = nullptr);
// Linedefs by distance_to_line; nothing: 1000000.
int32_t NearestConditionedLinedef(const MAP& map, const MOG* grid, int32_t x, int32_t y, int32_t* distance,
                                  MOGPREDICATE predicate = nullptr, const void* data = nullptr);
int32_t NearestLinedef(const MAP& map, const MOG* grid, int32_t x, int32_t y, int32_t* distance);
// Every linedef from a point in floating coordinates; nothing: 1000000.
int32_t NearestLinedefFloat(double x, double y, const MAP& map, int32_t* distance);
// Every thing; nothing: 2147483647.
int32_t NearestThing(const MAP& map, int32_t x, int32_t y, int32_t* distance);

// Predicates. The data of the "Attached" ones points at an int32_t index.
bool LinedefNoInvalidSD(const MAP& map, int32_t linedef, const void* data);  // lacks LEF_SIDES_PENDING
bool LinedefUnlabelled(const MAP& map, int32_t linedef, const void* data);   // lacks LEF_LABEL
bool LinedefNotAttachedToVertex(const MAP& map, int32_t linedef, const void* vertex);
bool VertexUnlabelled(const MAP& map, int32_t vertex, const void* data);  // lacks VEF_LABEL
bool VertexUnlabelledAndNotAttToLine(const MAP& map, int32_t vertex, const void* linedef);
bool VertexNotDragging(const MAP& map, int32_t vertex, const void* data);  // lacks VEF_DRAGGING
// VertexOnSegment of the editing unit with the data pointing at a SEGMENT.
bool VertexOnSegment(const MAP& map, int32_t vertex, const void* segment);

// ---------------------------------------------------------------------------------
// Sector queries.

// The sector containing the point: the side facing it of the nearest admitted linedef
// (exact distance, lowest index on a tie). -1 without linedefs, when that side has no
// sidedef, or when the sidedef's sector does not exist.
int32_t IntersectSector(int32_t x, int32_t y, const MAP& map, MOGPREDICATE predicate = nullptr,
                        const void* data = nullptr);
int32_t IntersectSectorFloat(double x, double y, const MAP& map, MOGPREDICATE predicate = nullptr,
                             const void* data = nullptr);
// A sector contains the thing's position (IntersectSector finds one).
bool ThingInLevel(const MAP& map, int32_t thing);

// Whether the half-line from P through Q (doubled coordinates) hits the linedef, ends
// included, origin excluded; the hit point in map units.
bool LinedefIntersectsHalfLine(const MAP& map, int32_t linedef, int64_t px, int64_t py, int64_t qx,
                               int64_t qy, double& hitX, double& hitY);
// The point lies within 0.005 of either end of the linedef in both x and y.
bool PointOnLineVertex(const MAP& map, int32_t linedef, double x, double y);
// The linedef the half-line from P through Q (doubled) hits first, or -1; a half-line
// through a vertex shared by two linedefs counts only one of them.
int32_t FindNearestLinedefOnHalfLine(const MAP& map, const MOG* grid, int64_t px, int64_t py, int64_t qx,
                                     int64_t qy);
// Origin (the doubled midpoint) and direction point of the half-line leaving the
// linedef's middle perpendicularly on `side` (0 front, 1 back).
void GetOrthHLPointsIn2Coords(const MAP& map, int32_t linedef, int side, int64_t& ox, int64_t& oy,
                              int64_t& qx, int64_t& qy);
// The sector the half-line from O through Q (doubled) finds, looking past linedefs
// whose side is marked for re-sectoring; >= 0 a sector, or kHalfLine* codes. Leaves
// LEF_LABEL on the linedefs it looked past (callers clear it). Ends on any map.
int32_t GetSectorByHalfLineMethod(MAP& map, const MOG& grid, int64_t ox, int64_t oy, int64_t qx, int64_t qy);
// GetSectorByHalfLineMethod on the half-line leaving the linedef's side, with a grid
// of its own; LEF_LABEL is clear on every linedef afterwards.
int32_t FindLineSideSector(MAP& map, int32_t linedef, int side);

}  // namespace tessaly
