/*
 * Builds the buttons once from the toolbar table and afterwards changes them only by applying a
 * state record. A click passes its command to the callback given at construction, and apply() then
 * sets what is enabled, checked and shown as a tooltip. Actions are found again by object name,
 * derived from the command.
 */
#include "frame/toolbar.h"

#include <QPainter>
#include <QSvgRenderer>

#include "dialogs/dlgutil.h"
#include "frame/aboutbox.h"

namespace tessaly {

QIcon ToolbarIcon(std::u16string_view name) {
  (void)ProgramIconPixmap(1);  // makes sure the frame's resources are registered
  QSvgRenderer renderer(QStringLiteral(":/frame/toolbar/%1.svg").arg(QStr(name)));
  QIcon icon;
  for (int size : {16, 24, 32}) {
    QPixmap pixmap(size, size);
    // A new pixmap has undefined contents, and the drawing may leave parts uncovered.
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    renderer.render(&painter);
    // Painting must finish before the icon takes the pixmap.
    painter.end();
    icon.addPixmap(pixmap);
  }
  return icon;
}

FrameToolbar::FrameToolbar(QWidget* parent, CommandFn run, TooltipFn tooltip)
    : QToolBar(parent),
      run_(std::move(run)),
      tooltip_(std::move(tooltip)),
      modes_(new QActionGroup(this)),
      tools_(new QActionGroup(this)) {
  setObjectName(QStringLiteral("toolbar"));
  setIconSize(QSize(16, 16));
  // The dock frame around it moves and sizes it; the bar itself never floats or moves.
  setMovable(false);
  setFloatable(false);
  // Allows no mode to be checked, as when modeCommand is 0. Clicking the pressed button can
  // therefore uncheck it until the next apply().
  modes_->setExclusionPolicy(QActionGroup::ExclusionPolicy::ExclusiveOptional);
  tools_->setExclusionPolicy(QActionGroup::ExclusionPolicy::ExclusiveOptional);
  for (const TOOLBARITEM& item : ToolbarItems()) {
    if (item.separator()) {
      addSeparator();
      continue;
    }
    QAction* action = addAction(ToolbarIcon(item.icon), QString());
    // This name is the key action() searches by, so it must be set before apply() runs.
    action->setObjectName(ResourceName(item.command));
    switch (item.group) {
      case ToolbarGroup::Mode:
        action->setCheckable(true);
        modes_->addAction(action);
        break;
      case ToolbarGroup::Tool:
        action->setCheckable(true);
        tools_->addAction(action);
        break;
      case ToolbarGroup::Toggle:
        action->setCheckable(true);
        break;
      case ToolbarGroup::None:
        break;
    }
    if (QWidget* widget = widgetForAction(action)) widget->setObjectName(ResourceName(item.command));
    const int command = item.command;
    // Qt emits triggered on user activation but not on setChecked, so apply() can press buttons
    // without running their commands.
    connect(action, &QAction::triggered, this, [this, command] {
      if (run_) run_(command);
    });
  }
  // Comes last because it needs the actions in place. It already calls the tooltip callback, which
  // must be usable during construction.
  apply(NoMapToolbarState());
}

void FrameToolbar::apply(const TOOLBARSTATE& state) {
  state_ = state;
  for (const TOOLBARITEM& item : ToolbarItems()) {
    if (item.separator()) continue;
    QAction* a = action(item.command);
    if (!a) continue;
    a->setEnabled(state.isEnabled(item.command));
    if (a->isCheckable()) a->setChecked(state.isPressed(item.command));
    const QString tip = tooltip_ ? QStr(tooltip_(item.command)) : QString();
    a->setToolTip(tip);
    a->setText(tip);
  }
}

// Returns null for a command without a button; apply() skips those.
QAction* FrameToolbar::action(int command) const {
  const QString name = ResourceName(command);
  for (QAction* a : actions())
    if (a->objectName() == name) return a;
  return nullptr;
}

QWidget* FrameToolbar::button(int command) const {
  QAction* a = action(command);
  return a ? widgetForAction(a) : nullptr;
}

}  // namespace tessaly
