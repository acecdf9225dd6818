// The frame with real events: its menus, shortcuts, recent files, Window menu, status bar,
// dropped files and exit, with stand-in map windows and a copy of freedoom2.wad.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDockWidget>
#include <QLineEdit>
#include <QListWidget>
#include <QMenuBar>
#include <QMimeData>
#include <QStatusBar>
#include <QTest>
#include <QUrl>

#include "config/keyboard.h"
#include "config/mapconfig.h"
#include "config/options.h"
#include "dialogs/dlgutil.h"
#include "document/openwads.h"
#include "foundation/messages.h"
#include "foundation/paths.h"
#include "foundation/text.h"
#include "frame/mainframe.h"
#include "support/external_support.h"
#include "support/fixtures.h"
#include "support/options_env.h"
#include "support/scripted_host.h"
#include "ui/modal_driver.h"
#include "ui/test_map_window.h"

namespace tessaly {
namespace {

namespace fs = std::filesystem;
using test::Child;
using test::ClickButton;

// A menu as lines: "id text" per item (" (grayed)" when disabled), "-" for a separator,
// "[id text]" for a nested popup followed by its items indented.
std::vector<std::string> Describe(const QMenu* menu, const std::string& indent = "") {
  std::vector<std::string> lines;
  for (const QAction* action : menu->actions()) {
    // Separators are tested first, before the submenu and plain item cases, so they end up as a
    // bare dash with no id or text.
    if (action->isSeparator()) {
      lines.push_back(indent + "-");
    } else if (const QMenu* sub = action->menu()) {
      lines.push_back(indent + "[" + sub->objectName().toStdString() + " " + sub->title().toStdString() +
                      "]");
      // The recursive call was given the longer indent, so its lines already carry their depth and
      // are copied unchanged. An item two popups deep starts with four spaces.
      for (const std::string& line : Describe(sub, indent + "  ")) lines.push_back(line);
    } else {
      lines.push_back(indent + action->objectName().toStdString() + " " + action->text().toStdString() +
                      (action->isEnabled() ? "" : " (grayed)"));
    }
  }
  return lines;
}

// Opens and closes a popup as a person does, so that what happens on opening happens.
void OpenMenu(QMenu* menu) {
  // popup() returns at once, unlike exec(), and emits aboutToShow, on which the frame brings the
  // menu's items up to date. Without the hide() the open popup would go on grabbing the mouse and
  // keyboard from the steps that follow.
  menu->popup(QPoint(0, 0));
  QApplication::processEvents();
  menu->hide();
}

class Frame : public ::testing::Test {
 protected:
  // A failed ASSERT here makes gtest skip the test body but still run TearDown, so TearDown has to
  // cope with a frame that was not created.
  void SetUp() override {
    ASSERT_TRUE(fs::exists(test::FreedoomWad("freedoom2.wad")));
    ASSERT_EQ(LoadMainConfigurationFile(), 1);
    ASSERT_GT(test::LoadShippedMapConfigs(), 0);
    doom2 = GetMapConfigByID(u"Doom 2");
    fs::copy_file(test::FreedoomWad("freedoom2.wad"), wadPath);
    // Points the iwad option of each listed game configuration at the copy in the temporary
    // folder, whichever configuration a map is then opened with.
    for (const auto& [game, config] : AddMapConfigsToList())
      ConfigSetString(GetOptionsForGame(g_lpcfgMain.get(), config), u"iwad", PathToU16(wadPath));
    wads.editorConfig = g_lpcfgMain.get();
    frame = std::make_unique<MainFrame>(wads, g_lpcfgMain.get());
    frame->setMapWindowFactory(test::TestMapWindowFactory(wads, &made));
    frame->resize(900, 700);
    frame->show();
    // Key events and focus depend on the active window, and a test run has no user to click the
    // frame and activate it.
    QApplication::setActiveWindow(frame.get());
  }
  // The frame goes first because it was built on wads and the main configuration. Only then are
  // the list of wads reset and the map configurations unloaded.
  void TearDown() override {
    frame.reset();
    InitOpenWadsList(wads);
    test::UnloadShippedMapConfigs();
  }

