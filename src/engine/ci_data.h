// What the property pages and the info bar show of a selection, and how they write
// edited values back: property records and summaries, flag words, masked applies,
// relative changes with clamping, the thing Z kept in the flags word, and gradients.
//
// Design notes.
// - A summary fills the record from the first listed object that exists and returns a
//   field mask: a set bit means that field is equal across every listed object. Listed
//   indices that no longer exist are skipped; a list with none that exist gives mask 0
//   and leaves the record as it was.
// - An apply takes the same record with a mask of the fields to write. Fields a
//   summary reports but an apply cannot write (extent, length, heights, z, flags word,
//   sprite, position of a vertex) are ignored in an apply mask.
// - Thing Z lives in the flags word: with the type's z factor f (16 for unlisted types),
//   z = flags / f and the real flags are flags mod f. Every write keeps the flags word
//   within 16 bits by clamping z, never by wrapping it.
// - Arithmetic is done in 64 bits and clamped into the field's range; nothing wraps.
// - Each operation that may write records bumps the map's revision once.
#pragma once

#include <cstdint>
#include <string>

#include "foundation/config.h"
#include "foundation/general.h"
#include "wad/map.h"

namespace tessaly {

// Linedef field bits (summary: equal across the selection; apply: write it).
constexpr uint32_t LPF_INDEX = 0x1;  // summary only
constexpr uint32_t LPF_EFFECT = 0x2;
constexpr uint32_t LPF_EXTENT = 0x4;  // summary only: x2 - x1 and y2 - y1
constexpr uint32_t LPF_TAG = 0x8;
constexpr uint32_t LPF_LENGTH = 0x10;  // summary only: equal squared length
constexpr uint32_t LPF_FRONTSECTOR = 0x20;
constexpr uint32_t LPF_BACKSECTOR = 0x40;
constexpr uint32_t LPF_FRONTHEIGHT = 0x80;  // summary only: the front sector's ceiling - floor
constexpr uint32_t LPF_BACKHEIGHT = 0x100;  // summary only
constexpr uint32_t LPF_FRONTX = 0x200;
constexpr uint32_t LPF_FRONTY = 0x400;
constexpr uint32_t LPF_BACKX = 0x800;
constexpr uint32_t LPF_BACKY = 0x1000;
constexpr uint32_t LPF_ALWAYS = 0x2000;  // always set by the summary
constexpr uint32_t LPF_FRONTUPPER = 0x4000;
constexpr uint32_t LPF_FRONTMIDDLE = 0x8000;
constexpr uint32_t LPF_FRONTLOWER = 0x10000;
constexpr uint32_t LPF_BACKUPPER = 0x40000;
constexpr uint32_t LPF_BACKMIDDLE = 0x80000;
constexpr uint32_t LPF_BACKLOWER = 0x100000;
constexpr uint32_t LPF_FRONTPRESENCE = 0x200000;  // summary only: all have, or all lack, a front sidedef
constexpr uint32_t LPF_BACKPRESENCE = 0x400000;   // summary only
constexpr uint32_t LPF_ALL = 0x7FFFFF;            // a summary's starting mask (23 bits)

constexpr uint32_t SPF_INDEX = 0x1;  // summary only
constexpr uint32_t SPF_EFFECT = 0x2;
constexpr uint32_t SPF_CEILING = 0x4;
constexpr uint32_t SPF_FLOOR = 0x8;
constexpr uint32_t SPF_HEIGHT = 0x10;  // summary only: ceiling - floor
constexpr uint32_t SPF_TAG = 0x20;
constexpr uint32_t SPF_BRIGHTNESS = 0x40;
constexpr uint32_t SPF_FLOORFLAT = 0x80;
constexpr uint32_t SPF_CEILINGFLAT = 0x100;
constexpr uint32_t SPF_ALL = 0x1FF;

constexpr uint32_t TPF_INDEX = 0x1;  // summary only
constexpr uint32_t TPF_TYPE = 0x2;
constexpr uint32_t TPF_X = 0x4;
constexpr uint32_t TPF_Y = 0x8;
constexpr uint32_t TPF_Z = 0x10;      // summary only: z above the floor
constexpr uint32_t TPF_FLAGS = 0x20;  // summary only: the whole flags word
constexpr uint32_t TPF_ANGLE = 0x40;
constexpr uint32_t TPF_SPRITE = 0x80;  // summary only
constexpr uint32_t TPF_PARAMETER = 0x100;
constexpr uint32_t TPF_ALL = 0x1FF;

constexpr uint32_t VPF_INDEX = 0x1;
constexpr uint32_t VPF_POSITION = 0x2;

// Longest effect text a linedef or sector record keeps.
constexpr size_t kEffectDisplayTextLength = 96;
constexpr size_t kDirectionDisplayTextLength = 32;

struct SIDEDISPLAYINFO {
  bool exists = false;        // the linedef has a valid sidedef on this side
  bool sectorExists = false;  // and that sidedef's sector exists
  int32_t sector = -1;        // the sidedef's sector index as stored
  int32_t height = 0;         // that sector's ceiling - floor (0 without a sector)
  int16_t xoffset = 0, yoffset = 0;
  std::u16string upper, middle, lower;  // at most 8 characters each
};

struct LINEDEFDISPLAYINFO {
  int32_t index = -1;
  std::u16string effectText;
  uint16_t effect = 0;
  int32_t cx = 0, cy = 0;  // x2 - x1, y2 - y1
  int16_t tag = 0;
  SIDEDISPLAYINFO front, back;
};

struct SECTORDISPLAYINFO {
  int32_t index = -1;
  std::u16string effectText;
  uint16_t effect = 0;
  int16_t ceiling = 0, floor = 0;
  int16_t brightness = 0;
  int16_t tag = 0;
  std::u16string ceilingFlat, floorFlat;  // at most 8 characters each
};

struct THINGDISPLAYINFO {
  int32_t index = -1;
  std::u16string typeText;
  uint16_t type = 0;
  int16_t x = 0, y = 0;
  int32_t z = 0;  // above the floor
  uint16_t flags = 0;
  std::u16string directionText;
  int16_t angle = 0;
  uint16_t parameter = 0;  // the type's upper nybble while the game uses it
  std::u16string sprite;   // the type's "sprite"; empty for an unlisted type
};

struct VERTEXDISPLAYINFO {
  int32_t index = -1;
  int16_t x = 0, y = 0;
};

// The first object's flags and the bits equal in every listed object.
struct FLAGSUMMARY {
  uint16_t flags = 0;
  uint16_t same = 0;  // 0 when no listed object exists
};

// ---------------------------------------------------------------------------------
// Records of one object. False (record untouched) when the index does not exist.
// The game configuration gives the texts ("__ldtypesflat", "sectortypes" with
// "seceffectnybble", "__things"); it may be null.

bool GetLinedefDisplayInfo(const MAP& map, int32_t linedef, const CONFIG* gameConfig,
                           LINEDEFDISPLAYINFO& info);
bool GetSectorDisplayInfo(const MAP& map, int32_t sector, const CONFIG* gameConfig, SECTORDISPLAYINFO& info);
bool GetThingDisplayInfo(const MAP& map, int32_t thing, const CONFIG* gameConfig, THINGDISPLAYINFO& info);
bool GetVertexDisplayInfo(const MAP& map, int32_t vertex, VERTEXDISPLAYINFO& info);

// ---------------------------------------------------------------------------------
// Summaries: the first existing object's record and the mask of equal fields.

// Starts from LPF_ALL. A side present on only some linedefs clears its presence bit
// and both its offset bits; offsets, sectors and textures of a side are compared only
// between linedefs that both have it; heights compare a side's ceiling - floor, a side
// without a sector differing from one with. Texture names compare case-sensitively.
uint32_t CheckLines(const MAP& map, const SELECTION_LIST& linedefs, const CONFIG* gameConfig,
                    LINEDEFDISPLAYINFO& info);
// Starts from SPF_ALL; flat names compare case-sensitively.
uint32_t CheckSectors(const MAP& map, const SELECTION_LIST& sectors, const CONFIG* gameConfig,
                      SECTORDISPLAYINFO& info);
// Starts from TPF_ALL.
uint32_t CheckThings(const MAP& map, const SELECTION_LIST& things, const CONFIG* gameConfig,
                     THINGDISPLAYINFO& info);
// VPF_INDEX | VPF_POSITION as far as they agree; 0 for an empty list.
uint32_t CheckVertices(const MAP& map, const SELECTION_LIST& vertices, VERTEXDISPLAYINFO& info);

FLAGSUMMARY CheckLineFlags(const MAP& map, const SELECTION_LIST& linedefs);
FLAGSUMMARY CheckThingFlags(const MAP& map, const SELECTION_LIST& things);
// Each listed object's flags = (flags AND NOT mask) OR (values AND mask).
void SetLineFlags(MAP& map, const SELECTION_LIST& linedefs, uint16_t values, uint16_t mask);
void SetThingFlags(MAP& map, const SELECTION_LIST& things, uint16_t values, uint16_t mask);

// ---------------------------------------------------------------------------------
// Applying edited records under a field mask.

// Writes the masked fields (mask taken to 24 bits); sidedef fields only on a side with
// a valid sidedef. A sector index the map cannot hold (negative, past the sector count
// or above 32767) is not written.
void ApplyLineProperties(MAP& map, int32_t linedef, const LINEDEFDISPLAYINFO& info, uint32_t mask);
void ApplyLinePropertiesToSelection(MAP& map, const SELECTION_LIST& linedefs, const LINEDEFDISPLAYINFO& info,
                                    uint32_t mask);
void ApplySectorProperties(MAP& map, int32_t sector, const SECTORDISPLAYINFO& info, uint32_t mask);
void ApplySectorPropertiesToSelection(MAP& map, const SELECTION_LIST& sectors, const SECTORDISPLAYINFO& info,
                                      uint32_t mask);
// Writes type, x, y, angle and parameter as masked, then refreshes the thing's
// type-derived fields. With "thingeffectnybble" set the type keeps its low 12 bits and
// the parameter its low 4; without it the parameter is not written (it stays 0).
void ApplyThingProperties(MAP& map, int32_t thing, const THINGDISPLAYINFO& info, uint32_t mask,
                          const CONFIG* gameConfig);
void ApplyThingPropertiesToSelection(MAP& map, const SELECTION_LIST& things, const THINGDISPLAYINFO& info,
                                     uint32_t mask, const CONFIG* gameConfig);

// ---------------------------------------------------------------------------------
// Relative changes: add a signed amount and clamp. The Selection forms treat every
// listed object that exists.

void ApplyRelativeCeilingHeight(MAP& map, int32_t sector, int32_t delta);  // -32768..32767
void ApplyRelativeFloorHeight(MAP& map, int32_t sector, int32_t delta);    // -32768..32767
void ApplyRelativeBrightness(MAP& map, int32_t sector, int32_t delta);     // 0..255
void ApplyRelativeCeilingHeightSelection(MAP& map, const SELECTION_LIST& sectors, int32_t delta);
void ApplyRelativeFloorHeightSelection(MAP& map, const SELECTION_LIST& sectors, int32_t delta);
void ApplyRelativeBrightnessSelection(MAP& map, const SELECTION_LIST& sectors, int32_t delta);

void ApplyRelativeAngle(MAP& map, int32_t thing, int32_t delta);       // no wrapping at 360
void ApplyRelativeThingX(MAP& map, int32_t thing, int32_t delta);      // -32768..32767
void ApplyRelativeThingY(MAP& map, int32_t thing, int32_t delta);      // -32768..32767
void ApplyRelativeThingFlags(MAP& map, int32_t thing, int32_t delta);  // 0..65535
// z above the floor + delta, clamped to 0..65535, then stored with SetThingZ.
void ApplyRelativeThingZ(MAP& map, int32_t thing, const CONFIG* gameConfig, int32_t delta);
void ApplyRelativeAngleSelection(MAP& map, const SELECTION_LIST& things, int32_t delta);
void ApplyRelativeThingXSelection(MAP& map, const SELECTION_LIST& things, int32_t delta);
void ApplyRelativeThingYSelection(MAP& map, const SELECTION_LIST& things, int32_t delta);
void ApplyRelativeThingFlagsSelection(MAP& map, const SELECTION_LIST& things, int32_t delta);
void ApplyRelativeThingZSelection(MAP& map, const SELECTION_LIST& things, const CONFIG* gameConfig,
                                  int32_t delta);

void ApplyRelativeSidedefX(MAP& map, int32_t sidedef, int32_t delta);  // -32768..32767
void ApplyRelativeSidedefY(MAP& map, int32_t sidedef, int32_t delta);
// The offsets of each listed linedef's valid front (back) sidedef.
void ApplyRelativeFrontSidedefXSelection(MAP& map, const SELECTION_LIST& linedefs, int32_t delta);
void ApplyRelativeFrontSidedefYSelection(MAP& map, const SELECTION_LIST& linedefs, int32_t delta);
void ApplyRelativeBackSidedefXSelection(MAP& map, const SELECTION_LIST& linedefs, int32_t delta);
void ApplyRelativeBackSidedefYSelection(MAP& map, const SELECTION_LIST& linedefs, int32_t delta);

// ---------------------------------------------------------------------------------
// Thing Z.

// flags / f, plus with `absolute` the floor height of the sector containing the thing
// (IntersectSector) when there is one. 0 for a thing that does not exist.
int32_t GetThingZ(const MAP& map, int32_t thing, const CONFIG* gameConfig, bool absolute);
// With `absolute`, z less the floor height of the sector containing the thing (when
// there is one). The result is clamped into 0 .. the largest z the flags word can hold
// for the type's factor, then flags = (flags mod f) + f * z.
void SetThingZ(MAP& map, int32_t thing, const CONFIG* gameConfig, int32_t z, bool absolute);
void SetThingSelectionZ(MAP& map, const SELECTION_LIST& things, const CONFIG* gameConfig, int32_t z,
                        bool absolute);

// ---------------------------------------------------------------------------------
// Gradients over the listed objects that exist, in list order: with n >= 2 of them,
// a = the first's value and b = the last's, object i (0 < i < n - 1) gets
// a + i * (b - a) / (n - 1), truncated towards zero. Fewer than three change nothing.

void GradientSelectedCeilings(MAP& map, const SELECTION_LIST& sectors);
void GradientSelectedFloors(MAP& map, const SELECTION_LIST& sectors);
void GradientSelectedBrightnesses(MAP& map, const SELECTION_LIST& sectors);
// Over absolute Z.
void GradientSelectedThingZ(MAP& map, const SELECTION_LIST& things, const CONFIG* gameConfig);

}  // namespace tessaly
