/*
 * Shows the options for a test run and writes them back to the same configuration object. The
 * constructor reads each option into a widget, and accept() reads the widgets and stores them, so
 * the two must agree on keys and on what each number means. The configuration is not copied: it is
 * changed in place, and only when the dialog is confirmed.
 */
#include "dialogs/testdlg.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QVBoxLayout>

#include "dialogs/dlgutil.h"

namespace tessaly {

namespace {

// Returns the widget with its own type, so creating, naming and assigning a member fit in one
// statement.
template <typename W>
W* Named(W* widget, int number) {
  widget->setObjectName(ResourceName(number));
  return widget;
}

}  // namespace

// Creates all widgets, loads the options into them, and only then builds the layout. The options
// object must outlive the dialog, which keeps just the pointer.
TestDialog::TestDialog(QWidget* owner, CONFIG* testOptions) : QDialog(owner), options_(testOptions) {
  setObjectName(ResourceName(145));
  setWindowTitle(QStringLiteral("Test Map"));

  gametype_ = Named(new QComboBox(this), IDC_TEST_GAMETYPE);
  difficulty_ = Named(new QComboBox(this), IDC_TEST_DIFFICULTY);
  skin_ = Named(new QComboBox(this), IDC_TEST_SKIN);
  PopulateGametypeList(gametype_);
  PopulateDifficultyList(difficulty_);
  skin_->setEditable(true);
  // Text typed into the box is used as it stands but not added to the list.
  skin_->setInsertPolicy(QComboBox::NoInsert);
  for (int number : {147, 148, 149}) skin_->addItem(TableText(number));

  software_ = Named(new QRadioButton(QStringLiteral("&Software"), this), IDC_TEST_SOFTWARE);
  opengl_ = Named(new QRadioButton(QStringLiteral("&OpenGL"), this), IDC_TEST_OPENGL);
  windowed_ = Named(new QCheckBox(QStringLiteral("&Windowed"), this), IDC_TEST_WINDOWED);
  sfx_ = Named(new QCheckBox(QStringLiteral("Sound &effects"), this), IDC_TEST_SFX);
  music_ = Named(new QCheckBox(QStringLiteral("&Music:"), this), IDC_TEST_MUSIC);
  ogg_ = Named(new QRadioButton(QStringLiteral("O&GG/MP3"), this), IDC_TEST_OGG);
  midi_ = Named(new QRadioButton(QStringLiteral("M&IDI"), this), IDC_TEST_MIDI);
  params_ = Named(new QLineEdit(this), IDC_TEST_PARAMS);
  // Each pair of radio buttons is its own group.
  auto* renderers = new QButtonGroup(this);
  // At this point all four radio buttons have the dialog as parent, and Qt would treat them as one
  // exclusive set: checking a music type below would clear the renderer just chosen.
  renderers->addButton(software_);
  renderers->addButton(opengl_);
  auto* musicTypes = new QButtonGroup(this);
  musicTypes->addButton(ogg_);
  musicTypes->addButton(midi_);

  (ConfigGetInteger(options_, u"renderer") != 0 ? opengl_ : software_)->setChecked(true);
  // Any number but 0 counts as on. accept() writes 0 or 1, so a stored 5 ticks the box and becomes
  // 1 after "Test".
  windowed_->setChecked(ConfigGetInteger(options_, u"windowed") != 0);
  sfx_->setChecked(ConfigGetInteger(options_, u"sfx") != 0);
  music_->setChecked(ConfigGetInteger(options_, u"music") != 0);
  (ConfigGetInteger(options_, u"musictype") != 0 ? midi_ : ogg_)->setChecked(true);
  params_->setText(QStr(ConfigGetStringValue(options_, u"params")));
  const std::u16string skin = ConfigGetStringValue(options_, u"skin");
  // An empty skin shows the first list entry, and confirming then stores that text in place of the
  // empty one.
  skin_->setEditText(skin.empty() ? skin_->itemText(0) : QStr(skin));
  ComboBoxSearchByItemData(gametype_, ConfigGetInteger(options_, u"gametype"), true);
  ComboBoxSearchByItemData(difficulty_, ConfigGetInteger(options_, u"difficulty"), true);

  // Disabling the two buttons keeps their checked state, so the music type is still stored while
  // music is off.
  auto enableMusicTypes = [this] {
    ogg_->setEnabled(music_->isChecked());
    midi_->setEnabled(music_->isChecked());
  };
  // The music box got its state before the connection below was made, so the first run must be
  // explicit.
  enableMusicTypes();
  connect(music_, &QCheckBox::toggled, this, enableMusicTypes);

  auto* game = new QFormLayout;
  auto addRow = [&](const QString& label, QWidget* field) {
    auto* text = new QLabel(label, this);
    text->setBuddy(field);
    game->addRow(text, field);
  };
  addRow(QStringLiteral("Game&type:"), gametype_);
  addRow(QStringLiteral("&Difficulty:"), difficulty_);
  addRow(QStringLiteral("S&kin:"), skin_);

  auto* renderer = new QGroupBox(QStringLiteral("Renderer"), this);
  auto* rendererLayout = new QHBoxLayout(renderer);
  rendererLayout->addWidget(software_);
  rendererLayout->addWidget(opengl_);

  auto* sound = new QGroupBox(QStringLiteral("Sound"), this);
  auto* soundLayout = new QVBoxLayout(sound);
  soundLayout->addWidget(sfx_);
  auto* musicRow = new QHBoxLayout;
  musicRow->addWidget(music_);
  musicRow->addWidget(ogg_);
  musicRow->addWidget(midi_);
  soundLayout->addLayout(musicRow);

  auto* paramsLabel = new QLabel(QStringLiteral("&Additional Parameters"), this);
  paramsLabel->setBuddy(params_);

  auto* layout = new QVBoxLayout(this);
  layout->addLayout(game);
  layout->addWidget(renderer);
  layout->addWidget(windowed_);
  layout->addWidget(sound);
  layout->addWidget(paramsLabel);
  layout->addWidget(params_);
  AddOkCancel(this, layout, QStringLiteral("Test"));
  adjustSize();
  CentreWindowInParent(this);
}

// Stores the options, then closes. The two combos are written only when they have a current item;
// without one the old number stays in the configuration. Their numbers come from the item data,
// not the row.
void TestDialog::accept() {
  if (gametype_->currentIndex() >= 0)
    ConfigSetInteger(options_, u"gametype", static_cast<int32_t>(gametype_->currentData().toLongLong()));
  if (difficulty_->currentIndex() >= 0)
    ConfigSetInteger(options_, u"difficulty", static_cast<int32_t>(difficulty_->currentData().toLongLong()));
  ConfigSetString(options_, u"skin", U16(skin_->currentText()));
  ConfigSetInteger(options_, u"renderer", opengl_->isChecked() ? 1 : 0);
  ConfigSetInteger(options_, u"windowed", windowed_->isChecked() ? 1 : 0);
  ConfigSetInteger(options_, u"sfx", sfx_->isChecked() ? 1 : 0);
  ConfigSetInteger(options_, u"music", music_->isChecked() ? 1 : 0);
  ConfigSetInteger(options_, u"musictype", midi_->isChecked() ? 1 : 0);
  ConfigSetString(options_, u"params", U16(params_->text()));
  QDialog::accept();
}

// There is nothing to hand back here, since accept() has already written to testOptions by the
// time exec() returns.
int TestDlg(QWidget* owner, CONFIG* testOptions) {
  TestDialog dialog(owner, testOptions);
  return dialog.exec() == QDialog::Accepted ? 1 : 0;
}

}  // namespace tessaly
