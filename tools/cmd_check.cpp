// check: the editor's error checker on a wad's maps, and its repairs.
#include <algorithm>
#include <array>
#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "commands.h"
#include "config/options.h"
#include "engine/errorcheck.h"
#include "engine/mapload.h"
#include "foundation/config.h"
#include "foundation/messages.h"
#include "foundation/text.h"
#include "map_names.h"
#include "wad/map.h"
#include "wad/wad.h"
#include "wad/wadopts.h"
#include "wad/wadsave.h"

namespace tessaly::tool {

int RunCheckCommand(const std::vector<std::string>& args);

const COMMAND kCheckCommand = {
    "check", "WAD [MAP] [--fix CLASS... --output OUT [--nodes]]",
    "Runs the editor's error checker on MAP (every map of WAD when MAP is left out), as\n"
    "stored in the wad, and prints each error found on a line of its own: the map, the\n"
    "class, the sentence naming the objects, and where to look in map units, e.g.\n"
    "  MAP01: Unused Vertex: Vertex 12 is unused. (128, -64)\n"
    "The exit status is 0 when no error is found and 1 when there is any.\n"
    "With --fix, applies the checker's repair to every error of the classes named, as the\n"
    "checker's Fix button would, one after another with the map checked again in between,\n"
    "writes the wad to OUT (which may be WAD itself), prints the number of repairs of each\n"
    "map and then the errors left in the written maps. A class is its number (0-12) or its\n"
    "name in lower case with hyphens: coincident-vertices (0), unused-vertex (1),\n"
    "zero-length-line (2), thing-outside-level (3), negative-height-sector (4),\n"
    "missing-sidedef (5 front, 6 back), extraneous-sidedef (7), unused-sidedef (8),\n"
    "unused-sector (9), missing-texture (10), crossing-linedefs (11), unclosed-sector (12);\n"
    "or all. Missing textures get the map's default textures from the wad's options file,\n"
    "else the editor's settings. Shared sidedefs get their own copies first, as the editor\n"
    "gives them. Maps that were not repaired keep their nodes; repaired ones need new\n"
    "nodes: with --nodes the editor's node builder builds them for every map, on a copy,\n"
    "before OUT is replaced (OUT receives the wad without new nodes when it fails).",
    RunCheckCommand};

namespace {

// Large enough for any repair sequence that keeps finding something new to do.
constexpr int kMaxRounds = 1 << 16;

struct CheckArgs {
  std::string wad, map;
  std::array<bool, kErrorClassCount> fix{};
  bool fixing = false, nodes = false;
  std::string output;
};

// The class's name on the command line: its title in lower case, blanks as hyphens.
std::string ClassKeyword(int errorclass) {
  std::string name = U16ToUtf8(LoadStringFromTable(g_errorclassinfo[errorclass].title));
  for (char& c : name) c = c == ' ' ? '-' : static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  return name;
}

// Adds the classes a word names; false for a word that names none.
bool AddClasses(const std::string& word, std::array<bool, kErrorClassCount>& fix) {
  if (word == "all") {
    fix.fill(true);
    return true;
  }
  if (!word.empty() && word.size() <= 2 && word.find_first_not_of("0123456789") == std::string::npos) {
    const int n = std::stoi(word);
    if (n >= kErrorClassCount) return false;
    fix[n] = true;
    return true;
  }
  bool any = false;
  for (int c = 0; c < kErrorClassCount; ++c)
    if (ClassKeyword(c) == word) fix[c] = any = true;
  return any;
}

// 0 and the arguments, or the usage status after the message.
int ParseArgs(const std::vector<std::string>& args, CheckArgs& out) {
  size_t i = 0;
  std::vector<std::string> positional;
  while (i < args.size() && args[i].rfind("-", 0) != 0) positional.push_back(args[i++]);
  if (positional.empty() || positional.size() > 2) return UsageError("check takes WAD and an optional MAP");
  out.wad = positional[0];
  if (positional.size() == 2) out.map = positional[1];
  while (i < args.size()) {
    const std::string& option = args[i++];
    if (option == "--fix") {
      out.fixing = true;
      size_t named = 0;
      for (; i < args.size() && args[i].rfind("-", 0) != 0; ++i, ++named)
        if (!AddClasses(args[i], out.fix)) return UsageError("check --fix: no error class '" + args[i] + "'");
      if (named == 0) return UsageError("check --fix needs at least one error class");
    } else if (option == "--output" || option == "-o") {
      if (i >= args.size()) return UsageError("check " + option + " needs a file");
      out.output = args[i++];
    } else if (option == "--nodes") {
      out.nodes = true;
    } else {
      return UsageError("check: unknown option '" + option + "'");
    }
  }
  if (out.fixing != !out.output.empty()) return UsageError("check --fix and --output go together");
  if (out.nodes && !out.fixing) return UsageError("check --nodes needs --fix and --output");
  return kExitOk;
}

std::string ErrorLine(const MAP& map, const std::string& mapName, const MAPERROR& e) {
  std::string line = mapName + ": " + U16ToUtf8(LoadStringFromTable(g_errorclassinfo[e.errorclass].title)) +
                     ": " + U16ToUtf8(DescribeMapError(e));
  int32_t x = 0, y = 0;
  if (MapErrorPosition(map, e, x, y)) line += " (" + IntToString(x) + ", " + IntToString(y) + ")";
  return line;
}

// The default texture of one kind of slot: the map's options, else the editor's
// settings, else the editor's built-in default.
std::string DefaultTexture(const CONFIG* mapOptions, const CONFIG* editor, const char16_t* key) {
  for (const CONFIG* config : {mapOptions, editor}) {
    const std::u16string name =
        ConfigGetStringValue(ConfigGetSubsection(config, u"defaulttexture"), key).substr(0, 8);
    if (!name.empty()) return U16ToAnsi(name);
  }
  return "GFZROCK";
}

// The repairs of the wanted classes, checking the map again after each round. A
// round repairs every error of one class, from the last to the first so that the
// deletions leave the numbers of the errors still to come alone, except for the
// classes whose repairs reshape their surroundings (missing sidedefs, crossings,
// unclosed sectors), which go one error a round. Every repair checks that its error
// still holds. The number of repairs made.
int RepairMap(MAP& map, const std::array<bool, kErrorClassCount>& wanted, const ERRORFIXSETTINGS& settings) {
  int repairs = 0;
  std::set<int> exhausted;  // classes whose errors could not be repaired since the last change
  for (int round = 0; round < kMaxRounds; ++round) {
    const std::vector<MAPERROR> errors = FindAllMapErrors(map, settings.skyFlat);
    int errorclass = -1;
    for (const MAPERROR& e : errors)
      if (wanted[e.errorclass] && !exhausted.count(e.errorclass)) {
        errorclass = e.errorclass;
        break;
      }
    if (errorclass < 0) break;
    const bool oneByOne = errorclass == ERR_NO_FRONT_SIDEDEF || errorclass == ERR_NO_BACK_SIDEDEF ||
                          errorclass == ERR_CROSSING_LINEDEFS || errorclass == ERR_UNCLOSED_SECTOR;
    int made = 0;
    if (oneByOne) {
      for (const MAPERROR& e : errors)
        if (e.errorclass == errorclass && !made && FixMapError(map, e, settings)) ++made;
    } else {
      for (auto e = errors.rbegin(); e != errors.rend(); ++e)
        if (e->errorclass == errorclass && FixMapError(map, *e, settings)) ++made;
    }
    if (made) {
      repairs += made;
      exhausted.clear();
    } else {
      exhausted.insert(errorclass);
    }
  }
  return repairs;
}

}  // namespace

int RunCheckCommand(const std::vector<std::string>& args) {
  CheckArgs a;
  if (const int status = ParseArgs(args, a); status != kExitOk) return status;
  WadPtr wad = OpenWadOrReport(a.wad);
  if (!wad) return kExitBadInput;
  const CONFIG* gameConfig = ToolGameConfig();
  const std::string sky = U16ToAnsi(ConfigGetStringValue(gameConfig, u"sky").substr(0, 8));
  const std::vector<std::string> maps = a.map.empty() ? MapNames(wad.get()) : std::vector<std::string>{a.map};

  ConfigPtr editor, wadOptions;
  if (a.fixing) {
    const std::filesystem::path folder = OptionsFolderPath();
    if (!folder.empty()) editor = ConfigLoad(folder / "tessaly.cfg");
    wadOptions = LoadWadOptions(a.wad);
  }

  // The wad is stored as it is unless a repair changes one of its maps.
  const unsigned flags = EditingLoadFlags(gameConfig) & ~MLF_EDITING;
  bool anyError = false;
  std::vector<std::string> lines;
  MapPtr map = AllocateMapStructure();
  for (const std::string& name : maps) {
    const int result = MapLoad(map.get(), wad.get(), name, flags);
    if (result != MAPLOAD_OK) {
      ReportError(a.wad, 36, LoadFailure(name, result));
      return kExitBadInput;
    }
    if (a.fixing) {
      // The repairs delete sidedefs with their linedefs, as the editor's map has them.
      UnshareSidedefs(*map);
      const CONFIG* mapOptions = ConfigGetSubsection(wadOptions.get(), AnsiToU16(name));
      const std::string upper = DefaultTexture(mapOptions, editor.get(), u"upper"),
                        middle = DefaultTexture(mapOptions, editor.get(), u"middle"),
                        lower = DefaultTexture(mapOptions, editor.get(), u"lower");
      const ERRORFIXSETTINGS settings{{upper, middle, lower}, sky};
      const int repairs = RepairMap(*map, a.fix, settings);
      std::printf("%s: %d repairs\n", name.c_str(), repairs);
      if (repairs > 0 && !UpdateMapToWadStructure(map.get(), wad.get(), name, gameConfig)) {
        ReportError(a.wad, 36, name + ": a lump of the map cannot be read from the file");
        return kExitBadInput;
      }
    }
    for (const MAPERROR& e : FindAllMapErrors(*map, sky)) {
      lines.push_back(ErrorLine(*map, name, e));
      anyError = true;
    }
  }
  if (a.fixing) {
    if (a.nodes) {
      // Built on a copy before OUT is replaced, so OUT is never left without a wad.
      if (const int status = SaveWithNodes(wad.get(), a.output, MapNames(wad.get())); status != kExitOk)
        return status;
    } else if (const WADWRITERESULT written = WriteWadFile(wad.get(), a.output); !written.ok()) {
      ReportError(a.output, 43, DescribeFileResult(written.file));
      return kExitBadInput;
    }
  }
  for (const std::string& line : lines) std::printf("%s\n", line.c_str());
  return anyError ? kExitBadInput : kExitOk;
}

}  // namespace tessaly::tool
