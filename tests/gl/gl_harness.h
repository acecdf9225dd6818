// What the GL test programs share: an offscreen context with a framebuffer to draw the sink
// into, a shown plan-view widget, and pixel look-ups against a palette.
#pragma once

#include <gtest/gtest.h>

#include <QImage>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFramebufferObject>
#include <QTest>
#include <cstdlib>
#include <filesystem>
#include <memory>

#include "platform/glsurface.h"
#include "platform/planviewwidget.h"
#include "render/palette.h"

namespace tessaly::test {

inline uint32_t Rgb(const QImage& image, int x, int y) { return image.pixel(x, y) & 0xFFFFFFu; }

// The palette entry nearest to the colour (squared distance in RGB).
inline int NearestEntry(const PALETTE& palette, uint32_t rgb) {
  int best = -1;
  int64_t bestDistance = INT64_MAX;
  for (int i = 0; i < kPaletteEntries; ++i) {
    int64_t d = 0;
    for (int shift : {16, 8, 0}) {
      const int64_t a = (rgb >> shift) & 0xFF, b = (palette[i] >> shift) & 0xFF;
      d += (a - b) * (a - b);
    }
    if (d < bestDistance) {
      bestDistance = d;
      best = i;
    }
  }
  return best;
}

// A palette whose entries are pure colours far apart (levels 0x00, 0x80, 0xFF per channel).
inline PALETTE DistinctPalette() {
  PALETTE palette{};
  int n = 0;
  for (uint32_t r : {0x00u, 0x80u, 0xFFu})
    for (uint32_t g : {0x00u, 0x80u, 0xFFu})
      for (uint32_t b : {0x00u, 0x80u, 0xFFu})
        if (n < kPaletteEntries) palette[n++] = (r << 16) | (g << 8) | b;
  palette[CLR_BLACK] = 0;
  // Entry 0 (background) is black already; the last generated colour takes entry 24's place
  // nowhere, so black appears only as background and entry 24.
  return palette;
}

// An offscreen context of `format` and a framebuffer of `size`, current while it lives.
struct OffscreenGL {
  QOffscreenSurface surface;
  QOpenGLContext context;
  std::unique_ptr<QOpenGLFramebufferObject> fbo;

  bool Make(const QSurfaceFormat& format, QSize size) {
    surface.setFormat(format);
    surface.create();
    context.setFormat(format);
    context.setShareContext(QOpenGLContext::globalShareContext());
    if (!context.create() || !context.makeCurrent(&surface)) return false;
    QOpenGLFramebufferObjectFormat fboFormat;
    fboFormat.setAttachment(QOpenGLFramebufferObject::CombinedDepthStencil);
    fbo = std::make_unique<QOpenGLFramebufferObject>(size, fboFormat);
    return fbo->bind();
  }
  QImage Read() { return fbo->toImage(false).convertToFormat(QImage::Format_RGB32); }
  ~OffscreenGL() {
    if (context.isValid()) context.makeCurrent(&surface);
    fbo.reset();
    context.doneCurrent();
  }
};

// The test's output folder for pictures: <build>/test-output.
inline std::filesystem::path OutputFolder() {
  const std::filesystem::path folder = std::filesystem::path(TESSALY_BINARY_DIR) / "test-output";
  std::filesystem::create_directories(folder);
  return folder;
}

// Shows the widget at a client size and waits until it is on screen.
inline bool ShowAt(PlanViewWidget& widget, int width, int height) {
  widget.resize(width, height);
  widget.show();
  return QTest::qWaitForWindowExposed(&widget);
}

inline QImage Grab(PlanViewWidget& widget) {
  return widget.grabFramebuffer().convertToFormat(QImage::Format_RGB32);
}

}  // namespace tessaly::test
