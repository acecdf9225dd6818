// Runs the built tessaly-tool as a level designer's script would.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "engine/mapload.h"
#include "foundation/messages.h"
#include "foundation/text.h"
#include "support/fixtures.h"
#include "support/tool_run.h"
#include "wad/map.h"
#include "wad/wad.h"

using namespace tessaly;
using namespace tessaly::test;
namespace fs = std::filesystem;

namespace {

// A final newline adds no empty last line, so "a\nb\n" gives two lines and empty text gives none.
// The tests that compare line counts depend on this.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// Looks the expected text up by its number in the string table, so the tests hold no copy of the
// wording.
std::string Message(int number) { return U16ToUtf8(LoadStringFromTable(number)); }

std::vector<std::string> MapsOf(const WAD* wad) {
  std::vector<std::string> maps;
  IterateMapLumpNames(wad, [&](const std::u16string& name) { maps.push_back(U16ToAnsi(name)); });
  return maps;
}

// The name search starts at the map's marker, because the maps of a WAD share their lump names. A
// lump that cannot be read comes back empty, so the result does not tell a failed read from a lump
// of no bytes.
std::vector<uint8_t> MapLump(const WAD* wad, const std::string& map, const char* lump) {
  const int32_t marker = GetLumpIndex(wad, 0, -1, map);
  return ReadLump(wad, GetLumpIndex(wad, marker, -1, lump)).value_or(std::vector<uint8_t>{});
}

// Builds lump contents from 16-bit fields, low byte first: {0, 9} becomes 00 00 09 00. The values
// are ints so that 0xFFFF can be written as it is.
std::vector<uint8_t> LE16s(std::initializer_list<int> values) {
  std::vector<uint8_t> out;
  for (int v : values) PutLE16(out, v);
  return out;
}

}  // namespace

TEST(Tool, HelpExplainsEachCommand) {
  const ToolRun run = RunTool({"--help"});
  EXPECT_EQ(run.status, 0);
  for (const char* usage : {"maps WAD", "stats WAD MAP", "resave [--nodes] IN OUT"})
    EXPECT_NE(run.out.find(usage), std::string::npos) << usage;
  EXPECT_TRUE(run.err.empty());

  // A command's own --help must end with status 0 as well, although IN and OUT are absent here.
  const ToolRun one = RunTool({"resave", "--help"});
  EXPECT_EQ(one.status, 0);
  EXPECT_NE(one.out.find("resave [--nodes] IN OUT"), std::string::npos);
}

// The expected counts come from raw lump sizes, so the tool is checked against the bytes of the
// WAD and not against the editing loader.
TEST(Tool, MapsCountsAgreeWithLumpSizes) {
  for (const char* file : {"freedoom1.wad", "freedoom2.wad"}) {
    SCOPED_TRACE(file);
    const fs::path path = FreedoomWad(file);
    const ToolRun run = RunTool({"maps", path.string()});
    ASSERT_EQ(run.status, 0) << run.err;
    WadPtr wad = OpenWad(path);
    ASSERT_TRUE(wad);
    const std::vector<std::string> maps = MapsOf(wad.get());
    const std::vector<std::string> lines = Lines(run.out);
    // A mismatch has to stop the test here, since the loop below pairs line i with map i.
    ASSERT_EQ(lines.size(), maps.size());
    for (size_t i = 0; i < maps.size(); ++i) {
      // Records have a fixed size, so the count is a division: a lump of 400 bytes with records of
      // 4 gives 100.
      auto count = [&](const char* lump, size_t size) {
        return std::to_string(MapLump(wad.get(), maps[i], lump).size() / size);
      };
      EXPECT_EQ(lines[i], maps[i] + ": " + count("SECTORS", kSectorDiskSize) + " sectors, " +
                              count("LINEDEFS", kLinedefDiskSize) + " linedefs, " +
                              count("SIDEDEFS", kSidedefDiskSize) + " sidedefs, " +
                              count("VERTEXES", kVertexDiskSize) + " vertices, " +
                              count("THINGS", kThingDiskSize) + " things");
    }
  }
}

