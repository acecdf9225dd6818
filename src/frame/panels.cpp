/*
 * Docks the toolbar, info bar and wad list around the frame, restores their stored placements and
 * reports them back for storing. The constructor builds the docks and places them at once, but
 * docked sizes wait until the frame has first been shown. From then on, dock signals and filtered
 * events feed remember(), which keeps the last good geometry of a panel in its remembered
 * placement. The frame reaches this object through the functions from hooks(). At exit,
 * storePlacements must run before destroy, since a panel without a dock is not stored.
 */
#include "frame/panels.h"

#include <QApplication>
#include <QGuiApplication>
#include <QLayout>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QStyle>
#include <QStyleOption>
#include <QTimer>
#include <algorithm>

#include "dialogs/dlgutil.h"
#include "frame/commands.h"

namespace tessaly {

namespace {

// Floating has no area of its own and falls to the top with DOCK_TOP, so callers pass a real side.
Qt::DockWidgetArea AreaOf(int32_t docktype) {
  switch (docktype) {
    case DOCK_LEFT:
      return Qt::LeftDockWidgetArea;
    case DOCK_RIGHT:
      return Qt::RightDockWidgetArea;
    case DOCK_BOTTOM:
      return Qt::BottomDockWidgetArea;
    default:
      return Qt::TopDockWidgetArea;
  }
}

// The inverse of AreaOf for the four sides. Qt reports no area for a dock the main window doesn't
// hold, and that comes back as DOCK_FLOATING.
int32_t SideOf(Qt::DockWidgetArea area) {
  switch (area) {
    case Qt::LeftDockWidgetArea:
      return DOCK_LEFT;
    case Qt::RightDockWidgetArea:
      return DOCK_RIGHT;
    case Qt::BottomDockWidgetArea:
      return DOCK_BOTTOM;
    case Qt::TopDockWidgetArea:
      return DOCK_TOP;
    default:
      return DOCK_FLOATING;
  }
}

Qt::DockWidgetAreas AreasOf(uint32_t sides) {
  Qt::DockWidgetAreas areas;
  if (sides & DOCKSIDE_LEFT) areas |= Qt::LeftDockWidgetArea;
  if (sides & DOCKSIDE_RIGHT) areas |= Qt::RightDockWidgetArea;
  if (sides & DOCKSIDE_TOP) areas |= Qt::TopDockWidgetArea;
  if (sides & DOCKSIDE_BOTTOM) areas |= Qt::BottomDockWidgetArea;
  return areas;
}

// True for the sides where panels stand as columns, so that their docksize is a width; elsewhere
// it is a height.
bool Across(int32_t docktype) { return docktype == DOCK_LEFT || docktype == DOCK_RIGHT; }

// The toolbar's caption: a gripper along its start, which takes no room from the buttons' row.
// Presses are left to the dock widget, which drags the panel and docks or floats it on a
// double-click.
class PanelGripper : public QWidget {
 public:
  explicit PanelGripper(const QString& caption) {
    setObjectName(QStringLiteral("gripper"));
    setToolTip(caption);
  }
  // Along the left end of a row of buttons, or across the top of a column.
  void setAlongRow(bool alongRow) {
    alongRow_ = alongRow;
    updateGeometry();
    update();
  }
  // Square, because the same gripper serves both orientations: only the thickness across the strip
  // counts, and the dock stretches the other direction.
  QSize sizeHint() const override { return QSize(kThickness, kThickness); }
  QSize minimumSizeHint() const override { return sizeHint(); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    QStyleOption option;
    option.initFrom(this);
    // The style takes this flag as the toolbar's orientation, not the handle's: with it set, the
    // handle is drawn for a horizontal row.
    if (alongRow_) option.state |= QStyle::State_Horizontal;
    style()->drawPrimitive(QStyle::PE_IndicatorToolBarHandle, &option, &painter, this);
  }

