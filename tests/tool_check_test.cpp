// tessaly-tool check, run as a level designer's build script runs it, on copies of
// Freedoom Phase 2 and on a tiny wad made here.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "engine/errorcheck.h"
#include "engine/mapload.h"
#include "external/process.h"
#include "foundation/config.h"
#include "foundation/messages.h"
#include "foundation/text.h"
#include "support/external_support.h"
#include "support/fixtures.h"
#include "support/map_builder.h"
#include "support/options_env.h"
#include "support/tool_run.h"
#include "wad/map.h"
#include "wad/wad.h"
#include "wad/wadopts.h"

namespace tessaly {
namespace {

namespace fs = std::filesystem;
using test::ReadText;

// A run of the tool with its standard output split into lines.
struct ToolRun {
  // Keeps -1, which no exit status equals, until a finished run fills it in.
  int status = -1;
  std::vector<std::string> out;
  std::string err;
};

// Wraps the helper of the same name in test. getline drops the newlines and yields nothing for
// empty output, so out.size() is the number of lines the tool printed. A last line without a
// newline still counts. Standard error stays in one piece, for searches and failure messages.
ToolRun RunTool(const std::vector<std::string>& args) {
  test::ToolRun run = test::RunTool(args);
  std::vector<std::string> lines;
  std::istringstream in(run.out);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return {run.status, std::move(lines), std::move(run.err)};
}

// Lump names such as SIDEDEFS repeat from map to map, so the search for `lump` starts at the map's
// own marker and not at the start of the wad. A lump that cannot be read comes back as an empty
// vector, the same as one with no bytes.
std::vector<uint8_t> MapLump(const WAD* wad, const std::string& map, const char* lump) {
  const int32_t marker = GetLumpIndex(wad, 0, -1, map);
  return ReadLump(wad, GetLumpIndex(wad, marker, -1, lump)).value_or(std::vector<uint8_t>{});
}

class ToolCheck : public ::testing::Test {
 protected:
  void SetUp() override {
    // GTEST_SKIP returns from SetUp and keeps the test body from running, so the copy below is not
    // tried without its source.
    if (!fs::exists(test::FreedoomWad("freedoom2.wad"))) GTEST_SKIP() << "freedoom2.wad is not installed";
    fs::copy_file(test::FreedoomWad("freedoom2.wad"), input);
  }

  // Finds the errors in this process with the engine's own calls, as the reference for what the
  // tool prints. The load is checked with EXPECT because ASSERT needs a function that returns
  // void.
  std::vector<MAPERROR> RawErrors(const fs::path& path, const std::string& name) {
    WadPtr wad = OpenWad(path);
    MapPtr map = AllocateMapStructure();
    EXPECT_EQ(MapLoad(map.get(), wad.get(), name, MLF_ALLLUMPS), MAPLOAD_OK);
    return FindAllMapErrors(*map, "F_SKY1");
  }

