// The linedefs of a map as a clean planar set of segments, the input the trapezoid
// decomposition can trust: segments that meet only at their ends.
//
// Design notes.
// - Real maps overlap, cross and touch themselves. Cleaning works on a private copy and
//   decides everything with exact 64-bit integer predicates on the 16-bit coordinates,
//   so its answer never depends on rounding:
//   - a segment without length is left out;
//   - of two segments that cross at a point inside both, the one given later stays out
//     (the input order is the linedef order, so the higher index);
//   - an end of a kept segment lying inside another kept segment splits that one there;
//   - of pieces lying on each other after the splits (A->B with B->A, runs of
//     collinear overlaps), the piece of the earliest segment stays. A side of the
//     kept piece that has no sector takes the sector of a dropped piece facing that
//     side, so two one-sided linedefs laid back to back still bound both sectors.
// - Points with equal coordinates are one point, whatever vertex records they came from.
// - Everything left out is reported; a segment that keeps at least one piece is in.
// - The pairs tested are found through a grid of cells, and their number is capped, so a
//   crafted set (thousands of long parallel segments sharing every cell) ends in a
//   failure instead of an endless pass.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace tessaly {

struct PLANARPOINT {
  int32_t x = 0, y = 0;
};

// One input segment: a linedef from its first vertex (x1, y1) to its second, with the
// sectors its front (right of the direction) and back face, -1 for none.
struct PLANARINPUT {
  int32_t linedef = -1;
  int32_t x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  int32_t sector[2] = {-1, -1};
};

// A piece of a kept segment, in the direction of its linedef: from point a to point b.
struct PLANARSEGMENT {
  int32_t a = 0, b = 0;
  int32_t linedef = -1;
  int32_t sector[2] = {-1, -1};  // front, back
};

enum class LeftOutReason : uint8_t {
  MissingVertex,  // a vertex reference outside the map (found by the caller)
  ZeroLength,
  Overlap,   // every piece lies on a piece of an earlier linedef
  Crossing,  // crosses an earlier kept linedef inside both
};

struct LEFTOUTLINEDEF {
  int32_t linedef = -1;
  LeftOutReason reason = LeftOutReason::ZeroLength;
  int32_t other = -1;  // the linedef it overlaps or crosses; -1 otherwise
};

struct PLANARSET {
  std::vector<PLANARPOINT> points;
  // Ordered by linedef position in the input, then along each linedef.
  std::vector<PLANARSEGMENT> segments;
  std::vector<LEFTOUTLINEDEF> leftOut;  // by linedef number
  // Input linedefs of which some stretch is covered only by another linedef's piece.
  std::vector<int32_t> partlyCovered;
};

// Cleans the segments, given in priority order (earlier ones win), into `out`. False, with
// `out` unusable, when it would take more than `testLimit` pair and point tests. Inputs
// with the same linedef number are not expected.
[[nodiscard]] bool CleanSegments(std::span<const PLANARINPUT> input, int64_t testLimit, PLANARSET& out);

// (b - a) x (c - a): positive when c lies to the left of a->b, negative to the right.
// Exact for coordinates up to 2^30.
inline int64_t Orient(int64_t ax, int64_t ay, int64_t bx, int64_t by, int64_t cx, int64_t cy) {
  return (bx - ax) * (cy - ay) - (by - ay) * (cx - ax);
}

}  // namespace tessaly
