/*
 * Lets saves of wads run while the event loop goes on, and reports each when it is over. start()
 * either finishes a job on the spot or puts it in `saves_`, where one timer polls the entries.
 * poll() or a modal wait() then passes the finished job to end(), which records the outcome,
 * reports it and emits saveEnded. Everything is keyed by wad id.
 */
#include "mapwindow/widget/wadsaves.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QProgressDialog>
#include <QStatusBar>
#include <QToolButton>

#include "document/openwads.h"
#include "foundation/host.h"
#include "foundation/messages.h"
#include "mapwindow/mapwin_save.h"

namespace tessaly {

namespace {

constexpr int kPollMs = 50;
constexpr int kCancelString = 485;

QString QStr(const std::u16string& text) { return QString::fromStdU16String(text); }

}  // namespace

WadSaves::WadSaves(OPENWADS& wads, QStatusBar* statusBar, QWidget* owner)
    : QObject(owner), wads_(wads), statusBar_(statusBar), owner_(owner) {
  timer_.setInterval(kPollMs);
  connect(&timer_, &QTimer::timeout, this, &WadSaves::poll);
}

// end() erases its entry, so the loop takes the first one until none is left; cancelling first
// asks the build to stop before Finish is called.
WadSaves::~WadSaves() {
  timer_.stop();
  while (!saves_.empty()) {
    const int32_t id = saves_.begin()->first;
    cancel(id);
    end(id);
  }
}

void WadSaves::start(const WADSAVEREQUEST& request) {
  Save save;
  save.request = request;
  save.job = WadSaveJob::Begin(wads_, request);
  const int32_t id = request.wadId;
  if (save.job->Ready()) {
    // Refused (a save of the wad already under way among them), failed, or written
    // without nodes: over already.
    const WADSAVEOUTCOME outcome = save.job->Finish();
    outcomes_[id] = outcome;
    const bool saved = ReportMapWindowSave(wads_, outcome, request);
    emit saveEnded(id, saved);
    return;
  }
  // The entry must be in the map before its progress is shown: showProgress stores widget pointers
  // in it, and a reference to a map element stays valid while others come and go.
  Save& held = saves_[id] = std::move(save);
  showProgress(id, held);
  timer_.start();
}

bool WadSaves::busy(int32_t wadId) const { return saves_.count(wadId) != 0; }

void WadSaves::cancel(int32_t wadId) {
  if (auto it = saves_.find(wadId); it != saves_.end()) it->second.job->Cancel();
}

const WADSAVEOUTCOME* WadSaves::lastOutcome(int32_t wadId) const {
  auto it = outcomes_.find(wadId);
  return it == outcomes_.end() ? nullptr : &it->second;
}

void WadSaves::showProgress(int32_t wadId, Save& save) {
  if (!statusBar_) return;
  auto* box = new QWidget(statusBar_);
  box->setObjectName(QStringLiteral("nodeBuild%1").arg(wadId));
  auto* layout = new QHBoxLayout(box);
  layout->setContentsMargins(0, 0, 0, 0);
  save.label = new QLabel(QStr(SaveProgressText(save.job->Progress())), box);
  save.label->setObjectName(QStringLiteral("nodeBuildText"));
  auto* cancel = new QToolButton(box);
  cancel->setObjectName(QStringLiteral("cancelNodeBuild"));
  cancel->setText(QStr(LoadStringFromTable(kCancelString)));
  // Captures the id, not the entry, so a click after the save has ended finds nothing to cancel.
  connect(cancel, &QToolButton::clicked, this, [this, wadId] { this->cancel(wadId); });
  layout->addWidget(save.label);
  layout->addWidget(cancel);
  statusBar_->addPermanentWidget(box);
  box->show();
  save.progress = box;
}

void WadSaves::poll() {
  // Ids are gathered first because end() erases from `saves_`, which would break the loop over it.
  std::vector<int32_t> ready;
  for (auto& [id, save] : saves_) {
    if (save.label) save.label->setText(QStr(SaveProgressText(save.job->Progress())));
    if (save.job->Ready()) ready.push_back(id);
  }
  // A modal wait ends the save it waits for itself, once its dialogue has closed.
  if (waiting_ == 0)
    for (int32_t id : ready) end(id);
  if (saves_.empty()) timer_.stop();
}

bool WadSaves::end(int32_t wadId) {
  auto it = saves_.find(wadId);
  if (it == saves_.end()) return true;
  // Taken out of the map before the report, so code run by the report or by saveEnded finds busy()
  // false for this wad.
  Save save = std::move(it->second);
  saves_.erase(it);
  delete save.progress.data();
  const WADSAVEOUTCOME outcome = save.job->Finish();
  save.job.reset();
  outcomes_[wadId] = outcome;
  const bool saved = ReportMapWindowSave(wads_, outcome, save.request);
  emit saveEnded(wadId, saved);
  return saved;
}

bool WadSaves::wait(int32_t wadId) {
  auto it = saves_.find(wadId);
  if (it == saves_.end()) return true;
  WadSaveJob* job = it->second.job.get();
  if (!job->Ready()) {
    // While this is above zero poll() ends no save, so `job` stays valid through the dialogue's
    // event loop.
    ++waiting_;
    QProgressDialog dialog(owner_);
    dialog.setObjectName(QStringLiteral("nodeBuildProgress"));
    dialog.setWindowTitle(QString::fromStdU16String(kAppName));
    dialog.setLabelText(QStr(SaveProgressText(job->Progress())));
    dialog.setCancelButtonText(QStr(LoadStringFromTable(kCancelString)));
    dialog.setAutoClose(false);
    dialog.setAutoReset(false);
    dialog.setMinimumDuration(0);
    dialog.setWindowModality(Qt::ApplicationModal);
    const NODEJOBPROGRESS start = job->Progress();
    // A range of 0 to 0 would show Qt's endless busy bar, so the maximum is at least 1.
    dialog.setRange(0, std::max(1, start.maps));
    QTimer poll;
    poll.setInterval(kPollMs);
    connect(&poll, &QTimer::timeout, &dialog, [&] {
      const NODEJOBPROGRESS p = job->Progress();
      dialog.setLabelText(QStr(SaveProgressText(p)));
      // The bar counts maps done: with 2 maps, map 1 sets 0 and map 2 sets 1; map 0 is held at 0.
      dialog.setValue(std::max(0, p.map - 1));
      if (job->Ready()) dialog.accept();
    });
    connect(&dialog, &QProgressDialog::canceled, &dialog, [job] { job->Cancel(); });
    poll.start();
    dialog.exec();
    --waiting_;
  }
  return end(wadId);
}

bool WadSaves::run(const WADSAVEREQUEST& request) {
  start(request);
  if (busy(request.wadId)) return wait(request.wadId);
  const WADSAVEOUTCOME* outcome = lastOutcome(request.wadId);
  return outcome && outcome->ok();
}

}  // namespace tessaly
