// Any bytes as a Doom picture: drawing must stay inside the destination and inside the
// lump, and loading it as a picture lump must end cleanly. The first four bytes choose
// the destination's size and the drawing position.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "render/texture.h"
#include "wad/wad.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace tessaly;
  if (size < 4) return 0;
  int32_t width = 1 + data[0] % 96, height = 1 + data[1] % 96;
  int32_t x = static_cast<int8_t>(data[2]), y = static_cast<int8_t>(data[3]);
  const uint8_t* picture = data + 4;
  size_t length = size - 4;

  // Exactly sized buffers, so that ASan sees any write outside them.
  std::vector<uint8_t> pixels(static_cast<size_t>(width) * height, 0), drawn(pixels.size(), 0);
  std::vector<uint8_t> copy(picture, picture + length);
  bool ok = DoomPictureToDIB(pixels.data(), drawn.data(), copy.data(), copy.size(), width, height, x, y);
  for (size_t i = 0; i < pixels.size(); ++i)
    if (!ok && (pixels[i] != 0 || drawn[i] != 0)) __builtin_trap();  // a refused picture draws nothing

  WAD wad;
  int32_t lump = CreateLump(&wad, "PIC", -1);
  SetLump(&wad, lump, copy.data(), copy.size());
  const WAD* wads[] = {&wad};
  auto directory = CreateTextureDirectory(wads);
  std::array<uint32_t, 256> palette{};
  TexturePtr t = LoadTextureA(*directory, "PIC", TEXTURE_PICTURE, palette);
  if (t && (t->width % 4 != 0 || t->pixels.size() != size_t{t->width} * t->height)) __builtin_trap();
  return 0;
}
