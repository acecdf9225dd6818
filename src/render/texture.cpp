/*
 * Turns wad lumps into decoded images. CreateTextureDirectory copies the texture tables and
 * gathers names; LoadTextureA then picks a loader by kind, which fills an IndexedImage of palette
 * indices and drawn marks that ApplyPalette turns into a TEXTURE. Flats, pictures and patches are
 * read from the wads at load time through the directory's plain pointers, so the wads must outlive
 * it. The cache functions stand apart: a list holds the order of use, a map finds entries in it,
 * and a byte count must stay in step with both.
 */
#include "render/texture.h"

#include <algorithm>
#include <atomic>
#include <charconv>
#include <cstring>

#include "foundation/bytes.h"
#include "foundation/general.h"
#include "foundation/text.h"
#include "wad/soc.h"
#include "wad/wad.h"

namespace tessaly {

namespace {

// Layout of the resource lumps (all little-endian).
constexpr size_t kPictureHeaderSize = 8;        // width, height, left and top offsets
// The fields take 8 + 4 + 2 + 2 + 4 + 2 bytes, which puts the width at 12, the height at 14 and
// the patch count at 20.
constexpr size_t kTextureEntryHeaderSize = 22;  // name, flags, width, height, obsolete, patch count
constexpr size_t kTexturePatchSize = 10;        // x, y, PNAMES index, two unused fields
constexpr size_t kPnamesEntrySize = 8;
constexpr size_t kPaletteBytes = 768;

// Patch positions can be negative, so the value is signed: bytes FF FF give -1. A side of 0x8000
// or more turns negative and fails ValidSide.
int16_t SLE16(const uint8_t* p) { return static_cast<int16_t>(ReadLE16(p)); }

// An 8-byte name field up to its first zero byte.
std::string_view Name8(const uint8_t* p) {
  const char* c = reinterpret_cast<const char*>(p);
  // A name that fills all eight bytes has no terminating zero, hence the bound. The view points
  // into the lump and lives only as long as its bytes.
  return std::string_view(c, strnlen(c, 8));
}

std::string_view CutName(std::string_view name) {
  name = name.substr(0, name.find('\0'));
  return name.substr(0, std::min<size_t>(name.size(), 8));
}

// Folds ASCII letters only, so the result does not depend on the locale.
char FoldUpper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

bool EqualsIgnoreCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (FoldUpper(a[i]) != FoldUpper(b[i])) return false;
  return true;
}

// Clearing the low two bits after adding 3 turns 61 into 64 and leaves 64 as it is.
int32_t RoundUpTo4(int32_t n) { return (n + 3) & ~3; }

bool ValidSide(int64_t n) { return n > 0 && n <= kMaxTextureSide; }

// One entry of a TEXTURE1/TEXTURE2 lump, lying wholly inside it.
struct TextureEntry {
  // Both name and patches point into the lump, so an entry may be copied but not kept after the
  // lump's bytes are gone.
  std::string_view name;
  int32_t width, height;
  const uint8_t* patches;
  uint16_t patchCount;
};

// Calls fn(entry) for each entry of a TEXTUREx lump whose header and patch list lie
// inside the lump; fn returns false to stop. A count that does not fit the lump makes
// the whole lump unusable.
template <typename Fn>
void ForEachTextureEntry(const std::vector<uint8_t>& lump, Fn&& fn) {
  if (lump.size() < 4) return;
  int64_t count = static_cast<int32_t>(ReadLE32(lump.data()));
  // The sum is done in 64 bits so a huge count cannot wrap. Two entries need 4 + 8 = 12 bytes for
  // the count and offsets.
  if (count < 0 || 4 + 4 * count > static_cast<int64_t>(lump.size())) return;
  for (int64_t i = 0; i < count; ++i) {
    uint64_t offset = ReadLE32(lump.data() + 4 + 4 * i);
    // An entry that does not fit is skipped alone; the ones after it are still visited. The 64-bit
    // offset keeps the addition from wrapping.
    if (offset + kTextureEntryHeaderSize > lump.size()) continue;
    const uint8_t* e = lump.data() + offset;
    uint16_t patchCount = ReadLE16(e + 20);
    // An entry with two patches needs 22 + 20 = 42 bytes from its offset. Passing this test lets
    // callers read the whole patch list unchecked.
    if (offset + kTextureEntryHeaderSize + uint64_t{patchCount} * kTexturePatchSize > lump.size()) continue;
    TextureEntry entry{Name8(e), SLE16(e + 12), SLE16(e + 14), e + kTextureEntryHeaderSize, patchCount};
    if (!fn(entry)) return;
  }
}

// The PNAMES entry count, or -1 when the count does not fit the lump.
int64_t PnamesCount(const std::vector<uint8_t>& lump) {
  if (lump.size() < 4) return -1;
  int64_t count = static_cast<int32_t>(ReadLE32(lump.data()));
  // Three names need 4 + 24 = 28 bytes. A count accepted here lets LoadWallTexture check a patch's
  // index against it alone.
  if (count < 0 || 4 + count * static_cast<int64_t>(kPnamesEntrySize) > static_cast<int64_t>(lump.size()))
    return -1;
  return count;
}

// The first lump named `name` with data between the wad's markers `start` and `end`
// (end after start), or -1.
int32_t FindBetweenMarkers(const WAD* wad, std::string_view start, std::string_view end,
                           std::string_view name) {
  int32_t first = GetLumpIndex(wad, 0, -1, start);
  if (first < 0) return -1;
  int32_t last = GetLumpIndex(wad, first + 1, -1, end);
  if (last < 0) return -1;
  // last is at least first + 1, so last - 1 never becomes the -1 that the whole-wad searches pass
  // as their end.
  for (int32_t i = GetLumpIndex(wad, first + 1, last - 1, name); i >= 0;
       i = GetLumpIndex(wad, i + 1, last - 1, name))
    if (GetLumpLength(wad, i) > 0) return i;
  return -1;
}

// The first lump named `name` with data anywhere in the wad, or -1.
int32_t FindWithData(const WAD* wad, std::string_view name) {
  for (int32_t i = GetLumpIndex(wad, 0, -1, name); i >= 0; i = GetLumpIndex(wad, i + 1, -1, name))
    if (GetLumpLength(wad, i) > 0) return i;
  return -1;
}

// The data of the first lump named `name` with data in any of the wads, in order.
std::optional<std::vector<uint8_t>> ReadResource(const std::vector<const WAD*>& wads, std::string_view name) {
  name = CutName(name);
  if (name.empty()) return std::nullopt;
  for (const WAD* wad : wads) {
    int32_t i = FindWithData(wad, name);
    if (i < 0) continue;
    // A failed read moves on to the next wad, not to a further lump of that name in this one.
    if (auto data = ReadLump(wad, i)) return data;
  }
  return std::nullopt;
}

// A palette-index image with a drawn mark per pixel, before the palette is applied.
struct IndexedImage {
  // Index 0 is an ordinary colour, so an untouched pixel can be told from a painted one only by
  // its drawn mark.
  int32_t width = 0, height = 0;
  std::vector<uint8_t> indices, drawn;
  IndexedImage(int32_t w, int32_t h)
      : width(w), height(h), indices(static_cast<size_t>(w) * h, 0), drawn(static_cast<size_t>(w) * h, 0) {}
};

// The mask starts all zero, which means opaque, while the pixels start at 0. The caller must give
// each pixel either a colour or a mask bit.
TexturePtr NewTexture(int32_t width, int32_t height) {
  TexturePtr t(new TEXTURE);
  t->width = static_cast<uint16_t>(width);
  t->height = static_cast<uint16_t>(height);
  t->pixels.assign(static_cast<size_t>(width) * height, 0);
  t->mask.assign(static_cast<size_t>((width + 7) / 8) * height, 0);
  return t;
}

// Each pixel gets a colour or a mask bit, never both. For x = 10 the bit is 0x80 >> 2 = 0x20 in
// byte 1 of the row. An 8-bit index cannot leave the 256-colour palette.
TexturePtr ApplyPalette(const IndexedImage& image, std::span<const uint32_t, 256> palette) {
  TexturePtr t = NewTexture(image.width, image.height);
  size_t rowBytes = static_cast<size_t>((image.width + 7) / 8);
  for (int32_t y = 0; y < image.height; ++y)
    for (int32_t x = 0; x < image.width; ++x) {
      size_t i = static_cast<size_t>(y) * image.width + x;
      if (image.drawn[i])
        t->pixels[i] = 0xFF000000u | (palette[image.indices[i]] & 0xFFFFFFu);
      else
        t->mask[y * rowBytes + x / 8] |= static_cast<uint8_t>(0x80 >> (x % 8));
    }
  return t;
}

// Draws the patch lump at its origin; a missing or damaged patch leaves its area as it was.
void DrawPatch(IndexedImage& image, const std::vector<const WAD*>& wads, std::string_view name, int32_t x,
               int32_t y) {
  // Only drawn pixels of a patch are written, so a later patch covers earlier ones there and lets
  // them show through its gaps.
  auto data = ReadResource(wads, name);
  if (!data) return;
  DoomPictureToDIB(image.indices.data(), image.drawn.data(), data->data(), data->size(), image.width,
                   image.height, x, y);
}

// The first wad that has the flat between its markers decides: a bad size or a failed read there
// gives null without trying the wads after it.
TexturePtr LoadFlat(const TEXTUREDIRECTORY& dir, std::string_view name,
                    std::span<const uint32_t, 256> palette) {
  for (const WAD* wad : dir.wads) {
    int32_t i = FindBetweenMarkers(wad, "F_START", "F_END", name);
    if (i < 0) continue;
    // Flats carry no header, so the side comes from the length: 4160 bytes give 64, because 65 *
    // 65 = 4225 is too many, and the last 64 bytes are left unread.
    int64_t length = GetLumpLength(wad, i);
    int64_t side = 0;  // the integer square root, stopping one past the largest side allowed
    while (side <= kMaxTextureSide && (side + 1) * (side + 1) <= length) ++side;
    if (!ValidSide(side)) return nullptr;
    std::vector<uint8_t> data(static_cast<size_t>(side * side));
    if (GetLump(wad, i, data.data(), data.size()) != static_cast<int64_t>(data.size())) return nullptr;
    IndexedImage image(static_cast<int32_t>(side), static_cast<int32_t>(side));
    image.indices = std::move(data);
    // A flat has no gaps, so every pixel counts as drawn and the mask stays empty.
    std::fill(image.drawn.begin(), image.drawn.end(), 1);
    return ApplyPalette(image, palette);
  }
  return nullptr;
}

TexturePtr LoadPicture(const TEXTUREDIRECTORY& dir, std::string_view name,
                       std::span<const uint32_t, 256> palette) {
  auto data = ReadResource(dir.wads, name);
  if (!data || data->size() < kPictureHeaderSize) return nullptr;
  int32_t width = SLE16(data->data()), height = SLE16(data->data() + 2);
  if (!ValidSide(width) || !ValidSide(height)) return nullptr;
  // A picture 61 wide gets an image 64 wide; the three added columns are never drawn and come out
  // transparent.
  IndexedImage image(RoundUpTo4(width), height);
  if (!DoomPictureToDIB(image.indices.data(), image.drawn.data(), data->data(), data->size(), image.width,
                        image.height, 0, 0))
    return nullptr;
  return ApplyPalette(image, palette);
}

// Looks in the extra textures, then TEXTURE1, then TEXTURE2, and the first usable entry decides
// even when it then fails. GetWallTextureSizeA repeats this order and must be changed along with
// it.
TexturePtr LoadWallTexture(const TEXTUREDIRECTORY& dir, std::string_view name,
                           std::span<const uint32_t, 256> palette) {
  auto extra = dir.extraTextures.find(std::string(name));
  // A text definition that never set a positive width and height does not count, and the search
  // goes on to the texture tables.
  if (extra != dir.extraTextures.end() && extra->second.width > 0 && extra->second.height > 0) {
    const EXTRATEXTURE& tex = extra->second;
    if (!ValidSide(tex.width) || !ValidSide(tex.height)) return nullptr;
    IndexedImage image(RoundUpTo4(tex.width), tex.height);
    for (const EXTRATEXTUREPATCH& p : tex.patches) DrawPatch(image, dir.wads, p.name, p.x, p.y);
    return ApplyPalette(image, palette);
  }

  for (const auto* lump : {&dir.texture1, &dir.texture2}) {
    if (!*lump) continue;
    std::optional<TextureEntry> found;
    ForEachTextureEntry(**lump, [&](const TextureEntry& e) {
      // Table names must match exactly, letter case included, while the extra textures above are
      // found whatever the case.
      if (e.name != name) return true;
      // The copy outlives the callback because its pointers lead into the directory's own lump.
      found = e;
      return false;
    });
    if (!found) continue;
    if (!ValidSide(found->width) || !ValidSide(found->height)) return nullptr;
    int64_t pnamesCount = 0;  // no PNAMES: every patch is skipped
    if (dir.pnames) {
      pnamesCount = PnamesCount(*dir.pnames);
      // A damaged PNAMES gives no texture at all, whereas a missing one gives an image with
      // nothing drawn.
      if (pnamesCount < 0) return nullptr;
    }
    IndexedImage image(RoundUpTo4(found->width), found->height);
    for (uint16_t k = 0; k < found->patchCount; ++k) {
      const uint8_t* p = found->patches + k * kTexturePatchSize;
      uint16_t index = ReadLE16(p + 4);
      // This also guards the use of dir.pnames below: without PNAMES the count is 0, so no index
      // gets past.
      if (index >= pnamesCount) continue;
      // Index 5 is read at byte 4 + 5 * 8 = 44. The signed position lets a patch start left of or
      // above the image, where DoomPictureToDIB cuts it.
      DrawPatch(image, dir.wads, Name8(dir.pnames->data() + 4 + size_t{index} * kPnamesEntrySize), SLE16(p),
                SLE16(p + 2));
    }
    return ApplyPalette(image, palette);
  }
  return nullptr;
}

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// Runs of blanks yield no empty tokens. The tokens are views into the line, so its text must
// outlive them.
std::vector<std::string_view> Tokens(std::string_view line) {
  std::vector<std::string_view> out;
  size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && IsBlank(line[i])) ++i;
    size_t start = i;
    while (i < line.size() && !IsBlank(line[i])) ++i;
    if (i > start) out.push_back(line.substr(start, i - start));
  }
  return out;
}

