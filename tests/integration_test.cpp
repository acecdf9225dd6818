// End to end with the real outside programs: Freedoom Phase 2's MAP01 saved into a
// new wad with nodes built by zdbsp, read back by zdbsp, and played by Chocolate Doom,
// both directly and through the test flow.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "config/mapconfig.h"
#include "config/options.h"
#include "document/openwads.h"
#include "engine/mapload.h"
#include "external/nodebuilder.h"
#include "external/process.h"
#include "external/testing.h"
#include "foundation/messages.h"
#include "foundation/text.h"
#include "support/external_support.h"
#include "support/fixtures.h"
#include "support/options_env.h"
#include "support/scripted_host.h"
#include "wad/map.h"
#include "wad/wadopts.h"

extern char** environ;

namespace tessaly {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

const fs::path kChocolateDoom = "/usr/games/chocolate-doom";
const fs::path kXvfbRun = "/usr/bin/xvfb-run";
// Long enough for the game to have loaded the wad and entered the map: a map it
// cannot play (no nodes, for one) ends it well within this.
constexpr auto kObservation = 5s;

// The length of the lump `name` in the run of lumps after the marker `map`; -1 if absent.
int32_t MapLumpLength(const WAD* wad, const std::string& map, const std::string& name) {
  int32_t marker = GetLumpIndex(wad, 0, -1, map);
  if (marker < 0) return -1;
  int32_t at = GetLumpIndex(wad, marker + 1, std::min(marker + 10, GetLumpCount(wad) - 1), name);
  return at < 0 ? -1 : GetLumpLength(wad, at);
}

// Whether a process of the group has `file` open (the game keeps its wads open).
bool ProcessGroupHasFileOpen(pid_t group, const fs::path& file) {
  std::error_code ec;
  for (const auto& proc : fs::directory_iterator("/proc", ec)) {
    const std::string pid = proc.path().filename();
    if (pid.find_first_not_of("0123456789") != std::string::npos) continue;
    std::ifstream statFile(proc.path() / "stat");
    std::string stat((std::istreambuf_iterator<char>(statFile)), std::istreambuf_iterator<char>());
    // Fields after the command name (which may hold blanks): state, ppid, pgrp.
    size_t close = stat.rfind(')');
    if (close == std::string::npos) continue;
    char state;
    long ppid, pgrp;
    if (std::sscanf(stat.c_str() + close + 1, " %c %ld %ld", &state, &ppid, &pgrp) != 3 || pgrp != group)
      continue;
    for (const auto& fd : fs::directory_iterator(proc.path() / "fd", ec)) {
      std::error_code linkError;
      if (fs::read_symlink(fd.path(), linkError) == file) return true;
    }
  }
  return false;
}

class RealPrograms : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { ASSERT_GT(test::LoadShippedMapConfigs(), 0); }
  static void TearDownTestSuite() { test::UnloadShippedMapConfigs(); }

  void SetUp() override {
    for (const fs::path& p : {kChocolateDoom, kXvfbRun, test::FreedoomWad("freedoom2.wad")})
      if (!fs::exists(p)) GTEST_SKIP() << p << " is not installed";
    InitOpenWadsList(wads);
    doom2 = GetMapConfigByID(u"Doom 2");
    ASSERT_NE(doom2, nullptr);
    // The node builder the editor finds by default on this system.
    const char* path = std::getenv("PATH");
    NodebuilderDefault nb = FindDefaultNodebuilder({}, path ? path : "");
    ASSERT_FALSE(nb.binary.empty()) << "zdbsp is not on the path";
    test::SetNodebuilder(nb.binary, nb.arguments);

    iwad = LoadWad(wads, test::FreedoomWad("freedoom2.wad"));
    ASSERT_GE(iwad, 0);
    map = AllocateMapStructure();
    ASSERT_EQ(MapLoad(wads, map.get(), iwad, "MAP01",
                      ConfigGetInteger(doom2, u"thingeffectnybble") ? MLF_EDIT_THINGNYBBLE : MLF_EDIT),
              MAPLOAD_OK);
  }
  void TearDown() override { InitOpenWadsList(wads); }

