// Map selection and new map on a copy of freedoom2.wad, and the preview's arithmetic.
#include "dialogs/mapselect.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include "config/mapconfig.h"
#include "document/openwads.h"
#include "foundation/messages.h"
#include "support/external_support.h"
#include "support/fixtures.h"
#include "support/map_builder.h"
#include "support/scripted_host.h"
#include "ui/modal_driver.h"
#include "wad/wadopts.h"

namespace tessaly {
namespace {

namespace fs = std::filesystem;
using test::Child;
using test::ClickButton;

// Counts the pixels whose grey value is above 127, so black background and dark shades do not
// count. Zero means nothing bright was drawn.
int WhitePixels(const QImage& image) {
  int white = 0;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) white += qGray(image.pixel(x, y)) > 127;
  return white;
}

// Converts to one fixed format so that two previews can be compared with each other and their
// pixels read alike, whatever format the label's pixmap has.
QImage Preview(QWidget* dialog) {
  return Child<QLabel>(dialog, "1037")->pixmap().toImage().convertToFormat(QImage::Format_RGB32);
}

// Clicks on a row the way a mouse would, through the list's viewport, whose coordinates
// visualItemRect uses. A missing row fails the test, but the ASSERT returns only from this helper
// and the caller carries on.
void ClickItem(QListWidget* list, int row, bool twice = false) {
  QListWidgetItem* item = list->item(row);
  ASSERT_NE(item, nullptr);
  // A row scrolled out of view has its rectangle outside the viewport, where the click would miss
  // it.
  list->scrollToItem(item);
  const QPoint at = list->visualItemRect(item).center();
  QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
  if (twice) {
    // The second click of a double click arrives as a double-click event, then a release.
    QMouseEvent second(QEvent::MouseButtonDblClick, at, list->viewport()->mapToGlobal(at), Qt::LeftButton,
                       Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(list->viewport(), &second);
    QTest::mouseRelease(list->viewport(), Qt::LeftButton, {}, at);
  }
}

// Gives each test its own copy of the wad, loaded into a fresh list under id, with the shipped map
// configurations available and the host replaced by a scripted one.
class MapSelection : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(fs::exists(test::FreedoomWad("freedoom2.wad")));
    ASSERT_GT(test::LoadShippedMapConfigs(), 0);
    fs::copy_file(test::FreedoomWad("freedoom2.wad"), dir / "freedoom2.wad");
    id = LoadWad(wads, dir / "freedoom2.wad");
    ASSERT_GE(id, 0);
  }
  // Runs before the members are destroyed, so the wad list is reset while the folder object for
  // the copied file still exists.
  void TearDown() override {
    InitOpenWadsList(wads);
    test::UnloadShippedMapConfigs();
  }

  test::TempDir dir{"mapselect"};
  OPENWADS wads;
  int32_t id = -1;
  test::ScriptedHost script;
  // Built from script and so declared after it; members are destroyed in reverse order, which
  // takes this one away first.
  test::ScopedScriptedHost host{script};
};

// The dialog is shown without a modal loop, so the test can work on it directly and needs no
// ModalDriver. 32 maps and the [New Map] entry make 33 rows, and row n holds the map numbered n +
// 1.
TEST_F(MapSelection, ListsTheMapsSortedWithNewMapLastAndPreviewsTheSelectedOne) {
  MapSelectDialog dialog(nullptr, wads, id);
  dialog.show();
  EXPECT_EQ(dialog.objectName(), "116");
  EXPECT_EQ(dialog.windowTitle(), "Select Map - freedoom2.wad");
  auto* list = Child<QListWidget>(&dialog, "1034");
  ASSERT_EQ(list->count(), 33);
  EXPECT_EQ(list->item(0)->text(), "MAP01");
  EXPECT_EQ(list->item(31)->text(), "MAP32");
  EXPECT_EQ(list->item(32)->text(), "[New Map]");
  EXPECT_EQ(list->currentRow(), 0);
  EXPECT_TRUE(Child<QPushButton>(&dialog, "1")->isEnabled());
  EXPECT_TRUE(Child<QWidget>(&dialog, "1038")->isHidden()) << "the sizing control";

  const QImage map01 = Preview(&dialog);
  EXPECT_EQ(map01.size(), QSize(kMapPreviewWidth, kMapPreviewHeight));
  EXPECT_GT(WhitePixels(map01), 1500) << "MAP01's lines are drawn";
  // The picture is saved for a person to look at; the test checks only that saving works.
  const fs::path out = fs::path(TESSALY_BINARY_DIR) / "test-output";
  fs::create_directories(out);
  EXPECT_TRUE(
      dialog.grab().save(QString::fromStdString((out / "map_selection_freedoom2_map01.png").string())));

  ClickItem(list, 32);
  EXPECT_EQ(WhitePixels(Preview(&dialog)), 0) << "[New Map] shows black";
  // Row 6 is MAP07. Its preview must differ from the first one, which shows that the picture
  // follows the selection.
  ClickItem(list, 6);
  const QImage map07 = Preview(&dialog);
  EXPECT_GT(WhitePixels(map07), 500);
  EXPECT_NE(map07, map01);
}

