// The game configurations we ship: they load, validate, and describe the real maps.
#include <gtest/gtest.h>

#include <cstring>
#include <map>

#include "config/mapconfig.h"
#include "foundation/config.h"
#include "foundation/text.h"
#include "support/fixtures.h"
#include "wad/wad.h"

using namespace tessaly;
using namespace tessaly::test;
namespace fs = std::filesystem;

namespace {

const fs::path kShippedConfigs = fs::path(TESSALY_SOURCE_DIR) / "conf" / "map";

// The configurations are loaded once and shared by all tests of the suite, so a test must only
// read them: a change made in one test would be seen by those that run after it.
class ShippedConfigs : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // The directory has to be set before LoadMapConfigs, which takes no path of its own. The
    // returned count is kept for the first test to check, since a partial load does not stop the
    // suite here.
    SetMapConfigDirectory(kShippedConfigs);
    loaded_ = LoadMapConfigs();
  }
  static void TearDownTestSuite() {
    UnloadMapConfigs();
    FreeMapConfigDirectoryName();
  }
  static CONFIG* Config(std::u16string_view id) { return GetMapConfigByID(id); }
  static int loaded_;
};
int ShippedConfigs::loaded_ = 0;

// The tests read each entry of this section as one thing type, with its properties in the entry's
// subsection.
const CONFIG* Things(const CONFIG* config) { return ConfigGetSubsection(config, u"__things"); }

// Every thing type placed in the wad's maps whose marker satisfies `isMap`, read raw
// from the THINGS lumps (10-byte records, type at offset 6), with a map that uses it.
std::map<uint16_t, std::string> ThingTypesInWad(const fs::path& path, bool (*isMap)(const std::string&)) {
  // emplace keeps the first value stored for a key, so each type stays paired with the first map
  // that places it, and a failure message can name a map to look at.
  std::map<uint16_t, std::string> types;
  WadPtr wad = OpenWad(path);
  EXPECT_TRUE(wad) << path;
  // The ASSERT macros of GoogleTest need a function that returns void, so this helper records the
  // failure with EXPECT and leaves by hand.
  if (!wad) return types;
  int maps = 0;
  for (int32_t i = 0; i < GetLumpCount(wad.get()); ++i) {
    const std::string name = GetLumpNameString(wad.get(), i);
    if (!isMap(name)) continue;
    ++maps;
    // The lumps of a map follow its marker, so the search for THINGS begins at the lump after it.
    const int32_t things = GetLumpIndex(wad.get(), i + 1, -1, "THINGS");
    EXPECT_GE(things, 0) << name;
    if (things < 0) continue;
    const auto bytes = ReadLump(wad.get(), things);
    EXPECT_TRUE(bytes && bytes->size() % 10 == 0) << name;
    if (!bytes) continue;
    // The bound keeps a cut-off last record from being read. The type is stored low byte first:
    // bytes B9 0B at offsets 6 and 7 give 0x0BB9, which is 3001.
    for (size_t at = 0; at + 10 <= bytes->size(); at += 10)
      types.emplace(static_cast<uint16_t>((*bytes)[at + 6] | (*bytes)[at + 7] << 8), name);
  }
  // Without this, a marker test that matches nothing would return an empty map with no failure
  // reported here.
  EXPECT_GT(maps, 0) << path;
  return types;
}

// Accepts MAP01 to MAP32 with exactly two digits, so MAP1, MAP00 and MAP33 are refused. The length
// is tested first, which makes the indexing that follows valid.
bool IsDoom2Map(const std::string& name) {
  if (name.size() != 5 || name.compare(0, 3, "MAP") != 0 || !isdigit(name[3]) || !isdigit(name[4]))
    return false;
  // For MAP17 this gives 1 * 10 + 7 = 17.
  const int n = (name[3] - '0') * 10 + (name[4] - '0');
  return n >= 1 && n <= 32;
}

// Accepts E1M1 to E9M9; a zero in either place is refused.
bool IsDoomMap(const std::string& name) {
  return name.size() == 4 && name[0] == 'E' && name[1] >= '1' && name[1] <= '9' && name[2] == 'M' &&
         name[3] >= '1' && name[3] <= '9';
}

// v & (v - 1) clears the lowest set bit, so only a single-bit number becomes zero: 16 & 15 is 0,
// but 24 & 23 is 16. Zero would pass that test too, hence the check that v is positive.
bool IsPowerOfTwo(int32_t v) { return v > 0 && (v & (v - 1)) == 0; }

}  // namespace

