/*
 * Turns Qt's text drawing into glyph records: each character is painted alone into a small grey
 * image, which GlyphFromCoverage reads together with the pen position and advance. The set is
 * built by the first LabelGlyphs call, and later calls return the same one.
 */
#include "platform/labelglyphs.h"

#include <QFont>
#include <QFontInfo>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>

namespace tessaly {

namespace {

QFont LabelFont() {
  QFont font(QStringLiteral("DejaVu Sans"));
  font.setPixelSize(kLabelFontPixels);
  font.setWeight(QFont::Normal);
  font.setStyleStrategy(QFont::NoAntialias);
  return font;
}

GLYPHSET Rasterise() {
  GLYPHSET set;
  const QFont font = LabelFont();
  const QFontMetrics metrics(font);
  constexpr int kCell = 32, penX = 8, baseline = 20;
  QImage image(kCell, kCell, QImage::Format_Grayscale8);
  for (int c = kFirstGlyph; c <= kLastGlyph; ++c) {
    // The image is reused, so the previous character's ink must go first.
    image.fill(0);
    {
      // The inner scope ends the painter before the pixels are read.
      QPainter painter(&image);
      painter.setFont(font);
      painter.setPen(Qt::white);
      painter.drawText(penX, baseline, QString(QChar(c)));
    }
    set.glyphs[c - kFirstGlyph] =
        GlyphFromCoverage(image.constBits(), kCell, kCell, static_cast<int32_t>(image.bytesPerLine()), penX,
                          baseline, static_cast<float>(metrics.horizontalAdvance(QChar(c))));
  }
  return set;
}

}  // namespace

const GLYPHSET& LabelGlyphs() {
  static const GLYPHSET glyphs = Rasterise();
  return glyphs;
}

QString LabelFontFamily() { return QFontInfo(LabelFont()).family(); }

}  // namespace tessaly
