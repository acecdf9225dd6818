/*
 * Builds a small configuration from text held here, with the two switches spliced in, then parses
 * and prepares it.
 */
#include "support/game_config.h"

#include <cstdlib>
#include <string>

#include "config/mapconfig.h"
#include "foundation/text.h"

namespace tessaly::test {

ConfigPtr TinyGameConfig(const GameConfigSwitches& switches) {
  // The raw string is broken off twice to let a digit in, and the piece after each digit begins
  // with its semicolon. With only thingNybble set the text reads "thingeffectnybble = 1;" and
  // "seceffectnybble = 0;".
  const std::string text = std::string(R"(
    type = "ZEPH Tessaly Game Configuration";
    game = "Tiny";
    id = "tiny";
    maplumpnames { THINGS; LINEDEFS; SIDEDEFS; VERTEXES; SECTORS; }
    thingeffectnybble = )") +
                           (switches.thingNybble ? "1" : "0") +
                           ";\n    seceffectnybble = " + (switches.sectorNybble ? "1" : "0") + R"(;
    thingtypes {
      things {
        title = "Things"; color = 255; zfactor = 16;
        values {
          1 = "Player";
          3004 { title = "Trooper"; sprite = "POSSA1"; }
          3005 { title = "Sergeant"; sprite = "POSSA1"; }
          9 { title = "Heavy"; sprite = "SPOSA1"; zfactor = 32; }
          25 { title = "Odd"; zfactor = 24; }
          2000 { title = "Pillar"; zfactor = 65536; }
        }
      }
    }
    linedeftypes { doors { title = "Door"; values { 1 = "Open"; } } }
    sectortypes { 0 = "Normal"; 9 = "Secret"; nybble0 { 1 = "Light"; } nybble1 { 2 = "Damage"; } }
  )";
  ConfigPtr config = ConfigParse(AnsiToU16(text));
  // Stopping the whole test program here spares callers a null check.
  if (!config || !PrepareMapConfig(config.get())) std::abort();  // the text above is wrong
  return config;
}

}  // namespace tessaly::test
