// The plan view's label font: DejaVu Sans at the label size, rasterised by Qt without
// antialiasing into the render layer's plain glyph records.
#pragma once

#include <QString>

#include "render/glyphs.h"

namespace tessaly {

// Rasterised on first use (a QGuiApplication must exist) and kept for the program's life.
const GLYPHSET& LabelGlyphs();

// The family Qt actually used for the labels (to tell when DejaVu Sans is not installed).
QString LabelFontFamily();

}  // namespace tessaly
