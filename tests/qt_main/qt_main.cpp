// Test entry point for programs that need a Qt application: the default surface format and
// shared contexts are set before the application object, as the editor itself does.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <QApplication>
#include <fstream>
#include <set>
#include <string>

#include "platform/glsurface.h"

namespace {

// Mesa unloads its driver when the application closes its display connection, before
// LeakSanitizer reports at exit; leaks inside an unloaded library carry no module name and
// slip past the suppressions for the system GL libraries. Keeping the drivers loaded lets
// those suppressions match.
void KeepGLDriversLoaded() {
  std::ifstream maps("/proc/self/maps");
  std::set<std::string> drivers;
  for (std::string line; std::getline(maps, line);) {
    const size_t path = line.find('/');
    if (path != std::string::npos && line.find("/dri/", path) != std::string::npos)
      drivers.insert(line.substr(path));
  }
  for (const std::string& driver : drivers) dlopen(driver.c_str(), RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
}

}  // namespace

int main(int argc, char** argv) {
  tessaly::SetDefaultSurfaceFormat();
  QApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  const int result = RUN_ALL_TESTS();
  KeepGLDriversLoaded();
  return result;
}
