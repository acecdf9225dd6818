/*
 * Builds a drawable model of a map and picks from it the surfaces one view needs.
 * GenerateMapSurfaces makes the wall quads first, because RunPass asks which walls have something
 * to draw when it sends them down the tree. RunPass appends trapezoids and tree nodes to the
 * shared model, once for the whole map or once per sector, and the flats, the loose walls, the
 * bounding box and the report follow from the finished result. CollectMapSurfaces then walks each
 * tree, using frame stamps to hand a surface out once, and returns pointers into the model, which
 * must outlive them unchanged.
 */
#include "render/model3d.h"

#include <algorithm>
#include <cmath>

#include "render/texture.h"
#include "wad/texture_names.h"

namespace tessaly {

namespace {

// A missing sidedef and a sector number out of range both give -1, so callers need to test only
// for a negative value before indexing.
int32_t SideSectorIndex(const MAP& map, uint16_t sidedef) {
  if (!SidedefExists(map, sidedef)) return -1;
  const int32_t s = map.sidedefs[sidedef].sector;
  return s >= 0 && s < map.iSectors ? s : -1;
}

bool HasSurface(const WALL3D& wall) {
  for (const SURFACE3D& s : wall.surfaces)
    if (s.flags & SURFACE_DRAW) return true;
  return false;
}

// For failures only: Ok would come out as Inconsistent.
ModelFailure FromDecomposition(DecompositionResult r) {
  return r == DecompositionResult::TooLarge ? ModelFailure::QueryTooLarge : ModelFailure::Inconsistent;
}

// One decomposition pass over the inputs: cleaning, the trapezoids, the tree (appended to
// the model's), and the walls of linedefs the decomposition does not hold sent down it.
// On failure the model is as it was.
ModelFailure RunPass(const MAP& map, std::span<const PLANARINPUT> inputs, const MODELSETTINGS& settings,
                     MAPSURFACES& model, std::vector<LEFTOUTLINEDEF>& leftOut) {
  // The caps grow with the input and are computed in 64 bits. With the default settings 100
  // linedefs allow 1,150,976 cleaning tests, 10,496 query nodes and 2,624 tree nodes.
  const int64_t n = int64_t(inputs.size());
  PLANARSET set;
  if (!CleanSegments(inputs, settings.cleaningTestsPerLinedef * n + settings.cleaningTestsBase, set))
    return ModelFailure::CleaningTooLarge;
  TRAPEZOIDMAP decomposition;
  const DecompositionResult d =
      SeidelDecompose(set, settings.queryNodesPerLinedef * n + settings.queryNodesBase, decomposition);
  if (d != DecompositionResult::Ok) return FromDecomposition(d);

  // The branch builder appends to vectors that may already hold other sectors' results, so the old
  // sizes are kept to cut a failed attempt back off. The root is recorded only after success, so
  // no root can point at a removed node.
  const size_t nodesBefore = model.bsp.nodes.size(), shapesBefore = model.trapezoids.size();
  int32_t root = -1;
  const PartitionResult p =
      SeidelMakeBSPBranch(decomposition, set, settings.treeNodesPerLinedef * n + settings.treeNodesBase,
                          model.bsp, model.trapezoids, root);
  if (p != PartitionResult::Ok) {
    model.bsp.nodes.resize(nodesBefore);
    model.trapezoids.resize(shapesBefore);
    return ModelFailure::TreeTooLarge;
  }
  if (root < 0) return ModelFailure::None;
  model.bsp.roots.push_back(root);

  // Linedefs with a stretch the decomposition does not hold: horizontal ones, those left
  // out and those partly lying on another linedef's piece.
  std::vector<int32_t> route;
  for (const PLANARSEGMENT& s : set.segments)
    if (set.points[size_t(s.a)].y == set.points[size_t(s.b)].y) route.push_back(s.linedef);
  for (const LEFTOUTLINEDEF& l : set.leftOut) route.push_back(l.linedef);
  route.insert(route.end(), set.partlyCovered.begin(), set.partlyCovered.end());
  // A linedef can be here several times, cut into pieces or present in more than one list; it must
  // go down the tree once.
  std::sort(route.begin(), route.end());
  route.erase(std::unique(route.begin(), route.end()), route.end());
  std::vector<int32_t> walls;
  for (int32_t l : route) {
    walls.clear();
    // Linedef 7 owns walls 14 and 15. Both sides are sent even in a single sector's pass, so a
    // wall may end up in several trees; EmitWall sorts that out when drawing.
    for (int32_t w : {2 * l, 2 * l + 1})
      if (HasSurface(model.walls[size_t(w)])) walls.push_back(w);
    if (walls.empty()) continue;
    const LINEDEF& line = map.linedefs[l];
    const VERTEX &a = map.vertices[line.v1], &b = map.vertices[line.v2];
    AddHorizLDSegmentToBSPTree(model.bsp, root, a.x, a.y, b.x, b.y, walls);
  }
  leftOut.insert(leftOut.end(), set.leftOut.begin(), set.leftOut.end());
  return ModelFailure::None;
}

SURFACE3D FlatSurface(const TRAPEZOIDSHAPE& t, float z, int32_t texture, const MODELTEXTURES& textures,
                      bool ceiling) {
  SURFACE3D s;
  s.texture = texture;
  s.flags = SURFACE_DRAW;
  const float top = float(t.top), bottom = float(t.bottom);
  const SURFACEVERTEX lt{float(t.leftTop), top, z, 0, 0}, lb{float(t.leftBottom), bottom, z, 0, 0};
  const SURFACEVERTEX rb{float(t.rightBottom), bottom, z, 0, 0}, rt{float(t.rightTop), top, z, 0, 0};
  // Counter-clockwise from the side it is seen from: floors from above, ceilings from below.
  s.vertices =
      ceiling ? std::array<SURFACEVERTEX, 4>{lt, rt, rb, lb} : std::array<SURFACEVERTEX, 4>{lt, lb, rb, rt};
  // Texture coordinates come from map coordinates, not from the trapezoid's corner, so the picture
  // runs on unbroken across neighbouring trapezoids. At x = 96 a 64 wide flat has u = 1.5. Without
  // a texture the quad is still drawn, with u and v left at 0.
  if (texture >= 0) {
    const TEXTURESIZE size = textures.list[size_t(texture)].size;
    for (SURFACEVERTEX& v : s.vertices) {
      v.u = float(double(v.x) / size.width);
      v.v = float(-double(v.y) / size.height);
    }
  }
  return s;
}

void Extend(MODELBOX& box, float x, float y, float z) {
  // The first point replaces the zero bounds; merging with them would pull the map origin into
  // every box.
  if (box.empty) {
    box = {x, y, z, x, y, z, false};
    return;
  }
  box.minX = std::min(box.minX, x);
  box.minY = std::min(box.minY, y);
  box.minZ = std::min(box.minZ, z);
  box.maxX = std::max(box.maxX, x);
  box.maxY = std::max(box.maxY, y);
  box.maxZ = std::max(box.maxZ, z);
}

// The stamp marks the wall as a whole, so its slots go out together or not at all. Indexing the
// stamps by w relies on CollectMapSurfaces having sized them to the model's walls.
void EmitWall(const MAPSURFACES& model, int32_t w, MODELWALK& walk, std::vector<const SURFACE3D*>& out) {
  if (w < 0 || size_t(w) >= model.walls.size() || walk.wallStamp[size_t(w)] == walk.frame) return;
  walk.wallStamp[size_t(w)] = walk.frame;
  const WALL3D& wall = model.walls[size_t(w)];
  for (int slot : {WALL_LOWER, WALL_MIDDLE, WALL_UPPER})
    if (wall.surfaces[size_t(slot)].flags & SURFACE_DRAW) out.push_back(&wall.surfaces[size_t(slot)]);
}

// False when the segment lies wholly outside one edge of the convex polygon.
bool SegmentMayMeet(const CLIPPOLYGON& view, double x1, double y1, double x2, double y2) {
  // The sign of the area tells the winding, and multiplying by it makes the inside positive for
  // either order. The test is conservative: for the square 0..10, the segment (-5, 8) to (2, 15)
  // misses the corner but passes, since no single edge has both ends outside. Touching an edge
  // also passes.
  const auto& v = view.vertices;
  const size_t m = v.size();
  double area = 0;
  for (size_t i = 0; i < m; ++i) area += v[i].x * v[(i + 1) % m].y - v[(i + 1) % m].x * v[i].y;
  const double orientation = area < 0 ? -1 : 1;
  for (size_t i = 0; i < m; ++i) {
    const auto &a = v[i], &b = v[(i + 1) % m];
    const double s1 = orientation * ((b.x - a.x) * (y1 - a.y) - (b.y - a.y) * (x1 - a.x));
    const double s2 = orientation * ((b.x - a.x) * (y2 - a.y) - (b.y - a.y) * (x2 - a.x));
    if (s1 < 0 && s2 < 0) return false;
  }
  return true;
}

}  // namespace

MAPSURFACES GenerateMapSurfaces(const MAP& map, const MODELSETTINGS& settings) {
  MAPSURFACES model;
  const int32_t lines = std::max(0, map.iLinedefs);
  model.walls.resize(size_t(lines) * 2);
  for (int32_t l = 0; l < lines; ++l)
    AddSurfacesForLinedef(map, l, settings.skyFlat, model.textures, settings.textureSize,
                          model.walls[size_t(2 * l)], model.walls[size_t(2 * l + 1)]);

  std::vector<PLANARINPUT> inputs;
  std::vector<LEFTOUTLINEDEF> leftOut;
  inputs.reserve(size_t(lines));
  for (int32_t l = 0; l < lines; ++l) {
    const LINEDEF& line = map.linedefs[l];
    // Leaving these out here also protects RunPass, which looks up the vertices of its input
    // linedefs without a check.
    if (line.v1 >= map.iVertices || line.v2 >= map.iVertices) {
      leftOut.push_back({l, LeftOutReason::MissingVertex, -1});
      continue;
    }
    const VERTEX &a = map.vertices[line.v1], &b = map.vertices[line.v2];
    inputs.push_back({l, a.x, a.y, b.x, b.y, {SideSectorIndex(map, line.s1), SideSectorIndex(map, line.s2)}});
  }

  bool done = false;
  if (settings.wholeMapPass) {
    // A failed pass leaves the trees and trapezoids empty again, so the sector passes below start
    // from a clean model.
    model.report.wholeMap = RunPass(map, inputs, settings, model, leftOut);
    done = model.report.wholeMap == ModelFailure::None;
  }
  if (!done) {
    model.report.sectorBySector = true;
    std::vector<std::vector<PLANARINPUT>> bySector(size_t(std::max(0, map.iSectors)));
    for (const PLANARINPUT& in : inputs) {
      for (int side = 0; side < 2; ++side) {
        const int32_t s = in.sector[side];
        // A linedef with sector 4 on both sides is entered once, as {4, 4}. One between sectors 3
        // and 5 is entered twice, as {3, -1} for sector 3 and {-1, 5} for sector 5, so each pass
        // sees only its own sector.
        if (s < 0 || (side == 1 && in.sector[0] == s)) continue;
        PLANARINPUT own = in;
        own.sector[0] = in.sector[0] == s ? s : -1;
        own.sector[1] = in.sector[1] == s ? s : -1;
        bySector[size_t(s)].push_back(own);
      }
    }
    std::vector<LEFTOUTLINEDEF> passLeftOut;
    for (size_t s = 0; s < bySector.size(); ++s) {
      // A sector that no linedef faces is skipped and not reported as flatless.
      if (bySector[s].empty()) continue;
      if (RunPass(map, bySector[s], settings, model, passLeftOut) != ModelFailure::None)
        model.report.flatlessSectors.push_back(static_cast<int32_t>(s));
    }
    leftOut.insert(leftOut.end(), passLeftOut.begin(), passLeftOut.end());
  }
  // Two sectors' passes can leave out the same linedef; sorting puts the entries side by side so
  // that one remains.
  std::sort(leftOut.begin(), leftOut.end(),
            [](const LEFTOUTLINEDEF& a, const LEFTOUTLINEDEF& b) { return a.linedef < b.linedef; });
  leftOut.erase(
      std::unique(leftOut.begin(), leftOut.end(),
                  [](const LEFTOUTLINEDEF& a, const LEFTOUTLINEDEF& b) { return a.linedef == b.linedef; }),
      leftOut.end());
  model.report.leftOut = std::move(leftOut);

  // Walls with something to draw that no leaf lists.
  std::vector<char> placed(model.walls.size(), 0);
  for (const BSP2DNODE& n : model.bsp.nodes)
    for (int32_t w : n.walls)
      if (w >= 0 && size_t(w) < placed.size()) placed[size_t(w)] = 1;
  // This has to wait for the last pass, as a node of any tree may hold the wall.
  for (size_t w = 0; w < model.walls.size(); ++w)
    if (!placed[w] && HasSurface(model.walls[w])) model.looseWalls.push_back(static_cast<int32_t>(w));

  // Floors and ceilings of the trapezoids with a height, for sectors with floor < ceiling.
  model.flats.resize(model.trapezoids.size());
  for (size_t t = 0; t < model.trapezoids.size(); ++t) {
    const TRAPEZOIDSHAPE& shape = model.trapezoids[t];
    if (!shape.bounded || shape.sector < 0 || shape.sector >= map.iSectors) continue;
    const SECTOR& sector = map.sectors[shape.sector];
    // Equal heights, as in a closed door, give no flats either.
    if (sector.hfloor >= sector.hceiling) continue;
    const int32_t floorTexture =
        ModelTexture(model.textures, settings.textureSize, NameField(sector.tfloor), TEXTURE_FLAT);
    const int32_t ceilingTexture =
        ModelTexture(model.textures, settings.textureSize, NameField(sector.tceiling), TEXTURE_FLAT);
    model.flats[t].floor = FlatSurface(shape, float(sector.hfloor), floorTexture, model.textures, false);
    model.flats[t].ceiling = FlatSurface(shape, float(sector.hceiling), ceilingTexture, model.textures, true);
  }

  for (const WALL3D& wall : model.walls)
    for (const SURFACE3D& s : wall.surfaces)
      if (s.flags & SURFACE_DRAW)
        for (const SURFACEVERTEX& v : s.vertices) Extend(model.box, v.x, v.y, v.z);
  for (const FLAT3D& flat : model.flats)
    for (const SURFACE3D* s : {&flat.floor, &flat.ceiling})
      if (s->flags & SURFACE_DRAW)
        for (const SURFACEVERTEX& v : s->vertices) Extend(model.box, v.x, v.y, v.z);

  model.report.trapezoids = static_cast<int32_t>(model.trapezoids.size());
  model.report.nodes = static_cast<int32_t>(model.bsp.nodes.size());
  // The trees are walked one after another, so the depth is that of the deepest, not a sum.
  for (int32_t root : model.bsp.roots)
    model.report.depth = std::max(model.report.depth, BSPDepth(model.bsp, root));
  model.report.looseWalls = static_cast<int32_t>(model.looseWalls.size());
  return model;
}

void CollectMapSurfaces(const MAPSURFACES& model, const CLIPPOLYGON& view, MODELWALK& walk,
                        std::vector<const SURFACE3D*>& out) {
  // Advancing the frame number makes all old stamps stale without clearing them. They are cleared
  // when the model's counts differ or the counter wraps to 0, which would otherwise match
  // untouched entries; restarting at 1 keeps 0 free for "not handed out".
  if (walk.wallStamp.size() != model.walls.size() || walk.flatStamp.size() != model.flats.size() ||
      ++walk.frame == 0) {
    walk.wallStamp.assign(model.walls.size(), 0);
    walk.flatStamp.assign(model.flats.size(), 0);
    walk.frame = 1;
  }
  if (view.vertices.size() < 3) return;
  for (int32_t root : model.bsp.roots) {
    walk.visited.clear();
    WalkBSP(model.bsp, root, view, walk.walk, walk.visited);
    for (int32_t node : walk.visited) {
      const BSP2DNODE& n = model.bsp.nodes[size_t(node)];
      for (int32_t w : n.walls) EmitWall(model, w, walk, out);
      const int32_t t = n.trapezoid;
      // Several leaves can name the same trapezoid, and the stamp lets only the first of them emit
      // its flats.
      if (t < 0 || size_t(t) >= model.flats.size() || walk.flatStamp[size_t(t)] == walk.frame) continue;
      walk.flatStamp[size_t(t)] = walk.frame;
      const FLAT3D& flat = model.flats[size_t(t)];
      if (flat.floor.flags & SURFACE_DRAW) out.push_back(&flat.floor);
      if (flat.ceiling.flags & SURFACE_DRAW) out.push_back(&flat.ceiling);
    }
  }
  for (int32_t w : model.looseWalls) {
    const WALL3D& wall = model.walls[size_t(w)];
    for (const SURFACE3D& s : wall.surfaces) {
      if (!(s.flags & SURFACE_DRAW)) continue;
      // The first drawable surface answers for the whole wall: its vertices 0 and 1 are tested in
      // plan, and EmitWall then adds all the drawable slots, so the loop ends after one test.
      if (SegmentMayMeet(view, s.vertices[0].x, s.vertices[0].y, s.vertices[1].x, s.vertices[1].y))
        EmitWall(model, w, walk, out);
      break;
    }
  }
}

DEPTHRANGE IsometricDepthRange(const MODELBOX& box, double eyeX, double eyeY) {
  if (box.empty) return {};
  // Distance along the view direction of p after the quarter turn (x, y) -> (-y, x).
  const double k = 1.0 / std::sqrt(3.0);
  // The distance is linear in x, y and z, so its extremes lie at the box's eight corners. With the
  // eye at the origin, a box reaching only from z = 0 to 128 gives about -73.9 to 0, returned as
  // -74.9 to 1. A negative near distance is valid in an orthographic projection.
  double lo = 0, hi = 0;
  bool first = true;
  for (double x : {double(box.minX), double(box.maxX)})
    for (double y : {double(box.minY), double(box.maxY)})
      for (double z : {double(box.minZ), double(box.maxZ)}) {
        const double d = (y - x + eyeX + eyeY - z) * k;
        lo = first ? d : std::min(lo, d);
        hi = first ? d : std::max(hi, d);
        first = false;
      }
  return {lo - 1, hi + 1};
}

}  // namespace tessaly