  // Opens a map through File > Open and map selection, as a person does.
  void OpenMap(const fs::path& path, int row) {
    // The path is queued before the command is triggered, since File > Open asks the host for a
    // file while it runs.
    script.files.push_back(path);
    test::ModalDriver driver;
    // The answer to dialog 116 is also registered beforehand: trigger() does not return until the
    // modal dialog is closed. The handler selects the map by row, counted from 0, and presses
    // button 1 to accept.
    driver.expect("116", [row](QWidget* dialog) {
      auto* list = Child<QListWidget>(dialog, "1034");
      list->setCurrentRow(row);
      ClickButton(dialog, "1");
    });
    FindMenuAction(frame->popup(IDP_FILE), IDM_FILE_OPEN)->trigger();
  }
  // Replaces the stored list of recent files. Keys count from 1, so paths[0] is stored under "1",
  // and an empty vector leaves the list cleared. An open menu is not touched: the change shows
  // when File is opened again.
  void SetRecent(const std::vector<std::u16string>& paths) {
    MRUClear(g_lpcfgMain.get());
    CONFIG* recent = ConfigGetSubsection(g_lpcfgMain.get(), u"recent");
    for (size_t i = 0; i < paths.size(); ++i)
      ConfigSetString(recent, IntToU16(static_cast<long long>(i + 1)), paths[i]);
  }