  // Chocolate Doom in a virtual display, in a process group of its own.
  pid_t StartChocolateDoom(const fs::path& pwad) {
    return StartProcess(kXvfbRun,
                        {kXvfbRun.native(), "-a", kChocolateDoom.native(), "-iwad",
                         test::FreedoomWad("freedoom2.wad").native(), "-file", pwad.native(), "-warp", "1",
                         "-nosound", "-nomusic"},
                        dir.path);
  }

  test::TempDir dir{"integration"};
  // The game's configuration and saves, and xvfb-run's files, stay in the test's folder.
  test::ScopedEnv home{"HOME", dir.path.native()};
  test::ScopedEnv data{"XDG_DATA_HOME", dir.path.native()};
  test::ScopedEnv tmpdir{"TMPDIR", dir.path.native()};
  test::ScopedEnv audio{"SDL_AUDIODRIVER", "dummy"};
  test::ScopedMainConfig main;
  OPENWADS wads{g_lpcfgMain.get()};
  test::ScriptedHost script;
  test::ScopedScriptedHost host{script};
  CONFIG* doom2 = nullptr;
  int32_t iwad = -1;
  MapPtr map;
};

TEST_F(RealPrograms, FreedoomMap01SavedWithZdbspNodesIsReadBackByZdbspAndPlayedByChocolateDoom) {
  const fs::path saved = dir / "map01.wad";
  int32_t id = NewWad(wads);
  ASSERT_TRUE(UpdateMap(wads, map.get(), id, "MAP01", doom2));
  ConfigPtr maps = ConfigCreate();
  ConfigSetAtom(maps.get(), u"MAP01");
  ASSERT_EQ(SaveWadAs(wads, id, saved, maps.get()), SAVEWAD_OK);
  EXPECT_TRUE(script.messages.empty()) << U16ToUtf8(script.messages.at(0).text);

  WadPtr wad = OpenWad(saved);
  ASSERT_TRUE(wad);
  for (const char* lump : {"SEGS", "SSECTORS", "NODES", "BLOCKMAP", "REJECT"}) {
    SCOPED_TRACE(lump);
    EXPECT_GT(MapLumpLength(wad.get(), "MAP01", lump), 0);
  }
  // The registry's own copy now reads the nodes from the new file too.
  EXPECT_GT(MapLumpLength(GetWad(wads, id), "MAP01", "NODES"), 0);

  // zdbsp reads the wad back.
  const fs::path zdbsp =
      U16ToUtf8(ConfigGetStringValue(ConfigGetSubsection(g_lpcfgMain.get(), u"nodebuilder"), u"binary"));
  pid_t rebuild =
      StartProcess(zdbsp, {zdbsp.native(), "-o", (dir / "again.wad").native(), saved.native()}, dir.path);
  ASSERT_GT(rebuild, 0);
  PROCESSSTATUS rebuilt = WaitForProcess(rebuild, 120s);
  ASSERT_EQ(rebuilt.end, ProcessEnd::Exited);
  EXPECT_EQ(rebuilt.code, 0);
  WadPtr again = OpenWad(dir / "again.wad");
  ASSERT_TRUE(again);
  EXPECT_GT(MapLumpLength(again.get(), "MAP01", "NODES"), 0);

  // Chocolate Doom plays it: still running after the observation window.
  pid_t game = StartChocolateDoom(saved);
  ASSERT_GT(game, 0);
  PROCESSSTATUS early = WaitForProcess(game, kObservation);
  bool running = early.end == ProcessEnd::StillRunning;
  bool hasWad = running && ProcessGroupHasFileOpen(game, saved);
  if (running) StopProcessGroup(game);
  EXPECT_TRUE(running) << "the game ended with " << early.code;
  EXPECT_TRUE(hasWad);
}

