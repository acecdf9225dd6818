// `tessaly-tool render` run as a script would run it. Its pictures are compared with the GL
// view's in tests/gl/planview_pictures.cpp; here: arguments, failures and the written file.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "support/fixtures.h"
#include "support/tool_run.h"

namespace tessaly {
namespace {

namespace fs = std::filesystem;
using test::RunTool;
using test::ToolRun;

// Joins four bytes, most significant first, the order PNG uses for its integers. The bytes 0, 0,
// 1, 64 give 256 + 64 = 320. Each byte is widened to uint32_t before its shift, since a plain
// uint8_t would promote to int and a value of 128 or more shifted by 24 would not fit. The caller
// checks that at + 3 is inside the vector.
uint32_t BigEndian32(const std::vector<uint8_t>& bytes, size_t at) {
  return (uint32_t{bytes[at]} << 24) | (uint32_t{bytes[at + 1]} << 16) | (uint32_t{bytes[at + 2]} << 8) |
         bytes[at + 3];
}

// The case without --size pins the default of 1024 x 768, and 1x1 the smallest picture.
TEST(ToolRender, WritesAPngOfTheAskedSize) {
  test::TempDir dir("tool-render-out");
  const struct {
    std::vector<std::string> size;
    uint32_t width, height;
  } cases[] = {{{}, 1024, 768}, {{"--size", "320x200"}, 320, 200}, {{"--size", "1x1"}, 1, 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.width);
    const fs::path out = dir / ("e1m1-" + std::to_string(c.width) + ".png");
    std::vector<std::string> args = {"render", test::FreedoomWad("freedoom1.wad").string(), "E1M1",
                                     out.string()};
    // The option follows the positional arguments; the first case adds nothing here.
    args.insert(args.end(), c.size.begin(), c.size.end());
    const ToolRun run = RunTool(args);
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, out.string() + ": E1M1 drawn at " + std::to_string(c.width) + "x" +
                           std::to_string(c.height) + "\n");
    const std::vector<uint8_t> png = test::ReadFileBytes(out);
    // A PNG opens with an 8-byte signature, then the first chunk's 4-byte length and its type at
    // bytes 12 to 15. Width follows at 16 and height at 20, so the reads below need 24 bytes.
    ASSERT_GT(png.size(), 24u);
    EXPECT_EQ(std::string(png.begin() + 12, png.begin() + 16), "IHDR");
    EXPECT_EQ(BigEndian32(png, 16), c.width);
    EXPECT_EQ(BigEndian32(png, 20), c.height);
  }
  const ToolRun help = RunTool({"--help"});
  EXPECT_NE(help.out.find("render WAD MAP OUT.png [--size WxH]"), std::string::npos);
}

// Usage errors exit with status 2 and leave stdout empty, so a script can tell them from the
// status 1 of a failed run.
TEST(ToolRender, WrongArgumentsAreUsageErrors) {
  const std::string wad = test::FreedoomWad("freedoom1.wad").string();
  // Too few and too many positional arguments, an option without its value, then sizes that are
  // zero, negative, too large, lacking a height, or followed or preceded by stray characters.
  const std::vector<std::vector<std::string>> cases = {
      {"render"},
      {"render", wad, "E1M1"},
      {"render", wad, "E1M1", "a.png", "b.png"},
      {"render", wad, "E1M1", "a.png", "--size"},
      {"render", wad, "E1M1", "a.png", "--size", "0x10"},
      {"render", wad, "E1M1", "a.png", "--size", "10x-1"},
      {"render", wad, "E1M1", "a.png", "--size", "40000x10"},
      {"render", wad, "E1M1", "a.png", "--size", "640"},
      {"render", wad, "E1M1", "a.png", "--size", "64x48x"},
      {"render", wad, "E1M1", "a.png", "--size", " 64x48"},
  };
  for (const auto& args : cases) {
    SCOPED_TRACE(args.back());
    const ToolRun run = RunTool(args);
    EXPECT_EQ(run.status, 2);
    EXPECT_NE(run.err.find("tessaly-tool: "), std::string::npos);
    EXPECT_TRUE(run.out.empty());
  }
}

TEST(ToolRender, BadInputGivesOneLineNamingTheFile) {
  test::TempDir dir("tool-render-bad");
  const fs::path missing = dir / "missing.wad";
  const fs::path wad = test::FreedoomWad("freedoom1.wad");
  const struct {
    std::vector<std::string> args;
    // The path the message must name: the WAD when reading fails, the picture when writing does.
    // The directory "no" is never created, which makes the third case fail.
    fs::path file;
    const char* says;
  } cases[] = {
      {{"render", missing.string(), "E1M1", (dir / "a.png").string()}, missing, "Unable to open"},
      {{"render", wad.string(), "MAP99", (dir / "b.png").string()}, wad, "no lump named MAP99"},
      {{"render", wad.string(), "E1M1", (dir / "no" / "c.png").string()},
       dir / "no" / "c.png",
       "cannot be written"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args[2]);
    const ToolRun run = RunTool(c.args);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
    EXPECT_NE(run.err.find(c.file.string()), std::string::npos) << run.err;
    EXPECT_NE(run.err.find(c.says), std::string::npos) << run.err;
  }
  // A run that fails on its input must not leave an empty or partial picture behind.
  EXPECT_FALSE(fs::exists(dir / "a.png"));
  EXPECT_FALSE(fs::exists(dir / "b.png"));
}

}  // namespace
}  // namespace tessaly
