// Wall textures, flats and pictures from a list of wads: the texture directory that
// indexes them, the Doom picture decoder, wall textures composed from patches, decoded
// images with their transparency masks, the most-recently-used caches, sorted name
// lists with the prefix matcher, previews, and the name list behind auto-completion.
//
// Nothing here knows a window system: a TEXTURE is a plain 32-bit image that the user
// interface turns into whatever it draws with. It holds no GL name: a GL view keeps its
// own table from texture serial to texture object per context, and frees those with
// its context current. Every count, offset and size read from a lump is checked against
// that lump; a damaged resource gives no texture.
#pragma once

#include <array>
#include <bit>
#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace tessaly {

struct WAD;

static_assert(std::endian::native == std::endian::little,
              "pixels are stored as blue, green, red, opacity bytes");

// Largest width or height of a decoded texture or picture.
constexpr int32_t kMaxTextureSide = 4096;

// Kinds for LoadTextureA/W.
enum : int { TEXTURE_WALL = 0, TEXTURE_FLAT = 1, TEXTURE_PICTURE = 2 };

// A decoded image. Rows run top-down (row 0 is the top), each `width` pixels long.
// A pixel is 0xAARRGGBB, so its bytes in memory are blue, green, red, opacity:
// opacity 255 where something was drawn, 0 where not (those pixels are 0 altogether).
// `mask` holds one bit per pixel, 1 where transparent: rows of (width + 7) / 8 bytes,
// the leftmost pixel in the most significant bit.
// `serial` is the texture's identity for the views that upload it: unique among every
// texture made in the run, never reused after the texture is freed.
struct TEXTURE {
  uint16_t width = 0, height = 0;
  std::vector<uint32_t> pixels;
  std::vector<uint8_t> mask;
  uint64_t serial;
  TEXTURE();
  TEXTURE(const TEXTURE&) = delete;
  TEXTURE& operator=(const TEXTURE&) = delete;
};

using TexturePtr = std::unique_ptr<TEXTURE>;

// Frees the texture.
void DestroyTexture(TexturePtr texture);
// The bytes of the texture's pixels and mask.
size_t TextureBytes(const TEXTURE& texture);

// True where the texture's mask says transparent; false outside the image.
bool TextureIsTransparent(const TEXTURE& texture, int32_t x, int32_t y);

// A list of names of at most 8 characters.
struct TEXTURENAMELIST {
  std::vector<std::u16string> names;
};

// Appends the name (cut at its first zero byte, at most 8 bytes, converted from ANSI).
void AddTextureNameToList(std::string_view name, TEXTURENAMELIST& list);
// Ascending by UTF-16 code units, case-sensitive; duplicates stay.
void SortTextureNameList(TEXTURENAMELIST& list);
// Kind 0: every entry name of the wad's TEXTURE1 and TEXTURE2; kind 1: every lump name
// with data between its F_START and F_END. Appends; does not sort.
void AddAllTextureNamesToList(TEXTURENAMELIST& list, const WAD* wad, int kind);
// The first name in list order for which the shorter of the two is a prefix of the
// other (case-sensitive), or null.
const std::u16string* FindFirstTexNameMatch(std::u16string_view text, const TEXTURENAMELIST& list);

// A texture defined by the wads' TX_START lumps: a single picture, or a text definition.
struct EXTRATEXTUREPATCH {
  int16_t x = 0, y = 0;
  std::string name;  // at most 8 characters
};
struct EXTRATEXTURE {
  std::string name;  // at most 8 characters
  int32_t width = 0, height = 0;
  std::vector<EXTRATEXTUREPATCH> patches;
};

// Extra-texture names compare ignoring ASCII letter case, like the configuration
// sections that held them first.
struct ExtraTextureNameLess {
  bool operator()(const std::string& a, const std::string& b) const;
};

struct TEXTUREDIRECTORY {
  TEXTURENAMELIST flatNames;
  TEXTURENAMELIST textureNames;
  std::map<std::string, EXTRATEXTURE, ExtraTextureNameLess> extraTextures;
  // Each taken whole from the first wad of the list that has it with data.
  std::optional<std::vector<uint8_t>> texture1, texture2, pnames;
  std::vector<const WAD*> wads;  // searched in this order; not owned
};

// Indexes the wads, given in priority order (the first wad's PNAMES, TEXTURE1 and
// TEXTURE2 hide the later ones'). Null wads are skipped. Both name lists come sorted.
std::unique_ptr<TEXTUREDIRECTORY> CreateTextureDirectory(std::span<const WAD* const> wads);

// Reads a TX_START text definition lump into the directory: each TEXTURE it defines
// replaces an extra texture of the same name and is added to the texture-name list.
void ProcessTextureSOC(TEXTUREDIRECTORY& directory, std::string_view text);