TEST_F(RealPrograms, ChocolateDoomEndsAtOnceOnTheSameMapWithoutNodes) {
  // The check above means something only if a broken map ends the game.
  const fs::path bare = dir / "nonodes.wad";
  int32_t id = NewWad(wads);
  ASSERT_TRUE(UpdateMap(wads, map.get(), id, "MAP01", doom2));
  ASSERT_EQ(SaveWadAs(wads, id, bare, nullptr), SAVEWAD_OK);

  pid_t game = StartChocolateDoom(bare);
  ASSERT_GT(game, 0);
  PROCESSSTATUS end = WaitForProcess(game, kObservation);
  // The virtual display outlives the game: stop it too.
  StopProcessGroup(game);
  EXPECT_NE(end.end, ProcessEnd::StillRunning);
}

TEST_F(RealPrograms, TheTestFlowStartsChocolateDoomOnATemporaryWadAndDeletesItAfterwards) {
  // Chocolate Doom's command line is not ZEPH's: this wrapper, standing in for the
  // game program, drops the ZEPH-only arguments (-gametype N, +skin NAME, -server) and
  // runs Chocolate Doom in a virtual display with the rest.
  const fs::path wrapper = dir / "chocolate-zeph";
  test::WriteShellScript(wrapper,
                         "n=$#\n"
                         "i=0\n"
                         "while [ $i -lt $n ]; do\n"
                         "  a=$1; shift; i=$((i+1))\n"
                         "  case \"$a\" in\n"
                         "    -gametype|+skin) shift; i=$((i+1)) ;;\n"
                         "    -server) ;;\n"
                         "    *) set -- \"$@\" \"$a\" ;;\n"
                         "  esac\n"
                         "done\n"
                         "exec " +
                             kXvfbRun.native() + " -a " + kChocolateDoom.native() + " \"$@\"\n");

  CONFIG* gameOptions = GetOptionsForGame(g_lpcfgMain.get(), doom2);
  ConfigSetString(gameOptions, u"binary", Utf8ToU16(wrapper.native()));
  CONFIG* testing = GetTestingOptions(gameOptions);
  ConfigSetInteger(testing, u"gametype", 6);
  ConfigSetInteger(testing, u"sfx", 0);
  ConfigSetInteger(testing, u"music", 0);
  ConfigSetString(testing, u"params",
                  u"-iwad \"" + Utf8ToU16(test::FreedoomWad("freedoom2.wad").native()) + u"\"");

  // The map's wad as the editor would have it: the map written in, nodes not yet built;
  // its options ask for the external node builder, which runs on the temporary wad.
  int32_t id = NewWad(wads);
  ASSERT_TRUE(UpdateMap(wads, map.get(), id, "MAP01", doom2));
  ASSERT_EQ(ConfigGetInteger(GetWadOptions(wads, id), u"nodebuild"), 2);

  TESTMAPREQUEST request;
  request.map = map.get();
  request.wad = GetWad(wads, id);
  request.lumpName = "MAP01";
  request.gameConfig = doom2;
  request.wadOptions = GetWadOptions(wads, id);
  request.mapOptions = GetMapOptionsFromWadOpt(GetWadOptions(wads, id), u"MAP01", g_lpcfgMain.get());
  request.editorConfig = g_lpcfgMain.get();
  TESTMAPOUTCOME outcome = TestMap(request);
  ASSERT_EQ(outcome.result, TEST_STARTED);
  EXPECT_TRUE(script.messages.empty());
  EXPECT_EQ(outcome.tempWad.parent_path().parent_path(), dir.path);

  // Still playing after the observation window, on the temporary wad.
  EXPECT_FALSE(WaitForTestToEnd(kObservation));
  EXPECT_TRUE(fs::exists(outcome.tempWad));
  EXPECT_TRUE(ProcessGroupHasFileOpen(outcome.process, outcome.tempWad));
  {
    WadPtr temp = OpenWad(outcome.tempWad);
    ASSERT_TRUE(temp);
    EXPECT_GT(MapLumpLength(temp.get(), "MAP01", "NODES"), 0);
  }

  // Stopping the game ends the test: the waiting thread deletes the wad.
  ::kill(-outcome.process, SIGTERM);
  EXPECT_TRUE(WaitForTestToEnd(60s));
  // Anything of the group that ignored the request, once the rest has cleaned up.
  if (!WaitForProcessGroupToEnd(outcome.process, 5s)) ::kill(-outcome.process, SIGKILL);
  EXPECT_FALSE(TestInProgress());
  EXPECT_FALSE(fs::exists(outcome.tempWad));
}

