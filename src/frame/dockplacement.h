// Where the frame's three panels (toolbar, info bar, wad list) go: what each panel allows and
// starts with, the eight integers each one keeps under "window"/<panel> in the editor
// configuration, and the order in which panels docked at one side are laid out. Plain
// arithmetic; the panels' widgets apply it.
//
// Design notes.
// - docktype: 0 floating, 1 left, 2 right, 3 top, 4 bottom. A floating panel keeps its last
//   docked size; a docked one keeps its last floating rectangle (position of its window,
//   size of its contents).
// - The discriminant says how far a docked panel sits from its edge, in the frame's dock
//   area (below the menu bar): the negated left or top coordinate for left or top, the right
//   or bottom coordinate for right or bottom, 0 when floating. The larger, the closer to the
//   edge, so of two panels at one side the one with the larger discriminant is outermost.
// - Stored values come from a file the person may have edited: a docking type out of range,
//   or a side the panel may not take, gives the panel's default side; sizes that are not
//   positive give the defaults. Nothing stored can hide the frame's panels off the screens:
//   the floating rectangle is brought onto them when it is applied.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "config/options.h"
#include "frame/placement.h"

namespace tessaly {

enum : int32_t { DOCK_FLOATING = 0, DOCK_LEFT = 1, DOCK_RIGHT = 2, DOCK_TOP = 3, DOCK_BOTTOM = 4 };

// Sides as bits, for what a panel allows.
enum : uint32_t {
  DOCKSIDE_LEFT = 0x1,
  DOCKSIDE_RIGHT = 0x2,
  DOCKSIDE_TOP = 0x4,
  DOCKSIDE_BOTTOM = 0x8,
  DOCKSIDE_ALL = 0xF
};
uint32_t DockSideBit(int32_t docktype);  // 0 for floating or an unknown type

enum class Panel { Toolbar, InfoBar, WadList };
inline constexpr Panel kPanels[] = {Panel::Toolbar, Panel::InfoBar, Panel::WadList};

struct PANELTRAITS {
  std::u16string_view name;  // its section under "window"
  int caption;               // string-table number of its caption
  uint32_t allowedSides;
  int32_t defaultDocktype;
  int32_t defaultDocksize;                        // 0: the panel's natural size
  int32_t defaultFloatWidth, defaultFloatHeight;  // 0: the panel's natural size
};
const PANELTRAITS& PanelTraits(Panel panel);

// The placement a panel starts with when nothing is stored: docked at its default side, shown.
DOCKPLACEMENT DefaultDockPlacement(Panel panel);
// The stored placement made fit for the panel (see the design notes); nothing when the
// panel's section is missing.
std::optional<DOCKPLACEMENT> StoredDockPlacement(const CONFIG* editorConfig, Panel panel);
// Stores all eight integers under the panel's section.
void StoreDockPlacement(CONFIG* editorConfig, Panel panel, const DOCKPLACEMENT& placement);

// The discriminant of a panel docked at `docktype` whose rectangle is `rect`, both relative to
// the dock area; 0 for floating.
int32_t DockDiscriminant(int32_t docktype, const FRAMERECT& rect);

// The indices of the docked placements of one side, outermost first (largest discriminant
// first; equal ones keep their order in the list). Floating placements are left out.
std::vector<size_t> OutermostFirst(const std::vector<DOCKPLACEMENT>& placements, int32_t docktype);

// The floating rectangle of a placement, brought onto the screens.
FRAMERECT FloatingRectOnScreens(const DOCKPLACEMENT& placement, const std::vector<FRAMERECT>& screens);

}  // namespace tessaly
