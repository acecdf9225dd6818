// The core's host on Qt: message boxes, file and colour dialogs, the clipboard.
#include "platform/host_qt.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QColorDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>
#include <QTest>

#include "foundation/host.h"
#include "foundation/messages.h"
#include "support/fixtures.h"
#include "ui/modal_driver.h"

namespace tessaly {
namespace {

namespace fs = std::filesystem;

// The Qt host for one test; the plain one again afterwards.
struct ScopedQtHost {
  ScopedQtHost() { InstallQtHost(); }
  // Puts in a default-constructed Host, not whichever host was current before, so two of these
  // scopes must not be nested.
  ~ScopedQtHost() { InstallHost(Host{}); }
};

// The stored filter is a run of tab-ended fields, description then pattern. QtNameFilters joins
// the pairs with ";;" and writes the patterns in brackets: "*.png; *.bmp" becomes "(*.png *.bmp)",
// and "*.*" becomes "*". A description that already ends in its bracketed pattern, such as
// "Executable files (*.exe)", must not get it twice.
TEST(QtHost, FiltersBecomeQtNameFilters) {
  struct Case {
    std::u16string filter;
    QString expected;
  };
  const Case cases[] = {
      {LoadFilterString(136), "Wad files (*.wad *.zph);;All files (*)"},
      {u"Executable files (*.exe)\t*.exe\tAll files (*.*)\t*.*\t", "Executable files (*.exe);;All files (*)"},
      {u"Pictures\t*.png; *.bmp\t", "Pictures (*.png *.bmp)"},
      {u"Wads\t*.wad", "Wads (*.wad)"},  // the last pair without its tab
      {u"", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(QString::fromStdU16String(c.filter).toStdString());
    EXPECT_EQ(QtNameFilters(c.filter), c.expected);
  }
}

// Each case gives the style flags, the button to press and the answer expected back, so the test
// covers the choice of buttons as well as the translation of the pressed one into its ID.
TEST(QtHost, AMessageBoxAsksWithTheProgramsCaptionAndGivesTheAnswer) {
  ScopedQtHost qt;
  struct Case {
    unsigned style;
    QMessageBox::StandardButton press;
    int answer;
  };
  const Case cases[] = {
      {MB_YESNOCANCEL | MB_ICONWARNING, QMessageBox::No, IDNO},
      {MB_YESNOCANCEL | MB_ICONWARNING, QMessageBox::Cancel, IDCANCEL},
      {MB_YESNO | MB_ICONQUESTION, QMessageBox::Yes, IDYES},
      {MB_OKCANCEL, QMessageBox::Ok, IDOK},
      {MB_ICONERROR, QMessageBox::Ok, IDOK},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.style);
    QString title, text;
    int buttons = 0;
    test::ModalDriver driver;
    // The expectation has to be queued before HostMessageBox is called, because that call returns
    // only once the box is answered. The lambda runs inside the box's own event loop.
    driver.expect(kHostMessageBoxName, [&](QWidget* widget) {
      auto* box = static_cast<QMessageBox*>(widget);
      title = box->windowTitle();
      text = box->text();
      buttons = static_cast<int>(box->buttons().size());
      // The click comes last, since it ends the box. What was read from the box is kept in locals
      // and checked after the call has returned.
      QTest::mouseClick(box->button(c.press), Qt::LeftButton);
    });
    EXPECT_EQ(HostMessageBox(u"<b>a & b.wad</b> has changed", c.style), c.answer);
    EXPECT_EQ(title, "ZEPH Tessaly");
    EXPECT_EQ(text, "<b>a & b.wad</b> has changed") << "shown as text, never as markup";
    // The low four bits of the style choose the set of buttons and the icon flags lie above them.
    // MB_ICONERROR alone therefore leaves MB_OK there, which means one button.
    EXPECT_EQ(buttons, (c.style & 0xF) == MB_YESNOCANCEL ? 3 : (c.style & 0xF) == MB_OK ? 1 : 2);
  }
}

// The default extension is "exe", yet the file typed is "zdbsp" and exists under just that name.
// The result must be that path and not "zdbsp.exe".
TEST(QtHost, TheOpenDialogueTakesAnExistingFileAsItIsNamed) {
  ScopedQtHost qt;
  test::TempDir dir{"hostfile"};
  const fs::path program = dir / "zdbsp";  // no extension, as programs are here
  test::WriteFileBytes(program, {1});
  FileDialogRequest request;
  request.filter = LoadFilterString(328);
  request.defaultExtension = u"exe";
  request.mustExist = true;
  request.initialName = dir.path;  // the dialogue starts in the folder
  QStringList filters;
  test::ModalDriver driver;
  driver.expect(kHostFileDialogName, [&](QWidget* widget) {
    auto* dialog = static_cast<QFileDialog*>(widget);
    filters = dialog->nameFilters();
    // "fileNameEdit" and "buttonBox" are the object names inside Qt's own widget dialog. A native
    // file dialog has no such children, so the host must open Qt's.
    auto* name = test::Child<QLineEdit>(dialog, "fileNameEdit");
    QTest::keyClicks(name, "zdbsp");
    auto* buttons = test::Child<QDialogButtonBox>(dialog, "buttonBox");
    QTest::mouseClick(buttons->button(QDialogButtonBox::Open), Qt::LeftButton);
  });
  EXPECT_EQ(HostOpenFile(request), program);
  EXPECT_EQ(filters, QStringList({"Executable files (*.exe)", "All files (*)"}));

  // The first expectation has been used up by now, so the same driver can take another. A
  // dismissed dialogue must give no path at all, not an empty one.
  driver.expect(kHostFileDialogName, [](QWidget* widget) { static_cast<QDialog*>(widget)->reject(); });
  EXPECT_EQ(HostOpenFile(request), std::nullopt);
}

// A stored colour has red in its lowest byte, then green, then blue. So 0x00CCBBAA opens as red
// AA, green BB, blue CC, and picking (0x10, 0x20, 0x30) comes back as 0x00302010.
TEST(QtHost, ColoursAreGivenInTheStoredByteOrder) {
  ScopedQtHost qt;
  std::array<uint32_t, 16> custom{};
  custom[3] = 0x00332211;
  QColor initial, shownCustom;
  test::ModalDriver driver;
  driver.expect(kHostColourDialogName, [&](QWidget* widget) {
    auto* dialog = static_cast<QColorDialog*>(widget);
    initial = dialog->currentColor();
    // Custom colours belong to QColorDialog as a whole, not to one dialog, so the slot is read
    // while the dialog is open to show that the host filled it from the array.
    shownCustom = QColorDialog::customColor(3);
    dialog->setCurrentColor(QColor(0x10, 0x20, 0x30));  // as a click on a swatch does
    QTest::keyClick(dialog, Qt::Key_Return);
  });
  const std::optional<uint32_t> chosen = CurrentHost().chooseColour(0x00CCBBAA, custom);
  EXPECT_EQ(initial, QColor(0xAA, 0xBB, 0xCC));
  EXPECT_EQ(shownCustom, QColor(0x11, 0x22, 0x33));
  EXPECT_EQ(chosen, 0x00302010u);
  // Slot 3 goes into Qt and back again, so a byte swap in just one of the two directions would
  // show here.
  EXPECT_EQ(custom[3], 0x00332211u);
}

TEST(QtHost, TheClipboardKeepsOurFormatsApart) {
  ScopedQtHost qt;
  // The zero and the 255 show that the data travels as raw bytes; handling it as text could cut it
  // short or change it.
  const std::vector<uint8_t> prefab{1, 2, 3, 0, 255};
  ASSERT_TRUE(CurrentHost().setClipboard("ZEPH Tessaly Prefab", prefab));
  EXPECT_TRUE(QGuiApplication::clipboard()->mimeData()->hasFormat("ZEPH Tessaly Prefab"));
  EXPECT_EQ(CurrentHost().getClipboard("ZEPH Tessaly Prefab"), prefab);
  EXPECT_EQ(CurrentHost().getClipboard("ZEPH Tessaly Preset"), std::nullopt);
  EXPECT_TRUE(HostClipboardHasFormat("ZEPH Tessaly Prefab"));
  EXPECT_FALSE(HostClipboardHasFormat("ZEPH Tessaly Preset"));
  // Setting text replaces the whole content of the clipboard, so the earlier prefab data must be
  // gone, both for reading and for the format query.
  QGuiApplication::clipboard()->setText("plain text from elsewhere");
  EXPECT_EQ(CurrentHost().getClipboard("ZEPH Tessaly Prefab"), std::nullopt);
  EXPECT_FALSE(HostClipboardHasFormat("ZEPH Tessaly Prefab"));
}

}  // namespace
}  // namespace tessaly
