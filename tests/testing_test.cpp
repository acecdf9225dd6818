/*
 * Checks how a map is tried out in the game, from the argument list built for a set of options to
 * the removal of the temporary wad once the game has ended. The argument tests call
 * BuildTestArguments directly; the flow tests go through TestMap with shell scripts as the game, a
 * scripted host for the messages, and private options and temporary folders. A typical flow test
 * starts the run, checks its state while the script blocks on a FIFO, then calls Release and
 * WaitForTestToEnd before reading what the script recorded. Whether a test is running is global
 * state, so one run must end before the next can start.
 */
#include "external/testing.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "config/options.h"
#include "engine/mapload.h"
#include "external/process.h"
#include "foundation/host.h"
#include "foundation/messages.h"
#include "foundation/text.h"
#include "support/external_support.h"
#include "support/fixtures.h"
#include "support/map_builder.h"
#include "support/options_env.h"
#include "support/scripted_host.h"
#include "wad/map.h"
#include "wad/wad.h"
#include "wad/wadopts.h"

namespace tessaly {
namespace {

namespace fs = std::filesystem;
using Args = std::vector<std::string>;

// Rows name only the fields that differ; GCC would warn about each one left out.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

// The testing options of one row: the stored defaults unless a field says otherwise.
struct Choices {
  int difficulty = 1;
  // 7 means the map default: the type is then taken from the map options, so 7 with a map value of
  // 3 is expected to give "-gametype 3".
  int gametype = 7;
  std::u16string skin = u"Kestrix";
  int renderer = 0, windowed = 0;
  int sfx = 1, music = 1, musictype = 0;
  std::u16string params;
};

ConfigPtr TestingOptions(const Choices& c) {
  ConfigPtr t = ConfigCreate();
  ConfigSetInteger(t.get(), u"difficulty", c.difficulty);
  ConfigSetInteger(t.get(), u"gametype", c.gametype);
  // Stored even when empty, so the empty-skin row tests a key that is present but blank.
  ConfigSetString(t.get(), u"skin", c.skin);
  // These keys are set only for a value other than zero or empty, so the rows that leave them out
  // also cover options in which nobody has stored them.
  if (c.renderer) ConfigSetInteger(t.get(), u"renderer", c.renderer);
  if (c.windowed) ConfigSetInteger(t.get(), u"windowed", c.windowed);
  ConfigSetInteger(t.get(), u"sfx", c.sfx);
  ConfigSetInteger(t.get(), u"music", c.music);
  if (c.musictype) ConfigSetInteger(t.get(), u"musictype", c.musictype);
  if (!c.params.empty()) ConfigSetString(t.get(), u"params", c.params);
  return t;
}

TEST(BuildTestArguments, FollowTheGamesCommandLineOrder) {
  struct Case {
    const char* what;
    std::string lump;
    Choices choices;
    // Left unset, the row still passes a map options config, but without a gametype stored in it.
    std::optional<int> mapGametype;  // the map options' "gametype"
    Args args;                       // after the program, before "-file TEMP"
  };
  // The number alone does not tell the types apart: 0 and 6 both reach the game as 0, but 0 brings
  // -server and 6 does not. In the music rows, switching music off wins over the MIDI type, giving
  // -nomusic without -nodigmusic.
  const Case cases[] = {
      {"single player passes 0 and no -server",
       "MAP01",
       {.gametype = 6},
       {},
       {"-warp", "1", "-skill", "1", "-gametype", "0", "+skin", "Kestrix"}},
      {"match passes 1 and -server",
       "MAP01",
       {.gametype = 1},
       {},
       {"-warp", "1", "-skill", "1", "-gametype", "1", "+skin", "Kestrix", "-server"}},
      {"map default takes the map's Tag",
       "MAP02",
       {.gametype = 7},
       3,
       {"-warp", "2", "-skill", "1", "-gametype", "3", "+skin", "Kestrix", "-server"}},
      {"map default of a single-player map",
       "MAP02",
       {.gametype = 7},
       6,
       {"-warp", "2", "-skill", "1", "-gametype", "0", "+skin", "Kestrix"}},
      {"map default without map options is single player",
       "MAP02",
       {.gametype = 7},
       {},
       {"-warp", "2", "-skill", "1", "-gametype", "0", "+skin", "Kestrix"}},
      {"time-only race at the highest difficulty",
       "MAP03",
       {.difficulty = 4, .gametype = 43},
       {},
       {"-warp", "3", "-skill", "4", "-gametype", "43", "+skin", "Kestrix", "-server"}},
      {"MIDI music",
       "MAP01",
       {.gametype = 6, .musictype = 1},
       {},
       {"-warp", "1", "-skill", "1", "-gametype", "0", "+skin", "Kestrix", "-nodigmusic"}},
      {"music off whatever the type",
       "MAP01",
       {.gametype = 6, .music = 0, .musictype = 1},
       {},
       {"-warp", "1", "-skill", "1", "-gametype", "0", "+skin", "Kestrix", "-nomusic"}},
      {"every switch",
       "MAP01",
       {.gametype = 0, .renderer = 1, .windowed = 1, .sfx = 0, .music = 0},
       {},
       {"-warp", "1", "-skill", "1", "-gametype", "0", "+skin", "Kestrix", "-opengl", "-win", "-nosound",
        "-nomusic", "-server"}},
      {"MAPA0 warps to 100",
       "MAPA0",
       {.gametype = 6},
       {},
       {"-warp", "100", "-skill", "1", "-gametype", "0", "+skin", "Kestrix"}},
      {"episode maps warp with two numbers",
       "E2M4",
       {.gametype = 6},
       {},
       {"-warp", "2", "4", "-skill", "1", "-gametype", "0", "+skin", "Kestrix"}},
      {"params split like a command line",
       "MAP01",
       {.gametype = 6, .params = u"-iwad \"/games/my doom/doom2.wad\"  -nomonsters"},
       {},
       {"-warp", "1", "-skill", "1", "-gametype", "0", "+skin", "Kestrix", "-iwad",
        "/games/my doom/doom2.wad", "-nomonsters"}},
      {"a skin with a space stays one argument",
       "MAP01",
       {.gametype = 6, .skin = u"Sir Kestrix"},
       {},
       {"-warp", "1", "-skill", "1", "-gametype", "0", "+skin", "Sir Kestrix"}},
      {"an empty skin is the first character",
       "MAP01",
       {.gametype = 6, .skin = u""},
       {},
       {"-warp", "1", "-skill", "1", "-gametype", "0", "+skin", "Kestrix"}},
  };
  // The test creates neither path, as the arguments are only compared and nothing is run.
  const fs::path temp = "/tmp/twdAbc123.wad", program = "/games/zeph/zeph";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ConfigPtr testing = TestingOptions(c.choices);
    ConfigPtr mapOptions = ConfigCreate();
    if (c.mapGametype) ConfigSetInteger(mapOptions.get(), u"gametype", *c.mapGametype);
    // Whole lists are compared, so order and splitting count too. The temporary wad comes after
    // the user's own params: the row ending in -nomonsters continues with "-file",
    // "/tmp/twdAbc123.wad".
    Args expected{program.native()};
    expected.insert(expected.end(), c.args.begin(), c.args.end());
    expected.insert(expected.end(), {"-file", temp.native()});
    EXPECT_EQ(BuildTestArguments(temp, c.lump, program, std::nullopt, testing.get(), mapOptions.get()),
              expected);
  }
}

// The resource wad gets a -file switch of its own after the temporary wad's. The map options are
// null here, which works with an explicit game type such as 6.
TEST(BuildTestArguments, AResourceWadComesAsASecondFile) {
  ConfigPtr testing = TestingOptions({.gametype = 6});
  Args args =
      BuildTestArguments("/tmp/twd1.wad", "MAP05", "zeph", fs::path("/w/res.wad"), testing.get(), nullptr);
  EXPECT_EQ(args, (Args{"zeph", "-warp", "5", "-skill", "1", "-gametype", "0", "+skin", "Kestrix", "-file",
                        "/tmp/twd1.wad", "-file", "/w/res.wad"}));
}

// The test flow against a stand-in game: a script that records its arguments, keeps a
// copy of the wad it was given, and then waits on a FIFO until the test lets it end,
// so that the test decides when "the game" exits without sleeping.
class TestFlow : public ::testing::Test {
 protected:
  // The members are built before this runs, so XDG_CONFIG_HOME already points at a temporary
  // folder and the configuration loaded is not the user's own. Loading comes first because the
  // game and map options below are looked up with g_lpcfgMain.
  void SetUp() override {
    ASSERT_EQ(LoadMainConfigurationFile(), 1);
    // TestMap refuses while a test is running, so one left over from an earlier case would make
    // this one fail for the wrong reason.
    ASSERT_FALSE(TestInProgress());
    fs::create_directories(tmp);
    fs::create_directories(dir / "game");
    // The script blocks when it opens the FIFO for reading, until Release opens the other end.
    // Without the FIFO the redirection would fail and the script would run straight on to its end.
    ASSERT_EQ(::mkfifo((dir / "release").c_str(), 0600), 0);
    // Each argument is written on a line of its own, so one that holds a space can be told from
    // two. The last argument is taken as the wad, which holds because these runs pass no resource
    // wad. cat is named by its full path since PATH leads to no programs; the other commands are
    // built into the shell.
    test::WriteShellScript(game,
                           "for a in \"$@\"; do printf '%s\\n' \"$a\" >> \"$0.args\"; done\n"
                           "for a in \"$@\"; do last=\"$a\"; done\n"
                           "/bin/cat \"$last\" > \"$0.wad\"\n"
                           "pwd > \"$0.cwd\"\n"
                           "read line < \"" +
                               (dir / "release").native() +
                               "\"\n"
                               "exit 0\n");

    gameConfig = test::MapLumpNamesConfig();
    ConfigSetString(gameConfig.get(), u"id", u"Stand-in Game");
    gameOptions = GetOptionsForGame(g_lpcfgMain.get(), gameConfig.get());
    ConfigSetString(gameOptions, u"binary", Utf8ToU16(game.native()));

    // The wad being edited holds an old MAP01; the edited map is a square room.
    wad = CreateWad();
    CreateLump(wad.get(), "MAP01", -1);
    CreateLump(wad.get(), "THINGS", -1);
    map = test::NewMap();
    // The points run clockwise with y up, so the right side of every line faces the room. Four
    // points make the four linedefs expected after loading.
    test::AddPolygon(*map, {{0, 0}, {0, 256}, {256, 256}, {256, 0}});
    map->things[0] = THING{};
    map->things[0].x = 64;
    map->things[0].y = 64;
    map->things[0].type = 1;
    // The record was written straight into the array, so the count must be raised by hand for it
    // to belong to the map.
    map->iThings = 1;

    wadOptions = NewWadOptions();
    ConfigSetInteger(wadOptions.get(), u"nodebuild", 0);
    mapOptions = GetMapOptionsFromWadOpt(wadOptions.get(), u"MAP01", g_lpcfgMain.get());
    // The skin and the quoted param each contain a space, to show that neither is split on its way
    // to the process. Game type 1 makes -server part of the expected arguments.
    testing = TestingOptions({.gametype = 1, .skin = u"Sir Kestrix", .params = u"-extra \"two words\""});
  }

