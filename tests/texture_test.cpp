/*
 * Checks texture look-up and decoding from lump bytes to pixels, then the name lists, the cache,
 * the previews and the command-line tool that use the results. Small WADs are built in memory by
 * the Make and Put helpers, each lump laid out byte by byte, so the expected pixels can be worked
 * out by hand. The Freedoom2 fixture instead compares a real WAD with what the Raw readers find in
 * the same lumps. A WAD must be filled before a directory is created over it, and the order of the
 * WADs in that call decides which one wins. Decoded rows are padded to a multiple of 4 pixels, so
 * pixel positions are computed with the decoded width.
 */
#include "render/texture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>

#include "foundation/text.h"
#include "support/fixtures.h"
#include "wad/texture_names.h"
#include "wad/wad.h"

namespace tessaly {
namespace {

using test::PutLE16;
using test::PutLE32;
using Bytes = std::vector<uint8_t>;

// Every index its own colour, so a wrong index shows as a wrong colour.
std::array<uint32_t, 256> TestPalette() {
  std::array<uint32_t, 256> p;
  // Index 1 gives 0x01FE5B, for example. Red alone already differs for each index; green and blue
  // run differently, so swapped channels show as well.
  for (uint32_t i = 0; i < 256; ++i) p[i] = (i << 16) | ((255 - i) << 8) | (i ^ 0x5A);
  return p;
}

// Covered pixels are expected with 0xFF in the top byte and uncovered ones as plain 0, so opaque
// black and transparent stay distinct.
uint32_t Opaque(uint32_t rgb) { return 0xFF000000u | rgb; }

void AddLump(WAD& wad, const std::string& name, const Bytes& data) {
  int32_t i = CreateLump(&wad, name, -1);
  ASSERT_TRUE(SetLump(&wad, i, data.data(), data.size()));
}

void PutName(Bytes& out, const std::string& name) {
  // Fills up to 8 bytes with zeros and drops what is longer; a name of exactly 8 characters has no
  // zero after it.
  for (size_t i = 0; i < 8; ++i) out.push_back(i < name.size() ? static_cast<uint8_t>(name[i]) : 0);
}

struct Post {
  uint8_t top;
  Bytes pixels;
};

// A Doom picture: one list of posts per column.
Bytes MakePicture(int width, int height, const std::vector<std::vector<Post>>& columns, int left = 0,
                  int top = 0) {
  Bytes out;
  PutLE16(out, width);
  PutLE16(out, height);
  PutLE16(out, left);
  PutLE16(out, top);
  // The posts are gathered apart from the header, because the column table in front of them needs
  // the start of each column.
  Bytes body;
  std::vector<uint32_t> offsets;
  // The first column begins after the 8-byte header and one 4-byte offset per column, at byte 16
  // for two columns.
  size_t start = 8 + 4 * columns.size();
  for (const auto& posts : columns) {
    offsets.push_back(static_cast<uint32_t>(start + body.size()));
    for (const Post& p : posts) {
      body.push_back(p.top);
      // The length is a single byte, so a post can hold at most 255 pixels.
      body.push_back(static_cast<uint8_t>(p.pixels.size()));
      // One filler byte stands before the pixels and one after them, which makes a post 4 bytes
      // longer than its pixel count. RawPicturePixel steps by the same amount.
      body.push_back(0);
      body.insert(body.end(), p.pixels.begin(), p.pixels.end());
      body.push_back(0);
    }
    // The end mark sits where the next post's top would be, so a post cannot start at row 255.
    body.push_back(0xFF);
  }
  for (uint32_t o : offsets) PutLE32(out, o);
  out.insert(out.end(), body.begin(), body.end());
  return out;
}

// A solid picture whose pixel (x, y) has index base + x + width * y.
Bytes SolidPicture(int width, int height, uint8_t base) {
  std::vector<std::vector<Post>> columns(width);
  for (int x = 0; x < width; ++x) {
    Bytes px;
    // Indices run along the rows although the data is stored by column. With width 4 and base 1,
    // pixel (1, 1) is 1 + 1 + 4 = 6. The cast wraps values above 255.
    for (int y = 0; y < height; ++y) px.push_back(static_cast<uint8_t>(base + x + width * y));
    columns[x].push_back({0, px});
  }
  return MakePicture(width, height, columns);
}

// The origin is relative to the texture's top left corner and may be negative; pname is a position
// in the PNAMES lump, not a lump index.
struct PatchRef {
  int x, y, pname;
};
struct TexDef {
  std::string name;
  int width, height;
  std::vector<PatchRef> patches;
};

Bytes MakeTextureLump(const std::vector<TexDef>& defs) {
  Bytes out;
  PutLE32(out, static_cast<int64_t>(defs.size()));
  Bytes body;
  // With one definition the entry starts at 4 + 4 = 8. Each entry takes 22 bytes plus 10 per
  // patch, so a second entry after a one-patch first one would start at 12 + 32 = 44.
  size_t start = 4 + 4 * defs.size();
  for (const TexDef& d : defs) {
    PutLE32(out, static_cast<int64_t>(start + body.size()));
    PutName(body, d.name);
    PutLE32(body, 0);
    PutLE16(body, d.width);
    PutLE16(body, d.height);
    PutLE32(body, 0);
    PutLE16(body, static_cast<int>(d.patches.size()));
    for (const PatchRef& p : d.patches) {
      PutLE16(body, p.x);
      PutLE16(body, p.y);
      PutLE16(body, p.pname);
      // These two values complete the 10-byte patch record; the tests here do not vary them.
      PutLE16(body, 1);
      PutLE16(body, 0);
    }
  }
  out.insert(out.end(), body.begin(), body.end());
  return out;
}

Bytes MakePnames(const std::vector<std::string>& names) {
  Bytes out;
  PutLE32(out, static_cast<int64_t>(names.size()));
  for (const auto& n : names) PutName(out, n);
  return out;
}

// The bytes of a literal, zero bytes inside it included.
template <size_t N>
Bytes Text(const char (&s)[N]) {
  // N counts the terminating zero of the literal, which is the one byte left out.
  return Bytes(s, s + N - 1);
}

// The order of the arguments is the search order, so tests put the overriding WAD first.
std::unique_ptr<TEXTUREDIRECTORY> Directory(std::initializer_list<const WAD*> wads) {
  std::vector<const WAD*> list(wads);
  return CreateTextureDirectory(list);
}

std::vector<std::u16string> Names(const TEXTURENAMELIST& list) { return list.names; }

// ---- Real data -------------------------------------------------------------------------

// Independent readers of the raw lumps, so the decoder is checked against the format
// rather than against itself.
uint16_t Raw16(const Bytes& b, size_t at) { return static_cast<uint16_t>(b[at] | (b[at + 1] << 8)); }
uint32_t Raw32(const Bytes& b, size_t at) {
  // The top byte is made unsigned before the shift; as an int, a value of 0x80 or more would reach
  // the sign bit.
  return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (static_cast<uint32_t>(b[at + 3]) << 24);
}
std::string RawName(const Bytes& b, size_t at) {
  std::string s(reinterpret_cast<const char*>(&b[at]), 8);
  // When all 8 bytes are used, find gives npos and substr keeps the whole name.
  return s.substr(0, s.find('\0'));
}

// The palette index a picture has at (column, row), or -1 where no post covers it.
int RawPicturePixel(const Bytes& pic, int column, int row) {
  // The column table starts at byte 8, with one 4-byte offset from the start of the lump for each
  // column.
  size_t pos = Raw32(pic, 8 + 4 * column);
  while (pic[pos] != 0xFF) {
    int top = pic[pos], count = pic[pos + 1];
    // Pixels begin 3 bytes into the post. For a post with top 2 and 3 pixels, row 3 is read at pos
    // + 3 + 1.
    if (row >= top && row < top + count) return pic[pos + 3 + (row - top)];
    pos += count + 4;
  }
  return -1;
}

// Opens the WAD once for the whole suite and shares it, its directory and its palette through
// static members. The tests must only read them, or one test could change the result of another.
struct Freedoom2 : ::testing::Test {
  static void SetUpTestSuite() {
    // Ownership passes to the static pointers here and for the directory below; TearDownTestSuite
    // deletes both.
    wad = OpenWad(test::FreedoomWad("freedoom2.wad")).wad.release();
    ASSERT_NE(wad, nullptr) << "install the freedoom package";
    const WAD* list[] = {wad};
    directory = CreateTextureDirectory(list).release();
    // Three bytes per colour, red first, are packed as 0xRRGGBB. Just the first 768 bytes of
    // PLAYPAL are used.
    auto raw = ReadLump(wad, GetLumpIndex(wad, 0, -1, "PLAYPAL"));
    ASSERT_TRUE(raw);
    for (int i = 0; i < 256; ++i)
      palette[i] = ((*raw)[3 * i] << 16) | ((*raw)[3 * i + 1] << 8) | (*raw)[3 * i + 2];
  }
  static void TearDownTestSuite() {
    // The directory was built over the WAD, so it is deleted first.
    delete directory;
    delete wad;
  }
  // The result is dereferenced unchecked, so the name must be one that the WAD holds. Each call
  // gives a fresh copy of the bytes.
  static Bytes Lump(const std::string& name) { return *ReadLump(wad, GetLumpIndex(wad, 0, -1, name)); }

