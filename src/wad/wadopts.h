// Per-wad options: a small configuration file beside each wad (its extension
// replaced by ".kvo") naming the game configuration its maps use, how nodes are
// built when it is saved, and one section of options per map.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

#include "foundation/config.h"

namespace tessaly {

// The options file name: the text from the last "." of the last path component
// replaced by ".kvo"; ".kvo" appended when there is no extension, or when the
// extension already is ".kvo" (in any letter case), so the wad itself is never named.
std::u16string WadOptionsFilename(std::u16string_view wadPath);
std::filesystem::path WadOptionsPath(const std::filesystem::path& wadPath);
// With no buffer: the capacity the name needs, terminator included. Otherwise the
// name written (cut to fit, terminated) and the units used, terminator included;
// 0 for capacity 0.
size_t LoadWadOptionsFilename(std::u16string_view wadPath, char16_t* buffer, size_t capacity);

// A fresh options section: "type" and the defaults.
ConfigPtr NewWadOptions();
// The wad's options file when it exists and its "type" is exactly ours, with missing
// defaults added; otherwise NewWadOptions(). Never null.
ConfigPtr LoadWadOptions(const std::filesystem::path& wadPath);
// Adds "nodebuild" 2 and "buildblockmap" 1 when missing.
void SetMissingWadOptions(CONFIG* options);
// ConfigWrite's result: 0 success, 1 cannot create, 2 write failure, 3 or 4 when the
// options hold a name that would not read back (the old file is then kept).
[[nodiscard]] int WriteWadOptions(const std::filesystem::path& wadPath, const CONFIG* options);
// Stores the game configuration's "id" as "mapconfig".
void StoreMapCfgForWad(CONFIG* options, const CONFIG* gameConfig);
// The map's section (named through ConfigNameFromText), created when missing, with
// missing keys filled from the editor configuration's "defaulttexture" and
// "defaultsector" (names cut to 8 characters; a null configuration gives empty names
// and zeros) and "gametype" 6. Existing values are left alone.
CONFIG* GetMapOptionsFromWadOpt(CONFIG* options, std::u16string_view mapLumpName, const CONFIG* editorConfig);

}  // namespace tessaly