  // Also runs after a failed ASSERT, when the body never reached Release. The members are
  // destroyed later, so the folder and FIFO still exist while the script is being stopped.
  void TearDown() override {
    // Never leave a stand-in running, whatever it waits for.
    if (TestInProgress()) StopTestInProgress(std::chrono::seconds(1));
  }

  // The request only borrows the fixture's objects. Each call builds a new one, so a test can null
  // a field in its own copy without affecting later requests.
  TESTMAPREQUEST Request() const {
    TESTMAPREQUEST r;
    r.map = map.get();
    r.wad = wad.get();
    r.lumpName = "MAP01";
    r.gameConfig = gameConfig.get();
    r.wadOptions = wadOptions.get();
    r.mapOptions = mapOptions;
    r.testingOptions = testing.get();
    r.editorConfig = g_lpcfgMain.get();
    return r;
  }

  // Lets the stand-in game end (opening the FIFO waits until the script reads it).
  void Release() {
    // Call this only after a run whose script reads the FIFO has started, and once per run: with
    // no reader, this open does not return.
    int fd = ::open((dir / "release").c_str(), O_WRONLY);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::write(fd, "go\n", 3), 3);
    ::close(fd);
  }

  std::vector<fs::path> TempFolderEntries() const {
    std::vector<fs::path> entries;
    for (const auto& e : fs::directory_iterator(tmp)) entries.push_back(e.path());
    return entries;
  }

