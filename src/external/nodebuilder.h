// The external node builder, run once per map on the copy of a wad that a save
// prepares (wad/wadsave.h). Its program and command-line template are the editor
// settings "nodebuilder"/"binary" and "arguments", handed in by the caller as a
// NODEBUILDERSETTINGS record (external/nodejob.h). The forms here wait for it
// (external/nodejob runs it while the caller goes on): the builder must have written
// the map's node lumps before exiting, and its result replaces the target only when
// it is a wad holding the map.
#pragma once

#include <chrono>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "external/nodejob.h"
#include "external/process.h"
#include "foundation/config.h"
#include "wad/wad.h"

namespace tessaly {

// "nodebuilder"/"binary" and "arguments" of an editor configuration tree; not present
// for a null tree or one without the section.
NODEBUILDERSETTINGS NodebuilderSettingsFromConfig(const CONFIG* editorConfig);

// The template split into arguments (SplitCommandLine), then in each argument, left to
// right: "%F" the wad's path, "%L" the lump name, "%%" one "%"; any other "%" is kept
// and the character after it read normally. Nothing is quoted or added.
std::vector<std::string> ExpandNodebuilderArguments(std::u16string_view argumentsTemplate,
                                                    std::string_view wadPath, std::string_view lumpName);

// Runs the builder of `settings` on the map of the wad file as a NodeBuildJob and
// waits for it: NB_OK after it exited with status 0, else one of the negative NB_*
// codes. The program gets
// the stored binary as its first argument and runs in its own folder; the wad's path
// is passed absolute. `status`, when given, receives how the program ended.
[[nodiscard]] int BuildNodesExternal(const NODEBUILDERSETTINGS& settings,
                                     const std::filesystem::path& wadPath, std::u16string_view lumpName,
                                     PROCESSSTATUS* status = nullptr,
                                     std::chrono::milliseconds limit = kNodebuilderTimeLimit);

// The message for a builder stopped at the time limit: 462 in seconds for a whole
// number of seconds, otherwise 471 in milliseconds.
std::u16string NodebuilderTimeLimitText(std::chrono::milliseconds limit, std::u16string_view lumpName);

// Why a job did not build every map, for a person: message 167 when the builder is not
// set up or cannot start, 460 or 461 for its exit status or signal, the time limit
// (NodebuilderTimeLimitText), 474 when it was cancelled; empty for NB_OK.
std::u16string NodeJobFailureText(const NODEJOBRESULT& result, std::chrono::milliseconds limit);
// Message 473: the builder ended well but left no wad holding the map.
std::u16string NodebuilderUnusableText(std::u16string_view lumpName);

// BuildNodesExternal for one map of a WriteWad walk; a builder that ended well must
// also have left a wad holding the map. On failure shows why (NodeJobFailureText, or
// 473) and returns false so that no further map is built.
bool BuildNodesExternalFromConfig(const NODEBUILDERSETTINGS& settings, std::u16string_view lumpName,
                                  const std::filesystem::path& wadPath,
                                  std::chrono::milliseconds limit = kNodebuilderTimeLimit);

// The node builder WriteWad takes: BuildNodesExternalFromConfig with these settings.
NodeBuilderFn ExternalNodeBuilder(NODEBUILDERSETTINGS settings,
                                  std::chrono::milliseconds limit = kNodebuilderTimeLimit);

}  // namespace tessaly
