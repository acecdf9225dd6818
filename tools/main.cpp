// tessaly-tool: the command-line companion of the editor, built from the core alone.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "commands.h"
#include "foundation/config.h"
#include "foundation/messages.h"
#include "foundation/text.h"
#include "wad/map.h"

namespace tessaly::tool {

namespace {

// Parses the command line, picks a command from this table and runs it with the remaining words.
// Before the command starts, main loads the configurations of a given directory and records the
// wad whose configuration applies; ToolGameConfig later reads that record and falls back to a
// built-in configuration. The reporting functions shared by the commands are here as well, so
// faults have one format on standard error. Adding a command means declaring its entry in the
// header and listing it here, since both lookup and help walk this table.
const COMMAND* const kCommands[] = {&kMapsCommand,    &kStatsCommand, &kResaveCommand,
                                    &kTextureCommand, &kCheckCommand, &kRenderCommand};

// Lumps that belong to a map in the Doom format, for replacing and deleting maps.
constexpr const char16_t* kDoomMapLumps[] = {u"THINGS", u"LINEDEFS", u"SIDEDEFS", u"VERTEXES",
                                             u"SEGS",   u"SSECTORS", u"NODES",    u"SECTORS",
                                             u"REJECT", u"BLOCKMAP", u"BEHAVIOR"};

// The wad whose game configuration ToolGameConfig gives (the command's first argument).
std::filesystem::path s_commandWad;

// The lump names are stored as atoms, that is, as keys of the subsection without a value of their
// own.
ConfigPtr BuiltInGameConfig() {
  ConfigPtr config = ConfigCreate();
  CONFIG* names = ConfigAddSubsection(config.get(), u"maplumpnames");
  for (const char16_t* name : kDoomMapLumps) ConfigSetAtom(names, name);
  return config;
}

// Prints each line of the text behind six spaces. For "ab\ncd" the starts are 0 and 3, and the
// next start, 6, is past the size of 5 and ends the loop. An empty text still prints one blank
// line.
void PrintIndented(std::string_view text, FILE* out) {
  size_t start = 0;
  while (start <= text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::fprintf(out, "      %.*s\n", static_cast<int>(end - start), text.data() + start);
    start = end + 1;
  }
}

void PrintHelp(FILE* out) {
  std::fputs(
      "Usage: tessaly-tool COMMAND ARGUMENTS...\n"
      "       tessaly-tool --help\n"
      "       tessaly-tool COMMAND --help\n"
      "\n"
      "Commands:\n",
      out);
  for (const COMMAND* command : Commands()) {
    std::fprintf(out, "  %s %s\n", command->name, command->usage);
    PrintIndented(command->help, out);
  }
  std::fputs(
      "\n"
      "Options:\n"
      "  -c DIR\n"
      "      Reads the game configurations (*.cfg) from DIR instead of conf/map beside the\n"
      "      program or the installed share folder. Each wad's maps are loaded and written with\n"
      "      the configuration its options file names, else the default one.\n"
      "\n"
      "Exit status: 0 on success; 1 when an input is missing, unreadable or damaged, or an\n"
      "output cannot be written (one line on standard error names the file and the fault), or\n"
      "when check finds errors; 2 for wrong arguments; 130 or 143 when stopped by SIGINT or\n"
      "SIGTERM.\n",
      out);
}

// The match is exact, including letter case; null means there is no such command.
const COMMAND* FindCommand(std::string_view name) {
  for (const COMMAND* command : Commands())
    if (name == command->name) return command;
  return nullptr;
}

}  // namespace

std::span<const COMMAND* const> Commands() { return kCommands; }

// The wad's configuration is looked up on each call, while the built-in one is created on first
// need and then kept until the program ends, so the returned pointer stays valid.
const CONFIG* ToolGameConfig() {
  if (!s_commandWad.empty())
    if (const CONFIG* config = GameConfigForWad(s_commandWad)) return config;
  static const ConfigPtr config = BuiltInGameConfig();
  return config.get();
}

// A null configuration is accepted and gives the plain editing flags, as does one where the value
// is zero.
unsigned EditingLoadFlags(const CONFIG* gameConfig) {
  return gameConfig && ConfigGetInteger(gameConfig, u"thingeffectnybble") != 0 ? MLF_EDIT_THINGNYBBLE
                                                                               : MLF_EDIT;
}

// The text is a string_view and need not end in a zero byte, so its length is passed through the
// precision of the format.
void ReportError(const std::filesystem::path& file, std::string_view text) {
  std::fprintf(stderr, "tessaly-tool: %s: %.*s\n", file.c_str(), static_cast<int>(text.size()), text.data());
}

void ReportError(const std::filesystem::path& file, int number, std::string_view detail) {
  std::string text = U16ToUtf8(LoadStringFromTable(number));
  if (!detail.empty()) text += " (" + std::string(detail) + ")";
  ReportError(file, text);
}

// Builds the detail from up to three parts: the fault, the directory entry if one is involved
// (entry 0 counts, so the test is for 0 or more), and the system's text when an error number was
// recorded. On failure the caller must test the returned pointer, but need not report again.
WadPtr OpenWadOrReport(const std::filesystem::path& path) {
  WADOPENRESULT opened = OpenWad(path);
  if (!opened) {
    std::string detail(WadFaultText(opened.fault));
    if (opened.lump >= 0) detail += ": directory entry " + IntToString(opened.lump);
    if (opened.error != 0) detail += std::string(": ") + std::strerror(opened.error);
    ReportError(path, 4, detail);
  }
  return std::move(opened.wad);
}

// Returns the exit status so that a command can report and leave in one statement.
int UsageError(std::string_view text) {
  std::fprintf(stderr, "tessaly-tool: %.*s\nTry 'tessaly-tool --help'.\n", static_cast<int>(text.size()),
               text.data());
  return kExitUsage;
}

}  // namespace tessaly::tool

