/*
 * Keeps the user's settings in one tree, from reading the file at start to writing it at exit.
 * LoadMainConfigurationFile finds the folder, parses or creates the tree, fills in what is missing
 * and copies shortcuts and drawing options into live state; UnloadMainConfigurationFile copies
 * them back, saves and frees the tree. In between, the other functions work on a tree or section
 * passed to them, and most create missing sections on demand. The section pointers they return
 * belong to that tree.
 */
#include "config/options.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <system_error>
#include <vector>

#include "config/keyboard.h"
#include "config/mapconfig.h"
#include "config/wikiurl.h"
#include "foundation/host.h"
#include "foundation/messages.h"
#include "foundation/paths.h"
#include "foundation/text.h"

namespace tessaly {

namespace fs = std::filesystem;

// Null before a successful load and after unloading; UnloadMainConfigurationFile then does
// nothing, so a load that failed never writes a file.
ConfigPtr g_lpcfgMain;
// Set by loading once the folder is usable. Saving uses this stored path, so a later change of the
// environment doesn't move the file.
fs::path g_szOptDir;
// Live copy of four top-level keys. Unloading writes it over the tree, so a change made only to
// those keys in the tree is lost at exit.
RENDEROPTIONS g_rendopts;

namespace {

constexpr char16_t kConfigType[] = u"ZEPH Tessaly Configuration";
constexpr char kConfigFileName[] = "tessaly.cfg";
// Renaming replaces an existing file of this name, so only the latest unparsable file is kept.
constexpr char kBadFileName[] = "tessaly.cfg.bad";
constexpr int kMaxRecent = 10;

// Set when an unparsable file could not be moved aside: writing would destroy it.
bool s_bMustNotOverwrite = false;

struct IntDefault {
  const char16_t* key;
  int32_t value;
};

// Palette keys in the renderer's index order; "CLR_LINEDRAG" is stored with them.
constexpr IntDefault kPaletteDefaults[] = {
    {u"CLR_BACKGROUND", 0x000000},     {u"CLR_VERTEX", 0x0099FF},
    {u"CLR_VERTEXSELECTED", 0xFF3311}, {u"CLR_VERTEXHIGHLIGHT", 0xFF9900},
    {u"CLR_LINE", 0xFFFFFF},           {u"CLR_LINEDOUBLE", 0xAAAAAA},
    {u"CLR_LINESPECIAL", 0xAAFFAA},    {u"CLR_LINESPECIALDOUBLE", 0x80AA80},
    {u"CLR_LINESELECTED", 0xFF0000},   {u"CLR_LINEHIGHLIGHT", 0xFF9900},
    {u"CLR_LINEDRAG", 0xAA9933},       {u"CLR_SECTORTAG", 0xFFFF80},
    {u"CLR_THINGUNKNOWN", 0x808080},   {u"CLR_THINGSELECTED", 0xFF0000},
    {u"CLR_THINGHIGHLIGHT", 0xFF9900}, {u"CLR_GRID", 0x000036},
    {u"CLR_GRID64", 0x00005E},         {u"CLR_LINEBLOCKSOUND", 0x696798},
    {u"CLR_MAPBOUNDARY", 0xFF0000},    {u"CLR_AXES", 0x560073},
    {u"CLR_ZEROHEIGHTLINE", 0x555555}, {u"CLR_FOFSECTOR", 0xAAFFAA},
    {u"CLR_TEXBROWSER", 0xFFFFFF},     {u"CLR_LASSO", 0xFF9900},
    {u"CLR_GYRE", 0xFFFF00},
};

// Keys whose default is "none" are absent here on purpose: they read as 0.
constexpr IntDefault kTopLevelDefaults[] = {
    {u"vertexsize", 4},        {u"indicatorsize", 5},      {u"linemodevertices", 1},
    {u"linecolourflags", 3},   {u"vertexsnapdistance", 8}, {u"linesnapdistance", 6},
    {u"linesplitdistance", 2}, {u"autostitchdistance", 2}, {u"defaultstitch", 1},
    {u"defaultsnap", 13},      {u"dragthreshold", 2},      {u"zoommouse", 1},
    {u"zoomspeed", 200},       {u"scrollspeed", 9},        {u"nothingdeselects", 1},
    {u"contextmenus", 1},      {u"contextcross", 1},       {u"detailsany", 1},
    {u"autocompletetex", 1},   {u"usedonly", 1},           {u"rememberwindowpos", 1},
    {u"drawaxes", 1},          {u"gridshow", 1},           {u"cxgrid", 32},
    {u"cygrid", 32},           {u"xoffgrid", 0},           {u"yoffgrid", 0},
    {u"undostitch", 1},        {u"persistentopenwad", 1},
};

// FillDefaults creates these sections first and then fetches several by name without a null check,
// so a section it fills must be listed here.
constexpr const char16_t* kSectionOrder[] = {
    u"recent",        u"palette", u"shortcuts",   u"gameconfigs", u"defaulttexture",
    u"defaultsector", u"window",  u"nodebuilder", u"wiki",
};

constexpr char16_t kZennodeArguments[] = u"\"%F\" %L -o \"%F\"";
constexpr char16_t kZdbspArguments[] = u"-R -m %L -o \"%F\" \"%F\"";
constexpr char16_t kDefaultWikiQuery[] = u"http://wiki.zeph.example/wiki/Special:Search?search=%s&go=Go";

void SetIntegerIfMissing(CONFIG* section, std::u16string_view key, int32_t value) {
  // Tests for presence and not for a value, so a stored 0 counts as the user's choice and isn't
  // replaced.
  if (!ConfigNodeExists(section, key)) ConfigSetInteger(section, key, value);
}
void SetStringIfMissing(CONFIG* section, std::u16string_view key, std::u16string_view value) {
  if (!ConfigNodeExists(section, key)) ConfigSetString(section, key, value);
}

// Creates each missing folder of the path with mode 0700, as the per-user
// configuration folders should be. False when the path is not a usable folder.
bool MakeFolders(const fs::path& folder) {
  fs::path built;
  for (const fs::path& part : folder) {
    // Grows the path one part at a time: "/home/u/.config" is tried as "/", "/home", "/home/u" and
    // so on. Folders that exist keep their mode.
    built /= part;
    struct stat st;
    if (stat(built.c_str(), &st) == 0) continue;
    // Only a missing part may be created. A file in the middle of the path makes the next stat
    // fail with ENOTDIR and ends here.
    if (errno != ENOENT) return false;
    // EEXIST is accepted because another process may create the folder between stat and mkdir.
    if (mkdir(built.c_str(), 0700) != 0 && errno != EEXIST) return false;
  }
  struct stat st;
  // The loop accepts anything that exists, so the end result is checked to be a folder. Search
  // permission is needed to reach a file inside it.
  return stat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && access(folder.c_str(), X_OK) == 0;
}

fs::path HomeFolder() {
  const char* home = std::getenv("HOME");
  if (home && *home) return home;
  // Used when HOME is unset or empty. The returned path copies the text, so it doesn't depend on
  // the static record of getpwuid.
  if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_dir && *pw->pw_dir) return pw->pw_dir;
  return {};
}

// Step 6 of loading: keep the existing files among the contiguous keys, in order.
void CleanRecentList(CONFIG* root) {
  CONFIG* recent = ConfigGetSubsection(root, u"recent");
  // Builds a fresh list and renumbers it: if the file under key 2 is gone, the entry under 3
  // becomes 2. MRUAdd needs this, as it takes the first missing key for the end of the list.
  ConfigPtr cleaned = ConfigCreate();
  int kept = 0;
  for (int i = 1; i <= kMaxRecent; ++i) {
    std::u16string key = IntToU16(i);
    if (!ConfigNodeExists(recent, key)) break;
    std::u16string value = ConfigGetStringValue(recent, key);
    std::error_code ec;
    // An error while checking counts as missing too, so an entry that can't be examined is
    // dropped.
    if (value.empty() || !fs::exists(U16ToPath(value), ec)) continue;
    ConfigSetString(cleaned.get(), IntToU16(++kept), value);
  }
  ConfigSetSubsection(root, u"recent", std::move(cleaned));
}

void FillDefaults(CONFIG* root) {
  // Must come first, since the lines below write into these sections. Existing sections and their
  // keys are kept.
  for (const char16_t* name : kSectionOrder) ConfigGetOrAddSubsection(root, name);

  CONFIG* palette = ConfigGetSubsection(root, u"palette");
  for (const IntDefault& d : kPaletteDefaults) SetIntegerIfMissing(palette, d.key, d.value);

  SetDefaultShortcuts(ConfigGetSubsection(root, u"shortcuts"));

  CONFIG* texture = ConfigGetSubsection(root, u"defaulttexture");
  for (const char16_t* key : {u"upper", u"middle", u"lower"}) SetStringIfMissing(texture, key, u"GFZROCK");

  CONFIG* sector = ConfigGetSubsection(root, u"defaultsector");
  SetStringIfMissing(sector, u"tfloor", u"GFZFLR02");
  SetStringIfMissing(sector, u"tceiling", u"GFZFLR01");
  SetIntegerIfMissing(sector, u"hfloor", 128);
  SetIntegerIfMissing(sector, u"hceiling", 512);
  SetIntegerIfMissing(sector, u"brightness", 255);

  // May look through the program folder and PATH for a node builder, unless both of its keys are
  // already set.
  SetDefaultNodebuilderOptions(root);

  CONFIG* wiki = ConfigGetSubsection(root, u"wiki");
  SetStringIfMissing(wiki, u"queryurlfmt", kDefaultWikiQuery);
  SetStringIfMissing(wiki, u"mainpage", u"Main_Page");

  SetIntegerIfMissing(ConfigGetSubsection(root, u"window"), u"state", 1);

  for (const IntDefault& d : kTopLevelDefaults) SetIntegerIfMissing(root, d.key, d.value);
}

}  // namespace