// Each file is checked twice: parsed on its own, so that a failure names the file, and then looked
// up by id in the set loaded by the fixture.
TEST_F(ShippedConfigs, AllThreeLoadAndValidate) {
  EXPECT_EQ(loaded_, 3);
  // The id used for lookup and the game value stored in the file are separate: doom2.cfg has the
  // id "Doom 2" but the game "Doom II".
  struct Shipped {
    const char* file;
    const char16_t* id;
    const char16_t* game;
  };
  for (const Shipped& s : {Shipped{"zeph.cfg", u"ZEPH", u"ZEPH"}, Shipped{"doom2.cfg", u"Doom 2", u"Doom II"},
                           Shipped{"doom.cfg", u"Doom", u"Doom"}}) {
    SCOPED_TRACE(s.file);
    // This is a private copy, so validating and preparing it does not touch the shared trees.
    ConfigPtr raw = ConfigLoad(kShippedConfigs / s.file);
    ASSERT_TRUE(raw) << "does not parse";
    EXPECT_TRUE(ValidateFOFConfig(raw.get()));
    EXPECT_TRUE(PrepareMapConfig(raw.get()));
    const CONFIG* config = Config(s.id);
    ASSERT_TRUE(config);
    EXPECT_EQ(ConfigGetStringValue(config, u"game"), s.game);
    EXPECT_EQ(ConfigGetStringValueA(config, u"sky"), "F_SKY1");
    for (const char16_t* lump : {u"THINGS", u"LINEDEFS", u"SIDEDEFS", u"VERTEXES", u"SEGS", u"SSECTORS",
                                 u"NODES", u"SECTORS", u"REJECT", u"BLOCKMAP"})
      EXPECT_TRUE(ConfigNodeExists(ConfigGetSubsection(config, u"maplumpnames"), lump)) << U16ToAnsi(lump);

    // Every thing type has a title, a category, a sensible size and a power-of-two z factor,
    // and the default thing is one of them.
    const CONFIG* things = Things(config);
    EXPECT_FALSE(ConfigIsEmpty(things));
    ConfigIterate(things, [&](CONFIG& type) {
      const CONFIG* info = type.subsection.get();
      EXPECT_FALSE(ConfigGetStringValue(info, u"title").empty()) << U16ToAnsi(type.name);
      EXPECT_FALSE(ConfigGetStringValue(info, u"category").empty()) << U16ToAnsi(type.name);
      EXPECT_GT(ConfigGetInteger(info, u"width"), 0) << U16ToAnsi(type.name);
      EXPECT_GT(ConfigGetInteger(info, u"height"), 0) << U16ToAnsi(type.name);
      // The factor splits the 16-bit flags word between flags and height, which works on a bit
      // boundary only. With 16 the low four bits are flags and the upper twelve are height.
      EXPECT_TRUE(IsPowerOfTwo(ConfigGetInteger(info, u"zfactor"))) << U16ToAnsi(type.name);
      // A lump name in a wad has room for eight characters, so a longer sprite name could match no
      // lump.
      EXPECT_LE(ConfigGetStringLength(info, u"sprite"), 8u) << U16ToAnsi(type.name);
      return true;
    });
    EXPECT_TRUE(GetThingConfigInfo(things, static_cast<uint16_t>(ConfigGetInteger(config, u"defaultthing"))));

    // Every linedef category has a title, so every effect reaches the flat list.
    ConfigIterate(ConfigGetSubsection(config, u"linedeftypes"), [&](CONFIG& category) {
      EXPECT_EQ(category.kind, ConfigKind::Subsection) << U16ToAnsi(category.name);
      const CONFIG* flat = ConfigGetSubsection(config, u"__ldtypesflat");
      ConfigIterate(ConfigGetSubsection(category.subsection.get(), u"values"), [&](CONFIG& effect) {
        EXPECT_TRUE(ConfigNodeExists(flat, effect.name)) << U16ToAnsi(effect.name);
        return true;
      });
      return true;
    });
  }
}

// Checks the two Doom configurations against real map data: a type that a map places but the
// configuration lacks fails with its number and the name of a map.
TEST_F(ShippedConfigs, DoomConfigsKnowEveryThingOfFreedoomsMaps) {
  struct Wad {
    const char* file;
    const char16_t* id;
    bool (*isMap)(const std::string&);
  };
  // Each wad comes with the marker test for its own naming scheme, MAPxx or ExMy.
  for (const Wad& w :
       {Wad{"freedoom2.wad", u"Doom 2", IsDoom2Map}, Wad{"freedoom1.wad", u"Doom", IsDoomMap}}) {
    SCOPED_TRACE(w.file);
    const CONFIG* things = Things(Config(w.id));
    ASSERT_TRUE(things);
    const auto types = ThingTypesInWad(FreedoomWad(w.file), w.isMap);
    // A lower bound on distinct types keeps the loop below from passing on a nearly empty result.
    EXPECT_GT(types.size(), 50u);
    for (const auto& [type, map] : types)
      EXPECT_TRUE(GetThingConfigInfo(things, type)) << "type " << type << " in " << map;
  }
}

