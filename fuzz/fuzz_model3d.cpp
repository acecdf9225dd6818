// The isometric model of a map made of fuzzed map lumps. Building must end cleanly, with
// references that stay inside the model, and a walk over the whole map must hand out
// each drawable surface at most once. Maps whose references MapLoad rejects are built
// too, from the records it read: the model checks every reference itself.
//
// Input: one options byte (bit 0: load for editing, bit 1: sector by sector from the
// start, bit 2: tight caps), then VERTEXES, LINEDEFS, SIDEDEFS and SECTORS, each a
// little-endian 16-bit length and that many bytes (cut short at the end).
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <set>

#include "engine/mapload.h"
#include "render/model3d.h"
#include "render/texture.h"
#include "wad/map.h"
#include "wad/wad.h"

namespace {

using namespace tessaly;

void Check(bool ok) {
  if (!ok) __builtin_trap();
}

void CheckModel(const MAP& map, const MAPSURFACES& model) {
  Check(model.walls.size() == size_t(2 * map.iLinedefs));
  Check(model.flats.size() == model.trapezoids.size());
  Check(model.report.nodes == int32_t(model.bsp.nodes.size()));
  for (size_t i = 0; i < model.bsp.nodes.size(); ++i) {
    const BSP2DNODE& n = model.bsp.nodes[i];
    for (int32_t c : {n.nonNegative, n.negative}) Check(c < int32_t(i));
    for (int32_t w : n.walls) Check(w >= 0 && size_t(w) < model.walls.size());
    Check(n.trapezoid < int32_t(model.trapezoids.size()));
  }
  for (int32_t root : model.bsp.roots) Check(root >= 0 && size_t(root) < model.bsp.nodes.size());
  for (int32_t w : model.looseWalls) Check(w >= 0 && size_t(w) < model.walls.size());
  for (const TRAPEZOIDSHAPE& t : model.trapezoids)
    Check(std::isfinite(t.leftTop) && std::isfinite(t.rightTop) && std::isfinite(t.leftBottom) &&
          std::isfinite(t.rightBottom));
  for (const WALL3D& w : model.walls)
    for (const SURFACE3D& s : w.surfaces)
      for (const SURFACEVERTEX& v : s.vertices)
        Check(std::isfinite(v.u) && std::isfinite(v.v) && s.texture < int32_t(model.textures.list.size()));

  MODELWALK walk;
  std::vector<const SURFACE3D*> out;
  CollectMapSurfaces(model, ClipPolygonFromRect(-40000, -40000, 40000, 40000), walk, out);
  const std::set<const SURFACE3D*> handed(out.begin(), out.end());
  Check(handed.size() == out.size());
  size_t walls = 0;
  for (const WALL3D& w : model.walls)
    for (const SURFACE3D& s : w.surfaces) walls += (s.flags & SURFACE_DRAW) != 0;
  size_t handedWalls = 0;
  for (const WALL3D& w : model.walls)
    for (const SURFACE3D& s : w.surfaces) handedWalls += handed.count(&s);
  // Every drawable wall lies inside that box.
  Check(handedWalls == walls);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static MapPtr map = AllocateMapStructure();
  if (size < 1) return 0;
  const uint8_t options = data[0];
  WadPtr wad = CreateWad();
  SetLump(wad.get(), CreateLump(wad.get(), "MAP01", -1), nullptr, 0);
  SetLump(wad.get(), CreateLump(wad.get(), "THINGS", -1), nullptr, 0);
  const char* names[] = {"VERTEXES", "LINEDEFS", "SIDEDEFS", "SECTORS"};
  std::vector<std::pair<const char*, std::vector<uint8_t>>> lumps;
  size_t at = 1;
  for (const char* name : names) {
    size_t length = 0;
    if (at + 2 <= size) length = size_t(data[at]) | size_t(data[at + 1]) << 8;
    at = std::min(size, at + 2);
    length = std::min(length, size - at);
    lumps.push_back({name, std::vector<uint8_t>(data + at, data + at + length)});
    at += length;
  }
  // The map lumps in their usual order.
  for (const char* name : {"LINEDEFS", "SIDEDEFS", "VERTEXES", "SECTORS"})
    for (const auto& [lumpName, bytes] : lumps)
      if (std::string_view(lumpName) == name)
        SetLump(wad.get(), CreateLump(wad.get(), name, -1), bytes.data(), bytes.size());

  const unsigned flags = MLF_ALLLUMPS | ((options & 1) ? MLF_EDITING : 0);
  const int loaded = MapLoad(map.get(), wad.get(), "MAP01", flags);
  if (loaded != MAPLOAD_OK && loaded != MAPLOAD_BAD_REFERENCE) return 0;

  MODELSETTINGS settings;
  settings.skyFlat = "F_SKY1";
  settings.textureSize = [](std::string_view name, int kind) -> std::optional<TEXTURESIZE> {
    if (name.size() > 0 && name[0] == 'Z') return std::nullopt;
    return kind == TEXTURE_FLAT ? TEXTURESIZE{64, 64} : TEXTURESIZE{uint16_t(1 + name.size() * 9), 128};
  };
  settings.wholeMapPass = (options & 2) == 0;
  if (options & 4) {
    settings.treeNodesPerLinedef = 1;
    settings.treeNodesBase = 8;
    settings.queryNodesPerLinedef = 2;
    settings.queryNodesBase = 16;
  }
  CheckModel(*map, GenerateMapSurfaces(*map, settings));
  return 0;
}
