// The commands of tessaly-tool and what they share. A command receives the words after
// its name and returns the exit status: kExitOk, kExitBadInput after one line on
// standard error naming the file and the fault, or kExitUsage for wrong arguments.
#pragma once

#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "wad/wad.h"

namespace tessaly {
struct CONFIG;
struct WAD;
}  // namespace tessaly

namespace tessaly::tool {

constexpr int kExitOk = 0;
constexpr int kExitBadInput = 1;
constexpr int kExitUsage = 2;

using CommandFn = int (*)(const std::vector<std::string>& args);

struct COMMAND {
  const char* name;
  const char* usage;  // the arguments, as shown by --help
  const char* help;   // what it does; may hold several lines
  CommandFn run;
};

// Every command, in the order --help lists them (the table is in main.cpp).
std::span<const COMMAND* const> Commands();

// Each command file defines its own entries, so that its usage and help live beside it.
extern const COMMAND kMapsCommand, kStatsCommand, kResaveCommand;  // cmd_maps.cpp
extern const COMMAND kTextureCommand;                              // cmd_texture.cpp
extern const COMMAND kCheckCommand;                                // cmd_check.cpp
extern const COMMAND kRenderCommand;                               // cmd_render.cpp

int RunMapsCommand(const std::vector<std::string>& args);
int RunStatsCommand(const std::vector<std::string>& args);
int RunResaveCommand(const std::vector<std::string>& args);
int RunTextureCommand(const std::vector<std::string>& args);
int RunRenderCommand(const std::vector<std::string>& args);

// The game configuration maps are read and written with: that of the wad the command
// works on (GameConfigForWad of its first argument), or, when no game configuration
// can be loaded, a built-in one holding the Doom map lump names in "maplumpnames" and
// no "thingeffectnybble".
const CONFIG* ToolGameConfig();

// cmd_nodes.cpp. Loads the game configurations once, from `directory` ("-c DIR") or
// the editor's default folders; the number loaded.
int LoadToolGameConfigs(const std::optional<std::filesystem::path>& directory);
// The wad's game configuration as the editor picks it: its options file's
// "mapconfig" when that is loaded, else the default configuration; null when none is
// loaded.
const CONFIG* GameConfigForWad(const std::filesystem::path& wadPath);
// Writes the wad to `out` with the nodes of `maps` built by the configured external
// node builder (the editor's "nodebuilder" settings, or its default) as a job that
// SIGINT and SIGTERM cancel. kExitOk; kExitBadInput after one line naming the fault
// (OUT then holds the wad without new nodes, or is unchanged when it could not be
// written); 128 plus the signal's number when stopped.
int SaveWithNodes(WAD* wad, const std::filesystem::path& out, const std::vector<std::string>& maps);
// The flags the editor loads a map with under that configuration: 0x7F when it sets
// "thingeffectnybble", 0x5F otherwise.
unsigned EditingLoadFlags(const CONFIG* gameConfig);

// Why MapLoad failed on the map, for an error line (cmd_maps.cpp).
std::string LoadFailure(std::string_view mapName, int code);

// "tessaly-tool: FILE: TEXT" on standard error, as one line.
void ReportError(const std::filesystem::path& file, std::string_view text);
// The same with the string-table text `number`, and `detail` in parentheses when given.
void ReportError(const std::filesystem::path& file, int number, std::string_view detail = {});
// The wad at `path`, or null after reporting message 4 with the fault that stopped it.
WadPtr OpenWadOrReport(const std::filesystem::path& path);
// Usage fault: "tessaly-tool: TEXT" and a pointer to --help.
int UsageError(std::string_view text);

}  // namespace tessaly::tool
