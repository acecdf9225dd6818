// The editor as a program, started as a person starts it on the test's display and driven
// through the X server with xdotool: message boxes answered with Return, File > Exit chosen
// with the mouse. What the boxes say is checked in the in-process start-up
// test (tests/ui/startup_test.cpp); here the process's own exit status and what is left of
// tessaly.cfg.
#include <gtest/gtest.h>

#include <QDeadlineTimer>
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

struct Rect {
  int x = 0, y = 0, width = 0, height = 0;
};

Rect Geometry(const QString& window) {
  Rect r;
  for (const QString& line : Xdotool({"getwindowgeometry", "--shell", window}).split('\n')) {
    const QString value = line.section('=', 1);
    if (line.startsWith("X=")) r.x = value.toInt();
    if (line.startsWith("Y=")) r.y = value.toInt();
    if (line.startsWith("WIDTH=")) r.width = value.toInt();
    if (line.startsWith("HEIGHT=")) r.height = value.toInt();
  }
  return r;
}

// The pointer rests on the spot before the button goes down, as a hand's does: a click that
// arrives with the pointer's first move into a just-shown window can land where the window
// thinks it was a moment ago.
void Click(int x, int y) {
  Xdotool({"mousemove", QString::number(x), QString::number(y), "sleep", "0.3", "mousedown", "1", "sleep",
           "0.2", "mouseup", "1"});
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
  // The mouse's case first: after a message box answered with Return, the next program's
  // first click on its menu bar was taken as the File menu's Open.
  const ProgramCase cases[] = {
      {"an ordinary start and Exit", own, false, Act::ChooseExit, 0, false},
      {"no game configuration", own, true, Act::AnswerTheMessage, 2, true},
      {"tessaly.cfg of another program", "type = \"Other\";\n", false, Act::AnswerTheMessage, 1, true},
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
    // Nobody reads what it writes; a full pipe would stop it.
    editor.setStandardOutputFile(QProcess::nullDevice());
    editor.setStandardErrorFile(QProcess::nullDevice());
    editor.start(QStringLiteral(TESSALY_BINARY_DIR "/tessaly"), args);
    ASSERT_TRUE(editor.waitForStarted(10000));

    const QString window = ProgramWindow();
    ASSERT_FALSE(window.isEmpty()) << "no window appeared";
    // Each step is repeated until the program ends or the deadline passes: a window that is
    // shown may not take input yet, and a loaded machine is slow to show a menu.
    const QDeadlineTimer deadline(60000);
    const auto running = [&editor] { return editor.state() != QProcess::NotRunning; };
    if (c.act == Act::AnswerTheMessage) {
      while (running() && !deadline.hasExpired()) {
        Xdotool({"key", "--window", window, "Return"});
        editor.waitForFinished(200);
      }
    } else {
      // File > Exit with the mouse: the File menu's title sits at the left end of the menu
      // bar, Exit is the menu's last item.
      while (running() && !deadline.hasExpired()) {
        // Asked each time: a window just shown may not yet stand where it ends up.
        const Rect frame = Geometry(window);
        // The menu is a window of the program's class without a name of its own (the test
        // program's own windows have a class that only begins the same).
        QString menu;
        for (const QString& id : Xdotool({"search", "--onlyvisible", "--class", "^tessaly$"}).split('\n'))
          if (!id.isEmpty() && id != window) menu = id;
        if (menu.isEmpty()) {
          Click(frame.x + 18, frame.y + 10);
        } else {
          const Rect popup = Geometry(menu);
          Click(popup.x + 20, popup.y + popup.height - 12);
        }
        editor.waitForFinished(300);
      }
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
