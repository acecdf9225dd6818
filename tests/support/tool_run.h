// Running the built tessaly-tool as a script would, with what it writes captured.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace tessaly::test {

struct ToolRun {
  int status = -1;  // as RunProgram gives it
  std::string out, err;
};

// Runs tessaly-tool from the build folder with `args` after its name (no shell); its
// standard output and error go through files in a temporary folder.
ToolRun RunTool(const std::vector<std::string>& args);

// The whole file as text; empty when it cannot be read.
std::string ReadText(const std::filesystem::path& path);

}  // namespace tessaly::test