// Decodes the named resource of the given kind with a palette of 0xRRGGBB colours.
// Null when it is missing, damaged or larger than kMaxTextureSide on a side.
TexturePtr LoadTextureA(const TEXTUREDIRECTORY& directory, std::string_view name, int kind,
                        std::span<const uint32_t, 256> palette);
TexturePtr LoadTextureW(const TEXTUREDIRECTORY& directory, std::u16string_view name, int kind,
                        std::span<const uint32_t, 256> palette);

// The declared size of a wall texture, found as LoadTextureA finds it (an extra
// texture, then TEXTURE1, then TEXTURE2) without reading a patch or decoding anything.
// The width is the one the texture repeats at, not rounded up. None where
// LoadTextureA(..., TEXTURE_WALL, ...) gives no texture for want of an entry or
// because a side is 0 or larger than kMaxTextureSide.
struct TEXDIMENSIONS {
  int32_t width = 0, height = 0;
};
std::optional<TEXDIMENSIONS> GetWallTextureSizeA(const TEXTUREDIRECTORY& directory, std::string_view name);

// A 64 x 64 texture of one colour (a COLORREF, 0x00BBGGRR), fully opaque.
TexturePtr MakeSolidTexture(uint32_t colour);

// The first 256 colours of the wad's PLAYPAL as 0xRRGGBB; none when it has no PLAYPAL
// of at least 768 bytes.
std::optional<std::array<uint32_t, 256>> LoadPaletteFromWad(const WAD* wad);

// Draws a Doom picture into a width x height image of palette indices (top-down rows)
// at x, y; `drawn` (optional, same layout) gets 1 for every pixel written. Columns and
// rows outside the image are cut. False, with nothing drawn, when the picture's header
// or column table is damaged or it is larger than kMaxTextureSide; posts that run past
// the end of the lump are cut there.
bool DoomPictureToDIB(uint8_t* pixels, uint8_t* drawn, const uint8_t* picture, size_t length, int32_t width,
                      int32_t height, int32_t x, int32_t y);

// The default bound of a texture cache: decoded pixels and masks of this many bytes.
constexpr size_t kDefaultTextureCacheBytes = size_t{256} << 20;

// The most-recently-used cache of decoded textures by 8-bit name, looked up in constant
// time and bounded: when the textures it holds pass `byteLimit`, the least recently
// used ones are destroyed (never the one just added). A pointer it gives out stays
// valid until the next AddToTextureCache, SetTextureCacheLimit or PurgeTextureCache.
struct TEXCACHE {
  struct Entry {
    std::string name;
    TexturePtr texture;
  };
  std::list<Entry> entries;                                           // most recent first
  std::unordered_map<std::string, std::list<Entry>::iterator> index;  // one per entry
  size_t byteLimit = kDefaultTextureCacheBytes;
  size_t bytes = 0;  // TextureBytes of the textures held
};

// Puts the pair at the front (replacing a texture cached under the same name); the cache
// owns the texture from now on. Then the least recently used textures go while the
// cache holds more than its limit.
void AddToTextureCache(TEXCACHE& cache, std::u16string_view name, TexturePtr texture);
// The texture whose name equals (case-sensitive) the name converted to 8 bits, moved to
// the front; null when not cached. The cache keeps owning it.
TEXTURE* GetTextureFromCache(TEXCACHE& cache, std::u16string_view name);
// Sets the bound and drops the least recently used textures until the cache is within it.
void SetTextureCacheLimit(TEXCACHE& cache, size_t bytes);
// Destroys every texture of the cache.
void PurgeTextureCache(TEXCACHE& cache);

// The target of previews: a top-down image of 0xAARRGGBB pixels.
struct PREVIEWDC {
  int32_t width = 0, height = 0;
  std::vector<uint32_t> pixels;
};
constexpr uint32_t kPreviewWhite = 0xFFFFFFFF, kPreviewLightGrey = 0xFFC0C0C0, kPreviewBlack = 0xFF000000;
// Preview modes.
enum : int { PREVIEW_COLOURS = 0, PREVIEW_MASK = 1, PREVIEW_OPAQUE_COLOURS = 2 };

// Fills the width x height box at the origin of `dc` (white for the mask mode, light
// grey otherwise), then draws the texture centred in it: at its size when it fits,
// otherwise scaled down with its proportions kept. Mode 0 draws the colours, mode 1
// the mask (transparent white, opaque black), mode 2 the colours where opaque. A null
// texture leaves the filled box. Everything outside `dc` is cut.
void StretchTextureToDC(const TEXTURE* texture, PREVIEWDC& dc, int32_t width, int32_t height, int mode);

// The names offered for auto-completion: a sorted list with consecutive duplicates
// dropped, which the user interface hands to its completer.
struct TEXENUM {
  std::vector<std::u16string> strings;
};
// Replaces the strings by the sorted list's names, consecutive duplicates dropped.
void SetTexEnumList(TEXENUM& enumerator, const TEXTURENAMELIST& sortedList);

}  // namespace tessaly