  static WAD* wad;
  static TEXTUREDIRECTORY* directory;
  static std::array<uint32_t, 256> palette;
};
WAD* Freedoom2::wad = nullptr;
TEXTUREDIRECTORY* Freedoom2::directory = nullptr;
std::array<uint32_t, 256> Freedoom2::palette;

TEST_F(Freedoom2, EveryWallTextureOfTexture1LoadsAtItsStatedSize) {
  Bytes t1 = Lump("TEXTURE1");
  uint32_t count = Raw32(t1, 0);
  ASSERT_GT(count, 100u);
  // Equality also means that no other source adds wall texture names for this WAD.
  EXPECT_EQ(directory->textureNames.names.size(), count);
  for (uint32_t i = 0; i < count; ++i) {
    // Table slot i holds the entry's offset. In the entry the name is at 0, the width at 12 and
    // the height at 14.
    size_t e = Raw32(t1, 4 + 4 * i);
    std::string name = RawName(t1, e);
    SCOPED_TRACE(name);
    TexturePtr t = LoadTextureA(*directory, name, TEXTURE_WALL, palette);
    ASSERT_TRUE(t);
    EXPECT_EQ(t->width, (Raw16(t1, e + 12) + 3) / 4 * 4);
    EXPECT_EQ(t->height, Raw16(t1, e + 14));
  }
}

TEST_F(Freedoom2, EveryFlatAndEverySpriteLoads) {
  int32_t fStart = GetLumpIndex(wad, 0, -1, "F_START"), fEnd = GetLumpIndex(wad, 0, -1, "F_END");
  int flats = 0;
  for (int32_t i = fStart + 1; i < fEnd; ++i) {
    if (GetLumpLength(wad, i) == 0) continue;  // the inner markers
    std::string name = GetLumpNameString(wad, i);
    SCOPED_TRACE(name);
    TexturePtr t = LoadTextureA(*directory, name, TEXTURE_FLAT, palette);
    ASSERT_TRUE(t);
    // Each byte of a flat is one pixel, so a 64 x 64 flat is a 4096-byte lump.
    EXPECT_EQ(t->width * t->height, GetLumpLength(wad, i));
    ++flats;
  }
  // The list must leave out exactly the empty lumps that the loop skipped.
  EXPECT_EQ(directory->flatNames.names.size(), static_cast<size_t>(flats));

  int32_t sStart = GetLumpIndex(wad, 0, -1, "S_START"), sEnd = GetLumpIndex(wad, 0, -1, "S_END");
  // Also fails when a marker is missing or the range is nearly empty, which would leave little or
  // nothing for the loop to check.
  ASSERT_GT(sEnd - sStart, 1000);
  for (int32_t i = sStart + 1; i < sEnd; ++i) {
    std::string name = GetLumpNameString(wad, i);
    SCOPED_TRACE(name);
    Bytes raw = *ReadLump(wad, i);
    TexturePtr t = LoadTextureA(*directory, name, TEXTURE_PICTURE, palette);
    ASSERT_TRUE(t);
    // A picture starts with its width at byte 0 and its height at byte 2.
    EXPECT_EQ(t->width, (Raw16(raw, 0) + 3) / 4 * 4);
    EXPECT_EQ(t->height, Raw16(raw, 2));
  }
}

TEST_F(Freedoom2, DecodedPixelsMatchThePaletteColoursOfTheRawLumps) {
  // A flat: the raw bytes are the indices.
  Bytes flat = Lump("FLOOR0_1");
  TexturePtr f = LoadTextureA(*directory, "FLOOR0_1", TEXTURE_FLAT, palette);
  ASSERT_TRUE(f);
  // Both the lump and the bitmap are row by row, 64 to a row, so (17, 42) is byte 42 * 64 + 17 =
  // 2705.
  for (auto [x, y] : {std::pair{0, 0}, {63, 0}, {17, 42}, {63, 63}})
    EXPECT_EQ(f->pixels[y * 64 + x], Opaque(palette[flat[y * 64 + x]])) << x << "," << y;

  // Wall textures made of one patch at the origin: the patch's pixels, where it has them.
  Bytes t1 = Lump("TEXTURE1"), pnames = Lump("PNAMES");
  int checked = 0;
  // Steps through every 37th entry until five suitable ones are found, which spreads the samples
  // over the lump.
  for (uint32_t i = 0; i < Raw32(t1, 0) && checked < 5; i += 37) {
    size_t e = Raw32(t1, 4 + 4 * i);
    // Byte 20 of an entry is the patch count, 22 and 24 are the first patch's origin, and 26 is
    // its PNAMES index. With one patch at (0, 0), texture and patch coordinates are the same.
    if (Raw16(t1, e + 20) != 1 || Raw16(t1, e + 22) != 0 || Raw16(t1, e + 24) != 0) continue;
    std::string name = RawName(t1, e), patchName = RawName(pnames, 4 + 8 * Raw16(t1, e + 26));
    Bytes patch = Lump(patchName);
    int w = Raw16(t1, e + 12), h = Raw16(t1, e + 14);
    // A patch may be larger or smaller than its texture, so the sample points stay within the area
    // both share.
    int pw = std::min<int>(w, Raw16(patch, 0)), ph = std::min<int>(h, Raw16(patch, 2));
    SCOPED_TRACE(name + " from " + patchName);
    TexturePtr t = LoadTextureA(*directory, name, TEXTURE_WALL, palette);
    ASSERT_TRUE(t);
    for (auto [x, y] : {std::pair{0, 0}, {pw - 1, 0}, {pw / 2, ph / 3}, {pw - 1, ph - 1}}) {
      int index = RawPicturePixel(patch, x, y);
      uint32_t expected = index < 0 ? 0u : Opaque(palette[index]);
      // The row length is t->width, not w, because the bitmap may be wider than the stated width.
      EXPECT_EQ(t->pixels[y * t->width + x], expected) << x << "," << y;
      EXPECT_EQ(TextureIsTransparent(*t, x, y), index < 0);
    }
    ++checked;
  }
  // Without this the test would pass even if too few entries, or none, had qualified.
  EXPECT_EQ(checked, 5);

  // A sprite: pixels outside every post are transparent.
  Bytes sprite = Lump("PLAYA1");
  TexturePtr s = LoadTextureA(*directory, "PLAYA1", TEXTURE_PICTURE, palette);
  ASSERT_TRUE(s);
  int transparent = 0;
  for (int y = 0; y < Raw16(sprite, 2); ++y)
    for (int x = 0; x < Raw16(sprite, 0); ++x) {
      int index = RawPicturePixel(sprite, x, y);
      ASSERT_EQ(s->pixels[y * s->width + x], index < 0 ? 0u : Opaque(palette[index])) << x << "," << y;
      transparent += index < 0;
    }
  // Shows that the sprite really has uncovered pixels, so the transparent case was compared too.
  EXPECT_GT(transparent, 0);
}

TEST_F(Freedoom2, FlatAndTextureNameListsAreSorted) {
  EXPECT_TRUE(std::is_sorted(directory->textureNames.names.begin(), directory->textureNames.names.end()));
  EXPECT_TRUE(std::is_sorted(directory->flatNames.names.begin(), directory->flatNames.names.end()));
  // An inner marker lies between F_START and F_END like a flat, but must not be listed as one.
  EXPECT_FALSE(std::count(directory->flatNames.names.begin(), directory->flatNames.names.end(), u"F1_START"));
}

// ---- Directory and composition ------------------------------------------------------

TEST(TextureDirectory, OwnTexture1BeforeTheIwadHidesAllOfTheIwadsEntries) {
  // The first WAD holds nothing but TEXTURE1, so its patch can be drawn only if PNAMES and PATCH
  // are looked up in the other WAD.
  WAD own, iwad;
  AddLump(own, "TEXTURE1", MakeTextureLump({{"OWNTEX", 4, 4, {{0, 0, 0}}}}));
  AddLump(iwad, "PNAMES", MakePnames({"PATCH"}));
  AddLump(iwad, "TEXTURE1", MakeTextureLump({{"IWADTEX", 4, 4, {{0, 0, 0}}}}));
  AddLump(iwad, "PATCH", SolidPicture(4, 4, 1));
  auto dir = Directory({&own, &iwad});
  auto pal = TestPalette();
  EXPECT_EQ(Names(dir->textureNames), std::vector<std::u16string>{u"OWNTEX"});
  EXPECT_FALSE(LoadTextureA(*dir, "IWADTEX", TEXTURE_WALL, pal));
  // The own TEXTURE1 uses the IWAD's PNAMES and patches.
  TexturePtr t = LoadTextureA(*dir, "OWNTEX", TEXTURE_WALL, pal);
  ASSERT_TRUE(t);
  // Pixel 5 of a 4-wide bitmap is (1, 1), and the picture was built with base 1.
  EXPECT_EQ(t->pixels[5], Opaque(pal[1 + 5]));
}

TEST(TextureDirectory, PatchesComposeAtTheirOriginsAndAreCutAtTheEdges) {
  WAD wad;
  AddLump(wad, "PNAMES", MakePnames({"P1", "GONE", "P2"}));
  // 7 x 4 (an 8-wide bitmap): P1 at (-2, -1) cut at the top left, GONE missing everywhere,
  // P2 at (5, 2) running off the right and bottom, and an index past PNAMES skipped.
  AddLump(wad, "TEXTURE1", MakeTextureLump({{"WALL", 7, 4, {{-2, -1, 0}, {0, 0, 1}, {5, 2, 2}, {0, 0, 3}}}}));
  // P1 loses 2 columns and 1 row, so texture (0, 0) shows its pixel (2, 1), index 2 + 4 = 6. P2 is
  // cut at the bitmap's width of 8 rather than at the stated 7: column 7 still gets 102, and 103
  // falls outside.
  AddLump(wad, "P1", SolidPicture(4, 4, 0));
  AddLump(wad, "P2", SolidPicture(4, 4, 100));
  auto dir = Directory({&wad});
  auto pal = TestPalette();
  TexturePtr t = LoadTextureA(*dir, "WALL", TEXTURE_WALL, pal);
  ASSERT_TRUE(t);
  ASSERT_EQ(t->width, 8);
  ASSERT_EQ(t->height, 4);
  // Expected indices; -1 transparent.
  const int expected[4][8] = {
      {6, 7, -1, -1, -1, -1, -1, -1},
      {10, 11, -1, -1, -1, -1, -1, -1},
      {14, 15, -1, -1, -1, 100, 101, 102},
      {-1, -1, -1, -1, -1, 104, 105, 106},
  };
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 8; ++x) {
      SCOPED_TRACE(::testing::Message() << x << "," << y);
      EXPECT_EQ(TextureIsTransparent(*t, x, y), expected[y][x] < 0);
      EXPECT_EQ(t->pixels[y * 8 + x], expected[y][x] < 0 ? 0u : Opaque(pal[expected[y][x]]));
    }
}

// Patch index 0 cannot be turned into a name here, so P1 is not drawn even though the lump exists.
// The texture itself still loads at its stated size.
TEST(TextureDirectory, TexturesLoadFullyTransparentWhenNoWadHasPnames) {
  WAD wad;
  AddLump(wad, "TEXTURE1", MakeTextureLump({{"WALL", 4, 2, {{0, 0, 0}}}}));
  AddLump(wad, "P1", SolidPicture(4, 2, 0));
  auto dir = Directory({&wad});
  TexturePtr t = LoadTextureA(*dir, "WALL", TEXTURE_WALL, TestPalette());
  ASSERT_TRUE(t);
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 4; ++x) EXPECT_TRUE(TextureIsTransparent(*t, x, y));
}

