// Geometric transforms of vertices and things: mirroring, rotating and resizing about
// a point, turning things, and placing things on a circle.
//
// Design notes.
// - Coordinates are computed in 64 bits (rotations and resizes in double precision)
//   and rounded to the nearest integer, halves away from zero, so that turns by
//   multiples of 90 degrees and resizes that undo each other are exact.
// - A result outside the signed 16-bit range is refused: the object (for the selection
//   forms the whole map) is left as it was and the function answers so. Nothing wraps.
// - The selection forms check every object before they move any, treat each listed
//   index once, skip indices that do not exist, and bump the map's revision once.
#pragma once

#include <cstdint>

#include "foundation/config.h"
#include "foundation/general.h"
#include "wad/map.h"

namespace tessaly {

// ---------------------------------------------------------------------------------
// One object. Each answers true when it moved (or turned) the object; false, and the
// object unchanged, when the index does not exist or the result would not fit.

// x = 2·ax − x (y = 2·ay − y).
bool FlipVertexAboutVerticalAxis(MAP& map, int32_t vertex, int32_t ax);
bool FlipVertexAboutHorizontalAxis(MAP& map, int32_t vertex, int32_t ay);
// As for vertices; the angle becomes 180 − angle, plus 360 when it was above 180
// (vertical axis), or 360 − angle with 0 staying 0 (horizontal axis). An angle outside
// 0..359 is mirrored within its own block of 360 (360 becomes 540 and back), unless
// that block leaves the 16-bit range, when the result is taken to 0..359.
bool FlipThingAboutVerticalAxis(MAP& map, int32_t thing, int32_t ax);
bool FlipThingAboutHorizontalAxis(MAP& map, int32_t thing, int32_t ay);
// Anticlockwise by `degrees` about (cx, cy); a thing's angle is not changed.
bool RotateVertexAboutPoint(MAP& map, int32_t vertex, int32_t cx, int32_t cy, double degrees);
bool RotateThingAboutPoint(MAP& map, int32_t thing, int32_t cx, int32_t cy, double degrees);
// When degrees >= 360, degrees < -359 or the stored angle taken as unsigned 16-bit is
// 360 or more: angle + degrees; otherwise (angle + degrees) mod 360 in 0..359.
bool RotateThingDirection(MAP& map, int32_t thing, int32_t degrees);
// Offsets from (fx, fy) scaled by percent / 100. False also for a factor that is not a
// positive finite number.
bool DilateVertexWrtFixedPoint(MAP& map, int32_t vertex, int32_t fx, int32_t fy, double percent);
bool DilateThingWrtFixedPoint(MAP& map, int32_t thing, int32_t fx, int32_t fy, double percent);
// Turns the thing to face (x, y): the direction in whole degrees (nearest), 0..359.
// False when the point is the thing's own position.
bool RotateThingToPoint(MAP& map, int32_t thing, int32_t x, int32_t y);

// `count` things on a circle of `radius` about (cx, cy): thing i at angle 2πi/count,
// the first east of the centre and the rest clockwise, each position rounded and
// clamped to 16 bits, then snapped to the grid when `snap` is set. Each new thing takes
// the template's type, parameter, angle and flags and its type-derived fields. Stops
// when the thing array is full; the number of things added.
int32_t CreateThingsRadially(MAP& map, const CONFIG* gameConfig, const THING& thingTemplate, int32_t cx,
                             int32_t cy, int32_t radius, int32_t count, bool snap, int32_t gridx,
                             int32_t gridy, int32_t gridOffsetX, int32_t gridOffsetY);

// ---------------------------------------------------------------------------------
// A selection: listed vertices and things about one point, all or nothing.

enum class TransformResult {
  Done,             // every listed object moved (also when the lists are empty)
  OutOfRange,       // some result would leave the 16-bit range; the map is unchanged
  InvalidArgument,  // an angle or factor that is not finite (or a factor <= 0)
};

// Mirrors the objects; every linedef whose two ends are both listed then has its ends
// exchanged, so that its sides keep facing the sectors they faced (the caller does not
// flip linedefs itself).
[[nodiscard]] TransformResult FlipSelectionAboutVerticalAxis(MAP& map, const SELECTION_LIST& vertices,
                                                             const SELECTION_LIST& things, int32_t ax);
[[nodiscard]] TransformResult FlipSelectionAboutHorizontalAxis(MAP& map, const SELECTION_LIST& vertices,
                                                               const SELECTION_LIST& things, int32_t ay);
// With `turnThings` each thing's direction is also turned by the angle truncated to
// whole degrees (RotateThingDirection).
[[nodiscard]] TransformResult RotateSelectionAboutPoint(MAP& map, const SELECTION_LIST& vertices,
                                                        const SELECTION_LIST& things, int32_t cx, int32_t cy,
                                                        double degrees, bool turnThings);
[[nodiscard]] TransformResult DilateSelectionWrtFixedPoint(MAP& map, const SELECTION_LIST& vertices,
                                                           const SELECTION_LIST& things, int32_t fx,
                                                           int32_t fy, double percent);

}  // namespace tessaly
