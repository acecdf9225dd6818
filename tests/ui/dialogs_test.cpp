// The small dialogs and the dialog utilities, driven with real events.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include "dialogs/dlgutil.h"
#include "dialogs/griddlg.h"
#include "dialogs/testdlg.h"
#include "dialogs/threestatelist.h"
#include "foundation/messages.h"
#include "frame/aboutbox.h"
#include "ui/modal_driver.h"

namespace tessaly {
namespace {

using test::Child;
using test::ClickButton;

// Replaces a line edit's text by typing, as a person would.
void TypeInto(QLineEdit* edit, const QString& text) {
  // The box takes the focus first, so that a later Tab has a focus to take away; the bounding
  // cases depend on that.
  edit->setFocus();
  edit->selectAll();
  // With the whole text selected, one Backspace empties the box. Going through key events makes
  // the box behave as edited by the user, which setText would not do.
  QTest::keyClick(edit, Qt::Key_Backspace);
  QTest::keyClicks(edit, text);
}

// googletest builds a new fixture for each test, so a record changed by one test does not reach
// the next. Width and height differ, and so do the two offsets, so that swapped fields would show
// up in the checks.
class GridDialogTest : public ::testing::Test {
 protected:
  GRIDDLGDATA grid{1, 0, 1, 32, 64, -16, 8};
};

TEST_F(GridDialogTest, ShowsTheRecordAndOkStoresWhatWasChosen) {
  GridDialog dialog(nullptr, grid);
  dialog.show();
  // Object names are the dialog and control numbers as text. Child finds the controls by them, and
  // ModalDriver is given the same kind of name for a dialog.
  EXPECT_EQ(dialog.objectName(), "140");
  EXPECT_EQ(dialog.windowTitle(), "Grid Setup");
  EXPECT_TRUE(Child<QCheckBox>(&dialog, "1300")->isChecked());
  EXPECT_TRUE(Child<QCheckBox>(&dialog, "1301")->isChecked());
  EXPECT_FALSE(Child<QCheckBox>(&dialog, "1302")->isChecked());
  auto* width = Child<QComboBox>(&dialog, "1303");
  EXPECT_EQ(width->currentText(), "32");
  EXPECT_EQ(Child<QComboBox>(&dialog, "1304")->currentText(), "64");
  QStringList sizes;
  for (int i = 0; i < width->count(); ++i) sizes << width->itemText(i);
  EXPECT_EQ(sizes, QStringList({"4", "8", "16", "32", "64", "128", "256"}));
  EXPECT_EQ(Child<QLineEdit>(&dialog, "1305")->text(), "-16");
  EXPECT_EQ(Child<QLineEdit>(&dialog, "1307")->text(), "8");

  // One box is turned on and the other off, so both directions of storing are covered: 1302 ends
  // as showAxes 1 and 1301 as show64 0.
  test::ClickCheck(Child<QCheckBox>(&dialog, "1302"));
  test::ClickCheck(Child<QCheckBox>(&dialog, "1301"));
  auto* xSpin = Child<QWidget>(&dialog, "1306");
  // The arrows are child widgets of the spin control and step by one: up takes -16 to -15, and
  // down takes the other offset from 8 to 7.
  QTest::mouseClick(Child<QWidget>(xSpin, "up"), Qt::LeftButton);
  QTest::mouseClick(Child<QWidget>(Child<QWidget>(&dialog, "1308"), "down"), Qt::LeftButton);
  // The row is looked up by its text, so the test does not depend on its position in the list.
  width->setCurrentIndex(width->findText("128"));
  ClickButton(&dialog, "1");
  ASSERT_EQ(dialog.result(), QDialog::Accepted);
  const GRIDDLGDATA& out = dialog.grid();
  EXPECT_EQ(out.showGrid, 1);
  EXPECT_EQ(out.show64, 0);
  EXPECT_EQ(out.showAxes, 1);
  EXPECT_EQ(out.width, 128);
  EXPECT_EQ(out.height, 64);
  EXPECT_EQ(out.xOffset, -15);
  EXPECT_EQ(out.yOffset, 7);
}

// Each box's text as typed, how the typing ends, and what the record gets.
TEST_F(GridDialogTest, BoxesAreBoundedWhenTheyLoseTheFocusAndAgainOnOk) {
  // shownAfterTab is compared just for rows that leave by Tab; the rows confirmed from inside the
  // box leave it empty.
  struct Case {
    const char* box;
    QString typed;
    bool tabAway;  // leave the box before OK; otherwise Enter confirms from inside it
    QString shownAfterTab;
    int stored;
  };
  // The rows give the ranges. Width and height are held to 1 through 32768, so 0 and "abc" become
  // 1 and 40000 becomes 32768. The offsets are held to -32768 through 32767, so -40000 and 99999
  // end at those limits.
  const Case cases[] = {
      {"1303", "0", false, "", 1},  // Enter must never store a zero grid
      {"1303", "40000", true, "32768", 32768},
      {"1304", "abc", true, "1", 1},
      {"1304", "0", false, "", 1},
      {"1305", "-40000", false, "", -32768},
      {"1307", "99999", true, "32767", 32767},
      {"1307", "++16", false, "", 0},  // no relative entry in this dialog
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.box << " " << c.typed.toStdString());
    // Each row gets its own dialog, so what one row typed cannot show in the next.
    GridDialog dialog(nullptr, grid);
    dialog.show();
    // Qt moves the keyboard focus within the active window, so without this Tab might not make the
    // box lose it.
    QApplication::setActiveWindow(&dialog);
    QLineEdit* edit = nullptr;
    // Boxes 1303 and 1304 are combo boxes, and the typing has to go into their inner line edit.
    // The offset boxes are line edits themselves.
    if (auto* combo = dialog.findChild<QComboBox*>(c.box))
      edit = combo->lineEdit();
    else
      edit = Child<QLineEdit>(&dialog, c.box);
    ASSERT_NE(edit, nullptr);
    TypeInto(edit, c.typed);
    if (c.tabAway) {
      QTest::keyClick(edit, Qt::Key_Tab);
      // Read before OK is clicked, so the bounded text is known to come from losing the focus and
      // not from the confirmation.
      EXPECT_EQ(edit->text(), c.shownAfterTab);
      ClickButton(&dialog, "1");
    } else {
      QTest::keyClick(edit, Qt::Key_Return);
      // Return may close the dialog at once or leave it open. Clicking OK on a closed dialog would
      // make no sense, so the button is used just in the second case.
      if (dialog.isVisible()) ClickButton(&dialog, "1");
    }
    ASSERT_EQ(dialog.result(), QDialog::Accepted);
    const GRIDDLGDATA& out = dialog.grid();
    const std::string box = c.box;
    // Picks the field that belongs to the box; the last branch stands for 1307, the remaining
    // number in the table.
    const int stored = box == "1303"   ? out.width
                       : box == "1304" ? out.height
                       : box == "1305" ? out.xOffset
                                       : out.yOffset;
    EXPECT_EQ(stored, c.stored);
  }
}

TEST_F(GridDialogTest, CancelLeavesTheRecordAlone) {
  const GRIDDLGDATA before = grid;
  // ShowGridDlg does not return until the dialog closes, so the driver must know what to do with
  // it before the call.
  test::ModalDriver driver;
  driver.expect("140", [](QWidget* dialog) {
    // The edit gives Cancel something to drop: the offset must still be -16 afterwards, not 100.
    TypeInto(Child<QLineEdit>(dialog, "1305"), "100");
    ClickButton(dialog, "2");
  });
  EXPECT_EQ(ShowGridDlg(nullptr, grid), 0);
  EXPECT_EQ(grid.xOffset, before.xOffset);
  EXPECT_EQ(grid.width, before.width);
}

// Supplies the option values that the dialog turns into controls. They are chosen so that the
// later clicks change most of them, while difficulty and windowed stay as they are and must
// survive the storing.
class TestDialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    options = ConfigCreate();
    ConfigSetInteger(options.get(), u"gametype", 43);
    ConfigSetInteger(options.get(), u"difficulty", 3);
    ConfigSetInteger(options.get(), u"renderer", 1);
    ConfigSetInteger(options.get(), u"windowed", 1);
    ConfigSetInteger(options.get(), u"sfx", 0);
    ConfigSetInteger(options.get(), u"music", 0);
    ConfigSetInteger(options.get(), u"musictype", 1);
    ConfigSetString(options.get(), u"skin", u"");
    ConfigSetString(options.get(), u"params", u"-warp 1");
  }
  ConfigPtr options;
};

