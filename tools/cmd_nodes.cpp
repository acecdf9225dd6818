// Game configurations for the tool ("-c DIR") and the node building of "resave --nodes".
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "commands.h"
#include "config/mapconfig.h"
#include "config/options.h"
#include "external/nodebuilder.h"
#include "foundation/config.h"
#include "foundation/messages.h"
#include "foundation/text.h"
#include "wad/map.h"
#include "wad/wad.h"
#include "wad/wadopts.h"

namespace tessaly::tool {

namespace fs = std::filesystem;

namespace {

bool s_configsLoaded = false;

// The editor's node-builder settings, read from the person's "tessaly.cfg" without
// creating or writing anything; the editor's defaults fill what is missing.
NODEBUILDERSETTINGS LoadNodebuilderSettings() {
  const fs::path folder = OptionsFolderPath();
  ConfigPtr settings = folder.empty() ? nullptr : ConfigLoad(folder / "tessaly.cfg");
  if (!settings) settings = ConfigCreate();
  SetDefaultNodebuilderOptions(settings.get());
  return NodebuilderSettingsFromConfig(settings.get());
}

std::string NodebuilderFailure(int code, const PROCESSSTATUS& status, std::u16string_view map) {
  switch (code) {
    case NB_NO_SECTION:
    case NB_NO_BINARY:
    case NB_NO_ARGUMENTS:
      return U16ToUtf8(LoadStringFromTable(394)) +
             " (no \"nodebuilder\" program and arguments in tessaly.cfg, "
             "and no zdbsp on the path)";
    case NB_CANNOT_START:
      return U16ToUtf8(LoadStringFromTable(167));
    case NB_TIMED_OUT:
      return U16ToUtf8(NodebuilderTimeLimitText(kNodebuilderTimeLimit, map));
    default:
      return U16ToUtf8(FormatMessage(LoadStringFromTable(status.end == ProcessEnd::Signalled ? 461 : 460),
                                     {IntToU16(status.code), map}));
  }
}

}  // namespace

int LoadToolGameConfigs(const std::optional<fs::path>& directory) {
  if (s_configsLoaded) return static_cast<int>(AddMapConfigsToList().size());
  s_configsLoaded = true;
  SetMapConfigDirectory(directory);
  return LoadMapConfigs();
}

const CONFIG* GameConfigForWad(const fs::path& wadPath) {
  LoadToolGameConfigs(std::nullopt);
  ConfigPtr options = LoadWadOptions(wadPath);
  const std::u16string wanted = ConfigGetStringValue(options.get(), u"mapconfig");
  if (!wanted.empty())
    if (const CONFIG* config = GetMapConfigByID(wanted)) return config;
  return GetDefaultMapConfig();
}

int BuildNodesForWadFile(const fs::path& wadPath) {
  std::vector<std::u16string> maps;
  {
    WadPtr wad = OpenWadOrReport(wadPath);
    if (!wad) return kExitBadInput;
    IterateMapLumpNames(wad.get(), [&](const std::u16string& name) {
      if (std::find(maps.begin(), maps.end(), name) == maps.end()) maps.push_back(name);
    });
  }
  const NODEBUILDERSETTINGS settings = LoadNodebuilderSettings();
  for (const std::u16string& map : maps) {
    PROCESSSTATUS status;
    const int code = BuildNodesExternal(settings, wadPath, map, &status);
    if (code != NB_OK) {
      ReportError(wadPath, NodebuilderFailure(code, status, map));
      return kExitBadInput;
    }
  }
  // The builder must have left a wad behind that still reads.
  if (WADOPENRESULT reread = OpenWad(wadPath); !reread) {
    ReportError(wadPath, 4, std::string(WadFaultText(reread.fault)) + ", after the node builder ran");
    return kExitBadInput;
  }
  const std::string builder = U16ToUtf8(settings.binary);
  std::printf("%s: nodes built for %zu maps by %s\n", wadPath.c_str(), maps.size(), builder.c_str());
  return kExitOk;
}

}  // namespace tessaly::tool
