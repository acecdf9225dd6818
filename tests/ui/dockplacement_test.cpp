// The panels' stored placements as arithmetic: what a stored section turns into, the
// discriminant of a docked rectangle and the order of the panels of one side.
#include "frame/dockplacement.h"

#include <gtest/gtest.h>

#include "support/external_support.h"

namespace tessaly {
namespace {

// Writes the record under the panel's section name. The cases read it back through
// StoredDockPlacement, so both directions of the storage take part.
void Store(CONFIG* config, std::u16string_view panel, const DOCKPLACEMENT& p) {
  SetDockWndPosOptions(config, p, panel);
}

TEST(DockPlacement, DefaultsAreTheToolbarTopTheWadListLeftAndTheInfoBarBottom) {
  test::ScopedMainConfig config;
  // With nothing stored the result is empty, not a default, so a caller can tell the two apart and
  // ask DefaultDockPlacement itself.
  for (Panel panel : kPanels) EXPECT_FALSE(StoredDockPlacement(config.get(), panel));
  const DOCKPLACEMENT toolbar = DefaultDockPlacement(Panel::Toolbar);
  const DOCKPLACEMENT wadlist = DefaultDockPlacement(Panel::WadList);
  const DOCKPLACEMENT infobar = DefaultDockPlacement(Panel::InfoBar);
  EXPECT_EQ(toolbar.docktype, DOCK_TOP);
  EXPECT_EQ(wadlist.docktype, DOCK_LEFT);
  EXPECT_EQ(wadlist.docksize, 200);
  EXPECT_EQ(infobar.docktype, DOCK_BOTTOM);
  EXPECT_EQ(infobar.docksize, 114);
  for (const DOCKPLACEMENT& p : {toolbar, wadlist, infobar}) EXPECT_EQ(p.visible, 1);
}

TEST(DockPlacement, AStoredSectionIsMadeFitForItsPanel) {
  struct Case {
    const char* name;
    Panel panel;
    DOCKPLACEMENT stored;
    DOCKPLACEMENT expected;
  };
  // The numbers after the docking type run visible, floating width and height, floating x and y,
  // docked size, discriminant. When the side is changed or the panel floats, the discriminant
  // becomes 0, since it described a place on another edge: 700 and 77 are dropped while the valid
  // 900 stays. Bad sizes are replaced one by one, so 0, -5 and -1 become 400, 200 and 200 while
  // the position 3, 4 is kept.
  const Case cases[] = {
      {"kept as stored",
       Panel::WadList,
       {DOCK_RIGHT, 1, 300, 250, 40, 50, 180, 900},
       {DOCK_RIGHT, 1, 300, 250, 40, 50, 180, 900}},
      {"the info bar never docks left",
       Panel::InfoBar,
       {DOCK_LEFT, 1, 834, 114, 0, 0, 114, -0},
       {DOCK_BOTTOM, 1, 834, 114, 0, 0, 114, 0}},
      {"nor right",
       Panel::InfoBar,
       {DOCK_RIGHT, 0, 834, 114, 0, 0, 90, 700},
       {DOCK_BOTTOM, 0, 834, 114, 0, 0, 90, 0}},
      {"an unknown docking type is the default side",
       Panel::Toolbar,
       {9, 1, 500, 30, 0, 0, 30, 5},
       {DOCK_TOP, 1, 500, 30, 0, 0, 30, 0}},
      {"visible is 1 or 0",
       Panel::WadList,
       {DOCK_LEFT, 7, 400, 200, 0, 0, 200, 0},
       {DOCK_LEFT, 1, 400, 200, 0, 0, 200, 0}},
      {"sizes that are not positive are the defaults",
       Panel::WadList,
       {DOCK_LEFT, 1, 0, -5, 3, 4, -1, 0},
       {DOCK_LEFT, 1, 400, 200, 3, 4, 200, 0}},
      {"a floating panel sits at no edge",
       Panel::InfoBar,
       {DOCK_FLOATING, 1, 600, 120, 10, 20, 114, 77},
       {DOCK_FLOATING, 1, 600, 120, 10, 20, 114, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each row starts with its own configuration, so no value from an earlier row can fill a gap.
    test::ScopedMainConfig config;
    Store(config.get(), PanelTraits(c.panel).name, c.stored);
    const std::optional<DOCKPLACEMENT> loaded = StoredDockPlacement(config.get(), c.panel);
    ASSERT_TRUE(loaded);
    const DOCKPLACEMENT& e = c.expected;
    // The fields are compared one at a time so that a failure names the field at fault.
    EXPECT_EQ(loaded->docktype, e.docktype);
    EXPECT_EQ(loaded->visible, e.visible);
    EXPECT_EQ(loaded->cxfloat, e.cxfloat);
    EXPECT_EQ(loaded->cyfloat, e.cyfloat);
    EXPECT_EQ(loaded->xfloat, e.xfloat);
    EXPECT_EQ(loaded->yfloat, e.yfloat);
    EXPECT_EQ(loaded->docksize, e.docksize);
    EXPECT_EQ(loaded->discriminant, e.discriminant);
  }
}

// A greater value means nearer the edge, whichever side it is. For the top the y is negated, so 30
// gives -30; for the bottom it is the lower border, 600 + 114 = 714. A floating rectangle has no
// edge and gives 0.
TEST(DockPlacement, TheDiscriminantGrowsTowardsTheEdge) {
  const FRAMERECT outer{0, 0, 200, 500}, inner{200, 0, 150, 500};
  EXPECT_GT(DockDiscriminant(DOCK_LEFT, outer), DockDiscriminant(DOCK_LEFT, inner));
  const FRAMERECT rightOuter{850, 0, 150, 500}, rightInner{650, 0, 200, 500};
  EXPECT_GT(DockDiscriminant(DOCK_RIGHT, rightOuter), DockDiscriminant(DOCK_RIGHT, rightInner));
  EXPECT_EQ(DockDiscriminant(DOCK_TOP, {0, 30, 900, 30}), -30);
  EXPECT_EQ(DockDiscriminant(DOCK_BOTTOM, {0, 600, 900, 114}), 714);
  EXPECT_EQ(DockDiscriminant(DOCK_FLOATING, {5, 5, 5, 5}), 0);
}

// The result holds positions in the list, not placements. On the left, 0 is greater than -200, so
// entry 1 comes first; entries 0 and 3 are equal and stay in list order, which keeps panels from
// swapping places.
TEST(DockPlacement, PanelsOfOneSideComeOutermostFirstAndTiesKeepTheirOrder) {
  std::vector<DOCKPLACEMENT> list(4);
  list[0].docktype = DOCK_LEFT, list[0].discriminant = -200;
  list[1].docktype = DOCK_LEFT, list[1].discriminant = 0;
  list[2].docktype = DOCK_TOP, list[2].discriminant = 0;
  list[3].docktype = DOCK_LEFT, list[3].discriminant = -200;
  EXPECT_EQ(OutermostFirst(list, DOCK_LEFT), (std::vector<size_t>{1, 0, 3}));
  EXPECT_EQ(OutermostFirst(list, DOCK_TOP), (std::vector<size_t>{2}));
  EXPECT_TRUE(OutermostFirst(list, DOCK_FLOATING).empty());
}

TEST(DockPlacement, AFloatingRectangleComesBackOntoTheScreens) {
  DOCKPLACEMENT p;
  // The position is moved and the size kept: x 5000 is pulled back to 1280 - 400 = 880, where the
  // right border meets the screen's, and y -300 becomes 0.
  p.xfloat = 5000, p.yfloat = -300, p.cxfloat = 400, p.cyfloat = 200;
  const FRAMERECT r = FloatingRectOnScreens(p, {{0, 0, 1280, 1024}});
  EXPECT_EQ(r, (FRAMERECT{880, 0, 400, 200}));
}

}  // namespace
}  // namespace tessaly
