/*
 * Turns linedef segments into a planar set whose pieces meet only at their ends. Zero-length
 * segments, and those properly crossing one kept earlier, are left out first. The ends of the rest
 * become numbered points, each segment is split at the points inside it, and a piece with the same
 * two ends as an earlier one is merged into that one. One cell grid serves both searches, listing
 * segments first and points afterwards, and one running count of tests bounds the work of both.
 */
#include "render/planarsegments.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>

namespace tessaly {

namespace {

// A uniform grid of cells over the input's box, each listing items (segments or points).
// A segment is listed in every cell its path may touch (a cell too many is harmless:
// every answer is decided by the exact predicates afterwards).
struct CellGrid {
  int64_t originX = 0, originY = 0, cellSize = 1;
  int32_t columns = 1, rows = 1;
  std::vector<std::vector<int32_t>> cells;

  // Needs at least one segment, as the box starts from input[0]; CleanSegments returns before this
  // for empty input.
  CellGrid(std::span<const PLANARINPUT> input) {
    int64_t minX = input[0].x1, minY = input[0].y1, maxX = minX, maxY = minY;
    for (const PLANARINPUT& s : input) {
      minX = std::min<int64_t>({minX, s.x1, s.x2});
      maxX = std::max<int64_t>({maxX, s.x1, s.x2});
      minY = std::min<int64_t>({minY, s.y1, s.y2});
      maxY = std::max<int64_t>({maxY, s.y1, s.y2});
    }
    // About one segment per cell, at most 128 x 128 cells.
    const int64_t side = std::clamp<int64_t>(static_cast<int64_t>(std::sqrt(double(input.size()))), 1, 128);
    // Both edges of the box are included, hence the + 1. With 100 segments spanning 1000 units,
    // side is 10, extent 1001 and cellSize 1010 / 10 = 101, which gives 1000 / 101 + 1 = 10
    // columns.
    const int64_t extent = std::max(maxX - minX, maxY - minY) + 1;
    cellSize = std::max<int64_t>(1, (extent + side - 1) / side);
    originX = minX;
    originY = minY;
    columns = static_cast<int32_t>((maxX - minX) / cellSize + 1);
    rows = static_cast<int32_t>((maxY - minY) / cellSize + 1);
    cells.resize(static_cast<size_t>(columns) * static_cast<size_t>(rows));
  }

  // Clamping matters for the widened heights in ForEachCell, which can fall just outside the box.
  int32_t Column(int64_t x) const {
    return static_cast<int32_t>(std::clamp<int64_t>((x - originX) / cellSize, 0, columns - 1));
  }
  int32_t Row(int64_t y) const {
    return static_cast<int32_t>(std::clamp<int64_t>((y - originY) / cellSize, 0, rows - 1));
  }
  std::vector<int32_t>& Cell(int32_t c, int32_t r) { return cells[size_t(c) * size_t(rows) + size_t(r)]; }

