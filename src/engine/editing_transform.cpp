// Mirroring, rotating and resizing vertices and things; turning things; things on a
// circle.
#include "engine/editing_transform.h"

#include <cmath>
#include <numbers>
#include <optional>
#include <utility>
#include <vector>

#include "engine/editing.h"
#include "engine/things.h"

namespace tessaly {

namespace {

// Held in 64 bits so that a result outside the map's 16-bit range can still be seen and refused
// before it is narrowed.
struct Position {
  int64_t x, y;
};

bool Fits(int64_t v) { return v >= -32768 && v <= 32767; }
bool Fits(const Position& p) { return Fits(p.x) && Fits(p.y); }
bool Exists(int32_t index, int32_t count) { return index >= 0 && index < count; }

// The angle taken to 0..359.
int64_t Normalised(int64_t angle) { return ((angle % 360) + 360) % 360; }

// The mirrored direction `r` put into the block of 360 that the original angle lies in,
// so that 0..359 stays 0..359 and mirroring twice gives back the stored angle (360
// stays 360). When that block would leave the 16-bit range, 0..359 is used.
int16_t InBlockOf(int64_t r, int16_t original) {
  // The multiple of 360 at or below the original angle: 400 gives 360, and -90 gives -360.
  // Mirrored about a vertical axis, 400 has direction 140 and is stored as 500.
  const int64_t block = int64_t{original} - Normalised(original);
  const int64_t v = block + Normalised(r);
  // The angle 32767 lies in block 32760 and mirrors to direction 173 about a vertical axis; 32933
  // would not fit, so 173 is stored.
  return static_cast<int16_t>(Fits(v) ? v : Normalised(r));
}

// 180 − angle (plus 360 above 180, for 0..359).
int16_t MirroredAboutVertical(int16_t angle) { return InBlockOf(180 - int64_t{angle}, angle); }

// 360 − angle, 0 staying 0 (for 0..359).
int16_t MirroredAboutHorizontal(int16_t angle) { return InBlockOf(360 - int64_t{angle}, angle); }

std::optional<int16_t> TurnedDirection(int16_t angle, int32_t degrees) {
  // Added in 64 bits, so that a large `degrees` cannot overflow before the range check. An angle
  // of 350 turned by 20 becomes 10, but turned by 400 it becomes 750.
  int64_t r = int64_t{angle} + degrees;
  // Small turns of an angle already in 0..359 stay in 0..359; anything else is added
  // as it is, so that a stored angle outside that range keeps its meaning.
  if (degrees < 360 && degrees >= -359 && static_cast<uint16_t>(angle) < 360) r = Normalised(r);
  // Reached with an unfit value only when the sum was not normalised, as for 32760 + 10. The
  // callers then refuse the turn.
  if (!Fits(r)) return std::nullopt;
  return static_cast<int16_t>(r);
}

// Cosine and sine of a turn, exact for multiples of 90 degrees.
struct Turn {
  // The defaults are the identity turn.
  double c = 1, s = 0;
};

// `degrees` must be finite, which the callers check, since fmod of an infinity is NaN.
Turn TurnFor(double degrees) {
  const double reduced = std::fmod(degrees, 360.0);
  // Floating-point cosine of 90 degrees is not exactly 0, so quarter turns take their values from
  // a table.
  if (std::fmod(reduced, 90.0) == 0) {
    static constexpr Turn kQuarters[4] = {{1, 0}, {0, 1}, {-1, 0}, {0, -1}};
    // The remainder of a negative number is negative in C++, hence the added 4: -90 gives -1, then
    // index 3, the clockwise quarter.
    const int quarter = ((static_cast<int>(reduced / 90) % 4) + 4) % 4;
    return kQuarters[quarter];
  }
  const double theta = reduced * std::numbers::pi / 180.0;
  return {std::cos(theta), std::sin(theta)};
}

// A positive angle turns anticlockwise with y upwards: (10, 0) about the origin by 90 degrees goes
// to (0, 10). Only the offset is rounded; the whole-number centre is added afterwards.
Position Rotated(int64_t x, int64_t y, int64_t cx, int64_t cy, const Turn& turn) {
  const double dx = static_cast<double>(x - cx), dy = static_cast<double>(y - cy);
  return {cx + std::llround(dx * turn.c - dy * turn.s), cy + std::llround(dx * turn.s + dy * turn.c)};
}

// Offsets from the fixed point are scaled and rounded, then the point is added back,
// so that a resize is symmetric about the fixed point.
Position Dilated(int64_t x, int64_t y, int64_t fx, int64_t fy, double percent) {
  // About 10 at 50 percent, 13 has offset 1.5, rounded to 2, and goes to 12; 7 has offset -1.5,
  // rounded to -2, and goes to 8.
  return {fx + std::llround(static_cast<double>(x - fx) * percent / 100.0),
          fy + std::llround(static_cast<double>(y - fy) * percent / 100.0)};
}

// Zero would collapse the objects onto the fixed point and a negative factor would turn them
// through it, so both are refused along with NaN and infinity.
bool ValidFactor(double percent) { return std::isfinite(percent) && percent > 0; }

// The caller must have checked the index. Both coordinates are tested before either is written, so
// a refusal leaves the vertex and the revision as they were.
bool MoveVertex(MAP& map, int32_t vertex, const Position& to) {
  if (!Fits(to)) return false;
  map.vertices[vertex].x = static_cast<int16_t>(to.x);
  map.vertices[vertex].y = static_cast<int16_t>(to.y);
  BumpRevision(map);
  return true;
}

// Same contract as MoveVertex. The angle is written too, so callers that only move a thing pass
// its present one.
bool MoveThing(MAP& map, int32_t thing, const Position& to, int16_t angle) {
  if (!Fits(to)) return false;
  THING& t = map.things[thing];
  t.x = static_cast<int16_t>(to.x);
  t.y = static_cast<int16_t>(to.y);
  t.angle = angle;
  BumpRevision(map);
  return true;
}

}  // namespace

// ---------------------------------------------------------------------------------
// One object.

bool FlipVertexAboutVerticalAxis(MAP& map, int32_t vertex, int32_t ax) {
  if (!Exists(vertex, map.iVertices)) return false;
  const VERTEX& v = map.vertices[vertex];
  // The axis is widened before doubling, since twice a large 32-bit value would overflow. About x
  // = 100, a vertex at 30 goes to 170.
  return MoveVertex(map, vertex, {2 * int64_t{ax} - v.x, v.y});
}

bool FlipVertexAboutHorizontalAxis(MAP& map, int32_t vertex, int32_t ay) {
  if (!Exists(vertex, map.iVertices)) return false;
  const VERTEX& v = map.vertices[vertex];
  return MoveVertex(map, vertex, {v.x, 2 * int64_t{ay} - v.y});
}

bool FlipThingAboutVerticalAxis(MAP& map, int32_t thing, int32_t ax) {
  if (!Exists(thing, map.iThings)) return false;
  const THING& t = map.things[thing];
  return MoveThing(map, thing, {2 * int64_t{ax} - t.x, t.y}, MirroredAboutVertical(t.angle));
}

bool FlipThingAboutHorizontalAxis(MAP& map, int32_t thing, int32_t ay) {
  if (!Exists(thing, map.iThings)) return false;
  const THING& t = map.things[thing];
  return MoveThing(map, thing, {t.x, 2 * int64_t{ay} - t.y}, MirroredAboutHorizontal(t.angle));
}

bool RotateVertexAboutPoint(MAP& map, int32_t vertex, int32_t cx, int32_t cy, double degrees) {
  // The index is tested before the vertex is read, and the angle before TurnFor, which cannot work
  // with NaN or infinity.
  if (!Exists(vertex, map.iVertices) || !std::isfinite(degrees)) return false;
  const VERTEX& v = map.vertices[vertex];
  return MoveVertex(map, vertex, Rotated(v.x, v.y, cx, cy, TurnFor(degrees)));
}

bool RotateThingAboutPoint(MAP& map, int32_t thing, int32_t cx, int32_t cy, double degrees) {
  if (!Exists(thing, map.iThings) || !std::isfinite(degrees)) return false;
  const THING& t = map.things[thing];
  return MoveThing(map, thing, Rotated(t.x, t.y, cx, cy, TurnFor(degrees)), t.angle);
}

bool RotateThingDirection(MAP& map, int32_t thing, int32_t degrees) {
  if (!Exists(thing, map.iThings)) return false;
  const std::optional<int16_t> angle = TurnedDirection(map.things[thing].angle, degrees);
  // No answer means that the sum left the 16-bit range; the thing keeps its angle and the revision
  // is not bumped.
  if (!angle) return false;
  map.things[thing].angle = *angle;
  BumpRevision(map);
  return true;
}

bool DilateVertexWrtFixedPoint(MAP& map, int32_t vertex, int32_t fx, int32_t fy, double percent) {
  if (!Exists(vertex, map.iVertices) || !ValidFactor(percent)) return false;
  const VERTEX& v = map.vertices[vertex];
  return MoveVertex(map, vertex, Dilated(v.x, v.y, fx, fy, percent));
}

bool DilateThingWrtFixedPoint(MAP& map, int32_t thing, int32_t fx, int32_t fy, double percent) {
  if (!Exists(thing, map.iThings) || !ValidFactor(percent)) return false;
  const THING& t = map.things[thing];
  return MoveThing(map, thing, Dilated(t.x, t.y, fx, fy, percent), t.angle);
}

bool RotateThingToPoint(MAP& map, int32_t thing, int32_t x, int32_t y) {
  if (!Exists(thing, map.iThings)) return false;
  THING& t = map.things[thing];
  // There is no direction from a point to itself.
  if (x == t.x && y == t.y) return false;
  const double degrees =
      std::atan2(static_cast<double>(y - t.y), static_cast<double>(x - t.x)) * 180.0 / std::numbers::pi;
  // Nearest whole degree: truncating would turn a thing aimed along a diagonal a
  // degree short of it.
  t.angle = static_cast<int16_t>(Normalised(std::llround(degrees)));
  BumpRevision(map);
  return true;
}

// A count of zero or less adds nothing and returns 0. Things added before the array filled up stay
// in the map and are counted.
int32_t CreateThingsRadially(MAP& map, const CONFIG* gameConfig, const THING& thingTemplate, int32_t cx,
                             int32_t cy, int32_t radius, int32_t count, bool snap, int32_t gridx,
                             int32_t gridy, int32_t gridOffsetX, int32_t gridOffsetY) {
  const CONFIG* types = gameConfig ? ConfigGetSubsection(gameConfig, u"__things") : nullptr;
  int32_t added = 0;
  for (int32_t i = 0; i < count; ++i) {
    const double theta = 2 * std::numbers::pi * i / count;
    int32_t x = ClampToInt16(std::llround(cx + radius * std::cos(theta)));
    // Subtracting the sine makes the order clockwise. Four things at radius 64 about the origin
    // land on (64, 0), (0, -64), (-64, 0) and (0, 64).
    int32_t y = ClampToInt16(std::llround(cy - radius * std::sin(theta)));
    if (snap) Snap(x, y, gridx, gridy, gridOffsetX, gridOffsetY);
    const int32_t thing = AddThing(map, x, y);
    if (thing < 0) break;
    THING& t = map.things[thing];
    t.type = thingTemplate.type;
    t.typeparam = thingTemplate.typeparam;
    t.angle = thingTemplate.angle;
    t.flags = thingTemplate.flags;
    // Called after the template's type is stored, because the type is what the derived fields
    // depend on.
    SetThingPropertiesFromType(&map, thing, types);
    ++added;
  }
  if (added > 0) BumpRevision(map);
  return added;
}

// ---------------------------------------------------------------------------------
// Selections.

namespace {

// A checked move waiting to be written. Transform gathers these first so that one bad object can
// still stop the whole operation.
struct VertexMove {
  int32_t index;
  Position to;
};
struct ThingMove {
  int32_t index;
  Position to;
  int16_t angle;
};

// The listed indices that exist, each once, in list order; `listed` marks them.
std::vector<int32_t> Unique(const SELECTION_LIST& list, int32_t count, std::vector<char>& listed) {
  // Sized to the whole array and not to the list, so it can be indexed directly by vertex or thing
  // number; Transform uses the vertex marks again to find mirrored linedefs.
  listed.assign(static_cast<size_t>(count), 0);
  std::vector<int32_t> out;
  out.reserve(list.items.size());
  for (int32_t index : list.items)
    if (Exists(index, count) && !listed[index]) {
      listed[index] = 1;
      out.push_back(index);
    }
  return out;
}

// Computes every new position (vertexTo(VERTEX) and thingTo(THING) give a position or
// nothing when out of range; thingAngle the new angle or nothing), checks them all,
// then writes them. With `swapMirroredLines` the linedefs whose two ends are listed
// get their ends exchanged.
template <typename VertexTo, typename ThingTo, typename ThingAngle>
TransformResult Transform(MAP& map, const SELECTION_LIST& vertices, const SELECTION_LIST& things,
                          VertexTo vertexTo, ThingTo thingTo, ThingAngle thingAngle, bool swapMirroredLines) {
  std::vector<char> vertexListed, thingListed;
  std::vector<VertexMove> vertexMoves;
  // The new positions are worked out from the untouched map, and returning from either of these
  // two loops leaves it untouched.
  for (int32_t index : Unique(vertices, map.iVertices, vertexListed)) {
    const Position to = vertexTo(map.vertices[index]);
    if (!Fits(to)) return TransformResult::OutOfRange;
    vertexMoves.push_back({index, to});
  }
  std::vector<ThingMove> thingMoves;
  for (int32_t index : Unique(things, map.iThings, thingListed)) {
    const THING& t = map.things[index];
    const Position to = thingTo(t);
    const std::optional<int16_t> angle = thingAngle(t);
    // A missing angle refuses the whole selection just as a bad position does.
    if (!Fits(to) || !angle) return TransformResult::OutOfRange;
    thingMoves.push_back({index, to, *angle});
  }
  // With nothing to move, the revision stays as it is, so an empty selection does not look like an
  // edit.
  if (vertexMoves.empty() && thingMoves.empty()) return TransformResult::Done;

  // Nothing below can fail, as the values have been checked to fit. Adding a check that returns
  // after this point would leave the map half changed.
  for (const VertexMove& m : vertexMoves) {
    map.vertices[m.index].x = static_cast<int16_t>(m.to.x);
    map.vertices[m.index].y = static_cast<int16_t>(m.to.y);
  }
  for (const ThingMove& m : thingMoves) {
    THING& t = map.things[m.index];
    t.x = static_cast<int16_t>(m.to.x);
    t.y = static_cast<int16_t>(m.to.y);
    t.angle = m.angle;
  }
  // Mirroring swaps left and right. A line from (0, 0) north to (0, 64) has its right side to the
  // east; mirrored about x = 0 it stays put while its eastern sector moves west. Running it south
  // instead puts the right side back on that sector.
  if (swapMirroredLines) {
    for (int32_t i = 0; i < map.iLinedefs; ++i) {
      LINEDEF& l = map.linedefs[i];
      // The range tests must come first, since the marks cover only existing vertices. A linedef
      // with one listed end is stretched, not mirrored, and keeps its direction.
      if (l.v1 < map.iVertices && l.v2 < map.iVertices && vertexListed[l.v1] && vertexListed[l.v2])
        std::swap(l.v1, l.v2);
    }
  }
  BumpRevision(map);
  return TransformResult::Done;
}

}  // namespace

TransformResult FlipSelectionAboutVerticalAxis(MAP& map, const SELECTION_LIST& vertices,
                                               const SELECTION_LIST& things, int32_t ax) {
  // Widened before doubling, as in the single-object form, and worked out once for the whole
  // selection.
  const int64_t twice = 2 * int64_t{ax};
  return Transform(
      map, vertices, things,
      [&](const VERTEX& v) {
        return Position{twice - v.x, v.y};
      },
      [&](const THING& t) {
        return Position{twice - t.x, t.y};
      },
      [](const THING& t) { return std::optional<int16_t>(MirroredAboutVertical(t.angle)); }, true);
}

TransformResult FlipSelectionAboutHorizontalAxis(MAP& map, const SELECTION_LIST& vertices,
                                                 const SELECTION_LIST& things, int32_t ay) {
  const int64_t twice = 2 * int64_t{ay};
  return Transform(
      map, vertices, things,
      [&](const VERTEX& v) {
        return Position{v.x, twice - v.y};
      },
      [&](const THING& t) {
        return Position{t.x, twice - t.y};
      },
      [](const THING& t) { return std::optional<int16_t>(MirroredAboutHorizontal(t.angle)); }, true);
}

TransformResult RotateSelectionAboutPoint(MAP& map, const SELECTION_LIST& vertices,
                                          const SELECTION_LIST& things, int32_t cx, int32_t cy,
                                          double degrees, bool turnThings) {
  if (!std::isfinite(degrees)) return TransformResult::InvalidArgument;
  // One cosine and sine pair serves all the objects, so they turn by exactly the same amount.
  const Turn turn = TurnFor(degrees);
  // Whole degrees for the directions, as the angle field holds them.
  const int64_t whole = static_cast<int64_t>(std::trunc(std::fmod(degrees, 65536.0)));
  return Transform(
      map, vertices, things, [&](const VERTEX& v) { return Rotated(v.x, v.y, cx, cy, turn); },
      [&](const THING& t) { return Rotated(t.x, t.y, cx, cy, turn); },
      [&](const THING& t) {
        // With `turnThings`, an angle that no longer fits makes Transform refuse the whole
        // selection; without it the stored angle passes through.
        return turnThings ? TurnedDirection(t.angle, static_cast<int32_t>(whole)) : std::optional(t.angle);
      },
      false);
}

TransformResult DilateSelectionWrtFixedPoint(MAP& map, const SELECTION_LIST& vertices,
                                             const SELECTION_LIST& things, int32_t fx, int32_t fy,
                                             double percent) {
  // The only refusal made here; range failures come from Transform. The factor is positive, so the
  // shape is never mirrored and linedef ends are not swapped.
  if (!ValidFactor(percent)) return TransformResult::InvalidArgument;
  return Transform(
      map, vertices, things, [&](const VERTEX& v) { return Dilated(v.x, v.y, fx, fy, percent); },
      [&](const THING& t) { return Dilated(t.x, t.y, fx, fy, percent); },
      [](const THING& t) { return std::optional(t.angle); }, false);
}

}  // namespace tessaly
