/*
 * Fills a Host with callbacks that take their answers from the script's queues and record what
 * they were asked, and installs it for as long as the guard lives. The callbacks hold the script
 * by reference, so a test can refill the queues and read the records between calls.
 */
#include "support/scripted_host.h"

namespace tessaly::test {

ScopedScriptedHost::ScopedScriptedHost(ScriptedHost& s) {
  Host h;
  h.messageBox = [&s](const std::u16string& text, const std::u16string& caption, unsigned style) {
    s.messages.push_back({text, caption, style});
    if (!s.answers.empty()) {
      int a = s.answers.front();
      s.answers.pop_front();
      return a;
    }
    // The low four bits of the style hold the button set. With no answer queued, a Yes/No box
    // gives IDNO, one with Cancel gives IDCANCEL, and other sets give IDOK.
    unsigned buttons = style & 0xF;
    if (buttons == MB_YESNO) return static_cast<int>(IDNO);
    if (buttons == MB_YESNOCANCEL || buttons == MB_OKCANCEL) return static_cast<int>(IDCANCEL);
    return static_cast<int>(IDOK);
  };
  auto file = [&s](const FileDialogRequest&) -> std::optional<std::filesystem::path> {
    if (s.files.empty()) return std::nullopt;
    auto f = s.files.front();
    s.files.pop_front();
    return f;
  };
  h.openFile = file;
  h.saveFile = file;
  h.chooseColour = [](uint32_t, std::array<uint32_t, 16>&) -> std::optional<uint32_t> {
    return std::nullopt;
  };
  h.setClipboard = [&s](const std::string& format, const std::vector<uint8_t>& bytes) {
    s.clipboard.emplace_back(format, bytes);
    return true;
  };
  h.getClipboard = [&s](const std::string& format) -> std::optional<std::vector<uint8_t>> {
    // Sets are appended, so searching from the end returns the latest bytes for the format.
    for (auto it = s.clipboard.rbegin(); it != s.clipboard.rend(); ++it)
      if (it->first == format) return it->second;
    return std::nullopt;
  };
  h.hasClipboard = [&s](const std::string& format) {
    ++s.clipboardQueries;
    for (const auto& entry : s.clipboard)
      if (entry.first == format) return true;
    return false;
  };
  h.openUrl = [&s](const std::u16string& url) {
    s.urls.push_back(url);
    return s.openUrlSucceeds;
  };
  h.beep = [&s] { ++s.beeps; };
  h.quit = [&s](int code) { s.quitCode = code; };
  InstallHost(std::move(h));
}

ScopedScriptedHost::~ScopedScriptedHost() { InstallHost(Host{}); }

}  // namespace tessaly::test
