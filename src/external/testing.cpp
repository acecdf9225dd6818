#include "external/testing.h"

#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <system_error>
#include <thread>

#include "config/mapconfig.h"
#include "config/options.h"
#include "external/nodebuilder.h"
#include "external/process.h"
#include "foundation/host.h"
#include "foundation/messages.h"
#include "foundation/paths.h"
#include "foundation/text.h"
#include "wad/map.h"
#include "wad/wad.h"

namespace tessaly {

namespace fs = std::filesystem;

std::atomic<int32_t> g_bTesting{0};

namespace {

// What the waiting thread and the user-interface thread share besides the flag: the
// running game, so that the editor can end it on its way out. The game's id is set
// only while the game is unreaped (the waiting thread reaps it and clears the id under
// the same lock), so signalling its group under the lock never reaches anybody else.
// Never destroyed, so a waiting thread that outlives static destruction at exit still
// finds it.
struct TestState {
  std::mutex mutex;
  std::condition_variable ended;
  pid_t game = -1;
  bool exitHandlerInstalled = false;
};
TestState& State() {
  static TestState* state = new TestState;
  return *state;
}

bool ClaimTestingFlag() {
  int32_t idle = 0;
  return g_bTesting.compare_exchange_strong(idle, 1);
}

// Clears the flag (and the game) and wakes every WaitForTestToEnd.
void ClearTestingFlag() {
  TestState& s = State();
  {
    std::lock_guard<std::mutex> lock(s.mutex);
    s.game = -1;
    g_bTesting.store(0);
  }
  s.ended.notify_all();
}

void EndTestAtExit() { StopTestInProgress(std::chrono::seconds(2)); }

std::string Num(long long n) { return IntToString(n); }

// A new private folder "twd..." (mode 0700) in $TMPDIR (else /tmp). The test's wad and
// whatever the node builder makes for it live there, out of reach of other users of
// the shared temporary folder.
std::optional<fs::path> CreateTestFolder() {
  const char* env = std::getenv("TMPDIR");
  fs::path folder = env && *env ? fs::path(env) : fs::path("/tmp");
  std::string name = AbsolutePath(folder / "twdXXXXXX").native();
  if (!::mkdtemp(name.data())) return std::nullopt;
  return fs::path(name);
}

void RemoveFolder(const fs::path& folder) {
  std::error_code ec;
  if (!folder.empty()) fs::remove_all(folder, ec);
}

// The copy of the wad with the edited map, written to `target`.
bool WriteTestWad(const TESTMAPREQUEST& request, const fs::path& target) {
  if (!request.wad || !request.map) return false;
  WadPtr copy = DuplicateWadToMemory(request.wad);
  if (!copy) return false;
  if (!UpdateMapToWadStructure(request.map, copy.get(), request.lumpName, request.gameConfig)) return false;
  ConfigPtr maps;
  if (ConfigGetInteger(request.wadOptions, u"nodebuild") == 2 &&
      EnsureHaveNodebuilder(request.editorConfig)) {
    maps = ConfigCreate();
    ConfigSetAtomA(maps.get(), request.lumpName);
  }
  return WriteWad(
      copy.get(), target, maps.get(),
      maps ? ExternalNodeBuilder(NodebuilderSettingsFromConfig(request.editorConfig)) : NodeBuilderFn());
}

// Starts the game (the flag already claimed) and records it as the running test's.
pid_t StartGame(const fs::path& tempWad, std::string_view lumpName, const fs::path& program,
                const std::optional<fs::path>& resourceWad, const CONFIG* testingOptions,
                const CONFIG* mapOptions) {
  std::optional<fs::path> executable = ResolveProgram(program);
  if (!executable) return -1;
  // The game runs in its own folder, so every file it is given is named absolutely.
  std::optional<fs::path> resource;
  if (resourceWad) resource = AbsolutePath(*resourceWad);
  std::vector<std::string> args =
      BuildTestArguments(AbsolutePath(tempWad), lumpName, program, resource, testingOptions, mapOptions);
  const pid_t pid = StartProcess(*executable, args, executable->parent_path());
  if (pid < 0) return -1;
  TestState& s = State();
  std::lock_guard<std::mutex> lock(s.mutex);
  s.game = pid;
  if (!s.exitHandlerInstalled) {
    // The game and its wad must not outlive the editor.
    s.exitHandlerInstalled = std::atexit(EndTestAtExit) == 0;
  }
  return pid;
}

}  // namespace

bool TestInProgress() { return g_bTesting.load() != 0; }

std::vector<std::string> BuildTestArguments(const fs::path& tempWad, std::string_view lumpName,
                                            const fs::path& program,
                                            const std::optional<fs::path>& resourceWad, const CONFIG* testing,
                                            const CONFIG* mapOptions) {
  std::vector<std::string> args{program.native()};

  args.push_back("-warp");
  int number = MapNumberFromLumpname(lumpName);
  if (number < 0 && IsMapLumpnameA(lumpName)) {
    // E#M#: the engine takes episode and map as two numbers.
    args.push_back(std::string(1, lumpName[1]));
    args.push_back(std::string(1, lumpName[3]));
  } else {
    args.push_back(Num(number));
  }

  args.push_back("-skill");
  args.push_back(Num(ConfigGetInteger(testing, u"difficulty")));

  int gametype = ConfigGetInteger(testing, u"gametype");
  if (gametype == 7) {
    // "Map Default": the map's own game type, whose default is single-player.
    gametype = ConfigNodeExists(mapOptions, u"gametype") ? ConfigGetInteger(mapOptions, u"gametype") : 6;
  }
  const bool singlePlayer = gametype == 6;
  args.push_back("-gametype");
  args.push_back(Num(singlePlayer ? 0 : gametype));

  // The skin is one argument even when the name holds a space.
  std::u16string skin = ConfigGetStringValue(testing, u"skin");
  if (skin.empty()) skin = LoadStringFromTable(147);
  args.push_back("+skin");
  args.push_back(U16ToUtf8(skin));

  if (ConfigGetInteger(testing, u"renderer")) args.push_back("-opengl");
  if (ConfigGetInteger(testing, u"windowed")) args.push_back("-win");
  if (ConfigGetInteger(testing, u"sfx") == 0) args.push_back("-nosound");
  if (ConfigGetInteger(testing, u"music") == 0)
    args.push_back("-nomusic");
  else if (ConfigGetInteger(testing, u"musictype"))
    args.push_back("-nodigmusic");
  if (!singlePlayer) args.push_back("-server");

  for (const std::u16string& word : SplitCommandLine(ConfigGetStringValue(testing, u"params")))
    args.push_back(U16ToUtf8(word));

  args.push_back("-file");
  args.push_back(tempWad.native());
  if (resourceWad) {
    args.push_back("-file");
    args.push_back(resourceWad->native());
  }
  return args;
}

pid_t TestMapWithZEPH(const fs::path& tempWad, std::string_view lumpName, const fs::path& program,
                      const std::optional<fs::path>& resourceWad, const CONFIG* testingOptions,
                      const CONFIG* mapOptions) {
  if (!ClaimTestingFlag()) return -1;
  const pid_t pid = StartGame(tempWad, lumpName, program, resourceWad, testingOptions, mapOptions);
  if (pid < 0) ClearTestingFlag();
  return pid;
}

void TestThreadProc(TESTTHREADDATA data) {
  // The game itself may be a child of what we started (a launcher that exits at once):
  // the test lasts until the whole group has ended. The leader stays unreaped till
  // then, so that its group id keeps naming only this game.
  WaitForExitWithoutReaping(data.process, std::nullopt);
  WaitForProcessGroupToEnd(data.process, std::nullopt);
  std::error_code ec;
  fs::remove(data.tempWad, ec);
  RemoveFolder(data.tempFolder);
  TestState& s = State();
  {
    std::lock_guard<std::mutex> lock(s.mutex);
    ReapProcess(data.process);
    s.game = -1;
    g_bTesting.store(0);
  }
  s.ended.notify_all();
}

TESTMAPOUTCOME TestMap(const TESTMAPREQUEST& request) {
  TESTMAPOUTCOME outcome;
  // Claimed here, before anything can let other code run (the questions below), so that
  // a second test is always refused with 156 and never fails later as a start failure.
  if (!ClaimTestingFlag()) {
    MessageBoxFromStringTable(156, MB_OK | MB_ICONWARNING);
    outcome.result = TEST_IN_PROGRESS;
    return outcome;
  }
  auto fail = [&outcome](TestMapResult result, int message, const fs::path& folder) {
    RemoveFolder(folder);
    ClearTestingFlag();
    MessageBoxFromStringTable(message, MB_OK | (message == 157 ? MB_ICONWARNING : MB_ICONERROR));
    outcome.result = result;
    return outcome;
  };

  CONFIG* gameOptions =
      request.gameConfig ? GetOptionsForGame(request.editorConfig, request.gameConfig) : nullptr;
  std::u16string binary = ConfigGetStringValue(gameOptions, u"binary");
  if (binary.empty() && MessageBoxFromStringTable(329, MB_YESNO | MB_ICONWARNING) == IDYES) {
    if (std::optional<fs::path> chosen = BrowseForBinary()) {
      binary = PathToU16(*chosen);
      if (gameOptions) ConfigSetString(gameOptions, u"binary", binary);
    }
  }
  if (binary.empty()) return fail(TEST_NO_PROGRAM, 157, {});

  const CONFIG* testing = request.testingOptions ? request.testingOptions : GetTestingOptions(gameOptions);

  std::optional<fs::path> folder = CreateTestFolder();
  if (!folder) return fail(TEST_WRITE_FAILED, 465, {});
  const fs::path tempWad = *folder / "twd.wad";
  if (!WriteTestWad(request, tempWad)) return fail(TEST_WRITE_FAILED, 465, *folder);

  const pid_t pid = StartGame(tempWad, request.lumpName, U16ToPath(binary), request.resourceWad, testing,
                              request.mapOptions);
  if (pid < 0) return fail(TEST_START_FAILED, 158, *folder);

  try {
    std::thread(TestThreadProc, TESTTHREADDATA{pid, tempWad, *folder}).detach();
  } catch (const std::system_error&) {
    // Without a thread nobody would wait for the game: stop it rather than leave the
    // flag set for ever.
    StopProcessGroup(pid);
    return fail(TEST_START_FAILED, 158, *folder);
  }
  outcome.result = TEST_STARTED;
  outcome.process = pid;
  outcome.tempWad = tempWad;
  return outcome;
}

bool StopTestInProgress(std::chrono::milliseconds grace) {
  TestState& s = State();
  pid_t game;
  {
    std::lock_guard<std::mutex> lock(s.mutex);
    game = s.game;
    if (game > 0) ::kill(-game, SIGTERM);
  }
  if (game <= 0) return WaitForTestToEnd(std::chrono::milliseconds(0));
  if (WaitForTestToEnd(grace)) return true;
  {
    std::lock_guard<std::mutex> lock(s.mutex);
    if (s.game == game) ::kill(-game, SIGKILL);
  }
  return WaitForTestToEnd(std::chrono::seconds(5));
}

bool WaitForTestToEnd(std::chrono::milliseconds limit) {
  TestState& s = State();
  std::unique_lock<std::mutex> lock(s.mutex);
  return s.ended.wait_for(lock, limit, [] { return g_bTesting.load() == 0; });
}

}  // namespace tessaly
