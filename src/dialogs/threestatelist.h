// The three-state check list: a list whose items each carry a clear, grey (mixed) or
// ticked box, as the property pages use for flags that differ across a selection. A click
// on an item's box, or Space on the current item, toggles it: a clear box becomes ticked,
// a ticked or grey box becomes clear (grey never becomes ticked, which is what Qt's own
// check boxes would do).
#pragma once

#include <QListView>
#include <QStandardItemModel>
#include <QStyledItemDelegate>

namespace tessaly {

// The state numbers the dialogs store and compare.
enum : int { LV3_CLEAR = 1, LV3_GREY = 2, LV3_TICKED = 3 };

// The toggle rule.
constexpr int NextThreeState(int state) { return state == LV3_CLEAR ? LV3_TICKED : LV3_CLEAR; }

class ThreeStateList : public QListView {
  Q_OBJECT
 public:
  explicit ThreeStateList(QWidget* parent = nullptr);

  // Appends an item; its index.
  int addItem(const QString& text, int state, qint64 data = 0);
  int count() const;
  void setItemState(int item, int state);
  int itemState(int item) const;  // 0 for an item that does not exist
  qint64 itemData(int item) const;
  void toggleItem(int item);
  // Where the item's box is drawn, in viewport coordinates (empty for no such item).
  QRect checkRect(int item) const;

 signals:
  void itemToggled(int item, int state);

 private:
  class Model;
  class Delegate;
  Model* model_;
  Delegate* delegate_;
};

// The list's operations under the names the dialogs use. (There is nothing to prepare:
// the boxes are the style's own check boxes in their three states.)
void ListView3StateSetItemState(ThreeStateList* list, int item, int state);
int ListView3StateGetItemState(const ThreeStateList* list, int item);
void ListView3StateToggleItem(ThreeStateList* list, int item);

}  // namespace tessaly
