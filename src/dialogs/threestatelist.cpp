/*
 * Implements a check list with three states on top of Qt's list view and item model. Clicks, the
 * Space key and toggleItem() all go through the model's setData, which picks the next state and
 * emits itemToggled. States set by code take a separate path that stores them exactly and emits no
 * itemToggled. Callers see the LV3 numbers, while the model holds Qt's check states.
 */
#include "dialogs/threestatelist.h"

#include <QApplication>

namespace tessaly {

namespace {

// Any number other than ticked or grey counts as clear.
Qt::CheckState ToCheckState(int state) {
  switch (state) {
    case LV3_TICKED:
      return Qt::Checked;
    case LV3_GREY:
      return Qt::PartiallyChecked;
    default:
      return Qt::Unchecked;
  }
}

// An invalid value converts to 0, which is Qt::Unchecked, so an item without a check state reads
// as clear.
int FromCheckState(const QVariant& value) {
  switch (value.toInt()) {
    case Qt::Checked:
      return LV3_TICKED;
    case Qt::PartiallyChecked:
      return LV3_GREY;
    default:
      return LV3_CLEAR;
  }
}

}  // namespace

// Every change of a box that the view makes (a click, Space) arrives here as a request to
// set the check state; the request's own value (Qt's rule) is replaced by ours.
class ThreeStateList::Model : public QStandardItemModel {
 public:
  explicit Model(ThreeStateList* list) : QStandardItemModel(list), list_(list) {}

  // Ignores the requested value for check states and derives the next one from the stored state:
  // grey (2) gives clear (1), clear gives ticked (3). Other roles, and calls made while direct_ is
  // set, pass straight through. The signal follows the store, so a receiver that asks the list
  // gets the new state.
  bool setData(const QModelIndex& index, const QVariant& value, int role) override {
    if (role != Qt::CheckStateRole || direct_) return QStandardItemModel::setData(index, value, role);
    const int next = NextThreeState(FromCheckState(index.data(Qt::CheckStateRole)));
    if (!QStandardItemModel::setData(index, ToCheckState(next), role)) return false;
    emit list_->itemToggled(index.row(), next);
    return true;
  }

  // Sets a state as it is, without the toggle rule.
  void setState(int row, int state) {
    direct_ = true;
    QStandardItemModel::setData(index(row, 0), ToCheckState(state), Qt::CheckStateRole);
    direct_ = false;
  }

 private:
  ThreeStateList* list_;
  bool direct_ = false;
};

class ThreeStateList::Delegate : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;

  // Asks the style for the box's place with the option completed from the item, since text and
  // check state affect the layout.
  QRect checkRect(const QStyleOptionViewItem& option, const QModelIndex& index, const QWidget* widget) const {
    QStyleOptionViewItem o(option);
    initStyleOption(&o, index);
    const QStyle* style = widget ? widget->style() : QApplication::style();
    return style->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &o, widget);
  }
};

ThreeStateList::ThreeStateList(QWidget* parent)
    : QListView(parent), model_(new Model(this)), delegate_(new Delegate(this)) {
  setModel(model_);
  setItemDelegate(delegate_);
  setSelectionMode(QAbstractItemView::SingleSelection);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  setUniformItemSizes(true);
}

// The state is set after the append because setState() addresses the item by its row in the model.
int ThreeStateList::addItem(const QString& text, int state, qint64 data) {
  auto* item = new QStandardItem(text);
  item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
  item->setData(QVariant::fromValue(data), Qt::UserRole);
  model_->appendRow(item);
  const int row = model_->rowCount() - 1;
  model_->setState(row, state);
  return row;
}

int ThreeStateList::count() const { return model_->rowCount(); }

void ThreeStateList::setItemState(int item, int state) {
  if (item >= 0 && item < count()) model_->setState(item, state);
}

// The 0 for a missing item is none of the LV3 states, which run from 1 to 3.
int ThreeStateList::itemState(int item) const {
  if (item < 0 || item >= count()) return 0;
  return FromCheckState(model_->index(item, 0).data(Qt::CheckStateRole));
}

// A missing item gives 0, which is also the default data, so the two cannot be told apart by the
// result.
qint64 ThreeStateList::itemData(int item) const {
  if (item < 0 || item >= count()) return 0;
  return model_->index(item, 0).data(Qt::UserRole).toLongLong();
}

// Acts like a click, including the itemToggled signal. The empty value is enough because the model
// ignores it.
void ThreeStateList::toggleItem(int item) {
  if (item < 0 || item >= count()) return;
  model_->setData(model_->index(item, 0), QVariant(), Qt::CheckStateRole);
}

QRect ThreeStateList::checkRect(int item) const {
  if (item < 0 || item >= count()) return {};
  const QModelIndex index = model_->index(item, 0);
  QStyleOptionViewItem option;
  initViewItemOption(&option);
  option.rect = visualRect(index);
  return delegate_->checkRect(option, index, this);
}

// These wrappers accept a null list: setting and toggling then do nothing, and the state reads as
// 0.
void ListView3StateSetItemState(ThreeStateList* list, int item, int state) {
  if (list) list->setItemState(item, state);
}

int ListView3StateGetItemState(const ThreeStateList* list, int item) {
  return list ? list->itemState(item) : 0;
}

void ListView3StateToggleItem(ThreeStateList* list, int item) {
  if (list) list->toggleItem(item);
}

}  // namespace tessaly
