/*
 * Exercises the game-configuration code on small texts and temporary folders. The in-memory tests
 * build a text with MinimalConfig, turn it into a tree with Parse or Prepared, and read the
 * completed values back through the same getters the program offers. The loading tests write files
 * first, then set the folder, then call LoadMapConfigs, and only then look configurations up by
 * id. Those tests work on the globals g_lpcfgMapConfigs and g_szMapOptDir, so they hold a
 * MapConfigsGuard that empties both at the end.
 */
#include "config/mapconfig.h"

#include <gtest/gtest.h>

#include <fstream>

#include "engine/things.h"
#include "foundation/config.h"
#include "foundation/text.h"
#include "support/fixtures.h"
#include "support/scripted_host.h"
#include "wad/map.h"

using namespace tessaly;
using namespace tessaly::test;
namespace fs = std::filesystem;

namespace {

// The smallest configuration that loads; `extra` is appended inside it.
std::string MinimalConfig(const std::string& id, const std::string& extra = "",
                          const std::string& type = "ZEPH Tessaly Game Configuration") {
  // `extra` goes last because a later entry replaces an earlier one of the same key: appending `id
  // = "";` yields an empty id, and a second thingtypes section takes the place of the empty one.
  // `id` and `type` are pasted between quotes without escaping, so they must contain no quote.
  return "type = \"" + type + "\";\ngame = \"Game " + id + "\";\nid = \"" + id +
         "\";\nmaplumpnames { THINGS; LINEDEFS; }\nthingtypes { }\nlinedeftypes { }\nsectortypes { }\n" +
         extra;
}

// Stops before preparation, so a test can look at the verdict of PrepareMapConfig or
// ValidateFOFConfig itself. Test texts are narrow strings and are widened here.
ConfigPtr Parse(const std::string& text) { return ConfigParse(AnsiToU16(text)); }

// Parses and prepares a configuration; null when it is rejected.
ConfigPtr Prepared(const std::string& text) {
  ConfigPtr config = Parse(text);
  // Preparation works in place: on success the same tree is returned, now also holding the
  // generated `__things` and `__ldtypesflat` sections.
  if (!config || !PrepareMapConfig(config.get())) return nullptr;
  return config;
}

// Binary mode keeps the bytes exactly as given. The stream closes when the function returns, so
// the file is complete before a loader opens it.
void WriteText(const fs::path& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary);
  out << text;
}

// Leaves no configurations or directory behind for other tests.
struct MapConfigsGuard {
  // A destructor also runs when a failed ASSERT leaves the test early; a clean-up call at the end
  // of the body would be skipped then.
  ~MapConfigsGuard() {
    UnloadMapConfigs();
    FreeMapConfigDirectoryName();
  }
};

}  // namespace

