// Test entry point for programs that need a Qt application: the default surface format and
// shared contexts are set before the application object, as the editor itself does.
#include <gtest/gtest.h>

#include <QApplication>

#include "platform/glsurface.h"

int main(int argc, char** argv) {
  tessaly::SetDefaultSurfaceFormat();
  QApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