TEST(TextureDirectory, Texture2IsSearchedAfterTexture1AndNamesAreCaseSensitive) {
  WAD wad;
  AddLump(wad, "PNAMES", MakePnames({"P1"}));
  AddLump(wad, "TEXTURE1", MakeTextureLump({{"ONE", 4, 1, {{0, 0, 0}}}}));
  // The second ONE is 8 wide, so a width of 4 below proves that TEXTURE1's entry was taken.
  // Entries without patches are valid and load as well.
  AddLump(wad, "TEXTURE2", MakeTextureLump({{"ONE", 8, 1, {}}, {"TWO", 12, 3, {}}}));
  AddLump(wad, "P1", SolidPicture(4, 1, 0));
  auto dir = Directory({&wad});
  auto pal = TestPalette();
  // The name list keeps both ONE entries although look-up reaches just the first.
  EXPECT_EQ(Names(dir->textureNames), (std::vector<std::u16string>{u"ONE", u"ONE", u"TWO"}));
  EXPECT_EQ(LoadTextureA(*dir, "ONE", TEXTURE_WALL, pal)->width, 4);
  EXPECT_EQ(LoadTextureA(*dir, "TWO", TEXTURE_WALL, pal)->height, 3);
  EXPECT_FALSE(LoadTextureA(*dir, "two", TEXTURE_WALL, pal));
  EXPECT_TRUE(LoadTextureW(*dir, u"TWO", TEXTURE_WALL, pal));
  EXPECT_FALSE(LoadTextureW(*dir, u"TWOTWOTWO", TEXTURE_WALL, pal));
}

