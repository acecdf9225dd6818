// What the map-selection and new-map dialogs decide, without the dialogs: the requests
// and answers the frame's flows exchange with them, the entries of the map list, the
// preview's lines and the checks of a new map's name. No Qt here, so the frame's flows
// and their tests use the same rules as the dialogs.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/config.h"

namespace tessaly {

struct MAP;
struct OPENWADS;

// What map selection answers: the chosen map (empty for "[New Map]") and the game
// configuration to edit it with.
struct MAPSELECTION {
  std::u16string lumpName;
  CONFIG* gameConfig = nullptr;
};

// The new-map request: the configuration to preselect and the name to propose going in,
// the chosen ones coming out, and the wad the map goes into (an open wad's id, or -1 for
// a new wad).
struct NEWMAPDLGDATA {
  CONFIG* gameConfig = nullptr;
  std::u16string lumpName;
  int32_t wad = -1;
};

// The map list of map selection: the wad's map lump names sorted, then "[New Map]"
// (string 175) last. A name the wad holds twice is listed once.
std::vector<std::u16string> MapSelectionEntries(const OPENWADS& wads, int32_t wadId);

// Which configuration map selection preselects: the index in `configs` (the order of
// AddMapConfigsToList) of the one whose "id" equals the wad options' "mapconfig", else 0.
// -1 when there is none.
int32_t PreselectedMapConfig(const std::vector<CONFIG*>& configs, const CONFIG* wadOptions);

// A line of the preview in pixels: x right, y down, inside the preview's width and height.
struct PREVIEWLINE {
  float x1, y1, x2, y2;
};
// The map's linedefs scaled into a width x height picture: the vertices' bounding box is
// widened on its shorter side to the picture's shape, enlarged by a tenth, and its centre
// put at the picture's centre with map y pointing up. A map without linedefs, or whose
// vertices all lie on one point, gives no lines, as does an empty picture.
std::vector<PREVIEWLINE> PreviewLines(const MAP& map, int32_t width, int32_t height);

// New map: 0 when `lumpName` (at most 8 characters are taken) is a map lump name that can
// be created in the target (-1: a new wad), 171 when it is not a map lump name, 172 when
// the open target wad holds a lump of that name already. The numbers are the messages.
int CheckNewMapName(const OPENWADS& wads, int32_t targetWad, std::u16string_view lumpName);

// The wads the new map may go into: every open wad the wad list shows, in order of opening.
std::vector<int32_t> NewMapTargetWads(OPENWADS& wads);

}  // namespace tessaly
