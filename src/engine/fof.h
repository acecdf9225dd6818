// FOFs: three-dimensional floors that the game builds from a control linedef (its
// special names the FOF type, its tag the sectors that receive it) and the control
// sector in front of it.
#pragma once

namespace tessaly {

struct CONFIG;

// True when the game configuration has no "fofs" section, or when that section holds
// the subsections "flags" and "specials", a "default" naming (in decimal) an entry of
// "specials", and a "defaultcustom" naming a subsection of "specials" with a nonzero
// "custom". Reads only.
bool ValidateFOFConfig(const CONFIG* gameConfig);

}  // namespace tessaly
