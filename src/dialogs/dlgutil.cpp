/*
 * Supplies the editor's dialogs with range checks on text boxes, item lookup by stored data, the
 * testing lists and a number box with step buttons. Text goes from a box through the parsing and
 * bounding functions and back into the same box, so NumberBox holds no separate copy of its value:
 * the text is the value. The free functions keep no state between calls.
 */
#include "dialogs/dlgutil.h"

#include <QBoxLayout>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

#include "dialogs/numbertext.h"
#include "foundation/messages.h"

namespace tessaly {

namespace {

// Pairs the number stored as item data with the string-table number of its label. Row order does
// not matter, because AddSortedComboItem places each entry by its text.
struct ValueLabel {
  int value;
  int string;
};
constexpr ValueLabel kGametypes[] = {{7, 155}, {0, 129}, {2, 130}, {43, 131},
                                     {1, 132}, {3, 133}, {4, 134}, {6, 159}};
constexpr int kDifficultyStrings[] = {150, 151, 152, 153, 154};

// A step button held this long switches to the fast step.
constexpr qint64 kFastStepAfterMs = 2000;

}  // namespace

QString TableText(int number) { return QStr(LoadStringFromTable(number)); }

void CentreWindowInParent(QWidget* window) {
  QWidget* parent = window ? window->parentWidget() : nullptr;
  if (!parent) return;
  const QWidget* owner = parent->window();
  const QRect area(owner->mapToGlobal(QPoint(0, 0)), owner->size());
  const QSize size = window->frameGeometry().size();
  // An owner 800 wide at x 100 and a window 300 wide give 100 + (800 - 300) / 2 = 350. A window
  // larger than its owner gets a negative offset and sticks out on both sides.
  QPoint topLeft(area.x() + (area.width() - size.width()) / 2,
                 area.y() + (area.height() - size.height()) / 2);
  // A child that is not a window is moved in its parent's coordinates, so the screen position has
  // to be mapped back first.
  if (!window->isWindow()) topLeft = parent->mapFromGlobal(topLeft);
  window->move(topLeft);
}

bool BoundEditBox(QLineEdit* box, int32_t min, int32_t max, bool allowEmpty, bool allowRelative) {
  if (!box) return false;
  const std::optional<std::u16string> text =
      BoundIntegerText(U16(box->text()), min, max, allowEmpty, allowRelative);
  if (!text) return false;
  // setText does not emit editingFinished, so a slot on that signal can bound the box without
  // being triggered again.
  box->setText(QStr(*text));
  return true;
}

bool BoundEditBoxFloat(QLineEdit* box, float min, float max, bool allowEmpty, bool allowRelative) {
  if (!box) return false;
  const FLOATBOUND bound = BoundFloatText(U16(box->text()), min, max, allowEmpty, allowRelative);
  // The rewritten text and the returned flag are separate results of the bounding, so the flag
  // does not tell whether the box was written to.
  if (bound.text) box->setText(QStr(*bound.text));
  return bound.problem;
}

float GetDlgItemFloat(const QLineEdit* box, bool* ok) {
  const std::u16string text = box ? U16(box->text()) : std::u16string();
  if (ok) *ok = ParseFloatText(text).has_value();
  return LeadingFloatValue(text);
}

// Stops at the first match. An item without data reads as 0, so a search for 0 also finds entries
// added by AddStringToListBox.
int ListBoxSearchByItemData(QListWidget* list, qint64 data, bool select) {
  if (!list) return -1;
  int found = -1;
  for (int i = 0; i < list->count() && found < 0; ++i)
    if (list->item(i)->data(Qt::UserRole).toLongLong() == data) found = i;
  if (select) list->setCurrentRow(found);
  return found;
}

int ComboBoxSearchByItemData(QComboBox* combo, qint64 data, bool select) {
  if (!combo) return -1;
  int found = -1;
  for (int i = 0; i < combo->count() && found < 0; ++i)
    if (combo->itemData(i).toLongLong() == data) found = i;
  if (select) combo->setCurrentIndex(found);
  return found;
}

void AddStringToListBox(const std::u16string& text, QListWidget* list) {
  if (list) list->addItem(QStr(text));
}

// Relies on the items already being in this order. Because equal texts are passed over too, "a"
// added to "A", "B" goes in at index 1, after "A".
void AddSortedComboItem(QComboBox* combo, const QString& text, qint64 data) {
  int at = 0;
  while (at < combo->count() && QString::compare(combo->itemText(at), text, Qt::CaseInsensitive) <= 0) ++at;
  combo->insertItem(at, text, QVariant::fromValue(data));
}

void PopulateGametypeList(QComboBox* combo) {
  for (const ValueLabel& g : kGametypes) AddSortedComboItem(combo, TableText(g.string), g.value);
}

void PopulateDifficultyList(QComboBox* combo) {
  for (int i = 0; i < 5; ++i)
    combo->addItem(TableText(kDifficultyStrings[i]), QVariant::fromValue<qint64>(i));
}

QDialogButtonBox* AddOkCancel(QDialog* dialog, QBoxLayout* layout, const QString& okText) {
  auto* buttons = new QDialogButtonBox(dialog);
  QPushButton* ok =
      buttons->addButton(okText.isEmpty() ? QStringLiteral("OK") : okText, QDialogButtonBox::AcceptRole);
  QPushButton* cancel = buttons->addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole);
  ok->setObjectName(ResourceName(1));
  cancel->setObjectName(ResourceName(2));
  ok->setDefault(true);
  // accept is virtual, so a dialog that overrides it, as GridDialog does, has its own version run
  // by the OK button.
  QObject::connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
  QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
  layout->addWidget(buttons);
  return buttons;
}