// The first line must show what an editing load leaves, the second the number of vertices stored
// in the WAD. The expected values come from the same kind of load done here, so this checks what
// the tool reports and not the clean-up itself.
TEST(Tool, StatsShowsTheCountsAfterCleanUp) {
  const ToolRun run = RunTool({"stats", FreedoomWad("freedoom2.wad").string(), "MAP12"});
  ASSERT_EQ(run.status, 0) << run.err;
  WadPtr wad = OpenWad(FreedoomWad("freedoom2.wad"));
  MapPtr map = AllocateMapStructure();
  ASSERT_EQ(MapLoad(map.get(), wad.get(), "MAP12", MLF_EDIT), 0);
  const std::vector<std::string> lines = Lines(run.out);
  ASSERT_EQ(lines.size(), 2u) << run.out;
  EXPECT_EQ(lines[0], "MAP12: " + std::to_string(map->iSectors) + " sectors, " +
                          std::to_string(map->iLinedefs) + " linedefs, " + std::to_string(map->iSidedefs) +
                          " sidedefs, " + std::to_string(map->iVertices) + " vertices, " +
                          std::to_string(map->iThings) + " things");
  // A stored vertex is two 16-bit coordinates, hence the division by 4.
  EXPECT_EQ(lines[1], "  vertices: " + std::to_string(MapLump(wad.get(), "MAP12", "VERTEXES").size() / 4) +
                          " in the wad");
}

TEST(Tool, BadInputGivesOneLineNamingTheFileAndTheFault) {
  TempDir dir("tool-bad");
  const fs::path missing = dir / "missing.wad", notWad = dir / "text.wad", broken = dir / "broken.wad";
  // These 13 bytes are enough to fill a 12-byte WAD header, so the file has to be refused for its
  // first four letters and not for being too short.
  WriteFileBytes(notWad, {'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd', '!', '\n'});
  // MAP01 has a linedef that names vertex 9 of two; MAP02 lacks its SECTORS lump.
  WriteFileBytes(broken, BuildWadBytes("PWAD", {{"MAP01", {}},
                                                {"THINGS", {}},
                                                {"LINEDEFS", LE16s({0, 9, 0, 0, 0, 0xFFFF, 0xFFFF})},
                                                {"SIDEDEFS", {}},
                                                {"VERTEXES", LE16s({0, 0, 64, 0})},
                                                {"SECTORS", {}},
                                                {"MAP02", {}},
                                                {"THINGS", {}},
                                                {"LINEDEFS", {}},
                                                {"SIDEDEFS", {}},
                                                {"VERTEXES", {}}}));
  const fs::path out = dir / "out.wad";
  // Saving over something that is not a file (as root, over /dev/null) is refused.
  const fs::path fifo = dir / "fifo.wad";
  // Opening a FIFO for writing normally waits for a reader, so a tool that simply opened its
  // target would stall here instead of failing.
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  // `message` is a number in the string table and `lines` the exact number of lines on stderr:
  // "maps" reports both broken maps, while "stats" and "resave" stop at one line. `file` is a
  // reference; the path built in place for the missing directory lives as long as `cases`, because
  // brace initialization of an aggregate extends the temporary's life.
  struct Case {
    std::vector<std::string> args;
    const fs::path& file;
    int message;
    int lines;
    const char* reason = "";
  } cases[] = {
      {{"maps", missing.string()}, missing, 4, 1, "the file cannot be opened: No such file or directory"},
      {{"maps", notWad.string()}, notWad, 4, 1, "does not begin with IWAD or PWAD"},
      {{"stats", missing.string(), "MAP01"}, missing, 4, 1, "the file cannot be opened"},
      {{"resave", notWad.string(), out.string()}, notWad, 4, 1, "does not begin with IWAD or PWAD"},
      {{"maps", broken.string()}, broken, 36, 2},
      {{"stats", broken.string(), "MAP01"}, broken, 36, 1},
      {{"stats", broken.string(), "MAP02"}, broken, 36, 1},
      {{"stats", broken.string(), "MAP03"}, broken, 36, 1},
      {{"resave", broken.string(), out.string()}, broken, 36, 1},
      {{"resave", FreedoomWad("freedoom2.wad").string(), (dir / "no" / "such" / "dir.wad").string()},
       dir / "no" / "such" / "dir.wad",
       43,
       1},
      {{"resave", FreedoomWad("freedoom1.wad").string(), fifo.string()}, fifo, 43, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[0] + " " + c.args[1]);
    const ToolRun run = RunTool(c.args);
    // Status 1 means that the arguments were accepted but the work failed. Wrong arguments give 2,
    // as the next test checks.
    EXPECT_EQ(run.status, 1);
    const std::vector<std::string> lines = Lines(run.err);
    ASSERT_EQ(lines.size(), static_cast<size_t>(c.lines)) << run.err;
    for (const std::string& line : lines) {
      EXPECT_NE(line.find(c.file.string()), std::string::npos) << line;
      EXPECT_NE(line.find(Message(c.message)), std::string::npos) << line;
      EXPECT_NE(line.find(c.reason), std::string::npos) << line;
    }
  }
  // Two cases above name this path as their output and fail on their input, so neither may leave a
  // file behind.
  EXPECT_FALSE(fs::exists(out));
  // A refused save must leave its target in place and not put a regular file there.
  EXPECT_TRUE(fs::is_fifo(fifo));
  EXPECT_NE(RunTool({"resave", FreedoomWad("freedoom1.wad").string(), fifo.string()})
                .err.find("a FIFO, not a regular file"),
            std::string::npos);
}

