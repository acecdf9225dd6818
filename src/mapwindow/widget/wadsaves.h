// The saves of the program's map windows that are under way, one a wad at most. A save
// that builds nodes runs on (document/wadsavejob) while the editor goes on: its progress
// ("Building nodes: map 1 of 2 (MAP01)") and a Cancel button sit in the frame's status
// bar until it ends, when the person is told how it went (mapwin_save's
// ReportMapWindowSave). A window that must know the outcome before it goes on (closing
// with Yes, or closing while its wad is saved) waits for it with a modal progress
// dialogue, which can cancel the build as well.
#pragma once

#include <QObject>
#include <QPointer>
#include <QTimer>
#include <map>
#include <memory>

#include "document/wadsavejob.h"

class QLabel;
class QProgressDialog;
class QStatusBar;
class QWidget;

namespace tessaly {

struct OPENWADS;

class WadSaves : public QObject {
  Q_OBJECT
 public:
  // The progress goes into `statusBar` (may be null); dialogues are parented to `owner`.
  WadSaves(OPENWADS& wads, QStatusBar* statusBar, QWidget* owner);
  // Saves still under way are cancelled and finished (the wad is kept as written).
  ~WadSaves() override;

  // Begins the save. Returns once it is under way; when nothing needs waiting for, it
  // has already ended (and been reported).
  void start(const WADSAVEREQUEST& request);
  // Whether a save of the wad is under way.
  bool busy(int32_t wadId) const;
  // Waits, in a modal progress dialogue (object name "nodeBuildProgress"), for the save
  // of the wad to end; true when it ended with the wad saved. A wad without a save
  // under way gives the outcome of none: true.
  bool wait(int32_t wadId);
  // Starts the save and waits for it; true when the wad was saved.
  bool run(const WADSAVEREQUEST& request);
  // Asks the build of the wad's save to stop (the save then ends without new nodes).
  void cancel(int32_t wadId);
  // The last outcome of a save of the wad (for tests and the status of a window).
  const WADSAVEOUTCOME* lastOutcome(int32_t wadId) const;

 signals:
  void saveEnded(int32_t wadId, bool saved);

 private:
  struct Save {
    WADSAVEREQUEST request;
    std::unique_ptr<WadSaveJob> job;
    QPointer<QWidget> progress;  // the status bar's label and button
    QLabel* label = nullptr;
  };
  void poll();
  bool end(int32_t wadId);
  void showProgress(int32_t wadId, Save& save);

  OPENWADS& wads_;
  QPointer<QStatusBar> statusBar_;
  QPointer<QWidget> owner_;
  std::map<int32_t, Save> saves_;
  std::map<int32_t, WADSAVEOUTCOME> outcomes_;
  QTimer timer_;
  int waiting_ = 0;  // a modal wait runs: its own loop ends the save it waits for
};

}  // namespace tessaly