TEST_F(ShippedConfigs, DoomConfigsKeepThingFlagsWholeAndSectorEffectsPlain) {
  for (const char16_t* id : {u"Doom 2", u"Doom"}) {
    SCOPED_TRACE(U16ToAnsi(id));
    const CONFIG* config = Config(id);
    ASSERT_TRUE(config);
    // Doom things have no height in their flags: all 16 bits are flags.
    ConfigIterate(Things(config), [](CONFIG& type) {
      // 65536 is 2 to the 16th, one past the largest 16-bit value, so no bit is left over for a
      // height.
      EXPECT_EQ(ConfigGetInteger(type.subsection.get(), u"zfactor"), 65536) << U16ToAnsi(type.name);
      return true;
    });
    EXPECT_EQ(ConfigGetInteger(config, u"thingeffectnybble"), 0);
    EXPECT_EQ(ConfigGetInteger(config, u"seceffectnybble"), 0);
    EXPECT_FALSE(ConfigNodeExists(config, u"fofs"));
    const CONFIG* sectors = ConfigGetSubsection(config, u"sectortypes");
    // With false the number is looked up whole. The ZEPH test passes true to have it split into
    // nybbles.
    EXPECT_EQ(GetEffectDisplayText(9, sectors, false), u"9 - Secret");
    const CONFIG* flat = ConfigGetSubsection(config, u"__ldtypesflat");
    EXPECT_EQ(GetEffectDisplayText(1, flat, false), u"1 - Doors: DR Door Open Wait Close (monsters too)");
    EXPECT_EQ(GetThingTypeDisplayText(3001, Things(config)), u"3001 - Imp");
    const CONFIG* flags = ConfigGetSubsection(config, u"thingflags");
    // Flag entries are named by the decimal value of their bit, so "8" is bit 3.
    EXPECT_EQ(ConfigGetStringValue(flags, u"8"), u"Deaf");
    EXPECT_EQ(ConfigGetStringValue(GetThingConfigInfo(Things(config), 3001), u"multitext"), u"Multiplayer");
  }
  // Doom II's own things are left out of the E#M# configuration.
  EXPECT_TRUE(GetThingConfigInfo(Things(Config(u"Doom 2")), 64));
  EXPECT_FALSE(GetThingConfigInfo(Things(Config(u"Doom")), 64));
}