TEST(Tool, WrongArgumentsAreUsageErrors) {
  // None of these files exists, and a missing file gives status 1. Status 2 therefore shows that
  // the arguments are judged before a file is opened.
  const std::vector<std::vector<std::string>> cases = {
      {}, {"frobnicate"}, {"maps"}, {"maps", "a.wad", "b.wad"}, {"stats", "a.wad"}, {"resave", "a.wad"}};
  for (const auto& args : cases) {
    // The case without arguments has no args[0], so it needs a label of its own.
    SCOPED_TRACE(args.empty() ? std::string("(none)") : args[0] + " with " + std::to_string(args.size() - 1));
    const ToolRun run = RunTool(args);
    EXPECT_EQ(run.status, 2);
    EXPECT_FALSE(run.err.empty());
    EXPECT_TRUE(run.out.empty());
  }
}

TEST(Tool, ResaveKeepsMapRecordsAndDropsOnlyTrailingUnusedVertices) {
  TempDir dir("tool-resave");
  for (const char* file : {"freedoom1.wad", "freedoom2.wad"}) {
    SCOPED_TRACE(file);
    // The directory outlives the loop, so the second pass saves over the files of the first and
    // also covers replacing an existing WAD.
    const fs::path first = dir / "first.wad", second = dir / "second.wad";
    ToolRun run = RunTool({"resave", FreedoomWad(file).string(), first.string()});
    ASSERT_EQ(run.status, 0) << run.err;
    WadPtr original = OpenWad(FreedoomWad(file));
    WadPtr resaved = OpenWad(first);
    ASSERT_TRUE(original && resaved);

    // Same directory: Freedoom's maps carry exactly the lumps the editor writes.
    ASSERT_EQ(GetLumpCount(resaved.get()), GetLumpCount(original.get()));
    // Equal names at equal positions are what allows the last loop to compare lump i of one WAD
    // with lump i of the other.
    for (int32_t i = 0; i < GetLumpCount(original.get()); ++i)
      ASSERT_EQ(GetLumpNameString(resaved.get(), i), GetLumpNameString(original.get(), i)) << i;

    const std::vector<std::string> maps = MapsOf(original.get());
    ASSERT_FALSE(maps.empty());
    for (const std::string& map : maps) {
      SCOPED_TRACE(map);
      for (const char* lump : {"THINGS", "LINEDEFS", "SIDEDEFS", "SECTORS"})
        EXPECT_EQ(MapLump(resaved.get(), map, lump), MapLump(original.get(), map, lump)) << lump;
      // The saved vertices must be a strictly shorter prefix of the old ones. Removing one from
      // the middle would renumber those after it, and the linedefs, just checked to be unchanged,
      // would then name the wrong vertices.
      const std::vector<uint8_t> before = MapLump(original.get(), map, "VERTEXES");
      const std::vector<uint8_t> after = MapLump(resaved.get(), map, "VERTEXES");
      EXPECT_LT(after.size(), before.size());
      EXPECT_TRUE(std::equal(after.begin(), after.end(), before.begin()));
      // The run was made without --nodes, so the lumps that a node builder fills must be present,
      // as the directory check showed, but hold nothing.
      for (const char* lump : {"SEGS", "SSECTORS", "NODES", "REJECT", "BLOCKMAP"})
        EXPECT_TRUE(MapLump(resaved.get(), map, lump).empty()) << lump;
    }
    // Lumps outside the maps are copied as they are.
    const std::vector<std::string> mapLumps = {"THINGS",   "LINEDEFS", "SIDEDEFS", "VERTEXES", "SEGS",
                                               "SSECTORS", "NODES",    "SECTORS",  "REJECT",   "BLOCKMAP"};
    for (int32_t i = 0; i < GetLumpCount(original.get()); ++i) {
      const std::string name = GetLumpNameString(original.get(), i);
      if (IsMapLumpnameA(name) || std::find(mapLumps.begin(), mapLumps.end(), name) != mapLumps.end())
        continue;
      EXPECT_EQ(ReadLump(resaved.get(), i), ReadLump(original.get(), i)) << name;
    }

    // Saving a saved WAD must change nothing more: the unused vertices are already gone.
    run = RunTool({"resave", first.string(), second.string()});
    ASSERT_EQ(run.status, 0) << run.err;
    // Compared inside EXPECT_TRUE so that a failure does not print two whole WADs.
    EXPECT_TRUE(ReadText(second) == ReadText(first)) << "second resave differs from the first";
  }
}
