// The About box (133, "About ZEPH Tessaly") and the program's icon.
#pragma once

#include <QDialog>
#include <QIcon>
#include <QPixmap>

namespace tessaly {

enum : int { IDC_ABOUT_BUILD = 1124, IDC_ABOUT_LICENCE = 1127, IDC_ABOUT_ICON = 1128 };

// The program's icon drawn at the size (from its SVG, compiled into the program).
QPixmap ProgramIconPixmap(int size);
// The icon at the usual sizes, for windows.
QIcon ProgramIcon();

class AboutBox : public QDialog {
  Q_OBJECT
 public:
  explicit AboutBox(QWidget* owner);
};

}  // namespace tessaly
