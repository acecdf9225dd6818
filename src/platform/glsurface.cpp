/*
 * Builds the one OpenGL format for the program's views and installs it as Qt's default, which
 * widgets without a format of their own take up.
 */
#include "platform/glsurface.h"

#include <QCoreApplication>

namespace tessaly {

QSurfaceFormat ViewSurfaceFormat() {
  QSurfaceFormat format;
  format.setRenderableType(QSurfaceFormat::OpenGL);
  format.setProfile(QSurfaceFormat::CompatibilityProfile);
  format.setDepthBufferSize(24);
  format.setSwapInterval(0);
  return format;
}

void SetDefaultSurfaceFormat() {
  QSurfaceFormat::setDefaultFormat(ViewSurfaceFormat());
  QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
}

}  // namespace tessaly