TEST(TextureDirectory, TxStartLumpsAreTextDefinitionsWhenTheySayTextureAndPicturesOtherwise) {
  WAD wad;
  AddLump(wad, "TX_START", {});
  // One lump mixes the accepted spellings: keywords in either case, comments after #, and lines
  // ended by CR LF, LF, CR or a zero byte. Patches are named directly, so this WAD needs no
  // PNAMES.
  AddLump(wad, "DEFS",
          Text("# walls\r\n"
               "TEXTURE BIGWALL   # comment\n"
               "WIDTH = 6\n"
               "height = 3\n"
               "x = 1\n"  // no patch yet: ignored
               "Patch PIC\n"
               "X = 2\n"
               "Y = -1\n"
               "WIDTH=9\n"  // "=" must stand alone
               "texture LONGERTHAN8\0"
               "width = 4\rheight = 4\n"));
  AddLump(wad, "PIC", SolidPicture(2, 3, 10));
  AddLump(wad, "TX_END", {});
  auto dir = Directory({&wad});
  // LONGERTHAN8 is cut to 8 characters. DEFS gives its definitions but is no texture itself, while
  // PIC is listed besides serving as a patch.
  EXPECT_EQ(Names(dir->textureNames), (std::vector<std::u16string>{u"BIGWALL", u"LONGERTH", u"PIC"}));
  ASSERT_EQ(dir->extraTextures.count("BIGWALL"), 1u);
  const EXTRATEXTURE& big = dir->extraTextures.at("BIGWALL");
  // Still 6, because WIDTH=9 without spaces is not read as a setting.
  EXPECT_EQ(big.width, 6);
  EXPECT_EQ(big.height, 3);
  ASSERT_EQ(big.patches.size(), 1u);
  // X after a Patch line belongs to that patch; the x = 1 in front of it left no trace.
  EXPECT_EQ(big.patches[0].x, 2);
  EXPECT_EQ(big.patches[0].y, -1);
  EXPECT_FALSE(dir->extraTextures.count("DEFS"));

  auto pal = TestPalette();
  TexturePtr t = LoadTextureA(*dir, "BIGWALL", TEXTURE_WALL, pal);
  ASSERT_TRUE(t);
  EXPECT_EQ(t->width, 8);
  EXPECT_TRUE(TextureIsTransparent(*t, 1, 0));
  // The patch sits at (2, -1), so texture (2, 0) is its pixel (0, 1), index 10 + 2 = 12.
  EXPECT_EQ(t->pixels[0 * 8 + 2], Opaque(pal[10 + 0 + 2 * 1]));  // patch row 1 at texture row 0
  EXPECT_TRUE(TextureIsTransparent(*t, 2, 2));                   // the patch ends at row 1

  TexturePtr pic = LoadTextureA(*dir, "PIC", TEXTURE_WALL, pal);  // the single picture
  ASSERT_TRUE(pic);
  EXPECT_EQ(pic->height, 3);
  // The 2-wide picture has rows of 4 in the bitmap, so (1, 2) is at 2 * 4 + 1, while its index
  // still uses the picture's own width.
  EXPECT_EQ(pic->pixels[2 * 4 + 1], Opaque(pal[10 + 1 + 2 * 2]));
}

