// The wiki search address of the editor settings ("wiki"/"queryurlfmt", one "%s" for the
// search text) made safe to hand to a web browser.
#pragma once

#include <string>
#include <string_view>

#include "foundation/config.h"

namespace tessaly {

// The query format made safe: empty unless it begins with "http://"; otherwise
// every "%" doubled except the first one directly followed by "s" and those that
// are already doubled, so untainting twice changes nothing.
std::u16string UntaintWikiQueryFormat(std::u16string_view format);
// Applies UntaintWikiQueryFormat to "wiki"/"queryurlfmt" of the editor configuration
// (when it has that section).
void UntaintWikiOptions(CONFIG* editorConfig);

}  // namespace tessaly