void AddDefinedTexture(TEXTUREDIRECTORY& dir, EXTRATEXTURE texture) {
  dir.extraTextures.erase(texture.name);  // the new spelling replaces the old
  // The list is not searched for the old name, so a redefined texture appears in it twice, and a
  // new name lands at the end, out of order until the list is sorted.
  AddTextureNameToList(texture.name, dir.textureNames);
  // The key is copied out first because the texture, name and all, is moved in the same call.
  std::string key = texture.name;
  dir.extraTextures.emplace(std::move(key), std::move(texture));
}

}  // namespace

TEXTURE::TEXTURE() {
  // Serials are the identity a view's per-context table keys on; textures are made on
  // the loading thread and previews alike, so the counter is atomic.
  static std::atomic<uint64_t> next{1};
  // Relaxed order is enough: the number only has to be unique and publishes no other data.
  serial = next.fetch_add(1, std::memory_order_relaxed);
}

void DestroyTexture(TexturePtr texture) { texture.reset(); }

// A 64 x 64 texture counts 16384 + 512 = 16896 bytes. The cache adds this on entry and subtracts
// it on removal, so a cached texture's vectors must keep their sizes.
size_t TextureBytes(const TEXTURE& texture) {
  return texture.pixels.size() * sizeof(uint32_t) + texture.mask.size();
}

