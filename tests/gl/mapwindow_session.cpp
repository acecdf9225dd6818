// A level designer's session on a copy of freedoom2.wad: MAP01 opened with Doom II, a
// thing inserted with the mouse, Save with zdbsp building the nodes while the editor
// goes on, the window closed and the map opened again; and a node build cancelled from
// the status bar.
#include <QLabel>
#include <QStatusBar>
#include <QToolButton>

#include "external/nodebuilder.h"
#include "foundation/messages.h"
#include "foundation/text.h"
#include "gl_harness.h"
#include "mapwindow/mapwin_status.h"
#include "mapwindow_harness.h"
#include "wad/wadopts.h"

namespace tessaly {
namespace {

namespace fs = std::filesystem;
using test::MapLumps;

// The defaulted comparison covers all five numbers, so one check shows whether any kind of map
// object was gained or lost.
struct Counts {
  int32_t sectors, linedefs, sidedefs, vertices, things;
  bool operator==(const Counts&) const = default;
};

Counts CountsOf(const MAP& map) {
  return {map.iSectors, map.iLinedefs, map.iSidedefs, map.iVertices, map.iThings};
}

// Reads the map from disk apart from any open window, so it shows what a save really wrote. A wad
// or map that fails to load gives all zeros.
Counts LoadedCounts(const fs::path& wad, const std::string& lump) {
  MapPtr map = AllocateMapStructure();
  WadPtr w = OpenWad(wad);
  if (!w || MapLoad(map.get(), w.get(), lump, MLF_EDIT) != MAPLOAD_OK) return {};
  return CountsOf(*map);
}

using Session = test::MapWindows;

TEST_F(Session, OpenInsertAThingSaveWithNodesCloseAndReopen) {
  const Counts original = LoadedCounts(wadPath, "MAP01");
  // Taken before the save as a witness: the same lumps must come back unchanged although only
  // MAP01 is edited.
  const auto map02 = MapLumps(wadPath, "MAP02");
  // Also catches a failed load, whose counts would be zero.
  ASSERT_GT(original.things, 0);

  MapWindow* window = OpenMap(wadPath, 0);
  ASSERT_NE(window, nullptr);
  // The [*] is Qt's placeholder for the modified mark, and windowTitle returns it as written.
  EXPECT_EQ(window->windowTitle(), "doom.wad - MAP01[*]");
  EXPECT_EQ(Status(1), u"\t" + IntToU16(original.sectors) + u" sectors");
  EXPECT_EQ(Status(2), u"\t" + IntToU16(original.linedefs) + u" linedefs");
  EXPECT_EQ(Status(3), u"\t" + IntToU16(original.sidedefs) + u" sidedefs");
  EXPECT_EQ(Status(4), u"\t" + IntToU16(original.vertices) + u" vertices");
  EXPECT_EQ(Status(5), u"\t" + IntToU16(original.things) + u" things");
  EXPECT_EQ(Status(0), u"\tAny-object mode");
  // No leading tab here, because Status adds one only for centred parts.
  EXPECT_EQ(Status(9), u"Doom II");

  // Things mode with its key, then the insert key, then a click beside the player start.
  QWidget* view = window->view();
  const MAP& map = *window->record().map;
  int32_t start = 0;
  while (start < map.iThings && map.things[start].type != 1) ++start;
  // The search stops at iThings when no thing of type 1 exists, and that index must not be read.
  ASSERT_LT(start, map.iThings);
  const QPoint at = PixelOf(*window, map.things[start].x + 48, map.things[start].y);
  Hover(view, at);
  view->setFocus();
  QTest::keyClick(view, Qt::Key_T);
  EXPECT_EQ(window->record().editMode, EM_THINGS);
  EXPECT_EQ(Status(0), u"\tThings mode");
  // The key only starts the insert operation; the thing is added by the click that follows.
  QTest::keyClick(view, Qt::Key_Insert);
  EXPECT_EQ(window->record().operation, OP_INSERT);
  ClickAt(view, at);
  EXPECT_EQ(window->record().map->iThings, original.things + 1);
  EXPECT_EQ(Status(5), u"\t" + IntToU16(original.things + 1) + u" things");
  // Polled for up to a second, since the window's flag may follow the edit a little later.
  EXPECT_TRUE(QTest::qWaitFor([&] { return window->isWindowModified(); }, 1000));

  // Save: zdbsp runs while the window goes on ticking and repainting.
  const int framesBefore = window->view()->framesDrawn();
  const float zoomBefore = window->record().view.zoom;
  Command(IDM_FILE_SAVE);
  bool progressShown = false, answered = false;
  // Waiting runs the event loop, which lets the save and the window progress; the condition
  // doubles as an observer on each poll until the wad is no longer saving.
  EXPECT_TRUE(QTest::qWaitFor(
      [&] {
        if (!WadIsSaving(wads, window->mapWadId())) return true;
        // Once true it stays true, because the label need not be there on every poll.
        progressShown = progressShown || frame->statusBar()->findChild<QLabel*>("nodeBuildText");
        // The editor answers the wheel while zdbsp runs.
        Wheel(view, at, 120);
        // Compared with the zoom from before the save, so a wheel step handled by a later poll
        // counts too.
        answered = answered || window->record().view.zoom > zoomBefore;
        return false;
      },
      120000));
  EXPECT_TRUE(progressShown) << "the status bar showed the build";
  EXPECT_TRUE(answered) << "the wheel zoomed during the build";
  EXPECT_GT(window->view()->framesDrawn(), framesBefore);
  // The streamed text is evaluated only on failure, when there is a first message to read.
  EXPECT_TRUE(script.messages.empty()) << U16ToUtf8(script.messages.front().text);
  EXPECT_FALSE(window->isWindowModified());
  ASSERT_NE(shared->saves->lastOutcome(window->mapWadId()), nullptr);
  EXPECT_EQ(shared->saves->lastOutcome(window->mapWadId())->nodes, NodesOutcome::Built);

  EXPECT_EQ(LoadedCounts(wadPath, "MAP01").things, original.things + 1);
  EXPECT_EQ(MapLumps(wadPath, "MAP02"), map02) << "MAP02 is byte for byte as it was";
  bool nodes = false;
  for (const auto& [name, bytes] : MapLumps(wadPath, "MAP01"))
    nodes = nodes || (name == "NODES" && !bytes.empty());
  EXPECT_TRUE(nodes) << "MAP01 has its NODES";
  ConfigPtr options = LoadWadOptions(wadPath);
  // The wad's options hold the configuration's ID, Doom 2, not the title Doom II seen in the
  // status bar.
  EXPECT_EQ(ConfigGetStringValue(options.get(), u"mapconfig"), u"Doom 2");
  EXPECT_EQ(ConfigGetStringValue(ConfigGetSubsection(g_lpcfgMain.get(), u"recent"), u"1"),
            PathToU16(wadPath));

  // Closing a saved map asks nothing.
  Command(IDM_WINDOW_CLOSE);
  test::Settle();
  EXPECT_EQ(frame->currentMapSubWindow(), nullptr);
  // The record was not cleared after the save, so this covers both saving and closing.
  EXPECT_TRUE(script.messages.empty());

  MapWindow* again = OpenMap(wadPath, 0);
  ASSERT_NE(again, nullptr);
  Counts expected = original;
  expected.things += 1;
  // Node builders can add vertices where they split lines; the equal vertex count shows that none
  // reached the reloaded map.
  EXPECT_EQ(CountsOf(*again->record().map), expected);
  EXPECT_EQ(Status(5), u"\t" + IntToU16(expected.things) + u" things");
}

TEST_F(Session, ANodeBuildCancelledFromTheStatusBarKeepsTheWadSavedWithoutNodes) {
  // A node builder that takes its time (and would leave the wad alone).
  const fs::path slow = dir.path / "slow-builder";
  // Thirty seconds outlasts the waits below, 5 + 5 + 10 seconds at most, so the build cannot end
  // by itself before the test is over.
  test::WriteShellScript(slow, "sleep 30\n");
  test::SetNodebuilder(slow, u"\"%F\" %L");
  MapWindow* window = OpenMap(wadPath, 0);
  ASSERT_NE(window, nullptr);
  // Set directly, so the save has work to do while the map's contents stay as loaded.
  window->record().modified = true;  // as any edit leaves it

  Command(IDM_FILE_SAVE);
  QToolButton* cancel = nullptr;
  // The condition assigns the pointer as it polls, so the button is at hand as soon as it appears.
  ASSERT_TRUE(QTest::qWaitFor(
      [&] { return (cancel = frame->statusBar()->findChild<QToolButton*>("cancelNodeBuild")); }, 5000));
  auto* text = frame->statusBar()->findChild<QLabel*>("nodeBuildText");
  ASSERT_NE(text, nullptr);
  EXPECT_TRUE(QTest::qWaitFor([&] { return text->text() == "Building nodes: map 1 of 1 (MAP01)"; }, 5000))
      << text->text().toStdString();
  EXPECT_TRUE(WadIsSaving(wads, window->mapWadId()));
  QTest::mouseClick(cancel, Qt::LeftButton);
  // The wad must be released well before the script's sleep would end, so it is the click that
  // stops the build.
  ASSERT_TRUE(SavesEnded(10000));
  test::Settle();
  EXPECT_EQ(frame->statusBar()->findChild<QToolButton*>("cancelNodeBuild"), nullptr);
  ASSERT_EQ(script.messages.size(), 1u);
  // Exactly one message is expected, string 474 with the map's name filled in.
  EXPECT_EQ(script.messages[0].text, FormatMessage(LoadStringFromTable(474), {u"MAP01"}));
  EXPECT_FALSE(window->isWindowModified()) << "saved, without new nodes";
  EXPECT_EQ(shared->saves->lastOutcome(window->mapWadId())->nodes, NodesOutcome::NotBuilt);
  // The map in the wad still loads and matches the one in the window, so cancelling the build did
  // not undo the save.
  EXPECT_EQ(LoadedCounts(wadPath, "MAP01"), CountsOf(*window->record().map));
}

}  // namespace
}  // namespace tessaly
