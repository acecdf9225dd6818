/*
 * Reads a folder of game configuration files into one tree and answers lookups on it about thing
 * types, linedef effects and angles. SetMapConfigDirectory picks the folder; LoadMapConfigs then
 * parses each file, has PrepareMapConfig check and extend it, and moves the accepted tree into
 * g_lpcfgMapConfigs under its converted id. The lookups depend on what that preparation leaves
 * behind: decimal type names and complete keys. Configuration pointers handed out belong to the
 * global tree and die with the next LoadMapConfigs or UnloadMapConfigs.
 */
#include "config/mapconfig.h"

#include <algorithm>
#include <system_error>

#include "config/options.h"
#include "foundation/host.h"
#include "foundation/messages.h"
#include "foundation/paths.h"
#include "foundation/text.h"

namespace tessaly {

ConfigPtr g_lpcfgMapConfigs;
std::filesystem::path g_szMapOptDir;

namespace {

namespace fs = std::filesystem;

// The two derived names are reserved: IsValidMapConfig refuses a tree that already holds either,
// so the builders start from empty sections and a prepared tree can't be prepared twice.
constexpr char16_t kThingsSection[] = u"__things";
constexpr char16_t kFlatLinedefTypesSection[] = u"__ldtypesflat";
constexpr char16_t kConfigType[] = u"ZEPH Tessaly Game Configuration";

constexpr int32_t kGrey = kDefaultThingColour;
constexpr int32_t kDefaultZFactor = 16;

// Unlisted things and things whose type omits a key.
constexpr int kMsgUnknownEffect = 38;
constexpr int kMsgUnknownThing = 39;
constexpr int kMsgEast = 26;  // then 45-degree steps anticlockwise up to 33
constexpr int kMsgExecutableFilter = 328;

bool IsDirectory(const fs::path& path) {
  // The error_code form makes a missing or unreadable path read as "no directory" instead of
  // throwing.
  std::error_code ec;
  return fs::is_directory(path, ec);
}

// Cuts `text` to capacity - 1 units and terminates it; nothing for capacity 0.
void CopyToBuffer(std::u16string_view text, char16_t* buffer, size_t capacity) {
  if (!buffer || capacity == 0) return;
  // One unit is kept back for the terminator: with capacity 5, "12 - Imp" is stored as "12 -" and
  // a zero.
  const size_t n = std::min(text.size(), capacity - 1);
  std::copy_n(text.data(), n, buffer);
  buffer[n] = 0;
}

std::u16string Decimal(uint32_t value) { return IntToU16(value); }

// A type entry's name as the decimal number GetThingConfigInfo looks up, so that
// "007" and "7" meet; names that are no 16-bit number stay as written.
std::u16string CanonicalTypeName(const std::u16string& name) {
  const std::optional<long long> n = ParseInt(name);
  // The range is tested before the cast, which would otherwise wrap 65536 to 0 and file the entry
  // under another type's number.
  if (!n || *n < 0 || *n > 0xFFFF) return name;
  return Decimal(static_cast<uint32_t>(*n));
}

// Copies a plain value (not a subsection) under `name`.
void CopyValue(CONFIG* into, std::u16string_view name, const CONFIG& entry) {
  switch (entry.kind) {
    case ConfigKind::Integer:
      ConfigSetInteger(into, name, entry.integer);
      break;
    case ConfigKind::Float:
      ConfigSetFloat(into, name, entry.real);
      break;
    case ConfigKind::String:
      ConfigSetString(into, name, entry.string);
      break;
    case ConfigKind::Pointer:
      ConfigSetPointer(into, name, entry.pointer);
      break;
    case ConfigKind::Atom:
      ConfigSetAtom(into, name);
      break;
    case ConfigKind::Subsection:
      // An entry owns its subsection, so the target gets a duplicate and not a second owner of the
      // same tree.
      ConfigSetSubsection(into, name, ConfigDuplicate(entry.subsection.get()));
      break;
  }
}

// Fills the keys a thing type lacks from its category, then from the neutral values.
void CompleteThingType(CONFIG* type, const CONFIG* category, std::u16string_view categoryName,
                       const CONFIG* thingFlags) {
  struct IntegerKey {
    const char16_t* name;
    int32_t fallback;
  };
  static constexpr IntegerKey kIntegerKeys[] = {
      {u"arrow", 0}, {u"circle", 0},  {u"color", kGrey}, {u"error", 0},
      {u"hangs", 0}, {u"height", 64}, {u"width", 64},    {u"zfactor", kDefaultZFactor},
  };
  // The type's own key wins, then the category's, then the fallback. In a category that sets width
  // 32, a type with only a title ends up with width 32 and, if the category has no height, height
  // 64.
  for (const IntegerKey& key : kIntegerKeys) {
    // Presence decides, not the value: an explicit 0 in the type is kept and hides the category's
    // setting.
    if (ConfigNodeExists(type, key.name)) continue;
    if (const CONFIG* own = ConfigFindEntry(category, key.name))
      CopyValue(type, key.name, *own);
    else
      ConfigSetInteger(type, key.name, key.fallback);
  }
  // The z factor divides a thing's flags word later: a zero or negative one would
  // break every thing of the type, so it falls back to the usual 16.
  if (ConfigGetInteger(type, u"zfactor") <= 0) ConfigSetInteger(type, u"zfactor", kDefaultZFactor);

  // When neither type nor category has the text, it comes from the game's "thingflags" entry named
  // by flag, so "deaftext" takes the text of entry "8". A null flag, as for "sprite", gives an
  // empty string.
  struct StringKey {
    const char16_t* name;
    const char16_t* flag;  // the "thingflags" entry that names it, if any
  };
  static constexpr StringKey kStringKeys[] = {
      {u"deaftext", u"8"}, {u"multitext", u"16"}, {u"sprite", nullptr}};
  for (const StringKey& key : kStringKeys) {
    if (ConfigNodeExists(type, key.name)) continue;
    if (const CONFIG* own = ConfigFindEntry(category, key.name))
      CopyValue(type, key.name, *own);
    else
      ConfigSetString(type, key.name,
                      key.flag ? ConfigGetStringValue(thingFlags, key.flag) : std::u16string());
  }
  // Unlike the keys above, a missing title isn't inherited from the category; it becomes empty.
  if (!ConfigNodeExists(type, u"title")) ConfigSetString(type, u"title", u"");
  // Written without a check, so a "category" key in the file is overwritten and the value is the
  // name of the enclosing "thingtypes" entry.
  ConfigSetString(type, u"category", categoryName);
}

// Completes every type in place under "thingtypes" and then stores a duplicate in "__things", so
// both places hold the full keys. The flat copy lets a type be found by number without knowing its
// category.
void BuildThingsSection(CONFIG* config) {
  CONFIG* things = ConfigAddSubsection(config, kThingsSection);
  const CONFIG* thingFlags = ConfigGetSubsection(config, u"thingflags");
  for (CONFIG* category : ConfigEntries(ConfigGetSubsection(config, u"thingtypes"))) {
    if (category->kind != ConfigKind::Subsection) continue;
    CONFIG* values = ConfigGetSubsection(category->subsection.get(), u"values");
    for (CONFIG* entry : ConfigEntries(values)) {
      if (entry->kind == ConfigKind::String) {
        // A plain string is the type's title: it becomes a section holding it.
        ConfigPtr section = ConfigCreate();
        ConfigSetString(section.get(), u"title", entry->string);
        // The code below reads entry->subsection again, so it relies on this call turning the
        // existing node into a section and not putting a new node in its place.
        ConfigSetSubsection(values, entry->name, std::move(section));
      } else if (entry->kind != ConfigKind::Subsection) {
        // Numbers, atoms and other kinds describe no type and get no entry in "__things".
        continue;
      }
      CONFIG* type = entry->subsection.get();
      CompleteThingType(type, category->subsection.get(), category->name, thingFlags);
      ConfigSetSubsection(things, CanonicalTypeName(entry->name), ConfigDuplicate(type));
    }
  }
}

// Flattens the categories so that an effect's text is found by one lookup: effect "12" with text
// "Open" in the category titled "Door" becomes "12" = "Door: Open".
void BuildFlatLinedefTypes(CONFIG* config) {
  CONFIG* flat = ConfigAddSubsection(config, kFlatLinedefTypesSection);
  ConfigIterate(ConfigGetSubsection(config, u"linedeftypes"), [flat](CONFIG& category) {
    if (category.kind != ConfigKind::Subsection) return false;  // ends the building
    const CONFIG* section = category.subsection.get();
    const CONFIG* values = ConfigGetSubsection(section, u"values");
    // A category without a title or values is passed over, and returning true goes on with the
    // next one.
    if (!ConfigNodeExists(section, u"title") || !values) return true;
    const std::u16string title = ConfigGetStringValue(section, u"title");
    ConfigIterate(values, [&](CONFIG& effect) {
      if (effect.kind == ConfigKind::String)
        ConfigSetString(flat, effect.name, title + u": " + effect.string);
      return true;
    });
    return true;
  });
}

// Makes a page template safe as a format with exactly one number: every "%" is
// doubled except the first one directly followed by "d".
std::u16string UntaintWikiTemplate(std::u16string_view text) {
  std::u16string out;
  bool keptNumber = false;
  for (size_t i = 0; i < text.size(); ++i) {
    out.push_back(text[i]);
    if (text[i] != u'%') continue;
    // For "a%d%s%d" the first "%d" is kept and the rest doubled, giving "a%d%%s%%d". The bounds
    // test comes before the look ahead, so a "%" at the very end is doubled as well.
    if (!keptNumber && i + 1 < text.size() && text[i + 1] == u'd')
      keptNumber = true;
    else
      out.push_back(u'%');
  }
  return out;
}

// Not repeatable: a second run would double the signs that the first one added. PrepareMapConfig
// calls it only after the validity check, which a prepared tree fails.
void UntaintWiki(CONFIG* config) {
  CONFIG* wiki = ConfigGetSubsection(config, u"wiki");
  if (!wiki) return;
  for (const char16_t* key : {u"ldeffect", u"seceffect", u"thing"})
    ConfigSetString(wiki, key, UntaintWikiTemplate(ConfigGetStringValue(wiki, key)));
}

bool IsStringEntry(const CONFIG* section, std::u16string_view name) {
  const CONFIG* e = ConfigFindEntry(section, name);
  // The kind is tested too, so a number or a section under the name doesn't pass for text.
  return e && e->kind == ConfigKind::String;
}

// Only reads, so a refused tree stays as it was loaded. The four sections are required even if
// they are empty.
bool IsValidMapConfig(const CONFIG* config) {
  if (ConfigNodeExists(config, kThingsSection) || ConfigNodeExists(config, kFlatLinedefTypesSection))
    return false;
  for (const char16_t* key : {u"maplumpnames", u"sectortypes", u"linedeftypes", u"thingtypes"})
    if (!ConfigGetSubsection(config, key)) return false;
  if (!IsStringEntry(config, u"type") ||
      !EqualsIgnoreAsciiCase(ConfigGetStringValue(config, u"type"), kConfigType))
    return false;
  // Both texts are needed later: the id names the configuration in g_lpcfgMapConfigs, and "game"
  // is what AddMapConfigsToList shows.
  if (ConfigGetStringValue(config, u"game").empty() || ConfigGetStringValue(config, u"id").empty())
    return false;
  return ValidateFOFConfig(config);
}

// The "*.cfg" files of the folder in name order ("CFG" in any case, as they come
// from systems whose names ignore case).
std::vector<fs::path> ListConfigFiles(const fs::path& folder) {
  std::vector<fs::path> files;
  std::error_code ec;
  fs::directory_iterator it(folder, ec), end;
  // Opening and advancing report through ec instead of throwing. A folder that can't be opened
  // gives an empty list, and an error on the way ends the walk with the files found so far.
  for (; !ec && it != end; it.increment(ec)) {
    const fs::path& p = it->path();
    if (!EqualsIgnoreAsciiCase(Utf8ToU16(p.extension().string()), u".cfg")) continue;
    std::error_code typeError;
    if (!fs::is_regular_file(p, typeError)) continue;
    files.push_back(p);
  }
  // Directory iteration has no defined order. Sorting makes it predictable which of two files with
  // an equal id is read last and so wins.
  std::sort(files.begin(), files.end());
  return files;
}

}  // namespace

void SetMapConfigDirectory(const std::optional<fs::path>& directory) {
  if (directory && !directory->empty()) {
    g_szMapOptDir = AbsolutePath(*directory).lexically_normal();
    return;
  }
  // ProgramFolder returns an empty path on failure; without the test for it below, "conf/map"
  // would be looked up in the current directory. For a program in /usr/bin with no such folder
  // beside it, the result is /usr/share/tessaly/conf/map.
  const fs::path program = ProgramFolder();
  const fs::path beside = program / "conf" / "map";
  if (!program.empty() && IsDirectory(beside)) {
    g_szMapOptDir = beside;
    return;
  }
  // The installed layout: the program in <prefix>/bin, the data in <prefix>/share.
  g_szMapOptDir = (program / ".." / "share" / "tessaly" / "conf" / "map").lexically_normal();
}

void FreeMapConfigDirectoryName() { g_szMapOptDir.clear(); }

bool ValidateFOFConfig(const CONFIG* gameConfig) {
  if (!ConfigNodeExists(gameConfig, u"fofs")) return true;
  const CONFIG* fofs = ConfigGetSubsection(gameConfig, u"fofs");
  // A "fofs" entry that exists but is no section is an error, while a missing one was accepted
  // above.
  if (!fofs) return false;
  const CONFIG* specials = ConfigGetSubsection(fofs, u"specials");
  if (!ConfigGetSubsection(fofs, u"flags") || !specials) return false;
  // Presence is checked first because a missing integer reads as 0, which could match an entry
  // named "0" by accident.
  if (!ConfigNodeExists(fofs, u"default") || !ConfigNodeExists(fofs, u"defaultcustom")) return false;
  if (!ConfigFindEntry(specials, IntToU16(ConfigGetInteger(fofs, u"default")))) return false;
  const CONFIG* custom = ConfigGetSubsection(specials, IntToU16(ConfigGetInteger(fofs, u"defaultcustom")));
  return custom && ConfigGetInteger(custom, u"custom") != 0;
}

bool PrepareMapConfig(CONFIG* config) {
  // The check must come first: it keeps a refused tree unchanged, and it would fail once the
  // derived sections exist.
  if (!config || !IsValidMapConfig(config)) return false;
  UntaintWiki(config);
  BuildThingsSection(config);
  BuildFlatLinedefTypes(config);
  return true;
}

int LoadMapConfigs() {
  // "-c" may name the configurations' folder or a folder holding "conf/map/"; a
  // folder that does not exist leaves the current directory to be tried.
  fs::path folder = g_szMapOptDir;
  if (folder.empty() || !IsDirectory(folder)) {
    std::error_code ec;
    folder = fs::current_path(ec);
    if (ec) folder.clear();
  }
  if (IsDirectory(folder / "conf" / "map")) folder = folder / "conf" / "map";

  // The old tree is destroyed here, before any file is read, so earlier configuration pointers are
  // dead even when nothing loads. The new tree exists even if 0 is returned.
  g_lpcfgMapConfigs = ConfigCreate();
  int loaded = 0;
  if (folder.empty()) return 0;
  for (const fs::path& file : ListConfigFiles(folder)) {
    ConfigPtr config = ConfigLoad(file);
    if (!PrepareMapConfig(config.get())) continue;
    // The name is computed before config is moved away. Ids that differ only in replaced
    // characters meet: "a b" and "a_b" both become "a_b", so the later file wins while both are
    // counted.
    const std::u16string name = MapConfigIDToSubSecName(ConfigGetStringValue(config.get(), u"id"));
    ConfigSetSubsection(g_lpcfgMapConfigs.get(), name, std::move(config));
    ++loaded;
  }
  return loaded;
}

void UnloadMapConfigs() { g_lpcfgMapConfigs.reset(); }

std::u16string MapConfigIDToSubSecName(std::u16string_view id) { return ConfigNameFromText(id); }

CONFIG* GetMapConfigByID(std::u16string_view id) {
  // The id goes through the same conversion as at loading, so "my game" finds the section stored
  // as "my_game".
  return ConfigGetSubsection(g_lpcfgMapConfigs.get(), MapConfigIDToSubSecName(id));
}

CONFIG* GetDefaultMapConfig() {
  if (!g_lpcfgMapConfigs) return nullptr;
  // The root is a sentinel without an entry of its own; the entries hang below it. An empty tree
  // has neither child and gives null.
  const CONFIG* first =
      g_lpcfgMapConfigs->left ? g_lpcfgMapConfigs->left.get() : g_lpcfgMapConfigs->right.get();
  return first && first->kind == ConfigKind::Subsection ? first->subsection.get() : nullptr;
}

std::vector<std::pair<std::u16string, CONFIG*>> AddMapConfigsToList() {
  std::vector<std::pair<std::u16string, CONFIG*>> list;
  ConfigIterate(g_lpcfgMapConfigs.get(), [&list](CONFIG& entry) {
    if (entry.kind == ConfigKind::Subsection)
      list.emplace_back(ConfigGetStringValue(entry.subsection.get(), u"game"), entry.subsection.get());
    return true;
  });
  return list;
}

CONFIG* GetThingConfigInfo(const CONFIG* things, uint16_t type) {
  // Decimal writes no leading zeros, which is why CanonicalTypeName rewrites the names when
  // "__things" is built.
  return ConfigGetSubsection(things, Decimal(type));
}

std::u16string GetThingTypeDisplayText(uint16_t type, const CONFIG* things) {
  const CONFIG* info = GetThingConfigInfo(things, type);
  if (!info) return LoadStringFromTable(kMsgUnknownThing);
  return Decimal(type) + u" - " + ConfigGetStringValue(info, u"title");
}

void GetThingTypeDisplayText(uint16_t type, const CONFIG* things, char16_t* buffer, size_t capacity) {
  CopyToBuffer(GetThingTypeDisplayText(type, things), buffer, capacity);
}

std::u16string GetThingDirectionDisplayText(int angle) {
  // Sectors of 45 degrees centred on the compass points; everything outside
  // 23..337 (negative angles too) counts as East.
  const uint16_t shifted = static_cast<uint16_t>(angle - 23);
  int message = kMsgEast;
  // The 16-bit wrap leaves one comparison to do: angle 0 becomes 65513 and stays East. Angle 90
  // gives 67, and 67 / 45 = 1 selects message 28; 337 gives 314 and the last one, 33.
  if (shifted <= 314) message = kMsgEast + 1 + shifted / 45;
  return FormatMessage(u"%s (%d)", {LoadStringFromTable(message), IntToU16(angle)});
}

void GetThingDirectionDisplayText(int angle, char16_t* buffer, size_t capacity) {
  CopyToBuffer(GetThingDirectionDisplayText(angle), buffer, capacity);
}

std::u16string GetEffectDisplayText(uint16_t effect, const CONFIG* effects, bool nybbleMode) {
  auto part = [](uint32_t value, const CONFIG* section) {
    // The entry is looked up apart from its text, so a listed effect with an empty text isn't
    // reported as unknown.
    const CONFIG* e = ConfigFindEntry(section, Decimal(value));
    const std::u16string text =
        e ? ConfigGetStringValue(section, Decimal(value)) : LoadStringFromTable(kMsgUnknownEffect);
    return Decimal(value) + u" - " + text;
  };
  if (!nybbleMode) return part(effect, effects);
  static constexpr const char16_t* kParts[] = {u"nybble0", u"nybble1", u"nybble2", u"nybble3"};
  std::u16string out;
  for (int i = 0; i < 4; ++i) {
    // Part 0 is the lowest four bits. Effect 0x0305 yields 5 from "nybble0" and 3 from "nybble2";
    // the zero in part 1 is left out, while effect 0 still shows its part 0.
    const uint32_t value = (effect >> (4 * i)) & 0xF;
    if (i > 0 && value == 0) continue;
    if (i > 0) out += u"; ";
    out += part(value, ConfigGetSubsection(effects, kParts[i]));
  }
  return out;
}

void GetEffectDisplayText(uint16_t effect, const CONFIG* effects, char16_t* buffer, uint16_t capacity,
                          bool nybbleMode) {
  CopyToBuffer(GetEffectDisplayText(effect, effects, nybbleMode), buffer, capacity);
}

int32_t GetZFactor(const CONFIG* things, uint16_t type) {
  const CONFIG* info = GetThingConfigInfo(things, type);
  if (!info) return kDefaultZFactor;
  const int32_t factor = ConfigGetInteger(info, u"zfactor");
  // Tested here again because the section passed in need not have gone through CompleteThingType;
  // callers can divide by the result.
  return factor > 0 ? factor : kDefaultZFactor;
}

std::optional<fs::path> BrowseForBinary(const fs::path& initial) {
  FileDialogRequest request;
  request.filter = LoadFilterString(kMsgExecutableFilter);
  request.defaultExtension = u"exe";
  request.initialName = initial;
  request.mustExist = true;
  return HostOpenFile(request);
}

}  // namespace tessaly