bool TextureIsTransparent(const TEXTURE& t, int32_t x, int32_t y) {
  if (x < 0 || y < 0 || x >= t.width || y >= t.height) return false;
  size_t rowBytes = static_cast<size_t>((t.width + 7) / 8);
  return (t.mask[y * rowBytes + x / 8] & (0x80 >> (x % 8))) != 0;
}

bool ExtraTextureNameLess::operator()(const std::string& a, const std::string& b) const {
  return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
    // Comparing as unsigned keeps bytes from 0x80 up after the ASCII ones whether or not char is
    // signed. Names that differ only in case compare equal and so share one map entry.
    return static_cast<unsigned char>(FoldUpper(x)) < static_cast<unsigned char>(FoldUpper(y));
  });
}

void AddTextureNameToList(std::string_view name, TEXTURENAMELIST& list) {
  list.names.push_back(AnsiToU16(CutName(name)));
}

void SortTextureNameList(TEXTURENAMELIST& list) { std::sort(list.names.begin(), list.names.end()); }

void AddAllTextureNamesToList(TEXTURENAMELIST& list, const WAD* wad, int kind) {
  if (!wad) return;
  if (kind == TEXTURE_WALL) {
    for (const char* lumpName : {"TEXTURE1", "TEXTURE2"}) {
      int32_t i = GetLumpIndex(wad, 0, -1, lumpName);
      if (i < 0) continue;
      auto data = ReadLump(wad, i);
      if (!data) continue;
      ForEachTextureEntry(*data, [&](const TextureEntry& e) {
        AddTextureNameToList(e.name, list);
        return true;
      });
    }
  } else if (kind == TEXTURE_FLAT) {
    int32_t first = GetLumpIndex(wad, 0, -1, "F_START");
    if (first < 0) return;
    int32_t last = GetLumpIndex(wad, first + 1, -1, "F_END");
    // Without an F_END last is negative and the loop does not run.
    for (int32_t i = first + 1; i < last; ++i)
      if (GetLumpLength(wad, i) > 0) AddTextureNameToList(GetLumpNameString(wad, i), list);
  }
}

