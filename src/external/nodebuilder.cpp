/*
 * Builds the nodes of one map with an outside program while the caller waits, and tells the user
 * when that fails. ExternalNodeBuilder wraps the settings in a callable; a call goes through
 * BuildNodesExternalFromConfig to BuildNodesExternal, which starts a one-map NodeBuildJob and
 * blocks until it ends. The job's thread calls back into ExpandNodebuilderArguments for the
 * command line. The code and status that come back pick the message shown.
 */
#include "external/nodebuilder.h"

#include "foundation/config.h"
#include "foundation/host.h"
#include "foundation/messages.h"
#include "foundation/text.h"
#include "wad/wadsave.h"

namespace tessaly {

namespace fs = std::filesystem;

std::vector<std::string> ExpandNodebuilderArguments(std::u16string_view argumentsTemplate,
                                                    std::string_view wadPath, std::string_view lumpName) {
  std::vector<std::string> out;
  // Splitting comes before expansion, so blanks in the wad's path can't break an argument: -o %F
  // with /tmp/my map.wad gives two arguments, -o and /tmp/my map.wad.
  for (const std::u16string& piece : SplitCommandLine(argumentsTemplate)) {
    // The placeholders are ASCII, so working on the UTF-8 form is exact and keeps the
    // path's bytes as the file system has them.
    const std::string arg = U16ToUtf8(piece);
    std::string expanded;
    for (size_t i = 0; i < arg.size(); ++i) {
      // Both characters are consumed at once and inserted text is not scanned again: %%F gives %F,
      // and a %L inside the wad's path stays as it is. A % at the very end has no partner and is
      // copied.
      if (arg[i] == '%' && i + 1 < arg.size()) {
        char k = arg[i + 1];
        if (k == 'F') {
          expanded += wadPath;
          ++i;
          continue;
        }
        if (k == 'L') {
          expanded += lumpName;
          ++i;
          continue;
        }
        if (k == '%') {
          expanded += '%';
          ++i;
          continue;
        }
      }
      expanded += arg[i];
    }
    out.push_back(std::move(expanded));
  }
  return out;
}

NODEBUILDERSETTINGS NodebuilderSettingsFromConfig(const CONFIG* editorConfig) {
  NODEBUILDERSETTINGS settings;
  const CONFIG* nb = ConfigGetSubsection(editorConfig, u"nodebuilder");
  // present stays false here, which the job reports as NB_NO_SECTION; a section with an empty
  // value gets NB_NO_BINARY or NB_NO_ARGUMENTS instead.
  if (!nb) return settings;
  settings.present = true;
  settings.binary = ConfigGetStringValue(nb, u"binary");
  settings.arguments = ConfigGetStringValue(nb, u"arguments");
  return settings;
}

// 600000 ms is told as 600 by message 462; 1500 ms and 0 ms go to message 471 unchanged.
std::u16string NodebuilderTimeLimitText(std::chrono::milliseconds limit, std::u16string_view lumpName) {
  // A limit of whole seconds is told in seconds, any other (500 ms) in milliseconds.
  if (limit.count() > 0 && limit.count() % 1000 == 0)
    return FormatMessage(LoadStringFromTable(462), {IntToU16(limit.count() / 1000), lumpName});
  return FormatMessage(LoadStringFromTable(471), {IntToU16(limit.count()), lumpName});
}

int BuildNodesExternal(const NODEBUILDERSETTINGS& settings, const fs::path& wadPath,
                       std::u16string_view lumpName, PROCESSSTATUS* status, std::chrono::milliseconds limit) {
  if (status) *status = {};
  NODEJOBLIMITS limits;
  limits.timeLimit = limit;
  std::unique_ptr<NodeBuildJob> job =
      NodeBuildJob::Start(wadPath, {std::u16string(lumpName)}, settings, limits);
  job->Wait();
  const NODEJOBRESULT result = job->Result();
  if (status) *status = result.status;
  return result.code;
}

// The limit must be the one the job ran with, since the result doesn't carry it.
std::u16string NodeJobFailureText(const NODEJOBRESULT& result, std::chrono::milliseconds limit) {
  switch (result.code) {
    case NB_OK:
      return {};
    case NB_TIMED_OUT:
      return NodebuilderTimeLimitText(limit, result.map);
    case NB_CANCELLED:
      return FormatMessage(LoadStringFromTable(474), {result.map});
    case NB_FAILED:
      if (result.status.end == ProcessEnd::Exited)
        return FormatMessage(LoadStringFromTable(460), {IntToU16(result.status.code), result.map});
      if (result.status.end == ProcessEnd::Signalled)
        return FormatMessage(LoadStringFromTable(461), {IntToU16(result.status.code), result.map});
      return LoadStringFromTable(167);
    default:
      return LoadStringFromTable(167);
  }
}

std::u16string NodebuilderUnusableText(std::u16string_view lumpName) {
  return FormatMessage(LoadStringFromTable(473), {lumpName});
}

bool BuildNodesExternalFromConfig(const NODEBUILDERSETTINGS& settings, std::u16string_view lumpName,
                                  const fs::path& wadPath, std::chrono::milliseconds limit) {
  NODEJOBRESULT result;
  // BuildNodesExternal hands back only the code and status, so the map's name is filled in here
  // for the message texts.
  result.map = lumpName;
  result.code = BuildNodesExternal(settings, wadPath, lumpName, &result.status, limit);
  if (result.code == NB_OK) {
    // A builder that says it succeeded must still have left a wad holding the map.
    if (BuiltWadIsUsable(wadPath, {std::u16string(lumpName)})) return true;
    HostMessageBox(NodebuilderUnusableText(lumpName), MB_OK | MB_ICONERROR);
    return false;
  }
  HostMessageBox(NodeJobFailureText(result, limit), MB_OK | MB_ICONERROR);
  return false;
}

NodeBuilderFn ExternalNodeBuilder(NODEBUILDERSETTINGS settings, std::chrono::milliseconds limit) {
  // The closure owns its settings, so it can outlive the caller's. The file and the map swap
  // places in the call below.
  return [settings = std::move(settings), limit](const fs::path& file, std::u16string_view map) {
    return BuildNodesExternalFromConfig(settings, map, file, limit);
  };
}

}  // namespace tessaly
