// Small helpers shared by the property units (ci_data*.cpp, find.cpp); not part of
// the engine's interface.
#pragma once

#include <cstdint>

#include "foundation/config.h"
#include "foundation/general.h"
#include "wad/map.h"

namespace tessaly::ci_detail {

// The index names one of the `count` records.
inline bool Exists(int32_t index, int32_t count) { return index >= 0 && index < count; }

// The game configuration's "__things" section; null without a configuration.
const CONFIG* ThingsSection(const CONFIG* gameConfig);
// The game configuration sets "thingeffectnybble".
bool ThingNybble(const CONFIG* gameConfig);
// The position in the list of the first index below `count`, or -1.
int32_t FirstExisting(const SELECTION_LIST& list, int32_t count);
// Stores z (with `absolute`, less the floor under the thing) in the thing's flags word,
// clamped to what the word can hold; no revision bump. `things` is "__things".
void WriteThingZ(MAP& map, int32_t thing, const CONFIG* things, int64_t z, bool absolute);

}  // namespace tessaly::ci_detail