const std::u16string* FindFirstTexNameMatch(std::u16string_view text, const TEXTURENAMELIST& list) {
  for (const std::u16string& name : list.names) {
    size_t n = std::min(text.size(), name.size());
    // STAR matches STARTAN2, and so does STARTAN2X, since only the shorter length is compared.
    // Empty text therefore matches the first name in the list.
    if (text.substr(0, n) == std::u16string_view(name).substr(0, n)) return &name;
  }
  return nullptr;
}

// Goes line by line with one open texture: PATCH appends to it, and X and Y set the patch added
// last, so they count only after a PATCH. Names added here are not sorted; a caller outside
// CreateTextureDirectory must sort the list itself if it needs order.
void ProcessTextureSOC(TEXTUREDIRECTORY& dir, std::string_view text) {
  std::optional<EXTRATEXTURE> current;  // stored when the next TEXTURE begins or the text ends
  size_t pos = 0;
  while (pos < text.size()) {
    // Nothing else in the loop changes pos, so TerminateSOCLine has to move it on for the loop to
    // end.
    std::vector<std::string_view> t = Tokens(PruneWSAndComments(TerminateSOCLine(text, pos, true)));
    if (t.empty()) continue;
    if (EqualsIgnoreCase(t[0], "TEXTURE")) {
      // A TEXTURE line without a name is ignored and the texture before it stays open.
      if (t.size() < 2) continue;
      if (current) AddDefinedTexture(dir, std::move(*current));
      current = EXTRATEXTURE{std::string(CutName(t[1])), 0, 0, {}};
      continue;
    }
    if (!current) continue;
    if (EqualsIgnoreCase(t[0], "PATCH")) {
      if (t.size() >= 2) current->patches.push_back({0, 0, std::string(CutName(t[1]))});
      continue;
    }
    // The = must be a token of its own: WIDTH = 64 is three tokens and is read, WIDTH=64 is one
    // and is ignored.
    if (t.size() < 3 || t[1] != "=") continue;
    long long value = 0;
    auto [end, ec] = std::from_chars(t[2].data(), t[2].data() + t[2].size(), value);
    // Digits followed by other characters still count, so 64abc gives 64; no leading digits or a
    // value too big for long long drops the line.
    if (ec != std::errc()) continue;
    if (EqualsIgnoreCase(t[0], "WIDTH"))
      current->width = ClampToInt16(value);
    else if (EqualsIgnoreCase(t[0], "HEIGHT"))
      current->height = ClampToInt16(value);
    else if (EqualsIgnoreCase(t[0], "X") && !current->patches.empty())
      current->patches.back().x = ClampToInt16(value);
    else if (EqualsIgnoreCase(t[0], "Y") && !current->patches.empty())
      current->patches.back().y = ClampToInt16(value);
  }
  // No further TEXTURE line follows the last definition, so it is stored here.
  if (current) AddDefinedTexture(dir, std::move(*current));
}