TEST_F(TestDialogTest, ShowsTheOptionsAndTestStoresThem) {
  TestDialog dialog(nullptr, options.get());
  dialog.show();
  EXPECT_EQ(dialog.objectName(), "145");
  auto* gametype = Child<QComboBox>(&dialog, "1177");
  QStringList modes;
  for (int i = 0; i < gametype->count(); ++i) modes << gametype->itemText(i);
  // The modes are listed alphabetically, so a row's position is not its stored number: the value
  // 43 shows as the last row, and "Match" in the fifth row is stored as 1.
  EXPECT_EQ(modes, QStringList({"Capture the Flag", "Co-op", "Full Race", "Map Default", "Match",
                                "Single-Player", "Tag", "Time-only Race"}));
  EXPECT_EQ(gametype->currentText(), "Time-only Race");
  EXPECT_EQ(Child<QComboBox>(&dialog, "1178")->currentText(), "Very Hard");
  auto* skin = Child<QComboBox>(&dialog, "1176");
  EXPECT_EQ(skin->currentText(), "Kestrix") << "an empty skin shows the first";
  EXPECT_EQ(skin->count(), 3);
  EXPECT_TRUE(Child<QRadioButton>(&dialog, "1180")->isChecked());
  EXPECT_TRUE(Child<QCheckBox>(&dialog, "1057")->isChecked());
  EXPECT_FALSE(Child<QCheckBox>(&dialog, "1153")->isChecked());
  auto* music = Child<QCheckBox>(&dialog, "1181");
  auto* ogg = Child<QRadioButton>(&dialog, "1182");
  auto* midi = Child<QRadioButton>(&dialog, "1183");
  EXPECT_FALSE(music->isChecked());
  EXPECT_FALSE(ogg->isEnabled()) << "music off: no music type";
  EXPECT_FALSE(midi->isEnabled());
  // The stored type 1 keeps its radio button checked even while disabled, so switching music on
  // does not lose the choice.
  EXPECT_TRUE(midi->isChecked());
  EXPECT_EQ(Child<QLineEdit>(&dialog, "1184")->text(), "-warp 1");

  // Music has to be ticked first, since a disabled radio button ignores clicks.
  test::ClickCheck(music);
  EXPECT_TRUE(ogg->isEnabled());
  test::ClickCheck(ogg);
  // Radio buttons of one group exclude each other, so choosing 1179 clears 1180, and the renderer
  // goes from 1 to 0.
  test::ClickCheck(Child<QRadioButton>(&dialog, "1179"));
  test::ClickCheck(Child<QCheckBox>(&dialog, "1153"));
  // Found by text because the sorted row number would not be the value that gets stored.
  gametype->setCurrentIndex(gametype->findText("Match"));
  skin->setCurrentIndex(2);
  TypeInto(Child<QLineEdit>(&dialog, "1184"), "-nomonsters");
  ClickButton(&dialog, "1");
  ASSERT_EQ(dialog.result(), QDialog::Accepted);

  EXPECT_EQ(ConfigGetInteger(options.get(), u"gametype"), 1);
  // Nobody touched the difficulty, so the value has to make the way from option to control and
  // back unchanged.
  EXPECT_EQ(ConfigGetInteger(options.get(), u"difficulty"), 3);
  EXPECT_EQ(ConfigGetStringValue(options.get(), u"skin"), LoadStringFromTable(149));
  EXPECT_EQ(ConfigGetInteger(options.get(), u"renderer"), 0);
  EXPECT_EQ(ConfigGetInteger(options.get(), u"windowed"), 1);
  EXPECT_EQ(ConfigGetInteger(options.get(), u"sfx"), 1);
  EXPECT_EQ(ConfigGetInteger(options.get(), u"music"), 1);
  EXPECT_EQ(ConfigGetInteger(options.get(), u"musictype"), 0);
  EXPECT_EQ(ConfigGetStringValue(options.get(), u"params"), u"-nomonsters");
}

