// The editor fields of things that follow from their type in the game configuration.
#pragma once

#include <cstdint>

#include "foundation/config.h"
#include "wad/map.h"

namespace tessaly {

// Copies "arrow", "color" and "circle" of the thing's type ("__things" of a game
// configuration) into its editor fields (0, kDefaultThingColour and 0 for an unlisted
// type). An index outside the map does nothing.
void SetThingPropertiesFromType(MAP* map, int32_t thing, const CONFIG* things);
void SetAllThingPropertiesFromType(MAP* map, const CONFIG* things);

}  // namespace tessaly
