// The few places where core code must ask the person something go through this
// host: the user interface installs its implementation at start-up, tests install
// a scripted one. Without an installed host, messages go to standard error and
// every question is answered "No"/cancelled.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace tessaly {

// Message-box styles and answers keep their Windows values: stored code compares them.
enum : unsigned {
  MB_OK = 0x0,
  MB_OKCANCEL = 0x1,
  MB_YESNOCANCEL = 0x3,
  MB_YESNO = 0x4,
  MB_ICONERROR = 0x10,
  MB_ICONQUESTION = 0x20,
  MB_ICONWARNING = 0x30,
  MB_ICONINFORMATION = 0x40,
};
enum : int { IDOK = 1, IDCANCEL = 2, IDYES = 6, IDNO = 7 };

struct FileDialogRequest {
  std::u16string title;
  std::u16string filter;            // description/pattern pairs separated by tabs
  std::u16string defaultExtension;  // without the dot
  std::filesystem::path initialName;
  bool mustExist = false;
};

struct Host {
  std::function<int(const std::u16string& text, const std::u16string& caption, unsigned style)> messageBox;
  std::function<std::optional<std::filesystem::path>(const FileDialogRequest&)> openFile;
  std::function<std::optional<std::filesystem::path>(const FileDialogRequest&)> saveFile;
  // Returns the chosen colour (0x00BBGGRR) or nothing; custom colours may be updated.
  std::function<std::optional<uint32_t>(uint32_t initial, std::array<uint32_t, 16>& custom)> chooseColour;
  std::function<bool(const std::string& format, const std::vector<uint8_t>& bytes)> setClipboard;
  std::function<std::optional<std::vector<uint8_t>>(const std::string& format)> getClipboard;
  // Whether the clipboard holds data of the format, without copying it (menus ask often).
  std::function<bool(const std::string& format)> hasClipboard;
  std::function<bool(const std::u16string& url)> openUrl;
  std::function<void()> beep;
  // Ends the event loop with the exit code (Die's quit message).
  std::function<void(int exitCode)> quit;
};

void InstallHost(Host host);
const Host& CurrentHost();

// Convenience wrappers that fall back to the no-host behaviour.
int HostMessageBox(const std::u16string& text, unsigned style);  // caption "ZEPH Tessaly"
std::optional<std::filesystem::path> HostOpenFile(const FileDialogRequest& request);
std::optional<std::filesystem::path> HostSaveFile(const FileDialogRequest& request);
bool HostOpenUrl(const std::u16string& url);
// False without a host clipboard.
bool HostSetClipboard(const std::string& format, const std::vector<uint8_t>& bytes);
// Nothing without a host clipboard or without data of the format.
std::optional<std::vector<uint8_t>> HostGetClipboard(const std::string& format);
// The host's own query, else whether HostGetClipboard finds data.
bool HostClipboardHasFormat(const std::string& format);
void HostBeep();

extern const char16_t kAppName[];  // "ZEPH Tessaly"

}  // namespace tessaly
