/*
 * Runs two modal dialogs: one picks a map of a wad and the configuration to edit it with, the
 * other collects name, target and configuration for a new map. Both fill a combo from the loaded
 * configurations together with a vector, and the combo's item data is an index into that vector. A
 * choice is checked and stored only in accept(), and the functions that open the dialogs hand it
 * to the caller after OK alone. List entries, preview scaling and name checks come from
 * mapchoice.h.
 */
#include "dialogs/mapselect.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QVBoxLayout>

#include "config/mapconfig.h"
#include "dialogs/dlgutil.h"
#include "document/openwads.h"
#include "foundation/host.h"
#include "foundation/messages.h"
#include "foundation/text.h"
#include "wad/map.h"

namespace tessaly {

namespace {

// Item data of the map list: 0 for a map, 1 for "[New Map]".
constexpr int kMapItem = 0, kNewMapItem = 1;

// Fills the combo with the loaded game configurations; `configs` holds them by index.
void FillConfigCombo(QComboBox* combo, std::vector<CONFIG*>& configs) {
  for (auto& [game, config] : AddMapConfigsToList()) {
    // The size before push_back is the index this configuration is about to get, so the first item
    // carries 0. Swapping the two statements would make every item point one too far.
    combo->addItem(QStr(game), QVariant::fromValue<qint64>(static_cast<qint64>(configs.size())));
    configs.push_back(config);
  }
}

// Finds the configuration through the item data, not the row. The result is null when the combo
// has no current item (index -1, as when it is empty) or the data lies outside the vector; both
// accept() methods then keep their dialog open.
CONFIG* ComboConfig(const QComboBox* combo, const std::vector<CONFIG*>& configs) {
  const int index = combo->currentIndex();
  if (index < 0) return nullptr;
  const qint64 at = combo->itemData(index).toLongLong();
  return at >= 0 && at < static_cast<qint64>(configs.size()) ? configs[at] : nullptr;
}

}  // namespace

// Draws in 32-bit colour and reduces to one bit at the end. Without antialiasing the pixels are
// pure black or white, so the threshold has no greys to decide. An empty list gives a plain black
// picture.
QImage DrawMapPreview(const std::vector<PREVIEWLINE>& lines, int width, int height) {
  QImage canvas(width, height, QImage::Format_RGB32);
  canvas.fill(Qt::black);
  {
    // The inner block ends the painter before the canvas is converted.
    QPainter painter(&canvas);
    painter.setRenderHint(QPainter::Antialiasing, false);
    // A pen of width 0 is cosmetic in Qt: lines are one pixel wide whatever the transformation.
    painter.setPen(QPen(Qt::white, 0));
    for (const PREVIEWLINE& l : lines) painter.drawLine(QLineF(l.x1, l.y1, l.x2, l.y2));
  }
  return canvas.convertToFormat(QImage::Format_Mono, Qt::ThresholdDither);
}

// Fills the widgets first, then connects the signals and selects the first row, so that this
// selection already draws a preview. The widgets belong to the dialog through Qt's parent
// ownership; the configurations are only pointed to.
MapSelectDialog::MapSelectDialog(QWidget* owner, OPENWADS& wads, int32_t wadId)
    : QDialog(owner), wads_(wads), wadId_(wadId) {
  setObjectName(ResourceName(116));
  setWindowTitle(QStr(FormatMessage(u"%s - %s", {LoadStringFromTable(37), GetWadTitle(wads, wadId)})));

  configCombo_ = new QComboBox(this);
  configCombo_->setObjectName(ResourceName(IDC_MAPSEL_CONFIG));
  FillConfigCombo(configCombo_, configs_);
  // The returned index fits the combo because its rows were added in the order of configs_. With
  // no configuration it is -1, which leaves nothing selected.
  configCombo_->setCurrentIndex(PreselectedMapConfig(configs_, GetWadOptions(wads, wadId)));

  maps_ = new QListWidget(this);
  maps_->setObjectName(ResourceName(IDC_MAPSEL_LIST));
  const std::vector<std::u16string> entries = MapSelectionEntries(wads, wadId);
  for (size_t i = 0; i < entries.size(); ++i) {
    auto* item = new QListWidgetItem(QStr(entries[i]), maps_);
    // Only the last entry is "[New Map]": of three entries, i = 2 gives 2 + 1 == 3 and gets
    // kNewMapItem. Later code tests this mark and never compares the displayed text.
    item->setData(Qt::UserRole,
                  QVariant::fromValue<qint64>(i + 1 == entries.size() ? kNewMapItem : kMapItem));
  }

  // This widget is never shown; it only holds the size that the label and showPreview() use.
  previewSize_ = new QWidget(this);
  previewSize_->setObjectName(ResourceName(IDC_MAPSEL_PREVIEWSIZE));
  previewSize_->setFixedSize(kMapPreviewWidth, kMapPreviewHeight);
  previewSize_->hide();
  preview_ = new QLabel(this);
  preview_->setObjectName(ResourceName(IDC_MAPSEL_PREVIEW));
  preview_->setFixedSize(previewSize_->size());
  preview_->setFrameShape(QFrame::Box);
  preview_->setPixmap(QPixmap::fromImage(DrawMapPreview({}, kMapPreviewWidth, kMapPreviewHeight)));

  auto* configLabel = new QLabel(QStringLiteral("&Game configuration:"), this);
  configLabel->setBuddy(configCombo_);
  auto* mapsLabel = new QLabel(QStringLiteral("&Map:"), this);
  mapsLabel->setBuddy(maps_);

  auto* left = new QVBoxLayout;
  left->addWidget(mapsLabel);
  left->addWidget(maps_, 1);
  auto* right = new QVBoxLayout;
  right->addWidget(configLabel);
  right->addWidget(configCombo_);
  right->addWidget(preview_);
  right->addStretch(1);
  auto* row = new QHBoxLayout;
  row->addLayout(left, 1);
  row->addLayout(right);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(row, 1);
  QDialogButtonBox* buttons = AddOkCancel(this, layout);
  ok_ = buttons->findChild<QPushButton*>(ResourceName(1));
  ok_->setEnabled(false);

  // Connected before setCurrentRow(0) below; otherwise the first map would have no preview until
  // the row changed.
  connect(maps_, &QListWidget::currentRowChanged, this, [this] { showPreview(); });
  // A double click does not pass through the OK button, so it works even when that is disabled.
  // accept() therefore checks the item and the configuration itself.
  connect(maps_, &QListWidget::itemDoubleClicked, this, [this] { accept(); });
  maps_->setCurrentRow(0);
  ok_->setEnabled(configCombo_->count() > 0);
  resize(sizeHint());
  CentreWindowInParent(this);
}

// Loads the current map afresh on each row change, into a structure kept only for this block.
// PreviewLines returns plain coordinates, so nothing refers to the map afterwards. For "[New
// Map]", no current item or a failed load, the lines stay empty and the picture turns black.
void MapSelectDialog::showPreview() {
  std::vector<PREVIEWLINE> lines;
  QListWidgetItem* item = maps_->currentItem();
  if (item && item->data(Qt::UserRole).toLongLong() == kMapItem) {
    MapPtr map = AllocateMapStructure();
    if (MapLoad(wads_, map.get(), wadId_, U16ToAnsi(U16(item->text())), MLF_PREVIEW) == MAPLOAD_OK)
      lines = PreviewLines(*map, previewSize_->width(), previewSize_->height());
  }
  preview_->setPixmap(
      QPixmap::fromImage(DrawMapPreview(lines, previewSize_->width(), previewSize_->height())));
}

// Writes selection_ only once both an item and a configuration are known; otherwise the dialog
// stays open.
void MapSelectDialog::accept() {
  QListWidgetItem* item = maps_->currentItem();
  CONFIG* config = ComboConfig(configCombo_, configs_);
  if (!item || !config) return;
  selection_.gameConfig = config;
  // An empty name is how the caller recognises "[New Map]". A map's name is cut to 8 characters
  // and taken through the ANSI form and back.
  selection_.lumpName = item->data(Qt::UserRole).toLongLong() == kNewMapItem
                            ? std::u16string()
                            : AnsiToU16(U16ToAnsi(U16(item->text()).substr(0, 8)));
  QDialog::accept();
}

std::optional<MAPSELECTION> SelectMap(QWidget* owner, OPENWADS& wads, int32_t wadId) {
  MapSelectDialog dialog(owner, wads, wadId);
  if (dialog.exec() != QDialog::Accepted) return std::nullopt;
  return dialog.selection();
}

// Works on its own copy of the request, so the caller's data stays as it was on Cancel.
NewMapDialog::NewMapDialog(QWidget* owner, OPENWADS& wads, const NEWMAPDLGDATA& request)
    : QDialog(owner), wads_(wads), request_(request) {
  setObjectName(ResourceName(167));
  setWindowTitle(QStringLiteral("New Map"));

  configCombo_ = new QComboBox(this);
  configCombo_->setObjectName(ResourceName(IDC_NEWMAP_CONFIG));
  FillConfigCombo(configCombo_, configs_);
  // If no pointer matches, the combo stays on its first item, which Qt selects when it is added to
  // an empty combo.
  for (size_t i = 0; i < configs_.size(); ++i)
    if (configs_[i] == request.gameConfig) configCombo_->setCurrentIndex(static_cast<int>(i));

  lumpName_ = new QLineEdit(this);
  lumpName_->setObjectName(ResourceName(IDC_NEWMAP_LUMPNAME));
  // Set before the text, so a longer proposed name is cut to 8 characters too.
  lumpName_->setMaxLength(8);
  lumpName_->setText(QStr(request.lumpName));

  newWad_ = new QRadioButton(QStringLiteral("&Create map in new wad"), this);
  newWad_->setObjectName(ResourceName(IDC_NEWMAP_NEWWAD));
  openWad_ = new QRadioButton(QStringLiteral("&Add map to wad already open:"), this);
  openWad_->setObjectName(ResourceName(IDC_NEWMAP_OPENWAD));
  wadList_ = new QListWidget(this);
  wadList_->setObjectName(ResourceName(IDC_NEWMAP_WADLIST));
  const QIcon wadIcon = style()->standardIcon(QStyle::SP_FileIcon);
  for (int32_t id : NewMapTargetWads(wads)) {
    auto* item = new QListWidgetItem(wadIcon, QStr(GetWadTitle(wads, id)), wadList_);
    item->setData(Qt::UserRole, QVariant::fromValue<qint64>(id));
  }
  // With no wad to offer, only the new-wad choice can be taken.
  openWad_->setEnabled(wadList_->count() > 0);
  newWad_->setChecked(true);

  auto* form = new QFormLayout;
  auto addRow = [&](const QString& label, QWidget* field) {
    auto* text = new QLabel(label, this);
    text->setBuddy(field);
    form->addRow(text, field);
  };
  addRow(QStringLiteral("&Game configuration:"), configCombo_);
  addRow(QStringLiteral("&Map lumpname:"), lumpName_);
  auto* target = new QGroupBox(QStringLiteral("Wad"), this);
  auto* targetLayout = new QVBoxLayout(target);
  targetLayout->addWidget(newWad_);
  targetLayout->addWidget(openWad_);
  targetLayout->addWidget(wadList_);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(form);
  layout->addWidget(target, 1);
  QDialogButtonBox* buttons = AddOkCancel(this, layout);
  ok_ = buttons->findChild<QPushButton*>(ResourceName(1));

  // Switching the target toggles both buttons and so calls updateStates() twice; it only derives
  // states from the widgets, so the repeat changes nothing.
  connect(newWad_, &QRadioButton::toggled, this, [this] { updateStates(); });
  connect(openWad_, &QRadioButton::toggled, this, [this] { updateStates(); });
  connect(wadList_, &QListWidget::itemSelectionChanged, this, [this] { updateStates(); });
  // The first radio button was checked before the connections existed, so the initial states need
  // this call.
  updateStates();
  adjustSize();
  CentreWindowInParent(this);
}

// OK needs a configuration in either case, and a selected wad as well when the map goes into an
// open one.
void NewMapDialog::updateStates() {
  const bool intoOpenWad = openWad_->isChecked();
  wadList_->setEnabled(intoOpenWad);
  ok_->setEnabled(configCombo_->count() > 0 && (!intoOpenWad || !wadList_->selectedItems().isEmpty()));
}

// Checks everything before touching request_, so a refused name leaves it unchanged. The target
// stays -1 for a new wad.
void NewMapDialog::accept() {
  CONFIG* config = ComboConfig(configCombo_, configs_);
  if (!config) return;
  int32_t target = -1;
  if (openWad_->isChecked()) {
    const QList<QListWidgetItem*> selected = wadList_->selectedItems();
    if (selected.isEmpty()) return;
    target = static_cast<int32_t>(selected.front()->data(Qt::UserRole).toLongLong());
  }
  const std::u16string name = U16(lumpName_->text());
  // The result doubles as the message's string number: a name the open target wad already holds
  // gives 172, which is shown as it is.
  if (const int message = CheckNewMapName(wads_, target, name); message != 0) {
    MessageBoxFromStringTable(message, MB_ICONERROR);
    return;  // the dialog stays open for another name
  }
  request_.gameConfig = config;
  request_.wad = target;
  request_.lumpName = AnsiToU16(U16ToAnsi(std::u16string_view(name).substr(0, 8)));
  QDialog::accept();
}

// The caller's request is overwritten only after OK, while the dialog still exists.
int ShowNewMapDialogue(QWidget* owner, OPENWADS& wads, NEWMAPDLGDATA& request) {
  NewMapDialog dialog(owner, wads, request);
  if (dialog.exec() != QDialog::Accepted) return 0;
  request = dialog.request();
  return 1;
}

}  // namespace tessaly
