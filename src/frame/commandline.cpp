/*
 * Sorts the arguments into a configuration folder and wad paths in one pass, with a flag carrying
 * "-c" over to the next argument.
 */
#include "frame/commandline.h"

namespace tessaly {

COMMANDLINE ParseCommandLine(const std::vector<std::string>& args) {
  COMMANDLINE result;
  bool folderNext = false;
  for (size_t i = 1; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (arg.empty()) continue;
    // Tested before "-c" itself, so in "-c -c" the second one is the folder's name.
    if (folderNext) {
      result.configFolder = std::filesystem::path(arg);
      folderNext = false;
    } else if (arg == "-c") {
      folderNext = true;
    } else {
      result.wads.emplace_back(arg);
    }
  }
  return result;
}

COMMANDLINE ParseCommandLine(int argc, const char* const* argv) {
  std::vector<std::string> args;
  for (int i = 0; i < argc && argv[i]; ++i) args.emplace_back(argv[i]);
  return ParseCommandLine(args);
}

}  // namespace tessaly
