// The grid set-up dialog (140, "Grid Setup"): whether the grid, the 64-unit grid and the
// axes are shown, the grid's spacings and its offsets.
#pragma once

#include <QDialog>
#include <cstdint>

class QCheckBox;
class QComboBox;

namespace tessaly {

class NumberBox;

// The grid record the dialog shows and fills; the map window copies its grid in and out.
struct GRIDDLGDATA {
  int32_t showGrid = 1;
  int32_t showAxes = 1;
  int32_t show64 = 0;
  uint16_t width = 32, height = 32;
  int16_t xOffset = 0, yOffset = 0;
};

// Control numbers of the grid dialog.
enum : int {
  IDC_GRID_SHOW = 1300,
  IDC_GRID_SHOW64 = 1301,
  IDC_GRID_AXES = 1302,
  IDC_GRID_WIDTH = 1303,
  IDC_GRID_HEIGHT = 1304,
  IDC_GRID_XOFFSET = 1305,
  IDC_GRID_XOFFSETSPIN = 1306,
  IDC_GRID_YOFFSET = 1307,
  IDC_GRID_YOFFSETSPIN = 1308,
};

class GridDialog : public QDialog {
  Q_OBJECT
 public:
  GridDialog(QWidget* owner, const GRIDDLGDATA& grid);
  // What OK stored (the shown record until then).
  const GRIDDLGDATA& grid() const { return grid_; }
  void accept() override;

 private:
  GRIDDLGDATA grid_;
  QCheckBox* show_;
  QCheckBox* show64_;
  QCheckBox* axes_;
  QComboBox* width_;
  QComboBox* height_;
  NumberBox* xOffset_;
  NumberBox* yOffset_;
};

// 1 after OK with the record updated; 0 after Cancel, the record untouched.
int ShowGridDlg(QWidget* owner, GRIDDLGDATA& grid);

}  // namespace tessaly
