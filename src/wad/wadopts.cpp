/*
 * Finds, loads, completes and saves the options kept beside a wad. WadOptionsFilename derives the
 * file's name, and both loading and writing go through it, so they agree on the place. Defaults
 * are added just where a key is missing, both for the whole wad and in each map's section, so
 * values already stored survive repeated calls.
 */
#include "wad/wadopts.h"

#include <algorithm>

#include "foundation/paths.h"
#include "foundation/text.h"

namespace tessaly {

namespace fs = std::filesystem;

namespace {

constexpr char16_t kWadOptionsType[] = u"ZEPH Tessaly Wad Options";
constexpr size_t kMaxNameLength = 8;

// Tests for the key and not its value, so a stored 0 is kept.
void SetIntegerIfMissing(CONFIG* section, std::u16string_view key, int32_t value) {
  if (!ConfigNodeExists(section, key)) ConfigSetInteger(section, key, value);
}

// Copies an editor default name, cut to the 8 characters a map record holds.
void SetNameIfMissing(CONFIG* section, std::u16string_view key, const CONFIG* defaults) {
  if (ConfigNodeExists(section, key)) return;
  std::u16string name = ConfigGetStringValue(defaults, key);
  if (name.size() > kMaxNameLength) name.resize(kMaxNameLength);
  ConfigSetString(section, key, name);
}

}  // namespace

std::u16string WadOptionsFilename(std::u16string_view wadPath) {
  // Only "/" separates folders here; a backslash is an ordinary file-name character.
  size_t slash = wadPath.rfind(u'/');
  size_t dot = wadPath.rfind(u'.');
  // The dot must come after the last slash: in "maps.d/test" it belongs to the folder, so the
  // result is "maps.d/test.kvo". "test.wad" gives "test.kvo", and "test.kvo" gives "test.kvo.kvo".
  bool hasExtension = dot != std::u16string_view::npos && (slash == std::u16string_view::npos || dot > slash);
  if (hasExtension && !EqualsIgnoreAsciiCase(wadPath.substr(dot), u".kvo"))
    return std::u16string(wadPath.substr(0, dot)) + u".kvo";
  return std::u16string(wadPath) + u".kvo";
}

fs::path WadOptionsPath(const fs::path& wadPath) { return U16ToPath(WadOptionsFilename(PathToU16(wadPath))); }

// For "test.wad" the sizing call returns 9. A buffer of 5 receives "test" plus the terminator, and
// 5 is returned, so a result equal to the capacity may mean a cut name.
size_t LoadWadOptionsFilename(std::u16string_view wadPath, char16_t* buffer, size_t capacity) {
  std::u16string name = WadOptionsFilename(wadPath);
  if (!buffer) return name.size() + 1;
  if (capacity == 0) return 0;
  // Capacity 0 has already returned; otherwise the subtraction would wrap to a huge value.
  size_t n = std::min(name.size(), capacity - 1);
  std::copy_n(name.begin(), n, buffer);
  buffer[n] = u'\0';
  return n + 1;
}

ConfigPtr NewWadOptions() {
  ConfigPtr options = ConfigCreate();
  ConfigSetString(options.get(), u"type", kWadOptionsType);
  SetMissingWadOptions(options.get());
  return options;
}

ConfigPtr LoadWadOptions(const fs::path& wadPath) {
  ConfigPtr options = ConfigLoad(WadOptionsPath(wadPath));
  const CONFIG* type = ConfigFindEntry(options.get(), u"type");
  // The kind is tested before the text is compared. On a mismatch nothing loaded is kept, so
  // unrelated settings never mix with the defaults.
  if (!type || type->kind != ConfigKind::String || type->string != kWadOptionsType) return NewWadOptions();
  SetMissingWadOptions(options.get());
  return options;
}

void SetMissingWadOptions(CONFIG* options) {
  SetIntegerIfMissing(options, u"nodebuild", 2);
  SetIntegerIfMissing(options, u"buildblockmap", 1);
}

int WriteWadOptions(const fs::path& wadPath, const CONFIG* options) {
  return ConfigWrite(options, WadOptionsPath(wadPath));
}

void StoreMapCfgForWad(CONFIG* options, const CONFIG* gameConfig) {
  ConfigSetString(options, u"mapconfig", ConfigGetStringValue(gameConfig, u"id"));
}

// The returned section lies inside options, so it is usable only while options lives. Calling this
// for a map not yet listed changes options, even if the caller merely wants to read.
CONFIG* GetMapOptionsFromWadOpt(CONFIG* options, std::u16string_view mapLumpName, const CONFIG* editor) {
  if (!options) return nullptr;
  // Lump names come from the wad: named so that the options file always reads back.
  CONFIG* map = ConfigGetOrAddSubsection(options, ConfigNameFromText(mapLumpName));

  const CONFIG* editorTexture = ConfigGetSubsection(editor, u"defaulttexture");
  CONFIG* texture = ConfigGetOrAddSubsection(map, u"defaulttexture");
  // Each key is filled separately, so a map with just "upper" set keeps it and gains the other
  // two.
  for (const char16_t* key : {u"upper", u"middle", u"lower"}) SetNameIfMissing(texture, key, editorTexture);

  const CONFIG* editorSector = ConfigGetSubsection(editor, u"defaultsector");
  CONFIG* sector = ConfigGetOrAddSubsection(map, u"defaultsector");
  SetNameIfMissing(sector, u"tfloor", editorSector);
  SetNameIfMissing(sector, u"tceiling", editorSector);
  for (const char16_t* key : {u"hfloor", u"hceiling", u"brightness"})
    SetIntegerIfMissing(sector, key, ConfigGetInteger(editorSector, key));

  SetIntegerIfMissing(map, u"gametype", 6);
  return map;
}

}  // namespace tessaly