  // The order of these members matters. dir comes before tmp, tmpdir and game, which are built
  // from its path, and destruction in reverse restores TMPDIR before the folder goes. env goes
  // last, so g_lpcfgMain is reset after everything that was set up from it.
  test::OptionsEnv env;
  test::TempDir dir{"testflow"};
  fs::path tmp = dir / "tmp";
  test::ScopedEnv tmpdir{"TMPDIR", tmp.native()};
  fs::path game = dir / "game" / "zeph";
  test::ScriptedHost script;
  // Declared after script, so that the host whose callbacks refer to the script is replaced before
  // the script is destroyed.
  test::ScopedScriptedHost host{script};
  ConfigPtr gameConfig;
  CONFIG* gameOptions = nullptr;
  WadPtr wad;
  MapPtr map;
  ConfigPtr wadOptions;
  CONFIG* mapOptions = nullptr;
  ConfigPtr testing;
};

TEST_F(TestFlow, RunsTheGameOnATemporaryWadThatIsGoneAfterTheGameEnds) {
  TESTMAPOUTCOME outcome = TestMap(Request());
  ASSERT_EQ(outcome.result, TEST_STARTED);
  EXPECT_TRUE(script.messages.empty());
  EXPECT_TRUE(TestInProgress());
  // In a private folder of the temporary folder, out of other users' reach.
  const fs::path folder = outcome.tempWad.parent_path();
  EXPECT_EQ(folder.parent_path(), tmp);
  EXPECT_EQ(folder.filename().native().substr(0, 3), "twd");
  EXPECT_EQ(fs::status(folder).permissions() & fs::perms::all, fs::perms::owner_all);
  EXPECT_TRUE(fs::exists(outcome.tempWad));

  // A second test while the game runs is refused and starts nothing.
  TESTMAPOUTCOME second = TestMap(Request());
  EXPECT_EQ(second.result, TEST_IN_PROGRESS);
  ASSERT_EQ(script.messages.size(), 1u);
  EXPECT_EQ(script.messages[0].text, LoadStringFromTable(156));
  // The one entry is the first run's private folder; a refused run that had made its own would
  // bring the count to two.
  EXPECT_EQ(TempFolderEntries().size(), 1u);

  Release();
  // The script's records are read only after this wait, when it has finished writing them. The 30
  // seconds are an upper limit, not a delay.
  ASSERT_TRUE(WaitForTestToEnd(std::chrono::seconds(30)));
  EXPECT_FALSE(fs::exists(outcome.tempWad));
  EXPECT_TRUE(TempFolderEntries().empty());

  // The program itself is missing from the list because the script's "$@" starts after the program
  // name.
  EXPECT_EQ(test::ReadLines(game.native() + ".args"),
            (Args{"-warp", "1", "-skill", "1", "-gametype", "1", "+skin", "Sir Kestrix", "-server", "-extra",
                  "two words", "-file", outcome.tempWad.native()}));
  EXPECT_EQ(test::ReadLines(game.native() + ".cwd"), Args{(dir / "game").native()});

  // The game was given the edited map, the wad itself is unchanged.
  WadPtr given = OpenWad(game.native() + ".wad");
  // This is the copy made by the script, since the temporary wad is already gone.
  ASSERT_TRUE(given);
  MapPtr loaded = AllocateMapStructure();
  ASSERT_EQ(MapLoad(loaded.get(), given.get(), "MAP01", MLF_ALLLUMPS), MAPLOAD_OK);
  EXPECT_EQ(loaded->iLinedefs, 4);
  EXPECT_EQ(loaded->iThings, 1);
  EXPECT_EQ(loaded->things[0].x, 64);
  // Still just the MAP01 marker and THINGS; saving the edited map into this wad would have added
  // lumps for its linedefs and the rest.
  EXPECT_EQ(GetLumpCount(wad.get()), 2);
}

