/*
 * Draws the program's icon from an SVG resource and builds the About dialog around it. Both the
 * window icon and the dialog get their pixmaps from one function, which registers the resource on
 * its first call, so neither depends on the other having run. The dialog is laid out wholly in its
 * constructor: icon and texts side by side, the licence below them, then the OK button.
 */
#include "frame/aboutbox.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSvgRenderer>
#include <QVBoxLayout>

#include "dialogs/dlgutil.h"

// The frame's resources live in a static library, whose initialiser nothing else would
// pull in.
static void InitFrameResources() { Q_INIT_RESOURCE(frame); }

namespace tessaly {

QPixmap ProgramIconPixmap(int size) {
  // A local static is initialised once, so later calls skip the registration. It must come before
  // the renderer opens the ":/frame" path.
  static const bool loaded = (InitFrameResources(), true);
  (void)loaded;
  QPixmap pixmap(size, size);
  // A new pixmap's contents are undefined, and the SVG need not cover every pixel.
  pixmap.fill(Qt::transparent);
  QSvgRenderer renderer(QStringLiteral(":/frame/tessaly.svg"));
  QPainter painter(&pixmap);
  renderer.render(&painter);
  return pixmap;
}

QIcon ProgramIcon() {
  QIcon icon;
  for (int size : {16, 24, 32, 48, 64, 128}) icon.addPixmap(ProgramIconPixmap(size));
  return icon;
}

AboutBox::AboutBox(QWidget* owner) : QDialog(owner) {
  setObjectName(ResourceName(133));
  setWindowTitle(QStringLiteral("About ZEPH Tessaly"));

  auto* icon = new QLabel(this);
  icon->setObjectName(ResourceName(IDC_ABOUT_ICON));
  icon->setPixmap(ProgramIconPixmap(48));
  icon->setFixedSize(48, 48);
  auto* name = new QLabel(QStringLiteral("ZEPH Tessaly"), this);
  QFont big = name->font();
  big.setBold(true);
  // Scaled from the label's own font, so a 10 point font gives 14.
  big.setPointSizeF(big.pointSizeF() * 1.4);
  name->setFont(big);
  auto* build = new QLabel(QStringLiteral("Trunk"), this);
  build->setObjectName(ResourceName(IDC_ABOUT_BUILD));
  auto* contributors = new QLabel(QStringLiteral("See README.TXT for contributors"), this);
  auto* licence = new QPlainTextEdit(TableText(72), this);
  licence->setObjectName(ResourceName(IDC_ABOUT_LICENCE));
  licence->setReadOnly(true);
  licence->setMinimumSize(420, 170);

  auto* texts = new QVBoxLayout;
  texts->addWidget(name);
  texts->addWidget(build);
  texts->addWidget(contributors);
  auto* top = new QHBoxLayout;
  top->addWidget(icon, 0, Qt::AlignTop);
  top->addLayout(texts, 1);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(top);
  // The only stretching row, so extra height goes to the licence.
  layout->addWidget(licence, 1);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
  buttons->button(QDialogButtonBox::Ok)->setObjectName(ResourceName(1));
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  layout->addWidget(buttons);
  // Sized before centring, so that the position is worked out from the final size.
  adjustSize();
  CentreWindowInParent(this);
}

}  // namespace tessaly