TEST(MapConfigValidation, FilesBreakingARequirementAreRejected) {
  struct Case {
    const char* what;
    std::string text;
    bool valid;
  };
  // Meets each rule for the section: 100 names a listed special, and 259 names one whose custom is
  // 1.
  const std::string fofs =
      "fofs { default = 100; defaultcustom = 259; flags { } specials { 100 { flags = 1; } 259 { custom = 1; "
      "} } }";
  // A wrong value is made by appending a replacement to the valid text. A missing key cannot be
  // made that way, so those two rows spell out the whole configuration.
  const Case cases[] = {
      {"minimal", MinimalConfig("g"), true},
      {"type in other letter case", MinimalConfig("g", "", "zeph tessaly GAME configuration"), true},
      {"other type", MinimalConfig("g", "", "Some Other Configuration"), false},
      {"type missing",
       "game = \"G\"; id = \"g\"; maplumpnames { } thingtypes { } linedeftypes { } sectortypes { }", false},
      {"type not a string", MinimalConfig("g", "type = 5;"), false},
      {"id missing",
       "type = \"ZEPH Tessaly Game Configuration\"; game = \"G\"; maplumpnames { } thingtypes { } "
       "linedeftypes { } sectortypes { }",
       false},
      {"id empty", MinimalConfig("g", "id = \"\";"), false},
      {"game empty", MinimalConfig("g", "game = \"\";"), false},
      {"maplumpnames not a section", MinimalConfig("g", "maplumpnames = 1;"), false},
      {"thingtypes not a section", MinimalConfig("g", "thingtypes = \"x\";"), false},
      {"linedeftypes not a section", MinimalConfig("g", "linedeftypes;"), false},
      {"sectortypes not a section", MinimalConfig("g", "sectortypes = 0;"), false},
      {"reserved __things present", MinimalConfig("g", "__things { }"), false},
      {"reserved __ldtypesflat present", MinimalConfig("g", "__ldtypesflat = 1;"), false},
      {"valid fofs", MinimalConfig("g", fofs), true},
      {"fofs without flags",
       MinimalConfig("g",
                     "fofs { default = 100; defaultcustom = 259; specials { 100 { } 259 { custom = 1; } } }"),
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ConfigPtr config = Parse(c.text);
    // The text must parse even in the rows that are to fail, so that a false verdict comes from
    // validation and not from a syntax error.
    ASSERT_TRUE(config);
    EXPECT_EQ(PrepareMapConfig(config.get()), c.valid);
    // The generated sections may both be there only after acceptance. They are tested together
    // because the reserved-name rows bring one of them along in the input: `__things { }` exists
    // there, but `__ldtypesflat` does not, so the result is still false.
    EXPECT_EQ(
        ConfigNodeExists(config.get(), u"__ldtypesflat") && ConfigGetSubsection(config.get(), u"__things"),
        c.valid);
  }
}

// Calls the fofs check alone, so no other requirement of a configuration can cause the verdict. An
// absent section counts as valid; once present, it must be complete.
TEST(FofConfigValidation, FofsSectionNeedsFlagsSpecialsAndBothDefaults) {
  struct Case {
    const char* what;
    std::string fofs;
    bool valid;
  };
  // The rows lacking a default or defaultcustom list a special 0 on purpose. A missing number read
  // as 0 would find that entry and pass, so only a check for the key itself rejects them.
  const Case cases[] = {
      {"no fofs at all", "", true},
      {"complete", "fofs { default = 1; defaultcustom = 2; flags { } specials { 1 { } 2 { custom = 1; } } }",
       true},
      {"custom type may be the default",
       "fofs { default = 2; defaultcustom = 2; flags { } specials { 2 { custom = 1; } } }", true},
      {"fofs not a section", "fofs = 1;", false},
      {"no specials", "fofs { default = 1; defaultcustom = 2; flags { } }", false},
      {"specials not a section", "fofs { default = 1; defaultcustom = 2; flags { } specials = 3; }", false},
      {"no default", "fofs { defaultcustom = 2; flags { } specials { 0 { } 2 { custom = 1; } } }", false},
      {"default names no special",
       "fofs { default = 7; defaultcustom = 2; flags { } specials { 2 { custom = 1; } } }", false},
      {"no defaultcustom", "fofs { default = 1; flags { } specials { 0 { custom = 1; } 1 { } } }", false},
      {"defaultcustom not custom",
       "fofs { default = 1; defaultcustom = 2; flags { } specials { 1 { } 2 { custom = 0; } } }", false},
      {"defaultcustom without custom key",
       "fofs { default = 1; defaultcustom = 2; flags { } specials { 1 { } 2 { flags = 1; } } }", false},
      {"defaultcustom names a plain entry",
       "fofs { default = 1; defaultcustom = 2; flags { } specials { 1 { } 2 = 1; } }", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ConfigPtr config = Parse(MinimalConfig("g", c.fofs));
    ASSERT_TRUE(config);
    EXPECT_EQ(ValidateFOFConfig(config.get()), c.valid);
  }
}

TEST(MapConfigThings, TypesAreCompletedFromTheirCategoryThenFromNeutralValues) {
  // Each field is looked up in the type, then its category, then the neutral values. 3001 is the
  // short form, a bare string that serves as the title. `note = 5` is no section and must not make
  // preparation fail.
  ConfigPtr config = Prepared(MinimalConfig("g", R"(
    thingflags { 8 = "Deaf"; 16 = "Multiplayer"; }
    thingtypes {
      monsters {
        title = "Monsters"; color = 16711680; zfactor = 32; arrow = 1; deaftext = "Ambush";
        values {
          3001 = "Imp";
          3002 { title = "Demon"; color = 255; width = 60; sprite = "SARGA1"; }
        }
      }
      plain { title = "Plain"; values { 7 { title = "Bare"; } } }
      note = 5;
    })"));
  ASSERT_TRUE(config);
  const CONFIG* things = ConfigGetSubsection(config.get(), u"__things");
  ASSERT_TRUE(things);

  const CONFIG* imp = GetThingConfigInfo(things, 3001);
  ASSERT_TRUE(imp);
  EXPECT_EQ(ConfigGetStringValue(imp, u"title"), u"Imp");
  EXPECT_EQ(ConfigGetInteger(imp, u"color"), 16711680);
  EXPECT_EQ(ConfigGetInteger(imp, u"zfactor"), 32);
  EXPECT_EQ(ConfigGetInteger(imp, u"arrow"), 1);
  EXPECT_EQ(ConfigGetStringValue(imp, u"deaftext"), u"Ambush");
  // Neither the type nor the category sets multitext, so the text comes from entry 16 of
  // thingflags. The deaftext above shows the category's "Ambush" winning over entry 8, "Deaf".
  EXPECT_EQ(ConfigGetStringValue(imp, u"multitext"), u"Multiplayer");
  // The category is recorded by its section key, `monsters`, not by its title, "Monsters".
  EXPECT_EQ(ConfigGetStringValue(imp, u"category"), u"monsters");

  const CONFIG* demon = GetThingConfigInfo(things, 3002);
  ASSERT_TRUE(demon);
  // The type's own 255 beats the category's 16711680. Width is the type's own as well, while
  // height is set nowhere and falls back to 64.
  EXPECT_EQ(ConfigGetInteger(demon, u"color"), 255);
  EXPECT_EQ(ConfigGetInteger(demon, u"width"), 60);
  EXPECT_EQ(ConfigGetInteger(demon, u"height"), 64);
  EXPECT_EQ(ConfigGetStringValue(demon, u"sprite"), u"SARGA1");

  const CONFIG* bare = GetThingConfigInfo(things, 7);
  ASSERT_TRUE(bare);
  // The values a type gets when neither it nor its category says anything, as with type 7, whose
  // entry holds only a title.
  struct Neutral {
    const char16_t* key;
    int32_t value;
  };
  for (const Neutral& n : {Neutral{u"arrow", 0},
                           {u"circle", 0},
                           {u"color", 8421504},
                           {u"error", 0},
                           {u"hangs", 0},
                           {u"height", 64},
                           {u"width", 64},
                           {u"zfactor", 16}}) {
    SCOPED_TRACE(U16ToAnsi(n.key));
    EXPECT_EQ(ConfigGetInteger(bare, n.key), n.value);
  }
  EXPECT_EQ(ConfigGetStringValue(bare, u"deaftext"), u"Deaf");
  EXPECT_EQ(ConfigGetStringValue(bare, u"sprite"), u"");
  EXPECT_EQ(ConfigGetStringValue(bare, u"category"), u"plain");

  // The completion is written back: a plain string entry has become a section.
  const CONFIG* values = ConfigGetSubsection(
      ConfigGetSubsection(ConfigGetSubsection(config.get(), u"thingtypes"), u"monsters"), u"values");
  const CONFIG* written = ConfigGetSubsection(values, u"3001");
  ASSERT_TRUE(written);
  EXPECT_EQ(ConfigGetStringValue(written, u"title"), u"Imp");
  EXPECT_EQ(ConfigGetInteger(written, u"zfactor"), 32);
}

TEST(MapConfigThings, ZFactorOfZeroOrLessIsTakenAsSixteen) {
  struct Case {
    const char* category;
    const char* type;
    int32_t expected;
  };
  // The correction follows inheritance. A type's 0 under a category's 32 gives 16, not 32, and a
  // type's 4 under a category's 0 stays 4. The last row shows that a value past 16 bits is not
  // cut.
  const Case cases[] = {
      {"zfactor = 0;", "", 16},  {"zfactor = -8;", "", 16},           {"zfactor = 32;", "zfactor = 0;", 16},
      {"", "zfactor = -1;", 16}, {"zfactor = 0;", "zfactor = 4;", 4}, {"zfactor = 65536;", "", 65536},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.category) + " / " + c.type);
    ConfigPtr config =
        Prepared(MinimalConfig("g", std::string("thingtypes { c { title = \"C\"; ") + c.category +
                                        " values { 5 { title = \"T\"; " + c.type + " } } } }"));
    ASSERT_TRUE(config);
    const CONFIG* things = ConfigGetSubsection(config.get(), u"__things");
    EXPECT_EQ(GetZFactor(things, 5), c.expected);
    // The corrected number is stored in the tree too, so code that reads zfactor directly agrees
    // with GetZFactor.
    EXPECT_EQ(ConfigGetInteger(GetThingConfigInfo(things, 5), u"zfactor"), c.expected);
  }
}

TEST(MapConfigThings, UnlistedTypesGetNeutralValues) {
  ConfigPtr config = Prepared(MinimalConfig(
      "g",
      "thingtypes { c { title = \"C\"; values { 1 { title = \"Start\"; arrow = 1; color = 305419896; "
      "circle = 1; zfactor = 8; } } } }"));
  ASSERT_TRUE(config);
  const CONFIG* things = ConfigGetSubsection(config.get(), u"__things");

  EXPECT_EQ(GetZFactor(things, 1), 8);
  EXPECT_EQ(GetZFactor(things, 2), 16);
  EXPECT_EQ(GetThingTypeDisplayText(1, things), u"1 - Start");
  // An unlisted thing type is shown without its number, unlike an unlisted effect, which reads
  // "65535 - Unknown".
  EXPECT_EQ(GetThingTypeDisplayText(2, things), u"Unknown");

  MapPtr map = AllocateMapStructure();
  map->iThings = 2;
  map->things[0].type = 1;
  map->things[1].type = 2;
  // Stale values, so that the zeros expected below prove that an unlisted type overwrites the
  // fields and does not merely leave them alone.
  map->things[1].arrow = 9;
  map->things[1].circle = 9;
  SetAllThingPropertiesFromType(map.get(), things);
  EXPECT_EQ(map->things[0].arrow, 1u);
  EXPECT_EQ(map->things[0].circle, 1u);
  EXPECT_EQ(map->things[0].colour, 0x345678u);  // 0x12345678 kept to 24 bits
  EXPECT_EQ(map->things[1].arrow, 0u);
  EXPECT_EQ(map->things[1].circle, 0u);
  EXPECT_EQ(map->things[1].colour, 8421504u);

  // An index outside the map is ignored.
  SetThingPropertiesFromType(map.get(), 2, things);
  SetThingPropertiesFromType(map.get(), -1, things);
  // Index 2 equals iThings, one past the last thing, but things[2] is still a slot of the array. A
  // write there would leave the neutral colour 8421504 and not 0.
  EXPECT_EQ(map->things[2].colour, 0u);
}

TEST(MapConfigLinedefs, FlatListJoinsCategoryTitleAndEffectText) {
  // Entries are walked in the tree's order: a, b, c here (each greater than the one before).
  ConfigPtr config = Prepared(MinimalConfig("g", R"(
    linedeftypes {
      a { title = "Doors"; values { 1 = "Open"; 2 { title = "ignored"; } } }
      b { values { 3 = "No title"; } }
      c { title = "Floors"; values { 4 = "Lower"; } }
      d = 5;
      e { title = "Never"; values { 6 = "Reached"; } }
    })"));
  ASSERT_TRUE(config);
  const CONFIG* flat = ConfigGetSubsection(config.get(), u"__ldtypesflat");
  ASSERT_TRUE(flat);
  EXPECT_EQ(ConfigGetStringValue(flat, u"1"), u"Doors: Open");
  EXPECT_EQ(ConfigGetStringValue(flat, u"4"), u"Floors: Lower");
  EXPECT_FALSE(ConfigNodeExists(flat, u"2"));  // not a string
  EXPECT_FALSE(ConfigNodeExists(flat, u"3"));  // category without a title
  EXPECT_FALSE(ConfigNodeExists(flat, u"6"));  // after an entry that is no section
  // The flat section is keyed by the decimal effect number, so it can be handed to
  // GetEffectDisplayText as it is.
  EXPECT_EQ(GetEffectDisplayText(4, flat, false), u"4 - Floors: Lower");
}

TEST(MapConfigWiki, TemplatesAreMadeSafeFormatsWithOneNumber) {
  struct Case {
    std::string written;
    std::u16string stored;
  };
  // The first %d is kept and each other percent sign is doubled, so formatting with one number
  // reads exactly one argument. "100%_%d" shows that the kept %d need not be the first percent
  // sign: it becomes "100%%_%d".
  const Case cases[] = {
      {"Linedef_%d", u"Linedef_%d"}, {"Page_%d%", u"Page_%d%%"}, {"A%dB%d", u"A%dB%%d"},
      {"100%_%d", u"100%%_%d"},      {"%s%d", u"%%s%d"},         {"none", u"none"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.written);
    ConfigPtr config = Prepared(MinimalConfig("g", "wiki { ldeffect = \"" + c.written + "\"; }"));
    ASSERT_TRUE(config);
    const CONFIG* wiki = ConfigGetSubsection(config.get(), u"wiki");
    EXPECT_EQ(ConfigGetStringValue(wiki, u"ldeffect"), c.stored);
    // The two missing templates become empty strings.
    EXPECT_TRUE(ConfigNodeExists(wiki, u"seceffect"));
    EXPECT_EQ(ConfigGetStringValue(wiki, u"thing"), u"");
  }
}

TEST(MapConfigTexts, DirectionNamesFollowTheCompass) {
  struct Case {
    int angle;
    const char16_t* text;
  };
  // Each direction spans 45 degrees around its axis, so borders fall at half degrees: 22 is still
  // East and 23 is North-East. The number is printed as given and not wrapped: -90 answers East,
  // although 270 lies in South's range of 248 to 292.
  const Case cases[] = {
      {0, u"East (0)"},      {22, u"East (22)"},       {338, u"East (338)"},       {-90, u"East (-90)"},
      {360, u"East (360)"},  {23, u"North-East (23)"}, {67, u"North-East (67)"},   {68, u"North (68)"},
      {90, u"North (90)"},   {112, u"North (112)"},    {113, u"North-West (113)"}, {157, u"North-West (157)"},
      {158, u"West (158)"},  {202, u"West (202)"},     {203, u"South-West (203)"}, {247, u"South-West (247)"},
      {248, u"South (248)"}, {292, u"South (292)"},    {293, u"South-East (293)"}, {337, u"South-East (337)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.angle);
    EXPECT_EQ(GetThingDirectionDisplayText(c.angle), c.text);
  }
}

TEST(MapConfigTexts, EffectTextsInWholeAndNybbleModes) {
  ConfigPtr whole = Parse("0 = \"Normal\"; 9 = \"Secret\";");
  // In nybble mode the 16-bit effect is split into four 4-bit parts, each looked up in its own
  // section, nybble0 being the lowest. 0x0201 has 1 in part 0 and 2 in part 2, which gives "1 -
  // Damage; 2 - Ice".
  ConfigPtr parts = Parse(
      "nybble0 { 0 = \"Plain\"; 1 = \"Damage\"; } nybble1 { 3 = \"Trigger\"; } nybble2 { 2 = \"Ice\"; } "
      "nybble3 { }");
  ConfigPtr empty = ConfigCreate();
  struct Case {
    const char* what;
    uint16_t effect;
    // Borrowed from the trees above, which must outlive the table. Null is allowed and makes each
    // shown part "Unknown".
    const CONFIG* section;
    bool nybbles;
    const char16_t* text;
  };
  // Parts 1 to 3 are left out when they are 0, while part 0 is shown even then: 0x0030 reads "0 -
  // Plain; 3 - Trigger".
  const Case cases[] = {
      {"listed", 9, whole.get(), false, u"9 - Secret"},
      {"zero listed", 0, whole.get(), false, u"0 - Normal"},
      {"zero unlisted", 0, empty.get(), false, u"0 - Unknown"},
      {"unlisted", 65535, whole.get(), false, u"65535 - Unknown"},
      {"parts 0 and 2", 0x0201, parts.get(), true, u"1 - Damage; 2 - Ice"},
      {"part 0 always shown", 0x0030, parts.get(), true, u"0 - Plain; 3 - Trigger"},
      {"unlisted part", 0x5000, parts.get(), true, u"0 - Plain; 5 - Unknown"},
      {"no section", 0x0011, nullptr, true, u"1 - Unknown; 1 - Unknown"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(GetEffectDisplayText(c.effect, c.section, c.nybbles), c.text);
  }
}

TEST(MapConfigTexts, BufferFormsCutAndAlwaysTerminate) {
  ConfigPtr parts = Parse("nybble0 { 1 = \"Damage\"; } nybble2 { 2 = \"Ice\"; }");
  char16_t buffer[32];
  // A filler that none of the texts contain shows which elements a call left untouched.
  std::fill(std::begin(buffer), std::end(buffer), u'#');

  GetEffectDisplayText(0x0201, parts.get(), buffer, 0, true);
  EXPECT_EQ(buffer[0], u'#');  // capacity 0 writes nothing

  GetEffectDisplayText(0x0201, parts.get(), buffer, 1, true);
  EXPECT_EQ(std::u16string(buffer), u"");

  // The capacity includes the terminator: "1 - Damage; " has 12 characters, so the zero lands in
  // buffer[12] and buffer[13] keeps its filler. The cut goes by length alone, so the separator
  // stays although nothing follows it.
  GetEffectDisplayText(0x0201, parts.get(), buffer, 13, true);
  EXPECT_EQ(std::u16string(buffer), u"1 - Damage; ");
  EXPECT_EQ(buffer[13], u'#');

  GetEffectDisplayText(0x0201, parts.get(), buffer, 32, true);
  EXPECT_EQ(std::u16string(buffer), u"1 - Damage; 2 - Ice");

  // Six elements hold the five letters of "North" and the terminator. The call below passes a null
  // section, gets "Unknown", and keeps three letters of it.
  GetThingDirectionDisplayText(90, buffer, 6);
  EXPECT_EQ(std::u16string(buffer), u"North");
  GetThingTypeDisplayText(5, nullptr, buffer, 4);
  EXPECT_EQ(std::u16string(buffer), u"Unk");
}

TEST(MapConfigIds, IdIsStoredWithUnderscoresAndFoundAsWritten) {
  // Characters that would end or split a key in the file format become underscores, one for one.
  // Different ids can therefore share a name, as "a b" and "a_b" do.
  EXPECT_EQ(MapConfigIDToSubSecName(u"a b\tc\rd\ne=f{g}h;i"), u"a_b_c_d_e_f_g_h_i");
  EXPECT_EQ(MapConfigIDToSubSecName(u"Doom 2"), u"Doom_2");
  // Also what a file could not read back: a leading comment mark, a zero, nothing at all.
  EXPECT_EQ(MapConfigIDToSubSecName(u"//game"), u"_/game");
  // The length is passed explicitly because a plain literal would be taken to end at the embedded
  // zero.
  EXPECT_EQ(MapConfigIDToSubSecName(std::u16string(u"a\0b", 3)), u"a_b");
  EXPECT_EQ(MapConfigIDToSubSecName(u""), u"_");

  MapConfigsGuard guard;
  TempDir dir("mapcfg-ids");
  WriteText(dir / "one.cfg", MinimalConfig("My Game"));
  SetMapConfigDirectory(dir.path);
  ASSERT_EQ(LoadMapConfigs(), 1);
  EXPECT_TRUE(ConfigGetSubsection(g_lpcfgMapConfigs.get(), u"My_Game"));
  const CONFIG* config = GetMapConfigByID(u"My Game");
  ASSERT_TRUE(config);
  EXPECT_EQ(ConfigGetStringValue(config, u"game"), u"Game My Game");
  // The requested id goes through the same conversion as the stored one, so both spellings lead to
  // the same node.
  EXPECT_EQ(GetMapConfigByID(u"My_Game"), config);
  EXPECT_EQ(GetMapConfigByID(u"Other"), nullptr);
}

TEST(MapConfigLoading, ValidFilesLoadInNameOrderAndLaterIdsReplaceEarlier) {
  MapConfigsGuard guard;
  TempDir dir("mapcfg-load");
  // Both files use the id "same", so the file name order decides which one remains: b.cfg is read
  // after a.cfg and replaces it.
  WriteText(dir / "a.cfg", MinimalConfig("same", "game = \"First\";"));
  WriteText(dir / "b.cfg", MinimalConfig("same", "game = \"Second\";"));
  WriteText(dir / "c.CFG", MinimalConfig("upper"));
  // None of the next five entries may load: a wrong type, a syntax error, an empty file, another
  // extension, and a directory with a matching name. The upper-case extension of c.CFG above does
  // count.
  WriteText(dir / "d.cfg", MinimalConfig("bad", "", "Wrong Type"));
  WriteText(dir / "e.cfg", "this is { not valid");
  WriteText(dir / "f.cfg", "");
  WriteText(dir / "g.txt", MinimalConfig("text"));
  fs::create_directory(dir / "h.cfg");
  SetMapConfigDirectory(dir.path);

  EXPECT_EQ(LoadMapConfigs(), 3);  // both "same" files count
  ASSERT_TRUE(GetMapConfigByID(u"same"));
  EXPECT_EQ(ConfigGetStringValue(GetMapConfigByID(u"same"), u"game"), u"Second");
  EXPECT_TRUE(GetMapConfigByID(u"upper"));
  EXPECT_FALSE(GetMapConfigByID(u"bad"));
  EXPECT_FALSE(GetMapConfigByID(u"text"));

  // The list follows the tree's order; the default is the sentinel's first child.
  const auto list = AddMapConfigsToList();
  // Two entries, although LoadMapConfigs answered 3: the return value counts the files loaded, the
  // list the ids that remain.
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0].first, u"Second");
  // The list hands out the same pointers as the look-up by id, not copies, so they belong to the
  // loaded tree.
  EXPECT_EQ(list[0].second, GetMapConfigByID(u"same"));
  EXPECT_EQ(list[1].first, u"Game upper");
  EXPECT_EQ(GetDefaultMapConfig(), GetMapConfigByID(u"same"));

  // The guard unloads once more at the end of the test, so unloading must also work when nothing
  // is loaded.
  UnloadMapConfigs();
  EXPECT_EQ(GetDefaultMapConfig(), nullptr);
  EXPECT_TRUE(AddMapConfigsToList().empty());
}

TEST(MapConfigLoading, DirectoryMayHoldConfMapFolder) {
  MapConfigsGuard guard;
  TempDir dir("mapcfg-tree");
  fs::create_directories(dir / "conf" / "map");
  WriteText(dir / "outer.cfg", MinimalConfig("outer"));
  WriteText(dir.path / "conf" / "map" / "inner.cfg", MinimalConfig("inner"));
  // The outer folder is passed, yet files are taken from conf/map below it. Once that folder
  // exists, configurations lying directly in the given one are not read.
  SetMapConfigDirectory(dir.path);
  EXPECT_EQ(LoadMapConfigs(), 1);
  EXPECT_TRUE(GetMapConfigByID(u"inner"));
  EXPECT_FALSE(GetMapConfigByID(u"outer"));
}

TEST(MapConfigLoading, EmptyFolderLoadsNothing) {
  MapConfigsGuard guard;
  TempDir dir("mapcfg-empty");
  SetMapConfigDirectory(dir.path);
  // A folder without files gives a count of 0 and a null default, so a caller must check the
  // default before using it.
  EXPECT_EQ(LoadMapConfigs(), 0);
  EXPECT_EQ(GetDefaultMapConfig(), nullptr);
}

TEST(MapConfigDirectory, CommandLineFolderIsMadeAbsoluteElseConfBesideProgram) {
  MapConfigsGuard guard;
  SetMapConfigDirectory(fs::path("some/relative"));
  EXPECT_TRUE(g_szMapOptDir.is_absolute());
  // A relative folder is resolved against the working directory at the time of the call, so a
  // later change of directory does not move it.
  EXPECT_EQ(g_szMapOptDir, (fs::current_path() / "some/relative").lexically_normal());

  // The build places conf/ beside the test program.
  SetMapConfigDirectory(std::nullopt);
  // On Linux /proc/self/exe links to the running program, so the expected path does not depend on
  // where the test was started.
  EXPECT_EQ(g_szMapOptDir, fs::read_symlink("/proc/self/exe").parent_path() / "conf" / "map");
  // An empty path counts as no folder given, just like nullopt.
  SetMapConfigDirectory(fs::path());
  EXPECT_EQ(g_szMapOptDir, fs::read_symlink("/proc/self/exe").parent_path() / "conf" / "map");

  FreeMapConfigDirectoryName();
  EXPECT_TRUE(g_szMapOptDir.empty());
}

TEST(MapConfigBrowse, BrowseForBinaryReturnsTheChosenFileOrNothing) {
  ScriptedHost script;
  ScopedScriptedHost host(script);
  // The answers are handed out in the order they are pushed: first a chosen file, then nullopt for
  // a choice that was not made.
  script.files.push_back(fs::path("/usr/games/game"));
  script.files.push_back(std::nullopt);
  EXPECT_EQ(BrowseForBinary(), fs::path("/usr/games/game"));
  EXPECT_EQ(BrowseForBinary(), std::nullopt);
}