TEST_F(TestFlow, FailuresAreShownAndLeaveNoTemporaryFile) {
  struct Case {
    const char* what;
    std::function<void(TESTMAPREQUEST&)> arrange;
    std::vector<int> answers;
    TestMapResult result;
    // The string table id of the last message shown.
    int message;
  };
  const std::u16string missingProgram = Utf8ToU16((dir / "no-such-game").native());
  const Case cases[] = {
      {"no program, declined to choose one",
       [&](TESTMAPREQUEST&) { ConfigSetString(gameOptions, u"binary", u""); },
       {IDNO},
       TEST_NO_PROGRAM,
       157},
      {"the program cannot be started",
       [&](TESTMAPREQUEST&) { ConfigSetString(gameOptions, u"binary", missingProgram); },
       {},
       TEST_START_FAILED,
       158},
      {"no map", [&](TESTMAPREQUEST& r) { r.map = nullptr; }, {}, TEST_WRITE_FAILED, 465},
      {"no wad", [&](TESTMAPREQUEST& r) { r.wad = nullptr; }, {}, TEST_WRITE_FAILED, 465},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Two rows change the shared game options, so a working program is put back each time.
    // Otherwise the "no map" row would inherit the missing program of the row before it.
    ConfigSetString(gameOptions, u"binary", Utf8ToU16(game.native()));
    script.messages.clear();
    script.answers.assign(c.answers.begin(), c.answers.end());
    TESTMAPREQUEST request = Request();
    c.arrange(request);
    EXPECT_EQ(TestMap(request).result, c.result);
    ASSERT_FALSE(script.messages.empty());
    // Only the last message is compared, because a question may come first: declining to choose a
    // program shows 329 and then 157.
    EXPECT_EQ(script.messages.back().text, LoadStringFromTable(c.message));
    EXPECT_FALSE(TestInProgress());
    EXPECT_TRUE(TempFolderEntries().empty());
  }
  EXPECT_FALSE(fs::exists(game.native() + ".args"));
}

