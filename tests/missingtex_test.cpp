// Missing-texture repair on single linedefs between two sectors.
#include "engine/missingtex.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "engine/editing.h"
#include "support/map_builder.h"
#include "support/map_check.h"
#include "wad/texture_names.h"

namespace tessaly {
namespace {

using test::SectorDesc;

// Three different names, so a default put into the wrong slot shows.
const DEFAULTTEXTURES kDefaults{"UPPER", "MIDDLE", "LOWER"};

struct Sides {
  std::string frontUpper = "-", frontMiddle = "-", frontLower = "-";
  std::string backUpper = "-", backMiddle = "-", backLower = "-";
};

// Sidedef names, front then back, upper, middle, lower.
std::vector<std::string> Names(const MAP& map, int32_t l) {
  std::vector<std::string> out;
  for (uint16_t sd : {map.linedefs[l].s1, map.linedefs[l].s2}) {
    // An absent side still adds three entries, so index 1 is the front middle and 3 to 5 are the
    // back names whether or not the linedef is two-sided.
    if (!SidedefExists(map, sd)) {
      out.insert(out.end(), {"", "", ""});
      continue;
    }
    const SIDEDEF& s = map.sidedefs[sd];
    for (const auto* f : {&s.upper, &s.middle, &s.lower}) out.emplace_back(NameField(*f));
  }
  return out;
}

// Clears the field first so that no bytes of a longer old name remain. A name of eight characters
// fills it with no terminator, and a longer one is cut.
void PutName(char (&field)[8], const std::string& name) {
  std::memset(field, 0, 8);
  std::memcpy(field, name.data(), std::min<size_t>(name.size(), 8));
}

TEST(MissingTextures, OnlyRequiredEmptySlotsGetTheirKindsDefault) {
  struct Case {
    const char* what;
    SectorDesc front;
    std::optional<SectorDesc> back;
    Sides names;
    DEFAULTTEXTURES defaults;
    std::vector<std::string> expected;
    int stillMissing = 0;
  };
  // Slots holding either an empty name or "-" count as missing. The descriptors begin with the
  // floor and ceiling heights: from 0..128 to 32..160 the back floor is 32 higher, which exposes
  // the front lower, and the back ceiling is 32 higher, which exposes the back upper. From 0..128
  // to 0..64 the front ceiling is the higher one, so the front upper is needed, unless the ceiling
  // behind is sky.
  const Case cases[] = {
      {"a new one-sided wall with an empty middle",
       {0, 128},
       std::nullopt,
       {"-", "", "-"},
       kDefaults,
       {"-", "MIDDLE", "-", "", "", ""}},
      {"a two-sided linedef between equal sectors",
       {0, 128},
       SectorDesc{0, 128},
       {},
       kDefaults,
       {"-", "-", "-", "-", "-", "-"}},
      {"a higher front ceiling needs the front upper",
       {0, 128},
       SectorDesc{0, 64},
       {},
       kDefaults,
       {"UPPER", "-", "-", "-", "-", "-"}},
      {"steps both ways need a lower and an upper",
       {0, 128},
       SectorDesc{32, 160},
       {},
       kDefaults,
       {"-", "-", "LOWER", "UPPER", "-", "-"}},
      {"present names are never changed",
       {0, 128},
       SectorDesc{32, 160},
       {"-", "-", "STEP"},
       kDefaults,
       {"-", "-", "STEP", "UPPER", "-", "-"}},
      {"an empty default leaves the slot alone",
       {0, 128},
       SectorDesc{0, 64},
       {},
       {"", "MIDDLE", "LOWER"},
       {"-", "-", "-", "-", "-", "-"},
       TEX_FRONT_UPPER},
      {"a sky ceiling behind needs no upper",
       {0, 128},
       SectorDesc{0, 64, "FLAT1", "F_SKY1"},
       {},
       kDefaults,
       {"-", "-", "-", "-", "-", "-"}},
      {"a closed sector needs no middle", {0, 0}, std::nullopt, {}, kDefaults, {"-", "-", "-", "", "", ""}},
      {"defaults are cut to eight characters",
       {0, 128},
       std::nullopt,
       {},
       {"", "LONGNAME99", ""},
       {"-", "LONGNAME", "-", "", "", ""}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MapPtr map = test::NewMap();
    const int32_t f = test::AddSectorRecord(*map, c.front);
    // Passing -1 leaves the linedef without a back side.
    const int32_t b = c.back ? test::AddSectorRecord(*map, *c.back) : -1;
    const int32_t l = test::AddLine(*map, test::AddPoint(*map, 0, 0), test::AddPoint(*map, 64, 0), f, b);
    SIDEDEF& front = map->sidedefs[map->linedefs[l].s1];
    PutName(front.upper, c.names.frontUpper);
    PutName(front.middle, c.names.frontMiddle);
    PutName(front.lower, c.names.frontLower);
    // Taken after the names are written, so the return value and the revision are judged against
    // the repair alone.
    const std::vector<std::string> before = Names(*map, l);
    const uint64_t revision = map->revision;
    const bool changed = FixMissingTexturesLinedef(*map, l, c.defaults, "F_SKY1");
    EXPECT_EQ(Names(*map, l), c.expected);
    EXPECT_EQ(changed, c.expected != before);
    EXPECT_EQ(map->revision != revision, changed);
    // Reports what is still required and empty after the repair, as when the default itself is
    // empty.
    EXPECT_EQ(MissingTexFlags(*map, l, "F_SKY1"), c.stillMissing);
  }
}

TEST(MissingTextures, TheWholeMapOrTheSelectionIsRepairedOnce) {
  MapPtr map = test::NewMap();
  const test::Polygon room = test::AddPolygon(*map, test::Square(0, 0, 64));
  map->linedefs[room.linedefs[1]].selected = 1;
  // The square has four one-sided walls with no middle. The selected one is repaired first, which
  // leaves three for the whole-map call and none for the last.
  EXPECT_EQ(FixMissingTextures(*map, kDefaults, "", true), 1);
  EXPECT_EQ(Names(*map, room.linedefs[1])[1], "MIDDLE");
  EXPECT_EQ(Names(*map, room.linedefs[0])[1], "-");
  EXPECT_EQ(FixMissingTextures(*map, kDefaults, "", false), 3);
  EXPECT_EQ(FixMissingTextures(*map, kDefaults, "", false), 0);
  EXPECT_TRUE(test::MapIsConsistent(*map));
}

}  // namespace
}  // namespace tessaly