NumberBox::NumberBox(int boxNumber, int spinNumber, int32_t min, int32_t max, QWidget* parent)
    : QWidget(parent),
      edit_(new QLineEdit(this)),
      up_(new QToolButton(this)),
      down_(new QToolButton(this)),
      min_(min),
      max_(max) {
  setObjectName(ResourceName(spinNumber));
  edit_->setObjectName(ResourceName(boxNumber));
  up_->setObjectName(QStringLiteral("up"));
  down_->setObjectName(QStringLiteral("down"));
  up_->setArrowType(Qt::UpArrow);
  down_->setArrowType(Qt::DownArrow);
  auto* buttons = new QVBoxLayout;
  buttons->setContentsMargins(0, 0, 0, 0);
  buttons->setSpacing(0);
  for (QToolButton* b : {up_, down_}) {
    b->setAutoRepeat(true);
    b->setFixedSize(16, 11);
    // A click leaves the focus in the edit, so it does not end the editing there; stepBy can
    // therefore meet text that has not been bounded yet.
    b->setFocusPolicy(Qt::NoFocus);
    buttons->addWidget(b);
    connect(b, &QToolButton::pressed, this, [this] { held_.start(); });
  }
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(1);
  row->addWidget(edit_, 1);
  row->addLayout(buttons);
  connect(up_, &QToolButton::clicked, this, [this] { stepBy(+1); });
  connect(down_, &QToolButton::clicked, this, [this] { stepBy(-1); });
  connect(edit_, &QLineEdit::editingFinished, this, [this] { bound(); });
}

void NumberBox::setSteps(int32_t step, int32_t fastStep) {
  step_ = step;
  fastStep_ = fastStep;
}

void NumberBox::setValue(int32_t value) { edit_->setText(QString::number(std::clamp(value, min_, max_))); }

// Reading the value can rewrite the box. The clamp is still needed after bounding, since the box's
// rules may let empty or relative text stay, and the result must lie within the limits even then.
int32_t NumberBox::value() {
  bound();
  return static_cast<int32_t>(std::clamp<long long>(LeadingInteger(U16(edit_->text())), min_, max_));
}

bool NumberBox::bound() { return BoundEditBox(edit_, min_, max_, allowEmpty_, allowRelative_); }

void NumberBox::stepBy(int direction) {
  const int32_t step = held_.isValid() && held_.elapsed() >= kFastStepAfterMs ? fastStep_ : step_;
  const long long current = LeadingInteger(U16(edit_->text()));
  // The sum is made in 64 bits and clamped before narrowing, so a step at the edge of the 32-bit
  // range cannot overflow. With a maximum of 32767, a step of 1 up from 32767 gives 32768 and is
  // cut back to 32767.
  setValue(static_cast<int32_t>(
      std::clamp<long long>(current + static_cast<long long>(direction) * step, min_, max_)));
}

}  // namespace tessaly
