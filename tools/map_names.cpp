/*
 * Collects map names from the wad's directory, dropping repeats by a linear search so that the
 * first occurrence keeps its place.
 */
#include "map_names.h"

#include <algorithm>

#include "foundation/text.h"
#include "wad/map.h"

namespace tessaly::tool {

std::vector<std::string> MapNames(const WAD* wad) {
  std::vector<std::string> names;
  IterateMapLumpNames(wad, [&](const std::u16string& name) {
    std::string ansi = U16ToAnsi(name);
    if (std::find(names.begin(), names.end(), ansi) == names.end()) names.push_back(std::move(ansi));
  });
  return names;
}

}  // namespace tessaly::tool