fs::path OptionsFolderPath() {
  fs::path base;
  // Relative values are to be ignored, as the base-directory convention says.
  const char* xdg = std::getenv("XDG_CONFIG_HOME");
  // An unset, empty or relative value falls through to the home folder: with HOME=/home/u the
  // result is "/home/u/.config/ZEPH Tessaly". Nothing is created here; an empty path means no home
  // was found.
  if (xdg && *xdg && fs::path(xdg).is_absolute()) {
    base = xdg;
  } else {
    fs::path home = HomeFolder();
    if (home.empty()) return {};
    base = home / ".config";
  }
  return base / "ZEPH Tessaly";
}

int LoadMainConfigurationFile() {
  // Drops a tree that is still loaded without saving it. Every return of 0 below leaves the global
  // null.
  g_lpcfgMain.reset();
  s_bMustNotOverwrite = false;

  fs::path folder = OptionsFolderPath();
  if (folder.empty() || !MakeFolders(folder)) return 0;
  g_szOptDir = folder;

  fs::path file = folder / kConfigFileName;
  std::error_code ec;
  // symlink_status looks at the link itself, so a link whose target is gone counts as present and
  // is moved aside like an unparsable file, not taken for a first start.
  bool present = fs::exists(fs::symlink_status(file, ec)) && !ec;
  ConfigPtr tree = present ? ConfigLoad(file) : nullptr;

  if (tree) {
    std::u16string type = ConfigGetStringValue(tree.get(), u"type");
    // The file parsed but isn't of this type, so it is neither used nor moved. The null tree keeps
    // unloading from writing over it.
    if (type.empty() || !EqualsIgnoreAsciiCase(type, kConfigType)) return 0;
  } else {
    if (present) {
      // Keep what the person had: an unparsable file may still hold hand-made settings.
      fs::rename(file, folder / kBadFileName, ec);
      // The session still runs on defaults, but unloading will show message 144 instead of saving.
      if (ec) s_bMustNotOverwrite = true;
    }
    tree = ConfigCreate();
    ConfigSetString(tree.get(), u"type", kConfigType);
  }

  g_lpcfgMain = std::move(tree);
  // The order matters: defaults come first, so that the wiki step also covers the default texts
  // and the steps below find every section they read.
  FillDefaults(g_lpcfgMain.get());
  UntaintWikiOptions(g_lpcfgMain.get());
  CleanRecentList(g_lpcfgMain.get());

  LoadShortcutCodesFromOptions(ConfigGetSubsection(g_lpcfgMain.get(), u"shortcuts"));
  UpdateAcceleratorFromOptions();
  g_rendopts.indicatorsize = ConfigGetInteger(g_lpcfgMain.get(), u"indicatorsize");
  g_rendopts.vertexsize = ConfigGetInteger(g_lpcfgMain.get(), u"vertexsize");
  g_rendopts.linemodevertices = ConfigGetInteger(g_lpcfgMain.get(), u"linemodevertices");
  // This key has no entry in kTopLevelDefaults, so it reads as 0 until a value has been stored.
  g_rendopts.secmodevertices = ConfigGetInteger(g_lpcfgMain.get(), u"secmodevertices");
  return 1;
}

