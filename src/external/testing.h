// Testing a map in the game: the map's wad is copied into a temporary "twd" wad with
// the edited map in it, the game is started on it with a command line that warps to
// the map, and a waiting thread deletes the temporary wad when the game has ended.
// Only one test runs at a time.
//
// Threads: the user-interface thread starts a test and reads g_bTesting; the waiting
// thread blocks on the game and then deletes its own temporary file and clears the
// flag. The flag (and the signal TestEnded waits on) is all the two threads share.
#pragma once

#include <sys/types.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/config.h"

namespace tessaly {

struct MAP;
struct WAD;

// Set when a game process has been started, cleared by the waiting thread.
extern std::atomic<int32_t> g_bTesting;
bool TestInProgress();

// The game's argument vector, in this order: the program as given, "-warp" and the
// map's number (two numbers, episode and map, for an E#M# map), "-skill" and
// "difficulty", "-gametype" and the game type ("gametype", or the map options' own
// when it is 7 "Map Default"; 6 "Single-Player" is passed as 0), "+skin" and "skin"
// (message 147 when empty), "-opengl" when "renderer" is set, "-win" when "windowed",
// "-nosound" when "sfx" is 0, "-nomusic" when "music" is 0 or else "-nodigmusic" when
// "musictype" is set, "-server" unless single-player, the words of "params" (split
// like a command line), "-file" and the temporary wad, then "-file" and the resource
// wad when there is one.
std::vector<std::string> BuildTestArguments(const std::filesystem::path& tempWad, std::string_view lumpName,
                                            const std::filesystem::path& program,
                                            const std::optional<std::filesystem::path>& resourceWad,
                                            const CONFIG* testingOptions, const CONFIG* mapOptions);

// Starts the game with BuildTestArguments in the program's own folder and sets
// g_bTesting. The process id; -1 (flag unchanged) when a test is already running or
// the program cannot be started. The game is ended when the program exits normally
// (StopTestInProgress from an exit handler) or dies (a parent-death signal).
pid_t TestMapWithZEPH(const std::filesystem::path& tempWad, std::string_view lumpName,
                      const std::filesystem::path& program,
                      const std::optional<std::filesystem::path>& resourceWad, const CONFIG* testingOptions,
                      const CONFIG* mapOptions);

// What the waiting thread is given, and owns.
struct TESTTHREADDATA {
  pid_t process = -1;
  std::filesystem::path tempWad;
  std::filesystem::path tempFolder;  // the private folder holding it, removed with it (may be empty)
};
// The waiting thread's body: waits until the game's whole process group has ended (a
// launcher may start the game and exit), deletes the temporary wad and its folder,
// reaps the game and clears g_bTesting.
void TestThreadProc(TESTTHREADDATA data);

// The choices a test is made with (the testing dialogue fills them in before).
struct TESTMAPREQUEST {
  const MAP* map = nullptr;
  const WAD* wad = nullptr;  // the map's wad; copied, never changed
  std::string lumpName;      // the map's name in the wad (8-bit)
  const CONFIG* gameConfig = nullptr;
  const CONFIG* wadOptions = nullptr;      // "nodebuild" 2: run the external node builder
  const CONFIG* mapOptions = nullptr;      // the map's "gametype" for "Map Default"
  const CONFIG* testingOptions = nullptr;  // null: the game's stored testing options
  // The editor configuration: the game's stored options (program, testing options) and
  // the node builder live there, and a program chosen by the person is stored there.
  CONFIG* editorConfig = nullptr;
  std::optional<std::filesystem::path> resourceWad;
};

enum TestMapResult : int {
  TEST_STARTED = 0,
  TEST_IN_PROGRESS = 1,   // message 156
  TEST_NO_PROGRAM = 2,    // message 157 (after offering to choose one, message 329)
  TEST_WRITE_FAILED = 3,  // message 465: the temporary wad could not be made or written
  TEST_START_FAILED = 4,  // message 158
};

struct TESTMAPOUTCOME {
  TestMapResult result = TEST_START_FAILED;
  pid_t process = -1;             // the game, when started
  std::filesystem::path tempWad;  // the temporary wad, when started
};

// The test flow after the dialogue: refuses while a test runs (message 156, in every
// case: the flag is taken first), finds the game program ("binary" of the game's
// options, offering to choose one), writes the wad with the edited map as "twd.wad" in
// a new private folder "twd..." of the temporary folder (running the node builder
// there when the wad's options ask for it), starts the game on it and a thread that
// waits for it. Every failure is shown, clears the flag (waking WaitForTestToEnd) and
// leaves no temporary file; the map and its wad are unchanged.
TESTMAPOUTCOME TestMap(const TESTMAPREQUEST& request);

// Waits until no test is in progress, at most `limit`; true when none is.
bool WaitForTestToEnd(std::chrono::milliseconds limit);

// Ends a running test's game (its whole group: SIGTERM, SIGKILL after `grace`) and
// waits for the waiting thread to remove the temporary wad; true when no test is in
// progress afterwards. Called at exit; the editor may call it on its way out first.
bool StopTestInProgress(std::chrono::milliseconds grace);

}  // namespace tessaly
