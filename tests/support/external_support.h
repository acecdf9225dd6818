// Helpers for tests that run outside programs: small shell scripts standing in for a
// node builder or a game, a bare editor configuration for one test, and the shipped
// game configurations for a suite.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "config/options.h"

namespace tessaly::test {

// Writes `body` after a "#!/bin/sh" line and makes the file executable.
void WriteShellScript(const std::filesystem::path& path, const std::string& body);
// The file's lines without their line ends; empty when it cannot be read.
std::vector<std::string> ReadLines(const std::filesystem::path& path);

// An empty editor configuration in g_lpcfgMain for the guard's lifetime.
struct ScopedMainConfig {
  ScopedMainConfig() { g_lpcfgMain = ConfigCreate(); }
  ~ScopedMainConfig() { g_lpcfgMain.reset(); }
  ScopedMainConfig(const ScopedMainConfig&) = delete;
  ScopedMainConfig& operator=(const ScopedMainConfig&) = delete;
  CONFIG* get() const { return g_lpcfgMain.get(); }
};

// Points the node builder of g_lpcfgMain at `binary` with the template.
void SetNodebuilder(const std::filesystem::path& binary, const std::u16string& arguments);

// Loads the game configurations shipped in the source tree (conf/map); how many loaded.
int LoadShippedMapConfigs();
// Unloads the game configurations and forgets their folder.
void UnloadShippedMapConfigs();

// Chocolate Doom and the virtual display it runs in.
inline const std::filesystem::path kChocolateDoom = "/usr/games/chocolate-doom";
inline const std::filesystem::path kXvfbRun = "/usr/bin/xvfb-run";

// Builds the nodes of `map` in the wad in place with zdbsp from the path; true when it
// exits with status 0.
bool BuildNodesWithZdbsp(const std::filesystem::path& wad, const std::string& map);

// Plays `pwad` over `iwad` in Chocolate Doom in a virtual display, warping to the map
// (the words of -warp: "20", or "1" "1"), with the game's files in `folder`. True when
// the game is still running once it has had time to load the map (a map it cannot play
// ends it well within that); otherwise false and the reason in `why`.
bool ChocolateDoomPlays(const std::filesystem::path& iwad, const std::filesystem::path& pwad,
                        const std::vector<std::string>& warp, const std::filesystem::path& folder,
                        std::string& why);
// The same for several maps at once, each game in a virtual display of its own: one
// answer per entry of `warps`, empty for a game still running, else the reason.
std::vector<std::string> ChocolateDoomPlaysEach(const std::filesystem::path& iwad,
                                                const std::filesystem::path& pwad,
                                                const std::vector<std::vector<std::string>>& warps,
                                                const std::filesystem::path& folder);

}  // namespace tessaly::test
