// The isometric model of a map (the model half of `renderer3d`): every wall the game
// would draw and every sector's floor and ceiling as textured quads, with the partition
// tree that finds the ones a view can show. Pure data: no window system, no GL; a sink
// draws the surfaces it is handed.
//
// Design notes.
// - Built once from the map's records when the view is entered; it keeps no reference to
//   the map and does not follow later edits. It owns its texture table: a surface names
//   one of the model's textures, and the sink finds the picture for that name and kind.
// - Floors and ceilings come without triangulating sectors: the map's linedefs cut the
//   plane into trapezoids (trapezoids.h) and each trapezoid takes the sector of the side
//   of its left linedef that faces it. A sector gets flats only where floor < ceiling.
// - Whatever the map, building finishes and draws what it can. The decomposition works
//   on a cleaned copy of the linedefs (planarsegments.h); linedefs left out keep their
//   walls. When decomposing the whole map fails, each sector's own sides are decomposed
//   alone, and a sector that fails then too loses only its flats. Walls that no leaf
//   takes are kept apart and drawn whenever they are in view. The report says what was
//   left out and how big the result is.
// - The walk (CollectMapSurfaces) never changes the model: which walls and flats a frame
//   has already handed out is kept in the walk's own scratch.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "render/partition.h"
#include "render/planarsegments.h"
#include "render/surface3d.h"
#include "render/walls3d.h"
#include "wad/map.h"

namespace tessaly {

// A trapezoid's floor (seen from above) and ceiling (seen from below).
struct FLAT3D {
  SURFACE3D floor, ceiling;
};

struct MODELBOX {
  float minX = 0, minY = 0, minZ = 0, maxX = 0, maxY = 0, maxZ = 0;
  bool empty = true;
};

enum class ModelFailure : uint8_t {
  None,
  CleaningTooLarge,  // cleaning the linedefs would take more tests than its cap
  Inconsistent,      // the decomposition met something it could not place
  QueryTooLarge,     // the decomposition's query structure passed its cap
  TreeTooLarge,      // the partition tree passed its cap
};

struct MODELREPORT {
  std::vector<LEFTOUTLINEDEF> leftOut;         // out of the decomposition (their walls stay), by linedef
  std::vector<int32_t> flatlessSectors;        // sectors whose decomposition failed: no flats
  bool sectorBySector = false;                 // the sectors were decomposed one by one
  ModelFailure wholeMap = ModelFailure::None;  // why the whole-map pass failed
  int32_t trapezoids = 0, nodes = 0, depth = 0;
  int32_t looseWalls = 0;  // walls no leaf took
};

struct MODELSETTINGS {
  std::string skyFlat;            // the game's sky flat; empty: nothing is sky
  TextureSizeLookup textureSize;  // null: everything untextured
  bool wholeMapPass = true;       // false: decompose sector by sector from the start
  // Caps of one pass over n linedefs: the partition tree's nodes and the query structure's.
  int64_t treeNodesPerLinedef = 16, treeNodesBase = 1024;
  int64_t queryNodesPerLinedef = 64, queryNodesBase = 4096;
  int64_t cleaningTestsPerLinedef = 1024, cleaningTestsBase = 1 << 20;
};

struct MAPSURFACES {
  std::vector<WALL3D> walls;               // 2 × linedef count: wall 2l + s (s 0 front, 1 back)
  std::vector<TRAPEZOIDSHAPE> trapezoids;  // by trapezoid number
  std::vector<FLAT3D> flats;               // by trapezoid number
  MODELTEXTURES textures;
  BSPTREE bsp;
  std::vector<int32_t> looseWalls;
  MODELBOX box;
  MODELREPORT report;
};

// Builds the model of the map. Never fails: what could not be built is in the report.
MAPSURFACES GenerateMapSurfaces(const MAP& map, const MODELSETTINGS& settings);

// Scratch of the walk, kept between frames.
struct MODELWALK {
  BSPWALK walk;
  std::vector<int32_t> visited;
  std::vector<uint32_t> wallStamp, flatStamp;
  uint32_t frame = 0;
};

// Appends the surfaces to draw for the view region, in drawing order: for each leaf the
// region reaches (negative side first), its walls not yet handed out in this call (lower,
// middle, upper), then its floor and ceiling; then the loose walls in view. Each surface
// comes once per call, and only with SURFACE_DRAW set.
void CollectMapSurfaces(const MAPSURFACES& model, const CLIPPOLYGON& view, MODELWALK& walk,
                        std::vector<const SURFACE3D*>& out);

// The near and far distances an orthographic projection needs to keep the whole box in
// depth, for the isometric eye at (eyeX, eyeY, 0) looking along (-1, -1, -1) at the map
// turned a quarter turn about z; a unit of slack on both.
struct DEPTHRANGE {
  double nearDistance = -1, farDistance = 1;
};
DEPTHRANGE IsometricDepthRange(const MODELBOX& box, double eyeX, double eyeY);

}  // namespace tessaly
