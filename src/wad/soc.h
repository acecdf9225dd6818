// The level header: the plain-text block "LEVEL <number>" that describes a map to the
// game (name, music, sky, type, next level, options), kept in the map's own "D" lump
// (MAP01D for MAP01) or in "MAINCFG". The editor reads it into a MAPHEADER, and writes
// it back in place, keeping every other block and line of the lump as it was.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace tessaly {

struct WAD;

// Presence bits of MAPHEADER::flags, one per key.
enum : uint32_t {
  MHF_LEVELNAME = 0x1,
  MHF_MAPCREDITS = 0x2,
  MHF_ACT = 0x4,
  MHF_MUSICSLOT = 0x8,
  MHF_SKYNUM = 0x10,
  MHF_TIMEOFDAY = 0x20,
  MHF_WEATHER = 0x40,
  MHF_TYPEOFLEVEL = 0x80,
  MHF_NEXTLEVEL = 0x100,
  MHF_HIDDEN = 0x200,
  MHF_LEVELSELECT = 0x400,
  MHF_TIMEATTACK = 0x800,
  MHF_CUTSCENENUM = 0x1000,
  MHF_PRECUTSCENENUM = 0x2000,
  MHF_FORCECHARACTER = 0x4000,
  MHF_COUNTDOWN = 0x8000,
  MHF_NOZONE = 0x10000,
  MHF_INTERSCREEN = 0x20000,
  MHF_NORELOAD = 0x40000,
  MHF_NOSSMUSIC = 0x80000,
  MHF_SCRIPTNAME = 0x100000,
  MHF_SCRIPTISLUMP = 0x200000,
  MHF_RUNSOC = 0x400000,
  MHF_SUBTITLE = 0x800000,
  MHF_SPEEDMUSIC = 0x1000000,
};

// The fields SetMissingRequiredMapHeaderFields fills in.
constexpr uint32_t kMapHeaderRequiredFields = 0x10D0FFC;
// Bits a map window keeps whatever the game's "headerflags" say.
constexpr uint32_t kMapHeaderAlwaysAllowed = 0xFE3FFFDD;

// A field is meaningful only while its bit in `flags` is set. Texts are 8-bit
// (Windows-1252) as in the lump.
struct MAPHEADER {
  uint32_t flags = 0;
  std::string levelname;
  std::string mapcredits;
  int32_t act = 0;
  int32_t musicslot = 0;
  int32_t skynum = 0;
  int32_t timeofday = 0;
  int32_t weather = 0;
  int32_t typeoflevel = 0;
  int32_t nextlevel = 0;
  int32_t hidden = 0;
  int32_t levelselect = 0;
  int32_t timeattack = 0;
  int32_t cutscenenum = 0;
  int32_t precutscenenum = 0;
  int32_t forcecharacter = 0;
  int32_t countdown = 0;
  int32_t nozone = 0;
  std::string interscreen;  // at most 8 characters
  int32_t noreload = 0;
  int32_t nossmusic = 0;
  std::string scriptname;
  int32_t scriptislump = 0;
  std::string runsoc;
  std::string subtitle;
  int32_t speedmusic = 0;
};

// Results of GetMapHeader.
enum : int {
  MAPHEADER_FROM_MAINCFG = 0,
  MAPHEADER_FROM_OWN_LUMP = 1,
  MAPHEADER_NOT_FOUND = 2,
};

// Finds the block of map `mapNumber`: first in every lump named MakeHeaderLumpname,
// then in every "MAINCFG", in directory order; the first block with that number wins.
// Returns 1 (own lump), 0 (MAINCFG) or 2 (nowhere, also for numbers outside 1-1035).
// When found, `header` (if given) is reset and receives the block's fields, and the
// optional outputs the byte offsets of the "LEVEL" line and of the block's end and the
// lump's index; on 2 nothing is written.
int GetMapHeader(const WAD* wad, int32_t mapNumber, MAPHEADER* header, int64_t* blockStart = nullptr,
                 int64_t* blockEnd = nullptr, int32_t* lumpIndex = nullptr);

// Gives each field of kMapHeaderRequiredFields whose bit is clear its default value
// (act, music slot, sky and level select 1; type of level 4099; next level the map's
// number + 1; the rest 0) and sets all those bits. Other fields are unchanged.
void SetMissingRequiredMapHeaderFields(MAPHEADER& header, int32_t mapNumber);

// Writes the header's block into the wad in memory: replaces the map's existing block
// in the lump it was found in, or appends it to the map's "D" lump (created at the end
// of the wad when missing). False, and the wad unchanged, for numbers outside 1-1035.
bool SetMapHeader(WAD* wad, int32_t mapNumber, const MAPHEADER& header);

// Empties the five texts (level name, map credits, script name, run SOC, subtitle) and
// clears their bits; the intermission name and the numbers are unchanged.
void FreeMapHeaderStrings(MAPHEADER& header);

// The map's lump name with "D" appended (MAP01D). False and `buffer` empty for numbers
// outside 1-1035.
bool MakeHeaderLumpname(std::string& buffer, int32_t mapNumber);

// The line of `text` that starts at `pos`, without its terminator (LF, CR, a CR LF pair,
// the end of the text, and, when `zeroEndsLine`, a zero byte); `pos` moves past the
// terminator. Call only while pos < text.size().
std::string_view TerminateSOCLine(std::string_view text, size_t& pos, bool zeroEndsLine = false);

// The line without its leading spaces and tabs and without everything from "#" on.
// Spaces before the "#" are kept.
std::string_view PruneWSAndComments(std::string_view line);

}  // namespace tessaly