  // Calls fn(cell) for every cell the segment's path may touch: per column, the rows
  // between the segment's heights at the column's sides, widened by a unit.
  template <class Fn>
  void ForEachCell(int64_t x1, int64_t y1, int64_t x2, int64_t y2, Fn&& fn) {
    if (x1 > x2) {
      std::swap(x1, x2);
      std::swap(y1, y2);
    }
    const int32_t c1 = Column(x1), c2 = Column(x2);
    const int32_t rowLow = Row(std::min(y1, y2)), rowHigh = Row(std::max(y1, y2));
    for (int32_t c = c1; c <= c2; ++c) {
      int32_t r1 = rowLow, r2 = rowHigh;
      // A vertical segment, or one within a single column, takes all rows between its ends; this
      // also avoids dividing by zero for the slope.
      if (x1 != x2 && c1 != c2) {
        const double left = std::max<double>(double(x1), double(originX + int64_t(c) * cellSize));
        const double right = std::min<double>(double(x2), double(originX + int64_t(c + 1) * cellSize));
        const double slope = double(y2 - y1) / double(x2 - x1);
        const double ya = double(y1) + (left - double(x1)) * slope;
        const double yb = double(y1) + (right - double(x1)) * slope;
        // The extra unit absorbs rounding in the double arithmetic, which could otherwise miss a
        // cell the segment just touches. The segment's own row range still limits the result.
        r1 = std::max(rowLow, Row(static_cast<int64_t>(std::floor(std::min(ya, yb))) - 1));
        r2 = std::min(rowHigh, Row(static_cast<int64_t>(std::ceil(std::max(ya, yb))) + 1));
      }
      for (int32_t r = r1; r <= r2; ++r) fn(Cell(c, r));
    }
  }
};

int Sign(int64_t v) { return (v > 0) - (v < 0); }

// The two segments cross at a single point inside both.
bool ProperlyCross(const PLANARINPUT& s, const PLANARINPUT& t) {
  const int o1 = Sign(Orient(s.x1, s.y1, s.x2, s.y2, t.x1, t.y1));
  const int o2 = Sign(Orient(s.x1, s.y1, s.x2, s.y2, t.x2, t.y2));
  // A zero means an end touches the other line. That is no proper crossing: shared ends and
  // T-junctions pass here and are dealt with by splitting.
  if (o1 * o2 >= 0) return false;
  const int o3 = Sign(Orient(t.x1, t.y1, t.x2, t.y2, s.x1, s.y1));
  const int o4 = Sign(Orient(t.x1, t.y1, t.x2, t.y2, s.x2, s.y2));
  return o3 * o4 < 0;
}

// The cast keeps a negative y from spilling into the half that holds x, so each point has its own
// key.
uint64_t PointKey(int32_t x, int32_t y) { return (uint64_t(uint32_t(x)) << 32) | uint64_t(uint32_t(y)); }

// Ordering the ends gives a piece from 3 to 7 and one from 7 to 3 the same key.
uint64_t PairKey(int32_t a, int32_t b) {
  if (a > b) std::swap(a, b);
  return (uint64_t(uint32_t(a)) << 32) | uint64_t(uint32_t(b));
}

}  // namespace

// When the test limit is passed it returns false with out only partly filled, so the result must
// then be dropped.
bool CleanSegments(std::span<const PLANARINPUT> input, int64_t testLimit, PLANARSET& out) {
  out = PLANARSET{};
  if (input.empty()) return true;
  int64_t tests = 0;
  CellGrid grid(input);

  // Crossings: each segment against the segments kept before it.
  std::vector<int32_t> kept;
  // The stamp of the last segment each one was tested against, as a pair may share many cells.
  // Stamps start at 1, so 0 means never.
  std::vector<uint32_t> seen(input.size(), 0);
  uint32_t stamp = 0;
  for (size_t i = 0; i < input.size(); ++i) {
    const PLANARINPUT& s = input[i];
    if (s.x1 == s.x2 && s.y1 == s.y2) {
      out.leftOut.push_back({s.linedef, LeftOutReason::ZeroLength, -1});
      continue;
    }
    ++stamp;
    int32_t crossed = -1;
    grid.ForEachCell(s.x1, s.y1, s.x2, s.y2, [&](std::vector<int32_t>& cell) {
      tests += int64_t(cell.size());
      for (int32_t j : cell) {
        if (seen[size_t(j)] == stamp) continue;
        seen[size_t(j)] = stamp;
        // Reports the earliest segment crossed, whatever order the cells are visited in.
        if ((crossed < 0 || j < crossed) && ProperlyCross(s, input[size_t(j)])) crossed = j;
      }
    });
    if (tests > testLimit) return false;
    if (crossed >= 0) {
      out.leftOut.push_back({s.linedef, LeftOutReason::Crossing, input[size_t(crossed)].linedef});
      continue;
    }
    // Only a segment that passed enters the grid, so one left out can't reject others: if B
    // crosses A, a later C that crosses only B is kept.
    kept.push_back(static_cast<int32_t>(i));
    grid.ForEachCell(s.x1, s.y1, s.x2, s.y2,
                     [&](std::vector<int32_t>& cell) { cell.push_back(static_cast<int32_t>(i)); });
  }

  // The ends of the kept segments become the points, each listed in its cell.
  for (auto& cell : grid.cells) cell.clear();
  std::unordered_map<uint64_t, int32_t> pointIds;
  pointIds.reserve(kept.size() * 2);
  auto pointId = [&](int32_t x, int32_t y) {
    auto [it, added] = pointIds.try_emplace(PointKey(x, y), static_cast<int32_t>(out.points.size()));
    if (added) {
      out.points.push_back({x, y});
      grid.Cell(grid.Column(x), grid.Row(y)).push_back(it->second);
    }
    return it->second;
  };
  std::vector<std::pair<int32_t, int32_t>> ends(kept.size());
  for (size_t k = 0; k < kept.size(); ++k) {
    const PLANARINPUT& s = input[size_t(kept[k])];
    ends[k] = {pointId(s.x1, s.y1), pointId(s.x2, s.y2)};
  }

  // Splits at the points lying inside, then drops pieces lying on an earlier piece.
  std::unordered_map<uint64_t, int32_t> pieceAt;
  std::vector<std::pair<int64_t, int32_t>> inside;
  for (size_t k = 0; k < kept.size(); ++k) {
    const PLANARINPUT& s = input[size_t(kept[k])];
    const int64_t dx = int64_t(s.x2) - s.x1, dy = int64_t(s.y2) - s.y1;
    const int64_t length2 = dx * dx + dy * dy;
    inside.clear();
    grid.ForEachCell(s.x1, s.y1, s.x2, s.y2, [&](std::vector<int32_t>& cell) {
      tests += int64_t(cell.size());
      // Each point is listed in one cell, so unlike the segments it needs no stamp.
      for (int32_t p : cell) {
        const PLANARPOINT& q = out.points[size_t(p)];
        if (Orient(s.x1, s.y1, s.x2, s.y2, q.x, q.y) != 0) continue;
        // The position along the segment, scaled so its far end is length2. For (0, 0) to (10, 0)
        // the point (4, 0) gives 40 of 100; the strict bounds leave out both ends.
        const int64_t along = (int64_t(q.x) - s.x1) * dx + (int64_t(q.y) - s.y1) * dy;
        if (along > 0 && along < length2) inside.push_back({along, p});
      }
    });
    if (tests > testLimit) return false;
    // Sorted from the first end to the second, so each piece starts where the previous one
    // stopped.
    std::sort(inside.begin(), inside.end());
    int32_t from = ends[k].first;
    int32_t piecesKept = 0, pieces = 0, coveredBy = -1;
    auto addPiece = [&](int32_t to) {
      ++pieces;
      PLANARSEGMENT piece{from, to, s.linedef, {s.sector[0], s.sector[1]}};
      auto [it, added] = pieceAt.try_emplace(PairKey(from, to), static_cast<int32_t>(out.segments.size()));
      if (added) {
        out.segments.push_back(piece);
        ++piecesKept;
      } else {
        PLANARSEGMENT& keeper = out.segments[size_t(it->second)];
        if (coveredBy < 0) coveredBy = keeper.linedef;
        // Both pieces have the same two ends, so an equal a means the same direction; otherwise
        // front and back swap. A keeper without a back sector takes the front sector of a piece
        // running the other way. Sectors the keeper already has stay.
        const bool same = keeper.a == piece.a;
        for (int side = 0; side < 2; ++side) {
          const int32_t facing = piece.sector[same ? side : 1 - side];
          if (keeper.sector[side] < 0 && facing >= 0) keeper.sector[side] = facing;
        }
      }
      from = to;
    };
    for (const auto& [along, p] : inside) addPiece(p);
    addPiece(ends[k].second);
    // A linedef with no piece of its own is listed as left out, naming only the first linedef
    // found covering it.
    if (piecesKept == 0)
      out.leftOut.push_back({s.linedef, LeftOutReason::Overlap, coveredBy});
    else if (piecesKept < pieces)
      out.partlyCovered.push_back(s.linedef);
  }
  // Crossings and overlaps were found in separate passes; this merges them by linedef, with equal
  // numbers staying in the order found.
  std::stable_sort(out.leftOut.begin(), out.leftOut.end(),
                   [](const LEFTOUTLINEDEF& a, const LEFTOUTLINEDEF& b) { return a.linedef < b.linedef; });
  return true;
}

}  // namespace tessaly