 private:
  static constexpr int kThickness = 10;
  bool alongRow_ = true;
};

// Uses the available geometry, so a floating panel is not brought back underneath a taskbar or
// similar reserved strip.
std::vector<FRAMERECT> AvailableScreens() {
  std::vector<FRAMERECT> screens;
  for (const QScreen* screen : QGuiApplication::screens()) {
    const QRect r = screen->availableGeometry();
    screens.push_back({r.x(), r.y(), r.width(), r.height()});
  }
  return screens;
}

}  // namespace

int PanelCommand(Panel panel) {
  switch (panel) {
    case Panel::Toolbar:
      return IDM_VIEW_TOOLBAR;
    case Panel::InfoBar:
      return IDM_VIEW_INFOBAR;
    case Panel::WadList:
      return IDM_VIEW_WADLIST;
  }
  return 0;
}

FramePanels::FramePanels(MainFrame& frame, CONFIG* editorConfig)
    : FramePanels(frame, editorConfig, AvailableScreens()) {}

FramePanels::FramePanels(MainFrame& frame, CONFIG* editorConfig, const std::vector<FRAMERECT>& screens)
    : QObject(&frame), frame_(frame), editorConfig_(editorConfig) {
  // Strips at the top and the bottom run the frame's whole width.
  frame_.setCorner(Qt::TopLeftCorner, Qt::TopDockWidgetArea);
  frame_.setCorner(Qt::TopRightCorner, Qt::TopDockWidgetArea);
  frame_.setCorner(Qt::BottomLeftCorner, Qt::BottomDockWidgetArea);
  frame_.setCorner(Qt::BottomRightCorner, Qt::BottomDockWidgetArea);
  // No tabs: a placement of eight integers cannot say that two panels share a place.
  frame_.setDockOptions(QMainWindow::AnimatedDocks | QMainWindow::AllowNestedDocks);

  auto* wadList = new QWidget;
  wadList->setObjectName(QStringLiteral("wadlistpanel"));
  auto* infoBar = new QWidget;
  infoBar->setObjectName(QStringLiteral("infobarpanel"));
  // The toolbar is synced after each command as well, so its buttons show the resulting state even
  // when the command changed nothing that makes the frame update it.
  toolbar_ = new FrameToolbar(
      nullptr,
      [this](int command) {
        frame_.runCommand(command);
        syncToolbar();
      },
      [this](int command) { return frame_.tooltipForCommand(command); });

  makeDock(Panel::WadList, wadList);
  makeDock(Panel::InfoBar, infoBar);
  makeDock(Panel::Toolbar, toolbar_)
      ->setTitleBarWidget(new PanelGripper(TableText(PanelTraits(Panel::Toolbar).caption)));
  place(screens);
  frame_.installEventFilter(this);
  syncToolbar();
}

FramePanels::~FramePanels() = default;

// Both signals are needed: one reports a change of side, the other a switch between docked and
// floating. The dock is entered in panels_ last, and locationChanged tolerates a null dock until
// then.
QDockWidget* FramePanels::makeDock(Panel panel, QWidget* contents) {
  const PANELTRAITS& traits = PanelTraits(panel);
  auto* dock = new QDockWidget(TableText(traits.caption), &frame_);
  dock->setObjectName(QStr(traits.name));
  dock->setFeatures(QDockWidget::DockWidgetClosable | QDockWidget::DockWidgetMovable |
                    QDockWidget::DockWidgetFloatable);
  dock->setAllowedAreas(AreasOf(traits.allowedSides));
  dock->setWidget(contents);
  dock->installEventFilter(this);
  connect(dock, &QDockWidget::dockLocationChanged, this, [this, panel] { locationChanged(panel); });
  connect(dock, &QDockWidget::topLevelChanged, this, [this, panel] { locationChanged(panel); });
  panels_[Index(panel)].dock = dock;
  return dock;
}

void FramePanels::place(const std::vector<FRAMERECT>& screens) {
  std::vector<DOCKPLACEMENT> placements;
  for (Panel panel : kPanels) {
    const std::optional<DOCKPLACEMENT> stored = StoredDockPlacement(editorConfig_, panel);
    PANEL& p = panels_[Index(panel)];
    p.remembered = stored ? *stored : DefaultDockPlacement(panel);
    // A floating placement names no side, so the panel's default side stands in as the place to
    // dock it later.
    p.lastSide =
        p.remembered.docktype != DOCK_FLOATING ? p.remembered.docktype : PanelTraits(panel).defaultDocktype;
    placements.push_back(p.remembered);
  }
  // Qt lays a side's panels out from left to right (top to bottom), so the right and bottom
  // sides take their innermost panel first.
  for (int32_t side : {DOCK_TOP, DOCK_BOTTOM, DOCK_LEFT, DOCK_RIGHT}) {
    // The indices refer to placements but are used on panels_ below, so kPanels must run in Index
    // order.
    std::vector<size_t> order = OutermostFirst(placements, side);
    // With panels 0 and 2 on the right, 0 outermost, the order {0, 2} becomes {2, 0}: 2 is added
    // first and lies next to the map area, 0 at the frame's edge.
    if (side == DOCK_RIGHT || side == DOCK_BOTTOM) std::reverse(order.begin(), order.end());
    for (size_t i : order)
      frame_.addDockWidget(AreaOf(side), panels_[i].dock, Across(side) ? Qt::Horizontal : Qt::Vertical);
  }
  for (Panel panel : kPanels) {
    PANEL& p = panels_[Index(panel)];
    if (p.remembered.docktype != DOCK_FLOATING) continue;
    // Docked first, so that a double-click on its caption docks it at its side.
    frame_.addDockWidget(AreaOf(p.lastSide), p.dock, Across(p.lastSide) ? Qt::Horizontal : Qt::Vertical);
    p.dock->setFloating(true);
    FRAMERECT rect = FloatingRectOnScreens(p.remembered, screens);
    // No usable size was stored: keep the position and take the dock's natural size, then fit that
    // onto the screens.
    if (p.remembered.cxfloat <= 0 || p.remembered.cyfloat <= 0) {
      const QSize natural = p.dock->sizeHint();
      rect = ClampRectOntoScreens(
          {p.remembered.xfloat, p.remembered.yfloat, natural.width(), natural.height()}, screens);
    }
    p.dock->move(rect.x, rect.y);
    p.dock->resize(rect.width, rect.height);
    // The corrected rectangle is written back by hand, because remember() records nothing before
    // the frame is up.
    p.remembered.xfloat = rect.x, p.remembered.yfloat = rect.y;
    p.remembered.cxfloat = rect.width, p.remembered.cyfloat = rect.height;
  }
  for (Panel panel : kPanels) {
    PANEL& p = panels_[Index(panel)];
    if (!p.remembered.visible) p.dock->hide();
    // Sets the toolbar's orientation and gripper for its starting place; the remember() call
    // inside has no effect yet.
    locationChanged(panel);
  }
}

void FramePanels::applyDockedSizes() {
  sizesApplied_ = true;
  // The sizes are copied out before any layout runs. With sizesApplied_ already set, the resize
  // events of the layout reach remember(), which overwrites docksize with Qt's guess.
  QList<QDockWidget*> across, along;
  QList<int> widths, heights;
  for (Panel panel : kPanels) {
    PANEL& p = panels_[Index(panel)];
    // A docksize of zero or less means no stored size, and Qt's own choice stays.
    if (!p.dock || p.dock->isFloating() || p.remembered.docksize <= 0) continue;
    // A panel on the left with docksize 180 becomes 180 wide; one at the bottom with docksize 90
    // becomes 90 high.
    if (Across(currentSide(panel))) {
      across.push_back(p.dock);
      widths.push_back(p.remembered.docksize);
    } else {
      along.push_back(p.dock);
      heights.push_back(p.remembered.docksize);
    }
  }
  // Qt sizes docks only within a laid-out frame.
  if (QLayout* layout = frame_.layout()) layout->activate();
  if (!across.isEmpty()) frame_.resizeDocks(across, widths, Qt::Horizontal);
  if (!along.isEmpty()) frame_.resizeDocks(along, heights, Qt::Vertical);
  if (QLayout* layout = frame_.layout()) layout->activate();
}

// Also gives DOCK_FLOATING for a destroyed panel. The const_cast is there only because Qt's
// dockWidgetArea takes a non-const pointer.
int32_t FramePanels::currentSide(Panel panel) const {
  const QDockWidget* dock = panels_[Index(panel)].dock;
  if (!dock) return DOCK_FLOATING;
  if (dock->isFloating()) return DOCK_FLOATING;
  return SideOf(frame_.dockWidgetArea(const_cast<QDockWidget*>(dock)));
}

// The dock's rectangle measured from below the menu bar. QRect::bottom() is the last row inside,
// hence the 1 added: a 22 pixel menu bar at 0 has bottom 21, so a dock at y 22 gets y 0.
FRAMERECT FramePanels::dockAreaRect(const QWidget* widget) const {
  int top = 0;
  if (const QWidget* menu = frame_.menuWidget(); menu && !menu->isHidden())
    top = menu->geometry().bottom() + 1;
  const QRect g = widget->geometry();
  return {g.x(), g.y() - top, g.width(), g.height()};
}

// Updates only the half of the placement that fits the panel's present state, so a docked panel
// keeps its last floating rectangle and a floating one its last docked size. A hidden panel keeps
// both.
void FramePanels::remember(Panel panel) {
  PANEL& p = panels_[Index(panel)];
  // Until the frame is up and the stored sizes are in place, sizes seen are Qt's first guesses.
  if (!p.dock || !sizesApplied_ || !frame_.isVisible()) return;
  if (p.dock->isFloating()) {
    if (!p.dock->isVisible()) return;
    // Position and size are read in the same terms as place() restores them with move() and
    // resize().
    p.remembered.xfloat = p.dock->x(), p.remembered.yfloat = p.dock->y();
    p.remembered.cxfloat = p.dock->width(), p.remembered.cyfloat = p.dock->height();
    return;
  }
  if (!p.dock->isVisible()) return;
  const int32_t side = currentSide(panel);
  if (side == DOCK_FLOATING) return;
  p.lastSide = side;
  p.remembered.docksize = Across(side) ? p.dock->width() : p.dock->height();
  p.remembered.discriminant = DockDiscriminant(side, dockAreaRect(p.dock));
}

// Refreshes the remembered geometry first, hence the const_cast. Visibility and side are then read
// from the live dock into the copy, as remember() doesn't record them.
DOCKPLACEMENT FramePanels::placement(Panel panel) const {
  const_cast<FramePanels*>(this)->remember(panel);
  const PANEL& p = panels_[Index(panel)];
  DOCKPLACEMENT placement = p.remembered;
  if (!p.dock) return placement;
  // isHidden() tells whether the panel itself was hidden, so a panel still counts as shown while
  // the frame is not on screen.
  placement.visible = p.dock->isHidden() ? 0 : 1;
  placement.docktype = currentSide(panel);
  if (placement.docktype == DOCK_FLOATING) placement.discriminant = 0;
  return placement;
}

// A floating toolbar counts as a row, since Across is false for DOCK_FLOATING.
void FramePanels::locationChanged(Panel panel) {
  PANEL& p = panels_[Index(panel)];
  if (!p.dock) return;
  const int32_t side = currentSide(panel);
  if (panel == Panel::Toolbar && toolbar_) {
    const bool row = !Across(side);
    toolbar_->setOrientation(row ? Qt::Horizontal : Qt::Vertical);
    // A row of buttons has its gripper down its left end, a column across its top.
    QDockWidget::DockWidgetFeatures features = p.dock->features();
    features.setFlag(QDockWidget::DockWidgetVerticalTitleBar, row);
    p.dock->setFeatures(features);
    if (auto* gripper = dynamic_cast<PanelGripper*>(p.dock->titleBarWidget())) gripper->setAlongRow(row);
  }
  remember(panel);
}

void FramePanels::storePlacements() {
  for (Panel panel : {Panel::Toolbar, Panel::InfoBar, Panel::WadList})
    if (panels_[Index(panel)].dock) StoreDockPlacement(editorConfig_, panel, placement(panel));
}

// Panels vanish at once but are deleted from the event loop. The null dock makes later calls such
// as toggle, isShown and remember do nothing.
void FramePanels::destroy() {
  // Later: a panel may be the one whose button is being handled.
  for (Panel panel : {Panel::InfoBar, Panel::WadList, Panel::Toolbar}) {
    PANEL& p = panels_[Index(panel)];
    if (!p.dock) continue;
    p.dock->removeEventFilter(this);
    p.dock->hide();
    p.dock->deleteLater();
    p.dock = nullptr;
  }
}

void FramePanels::syncToolbar() {
  if (!toolbar_) return;
  const MapWindowView* view = frame_.currentMapWindow();
  toolbar_->apply(view ? view->toolbarState() : NoMapToolbarState());
}

bool FramePanels::isShown(Panel panel) const {
  const QDockWidget* dock = panels_[Index(panel)].dock;
  return dock && !dock->isHidden();
}

void FramePanels::toggle(Panel panel) {
  QDockWidget* dock = panels_[Index(panel)].dock;
  if (!dock) return;
  if (dock->isHidden()) {
    dock->show();
    // A floating panel is a window of its own and could otherwise reappear behind another.
    if (dock->isFloating()) dock->raise();
  } else {
    // Closing only hides the dock, so the next toggle can show it again.
    dock->close();
  }
}

// The functions capture this object and must not be called once it is gone. removeFromWadList is
// left empty here. A command that belongs to no panel toggles nothing and counts as not visible.
FRAMEPANELHOOKS FramePanels::hooks() {
  FRAMEPANELHOOKS hooks;
  hooks.toggle = [this](int command) {
    for (Panel panel : kPanels)
      if (PanelCommand(panel) == command) toggle(panel);
  };
  hooks.visible = [this](int command) {
    for (Panel panel : kPanels)
      if (PanelCommand(panel) == command) return isShown(panel);
    return false;
  };
  hooks.lists.storePlacements = [this] { storePlacements(); };
  hooks.lists.destroy = [this] { destroy(); };
  hooks.syncToolbar = [this] { syncToolbar(); };
  return hooks;
}

void FramePanels::setDraggingWithoutDocking(Panel panel, bool withoutDocking) {
  QDockWidget* dock = panels_[Index(panel)].dock;
  if (!dock) return;
  dock->setAllowedAreas(withoutDocking ? Qt::NoDockWidgetArea : AreasOf(PanelTraits(panel).allowedSides));
}

// Only watches: it returns false throughout, so the frame and the docks still handle their events
// themselves.
bool FramePanels::eventFilter(QObject* watched, QEvent* event) {
  if (watched == &frame_) {
    // The zero timer lets the show finish before docks are sized. The flag is tested again when it
    // fires, as a second Show may have queued another call.
    if (event->type() == QEvent::Show && !sizesApplied_)
      QTimer::singleShot(0, this, [this] {
        if (!sizesApplied_) applyDockedSizes();
      });
    return false;
  }
  for (Panel panel : kPanels) {
    QDockWidget* dock = panels_[Index(panel)].dock;
    if (watched != dock) continue;
    switch (event->type()) {
      case QEvent::Move:
      case QEvent::Resize:
        // The dock already has its new geometry when these events arrive.
        remember(panel);
        break;
      case QEvent::MouseMove: {
        // Qt asks the panel's allowed sides at every step of a drag: none while Ctrl is held.
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->buttons() & Qt::LeftButton)
          setDraggingWithoutDocking(panel, mouse->modifiers() & Qt::ControlModifier);
        break;
      }
      // The filter sees the release before the dock does, so the extra step sent below still
      // belongs to the running drag. That step passes through this filter too and, with Ctrl held,
      // leaves the allowed sides empty.
      case QEvent::MouseButtonRelease: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() != Qt::LeftButton) break;
        if (mouse->modifiers() & Qt::ControlModifier) {
          // Ctrl went down after the last step: one more step where the button came up
          // drops the side the drag had found.
          setDraggingWithoutDocking(panel, true);
          QMouseEvent step(QEvent::MouseMove, mouse->position(), mouse->globalPosition(), Qt::NoButton,
                           Qt::LeftButton, mouse->modifiers());
          QCoreApplication::sendEvent(dock, &step);
        }
        // Deferred until the dock has handled the release: giving the sides back now would let it
        // dock after all. It runs after drags without Ctrl too, where it changes nothing.
        QTimer::singleShot(0, this, [this, panel] { setDraggingWithoutDocking(panel, false); });
        break;
      }
      default:
        break;
    }
    break;
  }
  return false;
}

}  // namespace tessaly