// The command-line tool, run as a level designer's build script runs it.
struct ToolRun {
  int status = -1;
  std::string out, err;
};

ToolRun RunTool(const std::vector<std::string>& args, const fs::path& scratch) {
  const std::string out = (scratch / "tool.out").native(), err = (scratch / "tool.err").native();
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  std::vector<std::string> all{TESSALY_BINARY_DIR "/tessaly-tool"};
  all.insert(all.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& a : all) argv.push_back(a.data());
  argv.push_back(nullptr);
  ToolRun run;
  pid_t pid = 0;
  if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0) {
    int status = 0;
    ::waitpid(pid, &status, 0);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }
  posix_spawn_file_actions_destroy(&actions);
  auto slurp = [](const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
  };
  run.out = slurp(out);
  run.err = slurp(err);
  return run;
}

class ToolWithConfigs : public ::testing::Test {
 protected:
  void SetUp() override {
    // Two game configurations made from the shipped Doom II one: "Plain" (read first,
    // so the default) and "Scripted", whose maps also own a SCRIPTS lump.
    std::string doom2;
    {
      std::ifstream in(fs::path(TESSALY_SOURCE_DIR) / "conf" / "map" / "doom2.cfg", std::ios::binary);
      std::ostringstream text;
      text << in.rdbuf();
      doom2 = text.str();
    }
    ASSERT_NE(doom2.find("id = \"Doom 2\";"), std::string::npos);
    ASSERT_NE(doom2.find("\tBEHAVIOR;"), std::string::npos);
    fs::create_directories(configs);
    auto write = [&](const char* file, const std::string& id, bool scripts) {
      std::string text = doom2;
      text.replace(text.find("id = \"Doom 2\";"), 13, "id = \"" + id + "\";");
      if (scripts) text.replace(text.find("\tBEHAVIOR;"), 10, "\tBEHAVIOR;\n\tSCRIPTS;");
      std::ofstream(configs / file, std::ios::binary) << text;
    };
    write("a.cfg", "Plain", false);
    write("b.cfg", "Scripted", true);

    // A map whose SCRIPTS lump sits between its own lumps.
    MapPtr map = AllocateMapStructure();
    WadPtr source = OpenWad(test::FreedoomWad("freedoom2.wad"));
    ASSERT_TRUE(source);
    ASSERT_EQ(MapLoad(map.get(), source.get(), "MAP01", MLF_ALLLUMPS), MAPLOAD_OK);
    WadPtr wad = CreateWad();
    ASSERT_TRUE(UpdateMapToWadStructure(map.get(), wad.get(), "MAP01", nullptr));
    const int32_t reject = GetLumpIndex(wad.get(), 0, -1, "REJECT");
    const int32_t scripts = CreateLump(wad.get(), "SCRIPTS", reject);
    SetLump(wad.get(), scripts, "say hello", 9);
    ASSERT_TRUE(WriteWad(wad.get(), input));
  }

  // The lump names of the wad at `path`, in order.
  static std::vector<std::string> LumpNames(const fs::path& path) {
    std::vector<std::string> names;
    WadPtr wad = OpenWad(path);
    if (!wad) return names;
    for (int32_t i = 0; i < GetLumpCount(wad.get()); ++i) names.push_back(GetLumpNameString(wad.get(), i));
    return names;
  }