TEST_F(TestDialogTest, CancelStoresNothing) {
  // Comparing the whole serialised section catches a change to any key, also a key that was added,
  // without naming them.
  const std::string before = ConfigSerialize(options.get());
  test::ModalDriver driver;
  driver.expect("145", [](QWidget* dialog) {
    test::ClickCheck(Child<QCheckBox>(dialog, "1181"));
    ClickButton(dialog, "2");
  });
  EXPECT_EQ(TestDlg(nullptr, options.get()), 0);
  EXPECT_EQ(ConfigSerialize(options.get()), before);
}

// Rows 0, 1 and 2 start clear, grey and ticked, and one pass of clicks covers each transition. No
// click leads to grey; that state is set through code further down.
TEST(ThreeStateList, AClickOrSpaceTurnsClearToTickedAndTickedOrGreyToClear) {
  ThreeStateList list;
  list.resize(240, 160);
  for (int state : {LV3_CLEAR, LV3_GREY, LV3_TICKED})
    list.addItem(QStringLiteral("Flag %1").arg(state), state, state * 10);
  list.show();
  std::vector<std::pair<int, int>> toggled;
  // Records each signal with its row and new state, so the order and the number of notifications
  // are checked as well as the final states.
  QObject::connect(&list, &ThreeStateList::itemToggled,
                   [&](int item, int state) { toggled.emplace_back(item, state); });

  for (int item = 0; item < 3; ++item)
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, list.checkRect(item).center());
  // A click inverts clear and ticked, but grey goes the same way as ticked. Treating grey as not
  // ticked would wrongly tick row 1.
  EXPECT_EQ(list.itemState(0), LV3_TICKED);
  EXPECT_EQ(list.itemState(1), LV3_CLEAR) << "grey becomes clear, not ticked";
  EXPECT_EQ(list.itemState(2), LV3_CLEAR);
  EXPECT_EQ(toggled, (std::vector<std::pair<int, int>>{{0, LV3_TICKED}, {1, LV3_CLEAR}, {2, LV3_CLEAR}}));

  // A click on the text only selects.
  const QRect row = list.visualRect(list.model()->index(1, 0));
  // Four pixels from the right end of the row is well away from the check box. The click makes row
  // 1 current, which the Space key then acts on.
  QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, QPoint(row.right() - 4, row.center().y()));
  EXPECT_EQ(list.itemState(1), LV3_CLEAR);
  EXPECT_EQ(list.currentIndex().row(), 1);
  QTest::keyClick(&list, Qt::Key_Space);
  EXPECT_EQ(list.itemState(1), LV3_TICKED);

  // The free functions work on the same list as the methods. Grey is set here directly, and
  // toggling it gives clear once more, as a click did.
  ListView3StateSetItemState(&list, 2, LV3_GREY);
  EXPECT_EQ(ListView3StateGetItemState(&list, 2), LV3_GREY);
  ListView3StateToggleItem(&list, 2);
  EXPECT_EQ(ListView3StateGetItemState(&list, 2), LV3_CLEAR);
  // The item data was given as ten times the state and must not follow the state: row 2 is clear
  // by now but still holds 30.
  EXPECT_EQ(list.itemData(2), 30);
  // The list has three rows, so row 7 does not exist and the answer is 0.
  EXPECT_EQ(ListView3StateGetItemState(&list, 7), 0);
}

