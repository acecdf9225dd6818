/*
 * Turns a save into three decisions around a job that runs elsewhere: what to ask for, what to
 * tell the person afterwards, and whether a modified map may close. The request PlanMapWindowSave
 * builds has to be kept until the job ends, because ReportMapWindowSave reads its path, wad id and
 * time limit again. The recent-file entry and the options file are written after a good outcome,
 * so a refused or failed save touches neither.
 */
#include "mapwindow/mapwin_save.h"

#include "config/options.h"
#include "document/openwads.h"
#include "external/nodebuilder.h"
#include "foundation/host.h"
#include "foundation/messages.h"
#include "foundation/safefile.h"
#include "foundation/text.h"
#include "mapwindow/mapwin_lifecycle.h"
#include "wad/wadopts.h"

namespace tessaly {

namespace fs = std::filesystem;

namespace {

constexpr int kMessageSaveFailed = 43;
constexpr int kMessageModified = 70;
constexpr int kMessageFileInUse = 464;
constexpr int kMessageCannotSaveThere = 472;
constexpr int kMessageBusy = 483;
constexpr int kMessageOptionsNotSaved = 143;
constexpr int kMessageProgress = 481;
constexpr int kMessageSaving = 484;

std::u16string Joined(const std::vector<std::u16string>& names) {
  std::u16string all;
  // The separator depends on the text so far, so it stands between names and not at either end:
  // two maps give "MAP01, MAP02".
  for (const std::u16string& name : names) all += (all.empty() ? u"" : u", ") + name;
  return all;
}

}  // namespace

std::optional<WADSAVEREQUEST> PlanMapWindowSave(OPENWADS& wads, const MAPWINDATA& window, bool saveAs) {
  WADSAVEREQUEST request;
  request.wadId = window.wadId;
  const bool isNew = WadIsNewByID(wads, window.wadId);
  if (saveAs || isNew) {
    FileDialogRequest dialog;
    dialog.filter = LoadFilterString(136);
    dialog.defaultExtension = u"wad";
    if (!isNew)
      if (const std::optional<fs::path> own = GetWadPath(wads, window.wadId)) dialog.initialName = *own;
    std::optional<fs::path> chosen = HostSaveFile(dialog);
    if (!chosen || chosen->empty()) return std::nullopt;
    request.path = std::move(chosen);
    // A new wad arrives here with saveAs false; setting it keeps the single-map entry below out of
    // its request, as for a real Save As.
    saveAs = true;
  }
  // The option is tested first, so EnsureHaveNodebuilder is not called for a wad that does not ask
  // for nodes.
  if (ConfigGetInteger(GetWadOptions(wads, window.wadId), u"nodebuild") == 2 &&
      EnsureHaveNodebuilder(wads.editorConfig) == 1) {
    request.buildNodes = true;
    request.builder = NodebuilderSettingsFromConfig(wads.editorConfig);
    if (!saveAs) request.maps.push_back(AnsiToU16(window.lumpName));
  }
  return request;
}

bool ReportMapWindowSave(OPENWADS& wads, const WADSAVEOUTCOME& outcome, const WADSAVEREQUEST& request) {
  switch (outcome.code) {
    case SAVEWAD_OK:
      break;
    case SAVEWAD_FILE_IN_USE:
      MessageBoxFromStringTable(kMessageFileInUse, MB_OK | MB_ICONERROR);
      return false;
    case SAVEWAD_BUSY:
      MessageBoxFromStringTable(kMessageBusy, MB_OK | MB_ICONWARNING);
      return false;
    case SAVEWAD_MAPS_NOT_WRITTEN_BACK:
      return false;  // the window that could not write has said so
    default: {
      std::u16string text = LoadStringFromTable(kMessageSaveFailed);
      const std::string reason = DescribeFileResult(outcome.file);
      if (!reason.empty())
        text +=
            u"\r\n\r\n" + FormatMessage(LoadStringFromTable(kMessageCannotSaveThere), {Utf8ToU16(reason)});
      HostMessageBox(text, MB_OK | MB_ICONERROR);
      return false;
    }
  }
  // The wad is already written at this point, so trouble with the nodes is a warning and the
  // result stays true. The builder's own failure is tested first; an unusable result is reported
  // only when the build code is NB_OK.
  if (outcome.nodes != NodesOutcome::NotAsked) {
    if (outcome.build.code != NB_OK)
      HostMessageBox(NodeJobFailureText(outcome.build, request.limits.timeLimit), MB_OK | MB_ICONWARNING);
    else if (outcome.nodes != NodesOutcome::Built)
      HostMessageBox(NodebuilderUnusableText(Joined(outcome.maps)), MB_OK | MB_ICONWARNING);
  }
  // The path is set only when a file was chosen, so a plain Save of an existing wad leaves the
  // recent list alone.
  if (request.path) MRUAdd(wads.editorConfig, outcome.target);
  if (WriteWadOptions(outcome.target, GetWadOptions(wads, request.wadId)) != 0)
    MessageBoxFromStringTable(kMessageOptionsNotSaved, MB_OK | MB_ICONERROR);
  return true;
}

CloseAnswer AskAboutMapChanges(const MAPWINDATA& window, std::u16string_view title,
                               const std::function<bool()>& save) {
  if (!MapWindowModified(window)) return CloseAnswer::Close;
  const std::u16string question = std::u16string(title) + LoadStringFromTable(kMessageModified);
  switch (HostMessageBox(question, MB_YESNOCANCEL | MB_ICONWARNING)) {
    case IDYES:
      // An empty `save` counts as a failed one: the window stays.
      return save && save() ? CloseAnswer::Close : CloseAnswer::Stay;
    case IDNO:
      return CloseAnswer::Close;
    default:
      return CloseAnswer::Stay;
  }
}

std::u16string SaveProgressText(const NODEJOBPROGRESS& progress) {
  // Counting starts at 1, so zero in either number means there is no map to name yet.
  if (progress.map <= 0 || progress.maps <= 0) return LoadStringFromTable(kMessageSaving);
  return FormatMessage(LoadStringFromTable(kMessageProgress),
                       {IntToU16(progress.map), IntToU16(progress.maps), progress.name});
}

}  // namespace tessaly
