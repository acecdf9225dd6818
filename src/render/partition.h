// The partition tree of the isometric model: the plane split by lines into leaves, each
// leaf holding the walls that bound it and the trapezoid whose floor and ceiling it
// shows; and the walk that visits the leaves a convex view region overlaps.
//
// Design notes.
// - The tree is made from the decomposition's query structure (trapezoids.h): a y-node
//   becomes a horizontal line, an x-node the line of its linedef, positive on the
//   linedef's front. Each node is reached with the band of heights its ancestors leave
//   open; a y-node at or beyond either edge of the band cuts nothing and is skipped.
//   The query structure is a graph with shared parts, so the conversion remembers what
//   it made for each (node, band) and shares it again: the tree is itself a graph whose
//   nodes are stored children first. The node count is capped; past the cap the
//   conversion fails cleanly.
// - A leaf lists the two walls facing into its trapezoid. Walls of linedefs that are not
//   in the decomposition (horizontal ones, and those cleaning left out) are sent down the
//   tree as segments afterwards and listed in every walled leaf they reach; a segment
//   lying on a node's line goes to both sides, so a wall on a y-node line reaches the
//   leaves above and below it.
// - Line constants and every product are doubles computed from integers (they reach
//   2^32 and stay exact); nothing is assumed about the tree that is not checked.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "render/planarsegments.h"
#include "render/trapezoids.h"

namespace tessaly {

// The line a·x + b·y + d = 0.
struct PLANE2D {
  double a = 0, b = 0, d = 0;
};

// a·x + b·y + d.
inline double SideOfPlane2D(const PLANE2D& line, double x, double y) {
  return line.a * x + line.b * y + line.d;
}
// The intersection of two lines; false for parallel lines, (x, y) then unchanged.
bool IntersectPlane2D(const PLANE2D& p, const PLANE2D& q, double& x, double& y);

struct BSP2DNODE {
  PLANE2D line;
  int32_t nonNegative = -1, negative = -1;  // children; -1 absent. A leaf has neither
  std::vector<int32_t> walls;               // wall records 2 × linedef + side (leaves only)
  int32_t trapezoid = -1;                   // trapezoid number whose flats it shows, -1 none
};

// A numbered trapezoid: bounded by linedefs on both sides.
struct TRAPEZOIDSHAPE {
  double top = 0, bottom = 0;                                         // y of its top and bottom
  double leftTop = 0, leftBottom = 0, rightTop = 0, rightBottom = 0;  // x of its corners
  int32_t leftLinedef = -1, rightLinedef = -1;
  int32_t sector = -1;   // of the left linedef's side facing it; -1 when that side has none
  bool bounded = false;  // has a top and a bottom point and a height
};

struct BSPTREE {
  std::vector<BSP2DNODE> nodes;  // children before parents
  std::vector<int32_t> roots;    // one tree per decomposition pass (absent trees not listed)
};

enum class PartitionResult : uint8_t { Ok, TooLarge };

// Converts the decomposition of `set` into a tree appended to `tree` (root in `root`, -1
// when nothing is left), numbering its walled trapezoids from shapes.size() on and
// appending their shapes. Fails with TooLarge, after appending part of a tree that
// nothing refers to, when the tree would pass `nodeLimit` nodes of its own.
[[nodiscard]] PartitionResult SeidelMakeBSPBranch(const TRAPEZOIDMAP& decomposition, const PLANARSET& set,
                                                  int64_t nodeLimit, BSPTREE& tree,
                                                  std::vector<TRAPEZOIDSHAPE>& shapes, int32_t& root);

// Longest path, in nodes, from the root to a leaf (0 for no tree).
int32_t BSPDepth(const BSPTREE& tree, int32_t root);

// Sends the segment down the tree from `root` and appends the walls to every walled leaf
// it reaches (a leaf already holding the last wall of the list gets none again). The
// leaves reached, none when it reaches no walled leaf.
int32_t AddHorizLDSegmentToBSPTree(BSPTREE& tree, int32_t root, double x1, double y1, double x2, double y2,
                                   std::span<const int32_t> walls);

// A convex region of the map plane, its vertices in order (either orientation).
struct CLIPPOLYGON {
  struct Vertex {
    double x = 0, y = 0;
  };
  std::vector<Vertex> vertices;
};

CLIPPOLYGON ClipPolygonFromRect(double left, double bottom, double right, double top);

// Scratch of the tree walk, kept between frames so a frame allocates nothing.
struct BSPWALK {
  struct Entry {
    int32_t node;
    bool content;  // emit the node's own walls and trapezoid (its children are done)
    uint32_t first, count;
  };
  std::vector<Entry> stack;
  std::vector<CLIPPOLYGON::Vertex> points;
  std::vector<double> values;
};

// Appends the nodes the region overlaps that list walls or a trapezoid, in drawing
// order: the negative child's subtree, then the non-negative child's, then the node
// itself. A region cut by a node's line goes in two convex pieces to the two sides; a
// piece whose child is absent is dropped. A node shared by several paths is listed once
// per path that reaches it.
void WalkBSP(const BSPTREE& tree, int32_t root, const CLIPPOLYGON& region, BSPWALK& walk,
             std::vector<int32_t>& visited);

}  // namespace tessaly
