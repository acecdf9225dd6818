// Points the per-user options folder (and optionally PATH) at temporary places for
// one test, and leaves no editor configuration loaded afterwards.
#pragma once

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "config/options.h"
#include "support/fixtures.h"

namespace tessaly::test {

// Sets an environment variable for the guard's lifetime.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const std::string& value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    setenv(name, value.c_str(), 1);
  }
  ~ScopedEnv() {
    if (old_)
      setenv(name_, old_->c_str(), 1);
    else
      unsetenv(name_);
  }
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  const char* name_;
  std::optional<std::string> old_;
};

// XDG_CONFIG_HOME in a fresh folder; PATH an empty folder so that the node-builder
// default does not depend on what is installed.
struct OptionsEnv {
  TempDir home{"options"};
  ScopedEnv xdg{"XDG_CONFIG_HOME", (home.path / "xdg").string()};
  ScopedEnv path{"PATH", (home.path / "nobin").string()};

  std::filesystem::path Folder() const { return home.path / "xdg" / "ZEPH Tessaly"; }
  std::filesystem::path File() const { return Folder() / "tessaly.cfg"; }
  // Writes `text` as the editor configuration file, making its folder first.
  void WriteEditorConfig(const std::string& text) const {
    std::filesystem::create_directories(Folder());
    WriteFileBytes(File(), std::vector<uint8_t>(text.begin(), text.end()));
  }

  ~OptionsEnv() { g_lpcfgMain.reset(); }
};

}  // namespace tessaly::test
