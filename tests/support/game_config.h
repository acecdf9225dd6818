// A small prepared game configuration for engine tests that need thing types, effect
// texts or the nybble switches.
//
//   ConfigPtr game = test::TinyGameConfig({.thingNybble = true});
//
// Thing types (category "things", colour 255, z factor 16 unless said):
//   1 "Player"; 3004 "Trooper" sprite POSSA1; 3005 "Sergeant" sprite POSSA1;
//   9 "Heavy" sprite SPOSA1, z factor 32; 25 "Odd", z factor 24 (not a power of two);
//   2000 "Pillar", z factor 65536 (no room for Z in the flags).
// Linedef effects: 1 "Door: Open". Sector effects: 0 "Normal", 9 "Secret"; parts
// nybble0 1 "Light", nybble1 2 "Damage".
#pragma once

#include "foundation/config.h"

namespace tessaly::test {

struct GameConfigSwitches {
  bool thingNybble = false;   // "thingeffectnybble"
  bool sectorNybble = false;  // "seceffectnybble"
};

// The configuration parsed and prepared (derived sections built); never null.
ConfigPtr TinyGameConfig(const GameConfigSwitches& switches = {});

}  // namespace tessaly::test
