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

}  // namespace tessaly::test
