// The editor's command line, as the shell hands it over.
#include "frame/commandline.h"

#include <gtest/gtest.h>

namespace tessaly {
namespace {

// One row of the table: the arguments as given, then what the parse must yield. A folder of
// nullopt means that no -c took effect, which the check keeps apart from a folder that is set.
struct CommandLineCase {
  const char* name;
  std::vector<std::string> args;  // args[0] is the program
  std::optional<std::string> folder;
  std::vector<std::string> wads;
};

// The row with empty arguments shows that -c keeps waiting: the empty string after it is passed
// over and "conf" becomes the folder, so "a.wad" is left as the one wad.
TEST(CommandLine, SplitsIntoAFolderAndWadsInOrder) {
  const CommandLineCase cases[] = {
      {"only the program", {"tessaly"}, std::nullopt, {}},
      {"no arguments at all", {}, std::nullopt, {}},
      {"a path with a space, then another",
       {"tessaly", "/maps/my maps/a.wad", "b.wad"},
       std::nullopt,
       {"/maps/my maps/a.wad", "b.wad"}},
      {"-c with a folder holding a space opens nothing", {"tessaly", "-c", "/my conf"}, "/my conf", {}},
      {"-c at the end does nothing", {"tessaly", "a.wad", "-c"}, std::nullopt, {"a.wad"}},
      {"the last -c wins", {"tessaly", "-c", "one", "x.wad", "-c", "two"}, "two", {"x.wad"}},
      {"empty arguments are ignored, also after -c",
       {"tessaly", "", "-c", "", "conf", "", "a.wad"},
       "conf",
       {"a.wad"}},
      {"an unknown option is a wad", {"tessaly", "-x", "--help"}, std::nullopt, {"-x", "--help"}},
      {"-c is exact and case-sensitive", {"tessaly", "-C", "-cconf"}, std::nullopt, {"-C", "-cconf"}},
      {"an empty program name is still the program", {"", "a.wad"}, std::nullopt, {"a.wad"}},
      {"bytes that are not UTF-8 stay as they are",
       {"tessaly", "caf\xe9.wad"},
       std::nullopt,
       {"caf\xe9.wad"}},
  };
  for (const CommandLineCase& c : cases) {
    SCOPED_TRACE(c.name);
    const COMMANDLINE parsed = ParseCommandLine(c.args);
    // This has to be an ASSERT, because the next check dereferences the optional. A failure here
    // also ends the remaining rows.
    ASSERT_EQ(parsed.configFolder.has_value(), c.folder.has_value());
    if (c.folder) {
      // Comparing native() strings compares raw bytes, so a name holding \xe9 must come through
      // without conversion.
      EXPECT_EQ(parsed.configFolder->native(), *c.folder);
    }
    std::vector<std::string> wads;
    for (const auto& path : parsed.wads) wads.push_back(path.native());
    EXPECT_EQ(wads, c.wads);
  }
}

TEST(CommandLine, ReadsArgvUpToArgc) {
  // The array ends in a null pointer as main's does, and the count of 4 stops just before it.
  const char* argv[] = {"tessaly", "-c", "conf", "a.wad", nullptr};
  const COMMANDLINE parsed = ParseCommandLine(4, argv);
  ASSERT_TRUE(parsed.configFolder);
  EXPECT_EQ(parsed.configFolder->native(), "conf");
  ASSERT_EQ(parsed.wads.size(), 1u);
  EXPECT_EQ(parsed.wads[0].native(), "a.wad");
}

}  // namespace
}  // namespace tessaly
