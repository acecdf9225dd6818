// Find and replace: what each searchable field of a map object reads and writes, what
// each comparison means, and the search loop over one kind of object that selects
// and/or rewrites the matches through the objects' selected marks.
//
// Design notes.
// - Fields that hold 16-bit numbers the dialogs take as 0..65535 (linedef effect, flags
//   and tag, sector effect and tag, thing flags and type) are read unsigned, so a value
//   such as 40000 finds what it names; heights, brightness and angles are read signed.
//   Values compare as 64-bit integers, so no comparison wraps.
// - An answer is a set of match bits: 1 for a match of most fields, one bit per side
//   for sidedef numbers, one per wall slot for textures. A "Bitwise AND" test answers
//   a plain match bit, whatever bits the AND leaves.
// - Names compare as at most 8 characters (a field of 8 without a terminator is a name
//   of 8) and ignore the case of ASCII letters.
// - Replacing writes only fields that have a replace form; number fields are stored
//   truncated to 16 bits, except that the thing type keeps 12 bits while the game
//   uses the type nybble, a sector effect part changes only its own 4 bits, and Z goes
//   through SetThingZ (clamped).
#pragma once

#include <cstdint>
#include <string_view>

#include "foundation/config.h"
#include "wad/map.h"

namespace tessaly {

// Field codes.
constexpr int FF_VERTEXINDEX = 0;
constexpr int FF_LINEDEFINDEX = 1;
constexpr int FF_LINEDEFEFFECT = 2;
constexpr int FF_LINEDEFFLAGS = 3;
constexpr int FF_LINEDEFTAG = 4;
constexpr int FF_LINEDEFTEXTURE = 5;  // name: the six wall slots
constexpr int FF_SECTORINDEX = 6;
constexpr int FF_SECTORCEILING = 7;
constexpr int FF_SECTORFLOOR = 8;
constexpr int FF_SECTOREFFECT = 9;
constexpr int FF_SECTOREFFECTA = 10;  // bits 0-3 of the effect; B, C, D follow (bits 4-15)
constexpr int FF_SECTOREFFECTD = 13;
constexpr int FF_SECTORTAG = 14;
constexpr int FF_SECTORCEILINGFLAT = 15;  // name
constexpr int FF_SECTORFLOORFLAT = 16;    // name
constexpr int FF_SECTORBRIGHTNESS = 17;
constexpr int FF_SECTORHEIGHT = 18;  // ceiling - floor
constexpr int FF_SIDEDEFINDEX = 19;  // a linedef's front and back sidedef numbers
constexpr int FF_THINGINDEX = 20;
constexpr int FF_THINGANGLE = 21;
constexpr int FF_THINGFLAGS = 22;  // the whole flags word, Z bits included
constexpr int FF_THINGTYPE = 23;
constexpr int FF_THINGZ = 24;          // above the floor
constexpr int FF_THINGABSOLUTEZ = 25;  // with the floor of the sector under the thing

// Comparison codes: object value against the given value.
constexpr int FC_EQUAL = 0;
constexpr int FC_LESS = 1;
constexpr int FC_GREATER = 2;
constexpr int FC_LESSEQUAL = 3;
constexpr int FC_GREATEREQUAL = 4;
constexpr int FC_NOTEQUAL = 5;
constexpr int FC_BITWISEAND = 6;  // the AND is not zero; never matches a name

// Answer bits of the sidedef-number field.
constexpr int FIND_FRONTSIDE = 0x1;
constexpr int FIND_BACKSIDE = 0x2;
// Answer bits of the texture field (and the slots ReplaceStr writes): front upper,
// middle, lower, back upper, middle, lower.
constexpr int FIND_SLOTS_ALL = 0x3F;

// FindReplaceInt / FindReplaceStr modes.
constexpr int FRM_SELECT = 0x1;   // set the selected mark of every match
constexpr int FRM_REPLACE = 0x2;  // write the new value into every match

enum class FindKind { None, Vertices, Linedefs, Sectors, Things };

// The kind of object a number field (isName false) or name field (true) belongs to;
// None for a code that is not such a field.
FindKind FindFieldKind(int field, bool isName);

bool FindCompareInt(int64_t value, int comparison, int64_t given);
// Case-insensitive (ASCII letters) comparison of two names of at most 8 characters.
bool FindCompareStr(std::string_view value, int comparison, std::string_view given);

// The match bits of a number field of the object; 0 for an object that does not
// exist, a name field or an unknown code.
int MapObjectSatisfiesFindConditionInt(const MAP& map, int field, int comparison, int32_t object,
                                       int32_t value, const CONFIG* gameConfig);
// The match bits of a name field (5, 15, 16); 0 otherwise.
int MapObjectSatisfiesFindConditionStr(const MAP& map, int field, int comparison, int32_t object,
                                       std::string_view name);

// Writes a number field of the object; false (nothing written) for a field without a
// replace form or an object that does not exist.
bool ReplaceInt(MAP& map, int field, int32_t object, int32_t value, const CONFIG* gameConfig);
// Writes the name (at most 8 characters) into the slots of `slots` (field 5) or into
// the flat (fields 15 and 16, any nonzero `slots`); false when nothing was written.
bool ReplaceStr(MAP& map, int field, int32_t object, std::string_view name, int slots);

// Treats every object of the field's kind in index order (with `withinSelection` only
// those whose selected mark is set). A match is counted, selected with FRM_SELECT and
// rewritten with FRM_REPLACE; with FRM_SELECT and `withinSelection` an examined object
// that does not match is deselected. The number of matches; 0 for a field of no kind.
int32_t FindReplaceInt(MAP& map, int field, int comparison, int32_t value, int32_t newValue,
                       bool withinSelection, int mode, const CONFIG* gameConfig);
// The same for name fields; each match's answer bits are the slots rewritten.
int32_t FindReplaceStr(MAP& map, int field, int comparison, std::string_view value, std::string_view newValue,
                       bool withinSelection, int mode);

}  // namespace tessaly