int main(int argc, char** argv) {
  using namespace tessaly::tool;
  std::vector<std::string> args(argv + 1, argv + argc);
  if (args.empty()) return UsageError("no command given");
  if (args[0] == "--help" || args[0] == "-h") {
    PrintHelp(stdout);
    return kExitOk;
  }
  std::optional<std::filesystem::path> configDir;
  // Global options are accepted only before the command name. When "-c" is repeated, the last
  // directory is used and the earlier ones are not loaded.
  while (!args.empty() && args[0] == "-c") {
    if (args.size() < 2 || args[1].empty()) return UsageError("-c needs a directory");
    configDir = args[1];
    args.erase(args.begin(), args.begin() + 2);
  }
  if (args.empty()) return UsageError("no command given");
  // Must happen before any other use of the configurations, because the first load fixes the
  // directory for the whole run. Finding none is an error only for a directory that was asked for;
  // without "-c" the built-in configuration takes over.
  if (configDir && tessaly::tool::LoadToolGameConfigs(configDir) == 0) {
    ReportError(*configDir, 396);
    return kExitBadInput;
  }
  const COMMAND* command = FindCommand(args[0]);
  if (!command) return UsageError("unknown command '" + args[0] + "'");
  args.erase(args.begin());
  // Help for a command is given only when it is the sole argument, so the command itself need not
  // know the option.
  if (args.size() == 1 && (args[0] == "--help" || args[0] == "-h")) {
    std::printf("Usage: tessaly-tool %s %s\n", command->name, command->usage);
    PrintIndented(command->help, stdout);
    return kExitOk;
  }
  // The wad whose game configuration the command uses: its first word that is no option.
  auto first =
      std::find_if(args.begin(), args.end(), [](const std::string& a) { return a.rfind("--", 0) != 0; });
  // Set before the command runs because ToolGameConfig reads it. If there is no such word it stays
  // empty and the built-in configuration is used.
  if (first != args.end()) s_commandWad = *first;
  return command->run(args);
}
