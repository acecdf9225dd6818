/*
 * Looks a thing's type up in the configuration tree and copies its display settings into the
 * record; the whole-map version runs the single-thing one over each index.
 */
#include "engine/things.h"

#include "config/mapconfig.h"

namespace tessaly {

void SetThingPropertiesFromType(MAP* map, int32_t thing, const CONFIG* things) {
  if (!map || thing < 0 || thing >= map->iThings) return;
  BumpRevision(*map);
  THING& t = map->things[thing];
  const CONFIG* info = GetThingConfigInfo(things, t.type);
  if (!info) {
    t.arrow = 0;
    t.colour = static_cast<uint32_t>(kDefaultThingColour);
    t.circle = 0;
    return;
  }
  t.arrow = static_cast<uint32_t>(ConfigGetInteger(info, u"arrow"));
  // The mask keeps the low 24 bits, so a configured 0x1FF8040 is stored as 0xFF8040.
  t.colour = static_cast<uint32_t>(ConfigGetInteger(info, u"color")) & 0xFFFFFF;
  t.circle = static_cast<uint32_t>(ConfigGetInteger(info, u"circle"));
}

void SetAllThingPropertiesFromType(MAP* map, const CONFIG* things) {
  if (!map) return;
  BumpRevision(*map);
  for (int32_t i = 0; i < map->iThings; ++i) SetThingPropertiesFromType(map, i, things);
}

}  // namespace tessaly
