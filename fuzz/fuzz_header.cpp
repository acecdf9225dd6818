// Any bytes as a level header lump: reading must end cleanly, and a block that was found
// must survive being written back and read again unchanged. The first byte picks the map
// number and whether the bytes are the map's own lump or MAINCFG.
#include <cstddef>
#include <cstdint>

#include "wad/soc.h"
#include "wad/wad.h"

namespace {

bool Same(const tessaly::MAPHEADER& a, const tessaly::MAPHEADER& b) {
  return a.flags == b.flags && a.levelname == b.levelname && a.mapcredits == b.mapcredits && a.act == b.act &&
         a.musicslot == b.musicslot && a.skynum == b.skynum && a.timeofday == b.timeofday &&
         a.weather == b.weather && a.typeoflevel == b.typeoflevel && a.nextlevel == b.nextlevel &&
         a.hidden == b.hidden && a.levelselect == b.levelselect && a.timeattack == b.timeattack &&
         a.cutscenenum == b.cutscenenum && a.precutscenenum == b.precutscenenum &&
         a.forcecharacter == b.forcecharacter && a.countdown == b.countdown && a.nozone == b.nozone &&
         a.interscreen == b.interscreen && a.noreload == b.noreload && a.nossmusic == b.nossmusic &&
         a.scriptname == b.scriptname && a.scriptislump == b.scriptislump && a.runsoc == b.runsoc &&
         a.subtitle == b.subtitle && a.speedmusic == b.speedmusic;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace tessaly;
  if (size < 1) return 0;
  int32_t number = 1 + (data[0] & 7);
  bool own = data[0] & 8;
  WAD wad;
  std::string lumpName = "MAINCFG";
  if (own) MakeHeaderLumpname(lumpName, number);
  int32_t lump = CreateLump(&wad, lumpName, -1);
  SetLump(&wad, lump, data + 1, size - 1);

  MAPHEADER header;
  int64_t start = 0, end = 0;
  int found = GetMapHeader(&wad, number, &header, &start, &end);
  if (found == MAPHEADER_NOT_FOUND) return 0;
  if (start < 0 || end < start || end > static_cast<int64_t>(size - 1)) __builtin_trap();
  if (!SetMapHeader(&wad, number, header)) __builtin_trap();
  MAPHEADER again;
  if (GetMapHeader(&wad, number, &again) != found || !Same(header, again)) __builtin_trap();
  if (GetLumpCount(&wad) != 1) __builtin_trap();
  return 0;
}
