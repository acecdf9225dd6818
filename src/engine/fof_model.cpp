/*
 * Translates between the way a map stores FOFs, in linedefs, sidedefs and sectors, and the
 * editable FOFINFO records. Reading starts with GetFOFConfig, whose result goes to
 * AddFOFsToListByTag; that runs GetFOFProperties on the linedefs with the tag and appends a copy
 * of each record filled. The texture-slot readers fall back to a neutral value, while the writers
 * refuse a missing side and bump the map's revision after a change. No state is kept between
 * calls, but a FOFCONFIG points into the game configuration and must not outlive it.
 */
#include "engine/fof_model.h"

#include <algorithm>
#include <cstring>

#include "engine/editing.h"
#include "foundation/text.h"

namespace tessaly {

namespace {

constexpr char kHexDigits[] = "0123456789ABCDEF";

// The -1 for other characters serves two policies: GetCustomFOFFlags stops there and keeps the
// digits so far, GetColourmapFromString rejects the whole text.
int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// The characters of an 8-byte name up to its first zero byte.
std::string_view NameView(const char (&name)[8]) { return std::string_view(name, strnlen(name, 8)); }

// The field is cleared first because readers stop at the first zero byte: "1F" written over
// "ABCDEF" would otherwise read as "1FCDEF". Longer text is cut at 8 characters.
void SetName(char (&field)[8], std::string_view text) {
  std::memset(field, 0, 8);
  std::memcpy(field, text.data(), std::min<size_t>(text.size(), 8));
}

// A full 8-byte name has no terminator, so the ninth byte supplies it.
void CopyName9(char (&to)[9], const char (&from)[8]) {
  std::memcpy(to, from, 8);
  to[8] = 0;
}

void CopyText9(char (&to)[9], std::string_view text) {
  std::memset(to, 0, 9);
  std::memcpy(to, text.data(), std::min<size_t>(text.size(), 8));
}

bool LinedefInMap(const MAP& map, int32_t linedef) { return linedef >= 0 && linedef < map.iLinedefs; }

// Null covers both a bad linedef index and a missing sidedef, so callers need one test. The
// sidedef's sector is not checked here.
const SIDEDEF* FrontSidedef(const MAP& map, int32_t linedef) {
  if (!LinedefInMap(map, linedef) || !SidedefExists(map, map.linedefs[linedef].s1)) return nullptr;
  return &map.sidedefs[map.linedefs[linedef].s1];
}

const SIDEDEF* BackSidedef(const MAP& map, int32_t linedef) {
  if (!LinedefInMap(map, linedef) || !SidedefExists(map, map.linedefs[linedef].s2)) return nullptr;
  return &map.sidedefs[map.linedefs[linedef].s2];
}

// A name that shows no texture: "-", or nothing at all.
bool IsNoTexture(const char (&name)[8]) {
  const std::string_view n = NameView(name);
  return n.empty() || n == "-";
}

// The colour and alpha of a colourmap text "#RRGGBBa" inside its 8 bytes.
void ReadColourmap(const char (&name)[8], uint32_t& colour, uint32_t& alpha) {
  const std::string_view text = NameView(name);
  // Seven characters are enough for the colour, but the alpha needs the eighth. "#FF0000Z" gives
  // colour 0x0000FF and alpha 25; "#FF0000" gives the same colour with alpha 0.
  colour = (text.size() >= 7 && text[0] == '#') ? GetColourmapFromString(text.substr(1, 6)) : 0xFFFFFF;
  alpha = text.size() >= 8 ? ColourmapAlphaFromCharacter(text[7]) : 0;
}

}  // namespace

FOFINFO& AddNodeToFOFList(FOFLIST& list) { return list.emplace_back(); }

// Compares addresses, not contents, so of two identical FOFs the right one goes. The node is not
// dereferenced; after true it dangles.
bool RemoveNodeFromFOFList(FOFLIST& list, const FOFINFO* node) {
  for (auto it = list.begin(); it != list.end(); ++it)
    if (&*it == node) {
      list.erase(it);
      return true;
    }
  return false;
}

FOFFLAGVALUES GetSpecialFOFFlagValues(const CONFIG* flags) {
  FOFFLAGVALUES values;
  auto read = [&](std::u16string_view name, uint32_t mark, uint32_t& value) {
    const CONFIG* entry = ConfigGetSubsection(flags, name);
    // A flag without a value keeps its mark clear, which tells "not configured" apart from a
    // configured 0.
    if (!entry || !ConfigNodeExists(entry, u"value")) return;
    values.marks |= mark;
    value = static_cast<uint32_t>(ConfigGetInteger(entry, u"value"));
  };
  read(u"FF_EXISTS", FFV_EXISTS_KNOWN, values.exists);
  read(u"FF_TRANSLUCENT", FFV_TRANSLUCENT_KNOWN, values.translucent);
  return values;
}

bool FOFFlagsTranslucent(const FOFFLAGVALUES& values, uint32_t flags) {
  // One shared bit is enough: a configured value of 6 matches flags of 2.
  return (values.marks & FFV_TRANSLUCENT_KNOWN) && (flags & values.translucent) != 0;
}

FOFCONFIG GetFOFConfig(const CONFIG* gameConfig) {
  FOFCONFIG config;
  config.fofs = ConfigGetSubsection(gameConfig, u"fofs");
  // With "specials" left null, GetFOFProperties finds no FOF on any linedef.
  if (!config.fofs) return config;
  config.specials = ConfigGetSubsection(config.fofs, u"specials");
  config.flagValues = GetSpecialFOFFlagValues(ConfigGetSubsection(config.fofs, u"flags"));
  if (ConfigNodeExists(config.fofs, u"colourmap")) {
    const int32_t special = ConfigGetInteger(config.fofs, u"colourmap");
    // A number outside 16 bits leaves -1, which turns off the colourmap search in
    // GetFOFProperties.
    if (special >= 0 && special <= 0xFFFF) config.colourmapSpecial = special;
  }
  return config;
}

const CONFIG* GetFOFEffectConfig(const CONFIG* specials, int32_t special) {
  return specials ? ConfigGetSubsection(specials, IntToU16(special)) : nullptr;
}

uint32_t GetCustomFOFFlags(const MAP& map, int32_t linedef) {
  const SIDEDEF* back = BackSidedef(map, linedef);
  if (!back) return 0;
  uint32_t flags = 0;
  for (const char c : NameView(back->upper)) {
    const int v = HexValue(c);
    if (v < 0) break;
    // Eight digits of 4 bits fill the word exactly, so a full name cannot overflow it.
    flags = flags << 4 | static_cast<uint32_t>(v);
  }
  return flags;
}

bool SetCustomFOFFlags(MAP& map, int32_t linedef, uint32_t flags) {
  if (!BackSidedef(map, linedef)) return false;
  char text[8];
  int n = 0;
  do {
    // Digits come lowest first, so the buffer is filled from its end: 0x1F puts F at 7 and 1 at 6,
    // n becomes 2 and the name starts at text + 6. The loop body runs once even for 0, giving "0"
    // rather than an empty name.
    text[7 - n++] = kHexDigits[flags & 15];
    flags >>= 4;
  } while (flags && n < 8);
  SetName(map.sidedefs[map.linedefs[linedef].s2].upper,
          std::string_view(text + 8 - n, static_cast<size_t>(n)));
  BumpRevision(map);
  return true;
}

uint8_t GetTranslucentFOFAlpha(const MAP& map, int32_t linedef) {
  const SIDEDEF* front = FrontSidedef(map, linedef);
  if (!front) return kNoFOFAlpha;
  const std::string_view text = NameView(front->upper);
  if (text.empty() || text[0] != '#') return kNoFOFAlpha;
  uint32_t alpha = 0;
  size_t digits = 0;
  // Counting digits separates "#000", a real alpha of 0, from a bare "#", which gives kNoFOFAlpha.
  // The clamp applies at each step: "#999" goes 9, 99, 255.
  for (size_t i = 1; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i, ++digits)
    alpha = std::min<uint32_t>(alpha * 10 + static_cast<uint32_t>(text[i] - '0'), 255);
  return digits ? static_cast<uint8_t>(alpha) : kNoFOFAlpha;
}

bool SetTranslucentFOFAlpha(MAP& map, int32_t linedef, uint8_t alpha) {
  if (!FrontSidedef(map, linedef)) return false;
  // Padded to three digits, so 7 becomes "#007". The array has no terminator, hence the explicit
  // length below.
  const char text[4] = {'#', static_cast<char>('0' + alpha / 100), static_cast<char>('0' + alpha / 10 % 10),
                        static_cast<char>('0' + alpha % 10)};
  SetName(map.sidedefs[map.linedefs[linedef].s1].upper, std::string_view(text, 4));
  BumpRevision(map);
  return true;
}

std::string GenerateColourmapString(uint32_t colour) {
  const uint32_t rgb = ColourmapColourToCOLORREF(colour) & 0xFFFFFF;
  std::string text(6, '0');
  // The shift falls from 20 to 0, taking the highest digit first: pure red, 0x0000FF, is swapped
  // to 0xFF0000 and written "FF0000".
  for (int i = 0; i < 6; ++i) text[static_cast<size_t>(i)] = kHexDigits[(rgb >> (20 - 4 * i)) & 15];
  return text;
}

uint32_t GetColourmapFromString(std::string_view text) {
  if (text.size() != 6) return 0xFFFFFF;
  uint32_t rgb = 0;
  for (const char c : text) {
    const int v = HexValue(c);
    if (v < 0) return 0xFFFFFF;
    rgb = rgb << 4 | static_cast<uint32_t>(v);
  }
  return ColourmapColourToCOLORREF(rgb);
}

uint32_t ColourmapColourToCOLORREF(uint32_t value) {
  // 0x112233 becomes 0x332211; the second and highest bytes stay put, so applying it twice
  // restores the value.
  return (value & 0xFF00FF00u) | ((value & 0xFF) << 16) | ((value >> 16) & 0xFF);
}

uint32_t ColourmapAlphaFromCharacter(char c) {
  if (c >= '0' && c <= '9') return 26 + static_cast<uint32_t>(c - '0');
  // Unsigned, so that characters above 127 do not turn negative and pass for ones below "A"; they
  // end at 35. Lower case is not folded: "a" gives 32.
  const unsigned char u = static_cast<unsigned char>(c);
  if (u < 'A') return 0;
  return std::min<uint32_t>(u - 'A', 35);
}

char ColourmapCharacterFromAlpha(uint32_t alpha) {
  if (alpha > 35) return '0';
  // The inverse of ColourmapAlphaFromCharacter for 0 to 35: 25 gives "Z", 26 gives "0" and 35
  // gives "9".
  return alpha < 26 ? static_cast<char>('A' + alpha) : static_cast<char>('0' + (alpha - 26));
}

bool IsValidColourmap(const char (&name)[8]) {
  if (name[0] != '#') return false;
  // Reads the bytes directly without measuring the name: a zero byte is neither a hexadecimal
  // digit nor an accepted last character, so a short name fails by itself.
  for (int i = 1; i < 7; ++i)
    if (HexValue(name[i]) < 0) return false;
  const unsigned char last = static_cast<unsigned char>(name[7]);
  return (last >= '0' && last <= '9') || (last >= 'A' && last <= 'Z') || (last >= 'a' && last <= 'z');
}

bool GetFOFProperties(const MAP& map, int32_t linedef, const FOFCONFIG& config, FOFINFO* record) {
  if (!config.specials || !LinedefInMap(map, linedef)) return false;
  const LINEDEF& l = map.linedefs[linedef];
  const CONFIG* entry = GetFOFEffectConfig(config.specials, l.effect);
  if (!entry) return false;
  const bool custom = ConfigGetInteger(entry, u"custom") != 0;
  const SIDEDEF* front = FrontSidedef(map, linedef);
  if (!front || front->sector < 0 || front->sector >= map.iSectors) return false;
  if (custom && !BackSidedef(map, linedef)) return false;
  // All tests come before the first write, so a false answer leaves the caller's record as it was.
  if (!record) return true;

  const SECTOR& control = map.sectors[front->sector];
  FOFINFO& r = *record;
  // Clears marks and colourmap values left by an earlier linedef, since AddFOFsToListByTag reuses
  // one record.
  r = FOFINFO{};
  r.controlLinedef = linedef;
  r.controlSector = front->sector;
  r.flags =
      custom ? GetCustomFOFFlags(map, linedef) : static_cast<uint32_t>(ConfigGetInteger(entry, u"flags"));
  r.type = l.effect;
  r.bottomHeight = control.hfloor;
  r.topHeight = control.hceiling;
  r.brightness = control.brightness;
  CopyName9(r.topFlat, control.tceiling);
  CopyName9(r.bottomFlat, control.tfloor);
  CopyName9(r.sideTexture, front->middle);

  // An untagged control sector has no colourmap: tag 0 would pick up any linedef of
  // that special that nobody tagged.
  if (config.colourmapSpecial >= 0 && control.tag != 0) {
    // Do not stop at the first match: later ones overwrite it, and that decides which colourmap is
    // shown when several share the tag.
    for (int32_t i = 0; i < map.iLinedefs; ++i) {
      const LINEDEF& c = map.linedefs[i];
      if (c.effect != config.colourmapSpecial || c.tag != control.tag) continue;
      const SIDEDEF* cfront = FrontSidedef(map, i);
      if (!cfront) continue;
      r.marks |= FOFM_COLOURMAP;
      r.colourmapLinedef = i;
      ReadColourmap(cfront->upper, r.colourmapColour, r.colourmapAlpha);
    }
  }

  // The mark depends only on a texture being present, the alpha also on the flags: "#064" gives 64
  // on a translucent FOF, but 128 when the flags lack that bit or the configuration does not name
  // it.
  if (!IsNoTexture(front->upper)) {
    r.marks |= FOFM_TRANSLUCENT;
    r.alpha =
        FOFFlagsTranslucent(config.flagValues, r.flags) ? GetTranslucentFOFAlpha(map, linedef) : kNoFOFAlpha;
  }
  return true;
}

bool IsFOFLinedef(const MAP& map, int32_t linedef, const CONFIG* specials) {
  // Only "specials" is needed: without a record, GetFOFProperties returns before it looks at the
  // flag values or the colourmap special.
  FOFCONFIG config;
  config.specials = specials;
  return GetFOFProperties(map, linedef, config, nullptr);
}

int32_t AddFOFsToListByTag(const MAP& map, int32_t tag, FOFLIST& list, const FOFCONFIG& config) {
  int32_t added = 0;
  FOFINFO record;
  for (int32_t i = 0; i < map.iLinedefs; ++i) {
    // The list is not searched for existing entries, so a second call with the same tag appends
    // the same FOFs again.
    if (map.linedefs[i].tag != tag || !GetFOFProperties(map, i, config, &record)) continue;
    AddNodeToFOFList(list) = record;
    ++added;
  }
  return added;
}

// Touches just these four fields; marks, control indices, heights and names are left for the
// caller to set.
void GetDefaultFOFProperties(FOFINFO& record, const CONFIG* fofs) {
  const int32_t type = ConfigGetInteger(fofs, u"default");
  record.type = static_cast<uint16_t>(type);
  record.flags = static_cast<uint32_t>(
      ConfigGetInteger(GetFOFEffectConfig(ConfigGetSubsection(fofs, u"specials"), type), u"flags"));
  record.alpha = kNoFOFAlpha;
  record.colourmapLinedef = -1;
}

FOFINFO& AddNewDefaultFOFToList(FOFLIST& list, const CONFIG* gameConfig, const CONFIG* mapOptions,
                                int32_t floorHeight, int32_t brightness) {
  FOFINFO& r = AddNodeToFOFList(list);
  GetDefaultFOFProperties(r, ConfigGetSubsection(gameConfig, u"fofs"));
  r.marks = 0;
  r.controlLinedef = r.controlSector = -1;
  // Widened before adding, so a floor near the 32-bit limit cannot overflow. Near the 16-bit limit
  // both heights meet: floor 32700 gives 32767 for bottom and top.
  r.bottomHeight = ClampToInt16(static_cast<long long>(floorHeight) + 128);
  r.topHeight = ClampToInt16(static_cast<long long>(floorHeight) + 256);
  r.brightness = ClampToInt16(brightness);
  const CONFIG* textures = ConfigGetSubsection(mapOptions, u"defaulttexture");
  const CONFIG* sector = ConfigGetSubsection(mapOptions, u"defaultsector");
  CopyText9(r.sideTexture, ConfigGetStringValueA(textures, u"middle"));
  CopyText9(r.bottomFlat, ConfigGetStringValueA(sector, u"tfloor"));
  CopyText9(r.topFlat, ConfigGetStringValueA(sector, u"tceiling"));
  return r;
}

FOFSECTORSUMMARY SummariseSectorsForFOFs(const MAP& map, const SELECTION_LIST& sectors) {
  FOFSECTORSUMMARY summary;
  for (const int32_t i : sectors.items) {
    if (i < 0 || i >= map.iSectors) continue;
    const SECTOR& s = map.sectors[i];
    // The first existing sector seeds the figures. Starting from 0 instead would report 0 as the
    // highest of the floors -128 and -64. An index listed twice counts twice.
    if (summary.count++ == 0) {
      summary.highestFloor = s.hfloor;
      summary.lowestCeiling = s.hceiling;
      summary.highestBrightness = s.brightness;
      summary.tag = s.tag;
      summary.commonTag = true;
      continue;
    }
    summary.highestFloor = std::max(summary.highestFloor, s.hfloor);
    summary.lowestCeiling = std::min(summary.lowestCeiling, s.hceiling);
    summary.highestBrightness = std::max(summary.highestBrightness, s.brightness);
    if (s.tag != summary.tag) summary.commonTag = false;
  }
  return summary;
}

bool TagUsedOutsideSectors(const MAP& map, const SELECTION_LIST& sectors, int32_t tag) {
  // One flag per sector keeps this to a single pass over the list and one over the map, instead of
  // a list search for each sector.
  std::vector<uint8_t> listed(static_cast<size_t>(map.iSectors), 0);
  for (const int32_t i : sectors.items)
    if (i >= 0 && i < map.iSectors) listed[static_cast<size_t>(i)] = 1;
  for (int32_t i = 0; i < map.iSectors; ++i)
    if (!listed[static_cast<size_t>(i)] && map.sectors[i].tag == tag) return true;
  return false;
}

}  // namespace tessaly
