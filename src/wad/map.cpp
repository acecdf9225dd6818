/*
 * Moves maps between a WAD and the in-memory MAP, and handles the names and numbers maps go by.
 * Loading copies lump bytes into arrays of fixed capacity and then checks the references between
 * them; saving cuts the records back to their disk size and rebuilds the run of lumps behind the
 * map's marker. Saving and deleting share one rule for where a map ends: the unbroken run of
 * following lumps that the configuration names. With the nybble option, the upper four bits of a
 * thing's type are held in typeparam while in memory.
 */
#include "wad/map.h"

#include <cstring>
#include <iterator>
#include <vector>

#include "foundation/config.h"
#include "foundation/like.h"
#include "foundation/text.h"
#include "wad/wad.h"

namespace tessaly {

namespace {

// UpdateMapToWadStructure creates the lumps in this order and fills them by position, 7 being
// SECTORS for instance, so a reordering here must be repeated there.
constexpr const char* kWrittenLumps[] = {"THINGS",   "LINEDEFS", "SIDEDEFS", "VERTEXES", "SEGS",
                                         "SSECTORS", "NODES",    "SECTORS",  "REJECT",   "BLOCKMAP"};

uint16_t EncodedType(uint16_t type, uint16_t param) {
  // A parameter of 0 leaves the type alone, so upper bits set without the nybble in use
  // survive a round trip.
  if (param == 0) return type;
  // Type 3 with parameter 2 becomes 0x2003; an old upper nybble is replaced.
  return static_cast<uint16_t>((type & 0x0FFF) | ((param & 0xF) << 12));
}

// Reads the lump's whole records into the start of each in-memory record.
template <typename Record>
int LoadRecords(const WAD* wad, int32_t lump, size_t diskSize, Record* records, int32_t& count) {
  const int64_t length = GetLumpLength(wad, lump);
  if (length < 0) return MAPLOAD_READ_FAILED;
  // Rounds down: 25 bytes of 10-byte records give 2 records, and the last 5 bytes are ignored.
  const int64_t n = length / static_cast<int64_t>(diskSize);
  if (n > kMaxMapRecords) return MAPLOAD_TOO_MANY_RECORDS;
  const size_t bytes = static_cast<size_t>(n) * diskSize;
  std::vector<uint8_t> data(bytes);
  // Everything is read before the records are touched, so a failed read leaves them and the count
  // as they were.
  if (bytes > 0 && GetLump(wad, lump, data.data(), bytes) != static_cast<int64_t>(bytes))
    return MAPLOAD_READ_FAILED;
  // Clears the whole in-memory record, so fields beyond the disk part do not keep values from an
  // earlier map.
  std::memset(static_cast<void*>(records), 0, static_cast<size_t>(n) * sizeof(Record));
  for (int64_t i = 0; i < n; ++i)
    std::memcpy(static_cast<void*>(&records[i]), &data[static_cast<size_t>(i) * diskSize], diskSize);
  count = static_cast<int32_t>(n);
  return MAPLOAD_OK;
}

// Checks a relation when both kinds of record were asked for, since an array not loaded now may
// belong to an earlier map.
int Validate(const MAP& map, unsigned flags) {
  const bool sectors = flags & MLF_SECTORS, linedefs = flags & MLF_LINEDEFS, sidedefs = flags & MLF_SIDEDEFS,
             vertices = flags & MLF_VERTICES;
  if (sectors && map.iSectors > kMaxAddressableSectors) return MAPLOAD_BAD_REFERENCE;
  if (sidedefs && map.iSidedefs > kMaxAddressableSidedefs) return MAPLOAD_BAD_REFERENCE;
  if (sectors && sidedefs)
    for (int32_t i = 0; i < map.iSidedefs; ++i)
      if (map.sidedefs[i].sector >= map.iSectors) return MAPLOAD_BAD_REFERENCE;
  if (linedefs && vertices)
    for (int32_t i = 0; i < map.iLinedefs; ++i)
      if (map.linedefs[i].v1 >= map.iVertices || map.linedefs[i].v2 >= map.iVertices)
        return MAPLOAD_BAD_REFERENCE;
  if (linedefs && sidedefs)
    for (int32_t i = 0; i < map.iLinedefs; ++i) {
      const LINEDEF& l = map.linedefs[i];
      // kNoSidedef marks an absent side and passes; any other value must be below the sidedef
      // count.
      if ((l.s1 != kNoSidedef && l.s1 >= map.iSidedefs) || (l.s2 != kNoSidedef && l.s2 >= map.iSidedefs))
        return MAPLOAD_BAD_REFERENCE;
    }
  return MAPLOAD_OK;
}

const CONFIG* MapLumpNames(const CONFIG* gameConfig) {
  return gameConfig ? ConfigGetSubsection(gameConfig, u"maplumpnames") : nullptr;
}

// The last index of the map whose marker is at `marker`: the run of following lumps
// named in "maplumpnames".
int32_t MapRangeEnd(const WAD* wad, int32_t marker, const CONFIG* gameConfig) {
  // With the marker at 5, lumps 6 to 15 named and 16 not, the result is 15. Without the section it
  // is the marker itself.
  const CONFIG* names = MapLumpNames(gameConfig);
  int32_t last = marker;
  if (!names) return last;
  const int32_t count = GetLumpCount(wad);
  while (last + 1 < count && ConfigNodeExists(names, GetLumpName(wad, last + 1))) ++last;
  return last;
}

bool IsWrittenLump(std::string_view name) {
  for (const char* written : kWrittenLumps)
    if (name == written) return true;
  return false;
}

// The reverse of LoadRecords: keeps the leading diskSize bytes of each record, which must match
// the disk layout, and drops the rest.
template <typename Record>
std::vector<uint8_t> DiskBytes(const Record* records, int32_t count, size_t diskSize) {
  std::vector<uint8_t> out(static_cast<size_t>(count) * diskSize);
  for (int32_t i = 0; i < count; ++i)
    std::memcpy(&out[static_cast<size_t>(i) * diskSize], static_cast<const void*>(&records[i]), diskSize);
  return out;
}

}  // namespace

// Allocates the full capacity up front, so loading fills the arrays in place; LoadRecords refuses
// counts above the same limit.
MapPtr AllocateMapStructure() {
  auto map = std::make_unique<MAP>();
  map->sectors = std::make_unique<SECTOR[]>(kMaxMapRecords);
  map->linedefs = std::make_unique<LINEDEF[]>(kMaxMapRecords);
  map->vertices = std::make_unique<VERTEX[]>(kMaxMapRecords);
  map->sidedefs = std::make_unique<SIDEDEF[]>(kMaxMapRecords);
  map->things = std::make_unique<THING[]>(kMaxMapRecords);
  return map;
}

// Takes ownership: the caller has to move its pointer in and is left with an empty one.
void DestroyMapStructure(MapPtr map) { map.reset(); }

// Arrays and counts not asked for in flags are left alone. A failure before the revision is bumped
// changes nothing; a later one can leave some kinds replaced and others not, so use the map only
// after MAPLOAD_OK.
int LoadMapLumps(MAP* map, const WAD* wad, std::string_view lumpName, unsigned flags) {
  if (!wad || !map) return MAPLOAD_NO_WAD;
  const int32_t marker = GetLumpIndex(wad, 0, -1, lumpName);
  if (marker < 0) return MAPLOAD_NO_MARKER;

  // All five must be there whichever are asked for.
  const int32_t linedefs = GetLumpIndex(wad, marker, -1, "LINEDEFS");
  const int32_t sectors = GetLumpIndex(wad, marker, -1, "SECTORS");
  const int32_t things = GetLumpIndex(wad, marker, -1, "THINGS");
  const int32_t sidedefs = GetLumpIndex(wad, marker, -1, "SIDEDEFS");
  const int32_t vertices = GetLumpIndex(wad, marker, -1, "VERTEXES");
  if (linedefs < 0 || sectors < 0 || things < 0 || sidedefs < 0 || vertices < 0) return MAPLOAD_MISSING_LUMP;

  BumpRevision(*map);
  int result = MAPLOAD_OK;
  if (flags & MLF_SECTORS)
    result = LoadRecords(wad, sectors, kSectorDiskSize, map->sectors.get(), map->iSectors);
  if (result == MAPLOAD_OK && (flags & MLF_LINEDEFS))
    result = LoadRecords(wad, linedefs, kLinedefDiskSize, map->linedefs.get(), map->iLinedefs);
  if (result == MAPLOAD_OK && (flags & MLF_SIDEDEFS))
    result = LoadRecords(wad, sidedefs, kSidedefDiskSize, map->sidedefs.get(), map->iSidedefs);
  if (result == MAPLOAD_OK && (flags & MLF_VERTICES))
    result = LoadRecords(wad, vertices, kVertexDiskSize, map->vertices.get(), map->iVertices);
  if (result == MAPLOAD_OK && (flags & MLF_THINGS)) {
    result = LoadRecords(wad, things, kThingDiskSize, map->things.get(), map->iThings);
    if (result == MAPLOAD_OK && (flags & MLF_THINGNYBBLE)) DecodeThingTypeNybble(*map);
  }
  if (result != MAPLOAD_OK) return result;

  return Validate(*map, flags);
}

bool UpdateMapToWadStructure(const MAP* map, WAD* wad, std::string_view lumpName, const CONFIG* gameConfig) {
  if (!map || !wad) return false;

  // Lumps of the old map that belong to it but that we do not write ourselves (scripts,
  // for instance) are read first, so that a failed read changes nothing.
  std::vector<std::pair<std::string, std::vector<uint8_t>>> kept;
  int32_t position = GetLumpIndex(wad, 0, -1, lumpName);
  if (position >= 0) {
    const int32_t last = MapRangeEnd(wad, position, gameConfig);
    for (int32_t i = position + 1; i <= last; ++i) {
      std::string name = GetLumpNameString(wad, i);
      // Lumps with these names are created anew below, so the old ones are not carried over.
      if (IsWrittenLump(name)) continue;
      auto data = ReadLump(wad, i);
      if (!data) return false;
      kept.emplace_back(std::move(name), std::move(*data));
    }
    // Must follow the copying, because it removes the lumps the copies come from.
    DeleteMap(wad, lumpName, gameConfig);
  }
  // From here on position is the index CreateLump returned, from which the other lumps are
  // counted.
  position = CreateLump(wad, lumpName, position);

  int32_t index[std::size(kWrittenLumps)];
  for (size_t i = 0; i < std::size(kWrittenLumps); ++i)
    index[i] = CreateLump(wad, kWrittenLumps[i], position + 1 + static_cast<int32_t>(i));
  // With the marker at 5, the ten lumps take 6 to 15 and the kept ones follow from 16 in their old
  // order.
  int32_t next = position + 1 + static_cast<int32_t>(std::size(kWrittenLumps));
  for (auto& [name, data] : kept) {
    const int32_t at = CreateLump(wad, name, next++);
    SetLump(wad, at, data.data(), data.size());
  }

  auto put = [&](int slot, const std::vector<uint8_t>& bytes) {
    SetLump(wad, index[slot], bytes.data(), bytes.size());
  };
  // SEGS, SSECTORS, NODES, REJECT and BLOCKMAP are created above but given no data here.
  put(7, DiskBytes(map->sectors.get(), map->iSectors, kSectorDiskSize));
  put(3, DiskBytes(map->vertices.get(), map->iVertices, kVertexDiskSize));
  put(2, DiskBytes(map->sidedefs.get(), map->iSidedefs, kSidedefDiskSize));
  put(1, DiskBytes(map->linedefs.get(), map->iLinedefs, kLinedefDiskSize));

  std::vector<uint8_t> things = DiskBytes(map->things.get(), map->iThings, kThingDiskSize);
  if (gameConfig && ConfigGetInteger(gameConfig, u"thingeffectnybble") != 0)
    for (int32_t i = 0; i < map->iThings; ++i) {
      // Encoded into the byte copy, so the map in memory keeps type and parameter apart. The
      // offset in THING serves for the bytes too, as they are the record's leading part.
      const uint16_t type = EncodedType(map->things[i].type, map->things[i].typeparam);
      std::memcpy(&things[static_cast<size_t>(i) * kThingDiskSize + offsetof(THING, type)], &type,
                  sizeof type);
    }
  put(0, things);
  return true;
}

int DeleteMap(WAD* wad, std::string_view lumpName, const CONFIG* gameConfig) {
  const int32_t marker = GetLumpIndex(wad, 0, -1, lumpName);
  if (marker < 0) return 1;
  DeleteMultipleLumps(wad, marker, MapRangeEnd(wad, marker, gameConfig));
  return 0;
}

int RenameMapInWad(WAD* wad, std::string_view oldName, std::string_view newName) {
  if (!wad) return 1;
  const int32_t marker = GetLumpIndex(wad, 0, -1, oldName);
  if (marker < 0) return 2;
  // The marker alone is renamed, as the lumps behind it belong to the map by position.
  SetLumpName(wad, marker, newName);
  return 0;
}

// Calls back in lump order, twice for a name that occurs twice. The count is read once, so the
// callback must not add or remove lumps.
void IterateMapLumpNames(const WAD* wad, const std::function<void(const std::u16string& name)>& callback) {
  const int32_t count = GetLumpCount(wad);
  for (int32_t i = 0; i < count; ++i) {
    const std::string name = GetLumpNameString(wad, i);
    if (IsMapLumpnameA(name)) callback(AnsiToU16(name));
  }
}

bool IsMapLumpnameA(std::string_view name) {
  return LikeA(name, "MAP##") || LikeA(name, "MAP[A-Z][0-9A-Z]") || LikeA(name, "E#M#");
}

bool IsMapLumpnameW(std::u16string_view name) { return IsMapLumpnameA(U16ToAnsi(name.substr(0, 8))); }

// Two digits give 0 to 99. A letter and then a digit or letter count on from 100 in steps of 36
// per letter: MAPA0 is 100, MAPAZ 135, MAPB0 136, MAPZZ 1035. -1 means no MAP prefix, so E1M1
// gives it too; -2 and -3 mean a bad ending after a digit or otherwise. Characters after the fifth
// are ignored.
int MapNumberFromLumpname(std::string_view name) {
  auto digit = [](char c) { return c >= '0' && c <= '9'; };
  auto upper = [](char c) { return c >= 'A' && c <= 'Z'; };
  if (name.substr(0, 3) != "MAP") return -1;
  const char c4 = name.size() > 3 ? name[3] : '\0';
  const char c5 = name.size() > 4 ? name[4] : '\0';
  if (digit(c4)) {
    if (!digit(c5)) return -2;
    return (c4 - '0') * 10 + (c5 - '0');
  }
  if (!upper(c4) || !(digit(c5) || upper(c5))) return -3;
  return 100 + 36 * (c4 - 'A') + (digit(c5) ? c5 - '0' : 10 + c5 - 'A');
}

// Inverse of MapNumberFromLumpname for 1 to 1035, returning 1 below that range and 2 above it. 136
// gives letter 1 and rest 0, so MAPB0.
int MapLumpnameFromNumber(int number, char buffer[6]) {
  // Four bytes include the terminator, so a refused number leaves the string MAP.
  std::memcpy(buffer, "MAP", 4);
  if (number <= 0) return 1;
  if (number > 1035) return 2;
  if (number < 100) {
    buffer[3] = static_cast<char>('0' + number / 10);
    buffer[4] = static_cast<char>('0' + number % 10);
  } else {
    const int letter = (number - 100) / 36, rest = (number - 100) % 36;
    buffer[3] = static_cast<char>('A' + letter);
    buffer[4] = static_cast<char>(rest < 10 ? '0' + rest : 'A' + rest - 10);
  }
  buffer[5] = '\0';
  return 0;
}

int GetFirstFreeMapLumpname(const WAD* wad, char buffer[6]) {
  // Tries MAP01 to MAPZZ in number order. When all are taken the result is 1 and buffer holds the
  // last name tried.
  for (int number = 1; number <= 1035; ++number) {
    MapLumpnameFromNumber(number, buffer);
    if (GetLumpIndex(wad, 0, -1, std::string_view(buffer, 5)) < 0) return 0;
  }
  return 1;
}

bool LinedefBelongsToSector(const MAP& map, int32_t linedef, int32_t sector) {
  if (linedef < 0 || linedef >= map.iLinedefs) return false;
  const LINEDEF& l = map.linedefs[linedef];
  return (SidedefExists(map, l.s1) && map.sidedefs[l.s1].sector == sector) ||
         (SidedefExists(map, l.s2) && map.sidedefs[l.s2].sector == sector);
}

// Guards indexing into sidedefs. kNoSidedef is refused even if the count would cover it.
bool SidedefExists(const MAP& map, int32_t sidedef) {
  return sidedef >= 0 && sidedef != kNoSidedef && sidedef < map.iSidedefs;
}

// 0x2003 becomes type 3 with typeparam 2. A second call would find the upper nybble empty and set
// typeparam to 0, so decode once per load.
void DecodeThingTypeNybble(MAP& map) {
  BumpRevision(map);
  for (int32_t i = 0; i < map.iThings; ++i) {
    THING& t = map.things[i];
    t.typeparam = static_cast<uint16_t>(t.type >> 12);
    t.type &= 0x0FFF;
  }
}

// Clears typeparam after merging it, so a second call, or the encoding done on saving, leaves the
// type as it is.
void EncodeThingTypeNybble(MAP& map) {
  BumpRevision(map);
  for (int32_t i = 0; i < map.iThings; ++i) {
    THING& t = map.things[i];
    t.type = EncodedType(t.type, t.typeparam);
    t.typeparam = 0;
  }
}

}  // namespace tessaly