// SelectMap blocks until its dialog ends, so each round queues its action first. The three rounds
// cover a double click, [New Map] with OK, and Cancel, which gives no selection at all.
TEST_F(MapSelection, DoubleClickIsOkAndGivesTheMapAndTheChosenConfiguration) {
  test::ModalDriver driver;
  driver.expect("116", [](QWidget* dialog) {
    auto* combo = Child<QComboBox>(dialog, "1031");
    combo->setCurrentIndex(combo->findText("Doom II"));
    // The double click alone must accept the dialog, as OK is never pressed in this round.
    ClickItem(Child<QListWidget>(dialog, "1034"), 6, true);
  });
  const std::optional<MAPSELECTION> chosen = SelectMap(nullptr, wads, id);
  ASSERT_TRUE(chosen);
  EXPECT_EQ(chosen->lumpName, u"MAP07");
  // The combo box shows "Doom II" while the configuration is looked up under the ID "Doom 2", so
  // the two strings differ on purpose.
  EXPECT_EQ(chosen->gameConfig, GetMapConfigByID(u"Doom 2"));

  driver.expect("116", [](QWidget* dialog) {
    ClickItem(Child<QListWidget>(dialog, "1034"), 32);
    ClickButton(dialog, "1");
  });
  const std::optional<MAPSELECTION> fresh = SelectMap(nullptr, wads, id);
  ASSERT_TRUE(fresh);
  EXPECT_TRUE(fresh->lumpName.empty()) << "[New Map]";

  driver.expect("116", [](QWidget* dialog) { ClickButton(dialog, "2"); });
  EXPECT_FALSE(SelectMap(nullptr, wads, id));
}

TEST_F(MapSelection, TheWadsOwnConfigurationIsPreselected) {
  const std::vector<std::pair<std::u16string, CONFIG*>> configs = AddMapConfigsToList();
  // At least two are needed: the first row is also the fallback, so a single configuration could
  // not show that the stored one is used.
  ASSERT_GE(configs.size(), 2u);
  {
    MapSelectDialog dialog(nullptr, wads, id);
    EXPECT_EQ(Child<QComboBox>(&dialog, "1031")->currentIndex(), 0) << "without one, the first";
  }
  for (size_t i = 0; i < configs.size(); ++i) {
    SCOPED_TRACE(i);
    // Each round replaces the stored configuration and then builds a new dialog, which must open
    // at the same index. This relies on the combo box listing the configurations in the order of
    // AddMapConfigsToList.
    StoreMapCfgForWad(GetWadOptions(wads, id), configs[i].second);
    MapSelectDialog dialog(nullptr, wads, id);
    EXPECT_EQ(Child<QComboBox>(&dialog, "1031")->currentIndex(), static_cast<int>(i));
  }
}

// The single [New Map] row is selected from the start, so OK works at once. An empty lump name in
// an accepted selection stands for a new map.
TEST_F(MapSelection, AWadWithoutMapsOffersOnlyNewMap) {
  const int32_t empty = NewWad(wads);
  MapSelectDialog dialog(nullptr, wads, empty);
  dialog.show();
  auto* list = Child<QListWidget>(&dialog, "1034");
  ASSERT_EQ(list->count(), 1);
  EXPECT_EQ(list->currentRow(), 0);
  EXPECT_EQ(WhitePixels(Preview(&dialog)), 0);
  ClickButton(&dialog, "1");
  EXPECT_EQ(dialog.result(), QDialog::Accepted);
  EXPECT_TRUE(dialog.selection().lumpName.empty());
}

