// The editor's entry point.
#include <QApplication>

#include "app/editor.h"

int main(int argc, char** argv) {
  tessaly::PrepareApplication();
  // Qt takes its own options (-display, -platform, -session and the like) out of argv here;
  // what is left is ours.
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("tessaly"));
  QGuiApplication::setDesktopFileName(QStringLiteral("tessaly"));
  return tessaly::RunEditor(tessaly::ParseCommandLine(argc, argv));
}