TEST(TextureDirectory, ALaterWadsTxDefinitionReplacesAnEarlierOne) {
  WAD first, second;
  for (WAD* w : {&first, &second}) AddLump(*w, "TX_START", {});
  AddLump(first, "DEF", Text("TEXTURE SAME\nWIDTH = 4\nHEIGHT = 4\n"));
  // The lower-case name must fall on the same key as SAME. The later WAD wins here, the opposite
  // of TEXTURE1, where the earlier WAD hides the later one.
  AddLump(second, "DEF", Text("TEXTURE same\nWIDTH = 8\nHEIGHT = 2\n"));
  for (WAD* w : {&first, &second}) AddLump(*w, "TX_END", {});
  auto dir = Directory({&first, &second});
  ASSERT_EQ(dir->extraTextures.size(), 1u);
  EXPECT_EQ(dir->extraTextures.begin()->second.width, 8);
  EXPECT_EQ(LoadTextureA(*dir, "SAME", TEXTURE_WALL, TestPalette())->height, 2);
}

TEST(TextureDirectory, FlatsComeFromBetweenTheMarkersOfTheFirstWadThatHasThem) {
  WAD pwad, iwad;
  AddLump(pwad, "FLOOR", Bytes(4096, 7));  // outside the markers: not a flat
  AddLump(pwad, "F_START", {});
  AddLump(pwad, "EMPTY", {});
  // 4160 is no square number; the side is the largest that fits, 64, since 65 * 65 is 4225. The 64
  // bytes left over are not shown.
  AddLump(pwad, "ODD", Bytes(4160, 3));
  AddLump(pwad, "F_END", {});
  AddLump(iwad, "F_START", {});
  AddLump(iwad, "FLOOR", Bytes(16, 9));
  AddLump(iwad, "ODD", Bytes(4096, 4));
  AddLump(iwad, "F_END", {});
  auto dir = Directory({&pwad, &iwad});
  auto pal = TestPalette();
  // Both ODD lumps are listed, the empty lump is not, and FLOOR appears once, from the second WAD.
  EXPECT_EQ(Names(dir->flatNames), (std::vector<std::u16string>{u"FLOOR", u"ODD", u"ODD"}));
  TexturePtr odd = LoadTextureA(*dir, "ODD", TEXTURE_FLAT, pal);
  ASSERT_TRUE(odd);
  EXPECT_EQ(odd->width, 64);
  EXPECT_EQ(odd->height, 64);
  // Colour 3 comes from the first WAD's ODD; the second WAD's would give 4.
  EXPECT_EQ(odd->pixels[4095], Opaque(pal[3]));
  TexturePtr floor = LoadTextureA(*dir, "FLOOR", TEXTURE_FLAT, pal);
  ASSERT_TRUE(floor);
  // The 16-byte flat between the second WAD's markers is used, not the 4096-byte FLOOR that lies
  // before F_START in the first.
  EXPECT_EQ(floor->width, 4);
  EXPECT_EQ(floor->pixels[0], Opaque(pal[9]));
  EXPECT_FALSE(TextureIsTransparent(*floor, 3, 3));
  EXPECT_FALSE(LoadTextureA(*dir, "EMPTY", TEXTURE_FLAT, pal));
}

TEST(TextureDirectory, ASixPixelSpriteGivesAnEightPixelBitmapWithTwoTransparentColumns) {
  WAD wad;
  AddLump(wad, "SPRTA0", SolidPicture(6, 2, 20));
  auto dir = Directory({&wad});
  auto pal = TestPalette();
  TexturePtr t = LoadTextureA(*dir, "SPRTA0", TEXTURE_PICTURE, pal);
  ASSERT_TRUE(t);
  EXPECT_EQ(t->width, 8);
  EXPECT_EQ(t->height, 2);
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 8; ++x) {
      SCOPED_TRACE(::testing::Message() << x << "," << y);
      EXPECT_EQ(TextureIsTransparent(*t, x, y), x >= 6);
      // The position uses the padded row of 8 and the index the picture's row of 6: (1, 1) is
      // pixel 9 with index 20 + 1 + 6 = 27.
      EXPECT_EQ(t->pixels[y * 8 + x], x >= 6 ? 0u : Opaque(pal[20 + x + 6 * y]));
    }
}

TEST(TextureDirectory, PicturesIgnoreTheirOffsetsAndPostsThatLeaveTheImage) {
  WAD wad;
  // Column 0 has a gap and a post running below the picture's height.
  AddLump(wad, "GAPPY", MakePicture(1, 4, {{{0, {1}}, {2, {3, 4, 5}}}}, -30, 99));
  auto dir = Directory({&wad});
  auto pal = TestPalette();
  TexturePtr t = LoadTextureA(*dir, "GAPPY", TEXTURE_PICTURE, pal);
  ASSERT_TRUE(t);
  EXPECT_EQ(t->pixels[0], Opaque(pal[1]));
  EXPECT_TRUE(TextureIsTransparent(*t, 0, 1));
  // The second post starts at row 2 and holds 3, 4 and 5. The first two land in rows 2 and 3, and
  // 5 would be row 4 of a 4-row picture, so it is dropped. The offsets -30 and 99 move nothing.
  EXPECT_EQ(t->pixels[2 * 4], Opaque(pal[3]));
  EXPECT_EQ(t->pixels[3 * 4], Opaque(pal[4]));
}

