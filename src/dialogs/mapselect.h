// Map selection (116) and new map (167): which map of a wad to edit, with which game
// configuration; and where a new map goes.
#pragma once

#include <QDialog>
#include <QImage>
#include <optional>
#include <vector>

#include "dialogs/mapchoice.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QPushButton;
class QRadioButton;

namespace tessaly {

struct OPENWADS;

enum : int {
  IDC_MAPSEL_CONFIG = 1031,
  IDC_MAPSEL_LIST = 1034,
  IDC_MAPSEL_PREVIEW = 1037,
  IDC_MAPSEL_PREVIEWSIZE = 1038,
  IDC_NEWMAP_LUMPNAME = 1162,
  IDC_NEWMAP_CONFIG = 1165,
  IDC_NEWMAP_NEWWAD = 1271,
  IDC_NEWMAP_OPENWAD = 1272,
  IDC_NEWMAP_WADLIST = 1273,
};

// The preview's size in pixels (the hidden sizing control's).
constexpr int kMapPreviewWidth = 240, kMapPreviewHeight = 180;

// The preview picture: black, the lines white, one bit per pixel.
QImage DrawMapPreview(const std::vector<PREVIEWLINE>& lines, int width, int height);

class MapSelectDialog : public QDialog {
  Q_OBJECT
 public:
  MapSelectDialog(QWidget* owner, OPENWADS& wads, int32_t wadId);
  // What OK chose.
  const MAPSELECTION& selection() const { return selection_; }
  void accept() override;

 private:
  void showPreview();

  OPENWADS& wads_;
  int32_t wadId_;
  std::vector<CONFIG*> configs_;
  MAPSELECTION selection_;
  QComboBox* configCombo_;
  QListWidget* maps_;
  QLabel* preview_;
  QWidget* previewSize_;
  QPushButton* ok_;
};

// Map selection for the wad (its options preselect the configuration); nothing when
// cancelled.
std::optional<MAPSELECTION> SelectMap(QWidget* owner, OPENWADS& wads, int32_t wadId);

class NewMapDialog : public QDialog {
  Q_OBJECT
 public:
  NewMapDialog(QWidget* owner, OPENWADS& wads, const NEWMAPDLGDATA& request);
  const NEWMAPDLGDATA& request() const { return request_; }
  void accept() override;

 private:
  void updateStates();

  OPENWADS& wads_;
  NEWMAPDLGDATA request_;
  std::vector<CONFIG*> configs_;
  QComboBox* configCombo_;
  QLineEdit* lumpName_;
  QRadioButton* newWad_;
  QRadioButton* openWad_;
  QListWidget* wadList_;
  QPushButton* ok_;
};

// 1 after OK with the request updated; 0 after Cancel.
int ShowNewMapDialogue(QWidget* owner, OPENWADS& wads, NEWMAPDLGDATA& request);

}  // namespace tessaly
