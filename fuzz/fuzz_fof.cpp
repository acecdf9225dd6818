// FOFs read from fuzzed control linedefs. Each control linedef is the east side of a
// square of its own; the fuzz decides its special, tag, which sidedefs it has (its own,
// none, or an index past the end), their sectors (the square's, none or past the end),
// the raw bytes of the texture slots that carry FOF values, and the square's sector.
// Reading must give well-formed records; writing the records read back into the map
// must keep every reference valid, and reading again must give the same records.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "engine/drawing.h"
#include "engine/fof_control.h"
#include "engine/fof_model.h"
#include "foundation/config.h"
#include "foundation/text.h"
#include "fuzz_support.h"
#include "wad/map.h"

namespace {

using namespace tessaly;

ConfigPtr GameConfig() {
  return ConfigParse(AnsiToU16(R"(
fofs {
  default = 100; defaultcustom = 259; colourmap = 606;
  flags { FF_EXISTS { value = 1; } FF_TRANSLUCENT { value = 4096; } }
  specials {
    100 { flags = 415; }
    102 { flags = 6495; }
    150 { flags = 415; airbob = 1; }
    190 { flags = 415; rising = 1; }
    259 { flags = 415; custom = 1; }
  }
}
defaultsector { tfloor = "F"; tceiling = "C"; hceiling = 128; }
defaulttexture { middle = "M"; }
)"));
}

struct Reader {
  const uint8_t* data;
  size_t size, at = 0;
  uint8_t Byte() { return at < size ? data[at++] : 0; }
  void Bytes(char (&out)[8]) {
    for (char& c : out) c = static_cast<char>(Byte());
  }
};

constexpr uint16_t kSpecials[] = {100, 102, 150, 190, 259, 606, 0, 101};

int32_t PutVertex(MAP& map, int32_t x, int32_t y) {
  VERTEX& v = map.vertices[map.iVertices];
  v = VERTEX{};
  v.x = static_cast<int16_t>(x);
  v.y = static_cast<int16_t>(y);
  return map.iVertices++;
}

uint16_t PutSide(MAP& map, int16_t sector) {
  SIDEDEF& s = map.sidedefs[map.iSidedefs];
  s = SIDEDEF{};
  std::memcpy(s.upper, "-", 1);
  std::memcpy(s.middle, "-", 1);
  std::memcpy(s.lower, "-", 1);
  s.sector = sector;
  return static_cast<uint16_t>(map.iSidedefs++);
}

// One square from the fuzz: its sector, three plain walls and the fuzzed east side.
void AddSquare(MAP& map, Reader& in, int32_t index) {
  const int32_t x = 1000 + 256 * (index % 8), y = 1000 + 256 * (index / 8);
  const int32_t sector = map.iSectors++;
  SECTOR& s = map.sectors[sector];
  s = SECTOR{};
  s.hfloor = static_cast<int16_t>(in.Byte() | in.Byte() << 8);
  s.hceiling = static_cast<int16_t>(in.Byte() | in.Byte() << 8);
  s.brightness = in.Byte();
  s.tag = static_cast<int16_t>(in.Byte() % 4);
  in.Bytes(s.tfloor);
  in.Bytes(s.tceiling);
  const int32_t v[4] = {PutVertex(map, x, y), PutVertex(map, x, y + 64), PutVertex(map, x + 64, y + 64),
                        PutVertex(map, x + 64, y)};
  for (int i = 0; i < 4; ++i) {
    LINEDEF& l = map.linedefs[map.iLinedefs++];
    l = LINEDEF{};
    l.v1 = static_cast<uint16_t>(v[i]);
    l.v2 = static_cast<uint16_t>(v[(i + 1) % 4]);
    l.flags = 0x1;
    if (i != 2) {
      l.s1 = PutSide(map, static_cast<int16_t>(sector));
      l.s2 = kNoSidedef;
      continue;
    }
    const uint8_t kind = in.Byte();
    l.effect = kSpecials[kind % 8];
    l.tag = static_cast<int16_t>((kind >> 3) % 4);
    const uint8_t sides = in.Byte();
    auto side = [&](int mode) -> uint16_t {
      switch (mode % 5) {
        case 0:
          return PutSide(map, static_cast<int16_t>(sector));
        case 1:
          return kNoSidedef;
        case 2:
          return 60000;
        case 3:
          return PutSide(map, 30000);
        default:
          return PutSide(map, -1);
      }
    };
    l.s1 = side(sides);
    l.s2 = side(sides / 5);
    if (l.s2 != kNoSidedef) l.flags = 0x4;
    if (l.s1 < map.iSidedefs) {
      in.Bytes(map.sidedefs[l.s1].upper);
      in.Bytes(map.sidedefs[l.s1].middle);
    }
    if (l.s2 < map.iSidedefs) in.Bytes(map.sidedefs[l.s2].upper);
  }
}

// The record's values; the translucency mark of a FOF without FF_TRANSLUCENT only
// tells that its control linedef had a front upper texture, which a newly made control
// linedef does not have.
std::string Describe(const FOFINFO& record, const FOFFLAGVALUES& flags) {
  FOFINFO r = record;
  if (!FOFFlagsTranslucent(flags, r.flags)) r.marks &= static_cast<uint8_t>(~FOFM_TRANSLUCENT);
  return std::to_string(r.controlLinedef) + " " + std::to_string(r.controlSector) + " " +
         std::to_string(r.flags) + " " + std::to_string(r.type) + " " + std::to_string(r.bottomHeight) + " " +
         std::to_string(r.topHeight) + " " + r.topFlat + "/" + r.bottomFlat + "/" + r.sideTexture + " " +
         std::to_string(r.brightness) + " " + std::to_string(r.alpha) + " " +
         std::to_string(r.colourmapLinedef) + " " + std::to_string(r.colourmapColour) + " " +
         std::to_string(r.colourmapAlpha) + " " + std::to_string(r.marks);
}

void CheckRecord(const MAP& map, const FOFINFO& r) {
  Check(r.controlLinedef >= 0 && r.controlLinedef < map.iLinedefs);
  Check(r.controlSector >= 0 && r.controlSector < map.iSectors);
  Check(r.colourmapLinedef >= -1 && r.colourmapLinedef < map.iLinedefs);
  Check((r.colourmapLinedef >= 0) == ((r.marks & FOFM_COLOURMAP) != 0));
  Check(r.colourmapAlpha <= 35 && r.colourmapColour <= 0xFFFFFF);
  Check((r.marks & ~(FOFM_COLOURMAP | FOFM_TRANSLUCENT)) == 0);
  Check(r.topFlat[8] == 0 && r.bottomFlat[8] == 0 && r.sideTexture[8] == 0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static MapPtr map = AllocateMapStructure();
  static ConfigPtr game = GameConfig();
  static const FOFCONFIG config = GetFOFConfig(game.get());
  map->iSectors = map->iLinedefs = map->iSidedefs = map->iVertices = map->iThings = 0;
  Reader in{data, size};
  for (int32_t i = 0; i < 16 && in.at < size; ++i) AddSquare(*map, in, i);

  // Reading the map as the fuzz made it.
  for (int32_t tag = 0; tag < 4; ++tag) {
    FOFLIST list;
    Check(AddFOFsToListByTag(*map, tag, list, config) == static_cast<int32_t>(list.size()));
    for (const FOFINFO& r : list) {
      CheckRecord(*map, r);
      Check(IsFOFLinedef(*map, r.controlLinedef, config.specials));
    }
  }

  // A drawing inside a sector turns round every linedef of the map that has only a
  // back sidedef, which can make it a FOF or a colourmap linedef: turn them first, so
  // that what the writing changes is its own doing.
  for (int32_t i = 0; i < map->iLinedefs; ++i) {
    LINEDEF& l = map->linedefs[i];
    if (!SidedefExists(*map, l.s1) && SidedefExists(*map, l.s2)) {
      std::swap(l.v1, l.v2);
      std::swap(l.s1, l.s2);
    }
  }
  const int32_t oldLinedefs = map->iLinedefs;
  const std::vector<LINEDEF> old(map->linedefs.get(), map->linedefs.get() + oldLinedefs);

  for (int32_t tag = 0; tag < 4; ++tag) {
    FOFLIST list;
    AddFOFsToListByTag(*map, tag, list, config);
    if (list.empty()) continue;
    CTRLSECCURSOR cursor;
    DRAWOP drawop;
    FOFPLACEMENT placement{cursor, drawop, game.get(), ""};
    if (!ApplyFOFListToMap(*map, tag, list, config, placement)) continue;
    for (int32_t i = 0; i < map->iLinedefs; ++i) {
      const LINEDEF& l = map->linedefs[i];
      Check(l.v1 < map->iVertices && l.v2 < map->iVertices);
      Check(l.editflags == 0);
      if (i < oldLinedefs) {
        Check(l.v1 == old[i].v1 && l.v2 == old[i].v2 && l.s1 == old[i].s1 && l.s2 == old[i].s2);
        continue;
      }
      Check(l.s1 == kNoSidedef || l.s1 < map->iSidedefs);
      Check(l.s2 == kNoSidedef || l.s2 < map->iSidedefs);
    }
    for (int32_t i = 0; i < map->iVertices; ++i) Check(map->vertices[i].editflags == 0);

    // Read again: the records as written.
    std::map<int32_t, std::string> written, read;
    for (const FOFINFO& r : list) written[r.controlLinedef] = Describe(r, config.flagValues);
    FOFLIST again;
    AddFOFsToListByTag(*map, tag, again, config);
    for (const FOFINFO& r : again) read[r.controlLinedef] = Describe(r, config.flagValues);
    Check(written == read);
  }
  return 0;
}