  // Declared first, because `xdg` and `input` are built from it and members are initialised in the
  // order of their declaration.
  test::TempDir dir{"tool-check"};
  // No editor settings of the person running the tests.
  test::ScopedEnv xdg{"XDG_CONFIG_HOME", (dir / "xdg").native()};
  // Only a path at this point; SetUp makes the file, a private copy that tests may attach options
  // to.
  fs::path input = dir / "freedoom2.wad";
};

// The tool has to print the same errors as RawErrors, in the same order, since the lines are
// compared index by index.
TEST_F(ToolCheck, ListsEveryErrorOnALineAndFailsWhenThereAreAny) {
  const ToolRun run = RunTool({"check", input.native(), "MAP20"});
  EXPECT_EQ(run.status, 1) << run.err;
  const std::vector<MAPERROR> errors = RawErrors(input, "MAP20");
  // An ASSERT, because the loop below indexes run.out by positions in `errors`.
  ASSERT_EQ(run.out.size(), errors.size());
  // RawErrors drops its map when it returns, and MapErrorPosition needs one, so the map is loaded
  // again.
  WadPtr wad = OpenWad(input);
  MapPtr map = AllocateMapStructure();
  ASSERT_EQ(MapLoad(map.get(), wad.get(), "MAP20", MLF_ALLLUMPS), MAPLOAD_OK);
  for (size_t i = 0; i < errors.size(); ++i) {
    std::string expected =
        "MAP20: " + U16ToUtf8(LoadStringFromTable(g_errorclassinfo[errors[i].errorclass].title)) + ": " +
        U16ToUtf8(DescribeMapError(errors[i]));
    // Read only when MapErrorPosition returns true; otherwise they have no value and the line ends
    // without a position.
    int32_t x, y;
    if (MapErrorPosition(*map, errors[i], x, y))
      expected += " (" + std::to_string(x) + ", " + std::to_string(y) + ")";
    EXPECT_EQ(run.out[i], expected);
  }
  // The expected lines above come from the library's own strings, so this literal is what pins the
  // actual wording and layout.
  EXPECT_EQ(run.out[0],
            "MAP20: Negative-Height Sector: Sector 78's ceiling is below its floor. (-5057, -558)");

  // Every map when none is named, in the wad's order.
  const ToolRun all = RunTool({"check", input.native()});
  EXPECT_EQ(all.status, 1);
  size_t total = 0;
  for (int n = 1; n <= 32; ++n) {
    // Room for five characters and the terminator, as in "MAP07".
    char name[6];
    std::snprintf(name, sizeof name, "MAP%02d", n);
    total += RawErrors(input, name).size();
  }
  EXPECT_EQ(all.out.size(), total);
  // rfind with position 0 looks at the start of the line alone, so a result of 0 means the line
  // has that prefix.
  EXPECT_EQ(all.out.front().rfind("MAP01: ", 0), 0u);
  EXPECT_EQ(all.out.back().rfind("MAP32: ", 0), 0u);
}

TEST_F(ToolCheck, ASoundMapPassesSilently) {
  MapPtr map = test::NewMap();
  const test::Polygon room = test::AddPolygon(*map, test::Square(0, 0, 256));
  // Copies just the eight characters of the texture name, without a terminator.
  for (int32_t l : room.linedefs) std::memcpy(map->sidedefs[map->linedefs[l].s1].middle, "STARTAN3", 8);
  // Both lines fill the same slot; the count goes up in the second, so a further field would have
  // to be set before that one.
  map->things[map->iThings].x = 64;
  map->things[map->iThings++].y = 64;
  WadPtr wad = CreateWad();
  ASSERT_TRUE(UpdateMapToWadStructure(map.get(), wad.get(), "MAP01", nullptr));
  const fs::path sound = dir / "sound.wad";
  ASSERT_TRUE(WriteWad(wad.get(), sound));
  const ToolRun run = RunTool({"check", sound.native()});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_TRUE(run.out.empty());
}

// Standard output now starts with a summary of the repairs, followed by one line for each error
// that remains.
TEST_F(ToolCheck, FixRepairsOnlyTheNamedClassesAndKeepsTheOtherMaps) {
  const fs::path out = dir / "fixed.wad";
  const ToolRun run =
      RunTool({"check", input.native(), "MAP20", "--fix", "crossing-linedefs", "--output", out.native()});
  EXPECT_EQ(run.status, 1) << run.err;  // other errors remain
  ASSERT_FALSE(run.out.empty());
  EXPECT_EQ(run.out[0], "MAP20: 4 repairs");
  // Both lists are taken after the run, so the count of four in `before` also shows that the input
  // file kept its crossings.
  const std::vector<MAPERROR> before = RawErrors(input, "MAP20"), after = RawErrors(out, "MAP20");
  auto count = [](const std::vector<MAPERROR>& list, uint8_t c) {
    return std::count_if(list.begin(), list.end(), [&](const MAPERROR& e) { return e.errorclass == c; });
  };
  EXPECT_EQ(count(before, ERR_CROSSING_LINEDEFS), 4);
  EXPECT_EQ(count(after, ERR_CROSSING_LINEDEFS), 0);
  // Classes not named after --fix must keep their counts, neither repaired nor added to by the
  // work on the crossings.
  for (uint8_t c : {ERR_NEGATIVE_HEIGHT, ERR_MISSING_TEXTURE, ERR_UNCLOSED_SECTOR})
    EXPECT_EQ(count(after, c), count(before, c));
  EXPECT_EQ(run.out.size(), 1 + after.size());

  WadPtr original = OpenWad(input), fixed = OpenWad(out);
  ASSERT_TRUE(fixed);
  // A map that was not named keeps its lumps byte for byte, nodes included. The repaired map's
  // nodes are empty, because its lines changed and the command has no --nodes to rebuild them.
  for (const char* lump : {"THINGS", "LINEDEFS", "SIDEDEFS", "VERTEXES", "SECTORS", "NODES", "BLOCKMAP"})
    EXPECT_EQ(MapLump(fixed.get(), "MAP19", lump), MapLump(original.get(), "MAP19", lump)) << lump;
  EXPECT_TRUE(MapLump(fixed.get(), "MAP20", "NODES").empty());
}

TEST_F(ToolCheck, FixAllLeavesNoErrorAndNodesCanBeBuilt) {
  if (!ResolveProgram("zdbsp")) GTEST_SKIP() << "zdbsp is not on the path";
  const fs::path out = dir / "clean.wad";
  const ToolRun run =
      RunTool({"check", input.native(), "MAP20", "--fix", "all", "-o", out.native(), "--nodes"});
  EXPECT_EQ(run.status, 0) << run.err;
  // The node builder adds vertices of its own for the segs, which no linedef uses.
  for (const MAPERROR& e : RawErrors(out, "MAP20")) EXPECT_EQ(e.errorclass, ERR_UNUSED_VERTEX);
  WadPtr fixed = OpenWad(out);
  ASSERT_TRUE(fixed);
  // The counterpart of the test above: with --nodes the repaired map gets its nodes back.
  EXPECT_FALSE(MapLump(fixed.get(), "MAP20", "NODES").empty());
}

TEST_F(ToolCheck, MissingTexturesGetTheDefaultsOfTheWadsOptions) {
  ConfigPtr options = NewWadOptions();
  // The defaults are set for MAP25 alone, with a different name for each part of the wall, so that
  // a written name can be told from the others.
  CONFIG* textures = ConfigAddSubsection(ConfigAddSubsection(options.get(), u"MAP25"), u"defaulttexture");
  ConfigSetString(textures, u"upper", u"METAL");
  ConfigSetString(textures, u"middle", u"STARTAN3");
  ConfigSetString(textures, u"lower", u"BROWN1");
  ASSERT_EQ(WriteWadOptions(input, options.get()), 0);
  const fs::path out = dir / "textured.wad";
  // Here the class is given by its number, where the crossing-linedefs test gives a name; the last
  // loop shows which class it is.
  const ToolRun run = RunTool({"check", input.native(), "MAP25", "--fix", "10", "--output", out.native()});
  ASSERT_FALSE(run.out.empty()) << run.err;
  EXPECT_EQ(run.out[0], "MAP25: 65 repairs");
  WadPtr original = OpenWad(input), fixed = OpenWad(out);
  ASSERT_TRUE(fixed);
  const std::vector<uint8_t> was = MapLump(original.get(), "MAP25", "SIDEDEFS"),
                             now = MapLump(fixed.get(), "MAP25", "SIDEDEFS");
  // The loop reads both lumps at the same offsets, so their sizes must agree first.
  ASSERT_EQ(was.size(), now.size());
  std::set<std::string> written;
  // A sidedef takes 30 bytes, with three eight-byte names at offsets 4, 12 and 20. For the second
  // sidedef `at` is 30, so its middle step compares bytes 42 to 49. A name of full length such as
  // STARTAN3 has no terminator, which is why strnlen is held to eight.
  for (size_t at = 0; at + 30 <= now.size(); at += 30)
    for (size_t name = 4; name < 28; name += 8)
      if (std::memcmp(&was[at + name], &now[at + name], 8) != 0)
        written.insert(std::string(reinterpret_cast<const char*>(&now[at + name]),
                                   strnlen(reinterpret_cast<const char*>(&now[at + name]), 8)));
  // Without this the next loop would pass on an empty set, having checked nothing.
  EXPECT_FALSE(written.empty());
  for (const std::string& name : written)
    EXPECT_TRUE(name == "METAL" || name == "STARTAN3" || name == "BROWN1") << name;
  for (const MAPERROR& e : RawErrors(out, "MAP25")) EXPECT_NE(e.errorclass, ERR_MISSING_TEXTURE);
}

TEST_F(ToolCheck, WrongArgumentsAreUsageErrors) {
  // In turn: no wad, two maps, a fix without a class, an unknown class name, a class number that
  // is not accepted, a fix without an output, an output without a fix, nodes alone, and an unknown
  // option.
  const std::vector<std::vector<std::string>> cases = {
      {"check"},
      {"check", input.native(), "MAP01", "MAP02"},
      {"check", input.native(), "--fix", "--output", "x.wad"},
      {"check", input.native(), "--fix", "no-such-class", "--output", "x.wad"},
      {"check", input.native(), "--fix", "13", "--output", "x.wad"},
      {"check", input.native(), "--fix", "1"},
      {"check", input.native(), "--output", "x.wad"},
      {"check", input.native(), "--nodes"},
      {"check", input.native(), "--frobnicate"},
  };
  for (const auto& args : cases) {
    SCOPED_TRACE(args.back());
    const ToolRun run = RunTool(args);
    // Status 2 is kept for a wrong command line; 1 covers errors found in a map as well as the
    // unreadable inputs below.
    EXPECT_EQ(run.status, 2);
    EXPECT_TRUE(run.out.empty());
  }
  // The command is well formed here, so the status is 1, and the message has to name what was not
  // found.
  const ToolRun missing = RunTool({"check", (dir / "none.wad").native()});
  EXPECT_EQ(missing.status, 1);
  EXPECT_NE(missing.err.find("none.wad"), std::string::npos);
  const ToolRun noMap = RunTool({"check", input.native(), "MAP99"});
  EXPECT_EQ(noMap.status, 1);
  EXPECT_NE(noMap.err.find("MAP99"), std::string::npos);
}

TEST(ToolManual, TheManualPageCoversEveryCommandOfHelp) {
  const ToolRun help = RunTool({"--help"});
  ASSERT_EQ(help.status, 0);
  const std::string manual = ReadText(fs::path(TESSALY_SOURCE_DIR) / "docs" / "tessaly-tool.1");
  ASSERT_FALSE(manual.empty());
  bool inCommands = false;
  int commands = 0;
  for (const std::string& line : help.out) {
    if (line == "Commands:") inCommands = true;
    if (line == "Options:") inCommands = false;
    // A command's line: two blanks, its name, its arguments.
    if (!inCommands || line.size() < 3 || line.rfind("  ", 0) != 0 || line[2] == ' ') continue;
    // For a line such as "  check WAD" the next blank is at 7, so five characters from 2 give
    // "check". A command without arguments has no such blank, and substr then stops at the end of
    // the line.
    const std::string name = line.substr(2, line.find(' ', 2) - 2);
    EXPECT_NE(manual.find(".B " + name), std::string::npos) << name;
    ++commands;
  }
  // Fails if the layout of the help changes so that the loop above recognises too few lines.
  EXPECT_GE(commands, 5);
}

}  // namespace
}  // namespace tessaly
