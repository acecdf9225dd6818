// The maps of a wad as the tool's commands walk them.
#pragma once

#include <string>
#include <vector>

#include "wad/wad.h"

namespace tessaly::tool {

// Each map name once, in the order of its first marker: loading always finds the first.
std::vector<std::string> MapNames(const WAD* wad);

}  // namespace tessaly::tool
