// The window on freedoom2's MAP01 with the Doom II configuration, objects found by their
// coordinates: a square drawn around the player start, undone, rubber-banded, dragged and
// the drag cancelled.
#include <gtest/gtest.h>

#include <cstring>

#include "config/mapconfig.h"
#include "engine/mapobjgrid.h"
#include "mapwindow/mapwin_mouse.h"
#include "mapwindow/mapwin_selection.h"
#include "mapwindow/window_harness.h"
#include "support/external_support.h"
#include "support/fixtures.h"
#include "support/sector_check.h"

namespace tessaly {
namespace {

constexpr int32_t kVkInsert = 45;

class Map01 : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { configs_ = test::LoadShippedMapConfigs(); }
  static void TearDownTestSuite() { test::UnloadShippedMapConfigs(); }

  void SetUp() override {
    ASSERT_GT(configs_, 0);
    doom2_ = GetMapConfigByID(u"Doom 2");
    ASSERT_NE(doom2_, nullptr);
    MapPtr map = test::LoadFreedoomMap("freedoom2.wad", "MAP01");
    if (!map) GTEST_SKIP() << "freedoom2.wad is not installed";
    for (int32_t t = 0; t < map->iThings && start_ < 0; ++t)
      if (map->things[t].type == 1) start_ = t;
    ASSERT_GE(start_, 0);
    px_ = map->things[start_].x;
    py_ = map->things[start_].y;
    surrounding_ = IntersectSector(px_, py_, *map);
    ASSERT_GE(surrounding_, 0);
    // The square's corners on the 16-unit grid, around the start.
    x0_ = (px_ / 16) * 16 - 16;
    y0_ = (py_ / 16) * 16 - 16;
    window_ = std::make_unique<test::Window>(std::move(map), test::DefaultSettings(), doom2_);
    test::Window& w = *window_;
    w->view.gridX = w->view.gridY = 16;
    w->snapFlags = SNAP_GRID;
    w.SetView(static_cast<float>(px_ - 160), static_cast<float>(py_ + 120), 2);
  }

  // Draws the 32 x 32 square with the mouse and the drawsector key; true when it closed.
  bool DrawSquare() {
    test::Window& w = *window_;
    w.MoveTo(x0_, y0_);
    w.Send(KeyDownEvent(kVkInsert));
    for (const auto& [x, y] :
         {std::pair{x0_, y0_}, {x0_, y0_ + 32}, {x0_ + 32, y0_ + 32}, {x0_ + 32, y0_}, {x0_, y0_}})
      w.Click(x, y);
    return w->operation == OP_NONE;
  }

  test::Window& w() { return *window_; }

  static int configs_;
  CONFIG* doom2_ = nullptr;
  int32_t start_ = -1, px_ = 0, py_ = 0, surrounding_ = -1, x0_ = 0, y0_ = 0;
  std::unique_ptr<test::Window> window_;
};
int Map01::configs_ = 0;

TEST_F(Map01, ASquareAroundThePlayerStartIsACopyOfTheSurroundingSectorAndUndoesWhole) {
  const std::vector<uint8_t> before = test::DiskImage(w().map());
  const int32_t sectors = w().map().iSectors;
  ASSERT_TRUE(DrawSquare());
  MAP& map = w().map();
  ASSERT_EQ(map.iSectors, sectors + 1);
  const int32_t square = sectors;
  EXPECT_EQ(std::memcmp(&map.sectors[square], &map.sectors[surrounding_], kSectorDiskSize), 0);
  EXPECT_TRUE(test::SectorAtPoint(map, px_, py_, square));
  EXPECT_TRUE(test::SectorsAreConsistent(map, {square, surrounding_}));
  ASSERT_NE(w()->undo.undo, nullptr);
  EXPECT_TRUE(UndoStackHasOnlyOneFrame(*w()->undo.undo));
  EXPECT_EQ(test::TopLabel(*w()), 52);

  ASSERT_TRUE(PerformUndo(w()->undo));
  AfterRecordsRestored(*w());
  EXPECT_TRUE(test::WindowIsConsistent(*w()));
  EXPECT_EQ(test::DiskImage(map), before);
}

TEST_F(Map01, TheSquareRubberBandedAndDraggedMovesExactly64) {
  ASSERT_TRUE(DrawSquare());
  MAP& map = w().map();
  const int32_t square = map.iSectors - 1;
  ChangeMode(*w(), EM_LINES);
  // A band from empty space beside the square (its left side is near a wall).
  w().DragFromTo(x0_ + 44, y0_ + 44, x0_ - 6, y0_ - 6);
  ASSERT_EQ(w()->selection.linedefs.count(), 4);
  EXPECT_EQ(w()->selection.sectors.items, std::vector<int32_t>{square});
  std::vector<std::pair<int32_t, int32_t>> corners;
  CreateAuxiliarySelection(*w());
  const std::vector<int32_t> vertices = w()->aux.vertices.items;
  CleanAuxiliarySelection(*w());
  for (int32_t v : vertices) corners.emplace_back(map.vertices[v].x, map.vertices[v].y);
  ASSERT_EQ(corners.size(), 4u);

  // Drag by the square's top wall, 64 to the right.
  w().DragFromTo(x0_ + 16, y0_ + 32, x0_ + 16 + 64, y0_ + 32, MBUTTON_LEFT, 8);
  EXPECT_EQ(w()->operation, OP_NONE);
  EXPECT_EQ(test::TopLabel(*w()), 50);
  for (size_t i = 0; i < vertices.size(); ++i) {
    EXPECT_EQ(map.vertices[vertices[i]].x, corners[i].first + 64);
    EXPECT_EQ(map.vertices[vertices[i]].y, corners[i].second);
  }
  EXPECT_EQ(map.things[start_].x, px_);
  EXPECT_EQ(map.things[start_].y, py_);
  EXPECT_TRUE(test::SectorsAreConsistent(map, {square, surrounding_}));
  EXPECT_EQ(w()->selection.linedefs.count(), 4);  // it was selected, so it stays selected
}

TEST_F(Map01, CancellingTheDragPutsEverythingBack) {
  ASSERT_TRUE(DrawSquare());
  ChangeMode(*w(), EM_LINES);
  w().DragFromTo(x0_ + 44, y0_ + 44, x0_ - 6, y0_ - 6);
  ASSERT_EQ(w()->selection.linedefs.count(), 4);
  const std::vector<uint8_t> before = test::DiskImage(w().map());
  w().DragFromTo(x0_ + 16, y0_ + 32, x0_ + 16 + 64, y0_ + 32, MBUTTON_LEFT, 8, /*release=*/false);
  ASSERT_EQ(w()->operation, OP_DRAG);
  CancelCurrentOperation(*w());  // what Escape's "Cancel Operation" command runs
  EXPECT_TRUE(test::WindowIsConsistent(*w()));
  EXPECT_EQ(w()->operation, OP_NONE);
  EXPECT_EQ(test::DiskImage(w().map()), before);
  EXPECT_EQ(test::TopLabel(*w()), 52);  // the drawing's frame, nothing of the drag
  EXPECT_EQ(w()->undo.redo, nullptr);
}

}  // namespace
}  // namespace tessaly
