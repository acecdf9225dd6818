// A host for tests: questions are answered from a queue (default: No / cancel),
// and everything shown is recorded.
#pragma once

#include <deque>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "foundation/host.h"

namespace tessaly::test {

struct ShownMessage {
  std::u16string text;
  std::u16string caption;
  unsigned style;
};

struct ScriptedHost {
  std::deque<int> answers;                                 // message-box answers, in order
  std::deque<std::optional<std::filesystem::path>> files;  // file-dialog answers, in order
  std::vector<ShownMessage> messages;
  std::vector<std::u16string> urls;
  int beeps = 0;
  std::optional<int> quitCode;
  std::vector<std::pair<std::string, std::vector<uint8_t>>> clipboard;  // every set, in order
  int clipboardQueries = 0;                                             // hasClipboard calls
  bool openUrlSucceeds = true;
};

// Installs a host backed by `script` (which must outlive it) and restores a plain
// host when the guard goes.
class ScopedScriptedHost {
 public:
  explicit ScopedScriptedHost(ScriptedHost& script);
  ~ScopedScriptedHost();
  ScopedScriptedHost(const ScopedScriptedHost&) = delete;
  ScopedScriptedHost& operator=(const ScopedScriptedHost&) = delete;
};

}  // namespace tessaly::test
