/*
 * Lets the user edit a grid record in a modal dialog that works on its own copy. The constructor
 * fills the controls from the record, accept reads them back into the copy, and ShowGridDlg hands
 * the copy to the caller only after OK. Spacings use editable combos and offsets use number boxes,
 * and both kinds are bounded again on confirming.
 */
#include "dialogs/griddlg.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QVBoxLayout>

#include "dialogs/dlgutil.h"
#include "dialogs/numbertext.h"

namespace tessaly {

namespace {

// The upper limit is too big for int16_t but fits the record's uint16_t, so the cast in
// BoundedSpacing loses nothing. The lower limit keeps a zero spacing out of the record.
constexpr int32_t kMinSpacing = 1, kMaxSpacing = 32768;

QComboBox* SpacingCombo(int number, uint16_t value, QWidget* parent) {
  auto* combo = new QComboBox(parent);
  combo->setObjectName(ResourceName(number));
  combo->setEditable(true);
  combo->setInsertPolicy(QComboBox::NoInsert);
  for (int size : {4, 8, 16, 32, 64, 128, 256}) combo->addItem(QString::number(size));
  // Set after the items are added, because the first item put into an empty combo becomes current
  // and would leave "4" in the edit. A value outside the list, such as 24, is shown as it is.
  combo->setEditText(QString::number(value));
  QObject::connect(combo->lineEdit(), &QLineEdit::editingFinished, combo,
                   [combo] { BoundEditBox(combo->lineEdit(), kMinSpacing, kMaxSpacing, false, false); });
  return combo;
}

// Reads the edit's text, not the selected item, so typed sizes count. The clamp guarantees the
// range before the cast: 40000 becomes 32768.
uint16_t BoundedSpacing(QComboBox* combo) {
  BoundEditBox(combo->lineEdit(), kMinSpacing, kMaxSpacing, false, false);
  return static_cast<uint16_t>(
      std::clamp<long long>(LeadingInteger(U16(combo->currentText())), kMinSpacing, kMaxSpacing));
}

}  // namespace

GridDialog::GridDialog(QWidget* owner, const GRIDDLGDATA& grid) : QDialog(owner), grid_(grid) {
  setObjectName(ResourceName(140));
  setWindowTitle(QStringLiteral("Grid Setup"));

  show_ = new QCheckBox(QStringLiteral("Show &grid"), this);
  show64_ = new QCheckBox(QStringLiteral("Show &64-unit grid"), this);
  axes_ = new QCheckBox(QStringLiteral("Show &axes"), this);
  show_->setObjectName(ResourceName(IDC_GRID_SHOW));
  show64_->setObjectName(ResourceName(IDC_GRID_SHOW64));
  axes_->setObjectName(ResourceName(IDC_GRID_AXES));
  show_->setChecked(grid.showGrid != 0);
  show64_->setChecked(grid.show64 != 0);
  axes_->setChecked(grid.showAxes != 0);

  width_ = SpacingCombo(IDC_GRID_WIDTH, grid.width, this);
  height_ = SpacingCombo(IDC_GRID_HEIGHT, grid.height, this);
  // These limits are those of int16_t, which is what makes the narrowing casts in accept lossless.
  xOffset_ = new NumberBox(IDC_GRID_XOFFSET, IDC_GRID_XOFFSETSPIN, -32768, 32767, this);
  yOffset_ = new NumberBox(IDC_GRID_YOFFSET, IDC_GRID_YOFFSETSPIN, -32768, 32767, this);
  for (NumberBox* box : {xOffset_, yOffset_}) box->setSteps(1, 8);
  xOffset_->setValue(grid.xOffset);
  yOffset_->setValue(grid.yOffset);

  auto* display = new QGroupBox(QStringLiteral("Display"), this);
  auto* displayLayout = new QVBoxLayout(display);
  for (QCheckBox* box : {show_, show64_, axes_}) displayLayout->addWidget(box);

  auto* spacing = new QGroupBox(QStringLiteral("Grid"), this);
  auto* form = new QFormLayout(spacing);
  // The buddy is passed separately because a NumberBox is a plain container that takes no focus
  // itself; the label's shortcut key has to lead to the line edit inside it.
  auto addRow = [&](const QString& label, QWidget* field, QWidget* buddy) {
    auto* text = new QLabel(label, spacing);
    text->setBuddy(buddy);
    form->addRow(text, field);
  };
  addRow(QStringLiteral("Grid &width:"), width_, width_);
  addRow(QStringLiteral("Grid &height:"), height_, height_);
  addRow(QStringLiteral("&X offset:"), xOffset_, xOffset_->edit());
  addRow(QStringLiteral("&Y offset:"), yOffset_, yOffset_->edit());

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(display);
  layout->addWidget(spacing);
  AddOkCancel(this, layout);
  adjustSize();
  // Centring uses the current size, so it must come after adjustSize has fitted the dialog to its
  // finished layout.
  CentreWindowInParent(this);
}

void GridDialog::accept() {
  // The boxes are bounded here too: Enter can confirm the dialog while a box still holds
  // what was typed into it.
  grid_.showGrid = show_->isChecked() ? 1 : 0;
  grid_.show64 = show64_->isChecked() ? 1 : 0;
  grid_.showAxes = axes_->isChecked() ? 1 : 0;
  grid_.width = BoundedSpacing(width_);
  grid_.height = BoundedSpacing(height_);
  grid_.xOffset = static_cast<int16_t>(xOffset_->value());
  grid_.yOffset = static_cast<int16_t>(yOffset_->value());
  // Called last, so that the copy is complete before the dialog closes and reports its result.
  QDialog::accept();
}

int ShowGridDlg(QWidget* owner, GRIDDLGDATA& grid) {
  GridDialog dialog(owner, grid);
  if (dialog.exec() != QDialog::Accepted) return 0;
  grid = dialog.grid();
  return 1;
}

}  // namespace tessaly
