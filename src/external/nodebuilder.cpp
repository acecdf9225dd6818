#include "external/nodebuilder.h"

#include "foundation/config.h"
#include "foundation/host.h"
#include "foundation/messages.h"
#include "foundation/text.h"

namespace tessaly {

namespace fs = std::filesystem;

std::vector<std::string> ExpandNodebuilderArguments(std::u16string_view argumentsTemplate,
                                                    std::string_view wadPath, std::string_view lumpName) {
  std::vector<std::string> out;
  for (const std::u16string& piece : SplitCommandLine(argumentsTemplate)) {
    // The placeholders are ASCII, so working on the UTF-8 form is exact and keeps the
    // path's bytes as the file system has them.
    const std::string arg = U16ToUtf8(piece);
    std::string expanded;
    for (size_t i = 0; i < arg.size(); ++i) {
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
  if (!nb) return settings;
  settings.present = true;
  settings.binary = ConfigGetStringValue(nb, u"binary");
  settings.arguments = ConfigGetStringValue(nb, u"arguments");
  return settings;
}

std::u16string NodebuilderTimeLimitText(std::chrono::milliseconds limit, std::u16string_view lumpName) {
  // A limit of whole seconds is told in seconds, any other (500 ms) in milliseconds.
  if (limit.count() > 0 && limit.count() % 1000 == 0)
    return FormatMessage(LoadStringFromTable(462), {IntToU16(limit.count() / 1000), lumpName});
  return FormatMessage(LoadStringFromTable(471), {IntToU16(limit.count()), lumpName});
}

int BuildNodesExternal(const NODEBUILDERSETTINGS& settings, const fs::path& wadPath,
                       std::u16string_view lumpName, PROCESSSTATUS* status, std::chrono::milliseconds limit) {
  if (status) *status = {};
  if (!settings.present) return NB_NO_SECTION;
  const std::u16string& binary = settings.binary;
  if (binary.empty()) return NB_NO_BINARY;
  const std::u16string& arguments = settings.arguments;
  if (arguments.empty()) return NB_NO_ARGUMENTS;

  const std::string stored = U16ToUtf8(binary);
  std::optional<fs::path> program = ResolveProgram(fs::path(stored));
  if (!program) return NB_CANNOT_START;

  // The builder runs in its own folder, so a relative wad path would name another file.
  std::error_code ec;
  fs::path absoluteWad = fs::absolute(wadPath, ec);
  if (ec) return NB_CANNOT_START;

  std::vector<std::string> args{stored};
  for (std::string& a : ExpandNodebuilderArguments(arguments, absoluteWad.native(), U16ToUtf8(lumpName)))
    args.push_back(std::move(a));

  pid_t pid = StartProcess(*program, args, program->parent_path());
  if (pid < 0) return NB_CANNOT_START;
  PROCESSSTATUS end = WaitForProcess(pid, limit);
  if (end.end == ProcessEnd::StillRunning) {
    StopProcessGroup(pid);
    if (status) *status = end;
    return NB_TIMED_OUT;
  }
  if (status) *status = end;
  return end.end == ProcessEnd::Exited && end.code == 0 ? NB_OK : NB_FAILED;
}

bool BuildNodesExternalFromConfig(const NODEBUILDERSETTINGS& settings, std::u16string_view lumpName,
                                  const fs::path& wadPath, std::chrono::milliseconds limit) {
  PROCESSSTATUS status;
  int rc = BuildNodesExternal(settings, wadPath, lumpName, &status, limit);
  if (rc == NB_OK) return true;
  if (rc == NB_TIMED_OUT) {
    HostMessageBox(NodebuilderTimeLimitText(limit, lumpName), MB_OK | MB_ICONERROR);
  } else if (rc == NB_FAILED && status.end == ProcessEnd::Exited) {
    HostMessageBox(FormatMessage(LoadStringFromTable(460), {IntToU16(status.code), lumpName}),
                   MB_OK | MB_ICONERROR);
  } else if (rc == NB_FAILED && status.end == ProcessEnd::Signalled) {
    HostMessageBox(FormatMessage(LoadStringFromTable(461), {IntToU16(status.code), lumpName}),
                   MB_OK | MB_ICONERROR);
  } else {
    MessageBoxFromStringTable(167, MB_OK | MB_ICONERROR);
  }
  return false;
}

NodeBuilderFn ExternalNodeBuilder(NODEBUILDERSETTINGS settings, std::chrono::milliseconds limit) {
  return [settings = std::move(settings), limit](const fs::path& file, std::u16string_view map) {
    return BuildNodesExternalFromConfig(settings, map, file, limit);
  };
}

}  // namespace tessaly
