/*
 * Checks that the FOF section of a game configuration is complete and that its two defaults refer
 * to usable entries, stopping at the first failure.
 */
#include "engine/fof.h"

#include "foundation/config.h"
#include "foundation/text.h"

namespace tessaly {

bool ValidateFOFConfig(const CONFIG* gameConfig) {
  if (!ConfigNodeExists(gameConfig, u"fofs")) return true;
  // An absent node was accepted above; one that exists but is not a subsection fails here.
  const CONFIG* fofs = ConfigGetSubsection(gameConfig, u"fofs");
  if (!fofs) return false;
  const CONFIG* specials = ConfigGetSubsection(fofs, u"specials");
  if (!ConfigGetSubsection(fofs, u"flags") || !specials) return false;
  if (!ConfigNodeExists(fofs, u"default") || !ConfigNodeExists(fofs, u"defaultcustom")) return false;
  if (!ConfigFindEntry(specials, IntToU16(ConfigGetInteger(fofs, u"default")))) return false;
  const CONFIG* custom = ConfigGetSubsection(specials, IntToU16(ConfigGetInteger(fofs, u"defaultcustom")));
  return custom && ConfigGetInteger(custom, u"custom") != 0;
}

}  // namespace tessaly
