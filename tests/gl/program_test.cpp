// The editor as a program, started as a person starts it on the test's display and driven
// through the X server with xdotool: message boxes answered with Return, File > Exit chosen
// with the mouse and the keyboard. What the boxes say is checked in the in-process start-up
// test (tests/ui/startup_test.cpp); here the process's own exit status and what is left of
// tessaly.cfg.
#include <gtest/gtest.h>

#include <QProcess>
#include <QProcessEnvironment>
#include <filesystem>
#include <string>

#include "support/fixtures.h"

namespace tessaly {
namespace {

namespace fs = std::filesystem;

// xdotool's output; empty when it fails.
QString Xdotool(const QStringList& args) {
  QProcess xdotool;
  xdotool.start(QStringLiteral("timeout"), QStringList{"30", "xdotool"} + args);
  xdotool.waitForFinished(40000);
  return xdotool.exitCode() == 0 ? QString::fromUtf8(xdotool.readAllStandardOutput()).trimmed() : QString();
}

// The first shown window titled exactly "ZEPH Tessaly" (the frame, or a message box when the
// frame does not exist), waiting for it.
QString ProgramWindow() {
  return Xdotool({"search", "--sync", "--onlyvisible", "--name", "^ZEPH Tessaly$"}).section('\n', 0, 0);
}

enum class Act { AnswerTheMessage, ChooseExit };

struct ProgramCase {
  const char* name;
  std::string config;  // tessaly.cfg before the start; empty for none
  bool emptyConfigFolder;
  Act act;
  int exitCode;
  bool cfgUntouched;
};

TEST(Program, EndsWithTheExitCodeOfItsStartUp) {
  const std::string own = "type = \"ZEPH Tessaly Configuration\";\nvertexsize = 6;\n";
  const ProgramCase cases[] = {
      {"no game configuration", own, true, Act::AnswerTheMessage, 2, true},
      {"tessaly.cfg of another program", "type = \"Other\";\n", false, Act::AnswerTheMessage, 1, true},
      {"an ordinary start and Exit", own, false, Act::ChooseExit, 0, false},
  };
  for (const ProgramCase& c : cases) {
    SCOPED_TRACE(c.name);
    test::TempDir dir{"program"};
    const fs::path cfg = dir / "xdg" / "ZEPH Tessaly" / "tessaly.cfg";
    if (!c.config.empty()) {
      fs::create_directories(cfg.parent_path());
      test::WriteFileBytes(cfg, std::vector<uint8_t>(c.config.begin(), c.config.end()));
    }
    QStringList args;
    if (c.emptyConfigFolder) {
      fs::create_directories(dir / "noconf");
      args << "-c" << QString::fromStdString((dir / "noconf").string());
    }
    QProcess editor;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("XDG_CONFIG_HOME", QString::fromStdString((dir / "xdg").string()));
    // Under the sanitizers: the program's own leaks are the in-process tests' to find; here the
    // system's GL driver, unloaded before the leak check, would report leaks no suppression
    // can name.
    env.insert("ASAN_OPTIONS", "detect_leaks=0");
    editor.setProcessEnvironment(env);
    editor.start(QStringLiteral(TESSALY_BINARY_DIR "/tessaly"), args);
    ASSERT_TRUE(editor.waitForStarted(10000));

    const QString window = ProgramWindow();
    ASSERT_FALSE(window.isEmpty()) << "no window appeared";
    if (c.act == Act::AnswerTheMessage) {
      // A box that is shown may not take keys yet: Return again until the program ends.
      for (int tries = 0; tries < 100 && editor.state() != QProcess::NotRunning; ++tries) {
        Xdotool({"key", "--window", window, "Return"});
        editor.waitForFinished(100);
      }
    } else {
      // The File menu's title sits at the left end of the menu bar; Exit is its "x".
      const QString shell = Xdotool({"getwindowgeometry", "--shell", window});
      int x = 0, y = 0;
      for (const QString& line : shell.split('\n')) {
        if (line.startsWith("X=")) x = line.mid(2).toInt();
        if (line.startsWith("Y=")) y = line.mid(2).toInt();
      }
      const auto shown = [] {
        return Xdotool({"search", "--onlyvisible", "--class", "tessaly"}).split('\n').size();
      };
      const qsizetype before = shown();
      Xdotool({"mousemove", QString::number(x + 18), QString::number(y + 10), "click", "1"});
      // Each look asks the X server again; the menu's own window shows within a few.
      for (int look = 0; look < 500 && shown() <= before; ++look) {
      }
      Xdotool({"key", "x"});
    }
    ASSERT_TRUE(editor.state() == QProcess::NotRunning || editor.waitForFinished(30000))
        << "the editor did not end";
    EXPECT_EQ(editor.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(editor.exitCode(), c.exitCode);
    if (c.cfgUntouched) {
      const std::vector<uint8_t> bytes = test::ReadFileBytes(cfg);
      EXPECT_EQ(std::string(bytes.begin(), bytes.end()), c.config);
    } else {
      EXPECT_NE(test::ReadFileBytes(cfg).size(), c.config.size()) << "tessaly.cfg written at exit";
    }
  }
}

}  // namespace
}  // namespace tessaly