  // Members are built from top to bottom and destroyed in reverse, so the order matters: wadPath
  // needs dir, host needs script, and the frame, being last, goes before everything it refers to.
  test::OptionsEnv env;
  test::TempDir dir{"frame"};
  fs::path wadPath = dir / "freedoom2.wad";
  CONFIG* doom2 = nullptr;
  OPENWADS wads;
  test::ScriptedHost script;
  test::ScopedScriptedHost host{script};
  // QPointer turns null when its window is deleted, so a test can tell a destroyed window from a
  // hidden one. Entries stay in place, and the indexes of the other windows do not shift.
  std::vector<QPointer<test::TestMapWindow>> made;
  std::unique_ptr<MainFrame> frame;
};

TEST_F(Frame, TheNoMapMenuIsThePartsTable) {
  EXPECT_FALSE(frame->mapMenuShown());
  QStringList titles;
  // The bar holds the popups of both menus at once and switches between them by visibility, so the
  // hidden ones must be skipped here.
  for (QAction* action : frame->menuBar()->actions())
    if (action->isVisible()) titles << action->menu()->objectName() + " " + action->text();
  EXPECT_EQ(titles, QStringList({"50000 &File", "50009 &View", "50008 T&ools", "50007 &Help"}));

  // The recent files are filled in when File opens, so the list is emptied first and the menu
  // opened before it is described.
  SetRecent({});
  OpenMenu(frame->popup(IDP_FILE));
  EXPECT_EQ(Describe(frame->popup(IDP_FILE)),
            (std::vector<std::string>{"40001 &New...\tCtrl+N", "40002 &Open...\tCtrl+O", "-",
                                      "57616 Recent Files (grayed)", "-", "40011 E&xit"}));
  EXPECT_EQ(Describe(frame->popup(IDP_VIEW)),
            (std::vector<std::string>{"40148 &Main Toolbar", "40149 &Open Wads List",
                                      "40150 &Selection Information"}));
  EXPECT_EQ(Describe(frame->popup(IDP_TOOLS)), (std::vector<std::string>{"40135 &Options...\tF5"}));
  EXPECT_EQ(Describe(frame->popup(IDP_HELP)),
            (std::vector<std::string>{"40089 &Help Topics (grayed)", "40090 &Map Creation Tutorial (grayed)",
                                      "-", "40091 ZEPH &Wiki", "40092 ZEPH Tessaly We&bsite", "-",
                                      "40093 &About ZEPH Tessaly"}));
}

TEST_F(Frame, TheMapMenuHasItsPopupsInOrderAndNoActionCarriesAShortcut) {
  QStringList titles;
  for (int id : {IDP_FILE, IDP_EDIT, IDP_VIEW, IDP_LINES, IDP_SECTORS, IDP_VERTICES, IDP_THINGS, IDP_TOOLS,
                 IDP_WINDOW, IDP_HELP})
    titles << frame->mapMenuPopup(id)->title();
  EXPECT_EQ(titles, QStringList({"&File", "&Edit", "&View", "&Lines", "&Sectors", "&Vertices", "&Things",
                                 "T&ools", "&Window", "&Help"}));
  // No map is open here, yet the first ten places on the bar belong to the map menu's popups,
  // which are merely hidden. The ids do not follow the order on the bar: Lines, 50003, comes
  // before Sectors, 50002.
  QList<QAction*> bar = frame->menuBar()->actions();
  for (int position = 0; position < 10; ++position)
    EXPECT_EQ(bar[position]->menu(), frame->mapMenuPopup(std::array{50000, 50001, 50009, 50003, 50002, 50004,
                                                                    50005, 50008, 50006, 50007}[position]));

  EXPECT_EQ(Describe(frame->mapMenuPopup(IDP_WINDOW)),
            (std::vector<std::string>{"40042 C&lose", "40043 Close &All", "-", "40038 Tile &Horizontally",
                                      "40039 Tile &Vertically", "40053 &Cascade", "40041 &Arrange Icons"}));
  const std::vector<std::string> view = Describe(frame->mapMenuPopup(IDP_VIEW));
  const std::vector<std::string> toolbars{"[50102 T&oolbars]", "  40148 &Main Toolbar",
                                          "  40149 &Open Wads List", "  40150 &Selection Information"};
  // Looks for the four lines as one unbroken run, so other View items may change freely. The
  // indentation proves that the three items lie inside the Toolbars popup and not directly in
  // View, as they do without a map.
  EXPECT_TRUE(std::search(view.begin(), view.end(), toolbars.begin(), toolbars.end()) != view.end());
  // The recent files sit between Test Map and Exit.
  std::vector<int> file;
  for (QAction* action : frame->mapMenuPopup(IDP_FILE)->actions())
    if (!action->isSeparator()) file.push_back(action->objectName().toInt());
  // With separators left out, the last three ids must be 40010, the placeholder 57616 and 40011.
  EXPECT_EQ(std::vector<int>(file.end() - 3, file.end()), (std::vector<int>{40010, 57616, 40011}));
  EXPECT_EQ(FindMenuAction(frame->mapMenuPopup(IDP_EDIT), IDM_EDIT_UNDO)->text(), "&Undo\tCtrl+Z");
  EXPECT_EQ(FindMenuAction(frame->mapMenuPopup(IDP_EDIT), IDM_EDIT_PROPERTIES)->text(),
            "&Properties\tAlt+Enter");

  // The key names are only text after a tab. A real QAction shortcut would make Qt act on the key
  // itself, alongside the frame's own handling of keys. findChildren searches recursively, so
  // items in nested popups are checked too.
  for (const QAction* action : frame->findChildren<QAction*>())
    EXPECT_TRUE(action->shortcuts().isEmpty()) << action->objectName().toStdString();
}

TEST_F(Frame, AShortcutRemovedInTheOptionsLeavesTheMenu) {
  // The codes are a global table that outlives the frame, so the old value is kept and put back at
  // the end.
  const int32_t saved = g_iShortcutCodes[SCK_FILENEW];
  g_iShortcutCodes[SCK_FILENEW] = 0;
  // Two steps in this order: the accelerators are rebuilt from the codes, then the menu texts are
  // rewritten from them. Code 0 means no shortcut, and the tab goes along with the key name.
  UpdateAcceleratorFromOptions();
  frame->updateMenuShortcutKeys();
  EXPECT_EQ(FindMenuAction(frame->noMapMenuPopup(IDP_FILE), IDM_FILE_NEW)->text(), "&New...");
  EXPECT_EQ(FindMenuAction(frame->mapMenuPopup(IDP_FILE), IDM_FILE_NEW)->text(), "&New...");
  // 131072 is the part of the code that stands for Ctrl and 'W' is 87, so the code is 131159 and
  // the menu shows Ctrl+W.
  g_iShortcutCodes[SCK_FILENEW] = 131072 + 'W';
  UpdateAcceleratorFromOptions();
  frame->updateMenuShortcutKeys();
  EXPECT_EQ(FindMenuAction(frame->mapMenuPopup(IDP_FILE), IDM_FILE_NEW)->text(), "&New...\tCtrl+W");
  g_iShortcutCodes[SCK_FILENEW] = saved;
  UpdateAcceleratorFromOptions();
}

TEST_F(Frame, OpeningAWadThroughTheMenuOpensItsMapInAWindowAndSwitchesTheMenus) {
  // Rows count from 0, so row 6 is the seventh map, MAP07.
  OpenMap(wadPath, 6);
  ASSERT_EQ(made.size(), 1u);
  ASSERT_TRUE(made[0]);
  EXPECT_EQ(made[0]->lumpName, u"MAP07");
  EXPECT_EQ(made[0]->gameConfig, GetDefaultMapConfig());
  EXPECT_GT(made[0]->map->iLinedefs, 0);
  EXPECT_TRUE(frame->mapMenuShown());
  EXPECT_TRUE(frame->mapMenuPopup(IDP_EDIT)->menuAction()->isVisible());
  EXPECT_FALSE(frame->noMapMenuPopup(IDP_FILE)->menuAction()->isVisible());
  EXPECT_TRUE(frame->statusPart(MainFrame::kGridStatusPart)->isVisible());
  EXPECT_EQ(made[0]->geometry(), frame->mdiArea()->viewport()->rect()) << "the first map fills the area";
  OpenMenu(frame->popup(IDP_EDIT));
  EXPECT_EQ(made[0]->menuStates, std::vector<int>{IDP_EDIT}) << "the window sets the popup's states";

  made[0]->close();
  // The window is deleted only after events have run. The null QPointer below shows that it is
  // really gone and not just hidden.
  test::Settle();
  EXPECT_FALSE(made[0]);
  EXPECT_FALSE(frame->mapMenuShown());
  EXPECT_TRUE(frame->noMapMenuPopup(IDP_FILE)->menuAction()->isVisible());
  EXPECT_EQ(frame->findChild<QLabel*>("statussimple")->text(), "ZEPH Tessaly");
}

TEST_F(Frame, RecentFilesAreListedWhenFileOpens) {
  // 6 + 300 + 4 = 310 characters, to show that a long path is listed in full and not shortened.
  const std::u16string longPath = u"/maps/" + std::u16string(300, u'x') + u".wad";
  struct Case {
    const char* what;
    std::vector<std::u16string> recent;
    std::vector<std::string> items;  // the File menu's items from the placeholder to Exit
  };
  std::vector<std::u16string> ten;
  for (int i = 1; i <= 10; ++i) ten.push_back(u"/w/" + IntToU16(i) + u".wad");
  // The cases run in this order on one frame, so each also checks that the items of the one before
  // are gone: ten entries shrink to two, then to the gray placeholder. Ids run on from 57616,
  // which makes the tenth 57625.
  const Case cases[] = {
      {"none", {}, {"57616 Recent Files (grayed)", "-", "40011 E&xit"}},
      {"ten, the tenth with 0 as its mnemonic",
       ten,
       {"57616 &1 /w/1.wad", "57617 &2 /w/2.wad", "57618 &3 /w/3.wad", "57619 &4 /w/4.wad",
        "57620 &5 /w/5.wad", "57621 &6 /w/6.wad", "57622 &7 /w/7.wad", "57623 &8 /w/8.wad",
        "57624 &9 /w/9.wad", "57625 1&0 /w/10.wad", "-", "40011 E&xit"}},
      {"fewer than before: the rest goes, an & is shown",
       {u"/a&b.wad", longPath},
       {"57616 &1 /a&&b.wad", "57617 &2 " + U16ToUtf8(longPath), "-", "40011 E&xit"}},
      {"none again", {}, {"57616 Recent Files (grayed)", "-", "40011 E&xit"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetRecent(c.recent);
    QMenu* file = frame->popup(IDP_FILE);
    OpenMenu(file);
    const std::vector<std::string> all = Describe(file);
    // If no line starts with the id, from equals all.end(), the vector below is empty and the
    // comparison fails without reading past the end.
    const auto from =
        std::find_if(all.begin(), all.end(), [](const std::string& s) { return s.starts_with("57616"); });
    EXPECT_EQ(std::vector<std::string>(from, all.end()), c.items);
  }
  // Choosing one opens it: a file that is gone says so.
  SetRecent({u"/nowhere/gone.wad"});
  // The menu has to be opened again, or it would still hold the items of the last case.
  OpenMenu(frame->popup(IDP_FILE));
  FindMenuAction(frame->popup(IDP_FILE), IDM_RECENT_FIRST)->trigger();
  ASSERT_EQ(script.messages.size(), 1u);
  EXPECT_EQ(script.messages[0].text, LoadStringFromTable(4));
}

TEST_F(Frame, ShortcutsRunCommandsFromTheMapAreaAndCombinationsFromAnywhereInTheFrame) {
  OpenMap(wadPath, 0);
  ASSERT_EQ(made.size(), 1u);
  test::TestMapWindow* window = made[0];
  // The line edit in a dock stands for a side panel: inside the frame but outside the map area,
  // and with its own use for plain keys and Ctrl+Z.
  auto* dock = new QDockWidget(frame.get());
  auto* panelEdit = new QLineEdit(dock);
  dock->setWidget(panelEdit);
  frame->addDockWidget(Qt::LeftDockWidgetArea, dock);
  dock->show();

  QTest::keyClick(window->view, Qt::Key_M);
  QTest::keyClick(window->view, Qt::Key_J, Qt::ControlModifier);
  QTest::keyClick(panelEdit, Qt::Key_M);
  QTest::keyClick(panelEdit, Qt::Key_Z, Qt::ControlModifier);
  QTest::keyClick(panelEdit, Qt::Key_Return, Qt::AltModifier);
  // Five keys give four commands, because the M typed into the panel is text. Ctrl+Z and Alt+Enter
  // reach the map window even from the panel.
  EXPECT_EQ(window->commands,
            (std::vector<int>{IDM_VIEW_MODE_MOVE, IDM_SECTORS_MERGE, IDM_EDIT_UNDO, IDM_EDIT_PROPERTIES}));
  // This also shows that the line edit did not take Ctrl+Z as its own undo, which would have
  // removed the "m".
  EXPECT_EQ(panelEdit->text(), "m") << "a plain key typed into a panel stays there";

  // Frame commands: Ctrl+O asks for a file (the one given cannot be opened).
  script.files.push_back(dir / "missing.wad");
  QTest::keyClick(window->view, Qt::Key_O, Qt::ControlModifier);
  ASSERT_EQ(script.messages.size(), 1u);
  EXPECT_EQ(script.messages[0].text, LoadStringFromTable(4));
}

TEST_F(Frame, CtrlF6MovesToTheNextMapWindowAndCtrlF4ClosesIt) {
  OpenMap(wadPath, 0);
  OpenMap(wadPath, 1);
  ASSERT_EQ(made.size(), 2u);
  EXPECT_EQ(frame->currentMapSubWindow(), made[1].data());
  // The second window is the last one, so moving to the next wraps round to the first.
  QTest::keyClick(made[1]->view, Qt::Key_F6, Qt::ControlModifier);
  EXPECT_EQ(frame->currentMapSubWindow(), made[0].data());
  QTest::keyClick(made[0]->view, Qt::Key_F4, Qt::ControlModifier);
  test::Settle();
  EXPECT_FALSE(made[0]);
  EXPECT_EQ(frame->mapSubWindows().size(), 1u);
}

TEST_F(Frame, TheWindowMenuListsTheMapWindowsAndTilesThem) {
  // The & in the name must be doubled in the menu, as Qt would otherwise take it for a mnemonic
  // and not show it.
  const fs::path amp = dir / "R&D.wad";
  fs::copy_file(wadPath, amp);
  OpenMap(wadPath, 0);
  OpenMap(amp, 2);
  ASSERT_EQ(made.size(), 2u);
  QMenu* window = frame->popup(IDP_WINDOW);
  OpenMenu(window);
  const std::vector<std::string> items = Describe(window);
  // Window entries are numbered from 52000 in the order of opening and follow the fixed items
  // after a separator. The check mark is on the current window, here the one opened last.
  EXPECT_EQ(std::vector<std::string>(items.end() - 3, items.end()),
            (std::vector<std::string>{"-", "52000 &1 freedoom2.wad - MAP01", "52001 &2 R&&D.wad - MAP03"}));
  EXPECT_TRUE(FindMenuAction(window, 52001)->isChecked());
  FindMenuAction(window, 52000)->trigger();
  EXPECT_EQ(frame->currentMapSubWindow(), made[0].data());
  OpenMenu(window);
  EXPECT_EQ(Describe(window).size(), items.size()) << "rebuilt, not added to";

  const QRect area = frame->mdiArea()->viewport()->rect();
  FindMenuAction(window, IDM_WINDOW_TILEHORIZONTAL)->trigger();
  EXPECT_EQ(made[0]->geometry(), QRect(0, 0, area.width(), area.height() / 2));
  // The second window takes what integer division leaves over, so no strip stays uncovered: a
  // height of 601 gives 300 and 301.
  EXPECT_EQ(made[1]->geometry(),
            QRect(0, area.height() / 2, area.width(), area.height() - area.height() / 2));
  FindMenuAction(window, IDM_WINDOW_TILEVERTICAL)->trigger();
  EXPECT_EQ(made[0]->geometry(), QRect(0, 0, area.width() / 2, area.height()));
  EXPECT_EQ(made[1]->geometry().left(), area.width() / 2);

  FindMenuAction(window, IDM_WINDOW_CLOSEALL)->trigger();
  QApplication::processEvents();
  EXPECT_TRUE(frame->mapSubWindows().empty());
}

TEST_F(Frame, DroppedWadsOpenOneAfterAnotherOnceTheDropIsOver) {
  std::vector<QUrl> urls;
  for (const char* name : {"a.wad", "b.wad", "c.wad"}) {
    fs::copy_file(wadPath, dir / name);
    urls.push_back(QUrl::fromLocalFile(QString::fromStdString((dir / name).string())));
  }
  QMimeData data;
  data.setUrls(QList<QUrl>(urls.begin(), urls.end()));
  QDragEnterEvent enter(QPoint(50, 50), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(frame.get(), &enter);
  EXPECT_TRUE(enter.isAccepted());
  QDropEvent drop(QPointF(50, 50), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  // The drop handler only queues the files and returns. Opening them here would run modal dialogs
  // while the drag and drop is still in progress.
  QApplication::sendEvent(frame.get(), &drop);
  EXPECT_EQ(wads.entries.size(), 0u) << "nothing is opened inside the drop";

  std::vector<QString> captions;
  test::ModalDriver driver;
  // Button 2 cancels each map selection, so the test also shows that cancelling one file does not
  // stop the next from being offered.
  for (int i = 0; i < 3; ++i)
    driver.expect("116", [&captions](QWidget* dialog) {
      captions.push_back(dialog->windowTitle());
      ClickButton(dialog, "2");
    });
  QApplication::processEvents();  // the queued opening: three map selections in turn
  EXPECT_EQ(driver.pending(), 0u);
  EXPECT_EQ(captions,
            (std::vector<QString>{"Select Map - a.wad", "Select Map - b.wad", "Select Map - c.wad"}));
}

TEST_F(Frame, TheStatusBarsGridPaneOpensTheGridDialogAndTooltipsNameTheCommands) {
  // Without a map window the tooltip is the command's plain name. Once one is open, the window
  // supplies the text for undo and redo, as checked further down.
  EXPECT_EQ(frame->tooltipForCommand(IDM_EDIT_UNDO), u"Undo");
  EXPECT_EQ(frame->tooltipForCommand(IDM_FILE_NEW), u"New Map");
  OpenMap(wadPath, 0);
  ASSERT_EQ(made.size(), 1u);
  QLabel* grid = frame->statusPart(MainFrame::kGridStatusPart);
  QTest::mouseClick(grid, Qt::LeftButton);
  // A click on another pane must do nothing, so the count below stays at 1.
  QTest::mouseClick(frame->statusPart(5), Qt::LeftButton);
  EXPECT_EQ(made[0]->gridDialogs, 1);
  EXPECT_EQ(frame->tooltipForCommand(IDM_EDIT_UNDO), u"Undo Draw");
  EXPECT_EQ(frame->tooltipForCommand(IDM_EDIT_REDO), u"Redo Delete");

  // A leading tab asks for centred text. It is taken off before the label gets the text and turned
  // into the alignment.
  frame->setStatusText(1, u"\t1234 sectors");
  EXPECT_EQ(frame->statusPart(1)->text(), "1234 sectors");
  EXPECT_TRUE(frame->statusPart(1)->alignment() & Qt::AlignHCenter);
  // The panes keep their widths, and a pane is wider where its longest text needs it.
  EXPECT_GE(frame->statusPart(0)->width(), 96);
  EXPECT_GE(frame->statusPart(8)->width(), 96);
  for (const auto& [part, text] : std::vector<std::pair<int, std::u16string>>{{0, u"\tAny-object mode"},
                                                                              {2, u"\t65535 linedefs"},
                                                                              {7, u"\tZoom: 10000%"},
                                                                              {8, u"\t(-32768, -32768)"}}) {
    frame->setStatusText(part, text);
    QLabel* label = frame->statusPart(part);
    // The label's text no longer has the tab, so this measures exactly what is drawn against the
    // room inside the pane.
    EXPECT_LE(label->fontMetrics().horizontalAdvance(label->text()), label->contentsRect().width())
        << label->text().toStdString() << " is cut";
  }
}

TEST_F(Frame, AboutComesFromTheHelpMenu) {
  bool shown = false;
  test::ModalDriver driver;
  driver.expect("133", [&shown](QWidget* box) {
    // Set inside the handler, so shown stays false if the box does not appear.
    shown = box->isVisible();
    ClickButton(box, "1");
  });
  FindMenuAction(frame->popup(IDP_HELP), IDM_HELP_ABOUT)->trigger();
  EXPECT_TRUE(shown);
  // The address goes to the scripted host, which records it, so no browser is started.
  FindMenuAction(frame->popup(IDP_HELP), IDM_HELP_WEBSITE)->trigger();
  ASSERT_EQ(script.urls.size(), 1u);
  EXPECT_TRUE(script.urls[0].starts_with(u"http"));
}

TEST_F(Frame, ExitClosesTheWindowsAndStoresThePlacementAndAWindowThatRefusesStopsIt) {
  // The placement is only kept with this option on.
  ConfigSetInteger(g_lpcfgMain.get(), u"rememberwindowpos", 1);
  OpenMap(wadPath, 0);
  ASSERT_EQ(made.size(), 1u);
  // A single window that refuses must stop the whole exit: the frame stays visible, no exit code
  // is set and no placement is written.
  made[0]->refuseClose = true;
  FindMenuAction(frame->popup(IDP_FILE), IDM_FILE_EXIT)->trigger();
  EXPECT_TRUE(frame->isVisible());
  EXPECT_FALSE(script.quitCode);
  EXPECT_FALSE(ConfigNodeExists(ConfigGetSubsection(g_lpcfgMain.get(), u"window"), u"width"));

  made[0]->refuseClose = false;
  frame->setGeometry(40, 50, 700, 500);
  FindMenuAction(frame->popup(IDP_FILE), IDM_FILE_EXIT)->trigger();
  EXPECT_FALSE(frame->isVisible());
  // quitCode was empty after the refused exit. It now holds 0, which is a value and not the same
  // as empty.
  EXPECT_EQ(script.quitCode, 0);
  EXPECT_TRUE(wads.entries.empty());
  const FRAMEPLACEMENT stored = StoredFramePlacement(g_lpcfgMain.get(), SW_SHOWNORMAL);
  EXPECT_EQ(stored.restored, frame->normalRect());
  EXPECT_EQ(stored.showCommand, SW_SHOWNORMAL);
}

TEST_F(Frame, TheFrameStartsAsItWasLeftOnTheScreensThereAreNow) {
  // The fixture's frame is released first, since the frames made here use the same list of wads
  // and configuration.
  frame.reset();
  ConfigSetInteger(g_lpcfgMain.get(), u"rememberwindowpos", 1);
  StoreFramePlacement(g_lpcfgMain.get(), {3000, 120, 640, 480}, SW_SHOWMAXIMIZED);
  MainFrame restored(wads, g_lpcfgMain.get());
  // The screens are passed in, so the result does not depend on the machine. Left edge 3000 is off
  // the 1280 wide screen and becomes 1280 - 640 = 640. Top 120 stays, as 120 + 480 = 600 fits
  // within 1024. The stored maximized state wins over the SW_SHOWNORMAL asked for.
  restored.showWithPlacement(SW_SHOWNORMAL, {{0, 0, 1280, 1024}});
  EXPECT_TRUE(restored.isMaximized());
  EXPECT_EQ(restored.normalRect(), (FRAMERECT{640, 120, 640, 480})) << "brought back onto the one screen";

  // With the option off, the placement stored above is not used.
  ConfigSetInteger(g_lpcfgMain.get(), u"rememberwindowpos", 0);
  MainFrame fresh(wads, g_lpcfgMain.get());
  fresh.showWithPlacement(SW_SHOWNORMAL, {{0, 0, 1280, 1024}});
  EXPECT_FALSE(fresh.isMaximized());
  // Three quarters of the screen: 1280 gives 960 and 1024 gives 768. Half of the rest on either
  // side gives 160 and 128.
  EXPECT_EQ(fresh.normalRect(), (FRAMERECT{160, 128, 960, 768})) << "nothing stored: a good size, centred";
}

}  // namespace
}  // namespace tessaly
