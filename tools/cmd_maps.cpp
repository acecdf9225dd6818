// maps, stats and resave: the wad's maps as the editor loads and writes them.
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "commands.h"
#include "engine/mapload.h"
#include "foundation/messages.h"
#include "foundation/text.h"
#include "map_names.h"
#include "wad/map.h"
#include "wad/wad.h"
#include "wad/wadsave.h"

namespace tessaly::tool {

// Loads a wad's maps through MapLoad and reports on them or writes them back. The list and the
// statistics copy a loaded map's record counts into a small array and print them in one fixed
// order of kinds. The resave command instead passes each loaded map back into the wad in memory,
// and only after the last map succeeds does it hand the wad to a plain write or to the
// node-building save. Load failures become text through one function, which the render command
// uses too.
const COMMAND kMapsCommand = {
    "maps", "WAD",
    "Lists the maps of WAD in directory order with the record counts of each, as stored\n"
    "in its lumps.",
    RunMapsCommand};
const COMMAND kStatsCommand = {
    "stats", "WAD MAP",
    "Loads MAP (a lump name such as MAP01 or E1M1; letter case matters) the way the editor\n"
    "does, shared sidedefs unshared, unused vertices and zero-length linedefs removed, and\n"
    "prints its record counts, with the counts stored in the wad where they differ.",
    RunStatsCommand};
const COMMAND kResaveCommand = {
    "resave", "[--nodes] IN OUT",
    "Loads every map of IN for editing, writes each back into the wad as the editor saves\n"
    "it (the node lumps left empty for a node builder) and writes the whole wad to OUT,\n"
    "which may be IN itself. Nothing is written when a map fails to load, and OUT is\n"
    "replaced only by a complete file: a symbolic link is followed to its file, and\n"
    "anything but a regular file in OUT's place is refused. With --nodes the external\n"
    "node builder of the editor's settings (or zdbsp from the path) builds each map's\n"
    "nodes on a copy first; when it fails, or on Ctrl-C, OUT receives the wad without\n"
    "new nodes (exit status 1, or 130 and 143 for SIGINT and SIGTERM).",
    RunResaveCommand};

namespace {

// The order is sectors, linedefs, sidedefs, vertices, things. CountsOf fills it and KindName reads
// string-table entries 6 to 10 by the same index, so a change of order must be made in both
// places.
struct Counts {
  int32_t value[5];
};

Counts CountsOf(const MAP& map) {
  return {{map.iSectors, map.iLinedefs, map.iSidedefs, map.iVertices, map.iThings}};
}

// The string-table names of the kinds, in the order of Counts.
std::string KindName(int kind) { return U16ToUtf8(LoadStringFromTable(6 + kind)); }

// The separator goes before every entry but the first, so five counts give four commas and none at
// the end.
std::string CountsLine(const Counts& counts) {
  std::string line;
  for (int kind = 0; kind < 5; ++kind) {
    if (kind) line += ", ";
    line += IntToString(counts.value[kind]) + " " + KindName(kind);
  }
  return line;
}

}  // namespace

// Turns a MapLoad code into the detail that callers put in parentheses after string-table text 36.
// A code without its own case still yields a line with its number.
std::string LoadFailure(std::string_view mapName, int code) {
  std::string map(mapName);
  switch (code) {
    case MAPLOAD_NO_MARKER:
      return "no lump named " + map;
    case MAPLOAD_MISSING_LUMP:
      return map + ": one of THINGS, LINEDEFS, SIDEDEFS, VERTEXES, SECTORS is missing after the marker";
    case MAPLOAD_BAD_REFERENCE:
      return map +
             ": a record refers to a sector, vertex or sidedef that does not exist, or there are more "
             "sectors or sidedefs than can be referred to";
    case MAPLOAD_TOO_MANY_RECORDS:
      return map + ": a lump holds more than 65536 records";
    case MAPLOAD_READ_FAILED:
      return map + ": a lump cannot be read from the file";
    default:
      return map + ": error " + IntToString(code);
  }
}

int RunMapsCommand(const std::vector<std::string>& args) {
  if (args.size() != 1) return UsageError("maps takes one argument: WAD");
  WadPtr wad = OpenWadOrReport(args[0]);
  if (!wad) return kExitBadInput;
  MapPtr map = AllocateMapStructure();
  // One bad map does not end the listing: its failure is remembered here while the others are
  // still printed, so the exit status is kExitBadInput if at least one failed.
  int status = kExitOk;
  for (const std::string& name : MapNames(wad.get())) {
    // The same map structure is loaded again for each name, so the counts must be printed before
    // the next turn of the loop.
    const int result = MapLoad(map.get(), wad.get(), name, MLF_ALLLUMPS);
    if (result != MAPLOAD_OK) {
      ReportError(args[0], 36, LoadFailure(name, result));
      status = kExitBadInput;
      continue;
    }
    std::printf("%s: %s\n", name.c_str(), CountsLine(CountsOf(*map)).c_str());
  }
  return status;
}

int RunStatsCommand(const std::vector<std::string>& args) {
  if (args.size() != 2) return UsageError("stats takes two arguments: WAD MAP");
  WadPtr wad = OpenWadOrReport(args[0]);
  if (!wad) return kExitBadInput;
  const std::string& name = args[1];
  MapPtr map = AllocateMapStructure();
  int result = MapLoad(map.get(), wad.get(), name, MLF_ALLLUMPS);
  // Copied out now because the second load goes into the same map structure. If the first load
  // failed these numbers are never printed, since result then leads to the error return.
  const Counts stored = CountsOf(*map);
  // The second load runs only after the first succeeded, so result holds the first failure of the
  // two and one check covers both.
  if (result == MAPLOAD_OK) result = MapLoad(map.get(), wad.get(), name, EditingLoadFlags(ToolGameConfig()));
  if (result != MAPLOAD_OK) {
    ReportError(args[0], 36, LoadFailure(name, result));
    return kExitBadInput;
  }
  const Counts loaded = CountsOf(*map);
  std::printf("%s: %s\n", name.c_str(), CountsLine(loaded).c_str());
  // Prints the stored count only for kinds that the editing load changed. With 5 sidedefs loaded
  // and 4 stored, the main line shows 5 and an extra line shows 4.
  for (int kind = 0; kind < 5; ++kind)
    if (loaded.value[kind] != stored.value[kind])
      std::printf("  %s: %d in the wad\n", KindName(kind).c_str(), stored.value[kind]);
  return kExitOk;
}

int RunResaveCommand(const std::vector<std::string>& words) {
  std::vector<std::string> args;
  bool buildNodes = false;
  // The option may stand before, between or after the two paths, because it is taken out before
  // the paths are counted.
  for (const std::string& w : words) {
    if (w == "--nodes")
      buildNodes = true;
    else
      args.push_back(w);
  }
  if (args.size() != 2) return UsageError("resave takes two arguments: IN OUT");
  WadPtr wad = OpenWadOrReport(args[0]);
  if (!wad) return kExitBadInput;
  const CONFIG* config = ToolGameConfig();
  const unsigned flags = EditingLoadFlags(config);
  MapPtr map = AllocateMapStructure();
  // The names are collected before the loop starts to rewrite map lumps in the wad, so the walk
  // does not depend on a directory that is being changed.
  const std::vector<std::string> names = MapNames(wad.get());
  for (const std::string& name : names) {
    const int result = MapLoad(map.get(), wad.get(), name, flags);
    if (result != MAPLOAD_OK) {
      ReportError(args[0], 36, LoadFailure(name, result));
      return kExitBadInput;
    }
    // Changes only the wad in memory. A return from this loop therefore leaves OUT untouched, even
    // when earlier maps were already updated.
    if (!UpdateMapToWadStructure(map.get(), wad.get(), name, config)) {
      ReportError(args[0], 36, name + ": a lump of the map cannot be read from the file");
      return kExitBadInput;
    }
  }
  // From here SaveWithNodes does the writing, the reporting and the choice of exit status; the
  // plain write below is not reached.
  if (buildNodes) return SaveWithNodes(wad.get(), args[1], names);
  const WADWRITERESULT written = WriteWadFile(wad.get(), args[1]);
  if (!written.ok()) {
    ReportError(args[1], 43, DescribeFileResult(written.file));
    return kExitBadInput;
  }
  std::printf("%s: %zu maps written\n", args[1].c_str(), names.size());
  return kExitOk;
}

}  // namespace tessaly::tool