TEST(MapPreview, TheBoxIsWidenedToThePicturesShapeWithATenthToSpare) {
  MapPtr thin = test::NewMap();
  test::AddPolygon(*thin, {{0, 0}, {0, 10}, {1000, 10}, {1000, 0}});
  // The 1000 by 10 box is widened to the picture's 4:3 shape, 1000 by 750, and then by a tenth to
  // 1100 by 825. The scale is 240 / 1100, about 0.218 pixels per unit.
  const std::vector<PREVIEWLINE> lines = PreviewLines(*thin, 240, 180);
  ASSERT_EQ(lines.size(), 4u);
  float minX = 1e9f, maxX = -1e9f, minY = 1e9f, maxY = -1e9f;
  for (const PREVIEWLINE& l : lines)
    for (auto [x, y] : {std::pair{l.x1, l.y1}, std::pair{l.x2, l.y2}}) {
      minX = std::min(minX, x), maxX = std::max(maxX, x), minY = std::min(minY, y), maxY = std::max(maxY, y);
    }
  // 1000 units over 240 pixels less a tenth: 218.2 pixels, centred; 10 units high, centred.
  EXPECT_NEAR(maxX - minX, 240 / 1.1, 0.01);
  // Equal margins on the left and right, about 10.9 pixels each, mean that the drawing is centred.
  // The next check does the same for top and bottom.
  EXPECT_NEAR(minX, 240 - maxX, 0.01);
  EXPECT_NEAR(minY + maxY, 180, 0.01);
  EXPECT_NEAR(maxY - minY, 10 * 240 / 1100.0, 0.01);
  // y points up: the line along y = 10 is drawn above the one along y = 0.
  EXPECT_LT(lines[1].y1, lines[3].y1);

  MapPtr tall = test::NewMap();
  test::AddPolygon(*tall, {{0, 0}, {0, 900}, {30, 900}, {30, 0}});
  const std::vector<PREVIEWLINE> upright = PreviewLines(*tall, 240, 180);
  float top = 1e9f, bottom = -1e9f;
  for (const PREVIEWLINE& l : upright)
    top = std::min({top, l.y1, l.y2}), bottom = std::max({bottom, l.y1, l.y2});
  // Here the height decides the scale: 900 units fill 180 / 1.1, about 163.6 pixels.
  EXPECT_NEAR(bottom - top, 180 / 1.1, 0.01);
}

// Covers each way to have nothing to scale: no map content, a box of zero size, vertices without
// lines, and a picture of zero width. The result is an empty list each time, and drawing an empty
// list gives a picture without white.
TEST(MapPreview, AMapWithNothingToScaleGivesAnEmptyPreview) {
  MapPtr empty = test::NewMap();
  EXPECT_TRUE(PreviewLines(*empty, 240, 180).empty());
  MapPtr point = test::NewMap();
  // Two separate vertices at the same place, so there is a line but its box has neither width nor
  // height.
  const int32_t a = test::AddPoint(*point, 7, 7), b = test::AddPoint(*point, 7, 7);
  test::AddLine(*point, a, b, -1);
  EXPECT_TRUE(PreviewLines(*point, 240, 180).empty()) << "one point: no division by zero";
  MapPtr vertices = test::NewMap();
  test::AddPoint(*vertices, 0, 0);
  test::AddPoint(*vertices, 100, 100);
  EXPECT_TRUE(PreviewLines(*vertices, 240, 180).empty());
  MapPtr square = test::NewMap();
  test::AddPolygon(*square, {{0, 0}, {0, 64}, {64, 64}, {64, 0}});
  EXPECT_TRUE(PreviewLines(*square, 0, 180).empty());
  EXPECT_EQ(WhitePixels(DrawMapPreview({}, 40, 30).convertToFormat(QImage::Format_RGB32)), 0);
}

// Adds a second open wad that is not listed, so that the dialog's list can be seen to leave it
// out.
class NewMap : public MapSelection {
 protected:
  void SetUp() override {
    MapSelection::SetUp();
    SetWadListed(wads, id, true);
    hidden = NewWad(wads);  // open but not in the wad list: not offered
  }
  int32_t hidden = -1;
};

