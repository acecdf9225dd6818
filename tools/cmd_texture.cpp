// tessaly-tool texture: decodes one wall texture, flat or picture the way the editor
// shows it and writes it as a PNG with its transparency.
#include <png.h>

#include <cstdio>
#include <vector>

#include "commands.h"
#include "foundation/safefile.h"
#include "render/texture.h"
#include "wad/wad.h"

namespace tessaly::tool {

// Finds one image by name in a list of wads, decodes it with a palette and writes it as a PNG. The
// wads stay open in one vector while a parallel list of plain pointers gives the search order for
// both palette and texture. The decoded pixels are repacked from 32-bit values into RGBA bytes,
// encoded by libpng into memory, and only a complete result goes to the file. An empty buffer
// marks an encoding failure.
const COMMAND kTextureCommand = {
    "texture", "[--flat | --picture] WAD... NAME OUT.png",
    "Decodes the wall texture NAME (a flat with --flat, a picture lump such as a sprite\n"
    "with --picture) from the wads, searched in the order given as the editor searches its\n"
    "resource wad, the map's wad and the IWAD, with the palette of the first wad that has a\n"
    "PLAYPAL, and writes it to OUT.png; pixels the texture leaves undrawn are transparent.\n"
    "Wall textures and pictures are as wide as the editor makes them: rounded up to a\n"
    "multiple of 4.",
    RunTextureCommand};

namespace {

// libpng calls this for each piece of output; the pointer given to png_set_write_fn comes back
// through png_get_io_ptr.
void AppendToVector(png_structp png, png_bytep data, png_size_t length) {
  auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
  out->insert(out->end(), data, data + length);
}

// The output is a vector in memory, so there is nothing to flush.
void NoFlush(png_structp) {}

// The texture as an 8-bit RGBA PNG, or empty when libpng fails.
std::vector<uint8_t> EncodePng(const TEXTURE& texture) {
  std::vector<uint8_t> out;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  if (!png) return out;
  png_infop info = png_create_info_struct(png);
  // The cast comes first so that the whole product is computed in size_t.
  std::vector<uint8_t> rows(static_cast<size_t>(texture.width) * texture.height * 4);
  std::vector<png_bytep> rowPointers(texture.height);
  for (size_t i = 0; i < texture.pixels.size(); ++i) {
    // A pixel holds alpha in its top byte, then red, green and blue, while PNG wants red first and
    // alpha last. 0x80FF4020 becomes the bytes FF 40 20 80.
    uint32_t p = texture.pixels[i];
    rows[4 * i] = static_cast<uint8_t>(p >> 16);
    rows[4 * i + 1] = static_cast<uint8_t>(p >> 8);
    rows[4 * i + 2] = static_cast<uint8_t>(p);
    rows[4 * i + 3] = static_cast<uint8_t>(p >> 24);
  }
  // The pointers lead into rows, which must be neither resized nor destroyed before png_write_png
  // is done.
  for (size_t y = 0; y < texture.height; ++y) rowPointers[y] = rows.data() + y * texture.width * 4;
  // libpng reports failure by longjmp; nothing here owns anything that needs unwinding.
  if (!info || setjmp(png_jmpbuf(png))) {
    // Reached when the info structure could not be created or when a later libpng call jumps back
    // here. The info pointer is passed on only if it exists.
    png_destroy_write_struct(&png, info ? &info : nullptr);
    return {};
  }
  png_set_write_fn(png, &out, AppendToVector, NoFlush);
  png_set_IHDR(png, info, texture.width, texture.height, 8, PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  // Header and rows must both be set before png_write_png, which takes the image from the info
  // structure.
  png_set_rows(png, info, rowPointers.data());
  png_write_png(png, info, PNG_TRANSFORM_IDENTITY, nullptr);
  png_destroy_write_struct(&png, &info);
  return out;
}

}  // namespace

int RunTextureCommand(const std::vector<std::string>& args) {
  // Wall textures are the default; if both options are given, the later one decides.
  int kind = TEXTURE_WALL;
  std::vector<std::string> words;
  for (const std::string& a : args) {
    if (a == "--flat")
      kind = TEXTURE_FLAT;
    else if (a == "--picture")
      kind = TEXTURE_PICTURE;
    else if (a.size() > 1 && a[0] == '-' && a[1] == '-')
      return UsageError("texture: unknown option '" + a + "'");
    else
      words.push_back(a);
  }
  if (words.size() < 3) return UsageError("texture: needs at least one WAD, a NAME and OUT.png");
  // The last two words are NAME and OUT.png, and those before them are wads, so at least three are
  // needed.
  const std::string& name = words[words.size() - 2];
  const std::filesystem::path out = words.back();
  // Lump names in a wad have at most 8 characters, so a longer name could not match.
  if (name.empty() || name.size() > 8) return UsageError("texture: NAME must have 1 to 8 characters");

  std::vector<WadPtr> wads;
  std::vector<const WAD*> list;
  // Written as i + 2 to leave out the last two words: with four words, i takes 0 and 1.
  for (size_t i = 0; i + 2 < words.size(); ++i) {
    WadPtr wad = OpenWadOrReport(words[i]);
    if (!wad) return kExitBadInput;
    // The plain pointer is taken before the move, which leaves wad empty. The wads vector keeps
    // the objects alive for as long as list and the directory use them.
    list.push_back(wad.get());
    wads.push_back(std::move(wad));
  }

  std::optional<std::array<uint32_t, 256>> palette;
  // Stops at the first wad that yields a palette, so the order of the arguments decides and later
  // palettes are not looked at.
  for (const WAD* wad : list)
    if ((palette = LoadPaletteFromWad(wad))) break;
  if (!palette) {
    ReportError(words.front(), "no wad given has a PLAYPAL of 768 bytes or more");
    return kExitBadInput;
  }

  auto directory = CreateTextureDirectory(list);
  TexturePtr texture = LoadTextureA(*directory, name, kind, *palette);
  if (!texture) {
    // Indexed by kind, so the order must follow the values of TEXTURE_WALL, TEXTURE_FLAT and
    // TEXTURE_PICTURE.
    static const char* const kKinds[] = {"wall texture", "flat", "picture"};
    ReportError(words.front(),
                std::string("no ") + kKinds[kind] + " named " + name + " in these wads, or it is damaged");
    return kExitBadInput;
  }
  std::vector<uint8_t> png = EncodePng(*texture);
  if (png.empty() || WriteWholeFileAtomically(out, png.data(), png.size()) != 0) {
    ReportError(out, "cannot write the PNG file");
    return kExitBadInput;
  }
  std::printf("%s: %u x %u\n", name.c_str(), texture->width, texture->height);
  return kExitOk;
}

}  // namespace tessaly::tool
