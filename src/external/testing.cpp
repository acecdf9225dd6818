#include "external/testing.h"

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

// Lets a waiter sleep until the flag is cleared. Never destroyed, so a waiting thread
// that outlives static destruction at exit still finds it.
struct TestEndSignal {
  std::mutex mutex;
  std::condition_variable ended;
};
TestEndSignal& EndSignal() {
  static TestEndSignal* signal = new TestEndSignal;
  return *signal;
}

void ClearTestingFlag() {
  TestEndSignal& s = EndSignal();
  {
    std::lock_guard<std::mutex> lock(s.mutex);
    g_bTesting.store(0);
  }
  s.ended.notify_all();
}

std::string Num(long long n) { return IntToString(n); }

// A new empty file named "twd..." in $TMPDIR (else /tmp). It ends in ".wad" because
// Doom-engine games load a "-file" without that extension as a single lump.
std::optional<fs::path> CreateTempWad() {
  const char* env = std::getenv("TMPDIR");
  fs::path folder = env && *env ? fs::path(env) : fs::path("/tmp");
  std::string name = AbsolutePath(folder / "twdXXXXXX.wad").native();
  int fd = ::mkstemps(name.data(), 4);
  if (fd < 0) return std::nullopt;
  ::close(fd);
  return fs::path(name);
}

void RemoveFile(const fs::path& path) {
  std::error_code ec;
  fs::remove(path, ec);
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
  int32_t idle = 0;
  if (!g_bTesting.compare_exchange_strong(idle, 1)) return -1;
  std::optional<fs::path> executable = ResolveProgram(program);
  pid_t pid = -1;
  if (executable) {
    // The game runs in its own folder, so every file it is given is named absolutely.
    std::optional<fs::path> resource;
    if (resourceWad) resource = AbsolutePath(*resourceWad);
    std::vector<std::string> args =
        BuildTestArguments(AbsolutePath(tempWad), lumpName, program, resource, testingOptions, mapOptions);
    pid = StartProcess(*executable, args, executable->parent_path());
  }
  if (pid < 0) g_bTesting.store(0);
  return pid;
}

void TestThreadProc(TESTTHREADDATA data) {
  WaitForProcess(data.process, std::nullopt);
  RemoveFile(data.tempWad);
  ClearTestingFlag();
}

TESTMAPOUTCOME TestMap(const TESTMAPREQUEST& request) {
  TESTMAPOUTCOME outcome;
  if (TestInProgress()) {
    MessageBoxFromStringTable(156, MB_OK | MB_ICONWARNING);
    outcome.result = TEST_IN_PROGRESS;
    return outcome;
  }

  CONFIG* gameOptions =
      request.gameConfig ? GetOptionsForGame(request.editorConfig, request.gameConfig) : nullptr;
  std::u16string binary = ConfigGetStringValue(gameOptions, u"binary");
  if (binary.empty() && MessageBoxFromStringTable(329, MB_YESNO | MB_ICONWARNING) == IDYES) {
    if (std::optional<fs::path> chosen = BrowseForBinary()) {
      binary = PathToU16(*chosen);
      if (gameOptions) ConfigSetString(gameOptions, u"binary", binary);
    }
  }
  if (binary.empty()) {
    MessageBoxFromStringTable(157, MB_OK | MB_ICONWARNING);
    outcome.result = TEST_NO_PROGRAM;
    return outcome;
  }

  const CONFIG* testing = request.testingOptions ? request.testingOptions : GetTestingOptions(gameOptions);

  std::optional<fs::path> tempWad = CreateTempWad();
  if (!tempWad || !WriteTestWad(request, *tempWad)) {
    if (tempWad) RemoveFile(*tempWad);
    MessageBoxFromStringTable(465, MB_OK | MB_ICONERROR);
    outcome.result = TEST_WRITE_FAILED;
    return outcome;
  }

  pid_t pid = TestMapWithZEPH(*tempWad, request.lumpName, U16ToPath(binary), request.resourceWad, testing,
                              request.mapOptions);
  if (pid < 0) {
    RemoveFile(*tempWad);
    MessageBoxFromStringTable(158, MB_OK | MB_ICONERROR);
    outcome.result = TEST_START_FAILED;
    return outcome;
  }

  try {
    std::thread(TestThreadProc, TESTTHREADDATA{pid, *tempWad}).detach();
  } catch (const std::system_error&) {
    // Without a thread nobody would wait for the game: stop it rather than leave the
    // flag set for ever.
    StopProcessGroup(pid);
    RemoveFile(*tempWad);
    ClearTestingFlag();
    MessageBoxFromStringTable(158, MB_OK | MB_ICONERROR);
    outcome.result = TEST_START_FAILED;
    return outcome;
  }
  outcome.result = TEST_STARTED;
  outcome.process = pid;
  outcome.tempWad = *tempWad;
  return outcome;
}

bool WaitForTestToEnd(std::chrono::milliseconds limit) {
  TestEndSignal& s = EndSignal();
  std::unique_lock<std::mutex> lock(s.mutex);
  return s.ended.wait_for(lock, limit, [] { return g_bTesting.load() == 0; });
}

}  // namespace tessaly
