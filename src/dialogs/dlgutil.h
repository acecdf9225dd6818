// What every dialog of the editor uses: centring over the owner, the bounded number boxes
// (a line edit with two small step buttons, which unlike a spin box takes relative entries
// such as "++16"), float boxes, searching lists and combos by item data, and the game-type
// and difficulty lists of the testing options.
//
// Dialogs are built in code. Each control's objectName is its resource number, and a
// dialog's own objectName is its dialog number, so a test or a helper finds any of them.
#pragma once

#include <QComboBox>
#include <QDialog>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QListWidget>
#include <QToolButton>
#include <QWidget>
#include <cstdint>
#include <string>
#include <string_view>

class QDialogButtonBox;
class QBoxLayout;

namespace tessaly {

inline QString QStr(std::u16string_view text) {
  return QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size()));
}
inline std::u16string U16(const QString& text) { return text.toStdU16String(); }
// The string-table text as a QString.
QString TableText(int number);
// The objectName of a control or dialog with that resource number.
inline QString ResourceName(int number) { return QString::number(number); }

// Centres the window over its parent window: (parent size - own size) / 2, without
// changing its size or stacking.
void CentreWindowInParent(QWidget* window);

// Bounds an integer box (see BoundIntegerText): true when its text was rewritten.
bool BoundEditBox(QLineEdit* box, int32_t min, int32_t max, bool allowEmpty, bool allowRelative);
// Bounds a float box (see BoundFloatText): true when the text was not a clean number or
// its value had to change; the text is rewritten in its shortest exact form.
bool BoundEditBoxFloat(QLineEdit* box, float min, float max, bool allowEmpty, bool allowRelative);
// The box's value as a float (0 for a text that is not a number); `ok`, when given, tells
// whether the whole text was a finite number.
float GetDlgItemFloat(const QLineEdit* box, bool* ok = nullptr);

// Item data is stored under Qt::UserRole. The index of the first item whose data equals
// `data`, or -1; with `select` that index also becomes the current one (-1 clears it).
int ListBoxSearchByItemData(QListWidget* list, qint64 data, bool select);
int ComboBoxSearchByItemData(QComboBox* combo, qint64 data, bool select);
void AddStringToListBox(const std::u16string& text, QListWidget* list);
// Adds an item in alphabetical place (the testing lists sort their items).
void AddSortedComboItem(QComboBox* combo, const QString& text, qint64 data);

// The testing modes (item data their value), added in alphabetical order.
void PopulateGametypeList(QComboBox* combo);
// The five difficulties, 0 "Easy" to 4 "Ultimate", in that order.
void PopulateDifficultyList(QComboBox* combo);

// OK and Cancel buttons (objectNames "1" and "2") added to the layout and wired to the
// dialog's accept and reject; OK is the default button.
QDialogButtonBox* AddOkCancel(QDialog* dialog, QBoxLayout* layout, const QString& okText = {});

// A bounded number box: the line edit (objectName the box's number) and two small step
// buttons ("up", "down") in a widget named by the spin's number. The text is bounded when
// editing finishes; stepping changes the value by `step`, by `fastStep` once a button has
// been held for two seconds.
class NumberBox : public QWidget {
  Q_OBJECT
 public:
  NumberBox(int boxNumber, int spinNumber, int32_t min, int32_t max, QWidget* parent = nullptr);
  QLineEdit* edit() const { return edit_; }
  void setSteps(int32_t step, int32_t fastStep);
  void setAllowEmpty(bool allow) { allowEmpty_ = allow; }
  void setAllowRelative(bool allow) { allowRelative_ = allow; }
  void setValue(int32_t value);
  // The bounded value (the box is bounded first).
  int32_t value();
  bool bound();  // BoundEditBox with the box's own rules

 private:
  void stepBy(int direction);

  QLineEdit* edit_;
  QToolButton* up_;
  QToolButton* down_;
  int32_t min_, max_;
  int32_t step_ = 1, fastStep_ = 1;
  bool allowEmpty_ = false, allowRelative_ = false;
  QElapsedTimer held_;
};

}  // namespace tessaly