TEST_F(TestFlow, ATemporaryFolderThatCannotBeWrittenStartsNothing) {
  // The folder is named but not created, so there is nowhere to put the wad. This guard ends
  // before the fixture's own, which gives TMPDIR back its earlier value in between.
  test::ScopedEnv elsewhere{"TMPDIR", (dir / "absent-folder").native()};
  EXPECT_EQ(TestMap(Request()).result, TEST_WRITE_FAILED);
  ASSERT_EQ(script.messages.size(), 1u);
  EXPECT_EQ(script.messages[0].text, LoadStringFromTable(465));
  EXPECT_FALSE(TestInProgress());
  EXPECT_FALSE(fs::exists(game.native() + ".args"));
}

TEST_F(TestFlow, AProgramChosenWhenAskedIsStoredAndUsed) {
  ConfigSetString(gameOptions, u"binary", u"");
  script.answers = {IDYES};
  script.files = {game};
  TESTMAPOUTCOME outcome = TestMap(Request());
  ASSERT_EQ(outcome.result, TEST_STARTED);
  EXPECT_EQ(script.messages.at(0).text, LoadStringFromTable(329));
  EXPECT_EQ(ConfigGetStringValue(gameOptions, u"binary"), Utf8ToU16(game.native()));
  Release();
  EXPECT_TRUE(WaitForTestToEnd(std::chrono::seconds(30)));
}

