// Runs the editor in the test's own process as main() does after making the application
// object (RunEditor with a command line), while a stand-in person looks at the screen every
// few milliseconds and acts through the real widgets: message boxes are read and answered
// with OK, and once the frame is up and no dialogue is open the test's own step runs. Nothing
// of the program is reached except what a person sees: the windows QApplication lists.
//
// This is how the start-up's messages are read: the host's message boxes are real QMessageBoxes
// (objectName "hostmessagebox"), found as the active modal widget.
#pragma once

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDeadlineTimer>
#include <QMessageBox>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <functional>
#include <string>
#include <vector>

#include "app/editor.h"
#include "frame/mainframe.h"
#include "platform/host_qt.h"

namespace tessaly::test {

struct EDITORRUN {
  int exitCode = -1;
  std::vector<std::string> messages;  // the texts of the message boxes, in order
  bool frameSeen = false;
};

// The editor's frame while it is shown.
inline MainFrame* ShownFrame() {
  for (QWidget* widget : QApplication::topLevelWidgets())
    if (auto* frame = qobject_cast<MainFrame*>(widget); frame && frame->isVisible()) return frame;
  return nullptr;
}

// `step` runs whenever the frame is shown and no dialogue is open; it is given the run so far
// and acts as a person would (a menu command, a click). `dialog`, when set, is offered every
// modal widget that is not a message box first; it returns true when it dealt with it.
inline EDITORRUN RunEditorAsAPerson(const std::vector<std::string>& args,
                                    std::function<void(MainFrame&, EDITORRUN&)> step,
                                    std::function<bool(QWidget*)> dialog = {}, int deadlineMs = 60000) {
  EDITORRUN run;
  QTimer eyes;
  const QDeadlineTimer deadline(deadlineMs);
  QObject::connect(&eyes, &QTimer::timeout, [&] {
    if (deadline.hasExpired()) {
      ADD_FAILURE() << "the editor was still running at the deadline";
      eyes.stop();
      if (QWidget* modal = QApplication::activeModalWidget()) QMetaObject::invokeMethod(modal, "reject");
      QCoreApplication::exit(99);
      return;
    }
    if (QWidget* modal = QApplication::activeModalWidget()) {
      if (auto* box = qobject_cast<QMessageBox*>(modal); box && box->objectName() == kHostMessageBoxName) {
        if (!box->isVisible()) return;
        run.messages.push_back(box->text().toStdString());
        QAbstractButton* ok = box->button(QMessageBox::Ok);
        if (!ok && !box->buttons().isEmpty()) ok = box->buttons().front();
        if (ok) QTest::mouseClick(ok, Qt::LeftButton);
        return;
      }
      if (dialog && modal->isVisible()) dialog(modal);
      return;
    }
    if (MainFrame* frame = ShownFrame()) {
      run.frameSeen = true;
      if (step) step(*frame, run);
    }
  });
  eyes.start(5);
  std::vector<const char*> argv;
  for (const std::string& arg : args) argv.push_back(arg.c_str());
  run.exitCode = RunEditor(ParseCommandLine(static_cast<int>(argv.size()), argv.data()));
  eyes.stop();
  return run;
}

// File > Exit, as chosen from the menu.
inline void ChooseExit(MainFrame& frame) {
  if (QAction* exit = FindMenuAction(frame.popup(IDP_FILE), IDM_FILE_EXIT)) exit->trigger();
}

}  // namespace tessaly::test
