/*
 * Builds a sub-window from a map request, taking over the map by move, and supplies a factory that
 * hands such windows to the frame. The destructor gives back the wad references, so the wad list
 * has to outlive every window. A close can be refused until closeWithoutAsking() sets the flag
 * that overrides the refusal.
 */
#include "ui/test_map_window.h"

#include <QCloseEvent>

namespace tessaly::test {

TestMapWindow::TestMapWindow(OPENWADS& w, MAPWINDOWREQUEST& request)
    : view(new QWidget),
      wads(w),
      map(std::move(request.map)),
      lumpName(request.lumpName),
      gameConfig(request.gameConfig),
      wadId(request.wadId),
      iwadId(request.iwadId) {
  view->setFocusPolicy(Qt::StrongFocus);
  view->setObjectName(QStringLiteral("mapview"));
  setWidget(view);
  setWindowTitle(QString::fromStdU16String(GetWadTitle(wads, wadId) + u" - " + lumpName));
  resize(320, 240);
}

TestMapWindow::~TestMapWindow() {
  ReleaseWad(wads, wadId);
  // A negative id means there is no second wad to release.
  if (iwadId >= 0) ReleaseWad(wads, iwadId);
}

void TestMapWindow::closeWithoutAsking() {
  forced_ = true;
  close();
}

void TestMapWindow::closeEvent(QCloseEvent* event) {
  if (refuseClose && !forced_) {
    event->ignore();
    return;
  }
  QMdiSubWindow::closeEvent(event);
}

MapWindowFactory TestMapWindowFactory(OPENWADS& wads, std::vector<QPointer<TestMapWindow>>* made) {
  return [&wads, made](MAPWINDOWREQUEST& request) -> QMdiSubWindow* {
    auto* window = new TestMapWindow(wads, request);
    if (made) made->push_back(window);
    return window;
  };
}

}  // namespace tessaly::test