TEST_F(TestFlow, TheNodeBuilderWorksInsideTheTestsPrivateFolder) {
  const fs::path builder = dir / "builder";
  // Removing the shortest ending that starts with a slash leaves the folder: "/a/b/x.wad" gives
  // "/a/b". The builder records that and leaves the wad as it is.
  test::WriteShellScript(builder, "echo \"${1%/*}\" > \"$0.dir\"\n");
  test::SetNodebuilder(builder, u"\"%F\"");
  ConfigSetInteger(wadOptions.get(), u"nodebuild", 2);
  TESTMAPOUTCOME outcome = TestMap(Request());
  ASSERT_EQ(outcome.result, TEST_STARTED);
  const std::vector<std::string> where = test::ReadLines(builder.native() + ".dir");
  ASSERT_EQ(where.size(), 1u);
  // A folder of ours inside the test's own folder, gone once the wad was written.
  EXPECT_EQ(fs::path(where[0]).parent_path(), outcome.tempWad.parent_path());
  EXPECT_FALSE(fs::exists(where[0]));
  // The builder's folder lay inside the run's private one, not beside it, so only the private
  // folder is left here.
  EXPECT_EQ(TempFolderEntries().size(), 1u);
  Release();
  EXPECT_TRUE(WaitForTestToEnd(std::chrono::seconds(30)));
}

// The state letter of /proc/<pid>/stat ("Z" for a zombie); empty when it is gone.
std::string ProcessState(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string id, name, state;
  // The line begins like "123 (zeph) S", so the state is the third word as long as the program
  // name has no space. If the file cannot be opened, the reads fail and the state stays empty.
  stat >> id >> name >> state;
  return state;
}