std::unique_ptr<TEXTUREDIRECTORY> CreateTextureDirectory(std::span<const WAD* const> wads) {
  auto dir = std::make_unique<TEXTUREDIRECTORY>();
  static const uint8_t kTextureWord[] = {'T', 'E', 'X', 'T', 'U', 'R', 'E'};
  for (const WAD* wad : wads) {
    if (!wad) continue;
    dir->wads.push_back(wad);

    int32_t txStart = GetLumpIndex(wad, 0, -1, "TX_START");
    int32_t txEnd = txStart < 0 ? -1 : GetLumpIndex(wad, txStart + 1, -1, "TX_END");
    // With either marker missing txEnd is negative and no lump is read.
    for (int32_t i = txStart + 1; txEnd >= 0 && i < txEnd; ++i) {
      auto data = ReadLump(wad, i);
      if (!data) continue;
      // A lump holding this word anywhere is taken as a text definition; the others are taken as
      // pictures.
      if (BufferSearch(data->data(), kTextureWord, data->size(), sizeof kTextureWord)) {
        ProcessTextureSOC(*dir, std::string_view(reinterpret_cast<const char*>(data->data()), data->size()));
        continue;
      }
      if (data->size() < kPictureHeaderSize) continue;  // not a picture at all
      std::string name = GetLumpNameString(wad, i);
      const uint8_t* p = data->data();
      // The picture becomes a texture of its own size with itself as the only patch. The sides are
      // not checked until the texture is loaded or measured.
      AddDefinedTexture(*dir,
                        EXTRATEXTURE{name, SLE16(p), SLE16(p + 2), {{SLE16(p + 4), SLE16(p + 6), name}}});
    }

    for (auto [lumpName, slot] : {std::pair{"PNAMES", &dir->pnames}, std::pair{"TEXTURE1", &dir->texture1},
                                  std::pair{"TEXTURE2", &dir->texture2}}) {
      if (*slot) continue;
      int32_t i = FindWithData(wad, lumpName);
      // If the read gives nothing the slot stays empty, and a later wad can still fill it.
      if (i >= 0) *slot = ReadLump(wad, i);
    }

    AddAllTextureNamesToList(dir->flatNames, wad, TEXTURE_FLAT);
  }

  // Wall names come from the tables kept above, so a table hidden by an earlier wad adds none.
  for (const auto* lump : {&dir->texture1, &dir->texture2})
    if (*lump)
      ForEachTextureEntry(**lump, [&](const TextureEntry& e) {
        AddTextureNameToList(e.name, dir->textureNames);
        return true;
      });
  SortTextureNameList(dir->flatNames);
  SortTextureNameList(dir->textureNames);
  return dir;
}

