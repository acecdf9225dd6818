// The external node builder, run on a saved wad once per map. Its program and
// command-line template are the editor settings "nodebuilder"/"binary" and
// "arguments", handed in by the caller as a NODEBUILDERSETTINGS record. The editor
// waits for it: the wad is reread from disk right after, so the builder must have
// written the map's node lumps before exiting.
#pragma once

#include <chrono>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "external/process.h"
#include "foundation/config.h"
#include "wad/wad.h"

namespace tessaly {

// The node builder the editor settings name.
struct NODEBUILDERSETTINGS {
  bool present = false;      // the settings have a "nodebuilder" section
  std::u16string binary;     // the program, as stored
  std::u16string arguments;  // the command-line template
};
// "nodebuilder"/"binary" and "arguments" of an editor configuration tree; not present
// for a null tree or one without the section.
NODEBUILDERSETTINGS NodebuilderSettingsFromConfig(const CONFIG* editorConfig);

// BuildNodesExternal results.
constexpr int NB_OK = 0;
constexpr int NB_NO_SECTION = -1;    // the settings are not present (no "nodebuilder" section)
constexpr int NB_NO_BINARY = -2;     // "binary" empty
constexpr int NB_NO_ARGUMENTS = -3;  // "arguments" empty
constexpr int NB_CANNOT_START = -4;  // no such executable, or it could not be started
constexpr int NB_FAILED = -5;        // it ran and ended with a non-zero status or a signal
constexpr int NB_TIMED_OUT = -6;     // it did not end within the limit and was stopped

// Long enough for any real map; a builder that hangs must not block the editor forever.
constexpr std::chrono::milliseconds kNodebuilderTimeLimit = std::chrono::minutes(10);

// The template split into arguments (SplitCommandLine), then in each argument, left to
// right: "%F" the wad's path, "%L" the lump name, "%%" one "%"; any other "%" is kept
// and the character after it read normally. Nothing is quoted or added.
std::vector<std::string> ExpandNodebuilderArguments(std::u16string_view argumentsTemplate,
                                                    std::string_view wadPath, std::string_view lumpName);

// Runs the configured builder on the map of the wad file and waits for it: NB_OK
// after it exited with status 0, else one of the negative NB_* codes. The program gets
// the stored binary as its first argument and runs in its own folder; the wad's path
// is passed absolute. `status`, when given, receives how the program ended.
[[nodiscard]] int BuildNodesExternal(const NODEBUILDERSETTINGS& settings,
                                     const std::filesystem::path& wadPath, std::u16string_view lumpName,
                                     PROCESSSTATUS* status = nullptr,
                                     std::chrono::milliseconds limit = kNodebuilderTimeLimit);

// The message for a builder stopped at the time limit: 462 in seconds for a whole
// number of seconds, otherwise 471 in milliseconds.
std::u16string NodebuilderTimeLimitText(std::chrono::milliseconds limit, std::u16string_view lumpName);

// BuildNodesExternal for one map of a WriteWad walk; on failure shows why (message
// 167 when the builder is not set up or cannot start, otherwise its exit status,
// signal or time limit) and returns false so that no further map is built.
bool BuildNodesExternalFromConfig(const NODEBUILDERSETTINGS& settings, std::u16string_view lumpName,
                                  const std::filesystem::path& wadPath,
                                  std::chrono::milliseconds limit = kNodebuilderTimeLimit);

// The node builder WriteWad takes: BuildNodesExternalFromConfig with these settings.
NodeBuilderFn ExternalNodeBuilder(NODEBUILDERSETTINGS settings,
                                  std::chrono::milliseconds limit = kNodebuilderTimeLimit);

}  // namespace tessaly
