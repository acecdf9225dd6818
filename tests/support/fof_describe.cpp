/*
 * Flattens a FOFINFO into labelled text, so that comparing two strings compares the records and a
 * mismatch shows the field; a field not joined here goes unnoticed.
 */
#include "support/fof_describe.h"

namespace tessaly::test {

// Heights read bottom to top, but flats read top first.
std::string DescribeFof(const FOFINFO& r) {
  return "linedef " + std::to_string(r.controlLinedef) + " sector " + std::to_string(r.controlSector) +
         " flags " + std::to_string(r.flags) + " type " + std::to_string(r.type) + " heights " +
         std::to_string(r.bottomHeight) + ".." + std::to_string(r.topHeight) + " flats " + r.topFlat + "/" +
         r.bottomFlat + " side " + r.sideTexture + " light " + std::to_string(r.brightness) + " alpha " +
         std::to_string(r.alpha) + " colourmap " + std::to_string(r.colourmapLinedef) + " " +
         std::to_string(r.colourmapColour) + "/" + std::to_string(r.colourmapAlpha) + " marks " +
         std::to_string(r.marks);
}

}  // namespace tessaly::test
