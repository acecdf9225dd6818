// Seeded random events on freedoom2's MAP01 with the window's checks after every one:
// moves with and without buttons, presses, releases, double-clicks, the wheel, the
// window's keys (some auto-repeated), mode changes, cancelling, undo and redo as the menu
// runs them, copy and paste, rotating to the mouse, find and replace, leaving, losing the
// focus and ticks; dialogues answer at random.
// TESSALY_STRESS=1 runs many more.
#include <gtest/gtest.h>

#include <cstdlib>
#include <random>

#include "config/mapconfig.h"
#include "engine/find.h"
#include "engine/prefab.h"
#include "mapwindow/mapwin_mouse.h"
#include "mapwindow/mapwin_selection.h"
#include "mapwindow/window_harness.h"
#include "support/external_support.h"
#include "support/fixtures.h"

namespace tessaly {
namespace {

constexpr int32_t kKeys[] = {8, 32, 45, 37, 38, 39, 40, 'M'};  // Backspace, Space, Insert, arrows, M

bool Stress() {
  const char* v = std::getenv("TESSALY_STRESS");
  return v && *v && std::string(v) != "0";
}

class RandomEvents : public ::testing::TestWithParam<uint32_t> {
 protected:
  static void SetUpTestSuite() { test::LoadShippedMapConfigs(); }
  static void TearDownTestSuite() { test::UnloadShippedMapConfigs(); }
};

TEST_P(RandomEvents, KeepTheWindowConsistent) {
  const uint32_t seed = GetParam();
  MapPtr map = test::LoadFreedoomMap("freedoom2.wad", "MAP01");
  if (!map) GTEST_SKIP() << "freedoom2.wad is not installed";
  std::mt19937 rng(seed);
  auto chance = [&](int percent) { return static_cast<int>(rng() % 100) < percent; };

  MAPWINSETTINGS settings = test::DefaultSettings();
  settings.contextmenus = chance(70);
  settings.additiveselect = chance(20);
  settings.nothingdeselects = chance(80);
  settings.newthingdialogue = chance(30);
  settings.newsectordialogue = chance(30);
  settings.undostitch = chance(70);
  test::Window w(std::move(map), settings, GetMapConfigByID(u"Doom 2"));
  MAPRECT box;
  GetMapRect(w.map(), box);
  // A quarter of the map in view, at a zoom where objects are a few pixels apart.
  w.SetView(static_cast<float>(box.left + (box.right - box.left) / 4),
            static_cast<float>(box.top - (box.top - box.bottom) / 4), 0.5f, 800, 600);
  w->lockPositions = chance(10);

  // Dialogues answer at random; the queue is topped up before every event.
  auto refill = [&] {
    while (w.log.propertyAnswers.size() < 2) w.log.propertyAnswers.push_back(chance(60));
    while (w.log.insertSectorAnswers.size() < 2) {
      if (chance(50))
        w.log.insertSectorAnswers.push_back(
            INSERTSECTORREQUEST{.sides = static_cast<int32_t>(rng() % 8),
                                .radius = static_cast<int32_t>(8 + rng() % 120),
                                .radiusToVertices = chance(50),
                                .snap = chance(50)});
      else
        w.log.insertSectorAnswers.push_back(std::nullopt);
    }
  };

  uint32_t held = 0;
  const int events = Stress() ? 60000 : 3000;
  for (int i = 0; i < events; ++i) {
    SCOPED_TRACE("seed " + std::to_string(seed) + ", event " + std::to_string(i));
    refill();
    const int32_t x = static_cast<int32_t>(rng() % 840) - 20, y = static_cast<int32_t>(rng() % 640) - 20;
    const KeyModifiers mods{.shift = chance(15), .ctrl = chance(10), .alt = false};
    const uint32_t button = chance(70) ? MBUTTON_LEFT : chance(60) ? MBUTTON_RIGHT : MBUTTON_MIDDLE;
    const int kind = static_cast<int>(rng() % 100);
    if (kind < 40) {
      // Now and then a move reports a button up that was never released (a lost grab).
      if (held && chance(3)) held = 0;
      w.Send(MoveEvent(x, y, held, mods));
    } else if (kind < 50) {
      if (!(held & button)) {
        held |= button;
        w.Send(PressEvent(button, x, y, mods));
      }
    } else if (kind < 60) {
      const uint32_t up = held ? (held & MBUTTON_LEFT    ? MBUTTON_LEFT
                                  : held & MBUTTON_RIGHT ? MBUTTON_RIGHT
                                                         : MBUTTON_MIDDLE)
                               : button;
      held &= ~up;
      w.Send(ReleaseEvent(up, x, y, mods));
    } else if (kind < 63) {
      w.Send(DoubleClickEvent(button, x, y, mods));
      held |= button;
    } else if (kind < 66) {
      const int32_t deltas[] = {0, 30, 60, 120, -120, -60, 240};
      w.Send(WheelEvent(deltas[rng() % 7], x, y, mods));
    } else if (kind < 76) {
      const int32_t key = kKeys[rng() % std::size(kKeys)];
      if (chance(60))
        w.Send(KeyDownEvent(key, mods, chance(20)));
      else
        w.Send(KeyUpEvent(key, mods));
    } else if (kind < 78) {
      CancelCurrentOperation(*w);  // a mode command
      ChangeMode(*w, static_cast<int32_t>(rng() % 6));
    } else if (kind < 80) {
      CancelCurrentOperation(*w);  // Escape
    } else if (kind < 82) {
      CancelCurrentOperation(*w);  // Undo
      if (PerformUndo(w->undo)) AfterRecordsRestored(*w);
    } else if (kind < 83) {
      CancelCurrentOperation(*w);  // Redo
      if (PerformRedo(w->undo)) AfterRecordsRestored(*w);
    } else if (kind < 84) {
      w.Send(LeaveEvent());
    } else if (kind < 85) {
      w.Send(FocusOutEvent());
      held = 0;
    } else if (kind < 86) {
      // Copy and paste of the selection, as the menu runs them (while the map stays small).
      if (w->operation == OP_NONE && SelectionCount(*w) > 0 && w.map().iLinedefs < 4000) {
        const std::vector<uint8_t> block = CreatePrefabFromSelection(w.map());
        (void)BeginPasteOperation(*w, block);
      }
    } else if (kind < 87) {
      (void)BeginRotateToMouse(*w);
    } else if (kind < 88) {
      CancelCurrentOperation(*w);  // Find and replace, on the linedef tags
      (void)FindReplaceInt(*w, FF_LINEDEFTAG, FC_EQUAL, static_cast<int32_t>(rng() % 3),
                           static_cast<int32_t>(rng() % 3), chance(50), 1 + static_cast<int>(rng() % 3));
    } else {
      w.Send(TickEvent());
    }
    ASSERT_TRUE(test::WindowIsConsistent(*w));
  }
}

INSTANTIATE_TEST_SUITE_P(Map01, RandomEvents, ::testing::Values(1u, 2u, 3u, 4u));

}  // namespace
}  // namespace tessaly
