// The FOF record and list: what a FOF's control linedef and control sector encode,
// read into an editable record, and the selection figures the FOF dialogs start from.
//
// A FOF's values live in the map as follows (the game configuration's "fofs" section
// says which linedef specials are FOF types):
// - the control linedef: its special is the FOF type, its tag names the sectors that
//   receive the FOF, its front middle texture is the FOF's side texture;
// - the control sector (the control linedef's front sector): floor and ceiling are the
//   FOF's bottom and top, with their flats, and its brightness;
// - a custom type ("custom" set): the flag word in the back upper texture ("%X");
// - a translucent FOF: the alpha in the front upper texture ("#%03d", "-" for none);
// - a colourmap: a further linedef with the "colourmap" special and the control
//   sector's tag, whose front upper texture holds "#RRGGBBa" (a: A-Z are 0-25, 0-9 are
//   26-35).
// Texture names are 8-byte fields without a terminator when full: every reader here
// stays inside the field.
#pragma once

#include <cstddef>
#include <cstdint>
#include <list>
#include <string>
#include <string_view>

#include "foundation/config.h"
#include "foundation/general.h"
#include "wad/map.h"

namespace tessaly {

// FOFINFO marks.
constexpr uint8_t FOFM_DELETE = 0x1;       // the list dialog deleted it
constexpr uint8_t FOFM_COLOURMAP = 0x2;    // it has a colourmap
constexpr uint8_t FOFM_TRANSLUCENT = 0x4;  // it carries an alpha

constexpr uint8_t kNoFOFAlpha = 128;

struct FOFINFO {
  int32_t controlLinedef = -1;  // -1: no control objects yet
  int32_t controlSector = -1;
  uint32_t flags = 0;  // the FOF flag word ("fofs"/"flags" values)
  uint16_t type = 0;   // the control linedef's special
  int16_t bottomHeight = 0, topHeight = 0;
  char topFlat[9] = {}, bottomFlat[9] = {}, sideTexture[9] = {};  // zero-terminated
  int16_t brightness = 0;
  uint8_t alpha = kNoFOFAlpha;
  int32_t colourmapLinedef = -1;
  uint32_t colourmapColour = 0xFFFFFF;  // 0x00BBGGRR
  uint32_t colourmapAlpha = 0;          // 0..35
  uint8_t marks = 0;                    // FOFM_*
};

// The records of one Edit FOFs command. A std::list, so that the dialogs may hold
// pointers to records while others are added and removed.
using FOFLIST = std::list<FOFINFO>;

// Appends a default-initialised record and returns it.
FOFINFO& AddNodeToFOFList(FOFLIST& list);
// Removes the record `node` points at; false when it is not in the list.
bool RemoveNodeFromFOFList(FOFLIST& list, const FOFINFO* node);
inline size_t CountFOFsInList(const FOFLIST& list) { return list.size(); }
inline bool IsFOFListEmpty(const FOFLIST& list) { return list.empty(); }

// FOFFLAGVALUES marks: which of the two flags the configuration names.
constexpr uint32_t FFV_EXISTS_KNOWN = 0x1;
constexpr uint32_t FFV_TRANSLUCENT_KNOWN = 0x2;

struct FOFFLAGVALUES {
  uint32_t marks = 0;
  uint32_t exists = 0;
  uint32_t translucent = 0;
};

// "FF_EXISTS" and "FF_TRANSLUCENT" of a "fofs"/"flags" section: each known when it is
// a subsection with a "value".
FOFFLAGVALUES GetSpecialFOFFlagValues(const CONFIG* flags);
// "FF_TRANSLUCENT" is known and its value is among the flags.
bool FOFFlagsTranslucent(const FOFFLAGVALUES& values, uint32_t flags);

// What the engine reads of a game configuration's "fofs" section.
struct FOFCONFIG {
  const CONFIG* fofs = nullptr;      // null: the game has no FOFs
  const CONFIG* specials = nullptr;  // "fofs"/"specials"
  FOFFLAGVALUES flagValues;          // from "fofs"/"flags"
  int32_t colourmapSpecial = -1;     // "fofs"/"colourmap"; -1 when absent or not a special
};
FOFCONFIG GetFOFConfig(const CONFIG* gameConfig);

// The subsection of "specials" named by the special in decimal, or null.
const CONFIG* GetFOFEffectConfig(const CONFIG* specials, int32_t special);

// ---------------------------------------------------------------------------------
// Texture-slot encodings. Readers give their neutral value for a linedef or side that
// does not exist; writers do nothing then and answer false.

// The back upper texture read as at most 8 hexadecimal digits (either case), up to the
// first other character; 0 without digits.
uint32_t GetCustomFOFFlags(const MAP& map, int32_t linedef);
bool SetCustomFOFFlags(MAP& map, int32_t linedef, uint32_t flags);  // "%X"
// The front upper texture "#" followed by decimal digits, clamped to 255; 128 when it
// does not start with "#" or no digit follows.
uint8_t GetTranslucentFOFAlpha(const MAP& map, int32_t linedef);
bool SetTranslucentFOFAlpha(MAP& map, int32_t linedef, uint8_t alpha);  // "#%03d"

// Six upper-case hexadecimal digits red, green, blue of a colour 0x00BBGGRR (the
// highest byte ignored).
std::string GenerateColourmapString(uint32_t colour);
// The colour 0x00BBGGRR of six hexadecimal digits red-green-blue; white (0xFFFFFF)
// for any other text.
uint32_t GetColourmapFromString(std::string_view text);
// Exchanges the lowest and the third byte (RGB order to the 0x00BBGGRR order and back).
uint32_t ColourmapColourToCOLORREF(uint32_t value);
// "A".."Z" give 0..25 and "0".."9" 26..35; a character below "A" other than a digit
// gives 0, one whose value would exceed 35 gives 35.
uint32_t ColourmapAlphaFromCharacter(char c);
// The character of an alpha 0..35; larger values give "0".
char ColourmapCharacterFromAlpha(uint32_t alpha);
// An 8-character name: "#", six hexadecimal digits (either case), a letter or digit.
bool IsValidColourmap(const char (&name)[8]);

// ---------------------------------------------------------------------------------
// Reading FOFs.

// Whether the linedef is the control linedef of a FOF: its special names an entry of
// "specials", it has a front sidedef of an existing sector and, for a custom type, a
// back sidedef too. When it is and `record` is given, the record is filled from the
// control objects, with the colourmap linedef found by the configured special and the
// control sector's tag (never for tag 0: an untagged control sector has no colourmap;
// the last such linedef in index order wins). Out-of-range indices count as none.
bool GetFOFProperties(const MAP& map, int32_t linedef, const FOFCONFIG& config, FOFINFO* record);
// GetFOFProperties without a record or colourmap search.
bool IsFOFLinedef(const MAP& map, int32_t linedef, const CONFIG* specials);
// Appends, in linedef order, the record of every FOF control linedef tagged `tag`;
// returns how many.
int32_t AddFOFsToListByTag(const MAP& map, int32_t tag, FOFLIST& list, const FOFCONFIG& config);

// type = "default", flags = that type's "flags", alpha 128, no colourmap linedef.
void GetDefaultFOFProperties(FOFINFO& record, const CONFIG* fofs);
// Appends a FOF with the default properties and no control objects: bottom at
// floor + 128 and top at floor + 256 (both kept within 16 bits), the brightness, the
// map options' "defaulttexture"/"middle" on its sides and "defaultsector"'s "tfloor"
// and "tceiling" as bottom and top flats.
FOFINFO& AddNewDefaultFOFToList(FOFLIST& list, const CONFIG* gameConfig, const CONFIG* mapOptions,
                                int32_t floorHeight, int32_t brightness);

// ---------------------------------------------------------------------------------
// The selection the FOF commands start from.

struct FOFSECTORSUMMARY {
  int32_t count = 0;  // listed sectors that exist; the figures below are 0 when none
  int16_t highestFloor = 0, lowestCeiling = 0, highestBrightness = 0;
  bool commonTag = false;  // every one has the tag below
  int16_t tag = 0;         // the first one's tag
};
FOFSECTORSUMMARY SummariseSectorsForFOFs(const MAP& map, const SELECTION_LIST& sectors);
// Whether a sector not in the list carries the tag.
bool TagUsedOutsideSectors(const MAP& map, const SELECTION_LIST& sectors, int32_t tag);

}  // namespace tessaly
