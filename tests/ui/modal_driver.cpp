/*
 * Waits for modal dialogs from inside their own event loops and runs one queued action on each. A
 * zero timer calls Step, which compares the active modal widget with the front of the queue, acts
 * on a match and otherwise arms the timer again through Schedule. The timers hold only a weak
 * pointer to the shared state, so one that fires after the driver has gone does nothing.
 * Expectations must be queued before the call that opens the dialog, since that call blocks.
 */
#include "ui/modal_driver.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QTest>
#include <QTimer>

namespace tessaly::test {

struct ModalDriver::State {
  struct Expectation {
    QString name;
    std::function<void(QWidget*)> act;
  };
  std::deque<Expectation> queue;
  QPointer<QWidget> acted;  // the dialog last acted on, until it has gone
  QString actedName;
  int deadlineMs = 0;
  // Serves two waits: for the front expectation's dialog to appear and, after an action, for that
  // dialog to go.
  QDeadlineTimer deadline;
  // True while a timer is pending, so that repeated calls to Schedule do not pile up timers.
  bool armed = false;
};

namespace {

using StatePtr = std::weak_ptr<ModalDriver::State>;

void Schedule(const StatePtr& weak);

// One look at the active modal widget; runs inside whatever event loop is running.
void Step(const StatePtr& weak) {
  // Holds the state for the whole step, so it outlives the action even if the driver is destroyed
  // meanwhile.
  std::shared_ptr<ModalDriver::State> s = weak.lock();
  if (!s) return;
  s->armed = false;
  QWidget* modal = QApplication::activeModalWidget();
  // A dialog acted on must go, or the test would wait in its loop for ever.
  if (s->acted && s->acted->isVisible() && s->acted == modal) {
    if (s->deadline.hasExpired()) {
      ADD_FAILURE() << "the dialog " << s->actedName.toStdString() << " stayed open after its action";
      if (auto* dialog = qobject_cast<QDialog*>(modal)) dialog->reject();
      s->acted = nullptr;
    }
    Schedule(weak);
    return;
  }
  // Reached when the dialog has closed or another modal widget has taken its place, as when the
  // action opened a nested dialog.
  s->acted = nullptr;
  if (s->queue.empty()) return;
  if (modal && modal->objectName() == s->queue.front().name) {
    // Moved out before the pop, which destroys the entry; the action may also add expectations to
    // the queue while it runs.
    auto act = std::move(s->queue.front().act);
    s->actedName = s->queue.front().name;
    s->queue.pop_front();
    s->acted = modal;
    s->deadline = QDeadlineTimer(s->deadlineMs);
    // The next look first, so that a dialog the action opens is seen from its own loop.
    Schedule(weak);
    act(modal);
    return;
  }
  if (s->deadline.hasExpired()) {
    ADD_FAILURE() << "waited in vain for the dialog " << s->queue.front().name.toStdString()
                  << "; active: " << (modal ? modal->objectName().toStdString() : std::string("none"));
    // Emptied so that the destructor does not report the same expectations a second time.
    s->queue.clear();
    if (auto* dialog = qobject_cast<QDialog*>(modal)) dialog->reject();
    return;
  }
  Schedule(weak);
}

void Schedule(const StatePtr& weak) {
  if (auto s = weak.lock()) {
    if (s->armed) return;
    s->armed = true;
  }
  QTimer::singleShot(0, [weak] { Step(weak); });
}

}  // namespace

ModalDriver::ModalDriver(int deadlineMs) : state_(std::make_shared<State>()) {
  state_->deadlineMs = deadlineMs;
}

ModalDriver::~ModalDriver() {
  for (const auto& e : state_->queue) ADD_FAILURE() << "the dialog " << e.name.toStdString() << " never came";
  state_->queue.clear();
}

ModalDriver& ModalDriver::expect(const QString& name, std::function<void(QWidget*)> act) {
  // The clock starts only for the first in an empty queue. Later entries get theirs when the one
  // before is met, as Step then sets a new deadline.
  if (state_->queue.empty()) state_->deadline = QDeadlineTimer(state_->deadlineMs);
  state_->queue.push_back({name, std::move(act)});
  arm();
  return *this;
}

size_t ModalDriver::pending() const { return state_->queue.size(); }

void ModalDriver::arm() { Schedule(state_); }

void ClickButton(QWidget* dialog, const QString& name) {
  auto* button = dialog ? dialog->findChild<QAbstractButton*>(name) : nullptr;
  if (!button) {
    ADD_FAILURE() << "no button " << name.toStdString();
    return;
  }
  QTest::mouseClick(button, Qt::LeftButton);
}

}  // namespace tessaly::test

namespace tessaly::test {

void ClickCheck(QAbstractButton* button) {
  if (!button) {
    ADD_FAILURE() << "no button";
    return;
  }
  // Aims 8 pixels in from the left, or at the middle when the button is narrower than 16 pixels: a
  // width of 10 gives x = 5.
  QTest::mouseClick(button, Qt::LeftButton, {},
                    QPoint(std::min(8, button->width() / 2), button->height() / 2));
}

void Settle() {
  QCoreApplication::processEvents();
  // Deferred deletes are not handled by processEvents, so they are sent explicitly.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

}  // namespace tessaly::test