void UnloadMainConfigurationFile() {
  if (!g_lpcfgMain) return;
  CONFIG* root = g_lpcfgMain.get();
  // Shortcuts and drawing options may have changed outside the tree, so they are copied back
  // before it is written.
  StoreShortcutCodesToOptions(ConfigGetOrAddSubsection(root, u"shortcuts"));
  ConfigSetInteger(root, u"indicatorsize", g_rendopts.indicatorsize);
  ConfigSetInteger(root, u"vertexsize", g_rendopts.vertexsize);
  ConfigSetInteger(root, u"linemodevertices", g_rendopts.linemodevertices);
  ConfigSetInteger(root, u"secmodevertices", g_rendopts.secmodevertices);

  if (s_bMustNotOverwrite) {
    MessageBoxFromStringTable(144, MB_ICONERROR);
  } else {
    const CONFIGWRITERESULT written = ConfigWriteChecked(root, g_szOptDir / kConfigFileName);
    // These two results come with the offending entry, which message 470 names for the user; other
    // failures get the general message alone.
    if (written.code == CONFIGWRITE_UNWRITABLE || written.code == CONFIGWRITE_DOES_NOT_READ_BACK) {
      // The old file was kept; say which setting could not be stored.
      HostMessageBox(LoadStringFromTable(144) + u"\r\n\r\n" +
                         FormatMessage(LoadStringFromTable(470), {written.offending}),
                     MB_ICONERROR);
    } else if (written.code != CONFIGWRITE_OK) {
      MessageBoxFromStringTable(144, MB_ICONERROR);
    }
  }
  // The tree is freed whether or not saving worked, so unsaved changes end with the session.
  g_lpcfgMain.reset();
  s_bMustNotOverwrite = false;
}

