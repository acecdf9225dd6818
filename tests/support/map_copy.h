// A copy of a map's records, to compare a map with what it was before an operation.
#pragma once

#include "wad/map.h"

namespace tessaly::test {

// A new map holding the same vertices, linedefs, sidedefs, sectors and things.
MapPtr CopyOfMap(const MAP& from);

}  // namespace tessaly::test
