/*
 * Names the first external program that is missing and, separately, builds a wad's nodes and then
 * plays the map.
 */
#include "support/build_and_play.h"

#include <gtest/gtest.h>

#include "external/process.h"
#include "support/external_support.h"
#include "support/fixtures.h"

namespace tessaly::test {

namespace fs = std::filesystem;

std::string MissingGameProgram() {
  if (!ResolveProgram("zdbsp")) return "zdbsp";
  for (const fs::path& program : {kChocolateDoom, kXvfbRun})
    if (!fs::exists(program)) return program.native();
  return {};
}

void BuildNodesAndPlay(const fs::path& wad, const std::string& map, const std::string& warp,
                       const fs::path& folder) {
  // A failed build returns here without starting the game; the caller must check for a fatal
  // failure to stop too.
  ASSERT_TRUE(BuildNodesWithZdbsp(wad, map));
  std::string why;
  EXPECT_TRUE(ChocolateDoomPlays(FreedoomWad("freedoom2.wad"), wad, {warp}, folder, why)) << why;
}

}  // namespace tessaly::test