void MRUAdd(CONFIG* editorConfig, const fs::path& path) {
  if (!editorConfig || path.empty()) return;
  // Stored absolute, so the entry still names the same file when the program is next started from
  // another folder.
  const fs::path full = AbsolutePath(path).lexically_normal();

  CONFIG* recent = ConfigGetOrAddSubsection(editorConfig, u"recent");
  // j: the slot the shift fills from above: the matching entry, else the first
  // free key, else the tenth (which then drops off).
  int j = 1;
  // With A, B, C stored, adding C stops at 3 and gives C, A, B; adding D stops at the free key 4
  // and gives D, A, B, C. With ten entries and no match in the first nine, j ends at 10.
  while (j < kMaxRecent && ConfigNodeExists(recent, IntToU16(j))) {
    if (PathsReferToSameFile(U16ToPath(ConfigGetStringValue(recent, IntToU16(j))), full)) break;
    ++j;
  }
  // Runs from the high slot down so that each value is read before it is overwritten; going up
  // would copy entry 1 into every slot.
  for (int k = j; k > 1; --k)
    ConfigSetString(recent, IntToU16(k), ConfigGetStringValue(recent, IntToU16(k - 1)));
  ConfigSetString(recent, u"1", PathToU16(full));
}

void MRUClear(CONFIG* editorConfig) {
  if (editorConfig) ConfigSetSubsection(editorConfig, u"recent", ConfigCreate());
}

CONFIG* GetOptionsForGame(CONFIG* editorConfig, const CONFIG* gameConfig) {
  if (!editorConfig) return nullptr;
  // Created on demand, so a game without options gets an empty section. Ids that convert to the
  // same name share one.
  CONFIG* games = ConfigGetOrAddSubsection(editorConfig, u"gameconfigs");
  // Named as the configuration is: the file writes names bare, so a raw id holding a
  // space ("Doom 2") would make the whole file unreadable at the next start.
  return ConfigGetOrAddSubsection(games, MapConfigIDToSubSecName(ConfigGetStringValue(gameConfig, u"id")));
}

CONFIG* GetTestingOptions(CONFIG* gameOptions) {
  if (!gameOptions) return nullptr;
  // Defaults are filled in at each call, so callers find these keys set even in a section that was
  // just created.
  CONFIG* testing = ConfigGetOrAddSubsection(gameOptions, u"testing");
  SetIntegerIfMissing(testing, u"sfx", 1);
  SetIntegerIfMissing(testing, u"music", 1);
  SetIntegerIfMissing(testing, u"difficulty", 1);
  SetIntegerIfMissing(testing, u"gametype", 7);
  SetStringIfMissing(testing, u"skin", u"Kestrix");
  return testing;
}

void SetDockWndPosOptions(CONFIG* editorConfig, const DOCKPLACEMENT& p, std::u16string_view panelName) {
  if (!editorConfig) return;
  CONFIG* window = ConfigGetOrAddSubsection(editorConfig, u"window");
  // GetDockWndPosOptions converts the panel name in the same way and reads the same keys; a change
  // to either must be made in both.
  CONFIG* panel = ConfigGetOrAddSubsection(window, ConfigNameFromText(panelName));
  ConfigSetInteger(panel, u"docktype", p.docktype);
  ConfigSetInteger(panel, u"visible", p.visible);
  ConfigSetInteger(panel, u"xfloat", p.xfloat);
  ConfigSetInteger(panel, u"yfloat", p.yfloat);
  ConfigSetInteger(panel, u"cxfloat", p.cxfloat);
  ConfigSetInteger(panel, u"cyfloat", p.cyfloat);
  ConfigSetInteger(panel, u"docksize", p.docksize);
  ConfigSetInteger(panel, u"discriminant", p.discriminant);
}

