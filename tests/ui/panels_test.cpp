// The frame's panels with real events: where they go, what they store in tessaly.cfg and
// bring back, hiding and showing, sizing by the inner edge, dragging with and without Ctrl,
// and the toolbar following the current map window.
#include "frame/panels.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QMdiArea>
#include <QScreen>
#include <QStyle>
#include <QStyleOptionDockWidget>
#include <QTest>
#include <QToolButton>

#include "config/mapconfig.h"
#include "config/options.h"
#include "dialogs/dlgutil.h"
#include "document/openwads.h"
#include "foundation/messages.h"
#include "frame/commands.h"
#include "support/external_support.h"
#include "support/fixtures.h"
#include "support/options_env.h"
#include "support/scripted_host.h"
#include "ui/modal_driver.h"
#include "ui/test_map_window.h"

namespace tessaly {
namespace {

namespace fs = std::filesystem;

// Puts every field of a placement into one string, so a single EXPECT_EQ compares whole placements
// and a failure prints both sides in full. The literals in the tests give the floating width and
// height before the floating position, while this text shows the position first.
std::string Describe(const DOCKPLACEMENT& p) {
  return "docktype " + std::to_string(p.docktype) + " visible " + std::to_string(p.visible) + " float " +
         std::to_string(p.xfloat) + "," + std::to_string(p.yfloat) + " " + std::to_string(p.cxfloat) + "x" +
         std::to_string(p.cyfloat) + " docksize " + std::to_string(p.docksize) + " discriminant " +
         std::to_string(p.discriminant);
}

// The rectangles of the map area and the panels can be compared only in one coordinate system, so
// each is mapped into the frame. The frame has to be an ancestor of the widget for mapTo() to
// work.
QRect InFrame(const QWidget* widget, const QWidget* frame) {
  return QRect(widget->mapTo(frame, QPoint(0, 0)), widget->size());
}

class Panels : public ::testing::Test {
 protected:
  // Loads the configuration that config() returns; Make() and Store() both depend on it. A failed
  // ASSERT here keeps the test body from running.
  void SetUp() override { ASSERT_EQ(LoadMainConfigurationFile(), 1); }
  void TearDown() override {
    // The frame goes before the wad list is reset, because map windows inside it release their
    // wads in their destructors and need the list for that.
    frame.reset();
    InitOpenWadsList(wads);
  }

  CONFIG* config() const { return g_lpcfgMain.get(); }
  // Changes only the configuration, so the tests call it before Make() builds the panels from it.
  void Store(Panel panel, const DOCKPLACEMENT& p) { StoreDockPlacement(config(), panel, p); }

  // The frame and its panels from the editor configuration, shown and laid out.
  void Make() {
    // If a frame is already there, the new one is constructed before the old one is destroyed. The
    // old panels go with their frame, so `panels` has to be set again right after.
    frame = std::make_unique<MainFrame>(wads, config());
    panels = new FramePanels(*frame, config());
    frame->setPanelHooks(panels->hooks());
    frame->setGeometry(kFrameRect);
    frame->show();
    QApplication::setActiveWindow(frame.get());
    test::Settle();
  }
  // As at exit and the next start.
  void Restart() {
    // Storing comes first, since the panels are destroyed with the frame. The configuration object
    // stays loaded throughout, so this tests the way through the configuration in memory and not
    // through the file on disk.
    panels->storePlacements();
    frame.reset();
    test::Settle();
    Make();
  }
  QDockWidget* Dock(Panel panel) const { return panels->dock(panel); }
  QRect Mdi() const { return InFrame(frame->mdiArea(), frame.get()); }
  QRect Docked(Panel panel) const { return InFrame(Dock(panel), frame.get()); }