TEST_F(TestFlow, ALauncherThatStartsTheGameAndExitsKeepsTheWadUntilTheGameEnds) {
  // The launcher leaves a background shell behind and exits at once. That shell waits on the FIFO
  // and writes "present" only if the wad still exists then, so removing the wad when the launcher
  // ends would leave no .seen file.
  test::WriteShellScript(game,
                         "for a in \"$@\"; do wad=\"$a\"; done\n"
                         "(read line < \"" +
                             (dir / "release").native() +
                             "\"; test -f \"$wad\" && echo present > \"$0.seen\") &\n"
                             "exit 0\n");
  TESTMAPOUTCOME outcome = TestMap(Request());
  ASSERT_EQ(outcome.result, TEST_STARTED);
  // The launcher has ended (and waits, unreaped, for the rest of its group).
  for (int i = 0; i < 500 && ProcessState(outcome.process) != "Z"; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  // A zombie keeps its process id until it is reaped, so the id cannot pass to another process
  // while the rest of the group is still running.
  ASSERT_EQ(ProcessState(outcome.process), "Z");
  EXPECT_FALSE(WaitForTestToEnd(std::chrono::milliseconds(100)));
  EXPECT_TRUE(TestInProgress());
  EXPECT_TRUE(fs::exists(outcome.tempWad));

  Release();
  ASSERT_TRUE(WaitForTestToEnd(std::chrono::seconds(30)));
  EXPECT_EQ(test::ReadLines(game.native() + ".seen"), Args{"present"});
  EXPECT_FALSE(fs::exists(outcome.tempWad));
  EXPECT_TRUE(TempFolderEntries().empty());
  EXPECT_EQ(ProcessState(outcome.process), "");  // reaped
}

// Both shells ignore SIGTERM, and the sleeps they start inherit that, so the polite signal alone
// cannot end this run. The doubled escapes leave $$ for the inner shell to expand, so the helper
// file holds the helper's own id.
TEST_F(TestFlow, EndingATestStopsTheWholeGameAndRemovesItsWad) {
  // A game that ignores the request to end, with a helper of its own.
  test::WriteShellScript(
      game,
      "trap '' TERM\n"
      "/bin/sh -c \"trap '' TERM; echo \\$\\$ > '$0.helper'; while :; do /bin/sleep 0.05; done\" &\n"
      "while :; do /bin/sleep 0.05; done\n");
  TESTMAPOUTCOME outcome = TestMap(Request());
  ASSERT_EQ(outcome.result, TEST_STARTED);
  for (int i = 0; i < 500 && test::ReadLines(game.native() + ".helper").empty(); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  // The helper writes this file after setting its trap, so from here on it is known to ignore
  // SIGTERM. Stopping the run sooner could end it the easy way and prove nothing.
  ASSERT_EQ(test::ReadLines(game.native() + ".helper").size(), 1u);
  EXPECT_TRUE(StopTestInProgress(std::chrono::milliseconds(200)));
  EXPECT_FALSE(TestInProgress());
  EXPECT_FALSE(fs::exists(outcome.tempWad));
  EXPECT_TRUE(TempFolderEntries().empty());
  // The game's process id also names its group, which includes the helper it started.
  EXPECT_FALSE(ProcessGroupHasLiveMembers(outcome.process));
  // With no test running there is nothing to end.
  EXPECT_TRUE(StopTestInProgress(std::chrono::milliseconds(10)));
}

TEST_F(TestFlow, ASecondTestStartedWhileTheFirstAsksIsRefusedWith156) {
  // While the first test asks for a program, the person starts another (a real event
  // loop runs inside a question): the second is refused as a test in progress.
  ConfigSetString(gameOptions, u"binary", u"");
  Host h = CurrentHost();
  // Starts as a value the refused call must not return, so the check below also fails if the
  // nested call never happens.
  TestMapResult nested = TEST_STARTED;
  auto ask = h.messageBox;
  // The earlier callback is captured by value under its own name, because calling h.messageBox
  // from here would call this function again.
  h.messageBox = [&, ask](const std::u16string& text, const std::u16string& caption, unsigned style) {
    const int answer = ask(text, caption, style);
    // Only question 329 starts the nested run. Its refusal shows 156 through this same callback,
    // and without the comparison that message would start yet another run.
    if (text == LoadStringFromTable(329)) nested = TestMap(Request()).result;
    return answer;
  };
  InstallHost(h);
  // The single answer goes to the first question, before the nested run begins; message 156 then
  // gets the host's default answer.
  script.answers = {IDNO};
  EXPECT_EQ(TestMap(Request()).result, TEST_NO_PROGRAM);
  EXPECT_EQ(nested, TEST_IN_PROGRESS);
  std::vector<std::u16string> shown;
  for (const auto& m : script.messages) shown.push_back(m.text);
  EXPECT_EQ(shown, (std::vector<std::u16string>{LoadStringFromTable(329), LoadStringFromTable(156),
                                                LoadStringFromTable(157)}));
  EXPECT_FALSE(TestInProgress());
  // A failure wakes whoever waits for the test to end.
  EXPECT_TRUE(WaitForTestToEnd(std::chrono::milliseconds(0)));
}

TEST(TestMapWithZEPH, RefusesWhileATestRunsAndLeavesTheFlagAlone) {
  // Set by hand, with no game process behind it. Both calls below return -1, so the flag is what
  // tells them apart: a refusal must leave it set for the test that is running, and a failed start
  // must leave it clear.
  g_bTesting = 1;
  EXPECT_EQ(TestMapWithZEPH("/tmp/twd.wad", "MAP01", "/bin/true", std::nullopt, nullptr, nullptr), -1);
  EXPECT_TRUE(TestInProgress());
  g_bTesting = 0;
  EXPECT_EQ(TestMapWithZEPH("/tmp/twd.wad", "MAP01", "/no/such/game", std::nullopt, nullptr, nullptr), -1);
  EXPECT_FALSE(TestInProgress());
}

}  // namespace
}  // namespace tessaly
