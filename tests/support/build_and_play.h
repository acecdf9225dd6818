// The end of an end-to-end map test: the saved wad's nodes built by zdbsp and the map
// played in Chocolate Doom over Freedoom Phase 2.
#pragma once

#include <filesystem>
#include <string>

namespace tessaly::test {

// The first program such a test needs that is not installed (zdbsp on the path,
// xvfb-run, Chocolate Doom), as a name for a skip message; empty when all are there.
std::string MissingGameProgram();

// Builds the nodes of `map` in `wad` in place (a fatal failure when zdbsp fails), then
// expects Chocolate Doom to play it over freedoom2.wad, warping with `warp` ("1", "20")
// and keeping the game's files in `folder`.
void BuildNodesAndPlay(const std::filesystem::path& wad, const std::string& map, const std::string& warp,
                       const std::filesystem::path& folder);

}  // namespace tessaly::test
