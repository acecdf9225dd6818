// A map window's record driven the way its widget drives it: events in, hooks recorded,
// and after every event the checks that must hold whatever happened.
//
//   test::Window w(test::TwoRoomsMap());
//   w.Send(PressEvent(MBUTTON_LEFT, w.PixelX(32), w.PixelY(10)));  // checks after the event
//   EXPECT_EQ(w->operation, OP_PREDRAG);
#pragma once

#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

#include "mapwindow/mapwin.h"
#include "mapwindow/mapwin_events.h"
#include "support/map_builder.h"

namespace tessaly::test {

// Everything the window asked of its widget, and the answers its questions get.
struct HookLog {
  int repaints = 0;
  std::vector<MapCursor> cursors;
  int grabs = 0, releases = 0;
  uint32_t statusParts = 0;  // OR of every status-bar refresh
  int infoBar = 0, toolbar = 0, beeps = 0, quickFOF = 0;
  std::vector<std::pair<int32_t, int32_t>> contextMenus;  // where each opened
  std::vector<int32_t> properties;                        // the page type of each sheet
  std::deque<bool> propertyAnswers;                       // default: confirmed
  std::vector<INSERTSECTORREQUEST> insertSectorRequests;
  std::deque<std::optional<INSERTSECTORREQUEST>> insertSectorAnswers;  // default: cancelled
  // What the selection held while each context menu was open, by kind.
  std::vector<SELECTION_SET> selectionAtMenu;
};

// The checks of a window's invariants (mapwin.h): lists equal to marks without
// duplicates, highlight marks agreeing with the record (and no highlight outside OP_NONE),
// no drag marks or auxiliary selection outside a drag or paste, drawing marks only while a
// drawing is begun, no intermediate line-draw frame outside a drawing, and the map's
// consistency (map_check.h). Each fault one line.
std::vector<std::string> CheckWindow(const MAPWINDATA& window);
::testing::AssertionResult WindowIsConsistent(const MAPWINDATA& window);

// Settings with every key at its default and the default shortcut codes.
MAPWINSETTINGS DefaultSettings();

// A window over a map with a 640 x 480 view at zoom 1 whose upper-left corner shows the
// map point (-64, 192) unless told otherwise, its hooks writing into `log`.
class Window {
 public:
  explicit Window(MapPtr map, const MAPWINSETTINGS& settings = DefaultSettings(),
                  const CONFIG* gameConfig = nullptr, const CONFIG* mapOptions = nullptr);

  MAPWINDATA* operator->() { return window_.get(); }
  MAPWINDATA& operator*() { return *window_; }
  MAP& map() { return *window_->map; }

  // Puts the map point (left, top) at the client area's corner at the zoom.
  void SetView(float left, float top, float zoom, int32_t width = 640, int32_t height = 480);
  // The client pixel showing the map point (exact at integer zooms and corners).
  int32_t PixelX(double mapX) const;
  int32_t PixelY(double mapY) const;

  // Handles the event and checks the window (a failure names the event).
  bool Send(const MAPWINEVENT& event);
  // A move to a map point with the buttons held, then press and release there.
  void MoveTo(double mapX, double mapY, uint32_t buttons = 0);
  void Click(double mapX, double mapY, uint32_t button = MBUTTON_LEFT, KeyModifiers modifiers = {});
  void DoubleClick(double mapX, double mapY, KeyModifiers modifiers = {});
  // Press at one map point, move there in steps with the button held, release.
  void DragFromTo(double x0, double y0, double x1, double y1, uint32_t button = MBUTTON_LEFT, int steps = 4,
                  bool release = true);
  void Key(int32_t virtualKey, KeyModifiers modifiers = {});

  HookLog log;

 private:
  MapWinPtr window_;
};

// Two rooms of 64 side by side (map_builder.h's TwoRooms): a = (0..64, 0..64), b = (64..128).
struct TwoRoomsFixture {
  MapPtr map = NewMap();
  TwoRooms rooms = AddTwoRooms(*map, 64);
};

// The undo stack's top label, or 0.
int TopLabel(const MAPWINDATA& window);

// The on-disk fields of every record and the counts, for "byte-identical" comparisons
// that leave the editor's marks aside.
std::vector<uint8_t> DiskImage(const MAP& map);

}  // namespace tessaly::test
