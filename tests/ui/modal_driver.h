// Drives the modal dialogs that the code under test opens. Each expectation names the
// dialog (its objectName) and what to do with it; the driver re-arms a zero timer, which
// runs inside the dialog's own event loop, until the active modal widget has that name,
// then acts, and goes on to the next expectation. An expectation not met by the deadline
// fails the test and rejects whatever modal widget is open, so nothing hangs.
#pragma once

#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <deque>
#include <functional>
#include <memory>

class QAbstractButton;

namespace tessaly::test {

class ModalDriver {
 public:
  explicit ModalDriver(int deadlineMs = 10000);
  ~ModalDriver();  // fails the test for every expectation left
  ModalDriver(const ModalDriver&) = delete;
  ModalDriver& operator=(const ModalDriver&) = delete;

  // When the modal widget named `name` is active, runs `act` on it (which ends it, as a
  // person would: a button clicked, a key pressed).
  ModalDriver& expect(const QString& name, std::function<void(QWidget*)> act);
  // How many expectations are still waiting.
  size_t pending() const;

  struct State;

 private:
  void arm();
  std::shared_ptr<State> state_;
};

// Clicks the dialog's push button with that objectName ("1" OK, "2" Cancel) with the mouse.
void ClickButton(QWidget* dialog, const QString& name);
// Clicks a check box or radio button on its indicator, where a click always lands.
void ClickCheck(QAbstractButton* button);
// Lets queued calls run and windows closed with WA_DeleteOnClose go.
void Settle();
// Finds a child by objectName and type, failing the test when there is none.
template <typename T>
T* Child(QWidget* parent, const QString& name) {
  T* child = parent ? parent->findChild<T*>(name) : nullptr;
  if (!child) ADD_FAILURE() << "no child named " << name.toStdString();
  return child;
}

}  // namespace tessaly::test
