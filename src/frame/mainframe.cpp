/*
 * Builds the main window around a QMdiArea and passes menu commands, dropped files and close
 * requests to the flows or to the current map window. Two sets of menus are made once, and
 * updateMenuBar shows one of them depending on whether a map window is current. The constructor
 * fills the hooks of the flows and of the wad registry with lambdas over this frame, so both find
 * map windows by id or by wad. A sub-window counts as a map window when it casts to MapWindowView.
 * Closing runs through closeEvent and CloseFrame to endProgram, which sets ending_ so that later
 * close events are accepted.
 */
#include "frame/mainframe.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QGuiApplication>
#include <QMenuBar>
#include <QMimeData>
#include <QMouseEvent>
#include <QScreen>
#include <QSessionManager>
#include <QStatusBar>
#include <QUrl>
#include <algorithm>

#include "config/keyboard.h"
#include "dialogs/dlgutil.h"
#include "dialogs/mapselect.h"
#include "document/openwads.h"
#include "external/wiki.h"
#include "foundation/host.h"
#include "foundation/messages.h"
#include "foundation/paths.h"
#include "foundation/text.h"
#include "frame/aboutbox.h"
#include "frame/accelerators.h"
#include "frame/commands.h"

namespace tessaly {

namespace {

// The product's website when the editor configuration's "website" names none (or names an
// address that is not a web page: only http and https are opened).
constexpr char16_t kDefaultWebsite[] = u"http://www.zeph.example/tessaly/";

// Right edges of the map window's status panes, as widths.
constexpr int kStatusWidths[MainFrame::kStatusParts - 1] = {96, 84, 84, 84, 84, 84, 84, 84, 96};
// The widest text each of those panes shows: a pane never cuts its text, whatever the font.
constexpr const char* kStatusWidest[MainFrame::kStatusParts - 1] = {
    "Any-object mode", "65535 sectors",    "65535 linedefs", "65535 sidedefs",  "65535 vertices",
    "65535 things",    "Grid: (256, 256)", "Zoom: 10000%",   "(-32768, -32768)"};

// Dynamic properties set on Qt objects: this one keeps the id of a map window on its sub-window,
// the next marks the Window menu entries that are removed and rebuilt whenever that menu opens.
const char kWindowIdProperty[] = "tessalyMapWindowId";
const char kWindowListProperty[] = "tessalyWindowList";

// Menus and actions carry their numeric id as object name. An empty name or one that is not a
// number gives 0, which stands for no command.
int CommandOf(const QObject* object) {
  bool ok = false;
  const int id = object->objectName().toInt(&ok);
  return ok ? id : 0;
}

// A range test, so it depends on the top-level popup ids being numbered from IDP_FILE to IDP_VIEW.
bool IsTopLevelPopup(int popupId) { return popupId >= IDP_FILE && popupId <= IDP_VIEW; }

// The action after `action` in the menu, or null when it is the last.
QAction* ActionAfter(const QMenu* menu, const QAction* action) {
  const QList<QAction*> actions = menu->actions();
  const qsizetype at = actions.indexOf(const_cast<QAction*>(action));
  // An action that is not in the menu gives null as well. QWidget::insertAction takes a null
  // position as the end, so rebuildRecentFiles can pass this result straight on.
  return at >= 0 && at + 1 < actions.size() ? actions[at + 1] : nullptr;
}

// The title as the Window menu shows it: Qt's "[*]" modified marker resolved.
QString ShownTitle(const QMdiSubWindow* window) {
  QString title = window->windowTitle();
  title.replace(QStringLiteral("[*]"), window->isWindowModified() ? QStringLiteral("*") : QString());
  return title;
}

}  // namespace

// Searches depth first. An action that opens a submenu is entered but never returned itself, and
// separators are passed over. The command should not be 0, as that matches actions without a
// numeric name.
QAction* FindMenuAction(const QMenu* menu, int command) {
  if (!menu) return nullptr;
  for (QAction* action : menu->actions()) {
    if (QMenu* sub = action->menu()) {
      if (QAction* found = FindMenuAction(sub, command)) return found;
    } else if (!action->isSeparator() && CommandOf(action) == command) {
      return action;
    }
  }
  return nullptr;
}

// The order matters: both menu sets and the status labels must exist before updateMenuBar shows or
// hides them, and the hooks are filled before a command or a close request can arrive.
MainFrame::MainFrame(OPENWADS& wads, CONFIG* editorConfig, QWidget* parent)
    : QMainWindow(parent),
      wads_(wads),
      editorConfig_(editorConfig),
      context_(wads, editorConfig),
      mdi_(new QMdiArea(this)),
      simpleStatus_(new QLabel(this)) {
  setObjectName(QStringLiteral("ZEPHTessalyFrame"));
  setWindowTitle(QStr(kAppName));
  setWindowIcon(ProgramIcon());
  setAcceptDrops(true);

  mdi_->setObjectName(QStringLiteral("mdiclient"));
  mdi_->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  mdi_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  setCentralWidget(mdi_);
  // The window sent with the signal is not used. updateMenuBar asks for the current sub-window,
  // which Qt keeps while the frame is inactive, so the map menus stay when another program comes
  // to the front.
  connect(mdi_, &QMdiArea::subWindowActivated, this, [this] { updateMenuBar(); });

  // Both sets go into the same menu bar and live as long as it does; switching between them only
  // changes which are visible.
  for (const MENUENTRY& entry : MapMenuTable()) mapMenus_.push_back(buildPopup(entry, menuBar(), true));
  for (const MENUENTRY& entry : NoMapMenuTable()) noMapMenus_.push_back(buildPopup(entry, menuBar(), false));
  for (QMenu* menu : mapMenus_) menuBar()->addMenu(menu);
  for (QMenu* menu : noMapMenus_) menuBar()->addMenu(menu);

  simpleStatus_->setObjectName(QStringLiteral("statussimple"));
  statusBar()->addWidget(simpleStatus_, 1);
  for (int part = 0; part < kStatusParts; ++part) {
    auto* label = new QLabel(this);
    label->setObjectName(QStringLiteral("status%1").arg(part));
    label->setFrameShape(QFrame::StyledPanel);
    if (part < kStatusParts - 1) {
      // The frame on both sides plus two average characters of space. With a frame width of 1 and
      // an average of 7 this is 16, so a text 90 wide needs 106 and outweighs a table width of 84.
      const int margins = 2 * label->frameWidth() + label->fontMetrics().averageCharWidth() * 2;
      const int text = label->fontMetrics().horizontalAdvance(QString::fromLatin1(kStatusWidest[part]));
      label->setFixedWidth(std::max(kStatusWidths[part], text + margins));
    }
    // The last pane has no fixed width and takes the room the others leave.
    statusBar()->addWidget(label, part == kStatusParts - 1 ? 1 : 0);
    statusParts_.push_back(label);
  }
  // A QLabel has no click signal, so eventFilter watches this pane for the left button.
  statusParts_[kGridStatusPart]->installEventFilter(this);

  context_.windows.windowsOfWad = [this](int32_t wadId) { return windowsOfWad(wadId); };
  context_.windows.lumpName = [this](MapWindowId id) {
    QMdiSubWindow* window = subWindowById(id);
    // dynamic_cast passes a null window through as null, so an id whose window has gone gives an
    // empty name.
    auto* view = dynamic_cast<MapWindowView*>(window);
    return view ? view->mapLumpName() : std::u16string();
  };
  context_.windows.activate = [this](MapWindowId id) {
    if (QMdiSubWindow* window = subWindowById(id)) mdi_->setActiveSubWindow(window);
  };
  context_.windows.changeMapConfig = [this](MapWindowId id, CONFIG* config) {
    if (auto* view = dynamic_cast<MapWindowView*>(subWindowById(id))) view->changeMapConfig(config);
  };
  context_.windows.create = [this](MAPWINDOWREQUEST& request) { return createMapWindow(request); };
  context_.windows.closeAll = [this] { return closeAllMapWindows(); };
  context_.windows.optionsChanged = [this] {
    for (QMdiSubWindow* window : mapSubWindows())
      if (auto* view = dynamic_cast<MapWindowView*>(window)) view->optionsChanged();
  };
  context_.dialogs.selectMap = [this](int32_t wadId) { return SelectMap(this, wads_, wadId); };
  context_.dialogs.newMap = [this](NEWMAPDLGDATA& request) {
    return ShowNewMapDialogue(this, wads_, request) == 1;
  };
  context_.endProgram = [this] { endProgram(); };
  context_.shortcutsChanged = [this] { updateMenuShortcutKeys(); };
  installRegistryHooks();

  // Installed on the application, so it sees events for any widget and not only those sent to the
  // frame. The destructor has to take it off again.
  accelerators_ = new AcceleratorFilter(this);
  qApp->installEventFilter(accelerators_);
  // The session's end asks the same as Exit; a refusal keeps the session going.
  connect(qApp, &QGuiApplication::commitDataRequest, this, [this](QSessionManager& manager) {
    // Questions about unsaved maps need the session manager's leave to ask.
    const bool mayAsk = manager.allowsInteraction();
    if (!close()) manager.cancel();
    if (mayAsk) manager.release();
  });

  updateMenuBar();
  statusBarNoWindow();
  mdi_->setFocus();
}

MainFrame::~MainFrame() {
  qApp->removeEventFilter(accelerators_);
  // The windows go first, while everything they may reach still exists.
  for (QMdiSubWindow* window : mdi_->subWindowList()) delete window;
  // The hooks hold a pointer to this frame, and the registry is only referred to here and may live
  // on. They are cleared after the windows are deleted, since a window may still need them while
  // it goes.
  wads_.hooks = OPENWADHOOKS{};
}

// The lambdas that visit windows loop over the list of ids from windowsOfWad, not over the live
// window list. A window may therefore close during the loop, and an id that no longer has one
// resolves to null and is skipped.
void MainFrame::installRegistryHooks() {
  wads_.hooks.closeMapWindow = [this](int32_t wadId, std::u16string_view lumpName) {
    for (MapWindowId id : windowsOfWad(wadId)) {
      auto* view = dynamic_cast<MapWindowView*>(subWindowById(id));
      if (view && view->mapLumpName() == lumpName) view->closeWithoutAsking();
    }
  };
  wads_.hooks.closeWadWindows = [this](int32_t wadId) {
    for (MapWindowId id : windowsOfWad(wadId)) {
      QMdiSubWindow* window = subWindowById(id);
      // WA_DeleteOnClose only schedules the deletion. Deleting at once takes the window out of the
      // area's list, so the test below does not count a window that has agreed to close.
      if (window && window->close()) delete window;
    }
    return windowsOfWad(wadId).empty();
  };
  wads_.hooks.writeBackMaps = [this](int32_t wadId) {
    // In the loop below writeMapBack stands to the left of &&, so the remaining windows still
    // write their maps after one has failed. The other order would skip them.
    bool all = true;
    for (MapWindowId id : windowsOfWad(wadId))
      if (auto* view = dynamic_cast<MapWindowView*>(subWindowById(id))) all = view->writeMapBack() && all;
    return all;
  };
  wads_.hooks.mapsWrittenBack = [this](int32_t wadId) {
    std::vector<std::u16string> names;
    for (MapWindowId id : windowsOfWad(wadId))
      if (auto* view = dynamic_cast<MapWindowView*>(subWindowById(id)); view && view->wroteMapBack())
        names.push_back(view->mapLumpName());
    return names;
  };
  wads_.hooks.saveEnded = [this](int32_t wadId, bool saved) {
    for (MapWindowId id : windowsOfWad(wadId))
      if (auto* view = dynamic_cast<MapWindowView*>(subWindowById(id))) view->saveEnded(saved);
  };
  wads_.hooks.wadWindows = [this](int32_t wadId) {
    std::vector<std::u16string> names;
    for (MapWindowId id : windowsOfWad(wadId))
      if (auto* view = dynamic_cast<MapWindowView*>(subWindowById(id))) names.push_back(view->mapLumpName());
    return names;
  };
  wads_.hooks.removeFromWadList = [this](int32_t wadId) {
    if (panels_.removeFromWadList) panels_.removeFromWadList(wadId);
  };
}

void MainFrame::setPanelHooks(FRAMEPANELHOOKS hooks) {
  // The whole set stays in panels_, and the flows get a copy of its lists part. The toolbar is
  // synced right away because updates made before this call found no hook to run.
  panels_ = std::move(hooks);
  context_.panels = panels_.lists;
  updateToolbar();
}

// Calls itself for nested popups, with the new menu as their parent, so Qt deletes the whole tree
// together. The mapMenu flag is handed down for popupOpening, which treats the two sets
// differently.
QMenu* MainFrame::buildPopup(const MENUENTRY& entry, QWidget* parent, bool mapMenu) {
  auto* menu = new QMenu(QStr(entry.text), parent);
  menu->setObjectName(ResourceName(entry.id));
  for (const MENUENTRY& child : entry.children) {
    switch (child.kind) {
      case MenuEntryKind::Separator:
        menu->addSeparator();
        break;
      case MenuEntryKind::Popup:
        menu->addMenu(buildPopup(child, menu, mapMenu));
        break;
      case MenuEntryKind::Command:
      case MenuEntryKind::RecentFiles: {
        QAction* action = menu->addAction(QStr(MenuTextForCommand(child.text, child.id)));
        action->setObjectName(ResourceName(child.id));
        action->setCheckable(child.checkable);
        action->setEnabled(!child.grayed);
        // The lambda keeps the number itself and so does not depend on the table entry later.
        const int command = child.id;
        connect(action, &QAction::triggered, this, [this, command] { runCommand(command); });
        break;
      }
    }
  }
  const int popupId = entry.id;
  connect(menu, &QMenu::aboutToShow, this,
          [this, popupId, menu, mapMenu] { popupOpening(popupId, menu, mapMenu); });
  return menu;
}

QMenu* MainFrame::mapMenuPopup(int popupId) const {
  for (QMenu* menu : mapMenus_)
    if (CommandOf(menu) == popupId) return menu;
  return nullptr;
}

QMenu* MainFrame::noMapMenuPopup(int popupId) const {
  for (QMenu* menu : noMapMenus_)
    if (CommandOf(menu) == popupId) return menu;
  return nullptr;
}

// Follows the set that updateMenuBar last made visible, not the window that is current at this
// moment.
QMenu* MainFrame::popup(int popupId) const {
  return mapMenuShown_ ? mapMenuPopup(popupId) : noMapMenuPopup(popupId);
}

// Rewrites both sets, the hidden one included, so that switching menus later does not bring up old
// shortcut texts.
void MainFrame::updateMenuShortcutKeys() {
  for (const std::vector<QMenu*>* bar : {&mapMenus_, &noMapMenus_}) {
    for (QMenu* top : *bar) {
      // Submenus wait on this stack until their turn; the order of the visits has no effect on the
      // result.
      std::vector<QMenu*> pending{top};
      while (!pending.empty()) {
        QMenu* menu = pending.back();
        pending.pop_back();
        for (QAction* action : menu->actions()) {
          if (action->menu()) {
            pending.push_back(action->menu());
          } else if (const int command = CommandOf(action); command != 0 && !action->isSeparator()) {
            // Recent files and the window list carry no shortcut; their texts stay.
            if (command >= IDM_RECENT_FIRST && command <= IDM_RECENT_LAST) continue;
            if (action->property(kWindowListProperty).toBool()) continue;
            action->setText(QStr(MenuTextForCommand(U16(action->text()), command)));
          }
        }
      }
    }
  }
}

void MainFrame::updateMenuBar() {
  const bool map = currentMapSubWindow() != nullptr;
  for (QMenu* menu : mapMenus_) menu->menuAction()->setVisible(map);
  for (QMenu* menu : noMapMenus_) menu->menuAction()->setVisible(!map);
  // popup() reads this flag, so it is set before updateToolbar runs the panel's hook.
  mapMenuShown_ = map;
  if (map)
    showMapStatusParts();
  else
    statusBarNoWindow();
  updateToolbar();
}

void MainFrame::updateToolbar() {
  if (panels_.syncToolbar) panels_.syncToolbar();
}

// Brings a popup up to date just before it shows, as recent files, window titles and panel
// visibility may have changed since the last time. Without a visible hook the three panel items
// are shown unchecked.
void MainFrame::popupOpening(int popupId, QMenu* menu, bool mapMenu) {
  if (popupId == IDP_FILE) rebuildRecentFiles(menu);
  if (popupId == IDP_WINDOW) rebuildWindowList(menu);
  if (popupId == IDP_VIEW || popupId == IDP_VIEW_TOOLBARS) {
    for (int command : {IDM_VIEW_TOOLBAR, IDM_VIEW_WADLIST, IDM_VIEW_INFOBAR})
      if (QAction* action = FindMenuAction(menu, command))
        action->setChecked(panels_.visible && panels_.visible(command));
  }
  // Only the top-level popups of the map set go on to the map window; nested ones and those of the
  // other set end here.
  if (!mapMenu || !IsTopLevelPopup(popupId)) return;
  if (MapWindowView* view = currentMapWindow()) view->updateMenuStates(popupId, menu);
}

// The first recent entry stays in the menu as an anchor, while entries from the second on are
// removed and made again. actions() returns a copy of the list, so removing during the loop does
// not disturb it.
void MainFrame::rebuildRecentFiles(QMenu* fileMenu) {
  QAction* base = nullptr;
  for (QAction* action : fileMenu->actions()) {
    const int command = CommandOf(action);
    if (command == IDM_RECENT_FIRST) base = action;
    if (command > IDM_RECENT_FIRST && command <= IDM_RECENT_LAST) {
      fileMenu->removeAction(action);
      // Deferred, so an action that is still handling its own signal is not destroyed under it.
      action->deleteLater();
    }
  }
  if (!base) return;
  const CONFIG* recent = ConfigGetSubsection(editorConfig_, u"recent");
  // With no first entry the anchor turns into a disabled placeholder and the rest is skipped.
  if (!ConfigNodeExists(recent, u"1")) {
    base->setText(TableText(142));
    base->setEnabled(false);
    return;
  }
  base->setEnabled(true);
  base->setText(QStr(RecentFileItemText(1, U16ToPath(ConfigGetStringValue(recent, u"1")))));
  QAction* previous = base;
  for (int number = 2; number <= kMaxRecentFiles; ++number) {
    const std::u16string key = IntToU16(number);
    // Stops at the first gap: with keys 1, 2 and 4 stored, the menu shows two files.
    if (!ConfigNodeExists(recent, key)) break;
    auto* action =
        new QAction(QStr(RecentFileItemText(number, U16ToPath(ConfigGetStringValue(recent, key)))), fileMenu);
    // The reverse of the sum in OpenRecentFile: number 2 becomes IDM_RECENT_FIRST + 1, which that
    // function turns back into 2.
    const int command = IDM_RECENT_FIRST + number - 1;
    action->setObjectName(ResourceName(command));
    connect(action, &QAction::triggered, this, [this, command] { runCommand(command); });
    fileMenu->insertAction(ActionAfter(fileMenu, previous), action);
    // The next entry goes after this one, which keeps the numbers ascending wherever the anchor
    // sits in the File menu.
    previous = action;
  }
}

// Removes the marked entries of the last opening and appends one for each sub-window.
void MainFrame::rebuildWindowList(QMenu* windowMenu) {
  for (QAction* action : windowMenu->actions()) {
    if (!action->property(kWindowListProperty).toBool()) continue;
    windowMenu->removeAction(action);
    action->deleteLater();
  }
  // Creation order keeps the numbers from changing when another window is activated.
  const QList<QMdiSubWindow*> windows = mdi_->subWindowList(QMdiArea::CreationOrder);
  if (windows.isEmpty()) return;
  // The separator is marked as well, otherwise one more would pile up each time the menu opens.
  windowMenu->addSeparator()->setProperty(kWindowListProperty, true);
  QMdiSubWindow* current = mdi_->currentSubWindow();
  for (qsizetype i = 0; i < windows.size(); ++i) {
    // The window may be gone by the time its entry is chosen. A QPointer is then null, and the
    // lambda does nothing.
    QPointer<QMdiSubWindow> window = windows[i];
    QAction* action =
        windowMenu->addAction(QStr(WindowListItemText(static_cast<int>(i + 1), U16(ShownTitle(window)))));
    action->setObjectName(ResourceName(IDM_WINDOW_FIRSTCHILD + static_cast<int>(i)));
    action->setProperty(kWindowListProperty, true);
    action->setCheckable(true);
    action->setChecked(window == current);
    connect(action, &QAction::triggered, this, [this, window] {
      if (window) mdi_->setActiveSubWindow(window);
    });
  }
}

// Commands the frame knows are handled in the switch, and whatever is left goes to the current map
// window. With no map window such a command has no effect.
void MainFrame::runCommand(int command) {
  switch (command) {
    case IDM_FILE_NEW:
      NewMapFlow(context_);
      return;
    case IDM_FILE_OPEN:
      OpenWadFromFileDialog(context_);
      return;
    case IDM_FILE_EXIT:
      // Goes through closeEvent, so the menu command and the window's close button ask the same
      // questions.
      close();
      return;
    case IDM_WINDOW_TILEHORIZONTAL:
      tile(true);
      return;
    case IDM_WINDOW_TILEVERTICAL:
      tile(false);
      return;
    case IDM_WINDOW_CASCADE:
      mdi_->cascadeSubWindows();
      return;
    case IDM_WINDOW_ARRANGEICONS:
      arrangeIcons();
      return;
    case IDM_WINDOW_CLOSE:
      // The window may refuse to close. If it agrees, WA_DeleteOnClose deletes it.
      if (QMdiSubWindow* window = currentMapSubWindow()) window->close();
      return;
    case IDM_WINDOW_CLOSEALL:
      CloseAllChildWindows(context_);
      return;
    case IDM_HELP_WIKI:
      WikiMainPage(editorConfig_);
      return;
    case IDM_HELP_WEBSITE:
      openWebsite();
      return;
    case IDM_HELP_ABOUT:
      showAbout();
      return;
    case IDM_TOOLS_OPTIONS:
      OptionsFlow(context_);
      return;
    case IDM_VIEW_TOOLBAR:
    case IDM_VIEW_WADLIST:
    case IDM_VIEW_INFOBAR:
      if (panels_.toggle) panels_.toggle(command);
      return;
    default:
      break;
  }
  // The recent files are a range of ids and so are tested outside the switch, but before the
  // fallback, which would hand them to the map window.
  if (command >= IDM_RECENT_FIRST && command <= IDM_RECENT_LAST) {
    OpenRecentFile(context_, command);
    return;
  }
  if (MapWindowView* view = currentMapWindow()) view->mapCommand(command);
}

// A current sub-window that is not a map window counts as none, and updateMenuBar then shows the
// menus for no map.
QMdiSubWindow* MainFrame::currentMapSubWindow() const {
  QMdiSubWindow* window = mdi_->currentSubWindow();
  return dynamic_cast<MapWindowView*>(window) ? window : nullptr;
}

MapWindowView* MainFrame::currentMapWindow() const {
  return dynamic_cast<MapWindowView*>(mdi_->currentSubWindow());
}

std::vector<QMdiSubWindow*> MainFrame::mapSubWindows() const {
  std::vector<QMdiSubWindow*> windows;
  for (QMdiSubWindow* window : mdi_->subWindowList(QMdiArea::CreationOrder))
    if (dynamic_cast<MapWindowView*>(window)) windows.push_back(window);
  return windows;
}

MapWindowId MainFrame::mapWindowId(QMdiSubWindow* window) const {
  // A sub-window that never got the property reads as 0, the same as a null window.
  return window ? window->property(kWindowIdProperty).toInt() : 0;
}

// Searches the live windows on each call instead of keeping a table, so there is nothing to update
// when a window closes.
QMdiSubWindow* MainFrame::subWindowById(MapWindowId id) const {
  for (QMdiSubWindow* window : mapSubWindows())
    if (mapWindowId(window) == id) return window;
  return nullptr;
}

std::vector<MapWindowId> MainFrame::windowsOfWad(int32_t wadId) const {
  std::vector<MapWindowId> ids;
  for (QMdiSubWindow* window : mapSubWindows())
    if (auto* view = dynamic_cast<MapWindowView*>(window); view && view->mapWadId() == wadId)
      ids.push_back(mapWindowId(window));
  return ids;
}

// A missing factory or a null window returns false before anything has been added, which tells
// CreateWindow that the references are still the caller's.
bool MainFrame::createMapWindow(MAPWINDOWREQUEST& request) {
  if (!factory_) return false;
  QMdiSubWindow* window = factory_(request);
  if (!window) return false;
  window->setProperty(kWindowIdProperty, nextWindowId_++);
  window->setAttribute(Qt::WA_DeleteOnClose);
  // The sub-window's own menu comes with shortcuts; keys go through the table only.
  if (QMenu* system = window->systemMenu())
    for (QAction* action : system->actions()) action->setShortcuts({});
  // Added before the size test below, so a list of one means that this window is the first.
  mdi_->addSubWindow(window);
  // The first map fills the area; later ones open at their own size over it.
  if (mdi_->subWindowList().size() == 1) window->setGeometry(mdi_->viewport()->rect());
  window->show();
  mdi_->setActiveSubWindow(window);
  return true;
}

// A window that refuses does not end the loop; the others are still asked. The result comes from
// the area's list, so sub-windows of any kind count.
bool MainFrame::closeAllMapWindows() {
  const QList<QMdiSubWindow*> windows = mdi_->subWindowList();
  for (QPointer<QMdiSubWindow> window : windows) {
    // The second test of the QPointer is needed because close() may already have destroyed the
    // window. The delete removes it at once, so the emptiness test below does not wait for a
    // deferred deletion.
    if (window && window->close() && window) delete window;
  }
  return mdi_->subWindowList().isEmpty();
}

void MainFrame::tile(bool horizontal) {
  QList<QMdiSubWindow*> windows;
  // Qt lists the most recently activated window last. Walking the list backwards gives that window
  // the first rectangle; hidden and minimised windows get none.
  const QList<QMdiSubWindow*> history = mdi_->subWindowList(QMdiArea::ActivationHistoryOrder);
  for (auto it = history.rbegin(); it != history.rend(); ++it)
    if ((*it)->isVisible() && !(*it)->isMinimized()) windows.push_back(*it);
  const QRect area = mdi_->viewport()->rect();
  const std::vector<FRAMERECT> rects = TileRects(
      static_cast<int32_t>(windows.size()), {area.x(), area.y(), area.width(), area.height()}, horizontal);
  for (size_t i = 0; i < rects.size(); ++i) {
    // A maximised window leaves that state first, so the rectangle becomes its normal geometry.
    if (windows[i]->isMaximized()) windows[i]->showNormal();
    windows[i]->setGeometry(rects[i].x, rects[i].y, rects[i].width, rects[i].height);
  }
}

// Lines the minimised windows up from the left along the lower edge, in the order they were
// created; the others are not moved.
void MainFrame::arrangeIcons() {
  const QRect area = mdi_->viewport()->rect();
  int x = area.left();
  for (QMdiSubWindow* window : mdi_->subWindowList(QMdiArea::CreationOrder)) {
    if (!window->isMinimized()) continue;
    // QRect::bottom() is the last row inside the area, hence the 1: for an area of 600 rows from 0
    // and a window 30 high, 599 + 1 - 30 puts it at 570.
    window->move(x, area.bottom() + 1 - window->height());
    x += window->width();
  }
}

void MainFrame::openWebsite() {
  std::u16string url = ConfigGetStringValue(editorConfig_, u"website");
  // Whatever does not begin with one of the two prefixes, an empty value included, is replaced by
  // the default address.
  if (!url.starts_with(u"http://") && !url.starts_with(u"https://")) url = kDefaultWebsite;
  if (!HostOpenUrl(url)) HostBeep();
}

void MainFrame::showAbout() {
  AboutBox box(this);
  box.exec();
}

void MainFrame::statusBarNoWindow() {
  // The single message label and the row of panes share the status bar, so one is hidden before
  // the other is shown.
  for (QLabel* part : statusParts_) part->hide();
  simpleStatus_->setText(QStr(kAppName));
  simpleStatus_->show();
}

void MainFrame::showMapStatusParts() {
  simpleStatus_->hide();
  for (QLabel* part : statusParts_) part->show();
}

// Up to two leading tabs choose the alignment and are not shown: none is left, one is centred, two
// are right, so two tabs before "12" give "12" at the right edge. A third tab stays in the text.
// An unknown part number is ignored.
void MainFrame::setStatusText(int part, const std::u16string& text) {
  QLabel* label = statusPart(part);
  if (!label) return;
  std::u16string_view shown = text;
  int tabs = 0;
  while (tabs < 2 && !shown.empty() && shown.front() == u'\t') shown.remove_prefix(1), ++tabs;
  // The limit applies after the tabs are gone, so they do not use up any of the 255 characters.
  if (shown.size() > 255) shown = shown.substr(0, 255);
  label->setAlignment((tabs == 0   ? Qt::AlignLeft
                       : tabs == 1 ? Qt::AlignHCenter
                                   : Qt::AlignRight) |
                      Qt::AlignVCenter);
  label->setText(QStr(shown));
}

// Gives null for a number outside the panes, which setStatusText checks before it uses the label.
QLabel* MainFrame::statusPart(int part) const {
  return part >= 0 && part < static_cast<int>(statusParts_.size()) ? statusParts_[part] : nullptr;
}

std::u16string MainFrame::tooltipForCommand(int command) const {
  const MapWindowView* view = currentMapWindow();
  // Undo and redo take their captions from the map window when there is one, and fixed strings
  // serve otherwise. For other commands, string number 0 means there is no tooltip and gives an
  // empty text.
  if (command == IDM_EDIT_UNDO) return view ? view->undoCaption() : LoadStringFromTable(88);
  if (command == IDM_EDIT_REDO) return view ? view->redoCaption() : LoadStringFromTable(89);
  const int string = TooltipStringForCommand(command);
  return string ? LoadStringFromTable(string) : std::u16string();
}

// Queued, so the focus moves once control is back in the event loop and the event being handled
// can no longer take it away again.
void MainFrame::deferTakeFocus() {
  QMetaObject::invokeMethod(
      this, [this] { mdi_->setFocus(); }, Qt::QueuedConnection);
}

void MainFrame::showWithPlacement(int32_t showCommand) {
  std::vector<FRAMERECT> screens;
  for (const QScreen* screen : QGuiApplication::screens()) {
    // The available geometry leaves out space the desktop reserves, such as a task bar.
    const QRect r = screen->availableGeometry();
    screens.push_back({r.x(), r.y(), r.width(), r.height()});
  }
  showWithPlacement(showCommand, screens);
}

// The geometry is set before the window is shown, so a frame that starts maximised or minimised
// has a normal size to return to. With nothing stored and no screens given, the geometry stays as
// Qt has it.
void MainFrame::showWithPlacement(int32_t showCommand, const std::vector<FRAMERECT>& screens) {
  const FRAMEPLACEMENT placement = StoredFramePlacement(editorConfig_, showCommand);
  if (placement.restored) {
    const FRAMERECT r = ClampRectOntoScreens(*placement.restored, screens);
    setGeometry(r.x, r.y, r.width, r.height);
  } else if (!screens.empty()) {
    // Nothing stored: three quarters of the first screen, in its middle.
    const FRAMERECT& s = screens.front();
    // For a screen of 1920 by 1080 at 0, 0 this gives 1440 by 810, placed at 240, 135. Adding the
    // screen's own origin keeps the window on that screen when it does not start at 0.
    const int w = s.width * 3 / 4, h = s.height * 3 / 4;
    setGeometry(s.x + (s.width - w) / 2, s.y + (s.height - h) / 2, w, h);
  }
  switch (placement.showCommand) {
    case SW_SHOWMAXIMIZED:
      showMaximized();
      break;
    case SW_SHOWMINIMIZED:
      showMinimized();
      break;
    default:
      show();
      break;
  }
}

FRAMERECT MainFrame::normalRect() const {
  QRect r = normalGeometry();
  // normalGeometry() can be empty, and the present geometry then stands in, so an empty rectangle
  // is not stored while the frame has a size.
  if (r.isEmpty()) r = geometry();
  return {r.x(), r.y(), r.width(), r.height()};
}

int32_t MainFrame::showState() const {
  // Tested first because Qt can report a window as both minimised and maximised; such a frame is
  // stored as minimised.
  if (isMinimized()) return SW_SHOWMINIMIZED;
  if (isMaximized()) return SW_SHOWMAXIMIZED;
  return SW_SHOWNORMAL;
}

// Stores the placement while the frame still has its geometry and state. The flag is set before
// quit is called, since quitting can send another close event, and closeEvent would otherwise run
// the whole exit again.
void MainFrame::endProgram() {
  StoreFramePlacement(editorConfig_, normalRect(), showState());
  ending_ = true;
  if (CurrentHost().quit) CurrentHost().quit(0);
}

void MainFrame::closeEvent(QCloseEvent* event) {
  // A successful CloseFrame has already called endProgram, so ending_ is true by the time it
  // returns. A refusal ignores the event, and the frame stays open.
  if (ending_ || CloseFrame(context_)) {
    event->accept();
    return;
  }
  event->ignore();
}

void MainFrame::dragEnterEvent(QDragEnterEvent* event) {
  const QMimeData* data = event->mimeData();
  if (!data || !data->hasUrls()) return;
  // One local file among the dragged items is enough to accept; dropEvent leaves out the rest. A
  // drag with only web links is not accepted.
  for (const QUrl& url : data->urls())
    if (url.isLocalFile()) {
      event->acceptProposedAction();
      return;
    }
}

// The paths are collected into a vector that the queued lambda copies, because the mime data
// belongs to the drop and cannot be relied on afterwards.
void MainFrame::dropEvent(QDropEvent* event) {
  std::vector<std::filesystem::path> paths;
  if (const QMimeData* data = event->mimeData())
    for (const QUrl& url : data->urls())
      if (url.isLocalFile()) paths.emplace_back(QFile::encodeName(url.toLocalFile()).toStdString());
  if (paths.empty()) return;
  event->acceptProposedAction();
  // Each wad opens its own map selection, which must not run inside the drop.
  QMetaObject::invokeMethod(
      this,
      [this, paths] {
        // Runs one file after another, so the map selection of the second opens only when the
        // first has been dealt with. The result is not used, and a file that fails does not stop
        // the rest.
        for (const std::filesystem::path& path : paths) OpenWadForEditing(context_, path);
      },
      Qt::QueuedConnection);
}

bool MainFrame::eventFilter(QObject* watched, QEvent* event) {
  if (watched == statusPart(kGridStatusPart) && event->type() == QEvent::MouseButtonPress &&
      static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
    if (MapWindowView* view = currentMapWindow()) view->gridProperties();
    // The click counts as handled even when there is no map window, so the label does not get it.
    return true;
  }
  return QMainWindow::eventFilter(watched, event);
}

}  // namespace tessaly