TEST(DialogUtilities, CentringOverTheOwnerAndSearchingByItemData) {
  QWidget owner;
  owner.setGeometry(100, 80, 800, 600);
  owner.show();
  QDialog dialog(&owner);
  // The odd height exercises the rounding. With no window frame and the owner placed as asked, x
  // is 100 + (800 - 200) / 2 = 400 and y is 80 + (600 - 101) / 2 = 329, as integer division drops
  // the half.
  dialog.resize(200, 101);
  dialog.show();
  CentreWindowInParent(&dialog);
  const QPoint origin = owner.mapToGlobal(QPoint(0, 0));
  const QSize size = dialog.frameGeometry().size();
  // The size used is that of the frame, so any title bar or border the platform adds counts in the
  // centring.
  EXPECT_EQ(dialog.pos(),
            QPoint(origin.x() + (800 - size.width()) / 2, origin.y() + (600 - size.height()) / 2));
  EXPECT_EQ(dialog.size(), QSize(200, 101));

  QComboBox combo;
  PopulateDifficultyList(&combo);
  // The result is a row number or -1. The last argument decides whether the search also selects:
  // with false the current row stays, and with true a failed search clears the selection.
  EXPECT_EQ(ComboBoxSearchByItemData(&combo, 4, true), 4);
  EXPECT_EQ(combo.currentText(), "Ultimate");
  EXPECT_EQ(ComboBoxSearchByItemData(&combo, 9, false), -1);
  EXPECT_EQ(combo.currentIndex(), 4);
  EXPECT_EQ(ComboBoxSearchByItemData(&combo, 9, true), -1);
  EXPECT_EQ(combo.currentIndex(), -1);
  QListWidget list;
  AddStringToListBox(u"a", &list);
  // The search reads Qt::UserRole, so the data must be set under that role.
  list.item(0)->setData(Qt::UserRole, 12);
  EXPECT_EQ(ListBoxSearchByItemData(&list, 12, true), 0);
  EXPECT_EQ(list.currentRow(), 0);

  QLineEdit box;
  box.setText("2.50");
  bool ok = false;
  // ok tells whether the whole text was a number. "7 apples" still yields its leading 7, but with
  // ok false, so a caller that needs clean input has to look at ok.
  EXPECT_EQ(GetDlgItemFloat(&box, &ok), 2.5f);
  EXPECT_TRUE(ok);
  box.setText("7 apples");
  EXPECT_EQ(GetDlgItemFloat(&box, &ok), 7.0f);
  EXPECT_FALSE(ok);
  // The box still reads "7 apples". Its 7 is above the upper bound of 5, so the text is rewritten
  // as "5" and the call returns true.
  EXPECT_TRUE(BoundEditBoxFloat(&box, 0, 5, false, false));
  EXPECT_EQ(box.text(), "5");
}

TEST(AboutBox, ShowsTheProgramItsBuildAndItsLicence) {
  AboutBox box(nullptr);
  EXPECT_EQ(box.objectName(), "133");
  EXPECT_EQ(box.windowTitle(), "About ZEPH Tessaly");
  EXPECT_EQ(Child<QLabel>(&box, "1124")->text(), "Trunk");
  auto* licence = Child<QPlainTextEdit>(&box, "1127");
  EXPECT_TRUE(licence->isReadOnly());
  EXPECT_EQ(licence->toPlainText(), QStr(LoadStringFromTable(72)));
  const QImage icon = Child<QLabel>(&box, "1128")->pixmap().toImage();
  EXPECT_EQ(icon.size(), QSize(48, 48));
  // A transparent pixmap of the right size would pass the size check, so the middle pixel must
  // have some opacity.
  EXPECT_GT(qAlpha(icon.pixel(24, 24)), 0) << "the icon is drawn";
}

}  // namespace
}  // namespace tessaly
