/*
 * Joins one map record to the Qt subwindow that shows it. Input flows from the view through handle
 * to HandleMapWindowEvent, and the record answers through the hooks, which ask for repaints,
 * cursors, menus and status text. A 10 ms timer supplies the ticks that turn redraw requests into
 * repaints. The mode, undo, insert and save commands cancel the operation in progress before they
 * touch the record. Closing goes through closeEvent, which may wait, ask and refuse; the
 * destructor then takes the view and the record apart. Services shared by the map windows come
 * from shared_->env, where several members may be null.
 */
#include "mapwindow/widget/mapwindow.h"

#include <QApplication>
#include <QCloseEvent>
#include <QMdiArea>
#include <QMenu>

#include "dialogs/griddlg.h"
#include "document/openwads.h"
#include "engine/prefab.h"
#include "foundation/host.h"
#include "foundation/messages.h"
#include "foundation/text.h"
#include "frame/aboutbox.h"
#include "frame/commands.h"
#include "frame/flows.h"
#include "frame/mainframe.h"
#include "frame/windowtoolbar.h"
#include "mapwindow/mapwin_events.h"
#include "mapwindow/mapwin_lifecycle.h"
#include "mapwindow/mapwin_mouse.h"
#include "mapwindow/mapwin_save.h"
#include "mapwindow/mapwin_selection.h"
#include "mapwindow/mapwin_status.h"
#include "mapwindow/mapwin_view.h"
#include "mapwindow/widget/mapviewwidget.h"
#include "mapwindow/widget/wadsaves.h"
#include "platform/glsurface.h"

