#include "support/external_support.h"

#include <fstream>

#include "config/mapconfig.h"
#include "foundation/text.h"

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

}  // namespace tessaly::test