TEST_F(NewMap, TheTargetDecidesWhetherANameIsFree) {
  // A wad of -1 stands for a new wad, which is why that radio button starts checked.
  NEWMAPDLGDATA request{GetDefaultMapConfig(), u"MAP01", -1};
  NewMapDialog dialog(nullptr, wads, request);
  dialog.show();
  EXPECT_EQ(dialog.objectName(), "167");
  EXPECT_EQ(dialog.windowTitle(), "New Map");
  auto* name = Child<QLineEdit>(&dialog, "1162");
  auto* intoNew = Child<QRadioButton>(&dialog, "1271");
  auto* intoOpen = Child<QRadioButton>(&dialog, "1272");
  auto* list = Child<QListWidget>(&dialog, "1273");
  auto* ok = Child<QPushButton>(&dialog, "1");
  EXPECT_EQ(name->text(), "MAP01");
  EXPECT_TRUE(intoNew->isChecked());
  EXPECT_TRUE(intoOpen->isEnabled());
  EXPECT_FALSE(list->isEnabled());
  ASSERT_EQ(list->count(), 1);
  EXPECT_EQ(list->item(0)->text(), "freedoom2.wad");
  EXPECT_TRUE(ok->isEnabled());

  // Switching to an open wad enables the list but selects nothing in it, so OK stays disabled
  // until a row is clicked.
  test::ClickCheck(intoOpen);
  EXPECT_TRUE(list->isEnabled());
  EXPECT_FALSE(ok->isEnabled()) << "no wad chosen yet";
  ClickItem(list, 0);
  EXPECT_TRUE(ok->isEnabled());

  struct Case {
    QString typed;
    int message;
  };
  // MAP01 already exists in the chosen wad and gives message 172. FOO and the lower-case map40
  // both give 171, so the case of the name matters.
  for (const Case& c : {Case{"MAP01", 172}, Case{"FOO", 171}, Case{"map40", 171}}) {
    SCOPED_TRACE(c.typed.toStdString());
    // Cleared in each round so that a count of one proves that this click gave the message.
    script.messages.clear();
    name->selectAll();
    QTest::keyClick(name, Qt::Key_Backspace);
    QTest::keyClicks(name, c.typed);
    ClickButton(&dialog, "1");
    ASSERT_EQ(script.messages.size(), 1u);
    EXPECT_EQ(script.messages[0].text, LoadStringFromTable(c.message));
    EXPECT_EQ(script.messages[0].style, MB_ICONERROR);
    EXPECT_TRUE(dialog.isVisible()) << "the dialog stays open";
  }

  // Typing replaces the selected text. The ninth character is dropped, and three backspaces then
  // turn MAP40ABC into MAP40, which the wad does not have yet.
  name->selectAll();
  QTest::keyClicks(name, "MAP40ABCD");
  EXPECT_EQ(name->text(), "MAP40ABC") << "eight characters at most";
  name->backspace();
  name->backspace();
  name->backspace();
  ClickButton(&dialog, "1");
  ASSERT_EQ(dialog.result(), QDialog::Accepted);
  EXPECT_EQ(dialog.request().wad, id);
  EXPECT_EQ(dialog.request().lumpName, u"MAP40");
  EXPECT_NE(dialog.request().gameConfig, nullptr);
}

// The wad that is open already has a MAP01, but the target is a new wad, so the same name is
// accepted without a message and wad stays -1.
TEST_F(NewMap, IntoANewWadAnyMapNameIsFree) {
  test::ModalDriver driver;
  driver.expect("167", [](QWidget* dialog) { ClickButton(dialog, "1"); });
  NEWMAPDLGDATA request{GetDefaultMapConfig(), u"MAP01", -1};
  EXPECT_EQ(ShowNewMapDialogue(nullptr, wads, request), 1);
  EXPECT_EQ(request.wad, -1);
  EXPECT_EQ(request.lumpName, u"MAP01");
  EXPECT_TRUE(script.messages.empty());

  // With this wad unlisted too, no open wad can be offered, although both are still open.
  SetWadListed(wads, id, false);
  NewMapDialog alone(nullptr, wads, request);
  EXPECT_FALSE(Child<QRadioButton>(&alone, "1272")->isEnabled()) << "no open wad to add to";
}

}  // namespace
}  // namespace tessaly
