// Where the frame and its map windows go.
#include "frame/placement.h"

#include <gtest/gtest.h>

namespace tessaly {
namespace {

// An empty list creates no "window" section at all, which is a different case from a section with
// keys missing.
ConfigPtr EditorConfig(bool remember, const std::vector<std::pair<const char16_t*, int32_t>>& window) {
  ConfigPtr config = ConfigCreate();
  ConfigSetInteger(config.get(), u"rememberwindowpos", remember ? 1 : 0);
  if (!window.empty()) {
    CONFIG* section = ConfigGetOrAddSubsection(config.get(), u"window");
    for (const auto& [key, value] : window) ConfigSetInteger(section, key, value);
  }
  return config;
}

TEST(FramePlacement, TheStoredStateAndRectangle) {
  // A complete section: all four sides of the rectangle and a usable state.
  const std::vector<std::pair<const char16_t*, int32_t>> full = {
      {u"x", 10}, {u"y", 20}, {u"width", 800}, {u"height", 600}, {u"state", SW_SHOWMAXIMIZED}};
  struct Case {
    const char* what;
    bool remember;
    std::vector<std::pair<const char16_t*, int32_t>> window;
    int32_t requested;
    int32_t show;
    std::optional<FRAMERECT> rect;
  };
  // The stored state replaces only a plain SW_SHOWNORMAL request; a minimised start stays
  // minimised. The rectangle counts only as a whole, so a missing height or a width of 0 gives
  // none. States such as 0 and 77 are ignored, and the request stands.
  const Case cases[] = {
      {"a normal start becomes maximised over the stored rectangle", true, full, SW_SHOWNORMAL,
       SW_SHOWMAXIMIZED, FRAMERECT{10, 20, 800, 600}},
      {"another request stays", true, full, SW_SHOWMINIMIZED, SW_SHOWMINIMIZED, FRAMERECT{10, 20, 800, 600}},
      {"not remembered", false, full, SW_SHOWNORMAL, SW_SHOWNORMAL, std::nullopt},
      {"no window section", true, {}, SW_SHOWNORMAL, SW_SHOWNORMAL, std::nullopt},
      {"a key missing",
       true,
       {{u"x", 1}, {u"y", 2}, {u"width", 3}, {u"state", 1}},
       SW_SHOWNORMAL,
       SW_SHOWNORMAL,
       std::nullopt},
      {"no size",
       true,
       {{u"x", 1}, {u"y", 2}, {u"width", 0}, {u"height", 5}},
       SW_SHOWNORMAL,
       SW_SHOWNORMAL,
       std::nullopt},
      {"a hidden state never hides the frame",
       true,
       {{u"state", 0}},
       SW_SHOWNORMAL,
       SW_SHOWNORMAL,
       std::nullopt},
      {"a state of no meaning", true, {{u"state", 77}}, SW_SHOWNORMAL, SW_SHOWNORMAL, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case gets a new configuration, so no key carries over from the one before.
    const ConfigPtr config = EditorConfig(c.remember, c.window);
    const FRAMEPLACEMENT p = StoredFramePlacement(config.get(), c.requested);
    EXPECT_EQ(p.showCommand, c.show);
    EXPECT_EQ(p.restored, c.rect);
  }
}

TEST(FramePlacement, StoringRoundTripsOnlyWhenRemembered) {
  ConfigPtr config = EditorConfig(true, {});
  // The negative x has to survive, since a window may hang over the left edge or sit on a screen
  // to the left.
  StoreFramePlacement(config.get(), {-5, 7, 1024, 700}, SW_SHOWMAXIMIZED);
  const FRAMEPLACEMENT p = StoredFramePlacement(config.get(), SW_SHOWNORMAL);
  EXPECT_EQ(p.restored, (FRAMERECT{-5, 7, 1024, 700}));
  EXPECT_EQ(p.showCommand, SW_SHOWMAXIMIZED);
  ConfigPtr forgetful = EditorConfig(false, {});
  StoreFramePlacement(forgetful.get(), {1, 2, 3, 4}, SW_SHOWNORMAL);
  // When positions are not remembered, storing must not leave even an empty section behind.
  EXPECT_EQ(ConfigGetSubsection(forgetful.get(), u"window"), nullptr);
}

TEST(FramePlacement, ARectangleIsBroughtOntoTheScreensThereAreNow) {
  // Rectangles are x, y, width and height, so the second screen covers x from 1920 up to 3200.
  const std::vector<FRAMERECT> two = {{0, 0, 1920, 1080}, {1920, 0, 1280, 1024}};
  struct Case {
    const char* what;
    FRAMERECT rect;
    FRAMERECT expected;
  };
  // The rectangle at 1700 is 800 wide: 220 pixels lie on the first screen and 580 on the second,
  // so it moves to x 1920. From x 5000 it comes back to 3200 - 800 = 2400. One too large is first
  // cut to the screen's size and then starts at its corner.
  const Case cases[] = {
      {"inside stays", {100, 100, 800, 600}, {100, 100, 800, 600}},
      {"on the second screen stays", {2000, 50, 800, 600}, {2000, 50, 800, 600}},
      {"across both goes onto the one it covers most", {1700, 100, 800, 600}, {1920, 100, 800, 600}},
      {"on a screen that is gone comes to the nearest", {5000, 300, 800, 600}, {2400, 300, 800, 600}},
      {"above every screen comes down", {300, -900, 800, 600}, {300, 0, 800, 600}},
      {"larger than the screen shrinks", {-50, -50, 4000, 3000}, {0, 0, 1920, 1080}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(ClampRectOntoScreens(c.rect, two), c.expected);
  }
  // With no screens known there is nothing to fit to, and the rectangle comes back unchanged.
  EXPECT_EQ(ClampRectOntoScreens({5, 6, 7, 8}, {}), (FRAMERECT{5, 6, 7, 8}));
}

TEST(FramePlacement, TilingCoversTheAreaExactly) {
  const FRAMERECT area{0, 0, 1000, 600};
  struct Case {
    int32_t count;
    bool horizontal;
    std::vector<FRAMERECT> expected;
  };
  // "Horizontal" stacks the windows in rows, otherwise they stand side by side. What a division
  // leaves over goes to the last one: 1000 / 3 gives 333, 333 and 334, so no gap remains at the
  // right. In the split case each column divides the height by its own count, 600 / 4 = 150 and
  // 600 / 3 = 200.
  const Case cases[] = {
      {1, true, {{0, 0, 1000, 600}}},
      {2, true, {{0, 0, 1000, 300}, {0, 300, 1000, 300}}},
      {3, true, {{0, 0, 1000, 200}, {0, 200, 1000, 200}, {0, 400, 1000, 200}}},
      {2, false, {{0, 0, 500, 600}, {500, 0, 500, 600}}},
      {3, false, {{0, 0, 333, 600}, {333, 0, 333, 600}, {666, 0, 334, 600}}},
      // Seven stacked windows would be 85 pixels high: two columns of four and three.
      {7,
       true,
       {{0, 0, 500, 150},
        {0, 150, 500, 150},
        {0, 300, 500, 150},
        {0, 450, 500, 150},
        {500, 0, 500, 200},
        {500, 200, 500, 200},
        {500, 400, 500, 200}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.count << (c.horizontal ? " horizontally" : " vertically"));
    EXPECT_EQ(TileRects(c.count, area, c.horizontal), c.expected);
  }
  // No windows, or an area without size, gives no rectangles instead of a division by zero or
  // empty tiles.
  EXPECT_TRUE(TileRects(0, area, true).empty());
  EXPECT_TRUE(TileRects(3, {0, 0, 0, 0}, true).empty());
}

}  // namespace
}  // namespace tessaly
