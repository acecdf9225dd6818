/*
 * Checks how the path of a wad's options file comes from the wad's own path, which files are
 * accepted when options are loaded, and how a map's section is fetched or filled in. Tests that
 * touch the disk work in a TempDir and pass the path of the wad, since the load and write calls
 * derive the .kvo path themselves. Tests that fetch a map's section keep an OptionsEnv alive and
 * load the main configuration first, because g_lpcfgMain is the source of the defaults handed to
 * GetMapOptionsFromWadOpt.
 */
#include "wad/wadopts.h"

#include <gtest/gtest.h>

#include <cstring>

#include "config/options.h"
#include "foundation/config.h"
#include "foundation/text.h"
#include "support/fixtures.h"
#include "support/options_env.h"

using namespace tessaly;
using namespace tessaly::test;
namespace fs = std::filesystem;

namespace {

void WriteText(const fs::path& path, const std::string& text) {
  WriteFileBytes(path, std::vector<uint8_t>(text.begin(), text.end()));
}

}  // namespace

// The extension starts at the last dot after the last slash, so the dot in "/maps.old/level" does
// not count and .kvo is appended. In "a.b\level" the last dot follows "a", and everything from
// there on is replaced. A name that already ends in .kvo, in either letter case, gets a second
// one, so the options path never equals the wad's.
TEST(WadOptionsFilename, ReplacesTheLastExtensionOfTheFileNameOnly) {
  struct Case {
    std::u16string wad;
    std::u16string options;
  } cases[] = {
      {u"/maps/level.wad", u"/maps/level.kvo"},
      {u"/maps/level.v2.wad", u"/maps/level.v2.kvo"},
      {u"/maps.old/level", u"/maps.old/level.kvo"},
      {u"level", u"level.kvo"},
      {u"/maps/level.", u"/maps/level.kvo"},
      {u"/maps/level.kvo", u"/maps/level.kvo.kvo"},
      {u"/maps/level.KVO", u"/maps/level.KVO.kvo"},
      {u"/maps/a.b\\level", u"/maps/a.kvo"},  // a backslash is part of the name here
      {u"", u".kvo"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(U16ToUtf8(c.wad));
    EXPECT_EQ(WadOptionsFilename(c.wad), c.options);
  }
  // The path form has to agree with the string form: only ".wad" goes and ".v2" stays.
  EXPECT_EQ(WadOptionsPath("/maps/level.v2.wad"), fs::path("/maps/level.v2.kvo"));
}

// The result counts the terminating zero: 12 units of name plus one make 13. A null buffer asks
// for that size, while a real buffer of capacity 0 gives 0 and is not written to.
TEST(WadOptionsFilename, BufferFormReportsTheCapacityNeededAndCutsToFit) {
  const std::u16string wad = u"/m/level.wad";  // options name "/m/level.kvo": 12 units
  EXPECT_EQ(LoadWadOptionsFilename(wad, nullptr, 0), 13u);
  char16_t buffer[20];
  // The filler makes a missing terminator visible, as the string built from the buffer would run
  // on into the '#' units.
  std::fill(std::begin(buffer), std::end(buffer), u'#');
  EXPECT_EQ(LoadWadOptionsFilename(wad, buffer, 20), 13u);
  EXPECT_EQ(std::u16string(buffer), u"/m/level.kvo");
  // Capacity 5 leaves room for four units and the terminator, so "/m/level.kvo" is cut to "/m/l"
  // and the result is the 5 units used, not the 13 needed.
  EXPECT_EQ(LoadWadOptionsFilename(wad, buffer, 5), 5u);
  EXPECT_EQ(std::u16string(buffer), u"/m/l");
  buffer[0] = u'#';
  EXPECT_EQ(LoadWadOptionsFilename(wad, buffer, 0), 0u);
  EXPECT_EQ(buffer[0], u'#');
}

TEST(WadOptions, FreshOptionsHoldTheTypeAndNodeDefaults) {
  ConfigPtr o = NewWadOptions();
  EXPECT_EQ(ConfigGetStringValue(o.get(), u"type"), u"ZEPH Tessaly Wad Options");
  EXPECT_EQ(ConfigGetInteger(o.get(), u"nodebuild"), 2);
  EXPECT_EQ(ConfigGetInteger(o.get(), u"buildblockmap"), 1);
  // A new set of options names no game configuration; the key appears once StoreMapCfgForWad has
  // put one there.
  EXPECT_FALSE(ConfigNodeExists(o.get(), u"mapconfig"));
}

// A rejected file still yields usable options, namely the defaults: none of its entries survive,
// even those that parse well. Each file sets nodebuild to 0 because the default is 2, which tells
// an accepted file from a rejected one.
TEST(WadOptions, OnlyAFileOfExactlyOurTypeIsRead) {
  TempDir d("wadopts");
  fs::path wad = d / "level.wad";
  struct Case {
    const char* name;
    const char* contents;  // null: no file
    bool accepted;
  } cases[] = {
      {"ours", "type = \"ZEPH Tessaly Wad Options\"; mapconfig = \"zeph\"; nodebuild = 0;", true},
      {"other letter case", "type = \"zeph tessaly wad options\"; mapconfig = \"zeph\"; nodebuild = 0;",
       false},
      {"no type", "mapconfig = \"zeph\"; nodebuild = 0;", false},
      {"type not a string", "type = 1; mapconfig = \"zeph\"; nodebuild = 0;", false},
      {"syntax error", "type = \"ZEPH Tessaly Wad Options\"; mapconfig = ", false},
      {"no file", nullptr, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each row starts without a file; otherwise the "no file" row would load what the row before
    // it had written.
    fs::remove(d / "level.kvo");
    if (c.contents) WriteText(d / "level.kvo", c.contents);
    ConfigPtr o = LoadWadOptions(wad);
    ASSERT_TRUE(o);
    EXPECT_EQ(ConfigGetStringValue(o.get(), u"type"), u"ZEPH Tessaly Wad Options");
    EXPECT_EQ(ConfigGetStringValue(o.get(), u"mapconfig"), c.accepted ? u"zeph" : u"");
    EXPECT_EQ(ConfigGetInteger(o.get(), u"nodebuild"), c.accepted ? 0 : 2);
    // No row sets this key, so the accepted file too must have had its missing default filled in.
    EXPECT_EQ(ConfigGetInteger(o.get(), u"buildblockmap"), 1);
  }
}

TEST(WadOptions, WrittenOptionsReadBackBesideTheWad) {
  TempDir d("wadopts-write");
  fs::path wad = d / "level.wad";
  ConfigPtr o = NewWadOptions();
  ConfigPtr game = ConfigCreate();
  ConfigSetString(game.get(), u"id", u"doom2");
  StoreMapCfgForWad(o.get(), game.get());
  // Zero differs from the default of 2, so the value read back below can only come from the file.
  ConfigSetInteger(o.get(), u"nodebuild", 0);
  ASSERT_EQ(WriteWadOptions(wad, o.get()), 0);
  EXPECT_TRUE(fs::exists(d / "level.kvo"));
  ConfigPtr back = LoadWadOptions(wad);
  EXPECT_EQ(ConfigGetStringValue(back.get(), u"mapconfig"), u"doom2");
  EXPECT_EQ(ConfigGetInteger(back.get(), u"nodebuild"), 0);

  // The folder does not exist and the write does not create it; failure is reported as 1, success
  // as 0.
  EXPECT_EQ(WriteWadOptions(d / "missing" / "level.wad", o.get()), 1);
}

// Replacing the extension of "odd.kvo" would give the wad's own path, and writing the options
// would then overwrite the wad. The appended second extension prevents that.
TEST(WadOptions, WritingTheOptionsOfAKvoNamedWadLeavesTheWadAlone) {
  TempDir d("wadopts-kvo");
  fs::path wad = d / "odd.kvo";
  WriteText(wad, "PWAD");
  ASSERT_EQ(WriteWadOptions(wad, NewWadOptions().get()), 0);
  std::vector<uint8_t> bytes = ReadFileBytes(wad);
  EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "PWAD");
  EXPECT_TRUE(fs::exists(d / "odd.kvo.kvo"));
}

// Values are looked up in the editor's configuration first and fall back to built-in ones key by
// key: upper is set there, middle and lower are not and become GFZROCK. Texture names are cut to
// eight characters, so LONGTEXTURENAME becomes LONGTEXT.
TEST(WadOptions, MapOptionsAreCreatedFromTheEditorDefaults) {
  OptionsEnv env;
  env.WriteEditorConfig(
      "type = \"ZEPH Tessaly Configuration\";\n"
      "defaulttexture { upper = \"LONGTEXTURENAME\"; }\n"
      "defaultsector { hceiling = 256; tfloor = \"FLAT5\"; }");
  ASSERT_EQ(LoadMainConfigurationFile(), 1);

  ConfigPtr o = NewWadOptions();
  CONFIG* map = GetMapOptionsFromWadOpt(o.get(), u"MAP07", g_lpcfgMain.get());
  ASSERT_NE(map, nullptr);
  // The returned pointer is the section inside the wad options, not a copy, so edits made through
  // it are part of what gets written, and it must not outlive those options.
  EXPECT_EQ(ConfigGetSubsection(o.get(), u"MAP07"), map);
  EXPECT_EQ(ConfigGetInteger(map, u"gametype"), 6);
  const CONFIG* tex = ConfigGetSubsection(map, u"defaulttexture");
  EXPECT_EQ(ConfigGetStringValue(tex, u"upper"), u"LONGTEXT");
  EXPECT_EQ(ConfigGetStringValue(tex, u"middle"), u"GFZROCK");
  EXPECT_EQ(ConfigGetStringValue(tex, u"lower"), u"GFZROCK");
  const CONFIG* sec = ConfigGetSubsection(map, u"defaultsector");
  EXPECT_EQ(ConfigGetStringValue(sec, u"tfloor"), u"FLAT5");
  EXPECT_EQ(ConfigGetStringValue(sec, u"tceiling"), u"GFZFLR01");
  EXPECT_EQ(ConfigGetInteger(sec, u"hfloor"), 128);
  EXPECT_EQ(ConfigGetInteger(sec, u"hceiling"), 256);
  EXPECT_EQ(ConfigGetInteger(sec, u"brightness"), 255);
  // A resource wad has no default, so the key stays absent instead of being created empty.
  EXPECT_FALSE(ConfigNodeExists(map, u"resourcewad"));
}

TEST(WadOptions, MapOptionsFromTheFileKeepTheirValuesAndGainMissingKeys) {
  OptionsEnv env;
  ASSERT_EQ(LoadMainConfigurationFile(), 1);
  ConfigPtr o = ConfigParse(
      u"type = \"ZEPH Tessaly Wad Options\";\n"
      u"MAP01 { gametype = 2; resourcewad = \"/r.wad\"; defaulttexture { middle = \"STONE\"; } }\n"
      u"MAP02 = 5;");
  ASSERT_TRUE(o);
  // The section is found whatever the letter case, so "map01" reaches MAP01 and no second section
  // is made. Defaults are merged inside subsections too: middle keeps STONE while upper is added
  // beside it.
  CONFIG* map = GetMapOptionsFromWadOpt(o.get(), u"map01", g_lpcfgMain.get());
  EXPECT_EQ(ConfigGetInteger(map, u"gametype"), 2);
  EXPECT_EQ(ConfigGetStringValue(map, u"resourcewad"), u"/r.wad");
  EXPECT_EQ(ConfigGetStringValue(ConfigGetSubsection(map, u"defaulttexture"), u"middle"), u"STONE");
  EXPECT_EQ(ConfigGetStringValue(ConfigGetSubsection(map, u"defaulttexture"), u"upper"), u"GFZROCK");
  EXPECT_EQ(ConfigGetInteger(ConfigGetSubsection(map, u"defaultsector"), u"hceiling"), 512);

  // An entry of the wrong kind is replaced by a proper section.
  CONFIG* map2 = GetMapOptionsFromWadOpt(o.get(), u"MAP02", g_lpcfgMain.get());
  ASSERT_NE(map2, nullptr);
  EXPECT_EQ(ConfigGetInteger(map2, u"gametype"), 6);
}

// GetMapOptionsFromWadOpt creates a section it cannot find, so merely getting one back proves
// nothing. The stored 3 does: a section lost on the way would be created anew with gametype 6.
TEST(WadOptions, AMapNamedWithCharactersTheFileCannotHoldStillReadsBack) {
  OptionsEnv env;
  ASSERT_EQ(LoadMainConfigurationFile(), 1);
  TempDir d("wadopts-oddmap");
  ConfigPtr o = NewWadOptions();
  // Lump names are eight bytes of anything; a space or a brace must not spoil the file.
  for (const char16_t* name : {u"MAP01", u"MY MAP", u"{MAP}", u"A=B;"})
    ConfigSetInteger(GetMapOptionsFromWadOpt(o.get(), name, g_lpcfgMain.get()), u"gametype", 3);
  ASSERT_EQ(WriteWadOptions(d / "level.wad", o.get()), 0);
  ConfigPtr back = LoadWadOptions(d / "level.wad");
  for (const char16_t* name : {u"MAP01", u"MY MAP", u"{MAP}", u"A=B;"}) {
    SCOPED_TRACE(U16ToUtf8(name));
    EXPECT_EQ(ConfigGetInteger(GetMapOptionsFromWadOpt(back.get(), name, g_lpcfgMain.get()), u"gametype"), 3);
  }
  // An ordinary map name is still stored as it stands, so a direct lookup finds it without
  // GetMapOptionsFromWadOpt.
  EXPECT_NE(ConfigGetSubsection(back.get(), u"MAP01"), nullptr);
}