  // The middle of a docked panel's caption (along its top, or down its left end).
  QPoint CaptionPoint(Panel panel) const {
    QDockWidget* dock = Dock(panel);
    // The point has to lie on the bare caption, since a press on a title button would not start a
    // drag. For the wad list at its default width of 200 the result is (66, 8).
    const bool vertical = dock->features() & QDockWidget::DockWidgetVerticalTitleBar;
    return vertical ? QPoint(6, dock->height() / 2) : QPoint(dock->width() / 3, 8);
  }
  // Drags a docked panel by its caption to `target` (frame coordinates) with the left button.
  void DragCaption(Panel panel, QPoint target, Qt::KeyboardModifiers modifiers) {
    QDockWidget* dock = Dock(panel);
    const QPoint start = CaptionPoint(panel);
    // Both ends are fixed in global coordinates before the drag starts. The dock may move under
    // the pointer during the drag, so positions local to it would shift from step to step.
    const QPoint globalStart = dock->mapToGlobal(start);
    const QPoint globalTarget = frame->mapToGlobal(target);
    // The press carries no modifiers; they come with the moves and the release. For the drag, Ctrl
    // thus goes down after the button.
    QMouseEvent press(QEvent::MouseButtonPress, start, globalStart, Qt::LeftButton, Qt::LeftButton, {});
    QCoreApplication::sendEvent(dock, &press);
    const int steps = 12;
    for (int i = 1; i <= steps; ++i) {
      // Multiplying before dividing makes the last step, 12 of 12, land exactly on the target.
      // Many small moves are sent because Qt starts a drag only once the pointer has gone a
      // minimum distance.
      const QPoint global = globalStart + (globalTarget - globalStart) * i / steps;
      // As in a real move event, no button changes state, but the left one is reported as held.
      QMouseEvent move(QEvent::MouseMove, dock->mapFromGlobal(global), global, Qt::NoButton, Qt::LeftButton,
                       modifiers);
      // Once a drag is under way Qt may have grabbed the mouse, and real events would then reach
      // the grabber. Before that they go to the dock itself.
      QCoreApplication::sendEvent(QWidget::mouseGrabber() ? QWidget::mouseGrabber() : dock, &move);
      QApplication::processEvents();
    }
    // The release repeats the modifiers, so Ctrl is still down at the moment that decides between
    // docking and floating.
    QMouseEvent release(QEvent::MouseButtonRelease, dock->mapFromGlobal(globalTarget), globalTarget,
                        Qt::LeftButton, Qt::NoButton, modifiers);
    QCoreApplication::sendEvent(QWidget::mouseGrabber() ? QWidget::mouseGrabber() : dock, &release);
    test::Settle();
  }