TexturePtr LoadTextureA(const TEXTUREDIRECTORY& dir, std::string_view name, int kind,
                        std::span<const uint32_t, 256> palette) {
  // A name that is too long or holds a zero byte is refused instead of cut, so it cannot find the
  // resource of a shorter name.
  if (name.empty() || name.size() > 8 || name.find('\0') != std::string_view::npos) return nullptr;
  switch (kind) {
    case TEXTURE_WALL:
      return LoadWallTexture(dir, name, palette);
    case TEXTURE_FLAT:
      return LoadFlat(dir, name, palette);
    case TEXTURE_PICTURE:
      return LoadPicture(dir, name, palette);
    default:
      return nullptr;
  }
}

TexturePtr LoadTextureW(const TEXTUREDIRECTORY& dir, std::u16string_view name, int kind,
                        std::span<const uint32_t, 256> palette) {
  // This counts UTF-16 units; LoadTextureA checks the length again in bytes after the conversion.
  if (name.size() > 8) return nullptr;
  return LoadTextureA(dir, U16ToAnsi(name), kind, palette);
}

std::optional<TEXDIMENSIONS> GetWallTextureSizeA(const TEXTUREDIRECTORY& dir, std::string_view name) {
  if (name.empty() || name.size() > 8 || name.find('\0') != std::string_view::npos) return std::nullopt;
  auto extra = dir.extraTextures.find(std::string(name));
  if (extra != dir.extraTextures.end() && extra->second.width > 0 && extra->second.height > 0) {
    if (!ValidSide(extra->second.width) || !ValidSide(extra->second.height)) return std::nullopt;
    return TEXDIMENSIONS{extra->second.width, extra->second.height};
  }
  for (const auto* lump : {&dir.texture1, &dir.texture2}) {
    if (!*lump) continue;
    std::optional<TEXDIMENSIONS> size;
    // Kept apart from size so that an entry with a bad side ends the search with no size, as in
    // LoadWallTexture, and does not fall through to TEXTURE2.
    bool found = false;
    ForEachTextureEntry(**lump, [&](const TextureEntry& e) {
      if (e.name != name) return true;
      found = true;
      if (ValidSide(e.width) && ValidSide(e.height)) size = TEXDIMENSIONS{e.width, e.height};
      return false;
    });
    if (found) return size;
  }
  return std::nullopt;
}

TexturePtr MakeSolidTexture(uint32_t colour) {
  TexturePtr t = NewTexture(64, 64);
  // Pure red, 0x000000FF as a COLORREF, becomes 0xFFFF0000. The mask from NewTexture is already
  // all opaque.
  uint32_t pixel = 0xFF000000u | RGBQUADToCOLORREF(colour);  // COLORREF 0x00BBGGRR to 0xRRGGBB
  std::fill(t->pixels.begin(), t->pixels.end(), pixel);
  return t;
}

