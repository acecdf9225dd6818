/*
 * Copies a map record by record into a newly allocated one: the used part of each array, then the
 * counts that say how much of it is valid, so that later edits to the source's records leave the
 * copy as it was.
 */
#include "support/map_copy.h"

#include <algorithm>

namespace tessaly::test {

MapPtr CopyOfMap(const MAP& from) {
  MapPtr to = AllocateMapStructure();
  std::copy_n(from.vertices.get(), from.iVertices, to->vertices.get());
  std::copy_n(from.linedefs.get(), from.iLinedefs, to->linedefs.get());
  std::copy_n(from.sidedefs.get(), from.iSidedefs, to->sidedefs.get());
  std::copy_n(from.sectors.get(), from.iSectors, to->sectors.get());
  std::copy_n(from.things.get(), from.iThings, to->things.get());
  to->iVertices = from.iVertices;
  to->iLinedefs = from.iLinedefs;
  to->iSidedefs = from.iSidedefs;
  to->iSectors = from.iSectors;
  to->iThings = from.iThings;
  return to;
}

}  // namespace tessaly::test