namespace tessaly {

namespace {

constexpr int kTickMs = 10;
constexpr int kUndoPrefix = 53, kRedoPrefix = 54;

QString QStr(const std::u16string& text) { return QString::fromStdU16String(text); }

Qt::CursorShape ShapeOf(MapCursor cursor) {
  // There is no default case; a value outside the enumeration reaches the arrow below just as
  // Arrow does.
  switch (cursor) {
    case MapCursor::Move:
      return Qt::SizeAllCursor;
    case MapCursor::Pan:
      return Qt::ClosedHandCursor;
    case MapCursor::Wait:
      return Qt::WaitCursor;
    case MapCursor::Arrow:
      break;
  }
  return Qt::ArrowCursor;
}

// The menu or tooltip text without its mnemonic markers.
std::u16string WithoutMnemonics(std::u16string text) {
  std::u16string out;
  for (size_t i = 0; i < text.size(); ++i) {
    // The marker is skipped and the character after it copied unexamined, so "&Undo" gives "Undo"
    // and "&&" gives a single "&". A marker at the very end has nothing to mark and is kept.
    if (text[i] == u'&' && i + 1 < text.size()) ++i;
    out.push_back(text[i]);
  }
  return out;
}

}  // namespace

MapWindow::MapWindow(std::shared_ptr<MapWindowShared> shared, MAPWINDOWREQUEST& request)
    : shared_(std::move(shared)) {
  OPENWADS& wads = *shared_->env.wads;
  // The map is moved out of the request, which no longer holds it afterwards. The record must
  // exist before the view is set up, because the frame source, the hooks and the title all read
  // it.
  record_ = CreateMapWindow(wads, std::move(request.map), U16ToAnsi(request.lumpName), request.gameConfig,
                            request.wadId, request.iwadId, shared_->settings());
  setObjectName(QStringLiteral("ZEPHTessalyMap"));
  setWindowIcon(ProgramIcon());
  // An accepted close deletes the window, so nothing may hold a plain pointer to it beyond that.
  setAttribute(Qt::WA_DeleteOnClose);

  view_ = new MapViewWidget([this](const MAPWINEVENT& event) { return handle(event); });
  if (shared_->env.format) view_->setFormat(*shared_->env.format);
  // The view fetches its drawing parameters through this function and keeps no copy of the map;
  // the pointer returned stays owned by the record. Palette and options are set after
  // FillRedrawParams so that these values are the ones that stand.
  view_->setFrameSource([this](REDRAWPARAMS& params) -> const MAP* {
    FillRedrawParams(*record_, params);
    params.palette = shared_->env.palette;
    params.options = record_->settings.render;
    return record_->map.get();
  });
  connect(view_, &PlanViewWidget::deviceSizeChanged, this, &MapWindow::viewResized);
  connect(view_, &PlanViewWidget::renderFailure, this, &MapWindow::renderFailed);
  setWidget(view_);
  // Focus given to the subwindow goes on to the view, where the key events are handled.
  setFocusProxy(view_);
  installHooks();
  updateTitle();
  resize(640, 480);

  if (MainFrame* frame = shared_->env.frame) {
    connect(frame->mdiArea(), &QMdiArea::subWindowActivated, this, [this](QMdiSubWindow* window) {
      // Every map window hears of each activation and acts only on its own. Passing true makes the
      // refresh independent of which window the frame reports as current at that moment.
      if (window == this) {
        refreshStatus(SBP_ALL, true);
        emit toolbarStateChanged();
        emit infoBarChanged();
      }
    });
  }
  timer_.setInterval(kTickMs);
  connect(&timer_, &QTimer::timeout, this, &MapWindow::tick);
  timer_.start();
}

MapWindow::~MapWindow() {
  // The order matters here: no tick may run during teardown, and the hooks, which capture this
  // window, are emptied before the view goes, so that DestroyMapWindow cannot call back into a
  // widget that no longer exists.
  timer_.stop();
  // The view's GL objects go with its context current, while this window still exists.
  record_->hooks = MAPWINHOOKS{};
  delete view_;
  view_ = nullptr;
  OPENWADS& wads = *shared_->env.wads;
  // Becomes true when another map window shows a map of the same wad. This window is skipped by
  // address because the frame may still list it.
  bool others = false;
  if (MainFrame* frame = shared_->env.frame)
    for (QMdiSubWindow* window : frame->mapSubWindows())
      if (window != this)
        if (auto* other = dynamic_cast<MapWindowView*>(window); other && other->mapWadId() == record_->wadId)
          others = true;
  DestroyMapWindow(wads, *record_, others);
}

TOOLBARSTATE MapWindow::toolbarState() const {
  return ToolbarStateOfWindow(*record_, ClipboardContainsPrefab());
}

// The hooks are the record's only way to reach the widgets, and they hold a plain pointer to this
// window, so they must not outlive it. Those that use the view check it for null. The update call
// in the first one only schedules a paint; the drawing happens later, from the event loop.
void MapWindow::installHooks() {
  MAPWINHOOKS& h = record_->hooks;
  h.repaint = [this] {
    if (view_) view_->update();
  };
  h.setCursor = [this](MapCursor cursor) {
    if (view_) view_->setCursor(ShapeOf(cursor));
  };
  h.capture = [this](bool grab) {
    if (view_) view_->captureMouse(grab);
  };
  h.statusBar = [this](uint32_t parts) { refreshStatus(parts); };
  h.infoBar = [this] { emit infoBarChanged(); };
  h.toolbar = [this] { emit toolbarStateChanged(); };
  h.beep = [] { HostBeep(); };
  h.contextMenu = [this](int32_t x, int32_t y) {
    if (shared_->env.contextMenu) shared_->env.contextMenu(*this, x, y);
  };
  // Without a handler the answer is false, the same as from a handler that returns false;
  // insertSector below follows the same rule.
  h.properties = [this](int32_t type) {
    return shared_->env.properties && shared_->env.properties(*this, type);
  };
  h.insertSector = [this](INSERTSECTORREQUEST& request) {
    return shared_->env.insertSector && shared_->env.insertSector(*this, request);
  };
  h.quickFOF = [this] {
    if (shared_->env.quickFOF) shared_->env.quickFOF(*this);
  };
}

bool MapWindow::handle(const MAPWINEVENT& event) { return HandleMapWindowEvent(*record_, event); }

void MapWindow::tick() {
  if (!view_) return;
  const bool modal = QApplication::activeModalWidget() != nullptr;
  // The widget's last position counts only while the mouse has been seen over the view; otherwise
  // the record's own position is passed, so a tick does not pull the mouse to a stale place.
  const QPoint cursor = view_->lastMousePosition();
  if (view_->mouseSeen())
    handle(TickEvent(cursor.x(), cursor.y(), modal));
  else
    handle(TickEvent(record_->mouseX, record_->mouseY, modal));
  // The modified mark is polled on every tick, so code that changes the map need not report it.
  // Comparing first leaves the title alone when nothing changed.
  if (isWindowModified() != MapWindowModified(*record_)) setWindowModified(MapWindowModified(*record_));
}

bool MapWindow::isCurrent() const {
  const MainFrame* frame = shared_->env.frame;
  return frame && frame->currentMapSubWindow() == this;
}

// The frame has one status bar for all its windows, so a window in the background must not write
// to it unless the caller insists.
void MapWindow::refreshStatus(uint32_t parts, bool evenWhenNotCurrent) {
  MainFrame* frame = shared_->env.frame;
  if (!frame || (!evenWhenNotCurrent && !isCurrent())) return;
  // Bit n of the mask stands for part n: a mask of 0x41 refreshes parts 0 and 6.
  for (int part = 0; part < kStatusBarParts; ++part)
    if (parts & (1u << part)) frame->setStatusText(part, StatusBarPartText(*record_, part));
}

void MapWindow::viewResized(int width, int height) {
  // False means there is nothing to redraw. The zoom part is refreshed after a change because a
  // fit that waited for the window's size can alter the zoom.
  if (!SetViewSize(record_->view, width, height, record_->settings.render)) return;
  RequestRedraw(*record_);
  refreshStatus(SBP_ZOOM);
}

void MapWindow::renderFailed(int message) {
  if (failed_) return;
  // Set before the message box, whose own event loop may let the view report the failure again;
  // the second report then returns at once. The timer is stopped for the same reason, so that no
  // tick asks for another repaint meanwhile.
  failed_ = true;
  timer_.stop();
  MessageBoxFromStringTable(message, MB_OK | MB_ICONERROR);
  // Only this window goes; it asks first if its map has changes worth keeping.
  QMetaObject::invokeMethod(
      this, [this] { close(); }, Qt::QueuedConnection);
}

void MapWindow::updateTitle() {
  // Qt replaces "[*]" with its modified mark while setWindowModified is true and with nothing
  // otherwise; without the placeholder the mark has nowhere to appear.
  setWindowTitle(QStr(MapWindowTitle(*shared_->env.wads, *record_)) + QStringLiteral("[*]"));
  setWindowModified(MapWindowModified(*record_));
}

int32_t MapWindow::mapWadId() const { return record_->wadId; }

std::u16string MapWindow::mapLumpName() const { return AnsiToU16(record_->lumpName); }

void MapWindow::changeMapConfig(CONFIG* gameConfig) {
  if (!gameConfig) return;
  ChangeMapConfig(*shared_->env.wads, *record_, gameConfig);
  refreshStatus(SBP_ALL);
}

// Every result other than Failed counts as success.
bool MapWindow::writeMapBack() { return WriteMapBack(*shared_->env.wads, *record_) != WriteBack::Failed; }

bool MapWindow::wroteMapBack() const { return record_->wroteMapBack || record_->wroteHeaderBack; }

void MapWindow::saveEnded(bool saved) {
  SaveEnded(*record_, saved);
  updateTitle();
}

void MapWindow::renameMap(const std::u16string& lumpName) {
  RenameMapInWindow(*record_, U16ToAnsi(lumpName));
  updateTitle();
}

void MapWindow::closeWithoutAsking() {
  // The flag makes closeEvent skip both of its questions and cancel a running save of the wad
  // instead of letting it finish.
  forced_ = true;
  close();
}

void MapWindow::optionsChanged() {
  MapWinOptionsChanged(*shared_->env.wads, *record_, shared_->settings());
  refreshStatus(SBP_ALL);
}

void MapWindow::save(bool saveAs) {
  WadSaves* saves = shared_->saves;
  if (!saves) return;
  // Cancelled before planning, so the save is planned from a map that no unfinished drag or
  // drawing is changing.
  CancelCurrentOperation(*record_);
  if (saves->busy(record_->wadId)) {
    MessageBoxFromStringTable(483, MB_OK | MB_ICONWARNING);
    return;
  }
  // No request means there is nothing to start. Otherwise the save is only started here, and its
  // outcome is not known when this returns.
  if (std::optional<WADSAVEREQUEST> request = PlanMapWindowSave(*shared_->env.wads, *record_, saveAs))
    saves->start(*request);
}

bool MapWindow::saveAndWait(bool saveAs) {
  // Unlike save, this waits for a save already running instead of refusing, and returns only when
  // its own has ended. It is false when no saver exists or no request was planned, so a caller
  // about to close must treat false as not saved.
  WadSaves* saves = shared_->saves;
  if (!saves) return false;
  CancelCurrentOperation(*record_);
  // A save of the wad already under way ends first; this one then saves what is left.
  saves->wait(record_->wadId);
  const std::optional<WADSAVEREQUEST> request = PlanMapWindowSave(*shared_->env.wads, *record_, saveAs);
  return request && saves->run(*request);
}

void MapWindow::closeEvent(QCloseEvent* event) {
  WadSaves* saves = shared_->saves;
  // The wad's save must end before its last window can go or be asked about.
  if (saves && saves->busy(record_->wadId)) {
    // Waiting follows even after a cancel, so in both cases the save has ended before the window
    // goes on closing.
    if (forced_) saves->cancel(record_->wadId);
    saves->wait(record_->wadId);
  }
  if (!forced_) {
    CancelCurrentOperation(*record_);
    const std::u16string title = MapWindowTitle(*shared_->env.wads, *record_);
    // The question gets a callback that saves and waits, so its answer already takes the outcome
    // of the save into account. Stay ignores the event, which keeps the window open with its timer
    // still running.
    if (AskAboutMapChanges(*record_, title, [this] { return saveAndWait(false); }) == CloseAnswer::Stay) {
      event->ignore();
      return;
    }
    if (MainFrame* frame = shared_->env.frame)
      if (!ConfirmCloseOfWadWindow(frame->context(), record_->wadId,
                                   ReferencesOnWad(*record_, record_->wadId))) {
        event->ignore();
        return;
      }
  }
  // Ticks stop before the base class decides, and start again if it refuses the close; otherwise a
  // window that stayed open would no longer repaint or scroll.
  timer_.stop();
  QMdiSubWindow::closeEvent(event);
  if (!event->isAccepted()) timer_.start();
}

void MapWindow::changeMode(int command) {
  MAPWINDATA& w = *record_;
  // Cancelled first, because ChangeMode corrects the selection for the new mode and should not do
  // so under a running drag.
  CancelCurrentOperation(w);
  ChangeMode(w, EditModeFromMenuID(command));
  NotifyToolbar(w);
  refreshStatus(SBP_MODE);
  RequestRedraw(w);
}

void MapWindow::undoOrRedo(bool undo) {
  MAPWINDATA& w = *record_;
  // Undo during an operation only abandons that operation: in the middle of a drag it ends the
  // drag and leaves the undo records alone. Redo cancels too, but then carries on.
  if (undo && w.operation != OP_NONE) {
    CancelCurrentOperation(w);
    return;
  }
  CancelCurrentOperation(w);
  // False means there was no step to take; the map is unchanged, so only the beep follows.
  if (!(undo ? PerformUndo(w.undo) : PerformRedo(w.undo))) {
    Beep(w);
    return;
  }
  // Going back is a change as well, so the map is marked modified after undo and redo alike.
  w.modified = true;
  AfterRecordsRestored(w);
  // Selection and highlight refer to objects by index, and after the restore an index may name
  // another object or none. Both are dropped entirely, whatever the mode, and only then is the
  // highlight found afresh under the mouse.
  DeselectAllBruteForce(w);
  ClearHighlightBruteForce(w);
  UpdateHighlight(w, w.mouseX, w.mouseY);
  NotifyInfoBar(w);
  NotifyToolbar(w);
  refreshStatus(SBP_ALL);
}

void MapWindow::mapCommand(int command) {
  MAPWINDATA& w = *record_;
  switch (command) {
    case IDM_FILE_SAVE:
    case IDM_FILE_SAVEAS:
      save(command == IDM_FILE_SAVEAS);
      return;
    case IDM_FILE_CLOSE:
      close();
      return;
    case IDM_VIEW_CENTREMAP:
      ResetMapView(w, ResetWhat::Map);
      return;
    case IDM_VIEW_CENTRESELECTION:
      // The count is tested first because ResetMapView cancels the current operation; with nothing
      // selected the command beeps and leaves that operation running.
      if (SelectionCount(w) == 0 || !ResetMapView(w, ResetWhat::Selection)) Beep(w);
      return;
    case IDM_VIEW_MODE_MOVE:
    case IDM_VIEW_MODE_ANY:
    case IDM_VIEW_MODE_VERTICES:
    case IDM_VIEW_MODE_LINES:
    case IDM_VIEW_MODE_SECTORS:
    case IDM_VIEW_MODE_THINGS:
      changeMode(command);
      return;
    case IDM_TOOL_POINTER:
      // Asking for move mode while in it is how ChangeMode returns to the previous mode, so the
      // pointer tool leaves move mode and keeps any other mode.
      if (w.editMode == EM_MOVE) ChangeMode(w, EM_MOVE);
      CancelCurrentOperation(w);
      refreshStatus(SBP_MODE);
      NotifyToolbar(w);
      RequestRedraw(w);
      return;
    case IDM_TOOL_INSERTLINES:
    case IDM_TOOL_INSERTRECT:
    case IDM_TOOL_INSERTVERTEX:
    case IDM_TOOL_INSERTTHING: {
      const int32_t m = w.editMode;
      // Vertices need vertices mode, things need things mode, and lines and rectangles need lines
      // or sectors mode; any-object mode allows them all. A rectangle asked for in things mode
      // only beeps, and since the test precedes the cancel, the operation in progress goes on.
      const bool allowed = command == IDM_TOOL_INSERTVERTEX ? (m == EM_VERTICES || m == EM_ANY)
                           : command == IDM_TOOL_INSERTTHING
                               ? (m == EM_THINGS || m == EM_ANY)
                               : (m == EM_LINES || m == EM_SECTORS || m == EM_ANY);
      if (!allowed) {
        Beep(w);
        return;
      }
      CancelCurrentOperation(w);
      ClearHighlight(w);
      BeginInsertOperation(w, command == IDM_TOOL_INSERTLINES    ? INS_LINES
                              : command == IDM_TOOL_INSERTRECT   ? INS_RECTANGLE
                              : command == IDM_TOOL_INSERTVERTEX ? INS_VERTEX
                                                                 : INS_THING);
      NotifyToolbar(w);
      return;
    }
    case IDM_EDIT_UNDO:
    case IDM_EDIT_REDO:
      undoOrRedo(command == IDM_EDIT_UNDO);
      return;
    case IDM_VIEW_GRID_INCREASE:
    case IDM_VIEW_GRID_DECREASE: {
      MAPVIEW& v = w.view;
      const bool up = command == IDM_VIEW_GRID_INCREASE;
      // The spacings change together or not at all. Doubling stops at 32768, since 65536 does not
      // fit 16 bits, while 32767 still gives 65534. Halving needs 2 or more in both, so neither
      // reaches 0: 3 by 2 becomes 1 by 1, but 32 by 1 stays.
      if (up ? (v.gridX < 32768 && v.gridY < 32768) : (v.gridX >= 2 && v.gridY >= 2)) {
        v.gridX = static_cast<uint16_t>(up ? v.gridX * 2 : v.gridX / 2);
        v.gridY = static_cast<uint16_t>(up ? v.gridY * 2 : v.gridY / 2);
        RequestRedraw(w);
        refreshStatus(SBP_GRID);
      }
      return;
    }
    case IDM_VIEW_GRID_SETUP:
      gridProperties();
      return;
    default:
      return;  // the window's other commands are not built yet
  }
}

void MapWindow::updateMenuStates(int popupId, QMenu* menu) {
  // Only the edit menu has entries whose text and state depend on the window; other popups are
  // left as they are.
  if (popupId != IDP_EDIT || !menu) return;
  const MAPWINDATA& w = *record_;
  if (QAction* undo = FindMenuAction(menu, IDM_EDIT_UNDO)) {
    undo->setText(QStr(MenuTextForCommand(MakeUndoRedoText(w.undo.undo.get(), kUndoPrefix), IDM_EDIT_UNDO)));
    // Undo is available during an operation even with no undo records, because it then cancels the
    // operation. Redo below depends on its records alone.
    undo->setEnabled(w.operation != OP_NONE || w.undo.undo);
  }
  if (QAction* redo = FindMenuAction(menu, IDM_EDIT_REDO)) {
    redo->setText(QStr(MenuTextForCommand(MakeUndoRedoText(w.undo.redo.get(), kRedoPrefix), IDM_EDIT_REDO)));
    redo->setEnabled(w.undo.redo != nullptr);
  }
}

std::u16string MapWindow::undoCaption() const {
  // Captions shown outside a menu have no mnemonics, so the markers are taken out of the menu
  // text.
  return WithoutMnemonics(MakeUndoRedoText(record_->undo.undo.get(), kUndoPrefix));
}

std::u16string MapWindow::redoCaption() const {
  return WithoutMnemonics(MakeUndoRedoText(record_->undo.redo.get(), kRedoPrefix));
}

void MapWindow::gridProperties() {
  MAPVIEW& v = record_->view;
  // The dialogue edits this copy, so any result other than 1 leaves the view untouched.
  GRIDDLGDATA grid;
  grid.showGrid = v.showGrid;
  grid.showAxes = v.showAxes;
  grid.show64 = v.showGrid64;
  grid.width = v.gridX;
  grid.height = v.gridY;
  grid.xOffset = v.gridOffsetX;
  grid.yOffset = v.gridOffsetY;
  if (ShowGridDlg(this, grid) != 1) return;
  v.showGrid = grid.showGrid != 0;
  v.showAxes = grid.showAxes != 0;
  v.showGrid64 = grid.show64 != 0;
  // A spacing of 0 is raised to 1, which keeps both spacings at 1 or more, as the halving command
  // does.
  v.gridX = std::max<uint16_t>(grid.width, 1);
  v.gridY = std::max<uint16_t>(grid.height, 1);
  v.gridOffsetX = grid.xOffset;
  v.gridOffsetY = grid.yOffset;
  RequestRedraw(*record_);
  refreshStatus(SBP_GRID);
}

}  // namespace tessaly