std::optional<std::array<uint32_t, 256>> LoadPaletteFromWad(const WAD* wad) {
  int32_t i = GetLumpIndex(wad, 0, -1, "PLAYPAL");
  if (i < 0) return std::nullopt;
  uint8_t bytes[kPaletteBytes];
  // Only the first 768 bytes are asked for, so palettes stored after the first are ignored.
  if (GetLump(wad, i, bytes, sizeof bytes) != static_cast<int64_t>(sizeof bytes)) return std::nullopt;
  std::array<uint32_t, 256> palette;
  // The bytes 255, 128, 0 become 0xFF8000.
  for (size_t c = 0; c < 256; ++c)
    palette[c] = (uint32_t{bytes[3 * c]} << 16) | (uint32_t{bytes[3 * c + 1]} << 8) | bytes[3 * c + 2];
  return palette;
}

bool DoomPictureToDIB(uint8_t* pixels, uint8_t* drawn, const uint8_t* picture, size_t length, int32_t width,
                      int32_t height, int32_t x, int32_t y) {
  if (!pixels || !picture || length < kPictureHeaderSize || width <= 0 || height <= 0) return false;
  int32_t columns = SLE16(picture), rows = SLE16(picture + 2);
  if (!ValidSide(columns) || !ValidSide(rows)) return false;
  // The table has one 4-byte offset per column, so 64 columns need 8 + 256 = 264 bytes.
  if (kPictureHeaderSize + 4 * static_cast<uint64_t>(columns) > length) return false;
  // All the offsets are checked before any column is drawn, which is why a false result leaves the
  // image untouched.
  for (int32_t c = 0; c < columns; ++c)
    if (ReadLE32(picture + kPictureHeaderSize + 4 * c) >= length) return false;

  for (int32_t c = 0; c < columns; ++c) {
    int64_t dx = int64_t{x} + c;
    if (dx < 0 || dx >= width) continue;
    size_t pos = ReadLE32(picture + kPictureHeaderSize + 4 * c);
    // A column is a run of posts ended by 0xFF. A post at 20 with count 5 has its pixels at 23 to
    // 27 and the next post at 29. Each round moves pos on by at least 4, so damaged data cannot
    // loop forever.
    while (pos < length && picture[pos] != 0xFF) {
      if (pos + 1 >= length) break;
      int64_t top = picture[pos];
      size_t count = picture[pos + 1];
      size_t first = pos + 3;  // one unused byte before the pixels
      // With length 100, first 98 and count 10, two pixels are drawn; pos then becomes 109 and
      // ends the column.
      size_t available = first >= length ? 0 : std::min(count, length - first);
      for (size_t k = 0; k < available; ++k) {
        int64_t dy = int64_t{y} + top + static_cast<int64_t>(k);
        // Skips instead of stopping, because rows above the image can be followed by visible ones.
        if (dy < 0 || dy >= height) continue;
        size_t at = static_cast<size_t>(dy) * static_cast<size_t>(width) + static_cast<size_t>(dx);
        pixels[at] = picture[first + k];
        if (drawn) drawn[at] = 1;
      }
      pos = first + count + 1;  // and one unused byte after them
    }
  }
  return true;
}

namespace {

void EraseEntry(TEXCACHE& cache, std::list<TEXCACHE::Entry>::iterator it) {
  // The entry goes last: its texture is needed for the byte count and its name for the index. A
  // null texture counts nothing.
  if (it->texture) cache.bytes -= TextureBytes(*it->texture);
  cache.index.erase(it->name);
  cache.entries.erase(it);
}

// Drops the least recently used entries while over the limit, keeping the front one.
void Trim(TEXCACHE& cache) {
  // With a limit of 20000 and two 64 x 64 textures the count is 33792; dropping the older leaves
  // 16896. A front texture larger than the limit stays, so the one just added is never freed here.
  while (cache.bytes > cache.byteLimit && cache.entries.size() > 1)
    EraseEntry(cache, std::prev(cache.entries.end()));
}

}  // namespace

