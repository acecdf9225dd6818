#include "support/external_support.h"

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <fstream>

#include "config/mapconfig.h"
#include "external/process.h"
#include "foundation/text.h"
#include "support/fixtures.h"
#include "support/options_env.h"

namespace tessaly::test {

namespace fs = std::filesystem;

void WriteShellScript(const fs::path& path, const std::string& body) {
  {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << "#!/bin/sh\n" << body;
  }
  fs::permissions(path, fs::perms::owner_all, fs::perm_options::replace);
}

std::vector<std::string> ReadLines(const fs::path& path) {
  std::vector<std::string> lines;
  std::ifstream in(path, std::ios::binary);
  std::string line;
  while (std::getline(in, line)) lines.push_back(line);
  return lines;
}

void SetNodebuilder(const fs::path& binary, const std::u16string& arguments) {
  CONFIG* nb = ConfigGetOrAddSubsection(g_lpcfgMain.get(), u"nodebuilder");
  ConfigSetString(nb, u"binary", Utf8ToU16(binary.native()));
  ConfigSetString(nb, u"arguments", arguments);
}

int LoadShippedMapConfigs() {
  SetMapConfigDirectory(fs::path(TESSALY_SOURCE_DIR) / "conf" / "map");
  return LoadMapConfigs();
}

void UnloadShippedMapConfigs() {
  UnloadMapConfigs();
  FreeMapConfigDirectoryName();
}

bool BuildNodesWithZdbsp(const fs::path& wad, const std::string& map) {
  return RunProgram("zdbsp", {"-m", map, "-o", wad.native(), wad.native()}) == 0;
}

bool ChocolateDoomPlays(const fs::path& iwad, const fs::path& pwad, const std::vector<std::string>& warp,
                        const fs::path& folder, std::string& why) {
  why = ChocolateDoomPlaysEach(iwad, pwad, {warp}, folder).front();
  return why.empty();
}

std::vector<std::string> ChocolateDoomPlaysEach(const fs::path& iwad, const fs::path& pwad,
                                                const std::vector<std::vector<std::string>>& warps,
                                                const fs::path& folder) {
  using namespace std::chrono;
  // The game's configuration, saves and the display's files stay in the folder.
  ScopedEnv home{"HOME", folder.native()};
  ScopedEnv data{"XDG_DATA_HOME", folder.native()};
  ScopedEnv tmpdir{"TMPDIR", folder.native()};
  ScopedEnv audio{"SDL_AUDIODRIVER", "dummy"};
  std::vector<std::string> why(warps.size());
  std::vector<pid_t> games(warps.size(), 0);
  for (size_t i = 0; i < warps.size(); ++i) {
    // Each test program, and each game of it, starts its search for a free display
    // number at a place of its own, so that those running side by side do not race
    // for the same one.
    std::vector<std::string> args{kXvfbRun.native(), "-a", "-n",
                                  std::to_string(100 + ::getpid() % 800 + static_cast<int>(i))};
    for (const std::string& a :
         {kChocolateDoom.native(), std::string("-iwad"), iwad.native(), std::string("-file"), pwad.native(),
          std::string("-nosound"), std::string("-nomusic"), std::string("-warp")})
      args.push_back(a);
    args.insert(args.end(), warps[i].begin(), warps[i].end());
    games[i] = StartProcess(kXvfbRun, args, folder);
    if (games[i] <= 0) why[i] = "the game could not be started";
  }
  // Every game gets the whole window from its own start on.
  const auto deadline = steady_clock::now() + 5s;
  for (size_t i = 0; i < warps.size(); ++i) {
    if (games[i] <= 0) continue;
    const auto left = duration_cast<milliseconds>(deadline - steady_clock::now());
    const PROCESSSTATUS early = WaitForProcess(games[i], std::max(left, milliseconds(0)));
    if (early.end != ProcessEnd::StillRunning)
      why[i] = "the game ended with status " + std::to_string(early.code);
  }
  // Asked to end all together, so that their grace periods overlap.
  for (pid_t game : games)
    if (game > 0) ::kill(-game, SIGTERM);
  for (pid_t game : games)
    if (game > 0) StopProcessGroup(game);
  return why;
}

}  // namespace tessaly::test