TEST_F(ShippedConfigs, ZephConfigCarriesEveryFeature) {
  const CONFIG* zeph = Config(u"ZEPH");
  ASSERT_TRUE(zeph);
  const CONFIG* things = Things(zeph);
  const CONFIG* flat = ConfigGetSubsection(zeph, u"__ldtypesflat");
  EXPECT_NE(ConfigGetInteger(zeph, u"thingeffectnybble"), 0);
  EXPECT_NE(ConfigGetInteger(zeph, u"seceffectnybble"), 0);

  // Sector effects in four parts.
  const CONFIG* sectors = ConfigGetSubsection(zeph, u"sectortypes");
  for (const char16_t* part : {u"nybble0", u"nybble1", u"nybble2", u"nybble3"})
    EXPECT_FALSE(ConfigIsEmpty(ConfigGetSubsection(sectors, part))) << U16ToAnsi(part);
  // From the lowest nybble up, 0x0201 holds 1, 0, 2 and 0. The parts that are zero add nothing to
  // the text.
  EXPECT_EQ(GetEffectDisplayText(0x0201, sectors, true), u"1 - Damage; 2 - Wind/Current");

  // Flags: thing flags below the z factor, linedef flags over all 16 bits.
  ConfigIterate(ConfigGetSubsection(zeph, u"thingflags"), [](CONFIG& flag) {
    // A name that is not a number becomes 99 and so fails the comparison.
    EXPECT_LT(ParseInt(flag.name).value_or(99), 16) << U16ToAnsi(flag.name);
    return true;
  });
  EXPECT_TRUE(ConfigNodeExists(ConfigGetSubsection(zeph, u"linedefflags"), u"32768"));

  // Level header: only the optional bits, and the choices of the dialogue.
  const int32_t headerflags = ConfigGetInteger(zeph, u"headerflags");
  EXPECT_NE(headerflags, 0);
  // The mask holds bits 1, 5, 22, 23 and 24. A value of 0x22 passes, while 0x26 leaves 4 and
  // fails.
  EXPECT_EQ(headerflags & ~0x1C00022, 0);
  EXPECT_FALSE(ConfigIsEmpty(ConfigGetSubsection(zeph, u"leveltypes")));
  EXPECT_TRUE(ConfigNodeExists(ConfigGetSubsection(zeph, u"weather"), u"0"));
  int32_t levelTypes = 0;
  ConfigIterate(ConfigGetSubsection(zeph, u"leveltypes"), [&](CONFIG& t) {
    levelTypes |= static_cast<int32_t>(ParseInt(t.name).value_or(0));
    return true;
  });
  // 4099 is 4096 + 2 + 1. Each of these bits must come from some entry, and further bits may be
  // offered as well.
  EXPECT_EQ(levelTypes & 4099, 4099) << "the header's default type of level is offered";

  // Wiki templates with exactly one number each.
  const CONFIG* wiki = ConfigGetSubsection(zeph, u"wiki");
  // Equal first and last positions mean a single %d, but they are also equal when there is none,
  // so presence is checked separately.
  for (const char16_t* key : {u"ldeffect", u"seceffect", u"thing"}) {
    const std::u16string t = ConfigGetStringValue(wiki, key);
    EXPECT_NE(t.find(u"%d"), std::u16string::npos) << U16ToAnsi(key);
    EXPECT_EQ(t.find(u"%d"), t.rfind(u"%d")) << U16ToAnsi(key);
  }

  // Gyre mode: both types are things, and axes draw their radius.
  const CONFIG* gyre = ConfigGetSubsection(zeph, u"gyre");
  ASSERT_TRUE(gyre);
  EXPECT_TRUE(GetThingConfigInfo(things, static_cast<uint16_t>(ConfigGetInteger(gyre, u"axistransfer"))));
  EXPECT_TRUE(GetThingConfigInfo(things, static_cast<uint16_t>(ConfigGetInteger(gyre, u"axistransferline"))));
  int circles = 0, arrows = 0, hanging = 0;
  ConfigIterate(things, [&](CONFIG& type) {
    circles += ConfigGetInteger(type.subsection.get(), u"circle") != 0;
    arrows += ConfigGetInteger(type.subsection.get(), u"arrow") != 0;
    hanging += ConfigGetInteger(type.subsection.get(), u"hangs") != 0;
    return true;
  });
  EXPECT_GT(circles, 0);
  EXPECT_GT(arrows, 0);
  EXPECT_GT(hanging, 0);
  EXPECT_EQ(GetThingTypeDisplayText(1, things), u"1 - Player 1 Start");

  // FOFs: the two flags the engine reads, every special a linedef effect, normal,
  // translucent and custom types, and a colourmap effect.
  const CONFIG* fofs = ConfigGetSubsection(zeph, u"fofs");
  ASSERT_TRUE(fofs);
  const CONFIG* fofFlags = ConfigGetSubsection(fofs, u"flags");
  // The bit is read from the configuration, so the count of translucent specials below follows the
  // file. Were it zero, that count could never rise.
  const int32_t translucent = ConfigGetInteger(ConfigGetSubsection(fofFlags, u"FF_TRANSLUCENT"), u"value");
  EXPECT_EQ(ConfigGetInteger(ConfigGetSubsection(fofFlags, u"FF_EXISTS"), u"value"), 1);
  EXPECT_NE(translucent, 0);
  int customs = 0, translucents = 0, interiors = 0;
  ConfigIterate(ConfigGetSubsection(fofs, u"specials"), [&](CONFIG& special) {
    const CONFIG* s = special.subsection.get();
    EXPECT_TRUE(s) << U16ToAnsi(special.name);
    EXPECT_TRUE(ConfigNodeExists(flat, special.name)) << U16ToAnsi(special.name);
    customs += ConfigGetInteger(s, u"custom") != 0;
    translucents += (ConfigGetInteger(s, u"flags") & translucent) != 0;
    // The addition comes after the ||, so a special with both properties counts once.
    interiors += ConfigGetInteger(s, u"airbob") != 0 || ConfigGetInteger(s, u"rising") != 0;
    EXPECT_EQ(ConfigGetInteger(s, u"flags") & 1, 1) << U16ToAnsi(special.name) << " lacks FF_EXISTS";
    return true;
  });
  EXPECT_EQ(customs, 1);
  EXPECT_GT(translucents, 0);
  EXPECT_GT(interiors, 0);
  // Entries of the flat list are named by number, so the integer is turned into text for the
  // lookup.
  EXPECT_TRUE(ConfigNodeExists(flat, IntToU16(ConfigGetInteger(fofs, u"colourmap"))));
}
