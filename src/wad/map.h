// The in-memory map. Each record begins with exactly its on-disk fields, in the same
// order and widths, followed by editor fields that are never written to the wad.
// Padding is explicit and always zero, so the undo system can compare a record's
// leading bytes. Arrays are allocated once for 65536 records; indices stay valid for
// the life of the map.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace tessaly {

struct CONFIG;
struct WAD;

constexpr int32_t kMaxMapRecords = 65536;
constexpr uint16_t kNoSidedef = 0xFFFF;
// The most records of a kind that references can address: sidedefs are named by 16-bit
// numbers of which 0xFFFF means none (so 0 .. 0xFFFE), sectors by signed 16-bit numbers.
// A loaded map with more fails validation; the engine never makes more.
constexpr int32_t kMaxAddressableSidedefs = 0xFFFF;
constexpr int32_t kMaxAddressableSectors = 32768;

struct VERTEX {
  int16_t x, y;
  uint8_t editflags;  // VEF_* bits
  uint8_t selected;
  uint8_t highlighted;
  uint8_t reserved;
};

struct LINEDEF {
  uint16_t v1, v2;
  uint16_t flags;
  uint16_t effect;
  int16_t tag;
  uint16_t s1, s2;  // front and back sidedef; 0xFFFF none
  uint16_t reserved;
  uint32_t editflags;  // LEF_* bits
  uint8_t selected;
  uint8_t highlighted;
  uint16_t reserved2;
};

struct SIDEDEF {
  int16_t tx, ty;
  char upper[8];
  char lower[8];
  char middle[8];
  int16_t sector;  // negative: none
};

struct SECTOR {
  int16_t hfloor, hceiling;
  char tfloor[8];
  char tceiling[8];
  int16_t brightness;
  int16_t special;
  int16_t tag;
  uint8_t selected;
  uint8_t reserved;
};

struct THING {
  int16_t x, y;
  int16_t angle;
  uint16_t type;
  uint16_t flags;
  uint16_t typeparam;  // upper 4 bits of the type while the nybble is in use
  uint32_t colour;     // 0xRRGGBB from the type's "color"
  uint8_t selected;
  uint8_t reserved[3];
  uint32_t circle;
  uint8_t highlighted;
  uint8_t reserved2[3];
  uint32_t arrow;
};

// Sizes of the disk part and of the part the undo system compares.
constexpr size_t kVertexDiskSize = 4, kVertexCompareSize = offsetof(VERTEX, selected);
constexpr size_t kLinedefDiskSize = 14, kLinedefCompareSize = offsetof(LINEDEF, selected);
constexpr size_t kSidedefDiskSize = 30, kSidedefCompareSize = sizeof(SIDEDEF);
constexpr size_t kSectorDiskSize = 26, kSectorCompareSize = offsetof(SECTOR, selected);
constexpr size_t kThingDiskSize = 10, kThingCompareSize = offsetof(THING, colour);

static_assert(sizeof(VERTEX) == 8 && kVertexCompareSize == 5);
static_assert(sizeof(LINEDEF) == 24 && kLinedefCompareSize == 20);
static_assert(sizeof(SIDEDEF) == 30);
static_assert(sizeof(SECTOR) == 28 && kSectorCompareSize == 26);
static_assert(sizeof(THING) == 32 && kThingCompareSize == 12);

struct MAP {
  std::unique_ptr<SECTOR[]> sectors;
  std::unique_ptr<LINEDEF[]> linedefs;
  std::unique_ptr<VERTEX[]> vertices;
  std::unique_ptr<SIDEDEF[]> sidedefs;
  std::unique_ptr<THING[]> things;
  int32_t iSectors = 0, iLinedefs = 0, iVertices = 0, iSidedefs = 0, iThings = 0;
  // Bumped by every change made through the engine and by every undo and redo, so that grids,
  // caches and drawings can tell that the records moved under them even when the counts did not.
  // Marks the engine sets and clears within an operation (editflags) do not count as changes.
  uint64_t revision = 0;
};

// Records that `map` changed: every operation that writes records (counts, fields, the
// selected marks, type-derived thing fields) calls it at least once; code outside the
// engine that writes records itself calls it too.
inline void BumpRevision(MAP& map) { ++map.revision; }

using MapPtr = std::unique_ptr<MAP>;

// All five arrays for 65536 zeroed records, every count 0.
MapPtr AllocateMapStructure();
// Frees the map and its arrays.
void DestroyMapStructure(MapPtr map);

