// Map windows in the frame: what closing a modified map does for each answer, two maps
// of one wad saved under a new name, a view that cannot draw failing only its own
// window, edge scrolling held back while a modal dialogue is open, and a picture of two
// windows tiled side by side.
#include <QDialog>
#include <QImage>
#include <QLineEdit>

#include "foundation/host.h"
#include "foundation/messages.h"
#include "foundation/text.h"
#include "gl_harness.h"
#include "mapwindow_harness.h"

namespace tessaly {
namespace {

namespace fs = std::filesystem;
using test::MapLumps;

// Drives map windows through menu commands and scripted answers, then judges the outcome from the
// messages recorded in `script`, the window's own record and title, and the wad read back from
// disk. ThingsOnDisk does the reading back: it loads the map afresh, so its count shows what was
// written and not what a window holds in memory, and it gives -1 if the wad or map cannot be
// loaded. Tests that save take the count first, insert one thing in each window and expect exactly
// one more afterwards.
int32_t ThingsOnDisk(const fs::path& wad, const std::string& lump) {
  MapPtr map = AllocateMapStructure();
  WadPtr w = OpenWad(wad);
  if (!w || MapLoad(map.get(), w.get(), lump, MLF_EDIT) != MAPLOAD_OK) return -1;
  return map->iThings;
}

// One answer to the question together with all that must follow from it. A row with a messageAfter
// needs messagesAfterQuestion of at least 1, because the test then reads the second message.
struct CloseRow {
  const char* name;
  bool untitled;
  int answer;       // to the question about the map's changes
  bool folderGone;  // the wad's folder renamed away before the save
  bool staysOpen;
  int messagesAfterQuestion;  // what the person is told after answering
  int messageAfter;           // its number, 0 for none
  // Looked at only when the map came from the wad: true expects one more thing in MAP01, false
  // expects the file's bytes unchanged.
  bool savedOnDisk;
};

class CloseTable : public test::MapWindows, public ::testing::WithParamInterface<CloseRow> {};

TEST_P(CloseTable, ClosingAModifiedMap) {
  const CloseRow& row = GetParam();
  // Both are taken before the edit. The bytes show that a close without a save left the file
  // alone; the count serves the saved case, where the bytes differ anyway.
  const std::vector<uint8_t> before = test::ReadFileBytes(wadPath);
  const int32_t things = ThingsOnDisk(wadPath, "MAP01");
  MapWindow* window = row.untitled ? NewMapWindow() : OpenMap(wadPath, 0);
  ASSERT_NE(window, nullptr);
  Shown(*window);
  const auto [x, y] = Middle(*window);
  InsertThing(*window, x, y);
  ASSERT_TRUE(window->record().modified);
  // The title carries Qt's [*] placeholder for the modified mark, which the question's text does
  // not have. It is read now because the window may be gone after the command.
  const QString title = window->windowTitle().remove("[*]");

  // Renamed after the map is loaded and edited, so that only the save meets the missing folder. It
  // is put back below because the checks read the wad at its old path.
  if (row.folderGone) fs::rename(folder, dir.path / "away");
  script.answers.push_back(row.answer);
  // A QPointer turns null when its window is destroyed, so the checks can ask whether the window
  // survived without using a dangling pointer.
  QPointer<MapWindow> watched = window;
  Command(IDM_WINDOW_CLOSE);
  test::Settle();
  if (row.folderGone) fs::rename(dir.path / "away", folder);

  ASSERT_GE(script.messages.size(), 1u);
  EXPECT_EQ(script.messages[0].text, title.toStdU16String() + LoadStringFromTable(70));
  EXPECT_EQ(script.messages[0].style, MB_YESNOCANCEL | MB_ICONWARNING);
  // The 1 is the question itself: the row with the folder gone expects 1 + 1 = 2 messages, the
  // others just one.
  ASSERT_EQ(script.messages.size(), 1u + row.messagesAfterQuestion);
  if (row.messageAfter) {
    // Only the beginning is compared, so the message may go on with details after the text from
    // the table.
    EXPECT_TRUE(script.messages[1].text.starts_with(LoadStringFromTable(row.messageAfter)))
        << U16ToUtf8(script.messages[1].text);
  }
  EXPECT_EQ(!watched.isNull(), row.staysOpen);
  // A window that stays open must still count as modified, or a later close would drop the edit
  // without asking.
  if (watched) {
    EXPECT_TRUE(watched->record().modified);
    EXPECT_TRUE(watched->isWindowModified());
  }
  if (!row.untitled && row.savedOnDisk) {
    EXPECT_EQ(ThingsOnDisk(wadPath, "MAP01"), things + 1);
  } else if (!row.untitled) {
    EXPECT_EQ(test::ReadFileBytes(wadPath), before) << "the file is as it was";
  }
}

// The two Yes rows on the wad's map differ only in the folder: the same answer must either save
// and close, or report message 43 and keep the window.
INSTANTIATE_TEST_SUITE_P(
    Rows, CloseTable,
    ::testing::Values(CloseRow{"Cancel", false, IDCANCEL, false, true, 0, 0, false},
                      CloseRow{"No", false, IDNO, false, false, 0, 0, false},
                      CloseRow{"Yes", false, IDYES, false, false, 0, 0, true},
                      CloseRow{"YesWithTheFolderGone", false, IDYES, true, true, 1, 43, false},
                      CloseRow{"UntitledYesSaveAsCancelled", true, IDYES, false, true, 0, 0, false}),
    [](const auto& info) { return std::string(info.param.name); });

using Windows = test::MapWindows;

TEST_F(Windows, TwoMapsOfOneWadAreSavedTogetherUnderANewName) {
  ConfigSetInteger(g_lpcfgMain.get(), u"persistentopenwad", 0);
  const std::vector<uint8_t> original = test::ReadFileBytes(wadPath);
  const int32_t things1 = ThingsOnDisk(wadPath, "MAP01"), things2 = ThingsOnDisk(wadPath, "MAP02");
  MapWindow* one = OpenMap(wadPath, 0);
  MapWindow* two = OpenMap(wadPath, 1);
  ASSERT_TRUE(one && two && one != two);
  EXPECT_EQ(one->mapWadId(), two->mapWadId());
  // Kept in a local because it is looked up again after both windows have closed, when their
  // pointers can no longer be used.
  const int32_t id = one->mapWadId();
  int entries = 0;
  // The path is tested first, so entries without one are never compared with the file; each match
  // adds 1.
  for (const OPENWAD& entry : wads.entries) entries += entry.path && WadRefersToFile(entry, wadPath);
  EXPECT_EQ(entries, 1) << "the wad is open once";
  EXPECT_TRUE(WadIsInList(wads, id));
  EXPECT_EQ(GetWadReferenceCount(wads, id), 2) << "one reference a window";

  // The loop leaves `two` active when Save As is chosen, yet the edits of both windows must reach
  // the new file.
  for (MapWindow* window : {one, two}) {
    frame->mdiArea()->setActiveSubWindow(window);
    const auto [x, y] = Middle(*window);
    InsertThing(*window, x, y);
    EXPECT_TRUE(window->record().modified);
  }

  const fs::path renamed = folder / "new.wad";
  script.files.push_back(renamed);
  Command(IDM_FILE_SAVEAS);
  // The checks below read the new wad from disk, so saving has to be over first.
  ASSERT_TRUE(SavesEnded());
  test::Settle();
  // The streamed text is evaluated only if the check fails, so front() is not called on an empty
  // list.
  EXPECT_TRUE(script.messages.empty()) << U16ToUtf8(script.messages.front().text);
  EXPECT_EQ(ThingsOnDisk(renamed, "MAP01"), things1 + 1);
  EXPECT_EQ(ThingsOnDisk(renamed, "MAP02"), things2 + 1);
  EXPECT_EQ(test::ReadFileBytes(wadPath), original) << "the original is unchanged";
  EXPECT_TRUE(fs::exists(folder / "new.kvo"));
  EXPECT_EQ(one->windowTitle(), "new.wad - MAP01[*]");
  EXPECT_EQ(two->windowTitle(), "new.wad - MAP02[*]");
  EXPECT_FALSE(one->isWindowModified() || two->isWindowModified());
  for (const auto& [name, bytes] : MapLumps(renamed, "MAP02"))
    if (name == "NODES") {
      EXPECT_FALSE(bytes.empty()) << "nodes built for the map written back by the other window";
    }
  EXPECT_EQ(ConfigGetStringValue(ConfigGetSubsection(g_lpcfgMain.get(), u"recent"), u"1"),
            PathToU16(renamed));

  // Closing both asks nothing, and the wad leaves the list with its last window.
  Command(IDM_WINDOW_CLOSEALL);
  test::Settle();
  EXPECT_TRUE(script.messages.empty());
  EXPECT_EQ(GetOpenWad(wads, id), nullptr);
}

// A second factory whose views ask for a Core profile, which cannot draw the plan view.
TEST_F(Windows, AViewThatCannotDrawFailsOnlyItsOwnWindow) {
  MapWindow* good = OpenMap(wadPath, 0);
  ASSERT_NE(good, nullptr);
  const auto [x, y] = Middle(*good);
  InsertThing(*good, x, y);

  MAPWINDOWENV env;
  env.frame = frame.get();
  env.wads = &wads;
  // A Core profile exists only from OpenGL 3.2 on, and Qt ignores the profile for lower versions,
  // so the version is raised along with it.
  QSurfaceFormat core = ViewSurfaceFormat();
  core.setVersion(3, 3);
  core.setProfile(QSurfaceFormat::CoreProfile);
  env.format = core;
  // Only windows made from here on get the Core format; `good` came from the earlier factory and
  // keeps its working view.
  frame->setMapWindowFactory(MakeMapWindowFactory(std::move(env)));
  script.files.push_back(wadPath);
  test::ModalDriver driver;
  driver.expect("116", [](QWidget* dialog) {
    test::Child<QListWidget>(dialog, "1034")->setCurrentRow(1);
    test::ClickButton(dialog, "1");
  });
  Command(IDM_FILE_OPEN);
  // The message and the removal of the failed window are waited for separately, since the window
  // may still be listed when the message is recorded.
  ASSERT_TRUE(QTest::qWaitFor([&] { return !script.messages.empty(); }, 10000));
  EXPECT_TRUE(QTest::qWaitFor([&] { return frame->mapSubWindows().size() == 1; }, 5000));
  ASSERT_EQ(script.messages.size(), 1u);
  EXPECT_EQ(script.messages[0].text, LoadStringFromTable(137));
  ASSERT_EQ(frame->mapSubWindows().size(), 1u);
  EXPECT_EQ(frame->mapSubWindows()[0], good);
  EXPECT_TRUE(good->record().modified) << "the other map's work is still there";
}

TEST_F(Windows, EdgeScrollingWaitsWhileAModalDialogueIsOpen) {
  MapWindow* window = OpenMap(wadPath, 0);
  ASSERT_NE(window, nullptr);
  QWidget* view = window->view();
  // A rubber band from the fit's empty margin to 2 pixels from the left edge, the
  // button held.
  const QPoint corner(40, 40), edge(2, 40);
  Hover(view, corner);
  QTest::mousePress(view, Qt::LeftButton, Qt::NoModifier, corner);
  Hover(view, QPoint(60, 60), Qt::LeftButton);
  Hover(view, edge, Qt::LeftButton);
  ASSERT_EQ(window->record().operation, OP_SELECTRECT);
  // view.left must be seen to fall once before the dialogue opens; otherwise a view that never
  // scrolls would pass the check made under it.
  const float start = window->record().view.left;
  ASSERT_TRUE(QTest::qWaitFor([&] { return window->record().view.left < start; }, 2000)) << "scrolls left";

  float during = 0, after = 0;
  test::ModalDriver driver;
  driver.expect("140", [&](QWidget* dialog) {
    during = window->record().view.left;
    // qWait keeps the event loop running, so a scroll timer has 200 ms in which it could fire. A
    // plain sleep would block it and prove nothing.
    QTest::qWait(200);
    after = window->record().view.left;
    test::ClickButton(dialog, "2");
  });
  Command(IDM_VIEW_GRID_SETUP);
  EXPECT_EQ(after, during) << "no scrolling under the dialogue";
  // The button is still held and no further move is sent, so scrolling has to resume by itself.
  const float resumed = window->record().view.left;
  EXPECT_TRUE(QTest::qWaitFor([&] { return window->record().view.left < resumed; }, 2000))
      << "and again after";
  QTest::mouseRelease(view, Qt::LeftButton, Qt::NoModifier, edge);
}

TEST_F(Windows, APictureOfTwoWindowsTiledSideBySide) {
  MapWindow* one = OpenMap(wadPath, 0);
  MapWindow* two = OpenMap(wadPath, 1);
  ASSERT_TRUE(one && two);
  Command(IDM_WINDOW_TILEVERTICAL);
  test::Settle();
  for (MapWindow* window : {one, two}) {
    // Read before the command, so that the wait ends only with a frame drawn after the map was
    // fitted again.
    const int frames = window->view()->framesDrawn();
    window->mapCommand(IDM_VIEW_CENTREMAP);  // fitted again to the tiled size
    EXPECT_TRUE(QTest::qWaitFor([&] { return window->view()->framesDrawn() > frames; }, 5000));
  }
  // Side by side, each half the area's width, each map fitted into its own view.
  EXPECT_FALSE(one->geometry().intersects(two->geometry()));
  EXPECT_EQ(one->geometry().top(), two->geometry().top());
  EXPECT_NEAR(one->width(), two->width(), 2);
  const QImage picture = frame->grab().toImage().convertToFormat(QImage::Format_RGB32);
  ASSERT_TRUE(picture.save(QString::fromStdString((test::OutputFolder() / "mapwindows_tiled.png").string())));
  for (MapWindow* window : {one, two}) {
    // The picture is of the whole frame, so the view's corner is mapped into the frame's
    // coordinates.
    const QRect r(window->view()->mapTo(frame.get(), QPoint(0, 0)), window->view()->size());
    int lit = 0;
    for (int yy = r.top(); yy < r.bottom(); yy += 2)
      for (int xx = r.left(); xx < r.right(); xx += 2) lit += test::Rgb(picture, xx, yy) != 0;
    // Every second pixel is sampled both ways, a quarter of the area, and more than a fiftieth of
    // the samples must not be black. A view of 400 x 600 gives 60000 samples and needs over 1200.
    EXPECT_GT(lit, r.width() * r.height() / 4 / 50)
        << "the map is drawn in " << window->windowTitle().toStdString();
  }
}

}  // namespace
}  // namespace tessaly
