// Game configurations: one text file per target game, loaded at start-up into
// g_lpcfgMapConfigs and left unchanged while the program runs (map windows hold
// pointers into it).
//
// Each loaded configuration gains two derived sections:
//   "__things"      one subsection per thing type (named by its number in decimal)
//                   holding the type's keys completed from its category, plus
//                   "category" (the category's name in "thingtypes");
//   "__ldtypesflat" one string per linedef effect: "<category title>: <text>".
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "foundation/config.h"

namespace tessaly {

// One subsection per loaded configuration, named by MapConfigIDToSubSecName(id).
extern ConfigPtr g_lpcfgMapConfigs;
// The configuration directory fixed by SetMapConfigDirectory (empty before).
extern std::filesystem::path g_szMapOptDir;

// Fixes the configuration directory: the given ("-c") directory made absolute, or,
// without one (or an empty one), conf/map/ beside the program when it exists, else
// the installed share folder. Touches nothing on disk.
void SetMapConfigDirectory(const std::optional<std::filesystem::path>& directory);
void FreeMapConfigDirectoryName();  // clears g_szMapOptDir

// Replaces g_lpcfgMapConfigs by the valid "*.cfg" files of the configuration
// directory (or of its "conf/map/" folder when it has one), read in name order; a
// later file with an equal id replaces an earlier one. Returns the number of valid
// files read (replaced ones included). Invalid files are skipped silently.
int LoadMapConfigs();
void UnloadMapConfigs();  // destroys g_lpcfgMapConfigs

// Checks a loaded file against the rules of a game configuration and, when it
// passes, adds the derived sections and rewrites its wiki templates; false (and the
// tree unchanged) for an invalid one. LoadMapConfigs uses it for every file.
bool PrepareMapConfig(CONFIG* config);

// True when the game configuration has no "fofs" section, or when that section holds
// the subsections "flags" and "specials", a "default" naming (in decimal) an entry of
// "specials", and a "defaultcustom" naming a subsection of "specials" with a nonzero
// "custom". Reads only; PrepareMapConfig refuses a configuration that fails it.
bool ValidateFOFConfig(const CONFIG* gameConfig);

// The id with space, tab, CR, LF, "=", "{", "}" and ";" each replaced by "_", and so
// that it always reads back from a file (ConfigNameFromText): zero characters and the
// "/" of a comment mark at the start become "_" too, an empty id is "_". Every section
// named after a configuration (here, and the per-game options of the editor's
// settings) is named through this.
std::u16string MapConfigIDToSubSecName(std::u16string_view id);
// The configuration whose converted id equals the converted `id`, or null.
CONFIG* GetMapConfigByID(std::u16string_view id);
// The configuration in the first child of g_lpcfgMapConfigs' sentinel (left, else
// right), or null when none is loaded.
CONFIG* GetDefaultMapConfig();
// Every configuration's "game" text with the configuration, in ConfigIterate order.
std::vector<std::pair<std::u16string, CONFIG*>> AddMapConfigsToList();

// The "color" of a thing type that neither the type nor its category sets (0x808080 grey),
// and the colour of things of unlisted types.
constexpr int32_t kDefaultThingColour = 8421504;

// The "__things" subsection for the type, or null.
CONFIG* GetThingConfigInfo(const CONFIG* things, uint16_t type);

// "<type> - <title>", or message 39 when the type is not listed. The buffer forms
// always terminate within `capacity` (nothing is written for 0) and cut the text.
std::u16string GetThingTypeDisplayText(uint16_t type, const CONFIG* things);
void GetThingTypeDisplayText(uint16_t type, const CONFIG* things, char16_t* buffer, size_t capacity);
// "<compass name> (<angle>)": East for angles below 23 or above 337 and for
// negative ones, then a new name every 45 degrees anticlockwise.
std::u16string GetThingDirectionDisplayText(int angle);
void GetThingDirectionDisplayText(int angle, char16_t* buffer, size_t capacity);
// "<effect> - <text of the entry named by it>" (message 38 when not listed). In
// nybble mode the four 4-bit parts, each from "nybble0".."nybble3", part 0 always
// and the others when nonzero, joined by "; ".
std::u16string GetEffectDisplayText(uint16_t effect, const CONFIG* effects, bool nybbleMode);
void GetEffectDisplayText(uint16_t effect, const CONFIG* effects, char16_t* buffer, uint16_t capacity,
                          bool nybbleMode);

// The type's "zfactor" (always positive), or 16 when the type is not listed.
int32_t GetZFactor(const CONFIG* things, uint16_t type);

// The open-file dialogue for a game program (filter message 328); the chosen file,
// which exists, or nothing when cancelled.
std::optional<std::filesystem::path> BrowseForBinary(const std::filesystem::path& initial = {});

}  // namespace tessaly
