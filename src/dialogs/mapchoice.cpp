/*
 * Works out what a map selection needs from the open wads and a map: the names to list, the
 * configuration to preselect, the preview's line segments, and whether and where a new map can be
 * added. Nothing is drawn here; the results are plain values for the caller.
 */
#include "dialogs/mapchoice.h"

#include <algorithm>
#include <cmath>

#include "document/openwads.h"
#include "foundation/messages.h"
#include "foundation/text.h"
#include "wad/map.h"

namespace tessaly {

std::vector<std::u16string> MapSelectionEntries(const OPENWADS& wads, int32_t wadId) {
  std::vector<std::u16string> names;
  IterateMapLumpNames(wads, wadId, [&names](const std::u16string& name) { names.push_back(name); });
  // unique removes only neighbouring duplicates, so the sort must come first. Table text 175 is
  // added afterwards to stay last, and it is there even when no map was found.
  std::sort(names.begin(), names.end());
  names.erase(std::unique(names.begin(), names.end()), names.end());
  names.push_back(LoadStringFromTable(175));
  return names;
}

int32_t PreselectedMapConfig(const std::vector<CONFIG*>& configs, const CONFIG* wadOptions) {
  if (configs.empty()) return -1;
  const std::u16string wanted = ConfigGetStringValue(wadOptions, u"mapconfig");
  if (!wanted.empty())
    for (size_t i = 1; i < configs.size(); ++i)
      if (ConfigGetStringValue(configs[i], u"id") == wanted) return static_cast<int32_t>(i);
  return 0;
}

std::vector<PREVIEWLINE> PreviewLines(const MAP& map, int32_t width, int32_t height) {
  std::vector<PREVIEWLINE> lines;
  if (width <= 0 || height <= 0 || map.iLinedefs <= 0 || map.iVertices <= 0) return lines;
  int32_t minX = map.vertices[0].x, maxX = minX, minY = map.vertices[0].y, maxY = minY;
  for (int32_t i = 1; i < map.iVertices; ++i) {
    minX = std::min<int32_t>(minX, map.vertices[i].x);
    maxX = std::max<int32_t>(maxX, map.vertices[i].x);
    minY = std::min<int32_t>(minY, map.vertices[i].y);
    maxY = std::max<int32_t>(maxY, map.vertices[i].y);
  }
  double boxW = double(maxX) - minX, boxH = double(maxY) - minY;
  if (boxW <= 0 && boxH <= 0) return lines;  // one point: nothing to scale
  // Widen the shorter side to the picture's shape, then leave a tenth to spare.
  const double aspect = double(width) / height;
  // For a 200 by 100 picture and a map 1000 units square, the aspect is 2 and boxW grows to 2000.
  // The scale is then 200 / 2200, and the map takes about 91 of the 100 pixels in height. A map
  // with no width or no height also ends up with both sides above zero.
  if (boxW < boxH * aspect)
    boxW = boxH * aspect;
  else
    boxH = boxW / aspect;
  const double scale = width / (boxW * 1.1);
  const double cx = (double(minX) + maxX) / 2, cy = (double(minY) + maxY) / 2;
  auto px = [&](int16_t x) { return float(width / 2.0 + (x - cx) * scale); };
  // Map y grows upwards and picture y downwards, hence the minus.
  auto py = [&](int16_t y) { return float(height / 2.0 - (y - cy) * scale); };
  lines.reserve(map.iLinedefs);
  for (int32_t i = 0; i < map.iLinedefs; ++i) {
    const LINEDEF& ld = map.linedefs[i];
    // Linedefs that point past the vertices are left out, so a line's index in the result need not
    // match its linedef.
    if (ld.v1 >= map.iVertices || ld.v2 >= map.iVertices) continue;
    const VERTEX& a = map.vertices[ld.v1];
    const VERTEX& b = map.vertices[ld.v2];
    lines.push_back({px(a.x), py(a.y), px(b.x), py(b.y)});
  }
  return lines;
}

int CheckNewMapName(const OPENWADS& wads, int32_t targetWad, std::u16string_view lumpName) {
  // Only the first eight characters are checked, so "MAP01EXTRA" is judged as "MAP01EXT".
  const std::u16string_view name = lumpName.substr(0, 8);
  if (!IsMapLumpnameW(name)) return 171;
  // A negative id, or one without a wad, skips the duplicate check.
  if (targetWad >= 0) {
    const WAD* wad = GetWad(wads, targetWad);
    if (wad && GetLumpIndex(wad, 0, -1, U16ToAnsi(name)) >= 0) return 172;
  }
  return 0;
}

std::vector<int32_t> NewMapTargetWads(OPENWADS& wads) {
  std::vector<int32_t> ids;
  EnumOpenWads(wads, [&](int32_t id) {
    if (WadIsInList(wads, id)) ids.push_back(id);
    return true;
  });
  return ids;
}

}  // namespace tessaly