// Map load flags: which lumps to read, and what to do after reading.
constexpr unsigned MLF_SECTORS = 0x01;
constexpr unsigned MLF_LINEDEFS = 0x02;
constexpr unsigned MLF_SIDEDEFS = 0x04;
constexpr unsigned MLF_VERTICES = 0x08;
constexpr unsigned MLF_THINGS = 0x10;
constexpr unsigned MLF_THINGNYBBLE = 0x20;  // split the thing-type nybble off after loading things
// Prepare the map for editing (unshare sidedefs, drop unused vertices and zero-length
// linedefs): the engine's MapLoad does it (engine/mapload.h); LoadMapLumps only reads.
constexpr unsigned MLF_EDITING = 0x40;
constexpr unsigned MLF_ALLLUMPS = 0x1F;
constexpr unsigned MLF_EDIT = 0x5F;              // the editor, without the nybble
constexpr unsigned MLF_EDIT_THINGNYBBLE = 0x7F;  // the editor, game uses the nybble
constexpr unsigned MLF_PREVIEW = 0x0A;           // linedefs and vertices only

// Map load results.
constexpr int MAPLOAD_OK = 0;
constexpr int MAPLOAD_NO_WAD = -1;            // no wad (the registry form: id not registered)
constexpr int MAPLOAD_NO_MARKER = -2;         // no lump with the map's name
constexpr int MAPLOAD_MISSING_LUMP = -3;      // one of the five map lumps is missing after the marker
constexpr int MAPLOAD_BAD_REFERENCE = -4;     // a reference to a missing record, or a count the
                                              // 16-bit references cannot address
constexpr int MAPLOAD_TOO_MANY_RECORDS = -5;  // a requested lump holds more than 65536 records
constexpr int MAPLOAD_READ_FAILED = -6;       // a requested lump could not be read from the file

// Reads the requested kinds of the map `lumpName` (8-bit, case-sensitive) into `map` and
// checks the references between the kinds read; MLF_EDITING is left to the engine's
// MapLoad. 0, or a negative MAPLOAD_* code; after a failure the records already loaded
// stay in the map for the caller to discard. Bumps the map's revision once the lumps
// were found.
[[nodiscard]] int LoadMapLumps(MAP* map, const WAD* wad, std::string_view lumpName, unsigned flags);

// Replaces (at the old marker's position) or appends the map `lumpName` in the wad:
// marker, THINGS, LINEDEFS, SIDEDEFS, VERTEXES, SEGS, SSECTORS, NODES, SECTORS,
// REJECT, BLOCKMAP (node lumps empty), then any other lumps of the old map that the
// configuration's "maplumpnames" lists, in their old order. The map is not changed
// (with "thingeffectnybble" set the types are written with their parameter). False,
// and the wad unchanged, for a null argument or an old lump that cannot be read.
[[nodiscard]] bool UpdateMapToWadStructure(const MAP* map, WAD* wad, std::string_view lumpName,
                                           const CONFIG* gameConfig);

// 1 when the wad holds no lump of that name; otherwise 0 after deleting the marker and
// the run of following lumps named in the configuration's "maplumpnames".
int DeleteMap(WAD* wad, std::string_view lumpName, const CONFIG* gameConfig);

// 0 after renaming the marker (the map's other lumps keep their names); 1 for a null
// wad; 2 when the old name is not in the wad.
int RenameMapInWad(WAD* wad, std::string_view oldName, std::string_view newName);

// Calls back with every lump name of the wad that is a map lump name, in directory order.
void IterateMapLumpNames(const WAD* wad, const std::function<void(const std::u16string& name)>& callback);

// Whole-name, case-sensitive match of "MAP##", "MAP[A-Z][0-9A-Z]" or "E#M#".
bool IsMapLumpnameA(std::string_view name);
// The same for UTF-16, of which at most 8 characters are converted to ANSI.
bool IsMapLumpnameW(std::u16string_view name);

// MAP00-MAP99 give 0-99, MAPA0-MAPZZ give 100-1035 (only the first five characters are
// read); -1 when the name does not begin with "MAP", -2 for a digit followed by a
// non-digit, -3 for a fourth character that is not an upper-case letter or a fifth that
// is neither a digit nor an upper-case letter.
int MapNumberFromLumpname(std::string_view name);
// 0 and the terminated name of map 1-1035 in `buffer`; 1 for a number of 0 or less, 2
// above 1035, the buffer then holding "MAP".
int MapLumpnameFromNumber(int number, char buffer[6]);
// 0 and the first of MAP01 ... MAPZZ that no lump of the wad is named; 1 when all are taken.
int GetFirstFreeMapLumpname(const WAD* wad, char buffer[6]);

// True when the linedef's front or back sidedef (where it has one) refers to the sector.
bool LinedefBelongsToSector(const MAP& map, int32_t linedef, int32_t sector);
// True when the index is not 0xFFFF and below the sidedef count.
bool SidedefExists(const MAP& map, int32_t sidedef);

// Moves each thing type's upper 4 bits into its type parameter (type keeps the low 12).
void DecodeThingTypeNybble(MAP& map);
// Puts each type parameter back into the type's upper 4 bits and clears the parameter.
void EncodeThingTypeNybble(MAP& map);

}  // namespace tessaly