// Damaged resources give no texture; nothing crashes or allocates wildly.
TEST(TextureDirectory, DamagedResourcesGiveNoTexture) {
  // Three intact lumps from which each case damages at most one, so that a refusal has one cause.
  Bytes goodTex = MakeTextureLump({{"WALL", 4, 4, {{0, 0, 0}}}});
  Bytes goodPnames = MakePnames({"P1"});
  Bytes goodPic = SolidPicture(4, 4, 0);
  // Both helpers take the bytes by value, so the intact lumps stay unchanged from case to case.
  auto patched = [](Bytes b, size_t at, std::initializer_list<uint8_t> bytes) {
    std::copy(bytes.begin(), bytes.end(), b.begin() + static_cast<std::ptrdiff_t>(at));
    return b;
  };
  auto cut = [](Bytes b, size_t n) {
    b.resize(n);
    return b;
  };
  size_t entry = 8;  // the single entry's offset in goodTex
  struct Case {
    const char* what;
    Bytes texture1, pnames, picture;
    const char* name;
    int kind;
  };
  // Positions inside the entry are 12 for the width, 14 for the height and 20 for the patch count.
  // The bytes 0x01, 0x10 read as 4097, just past the limit of 4096, and 0xFF, 0xFF as -1. A
  // damaged PNAMES refuses the texture, whereas a missing one leaves it transparent.
  const Case cases[] = {
      {"texture count past the lump", patched(goodTex, 0, {0xFF, 0xFF, 0, 0}), goodPnames, goodPic, "WALL",
       0},
      {"negative texture count", patched(goodTex, 0, {0, 0, 0, 0x80}), goodPnames, goodPic, "WALL", 0},
      {"entry offset past the lump", patched(goodTex, 4, {0xF0, 0xFF, 0xFF, 0x7F}), goodPnames, goodPic,
       "WALL", 0},
      {"patch list past the lump", patched(goodTex, entry + 20, {0xFF, 0x7F}), goodPnames, goodPic, "WALL",
       0},
      {"texture lump cut short", cut(goodTex, goodTex.size() - 1), goodPnames, goodPic, "WALL", 0},
      {"texture of width 0", patched(goodTex, entry + 12, {0, 0}), goodPnames, goodPic, "WALL", 0},
      {"texture of negative height", patched(goodTex, entry + 14, {0xFF, 0xFF}), goodPnames, goodPic, "WALL",
       0},
      {"texture wider than 4096", patched(goodTex, entry + 12, {0x01, 0x10}), goodPnames, goodPic, "WALL", 0},
      {"pnames count past the lump", goodTex, patched(goodPnames, 0, {9, 0, 0, 0}), goodPic, "WALL", 0},
      {"pnames lump of two bytes", goodTex, Bytes{1, 0}, goodPic, "WALL", 0},
      {"picture header cut short", goodTex, goodPnames, cut(goodPic, 7), "P1", 2},
      {"column table past the lump", goodTex, goodPnames, cut(goodPic, 8 + 4 * 4 - 1), "P1", 2},
      {"column offset past the lump", goodTex, goodPnames, patched(goodPic, 8 + 4 * 3, {0xFF, 0xFF, 0, 0}),
       "P1", 2},
      {"picture wider than 4096", goodTex, goodPnames, patched(goodPic, 0, {0x01, 0x10}), "P1", 2},
      {"picture of height 0", goodTex, goodPnames, patched(goodPic, 2, {0, 0}), "P1", 2},
      {"huge flat", goodTex, goodPnames, goodPic, "HUGE", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WAD wad;
    AddLump(wad, "PNAMES", c.pnames);
    AddLump(wad, "TEXTURE1", c.texture1);
    AddLump(wad, "P1", c.picture);
    // The flat takes over 16 million bytes, so it is added only for the case that needs it.
    if (c.kind == TEXTURE_FLAT) {
      AddLump(wad, "F_START", {});
      AddLump(wad, "HUGE", Bytes(4097 * 4097, 1));
      AddLump(wad, "F_END", {});
    }
    auto dir = Directory({&wad});
    EXPECT_FALSE(LoadTextureA(*dir, c.name, c.kind, TestPalette()));
  }
}

TEST(TextureDirectory, ADamagedPatchLeavesItsAreaTransparent) {
  WAD wad;
  AddLump(wad, "PNAMES", MakePnames({"BAD", "GOOD"}));
  AddLump(wad, "TEXTURE1", MakeTextureLump({{"WALL", 4, 1, {{0, 0, 0}, {2, 0, 1}}}}));
  // The header states 4 x 1, which calls for 16 bytes of column table, but just 2 follow. The
  // patch fails as a whole, and GOOD after it in the list is still drawn from column 2 on.
  AddLump(wad, "BAD", Bytes{4, 0, 1, 0, 0, 0, 0, 0, 0xFF, 0xFF});
  AddLump(wad, "GOOD", SolidPicture(2, 1, 50));
  auto dir = Directory({&wad});
  TexturePtr t = LoadTextureA(*dir, "WALL", TEXTURE_WALL, TestPalette());
  ASSERT_TRUE(t);
  EXPECT_TRUE(TextureIsTransparent(*t, 0, 0));
  EXPECT_FALSE(TextureIsTransparent(*t, 2, 0));
}

TEST(DoomPictureToDIB, ReadingStopsAtTheEndOfTheLump) {
  Bytes pic = MakePicture(2, 8, {{{0, {1, 2, 3, 4, 5, 6, 7, 8}}}, {{0, {9}}}});
  // Cut inside column 1's post: its pixel and end mark are gone; column 0 is whole.
  size_t columnOne = Raw32(pic, 12);
  // The lengths are 35, 32 and 30: the whole lump, one ending just before column 1's pixel, and
  // one ending before that post's length byte.
  for (size_t length : {pic.size(), columnOne + 3, columnOne + 1}) {
    SCOPED_TRACE(length);
    Bytes indices(16, 0), drawn(16, 0);
    // Running out of data is no failure; what was read before the end stays drawn.
    ASSERT_TRUE(DoomPictureToDIB(indices.data(), drawn.data(), pic.data(), length, 2, 8, 0, 0));
    // The buffers have 2 bytes per row, so this is the last pixel of column 0, which must be
    // complete at each length.
    EXPECT_EQ(indices[7 * 2], 8);
    EXPECT_EQ(drawn[1], length == pic.size() ? 1 : 0);
  }
}

// ---- Names, caches, previews ----------------------------------------------------------

TEST(TextureNameList, SortsByCodeUnitsKeepingDuplicatesAndTheEnumeratorDropsThem) {
  TEXTURENAMELIST list;
  for (const char* n : {"b", "STARTAN", "A", "STARTAN", "LONGNAME9"}) AddTextureNameToList(n, list);
  // The explicit length carries the bytes after the zero into the call; the stored name must still
  // end at the zero.
  AddTextureNameToList(std::string_view("NUL\0TAIL", 8), list);
  SortTextureNameList(list);
  EXPECT_EQ(Names(list),
            (std::vector<std::u16string>{u"A", u"LONGNAME", u"NUL", u"STARTAN", u"STARTAN", u"b"}));
  TEXENUM e;
  // An earlier entry shows that the new list replaces the old strings instead of adding to them.
  e.strings = {u"old"};
  SetTexEnumList(e, list);
  EXPECT_EQ(e.strings, (std::vector<std::u16string>{u"A", u"LONGNAME", u"NUL", u"STARTAN", u"b"}));
}

TEST(TextureNameList, FindFirstTexNameMatchComparesOverTheShorterLength) {
  TEXTURENAMELIST list;
  // The names are added in sorted order already, so no sort is needed before the search.
  for (const char* n : {"BRICK1", "STAR", "STARG3", "STARTAN"}) AddTextureNameToList(n, list);
  struct Case {
    std::u16string text;
    const char16_t* expected;
  } cases[] = {
      {u"STA", u"STAR"}, {u"BRI", u"BRICK1"}, {u"STARTAN3", u"STAR"}, {u"BRICK12", u"BRICK1"},
      {u"", u"BRICK1"},  {u"star", nullptr},  {u"ZZZ", nullptr},
  };
  // The first name that agrees over the shorter length wins, not the longest: STARTAN3 stops at
  // STAR after 4 characters although STARTAN follows. An empty text compares no characters and so
  // matches the first name.
  for (const Case& c : cases) {
    SCOPED_TRACE(U16ToUtf8(c.text));
    const std::u16string* found = FindFirstTexNameMatch(c.text, list);
    if (!c.expected)
      EXPECT_EQ(found, nullptr);
    else
      EXPECT_EQ(found ? *found : u"(none)", c.expected);
  }
}

TEST(TextureNameList, OnlyADashIsBlankAndOnlyTheEmptyNameIsNotBonaFide) {
  struct Case {
    const char* name;
    bool blank, bonaFide;
  } cases[] = {{"-", true, false},
               {"", false, false},
               {"--", false, true},
               {"STARTAN3", false, true},
               {" ", false, true}};
  // The narrow and wide variants must give the same answers. The dash is neither bona fide nor a
  // pseudo name.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(IsBlankTextureA(c.name), c.blank);
    EXPECT_EQ(IsBlankTextureW(AnsiToU16(c.name)), c.blank);
    EXPECT_EQ(IsBonaFideTextureA(c.name), c.bonaFide);
    EXPECT_EQ(IsBonaFideTexture(AnsiToU16(c.name)), c.bonaFide);
    EXPECT_FALSE(IsPseudoTextureA(c.name) || IsPseudoFlatA(c.name));
    EXPECT_FALSE(IsPseudoTextureW(AnsiToU16(c.name)) || IsPseudoFlatW(AnsiToU16(c.name)));
  }
}

