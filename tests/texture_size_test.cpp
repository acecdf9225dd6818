// The texture directory's size-only look-up of wall textures.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "foundation/text.h"
#include "render/texture.h"
#include "support/fixtures.h"
#include "wad/wad.h"

namespace tessaly {
namespace {

using Bytes = std::vector<uint8_t>;

// Appends one lump, so the order of the calls is the order in the WAD; the marker lumps below
// depend on that. A failed ASSERT_TRUE leaves only this helper, not the calling test.
void AddLump(WAD& wad, const std::string& name, const Bytes& data) {
  const int32_t i = CreateLump(&wad, name, -1);
  ASSERT_TRUE(SetLump(&wad, i, data.data(), data.size()));
}

struct Entry {
  std::string name;
  int width, height;
};

// A TEXTUREx lump of entries without patches.
Bytes TextureLump(const std::vector<Entry>& entries) {
  Bytes out;
  test::PutLE32(out, static_cast<int64_t>(entries.size()));
  // Offsets count from the start of the lump: 4 bytes of count, 4 per table slot, then 22 per
  // earlier entry, as no entry has patches. Two entries start at 12 and 34.
  for (size_t i = 0; i < entries.size(); ++i) test::PutLE32(out, 4 + 4 * entries.size() + 22 * i);
  for (const Entry& e : entries) {
    for (size_t k = 0; k < 8; ++k) out.push_back(k < e.name.size() ? static_cast<uint8_t>(e.name[k]) : 0);
    test::PutLE32(out, 0);
    test::PutLE16(out, e.width);
    test::PutLE16(out, e.height);
    test::PutLE32(out, 0);
    test::PutLE16(out, 0);
  }
  return out;
}

Bytes Text(const std::string& s) { return Bytes(s.begin(), s.end()); }

// Gives the size look-up and the full decoder the same names, and requires them to agree on which
// exist. ZERO is in both lumps, so the usable one in TEXTURE2 must stay hidden behind the empty
// one.
TEST(TextureSize, DeclaredSizesAreFoundWhereTheDecoderFindsTheTexture) {
  WAD wad;
  AddLump(wad, "TEXTURE1",
          TextureLump({{"ODD", 126, 100}, {"ZERO", 0, 64}, {"HUGE", 8192, 8}, {"BOTH", 16, 16}}));
  AddLump(wad, "TEXTURE2", TextureLump({{"SECOND", 32, 8}, {"ZERO", 64, 64}}));
  AddLump(wad, "TX_START", {});
  AddLump(wad, "DEFS", Text("TEXTURE BOTH\nWIDTH = 6\nHEIGHT = 3\n"));
  AddLump(wad, "TX_END", {});
  const WAD* wads[] = {&wad};
  const auto dir = CreateTextureDirectory(wads);
  struct Case {
    const char* name;
    std::optional<TEXDIMENSIONS> size;
  };
  const Case cases[] = {
      {"ODD", TEXDIMENSIONS{126, 100}},  // not rounded up as the decoded picture is
      {"SECOND", TEXDIMENSIONS{32, 8}},
      {"BOTH", TEXDIMENSIONS{6, 3}},  // the extra texture hides TEXTURE1's
      {"odd", std::nullopt},          // names are compared as stored
      {"ZERO", std::nullopt},         // TEXTURE1's entry is the one used, and it is empty
      {"HUGE", std::nullopt},
      {"NONE", std::nullopt},
      {"", std::nullopt},
      {"NINECHARS", std::nullopt},
  };
  // The colours may all be zero, because just the presence and the size of the picture are
  // compared.
  std::array<uint32_t, 256> palette{};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::optional<TEXDIMENSIONS> size = GetWallTextureSizeA(*dir, c.name);
    // Must stop the test on a mismatch: the lines below read c.size once size is known to be set.
    ASSERT_EQ(size.has_value(), c.size.has_value());
    const TexturePtr decoded = LoadTextureA(*dir, c.name, TEXTURE_WALL, palette);
    EXPECT_EQ(static_cast<bool>(decoded), c.size.has_value());
    if (!size) continue;
    EXPECT_EQ(size->width, c.size->width);
    EXPECT_EQ(size->height, c.size->height);
    // The decoded width is the next multiple of 4, so 126 becomes 128 and 6 becomes 8, while 32
    // stays. The height is not rounded.
    EXPECT_EQ(decoded->width, (size->width + 3) / 4 * 4);
    EXPECT_EQ(decoded->height, size->height);
  }
}

TEST(TextureSize, EveryFreedoomTextureHasTheSizeItDecodesTo) {
  const std::filesystem::path path = test::FreedoomWad("freedoom2.wad");
  if (!std::filesystem::exists(path)) GTEST_SKIP() << "freedoom2.wad is not installed";
  WadPtr wad = OpenWad(path);
  ASSERT_TRUE(wad);
  const WAD* wads[] = {wad.get()};
  const auto dir = CreateTextureDirectory(wads);
  const auto palette = LoadPaletteFromWad(wad.get());
  ASSERT_TRUE(palette);
  // Keeps the loop from passing on an empty or nearly empty list.
  ASSERT_GT(dir->textureNames.names.size(), 100u);
  for (const std::u16string& name : dir->textureNames.names) {
    const std::string ansi = U16ToAnsi(name);
    SCOPED_TRACE(ansi);
    const std::optional<TEXDIMENSIONS> size = GetWallTextureSizeA(*dir, ansi);
    const TexturePtr decoded = LoadTextureA(*dir, ansi, TEXTURE_WALL, *palette);
    // After this, a set size also means that decoded is not null.
    ASSERT_EQ(size.has_value(), static_cast<bool>(decoded));
    if (!size) continue;
    EXPECT_EQ(decoded->width, (size->width + 3) / 4 * 4);
    EXPECT_EQ(decoded->height, size->height);
  }
}

}  // namespace
}  // namespace tessaly