void AddToTextureCache(TEXCACHE& cache, std::u16string_view name, TexturePtr texture) {
  std::string key(CutName(U16ToAnsi(name)));
  // Removing the old entry first keeps one index entry per name and takes its bytes off the count;
  // pointers to its texture end here.
  if (auto found = cache.index.find(key); found != cache.index.end()) EraseEntry(cache, found->second);
  // Counted before the move below, which leaves texture empty.
  if (texture) cache.bytes += TextureBytes(*texture);
  cache.entries.push_front({key, std::move(texture)});
  // List iterators survive insertions and removals of other entries, so the map can hold them.
  cache.index.emplace(std::move(key), cache.entries.begin());
  Trim(cache);
}

TEXTURE* GetTextureFromCache(TEXCACHE& cache, std::u16string_view name) {
  auto found = cache.index.find(std::string(CutName(U16ToAnsi(name))));
  if (found == cache.index.end()) return nullptr;
  cache.entries.splice(cache.entries.begin(), cache.entries, found->second);  // iterators stay valid
  // An entry stored with a null texture is moved to the front too, but its result looks the same
  // as a miss.
  return cache.entries.front().texture.get();
}

void SetTextureCacheLimit(TEXCACHE& cache, size_t bytes) {
  cache.byteLimit = bytes;
  Trim(cache);
}

void PurgeTextureCache(TEXCACHE& cache) {
  cache.entries.clear();
  cache.index.clear();
  // The limit is kept; only the contents and their count are reset.
  cache.bytes = 0;
}

void StretchTextureToDC(const TEXTURE* texture, PREVIEWDC& dc, int32_t width, int32_t height, int mode) {
  // A target whose pixel vector is smaller than its stated size is left untouched, since put
  // checks coordinates and not the vector.
  if (dc.width <= 0 || dc.height <= 0 || dc.pixels.size() < static_cast<size_t>(dc.width) * dc.height) return;
  auto put = [&](int64_t px, int64_t py, uint32_t value) {
    if (px >= 0 && py >= 0 && px < dc.width && py < dc.height) dc.pixels[py * dc.width + px] = value;
  };
  uint32_t background = mode == PREVIEW_MASK ? kPreviewWhite : kPreviewLightGrey;
  for (int64_t py = 0; py < height; ++py)
    for (int64_t px = 0; px < width; ++px) put(px, py, background);
  if (!texture || texture->width == 0 || texture->height == 0 || width <= 0 || height <= 0) return;

  int64_t tw = texture->width, th = texture->height, dw = tw, dh = th;
  if (tw > width || th > height) {
    // Cross-multiplying compares the proportions without fractions. For 256 x 128 in a 64 x 64
    // box, 16384 >= 8192, so the width becomes 64 and the height 128 * 64 / 256 = 32.
    if (tw * height >= th * width) {  // wider than the box: touch its left and right
      dw = width;
      // A very flat texture would round to no rows: 4096 x 4 in a 64 x 64 box gives 4 * 64 / 4096
      // = 0, raised to 1.
      dh = std::max<int64_t>(1, th * width / tw);
    } else {
      dh = height;
      dw = std::max<int64_t>(1, tw * height / th);
    }
  }
  // The 64 x 32 result in a 64 x 64 box starts at row 16.
  int64_t ox = (width - dw) / 2, oy = (height - dh) / 2;
  for (int64_t py = 0; py < dh; ++py)
    for (int64_t px = 0; px < dw; ++px) {
      // Takes the nearest source pixel at or before the position: column 63 of 64 reads column 252
      // of 256. px < dw keeps sx below tw, and at full size the two are equal.
      int32_t sx = static_cast<int32_t>(px * tw / dw), sy = static_cast<int32_t>(py * th / dh);
      bool transparent = TextureIsTransparent(*texture, sx, sy);
      // Transparent pixels are stored as 0, so forcing the opacity shows them black in the plain
      // colour mode.
      uint32_t colour = 0xFF000000u | texture->pixels[static_cast<size_t>(sy) * tw + sx];
      if (mode == PREVIEW_MASK)
        put(ox + px, oy + py, transparent ? kPreviewWhite : kPreviewBlack);
      else if (mode == PREVIEW_OPAQUE_COLOURS) {
        if (!transparent) put(ox + px, oy + py, colour);
      } else
        put(ox + px, oy + py, colour);
    }
}

// Only neighbours are compared, so an unsorted list would keep duplicates that lie apart.
void SetTexEnumList(TEXENUM& enumerator, const TEXTURENAMELIST& sortedList) {
  enumerator.strings.clear();
  for (const std::u16string& name : sortedList.names)
    if (enumerator.strings.empty() || enumerator.strings.back() != name) enumerator.strings.push_back(name);
}

}  // namespace tessaly