TEST(TextureCache, LookupIsCaseSensitiveAndMovesTheFoundTextureToTheFront) {
  TEXCACHE cache;
  TexturePtr a = MakeSolidTexture(0x0000FF), b = MakeSolidTexture(0x00FF00);
  // The cache takes ownership below, so the addresses are noted first to recognise the same
  // objects later.
  TEXTURE *pa = a.get(), *pb = b.get();
  AddToTextureCache(cache, u"ALPHA", std::move(a));
  AddToTextureCache(cache, u"BETA", std::move(b));
  // A newly added texture goes to the front, which is why finding ALPHA afterwards has to change
  // the order.
  EXPECT_EQ(cache.entries.front().name, "BETA");
  EXPECT_EQ(GetTextureFromCache(cache, u"alpha"), nullptr);
  EXPECT_EQ(GetTextureFromCache(cache, u"ALPHA"), pa);
  EXPECT_EQ(cache.entries.front().name, "ALPHA");
  EXPECT_EQ(GetTextureFromCache(cache, u"BETA"), pb);
  PurgeTextureCache(cache);
  EXPECT_TRUE(cache.entries.empty());
}

TEST(TextureCache, HoldsAtMostItsLimitDroppingTheLeastRecentlyUsed) {
  TEXCACHE cache;
  // Equal textures make the byte limit a plain count: three fit, and a fourth pushes one out.
  const size_t each = TextureBytes(*MakeSolidTexture(0));  // 64 x 64: pixels and mask
  SetTextureCacheLimit(cache, 3 * each);
  for (const char16_t* name : {u"A", u"B", u"C"}) AddToTextureCache(cache, name, MakeSolidTexture(0));
  ASSERT_NE(GetTextureFromCache(cache, u"A"), nullptr);  // B is now the least recently used
  AddToTextureCache(cache, u"D", MakeSolidTexture(0));
  EXPECT_EQ(GetTextureFromCache(cache, u"B"), nullptr);
  for (const char16_t* name : {u"A", u"C", u"D"}) EXPECT_NE(GetTextureFromCache(cache, name), nullptr);
  // The byte total and the index must follow each removal, or later evictions would work from
  // wrong figures.
  EXPECT_EQ(cache.bytes, 3 * each);
  EXPECT_EQ(cache.index.size(), cache.entries.size());

  // The same name again replaces the texture rather than holding two.
  TexturePtr again = MakeSolidTexture(0xFF);
  const TEXTURE* fresh = again.get();
  // The replaced texture's bytes must be taken off again, so the total stays at three textures.
  AddToTextureCache(cache, u"C", std::move(again));
  EXPECT_EQ(GetTextureFromCache(cache, u"C"), fresh);
  EXPECT_EQ(cache.entries.size(), 3u);
  EXPECT_EQ(cache.bytes, 3 * each);

  // A texture larger than the whole bound is still kept: it is the one just asked for.
  SetTextureCacheLimit(cache, each / 2);
  // Lowering the limit drops textures at once, but the last one stays even though it alone exceeds
  // half its size.
  EXPECT_EQ(cache.entries.size(), 1u);
  AddToTextureCache(cache, u"BIG", MakeSolidTexture(0));
  // The earlier survivor makes room for BIG, so going over the limit never grows beyond the newest
  // texture here.
  EXPECT_EQ(cache.entries.size(), 1u);
  EXPECT_NE(GetTextureFromCache(cache, u"BIG"), nullptr);
  PurgeTextureCache(cache);
  EXPECT_EQ(cache.bytes, 0u);
  EXPECT_TRUE(cache.index.empty());
}

TEST(Texture, EveryTextureHasASerialThatIsNeverReused) {
  TexturePtr a = MakeSolidTexture(0);
  // Copied before the texture is destroyed. A later texture may get the same address, so the
  // serial is what tells them apart.
  const uint64_t first = a->serial;
  DestroyTexture(std::move(a));
  TexturePtr b = MakeSolidTexture(0), c = MakeSolidTexture(0);
  EXPECT_NE(b->serial, first);
  EXPECT_NE(c->serial, first);
  EXPECT_NE(b->serial, c->serial);
}

TEST(TexturePreview, SolidTexturesConvertTheColorrefAndAreOpaque) {
  TexturePtr t = MakeSolidTexture(0x00332211);  // blue 0x33, green 0x22, red 0x11
  ASSERT_EQ(t->width, 64);
  ASSERT_EQ(t->height, 64);
  uint8_t bytes[4];
  // Copying the bytes checks the order in memory: blue, green, red, alpha. The argument has red in
  // its lowest byte, so red and blue change places.
  std::memcpy(bytes, &t->pixels[100], 4);
  EXPECT_EQ(bytes[0], 0x33);
  EXPECT_EQ(bytes[1], 0x22);
  EXPECT_EQ(bytes[2], 0x11);
  EXPECT_EQ(bytes[3], 0xFF);
  EXPECT_FALSE(TextureIsTransparent(*t, 63, 63));
}

