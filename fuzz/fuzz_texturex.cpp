// Any bytes as TEXTURE1, PNAMES, a patch and a TX_START text definition: building the
// directory and loading every texture it lists must end cleanly. The first four bytes
// give the lengths of the TEXTURE1 and PNAMES parts; the patch lump is the rest, stored
// under the first PNAMES name so that textures find it.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "render/texture.h"
#include "wad/wad.h"

namespace {

void Add(tessaly::WAD& wad, const std::string& name, const uint8_t* data, size_t size) {
  int32_t i = tessaly::CreateLump(&wad, name, -1);
  tessaly::SetLump(&wad, i, data, size);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace tessaly;
  if (size < 4) return 0;
  size_t texLength = std::min<size_t>(data[0] | (data[1] << 8), size - 4);
  size_t pnamesLength = std::min<size_t>(data[2] | (data[3] << 8), size - 4 - texLength);
  const uint8_t* tex = data + 4;
  const uint8_t* pnames = tex + texLength;
  const uint8_t* patch = pnames + pnamesLength;
  size_t patchLength = size - 4 - texLength - pnamesLength;

  WAD wad;
  Add(wad, "TEXTURE1", tex, texLength);
  Add(wad, "PNAMES", pnames, pnamesLength);
  std::string patchName = "PATCH";
  if (pnamesLength >= 12)
    patchName.assign(reinterpret_cast<const char*>(pnames + 4),
                     strnlen(reinterpret_cast<const char*>(pnames + 4), 8));
  if (!patchName.empty()) Add(wad, patchName, patch, patchLength);
  Add(wad, "TX_START", nullptr, 0);
  Add(wad, "DEFS", tex, texLength);  // read as text when it holds the word TEXTURE
  Add(wad, "TX_END", nullptr, 0);

  const WAD* wads[] = {&wad};
  auto directory = CreateTextureDirectory(wads);
  std::array<uint32_t, 256> palette{};
  size_t loaded = 0;
  for (const std::u16string& name : directory->textureNames.names) {
    if (++loaded > 32) break;
    TexturePtr t = LoadTextureW(*directory, name, TEXTURE_WALL, palette);
    if (t && (t->width > kMaxTextureSide || t->height > kMaxTextureSide)) __builtin_trap();
  }
  return 0;
}
