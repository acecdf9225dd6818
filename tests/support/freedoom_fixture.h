// A fixture over Freedoom Phase 2 with the shipped game configurations loaded. Tests
// are skipped when freedoom2.wad is not installed; a fixture's own SetUp calls this
// one's first and returns when IsSkipped().
#pragma once

#include <gtest/gtest.h>

#include "engine/mapload.h"
#include "wad/map.h"
#include "wad/wad.h"

namespace tessaly::test {

class FreedoomMapTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite();
  static void TearDownTestSuite();
  void SetUp() override;

  // A map of the IWAD loaded with `flags`; the load is expected to succeed.
  MapPtr Load(const char* name, unsigned flags = MLF_EDIT);

  WadPtr iwad;
};

}  // namespace tessaly::test
