// The editor's start-up and shutdown as the program runs them: what ends it early with which
// message and exit code, what it leaves of tessaly.cfg, and that a bad wad on the command
// line is only a message.
#include <gtest/gtest.h>

#include "config/options.h"
#include "foundation/config.h"
#include "foundation/messages.h"
#include "support/fixtures.h"
#include "support/options_env.h"
#include "ui/editor_run.h"

namespace tessaly {
namespace {

namespace fs = std::filesystem;

// The expected text comes from the same string table as the editor's, so the cases check which
// message appears and not its wording.
std::string Text(int number) { return QString::fromStdU16String(LoadStringFromTable(number)).toStdString(); }

// Absent means no regular file, so a folder of that name counts as absent too. Untouched means the
// same bytes as before the run, and Written a file that loads again with the old settings and the
// new placements.
enum class CfgAfter { Absent, Untouched, Written };

// One run of the editor: what is set up before it, what happens during it and what must be found
// afterwards. An empty whileRunning means that nothing is done while the frame is up.
struct StartupCase {
  const char* name;
  // Prepares the places; returns the extra arguments.
  std::function<std::vector<std::string>(const test::OptionsEnv&, const test::TempDir&)> prepare;
  std::vector<int> messages;  // shown, in order
  int exitCode;
  CfgAfter cfg;
  // Done to the files once the frame is up, before Exit.
  std::function<void(const test::OptionsEnv&)> whileRunning = {};
};

// The vertexsize of 7 is a marker: finding it again after the run shows that the settings read at
// the start were kept when the file was written.
const std::string kOwnConfig = "type = \"ZEPH Tessaly Configuration\";\nvertexsize = 7;\n";

TEST(Startup, EndsEarlyOrGoesOnAsTheTableSays) {
  const StartupCase cases[] = {
      {"the options folder cannot be made",
       [](const test::OptionsEnv& env, const test::TempDir&) {
         // The home folder has to exist before a file can be put into it. That file then blocks
         // the path where the options folder would be created.
         fs::create_directories(env.home.path);
         test::WriteFileBytes(env.home.path / "xdg", {'x'});  // XDG_CONFIG_HOME is a file
         return std::vector<std::string>{};
       },
       {5},
       1,
       CfgAfter::Absent},
      {"tessaly.cfg belongs to another program",
       [](const test::OptionsEnv& env, const test::TempDir&) {
         env.WriteEditorConfig("type = \"Something Else\";\n");
         return std::vector<std::string>{};
       },
       {5},
       1,
       CfgAfter::Untouched},
      {"no game configuration: tessaly.cfg is left as it was",
       [](const test::OptionsEnv& env, const test::TempDir& dir) {
         env.WriteEditorConfig(kOwnConfig);
         // The folder exists but is empty, so the run fails for want of configurations and not
         // because of a bad path.
         fs::create_directories(dir / "noconf");
         return std::vector<std::string>{"-c", (dir / "noconf").string()};
       },
       {396},
       2,
       CfgAfter::Untouched},
      {"no game configuration and no tessaly.cfg: none is made",
       [](const test::OptionsEnv&, const test::TempDir& dir) {
         fs::create_directories(dir / "empty folder");
         return std::vector<std::string>{"-c", (dir / "empty folder").string()};
       },
       {396},
       2,
       CfgAfter::Absent},
      {"a wad that does not exist is a message and the editor goes on",
       [](const test::OptionsEnv& env, const test::TempDir& dir) {
         env.WriteEditorConfig(kOwnConfig);
         return std::vector<std::string>{(dir / "no such.wad").string()};
       },
       {4},
       0,
       CfgAfter::Written},
      {"tessaly.cfg cannot be written at exit",
       [](const test::OptionsEnv& env, const test::TempDir&) {
         env.WriteEditorConfig(kOwnConfig);
         return std::vector<std::string>{};
       },
       {144},
       0,
       CfgAfter::Absent,
       [](const test::OptionsEnv& env) {
         // A folder in the file's place, which no rename can replace.
         fs::remove(env.File());
         // The entry inside keeps the folder from being empty.
         fs::create_directories(env.File() / "taken");
       }},
  };
  for (const StartupCase& c : cases) {
    SCOPED_TRACE(c.name);
    // A new environment and folder for each case, so no file of an earlier run can influence this
    // one.
    test::OptionsEnv env;
    test::TempDir dir{"startup"};
    // The program's name comes first, as in argv; the case's own arguments follow.
    std::vector<std::string> args{"tessaly"};
    for (std::string& arg : c.prepare(env, dir)) args.push_back(std::move(arg));
    // Read after prepare() and before the run, as the reference for Untouched. Without a file it
    // stays empty.
    const std::vector<uint8_t> before =
        fs::exists(env.File()) ? test::ReadFileBytes(env.File()) : std::vector<uint8_t>{};
    // Before Exit the person waits for the messages of the start, all but one at exit.
    const size_t beforeExit = c.whileRunning ? 0 : c.messages.size();
    // The callback can come again after Exit was chosen, and the flag keeps the file changes and
    // the Exit from happening twice.
    bool exited = false;
    const test::EDITORRUN run = test::RunEditorAsAPerson(args, [&](MainFrame& frame, test::EDITORRUN& so) {
      if (exited || so.messages.size() < beforeExit) return;
      // By now the configuration has been read, so replacing the file affects only the writing at
      // exit.
      if (c.whileRunning) c.whileRunning(env);
      exited = true;
      test::ChooseExit(frame);
    });
    std::vector<std::string> expected;
    for (int number : c.messages) expected.push_back(Text(number));
    EXPECT_EQ(run.messages, expected);
    EXPECT_EQ(run.exitCode, c.exitCode);
    // Codes 1 and 2 belong to starts that end before there is a frame; a run that shows one ends
    // with 0 here, even when saving fails.
    EXPECT_EQ(run.frameSeen, c.exitCode == 0);
    EXPECT_EQ(g_lpcfgMain, nullptr) << "the editor configuration is unloaded";
    switch (c.cfg) {
      case CfgAfter::Absent:
        EXPECT_FALSE(fs::is_regular_file(env.File()));
        break;
      case CfgAfter::Untouched:
        EXPECT_EQ(test::ReadFileBytes(env.File()), before);
        break;
      case CfgAfter::Written: {
        // Loaded afresh from disk, since the editor's own copy is already gone.
        ConfigPtr written = ConfigLoad(env.File());
        ASSERT_TRUE(written);
        EXPECT_EQ(ConfigGetInteger(written.get(), u"vertexsize"), 7) << "the settings read at start";
        DOCKPLACEMENT p;
        for (const char16_t* panel : {u"toolbar", u"infobar", u"wadlist"})
          EXPECT_EQ(GetDockWndPosOptions(written.get(), p, panel), 1) << "the panels' placements are stored";
        EXPECT_TRUE(ConfigNodeExists(ConfigGetSubsection(written.get(), u"window"), u"width"));
        break;
      }
    }
  }
}

}  // namespace
}  // namespace tessaly
