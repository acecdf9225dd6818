// The editor's own settings: "tessaly.cfg" in the per-user options folder, loaded
// once at start-up into g_lpcfgMain with every default filled in, and written back
// at shutdown. Only loading and writing it back touch g_lpcfgMain; every other
// function here, and every unit that reads a setting, is handed the tree (or a
// settings record made from it) by its caller. What stays process-wide is listed in
// src/README.md.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "foundation/config.h"

namespace tessaly {

// Live from a successful LoadMainConfigurationFile until UnloadMainConfigurationFile.
extern ConfigPtr g_lpcfgMain;
// The options folder, set by LoadMainConfigurationFile.
extern std::filesystem::path g_szOptDir;

// The renderer's four options, kept outside the tree while the program runs.
struct RENDEROPTIONS {
  int indicatorsize = 5;
  int vertexsize = 4;
  int linemodevertices = 1;
  int secmodevertices = 0;
};
extern RENDEROPTIONS g_rendopts;

// The stored state of one docking panel, kept under "window"/<panel name>.
struct DOCKPLACEMENT {
  int32_t docktype = 0;
  int32_t visible = 0;
  int32_t cxfloat = 0;
  int32_t cyfloat = 0;
  int32_t xfloat = 0;
  int32_t yfloat = 0;
  int32_t docksize = 0;
  int32_t discriminant = 0;
};

// $XDG_CONFIG_HOME/ZEPH Tessaly, else ~/.config/ZEPH Tessaly; empty when neither
// can be worked out. Nothing is created.
std::filesystem::path OptionsFolderPath();

// 1 on success, 0 when the options folder is not usable or "tessaly.cfg" has a
// missing or foreign "type" (g_lpcfgMain is then null and the file is never
// written). A missing or unparsable file is not a failure: an unparsable one is
// moved aside to "tessaly.cfg.bad" and the defaults are used.
int LoadMainConfigurationFile();
// Copies the live shortcut codes and renderer options into the tree, writes the
// file (message 144 on failure) and destroys the tree. Does nothing without a tree.
void UnloadMainConfigurationFile();

// Records a file as the most recently used in the editor configuration's "recent"; a
// file already listed moves to the top. Nothing without a tree.
void MRUAdd(CONFIG* editorConfig, const std::filesystem::path& path);
// Replaces "recent" by an empty section.
void MRUClear(CONFIG* editorConfig);

// The game configuration's subsection of the editor configuration's "gameconfigs"
// (named by its "id"), created when missing. Null without a tree.
CONFIG* GetOptionsForGame(CONFIG* editorConfig, const CONFIG* gameConfig);
// The "testing" subsection of a game's options, created when missing, with missing
// testing defaults filled in. Null for null options.
CONFIG* GetTestingOptions(CONFIG* gameOptions);

// Stores the placement under "window"/panelName of the editor configuration.
void SetDockWndPosOptions(CONFIG* editorConfig, const DOCKPLACEMENT& placement,
                          std::u16string_view panelName);
// 1 and the stored values (missing keys 0) when the panel's section exists; 0 and
// the placement untouched otherwise.
int GetDockWndPosOptions(const CONFIG* editorConfig, DOCKPLACEMENT& placement, std::u16string_view panelName);

struct NodebuilderDefault {
  std::filesystem::path binary;  // empty when no node builder was found
  std::u16string arguments;
};
// A "zennode" in programFolder, else "zdbsp" in one of the folders of searchPath
// (a PATH-style list), each with its own command-line template.
NodebuilderDefault FindDefaultNodebuilder(const std::filesystem::path& programFolder,
                                          std::string_view searchPath);
// The folder of the running program (from /proc/self/exe); empty if unknown.
std::filesystem::path ProgramFolder();
// Fills in "nodebuilder"/"binary" and "arguments" of the editor configuration when
// missing.
void SetDefaultNodebuilderOptions(CONFIG* editorConfig);
// 1 when "nodebuilder"/"binary" is set; otherwise offers to browse for one (message
// 394) and returns 1 only when a file was chosen and stored. 0 without a tree.
int EnsureHaveNodebuilder(CONFIG* editorConfig);

}  // namespace tessaly
