// The editor's command line: the arguments as the shell split them. An optional "-c" names
// the folder of the game configurations; every other argument is a wad to open.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace tessaly {

struct COMMANDLINE {
  std::optional<std::filesystem::path> configFolder;  // the folder after the last "-c"
  std::vector<std::filesystem::path> wads;            // in command-line order
};

// The arguments after the program's own (args[0], which is always the program, even when
// empty). Empty arguments are ignored. "-c" (exactly) makes the next non-empty argument the
// configuration folder, a later "-c" replacing an earlier one; a "-c" with nothing after it
// does nothing. Everything else, "-x" included, is a wad path, kept byte for byte.
COMMANDLINE ParseCommandLine(const std::vector<std::string>& args);
COMMANDLINE ParseCommandLine(int argc, const char* const* argv);

}  // namespace tessaly
