/*
 * Keeps one process-wide set of callbacks and passes requests for dialogs, the clipboard, links
 * and beeps on to it. Each wrapper tests its callback before the call, because calling an empty
 * std::function throws; a partly filled host therefore works too. InstallHost replaces the whole
 * set, so callbacks left empty in the new one fall back as well.
 */
#include "foundation/host.h"

#include <cstdio>

#include "foundation/text.h"

namespace tessaly {

const char16_t kAppName[] = u"ZEPH Tessaly";

namespace {

// Built on first use, so CurrentHost works before InstallHost and then yields a Host whose
// callbacks are all empty.
Host& Installed() {
  static Host host;
  return host;
}

}  // namespace

void InstallHost(Host host) { Installed() = std::move(host); }
const Host& CurrentHost() { return Installed(); }

int HostMessageBox(const std::u16string& text, unsigned style) {
  const Host& h = CurrentHost();
  if (h.messageBox) return h.messageBox(text, kAppName, style);
  // No user interface: the message goes to standard error and questions get "No".
  std::fprintf(stderr, "%s\n", U16ToUtf8(text).c_str());
  // The low four bits hold the button set, the icon lies above them: MB_YESNO | MB_ICONQUESTION is
  // 0x24, and 0x24 & 0xF is 4, which answers IDNO.
  unsigned buttons = style & 0xF;
  if (buttons == MB_YESNO) return IDNO;
  if (buttons == MB_YESNOCANCEL || buttons == MB_OKCANCEL) return IDCANCEL;
  return IDOK;
}

std::optional<std::filesystem::path> HostOpenFile(const FileDialogRequest& request) {
  const Host& h = CurrentHost();
  return h.openFile ? h.openFile(request) : std::nullopt;
}

std::optional<std::filesystem::path> HostSaveFile(const FileDialogRequest& request) {
  const Host& h = CurrentHost();
  return h.saveFile ? h.saveFile(request) : std::nullopt;
}

bool HostOpenUrl(const std::u16string& url) {
  const Host& h = CurrentHost();
  return h.openUrl ? h.openUrl(url) : false;
}

bool HostSetClipboard(const std::string& format, const std::vector<uint8_t>& bytes) {
  const Host& h = CurrentHost();
  return h.setClipboard ? h.setClipboard(format, bytes) : false;
}

std::optional<std::vector<uint8_t>> HostGetClipboard(const std::string& format) {
  const Host& h = CurrentHost();
  return h.getClipboard ? h.getClipboard(format) : std::nullopt;
}

bool HostClipboardHasFormat(const std::string& format) {
  const Host& h = CurrentHost();
  if (h.hasClipboard) return h.hasClipboard(format);
  return HostGetClipboard(format).has_value();
}

void HostBeep() {
  const Host& h = CurrentHost();
  if (h.beep) h.beep();
}

}  // namespace tessaly