int GetDockWndPosOptions(const CONFIG* editorConfig, DOCKPLACEMENT& p, std::u16string_view panelName) {
  const CONFIG* panel =
      ConfigGetSubsection(ConfigGetSubsection(editorConfig, u"window"), ConfigNameFromText(panelName));
  // Leaves p untouched when nothing is stored, so the caller's preset placement stands. Once the
  // section exists, every field is overwritten, and a key missing from it reads as 0.
  if (!panel) return 0;
  p.docktype = ConfigGetInteger(panel, u"docktype");
  p.visible = ConfigGetInteger(panel, u"visible");
  p.xfloat = ConfigGetInteger(panel, u"xfloat");
  p.yfloat = ConfigGetInteger(panel, u"yfloat");
  p.cxfloat = ConfigGetInteger(panel, u"cxfloat");
  p.cyfloat = ConfigGetInteger(panel, u"cyfloat");
  p.docksize = ConfigGetInteger(panel, u"docksize");
  p.discriminant = ConfigGetInteger(panel, u"discriminant");
  return 1;
}

// Prefers zennode beside the program, then the first executable zdbsp on the search path. Each
// comes with its own arguments because their command lines differ; if neither is found, the binary
// is empty and the zennode arguments are returned.
NodebuilderDefault FindDefaultNodebuilder(const fs::path& programFolder, std::string_view searchPath) {
  std::error_code ec;
  if (!programFolder.empty()) {
    fs::path zennode = programFolder / "zennode";
    if (fs::is_regular_file(zennode, ec)) return {zennode, kZennodeArguments};
  }
  while (!searchPath.empty()) {
    size_t colon = searchPath.find(':');
    fs::path dir(searchPath.substr(0, colon));
    // The rest is cut off before the entry is judged, so skipping one can't repeat it. "/a:b:/c"
    // tries /a, skips b and tries /c; an empty entry is skipped too, and the last one leaves an
    // empty view that ends the loop.
    searchPath = colon == std::string_view::npos ? std::string_view() : searchPath.substr(colon + 1);
    // A relative entry would make the stored path mean something else in another folder.
    if (!dir.is_absolute()) continue;
    fs::path zdbsp = dir / "zdbsp";
    if (fs::is_regular_file(zdbsp, ec) && access(zdbsp.c_str(), X_OK) == 0) return {zdbsp, kZdbspArguments};
  }
  return {{}, kZennodeArguments};
}

fs::path ProgramFolder() {
  std::error_code ec;
  // On Linux this link names the running executable however it was started. If it can't be read
  // the result is empty, which callers must check before appending to it.
  fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  return ec ? fs::path() : exe.parent_path();
}

void SetDefaultNodebuilderOptions(CONFIG* editorConfig) {
  if (!editorConfig) return;
  CONFIG* nb = ConfigGetOrAddSubsection(editorConfig, u"nodebuilder");
  // Having both keys saves the search. An empty "binary" counts as set, so after a search without
  // a result is saved, later starts don't repeat it and EnsureHaveNodebuilder has to ask.
  if (ConfigNodeExists(nb, u"binary") && ConfigNodeExists(nb, u"arguments")) return;
  const char* pathEnv = std::getenv("PATH");
  NodebuilderDefault d = FindDefaultNodebuilder(ProgramFolder(), pathEnv ? pathEnv : "");
  SetStringIfMissing(nb, u"binary", PathToU16(d.binary));
  SetStringIfMissing(nb, u"arguments", d.arguments);
}

int EnsureHaveNodebuilder(CONFIG* editorConfig) {
  if (!editorConfig) return 0;
  CONFIG* nb = ConfigGetOrAddSubsection(editorConfig, u"nodebuilder");
  // Only tests that a path is stored, not that the file still exists.
  if (!ConfigGetStringValue(nb, u"binary").empty()) return 1;
  if (HostMessageBox(LoadStringFromTable(394), MB_YESNO | MB_ICONWARNING) != IDYES) return 0;
  FileDialogRequest request;
  request.filter = LoadFilterString(328);
  request.defaultExtension = u"exe";
  request.mustExist = true;
  std::optional<fs::path> chosen = HostOpenFile(request);
  if (!chosen || chosen->empty()) return 0;
  // Reached only with a chosen file; declining or cancelling returned 0 above without storing a
  // path. The arguments stay as they are.
  ConfigSetString(nb, u"binary", PathToU16(*chosen));
  return 1;
}

}  // namespace tessaly
