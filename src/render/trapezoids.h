// Seidel's trapezoidal decomposition of a clean planar segment set (planarsegments.h):
// the plane cut into trapezoids by the segments and by horizontal lines through their
// ends, with the query structure that locates a point.
//
// Design notes.
// - Points are ordered by y, then by x. Under this order no two points share a
//   "height", so a horizontal line through a point reaches left and right until the
//   first segment on each side, and every trapezoid has a top point and a bottom point
//   (or is unbounded there). A trapezoid whose top and bottom share their y is empty
//   in area; it exists only in the bookkeeping.
// - Horizontal segments are not inserted: they separate nothing a horizontal line
//   through their ends does not already separate.
// - Segments are inserted in the order given (not shuffled), each from its upper end
//   down. The ends are located with the other end as the direction, so a point shared
//   by many segments is found on the correct side of each.
// - Each trapezoid keeps up to four neighbours: the ones above and below that share its
//   left segment and the ones that share its right segment (a missing segment, the
//   unbounded side, counts as shared).
// - The query structure is a directed acyclic graph: y-nodes test a point against a
//   point (below, above), x-nodes against a segment (smaller-x side, larger-x side),
//   leaves name a trapezoid. A leaf becomes an inner node in place when its trapezoid
//   is cut, so every parent sees the change.
// - Every walk is bounded by the structure's size and every step is checked: a map that
//   breaks an assumption gives a failure value, never a loop or an assertion.
#pragma once

#include <cstdint>
#include <vector>

#include "render/planarsegments.h"

namespace tessaly {

struct TRAPEZOID {
  int32_t top = -1, bottom = -1;  // points; -1: unbounded
  int32_t left = -1, right = -1;  // decomposition segments on the smaller-x and larger-x side; -1: none
  int32_t upperLeft = -1, upperRight = -1, lowerLeft = -1, lowerRight = -1;
  int32_t node = -1;  // its leaf in the query structure
  bool alive = true;  // false once cut
};

// A segment as inserted: its upper and lower end (by y, then x) and the piece of the
// planar set it stands for.
struct DECOMPSEGMENT {
  int32_t upper = -1, lower = -1;
  int32_t piece = -1;  // index into PLANARSET::segments
};

enum : uint8_t { QNODE_Y = 0, QNODE_X = 1, QNODE_LEAF = 2 };

struct QUERYNODE {
  uint8_t kind = QNODE_LEAF;
  int32_t item = -1;            // point (y-node), decomposition segment (x-node), trapezoid (leaf)
  int32_t child[2] = {-1, -1};  // y-node: below, above; x-node: smaller-x side, larger-x side
};

struct TRAPEZOIDMAP {
  std::vector<PLANARPOINT> points;  // the planar set's points
  std::vector<DECOMPSEGMENT> segments;
  std::vector<TRAPEZOID> trapezoids;
  std::vector<QUERYNODE> nodes;
  int32_t root = 0;
};

enum class DecompositionResult : uint8_t {
  Ok,
  Inconsistent,  // a located trapezoid does not contain the point, a walk left the structure
  TooLarge,      // the query structure would pass the node limit, or locating the ends
                 // would take more than 64 steps per node allowed
};

// Decomposes the non-horizontal segments of the set into `out`. With a result other
// than Ok the contents of `out` are unusable.
[[nodiscard]] DecompositionResult SeidelDecompose(const PLANARSET& set, int64_t nodeLimit, TRAPEZOIDMAP& out);

// True when p comes before q in the order of the decomposition (y, then x).
inline bool PointBelow(const PLANARPOINT& p, const PLANARPOINT& q) {
  return p.y < q.y || (p.y == q.y && p.x < q.x);
}

// The trapezoid holding the point, or -1 when the walk fails. A point equal to a point of
// the structure is taken a little way towards `direction` (SeidelGetTrapezoidForVertex:
// a little way up). Points lying on a segment must be one of its ends.
int32_t SeidelGetTrapezoidForVertexDirected(const TRAPEZOIDMAP& map, PLANARPOINT point,
                                            PLANARPOINT direction);
int32_t SeidelGetTrapezoidForVertex(const TRAPEZOIDMAP& map, PLANARPOINT point);

}  // namespace tessaly