  static constexpr QRect kFrameRect{20, 20, 760, 560};
  // Constructed before SetUp() runs, so the configuration is looked for in the test's own place.
  test::OptionsEnv env;
  OPENWADS wads;
  std::unique_ptr<MainFrame> frame;
  FramePanels* panels = nullptr;  // a child of the frame
};

TEST_F(Panels, NothingStoredPutsTheToolbarOnTopTheWadListLeftAndTheInfoBarAcrossTheBottom) {
  Make();
  const QRect toolbar = Docked(Panel::Toolbar), wadlist = Docked(Panel::WadList),
              infobar = Docked(Panel::InfoBar), mdi = Mdi();
  EXPECT_EQ(frame->dockWidgetArea(Dock(Panel::Toolbar)), Qt::TopDockWidgetArea);
  EXPECT_EQ(wadlist.width(), 200);
  EXPECT_EQ(infobar.height(), 114);
  // The strips at the top and the bottom run the whole width; the wad list fits between.
  EXPECT_EQ(toolbar.width(), frame->width());
  EXPECT_EQ(infobar.left(), 0);
  EXPECT_EQ(infobar.width(), frame->width());
  // QRect::bottom() and right() give the last pixel inside, so a strict comparison means that the
  // two rectangles share no row or column.
  EXPECT_GT(wadlist.top(), toolbar.bottom());
  EXPECT_LT(wadlist.bottom(), infobar.top());
  EXPECT_LT(mdi.bottom(), infobar.top());
  EXPECT_GT(mdi.left(), wadlist.right());
  for (Panel panel : kPanels) EXPECT_TRUE(panels->isShown(panel));
}

// Each of the five ways a panel can be placed, stored at exit and brought back as it was.
TEST_F(Panels, EveryKindOfPlacementComesBackAfterARestart) {
  struct Case {
    const char* name;
    Panel panel;
    DOCKPLACEMENT stored;
  };
  const Case cases[] = {
      {"floating", Panel::WadList, {DOCK_FLOATING, 1, 260, 230, 90, 110, 180, 0}},
      {"left", Panel::WadList, {DOCK_LEFT, 1, 400, 200, 0, 0, 170, 0}},
      {"right", Panel::WadList, {DOCK_RIGHT, 1, 400, 200, 0, 0, 230, 0}},
      {"top", Panel::InfoBar, {DOCK_TOP, 1, 834, 114, 0, 0, 90, 0}},
      {"bottom", Panel::InfoBar, {DOCK_BOTTOM, 1, 834, 114, 0, 0, 130, 0}},
      {"hidden at the top", Panel::Toolbar, {DOCK_TOP, 0, 500, 30, 0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Clears what the case before has left. Only the panel of this case then has a stored
    // placement.
    ConfigDeleteNode(config(), u"window");
    Store(c.panel, c.stored);
    Make();
    QDockWidget* dock = Dock(c.panel);
    EXPECT_EQ(panels->isShown(c.panel), c.stored.visible == 1);
    if (c.stored.docktype == DOCK_FLOATING) {
      EXPECT_TRUE(dock->isFloating());
      EXPECT_EQ(dock->pos(), QPoint(c.stored.xfloat, c.stored.yfloat));
      EXPECT_EQ(dock->size(), QSize(c.stored.cxfloat, c.stored.cyfloat));
    } else if (c.stored.visible) {
      EXPECT_FALSE(dock->isFloating());
      // The stored dock size is measured across the strip: the width at the left and right, the
      // height at the top and bottom. The 170 of the left case is a width, the 130 of the bottom
      // case a height.
      const bool across = c.stored.docktype == DOCK_LEFT || c.stored.docktype == DOCK_RIGHT;
      EXPECT_EQ(across ? dock->width() : dock->height(), c.stored.docksize);
    }
    // What the panel reports now is the yardstick for the restart, not the literal. Fields the
    // literal leaves at 0 may be filled in by the panel, so only the type, the visibility and a
    // given size are compared with it.
    const DOCKPLACEMENT first = panels->placement(c.panel);
    EXPECT_EQ(first.docktype, c.stored.docktype);
    EXPECT_EQ(first.visible, c.stored.visible);
    if (c.stored.visible && c.stored.docksize > 0) {
      EXPECT_EQ(first.docksize, c.stored.docksize);
    }
    Restart();
    EXPECT_EQ(Describe(panels->placement(c.panel)), Describe(first));
    // The frame goes before the next round changes the configuration it was built on.
    frame.reset();
    test::Settle();
  }
}

TEST_F(Panels, TwoPanelsAtOneSideKeepTheirOrderAcrossARestart) {
  for (int32_t side : {DOCK_LEFT, DOCK_RIGHT}) {
    for (bool toolbarOutside : {true, false}) {
      SCOPED_TRACE((side == DOCK_LEFT ? "left, " : "right, ") +
                   std::string(toolbarOutside ? "toolbar outside" : "wad list outside"));
      ConfigDeleteNode(config(), u"window");
      // The larger discriminant lies further out on both sides: 0 against -60 at the left, 760
      // against 700 at the right. Swapping the two values between the panels is all that changes
      // their order.
      const int32_t outer = side == DOCK_LEFT ? 0 : 760, inner = side == DOCK_LEFT ? -60 : 700;
      Store(Panel::Toolbar, {side, 1, 0, 0, 0, 0, 60, toolbarOutside ? outer : inner});
      Store(Panel::WadList, {side, 1, 400, 200, 0, 0, 150, toolbarOutside ? inner : outer});
      // The first start reads the order from the literals, the second from what the panels stored
      // themselves.
      for (int start = 0; start < 2; ++start) {
        if (start == 0)
          Make();
        else
          Restart();
        const QRect toolbar = Docked(Panel::Toolbar), wadlist = Docked(Panel::WadList);
        const bool toolbarLeftOfWadList = toolbar.left() < wadlist.left();
        // Being outside means being further left at the left side, but further right at the right
        // side. With the toolbar outside at the right, the right-hand expression is false, so the
        // toolbar must not be left of the wad list.
        EXPECT_EQ(toolbarLeftOfWadList, (side == DOCK_LEFT) == toolbarOutside) << "start " << start;
        // A toolbar in a side strip has to run downwards, after a restart too.
        EXPECT_EQ(Dock(Panel::Toolbar)->findChild<QToolBar*>()->orientation(), Qt::Vertical);
      }
      frame.reset();
      test::Settle();
    }
  }
}

TEST_F(Panels, ClosingAPanelGivesItsStripToTheMapWindowsAndTheViewMenuBringsItBack) {
  Make();
  const QRect mdiBefore = Mdi();
  const int width = Dock(Panel::WadList)->width();
  // Qt gives the close button in a dock's title bar this object name. The pointer stays good for
  // the second click further down because hiding does not destroy the dock; after Restart() it
  // would dangle.
  auto* close =
      Dock(Panel::WadList)->findChild<QAbstractButton*>(QStringLiteral("qt_dockwidget_closebutton"));
  ASSERT_TRUE(close);
  QTest::mouseClick(close, Qt::LeftButton);
  test::Settle();
  EXPECT_FALSE(panels->isShown(Panel::WadList));
  EXPECT_LT(Mdi().left(), mdiBefore.left());
  // The separator disappears together with the panel, so the map area gains its thickness as well
  // as the panel's width.
  EXPECT_EQ(Mdi().width(),
            mdiBefore.width() + width + frame->style()->pixelMetric(QStyle::PM_DockWidgetSeparatorExtent));

  QMenu* view = frame->popup(IDP_VIEW);
  // The menu is really opened, so the check mark is read in the state a person would see.
  view->popup(QPoint(0, 0));
  QApplication::processEvents();
  QAction* toggle = FindMenuAction(view, IDM_VIEW_WADLIST);
  EXPECT_FALSE(toggle->isChecked());
  toggle->trigger();
  view->hide();
  test::Settle();
  EXPECT_TRUE(panels->isShown(Panel::WadList));
  // The whole rectangle is compared, so showing the panel again must undo the change completely,
  // with the list at its former width.
  EXPECT_EQ(Mdi(), mdiBefore);
  EXPECT_EQ(Dock(Panel::WadList)->width(), width);

  QTest::mouseClick(close, Qt::LeftButton);
  test::Settle();
  Restart();
  EXPECT_FALSE(panels->isShown(Panel::WadList)) << "a closed panel stays closed";
}

TEST_F(Panels, TheInnerEdgeSizesADockedPanelAndTheSizeIsStored) {
  Make();
  const QRect wadlist = Docked(Panel::WadList);
  // The right() of a list 200 wide at x 0 is 199, so the separator begins at 200 and this point,
  // 201, lies inside it. The press goes to the frame because QMainWindow handles the separators
  // between its docks itself.
  const QPoint edge(wadlist.right() + 2, wadlist.center().y());
  QTest::mousePress(frame.get(), Qt::LeftButton, {}, edge);
  // Built by hand so that it reports the left button as held, as during a real drag.
  QMouseEvent move(QEvent::MouseMove, edge + QPoint(60, 0), frame->mapToGlobal(edge + QPoint(60, 0)),
                   Qt::NoButton, Qt::LeftButton, {});
  QCoreApplication::sendEvent(frame.get(), &move);
  QApplication::processEvents();  // Qt moves the separator on a timer
  QTest::mouseRelease(frame.get(), Qt::LeftButton, {}, edge + QPoint(60, 0));
  test::Settle();
  // The default 200 plus the 60 pixels dragged.
  EXPECT_EQ(Dock(Panel::WadList)->width(), 260);
  Restart();
  EXPECT_EQ(Dock(Panel::WadList)->width(), 260);
  EXPECT_EQ(panels->placement(Panel::WadList).docksize, 260);
}

TEST_F(Panels, DraggingAPanelToAnEdgeDocksItThereAndCtrlKeepsItFloating) {
  // Without the docking animation a drop has its result at once, docked or not.
  const auto still = [this] { frame->setDockOptions(frame->dockOptions() & ~QMainWindow::AnimatedDocks); };
  Make();
  still();
  // Four pixels inside the right edge at half height, which is where Qt offers the right dock
  // area.
  const QPoint rightEdge(frame->width() - 4, frame->height() / 2);
  DragCaption(Panel::WadList, rightEdge, Qt::ControlModifier);
  EXPECT_TRUE(Dock(Panel::WadList)->isFloating()) << "Ctrl held: no docking";
  EXPECT_EQ(panels->placement(Panel::WadList).docktype, DOCK_FLOATING);
  // If the panel were left with its areas forbidden after the drag, no later drag could dock it.
  EXPECT_EQ(Dock(Panel::WadList)->allowedAreas(), Qt::AllDockWidgetAreas) << "docking allowed again";

  // Starts over with a new frame, as the list of the old one floats by now. Dock options belong to
  // a frame, so the animation has to be turned off again.
  Make();
  still();
  DragCaption(Panel::WadList, rightEdge, {});
  EXPECT_FALSE(Dock(Panel::WadList)->isFloating());
  EXPECT_EQ(frame->dockWidgetArea(Dock(Panel::WadList)), Qt::RightDockWidgetArea);
  EXPECT_EQ(panels->placement(Panel::WadList).docktype, DOCK_RIGHT);
}

TEST_F(Panels, TheInfoBarDocksOnlyAtTheTopOrTheBottom) {
  Make();
  frame->setDockOptions(frame->dockOptions() & ~QMainWindow::AnimatedDocks);
  QDockWidget* infobar = Dock(Panel::InfoBar);
  EXPECT_FALSE(infobar->isAreaAllowed(Qt::LeftDockWidgetArea));
  EXPECT_FALSE(infobar->isAreaAllowed(Qt::RightDockWidgetArea));
  DragCaption(Panel::InfoBar, QPoint(4, frame->height() / 2), {});
  // Only the left side is ruled out. Whether the bar ends up floating or back in a permitted strip
  // is left open.
  EXPECT_NE(frame->dockWidgetArea(infobar), Qt::LeftDockWidgetArea);
  EXPECT_NE(panels->placement(Panel::InfoBar).docktype, DOCK_LEFT);
}

TEST_F(Panels, AFloatingPanelStoredOffTheScreensComesBackOntoThem) {
  Store(Panel::WadList, {DOCK_FLOATING, 1, 300, 200, 30000, -4000, 200, 0});
  Make();
  const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
  const QRect dock = Dock(Panel::WadList)->geometry();
  // pos() is the corner including any window frame, while geometry() leaves the frame out, so the
  // rectangle is put together from the position and the inner size. It has to fit entirely, not
  // just touch the screen.
  EXPECT_TRUE(screen.contains(QRect(Dock(Panel::WadList)->pos(), dock.size())))
      << dock.x() << "," << dock.y() << " on " << screen.width() << "x" << screen.height();
}

class Toolbar : public Panels {
 protected:
  void SetUp() override {
    Panels::SetUp();
    // OpenMap01() looks up the "Doom 2" game configuration, which is there only once these are
    // loaded.
    ASSERT_GT(test::LoadShippedMapConfigs(), 0);
    // The test opens a copy in its own folder, so the shared wad file is not the one being worked
    // on.
    fs::copy_file(test::FreedoomWad("freedoom2.wad"), wadPath);
  }
  void TearDown() override {
    // The map window keeps a pointer to its game configuration, so the frame and its windows go
    // before the configurations are unloaded.
    Panels::TearDown();
    test::UnloadShippedMapConfigs();
  }
  // MAP01 of the wad in a stand-in map window, through the flow the menus use.
  test::TestMapWindow* OpenMap01() {
    frame->setMapWindowFactory(test::TestMapWindowFactory(wads, &made));
    const int32_t wadId = LoadWad(wads, wadPath);
    EXPECT_EQ(OpenMapInWindow(frame->context(), wadId, u"MAP01", GetMapConfigByID(u"Doom 2")), OMW_CREATED);
    test::Settle();
    // The entries are QPointers, which turn null by themselves when a window is destroyed.
    return made.empty() ? nullptr : made.back().data();
  }
  FrameToolbar* Bar() const { return panels->toolbar(); }
  bool Enabled(int command) const { return Bar()->action(command)->isEnabled(); }
  bool Pressed(int command) const { return Bar()->action(command)->isChecked(); }

  // The order of these members matters: wadPath is built from dir, and host refers to script.
  test::TempDir dir{"toolbar"};
  fs::path wadPath = dir / "freedoom2.wad";
  test::ScriptedHost script;
  test::ScopedScriptedHost host{script};
  std::vector<QPointer<test::TestMapWindow>> made;
};

TEST_F(Toolbar, HoldsItsButtonsAndSeparatorsInOrderWithTheirTooltips) {
  Make();
  QStringList items;
  for (QAction* action : Bar()->actions())
    items << (action->isSeparator() ? QStringLiteral("-") : action->objectName());
  // Each button appears as its command number, taken from the action's object name, and each
  // separator as a dash. Moving, adding or dropping a button changes this text.
  EXPECT_EQ(items.join(' ').toStdString(),
            "40001 40002 40003 - 40047 40048 40049 - 40045 40046 - 40010 - 40129 - 40050 40051 - "
            "40054 40019 40020 40018 40021 - 51000 40017 51001 51002 51003 51004 - 40027 40028 40029 40030 - "
            "40034 40103 40140 - 40036 - 40057 40059 40065 40066");
  EXPECT_EQ(Bar()->action(IDM_FILE_OPEN)->toolTip(), TableText(82));
  // This is the fixed text without a map; with a window open the tooltip comes from its
  // undoCaption() instead.
  EXPECT_EQ(Bar()->action(IDM_EDIT_UNDO)->toolTip(), TableText(88));
  for (QAction* action : Bar()->actions())
    if (!action->isSeparator()) {
      SCOPED_TRACE(action->objectName().toStdString());
      EXPECT_FALSE(action->icon().isNull());
      EXPECT_FALSE(action->toolTip().isEmpty());
    }
}

TEST_F(Toolbar, WithoutAMapOnlyNewAndOpenWork) {
  Make();
  for (const TOOLBARITEM& item : ToolbarItems()) {
    if (item.separator()) continue;
    SCOPED_TRACE(item.command);
    EXPECT_EQ(Enabled(item.command), item.command == IDM_FILE_NEW || item.command == IDM_FILE_OPEN);
    EXPECT_FALSE(Pressed(item.command));
  }
}

TEST_F(Toolbar, FollowsTheCurrentMapWindowAndAClickGoesToIt) {
  Make();
  test::TestMapWindow* window = OpenMap01();
  ASSERT_TRUE(window);
  EXPECT_TRUE(Enabled(IDM_FILE_SAVE));
  EXPECT_TRUE(Enabled(IDM_VIEW_MODE_THINGS));
  EXPECT_FALSE(Enabled(IDM_EDIT_CUT)) << "the window enables the rest by its state";
  // Taken from the window's undoCaption().
  EXPECT_EQ(Bar()->action(IDM_EDIT_UNDO)->toolTip(), "Undo Draw");

  window->toolbar.modeCommand = IDM_VIEW_MODE_LINES;
  window->toolbar.toolCommand = IDM_TOOL_INSERTLINES;
  window->toolbar.snapToGrid = true;
  window->toolbar.snapToLines = true;
  window->toolbar.enabled.push_back(IDM_EDIT_CUT);
  window->toolbar.enabled.push_back(IDM_TOOL_INSERTLINES);
  // Changing the window's state does not reach the buttons by itself; the frame has to be told to
  // read it again.
  frame->updateToolbar();
  EXPECT_TRUE(Pressed(IDM_VIEW_MODE_LINES));
  EXPECT_TRUE(Pressed(IDM_TOOL_INSERTLINES));
  EXPECT_FALSE(Pressed(IDM_TOOL_POINTER));
  EXPECT_TRUE(Pressed(IDM_EDIT_SNAPTOGRID));
  EXPECT_FALSE(Pressed(IDM_EDIT_SNAPTOVERTICES));
  EXPECT_TRUE(Pressed(IDM_EDIT_SNAPTOLINES));
  EXPECT_TRUE(Enabled(IDM_EDIT_CUT));

  // A click runs the command in the window; what is pressed is what the window says after.
  QTest::mouseClick(Bar()->button(IDM_VIEW_MODE_THINGS), Qt::LeftButton);
  QTest::mouseClick(Bar()->button(IDM_EDIT_SNAPTOGRID), Qt::LeftButton);
  EXPECT_EQ(window->commands, (std::vector<int>{IDM_VIEW_MODE_THINGS, IDM_EDIT_SNAPTOGRID}));
  EXPECT_TRUE(Pressed(IDM_VIEW_MODE_LINES));
  EXPECT_FALSE(Pressed(IDM_VIEW_MODE_THINGS));
  EXPECT_TRUE(Pressed(IDM_EDIT_SNAPTOGRID));
  // Pressing no tool at all (a paste in progress).
  window->toolbar.toolCommand = 0;
  frame->updateToolbar();
  for (int tool : {IDM_TOOL_POINTER, IDM_VIEW_MODE_MOVE, IDM_TOOL_INSERTLINES}) EXPECT_FALSE(Pressed(tool));

  // With the only map window gone, the toolbar has to fall back to the state without a map.
  window->close();
  test::Settle();
  EXPECT_FALSE(Enabled(IDM_FILE_SAVE));
  EXPECT_FALSE(Pressed(IDM_VIEW_MODE_LINES));
  EXPECT_TRUE(Enabled(IDM_FILE_OPEN));
}

TEST_F(Toolbar, NewAndOpenWorkWithoutAMap) {
  Make();
  // Answers for file dialogues are queued here and used up one at a time, so an empty queue
  // afterwards proves that the dialogue was asked for.
  script.files.push_back(std::nullopt);  // the open dialogue, cancelled
  QTest::mouseClick(Bar()->button(IDM_FILE_OPEN), Qt::LeftButton);
  EXPECT_TRUE(script.files.empty()) << "Open asked for a file";
}

}  // namespace
}  // namespace tessaly
