/*
 * Runs the tool with its two output streams sent to files and returns them as text with the exit
 * status. Both files are read before the temporary folder's guard goes out of scope.
 */
#include "support/tool_run.h"

#include <fstream>
#include <sstream>

#include "support/fixtures.h"

namespace tessaly::test {

namespace fs = std::filesystem;

std::string ReadText(const fs::path& path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

ToolRun RunTool(const std::vector<std::string>& args) {
  TempDir dir("tool-run");
  ToolRun run;
  run.status = RunProgram(TESSALY_BINARY_DIR "/tessaly-tool", args, dir / "out", dir / "err");
  run.out = ReadText(dir / "out");
  run.err = ReadText(dir / "err");
  return run;
}

}  // namespace tessaly::test
