// The test-map options dialog (145, "Test Map"): how the game is started for a test.
#pragma once

#include <QDialog>

#include "foundation/config.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QRadioButton;

namespace tessaly {

enum : int {
  IDC_TEST_WINDOWED = 1057,
  IDC_TEST_SFX = 1153,
  IDC_TEST_SKIN = 1176,
  IDC_TEST_GAMETYPE = 1177,
  IDC_TEST_DIFFICULTY = 1178,
  IDC_TEST_SOFTWARE = 1179,
  IDC_TEST_OPENGL = 1180,
  IDC_TEST_MUSIC = 1181,
  IDC_TEST_OGG = 1182,
  IDC_TEST_MIDI = 1183,
  IDC_TEST_PARAMS = 1184,
};

// Shows the game's testing options ("skin", "gametype", "difficulty", "renderer",
// "windowed", "sfx", "music", "musictype", "params") and stores them on "Test".
class TestDialog : public QDialog {
  Q_OBJECT
 public:
  TestDialog(QWidget* owner, CONFIG* testOptions);
  void accept() override;

 private:
  CONFIG* options_;
  QComboBox* gametype_;
  QComboBox* difficulty_;
  QComboBox* skin_;
  QRadioButton* software_;
  QRadioButton* opengl_;
  QCheckBox* windowed_;
  QCheckBox* sfx_;
  QCheckBox* music_;
  QRadioButton* ogg_;
  QRadioButton* midi_;
  QLineEdit* params_;
};

// 1 after "Test" with the options stored; 0 after Cancel, nothing stored.
int TestDlg(QWidget* owner, CONFIG* testOptions);

}  // namespace tessaly
