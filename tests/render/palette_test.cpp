#include "render/palette.h"

#include <gtest/gtest.h>

#include "config/options.h"
#include "foundation/config.h"
#include "support/options_env.h"

namespace tessaly {
namespace {

// The editor configuration's own default table holds "CLR_LINEDRAG" between entries 9 and
// 10; the palette must come out by key, not by that order.
TEST(Palette, DefaultsAreWhatAFreshEditorConfigurationHolds) {
  test::OptionsEnv env;
  ASSERT_EQ(LoadMainConfigurationFile(), 1);
  const CONFIG* section = ConfigGetSubsection(g_lpcfgMain.get(), u"palette");
  ASSERT_NE(section, nullptr);
  EXPECT_TRUE(ConfigNodeExists(section, u"CLR_LINEDRAG"));
  PALETTE loaded{};
  LoadUserPalette(loaded, section);
  EXPECT_EQ(loaded, DefaultPalette());
  EXPECT_EQ(loaded[CLR_LINEHIGHLIGHT], 0xFF9900u);
  EXPECT_EQ(loaded[CLR_SECTORTAG], 0xFFFF80u);
  EXPECT_EQ(loaded[CLR_GYRE], 0xFFFF00u);
  EXPECT_EQ(loaded[CLR_BLACK], 0u);
}

TEST(Palette, LoadsEachEntryByItsKeyMaskedTo24BitsAndRoundTrips) {
  ConfigPtr section = ConfigCreate();
  // Written in reverse order, with the foreign key in between and a value above 24 bits.
  for (int32_t i = kStoredPaletteEntries - 1; i >= 0; --i) {
    ConfigSetInteger(section.get(), kPaletteKeys[i].key, 0x01000000 * (i + 1) + 0x010101 * i);
    if (i == 10) ConfigSetInteger(section.get(), u"CLR_LINEDRAG", 0x123456);
  }
  PALETTE palette{};
  palette[CLR_BLACK] = 0xABCDEF;
  LoadUserPalette(palette, section.get());
  for (int32_t i = 0; i < kStoredPaletteEntries; ++i) EXPECT_EQ(palette[i], 0x010101u * i) << i;
  EXPECT_EQ(palette[CLR_BLACK], 0u);

  ConfigPtr saved = ConfigCreate();
  SaveUserPalette(palette, saved.get());
  EXPECT_FALSE(ConfigNodeExists(saved.get(), u"CLR_LINEDRAG"));
  PALETTE again{};
  LoadUserPalette(again, saved.get());
  EXPECT_EQ(again, palette);
}

TEST(Palette, MissingKeysAndAMissingSectionKeepTheDefaults) {
  ConfigPtr section = ConfigCreate();
  ConfigSetInteger(section.get(), u"CLR_GRID", 0x112233);
  PALETTE palette{};
  LoadUserPalette(palette, section.get());
  PALETTE expected = DefaultPalette();
  expected[CLR_GRID] = 0x112233;
  EXPECT_EQ(palette, expected);
  LoadUserPalette(palette, nullptr);
  EXPECT_EQ(palette, DefaultPalette());
}

}  // namespace
}  // namespace tessaly