  test::TempDir dir{"toolconfigs"};
  test::ScopedEnv xdg{"XDG_CONFIG_HOME", (dir / "xdg").native()};
  fs::path configs = dir / "configs";
  fs::path input = dir / "in.wad";
};

TEST_F(ToolWithConfigs, ResaveUsesTheGameConfigurationTheWadsOptionsName) {
  const std::vector<std::string> kept{"MAP01",    "THINGS", "LINEDEFS", "SIDEDEFS", "VERTEXES", "SEGS",
                                      "SSECTORS", "NODES",  "SECTORS",  "REJECT",   "BLOCKMAP", "SCRIPTS"};
  struct Case {
    const char* what;
    std::optional<std::u16string> mapconfig;
    bool scriptsBelongToTheMap;
  };
  const Case cases[] = {
      {"no options file: the default configuration", std::nullopt, false},
      {"options naming the scripted configuration", u"Scripted", true},
      {"options naming a configuration that is not there", u"Gone", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove(WadOptionsPath(input));
    if (c.mapconfig) {
      ConfigPtr options = NewWadOptions();
      ConfigSetString(options.get(), u"mapconfig", *c.mapconfig);
      ASSERT_EQ(WriteWadOptions(input, options.get()), 0);
    }
    const fs::path out = dir / "out.wad";
    ToolRun run = RunTool({"-c", configs.native(), "resave", input.native(), out.native()}, dir.path);
    ASSERT_EQ(run.status, 0) << run.err;
    std::vector<std::string> names = LumpNames(out);
    if (c.scriptsBelongToTheMap) {
      EXPECT_EQ(names, kept);
    } else {
      // SCRIPTS ends the map's run: what follows it is left where it was.
      EXPECT_EQ(std::count(names.begin(), names.end(), "REJECT"), 2);
    }
  }
}

TEST_F(ToolWithConfigs, AFolderWithoutConfigurationsIsReported) {
  fs::create_directories(dir / "empty");
  ToolRun run = RunTool({"-c", (dir / "empty").native(), "maps", input.native()}, dir.path);
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find(U16ToUtf8(LoadStringFromTable(396))), std::string::npos) << run.err;
  EXPECT_EQ(RunTool({"-c"}, dir.path).status, 2);
}

TEST_F(ToolWithConfigs, ResaveWithNodesRunsTheConfiguredNodeBuilder) {
  const fs::path out = dir / "built.wad";
  // No editor settings: zdbsp from the path, as the editor would default to.
  ToolRun run =
      RunTool({"-c", configs.native(), "resave", "--nodes", input.native(), out.native()}, dir.path);
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.out.find("nodes built for 1 maps"), std::string::npos) << run.out;
  WadPtr wad = OpenWad(out);
  ASSERT_TRUE(wad);
  for (const char* lump : {"SEGS", "SSECTORS", "NODES", "BLOCKMAP", "REJECT"}) {
    SCOPED_TRACE(lump);
    EXPECT_GT(MapLumpLength(wad.get(), "MAP01", lump), 0);
  }

  // The node builder of the editor's settings, which fails here.
  const fs::path failing = dir / "failing-builder";
  test::WriteShellScript(failing, "exit 2\n");
  ConfigPtr settings = ConfigCreate();
  CONFIG* nb = ConfigAddSubsection(settings.get(), u"nodebuilder");
  ConfigSetString(nb, u"binary", Utf8ToU16(failing.native()));
  ConfigSetString(nb, u"arguments", u"\"%F\" %L");
  fs::create_directories(dir / "xdg" / "ZEPH Tessaly");
  ASSERT_EQ(ConfigWrite(settings.get(), dir / "xdg" / "ZEPH Tessaly" / "tessaly.cfg"), 0);
  run = RunTool({"-c", configs.native(), "resave", "--nodes", input.native(), out.native()}, dir.path);
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find(out.native() + ": "), std::string::npos) << run.err;
  EXPECT_NE(run.err.find("exit status 2"), std::string::npos) << run.err;
}

}  // namespace
}  // namespace tessaly