TEST(TexturePreview, SmallTexturesAreCentredAndLargeOnesScaledToTouchTheBox) {
  // A 4 x 2 texture: left half opaque red, right half transparent.
  WAD wad;
  // The picture is 2 wide and fully covered; padding the bitmap to 4 columns is what creates the
  // transparent half.
  AddLump(wad, "HALF", MakePicture(2, 2, {{{0, {1, 1}}}, {{0, {1, 1}}}}));
  auto dir = Directory({&wad});
  std::array<uint32_t, 256> pal{};
  pal[1] = 0xFF0000;
  TexturePtr t = LoadTextureA(*dir, "HALF", TEXTURE_PICTURE, pal);
  ASSERT_TRUE(t);
  ASSERT_EQ(t->width, 4);

  // The fill value is none of the colours drawn, so a pixel still holding it was not touched.
  PREVIEWDC dc{8, 8, std::vector<uint32_t>(64, 0x12345678)};
  struct Case {
    int mode;
    uint32_t background, opaque, transparent;
  } cases[] = {
      {PREVIEW_COLOURS, kPreviewLightGrey, Opaque(0xFF0000), Opaque(0)},
      {PREVIEW_MASK, kPreviewWhite, kPreviewBlack, kPreviewWhite},
      {PREVIEW_OPAQUE_COLOURS, kPreviewLightGrey, Opaque(0xFF0000), kPreviewLightGrey},
  };
  // The modes differ in the transparent half: it becomes black in the first, white against black
  // in the mask, and the background colour in the last.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    StretchTextureToDC(t.get(), dc, 8, 8, c.mode);  // fits: drawn at 2..5 x 3..4
    EXPECT_EQ(dc.pixels[0], c.background);
    EXPECT_EQ(dc.pixels[3 * 8 + 2], c.opaque);
    EXPECT_EQ(dc.pixels[4 * 8 + 3], c.opaque);
    EXPECT_EQ(dc.pixels[3 * 8 + 4], c.transparent);
    EXPECT_EQ(dc.pixels[3 * 8 + 6], c.background);
    EXPECT_EQ(dc.pixels[5 * 8 + 2], c.background);
  }

  // Into a 2 x 2 box: scaled to 2 x 1, centred vertically at row 0 (rounding down).
  std::fill(dc.pixels.begin(), dc.pixels.end(), 0x12345678);
  // Halving 4 x 2 gives 2 x 1; the spare row is split as (2 - 1) / 2 = 0, so the picture is in row
  // 0 and row 1 is background.
  StretchTextureToDC(t.get(), dc, 2, 2, PREVIEW_MASK);
  EXPECT_EQ(dc.pixels[0], kPreviewBlack);
  EXPECT_EQ(dc.pixels[1], kPreviewWhite);
  EXPECT_EQ(dc.pixels[8], kPreviewWhite);
  // Drawing must stay within the 2 x 2 box, though the surface is larger.
  EXPECT_EQ(dc.pixels[2], 0x12345678u);  // outside the box
  EXPECT_EQ(dc.pixels[2 * 8], 0x12345678u);

  // Without a texture the whole box is cleared to the background.
  StretchTextureToDC(nullptr, dc, 8, 8, PREVIEW_COLOURS);
  EXPECT_EQ(std::count(dc.pixels.begin(), dc.pixels.end(), kPreviewLightGrey), 64);
}

// ---- The command-line tool ------------------------------------------------------------

// Runs "tessaly-tool texture" with the arguments (no shell) and gives its exit status.
int RunTool(const std::vector<std::string>& args) {
  // The subcommand has to come before the options and file names.
  std::vector<std::string> all{"texture"};
  all.insert(all.end(), args.begin(), args.end());
  return test::RunProgram(TESSALY_BINARY_DIR "/tessaly-tool", all);
}

TEST(TextureTool, WritesTheDecodedImageAsAnRgbaPngAndFailsForMissingNames) {
  test::TempDir dir("texture-tool");
  std::string wad = test::FreedoomWad("freedoom2.wad").string();
  std::string png = (dir / "out.png").string();
  // Status 1 means that the arguments were fine but the WAD or the texture was not found. Status 2
  // is for wrong usage: a name over 8 characters, a missing WAD argument or an unknown option.
  // Several WADs may be given before the name.
  struct Case {
    std::vector<std::string> args;
    int status;
    uint32_t width, height;
  } cases[] = {
      {{wad, "STARTAN3", png}, 0, 128, 128},
      {{"--flat", wad, "FLOOR0_1", png}, 0, 64, 64},
      {{"--picture", wad, wad, "PLAYA1", png}, 0, 44, 56},
      {{wad, "FLOOR0_1", png}, 1, 0, 0},  // a flat is not a wall texture
      {{wad, "NOSUCH", png}, 1, 0, 0},
      {{(dir / "missing.wad").string(), "STARTAN3", png}, 1, 0, 0},
      {{wad, "LONGERTHAN8", png}, 2, 0, 0},
      {{"STARTAN3", png}, 2, 0, 0},
      {{"--wall", wad, "STARTAN3", png}, 2, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.args));
    // Removes the previous case's output, so that a file found afterwards was written by this run.
    std::filesystem::remove(png);
    EXPECT_EQ(RunTool(c.args), c.status);
    if (c.status != 0) {
      EXPECT_FALSE(std::filesystem::exists(png));
      continue;
    }
    Bytes file = test::ReadFileBytes(png);
    // The signature takes 8 bytes and the IHDR chunk 25: length 4, type 4, data 13 and checksum 4.
    // The reads below stay within these 33.
    ASSERT_GE(file.size(), 33u);
    const uint8_t signature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    EXPECT_TRUE(std::equal(std::begin(signature), std::end(signature), file.begin()));
    EXPECT_EQ(std::string(file.begin() + 12, file.begin() + 16), "IHDR");
    // PNG stores numbers with the highest byte first, unlike the WAD lumps, so Raw32 cannot be
    // used. The width follows the signature, the chunk length and the type, at byte 16.
    auto be32 = [&](size_t at) {
      return (uint32_t{file[at]} << 24) | (file[at + 1] << 16) | (file[at + 2] << 8) | file[at + 3];
    };
    EXPECT_EQ(be32(16), c.width);
    EXPECT_EQ(be32(20), c.height);
    EXPECT_EQ(file[24], 8);  // bits per channel
    EXPECT_EQ(file[25], 6);  // RGBA
  }
}

}  // namespace
}  // namespace tessaly
