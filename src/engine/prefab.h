// Prefabs: the selected part of a map as a self-contained block on the clipboard, and
// the paste that appends such a block to a map.
//
// The block (little-endian):
//   0  "PRFB"                      24 thing count T
//   4  0                           28 offset of the sectors (48)
//   8  sector count S              32 offset of the linedefs (48 + 36 S)
//   12 linedef count L             36 offset of the sidedefs (+ 24 L)
//   16 sidedef count D             40 offset of the vertices (+ 30 D)
//   20 vertex count V              44 offset of the things (+ 8 V)
// then the records in the slots of clipboard_records.h, S sectors, L linedefs, D
// sidedefs, V vertices and T things, each kind numbered from 0 in the block's own
// numbering; the block ends after the things.
//
// Design notes.
// - A block comes from outside (another program may have put it there): reading
//   checks its size, magic, counts and offsets in 64-bit arithmetic and every index
//   inside it before anything is written, so a rejected block leaves the map exactly
//   as it was.
// - Inside a block a sidedef without a sector has sector -1 and a linedef side without
//   a sidedef has 0xFFFF; pasting shifts only real references.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "foundation/config.h"
#include "wad/map.h"

namespace tessaly {

inline constexpr char kPrefabClipboardFormat[] = "ZEPH Tessaly Prefab";
constexpr size_t kPrefabHeaderSize = 48;

enum class PrefabStatus {
  Ok,
  TooShort,          // smaller than the header
  BadMagic,          // does not start with "PRFB"
  BadLayout,         // a count above 65536, an offset or the size not as the counts say
  TooManyRecords,    // the map's arrays could not hold the block (at most 65535 sidedefs)
  BadReference,      // an index outside the block, a sidedef used twice, a linedef on one vertex
  SectorOutOfReach,  // a shifted sector index would not fit a sidedef's signed 16 bits
};

// The block of the selection: the selected linedefs with their sidedefs, the vertices
// they use, the selected vertices and things, and the sectors that loops of selected
// linedefs wholly enclose. Linedefs keep their selected mark, vertices are marked
// selected, editor flags and highlights are cleared; a sidedef whose sector is left out
// gets -1, a side without a valid sidedef 0xFFFF. Uses the drag marks for a moment and
// leaves the map as it was.
std::vector<uint8_t> CreatePrefabFromSelection(MAP& map);

// The size a block's header describes (the thing offset plus 60 per thing); 0 for a
// block shorter than its header.
uint64_t GetPrefabSize(const std::vector<uint8_t>& block);

// Checks a block on its own (size, magic, counts, offsets, every index inside it).
PrefabStatus CheckPrefab(const std::vector<uint8_t>& block);

// Appends the block's records behind the map's and shifts its references into place;
// the pasted objects keep the block's selected marks, lose editor flags and highlights,
// and things take their display fields from `thingTypes` (the configuration's
// "__things"). Anything but Ok leaves the map unchanged.
[[nodiscard]] PrefabStatus InsertPrefab(MAP& map, const std::vector<uint8_t>& block,
                                        const CONFIG* thingTypes);

// The block under the prefab clipboard format; false when the host has no clipboard.
bool CopyPrefabToClipboard(const std::vector<uint8_t>& block);
// The prefab on the clipboard; nothing when there is none or it fails CheckPrefab.
std::optional<std::vector<uint8_t>> PastePrefabFromClipboard();
// Whether the clipboard holds data of the prefab format (without fetching it).
bool ClipboardContainsPrefab();

}  // namespace tessaly
