#include "support/external_support.h"

#include <unistd.h>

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
  using namespace std::chrono_literals;
  // The game's configuration, saves and the display's files stay in the folder.
  ScopedEnv home{"HOME", folder.native()};
  ScopedEnv data{"XDG_DATA_HOME", folder.native()};
  ScopedEnv tmpdir{"TMPDIR", folder.native()};
  ScopedEnv audio{"SDL_AUDIODRIVER", "dummy"};
  // Each test program starts its search for a free display number at a place of its
  // own, so that programs running side by side do not race for the same one.
  std::vector<std::string> args{kXvfbRun.native(), "-a", "-n", std::to_string(100 + ::getpid() % 800)};
  for (const std::string& a :
       {kChocolateDoom.native(), std::string("-iwad"), iwad.native(), std::string("-file"), pwad.native(),
        std::string("-nosound"), std::string("-nomusic"), std::string("-warp")})
    args.push_back(a);
  args.insert(args.end(), warp.begin(), warp.end());
  const pid_t game = StartProcess(kXvfbRun, args, folder);
  if (game <= 0) {
    why = "the game could not be started";
    return false;
  }
  const PROCESSSTATUS early = WaitForProcess(game, 5s);
  const bool running = early.end == ProcessEnd::StillRunning;
  StopProcessGroup(game);
  if (!running) why = "the game ended with status " + std::to_string(early.code);
  return running;
}

}  // namespace tessaly::test
