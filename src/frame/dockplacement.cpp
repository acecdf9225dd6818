/*
 * Turns a fixed table of panel traits and the stored configuration into usable placements, and
 * sorts docked panels. StoredDockPlacement repairs what it reads using DefaultDockPlacement, and
 * both take their limits from PanelTraits. StoreDockPlacement writes values as given, so the
 * checks happen on reading. DockDiscriminant yields the number that OutermostFirst sorts by.
 */
#include "frame/dockplacement.h"

#include <algorithm>

namespace tessaly {

namespace {

// The toolbar sizes itself to its buttons; the info bar and the wad list have their sizes.
constexpr PANELTRAITS kTraits[] = {
    {u"toolbar", 55, DOCKSIDE_ALL, DOCK_TOP, 0, 0, 0},
    {u"infobar", 19, DOCKSIDE_TOP | DOCKSIDE_BOTTOM, DOCK_BOTTOM, 114, 834, 114},
    {u"wadlist", 18, DOCKSIDE_ALL, DOCK_LEFT, 200, 400, 200},
};

}  // namespace

uint32_t DockSideBit(int32_t docktype) {
  switch (docktype) {
    case DOCK_LEFT:
      return DOCKSIDE_LEFT;
    case DOCK_RIGHT:
      return DOCKSIDE_RIGHT;
    case DOCK_TOP:
      return DOCKSIDE_TOP;
    case DOCK_BOTTOM:
      return DOCKSIDE_BOTTOM;
    default:
      return 0;
  }
}

// The enum value is the index, so the rows of kTraits must stay in the order of Panel.
const PANELTRAITS& PanelTraits(Panel panel) { return kTraits[static_cast<int>(panel)]; }

DOCKPLACEMENT DefaultDockPlacement(Panel panel) {
  const PANELTRAITS& traits = PanelTraits(panel);
  DOCKPLACEMENT p;
  p.docktype = traits.defaultDocktype;
  p.visible = 1;
  p.cxfloat = traits.defaultFloatWidth;
  p.cyfloat = traits.defaultFloatHeight;
  p.docksize = traits.defaultDocksize;
  return p;
}

std::optional<DOCKPLACEMENT> StoredDockPlacement(const CONFIG* editorConfig, Panel panel) {
  DOCKPLACEMENT p;
  if (GetDockWndPosOptions(editorConfig, p, PanelTraits(panel).name) != 1) return std::nullopt;
  const DOCKPLACEMENT defaults = DefaultDockPlacement(panel);
  const PANELTRAITS& traits = PanelTraits(panel);
  // An unknown type has bit 0 and so fails the same test as a forbidden side. An info bar stored
  // as left gives 0x1 & 0xC = 0 and goes to the bottom; its old discriminant was measured from
  // another edge, so it is dropped.
  if (p.docktype != DOCK_FLOATING && !(DockSideBit(p.docktype) & traits.allowedSides)) {
    p.docktype = defaults.docktype;
    p.discriminant = 0;
  }
  p.visible = p.visible != 0 ? 1 : 0;
  if (p.docksize <= 0) p.docksize = defaults.docksize;
  // Width and height are replaced as a pair: an info bar stored as 300 by 0 becomes 834 by 114.
  if (p.cxfloat <= 0 || p.cyfloat <= 0) p.cxfloat = defaults.cxfloat, p.cyfloat = defaults.cyfloat;
  if (p.docktype == DOCK_FLOATING) p.discriminant = 0;
  return p;
}

void StoreDockPlacement(CONFIG* editorConfig, Panel panel, const DOCKPLACEMENT& placement) {
  SetDockWndPosOptions(editorConfig, placement, PanelTraits(panel).name);
}

// Negating left and top makes larger mean outer on every side: left panels at x 0 and 200 give 0
// and -200.
int32_t DockDiscriminant(int32_t docktype, const FRAMERECT& rect) {
  switch (docktype) {
    case DOCK_LEFT:
      return -rect.x;
    case DOCK_RIGHT:
      return rect.x + rect.width;
    case DOCK_TOP:
      return -rect.y;
    case DOCK_BOTTOM:
      return rect.y + rect.height;
    default:
      return 0;
  }
}

std::vector<size_t> OutermostFirst(const std::vector<DOCKPLACEMENT>& placements, int32_t docktype) {
  std::vector<size_t> order;
  if (docktype == DOCK_FLOATING) return order;
  for (size_t i = 0; i < placements.size(); ++i)
    if (placements[i].docktype == docktype) order.push_back(i);
  // The sort must be stable so that equal discriminants, such as reset zeros, keep list order.
  std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
    return placements[a].discriminant > placements[b].discriminant;
  });
  return order;
}

FRAMERECT FloatingRectOnScreens(const DOCKPLACEMENT& placement, const std::vector<FRAMERECT>& screens) {
  return ClampRectOntoScreens({placement.xfloat, placement.yfloat, placement.cxfloat, placement.cyfloat},
                              screens);
}

}  // namespace tessaly
