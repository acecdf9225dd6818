// Opening pages of the game's wiki in the person's web browser. The search address
// is the editor setting "wiki"/"queryurlfmt" with one "%s" for the search text; the
// game configuration's "wiki" section names the pages of effects and thing types.
#pragma once

#include <string>
#include <string_view>

#include "foundation/config.h"

namespace tessaly {

// The address for a search: "%%" becomes "%", the first "%s" the search text
// (percent-encoded as UTF-8, so characters such as "&" or "#" stay part of the
// search), any other "%" stays. Empty for an empty format.
std::u16string BuildWikiQueryUrl(std::u16string_view format, std::u16string_view searchText);
// The page name from a game configuration's template: "%%" becomes "%", the first
// "%d" the number. An empty template gives an empty name.
std::u16string FormatWikiPageName(std::u16string_view pageTemplate, int number);

// Opens the search address ("wiki"/"queryurlfmt" of the editor configuration) for the
// text; message 168 when the address is empty or the browser cannot be started.
void WikiQuery(const CONFIG* editorConfig, std::u16string_view searchText);
// WikiQuery of "wiki"/"mainpage".
void WikiMainPage(const CONFIG* editorConfig);

enum WikiKind : int { WIKI_LDEFFECT = 0, WIKI_SECEFFECT = 1, WIKI_THING = 2 };
// Looks up an effect or thing type; does nothing when the game configuration has no
// "wiki" section or the kind is unknown.
void WikiEffectQuery(const CONFIG* editorConfig, const CONFIG* gameConfig, int kind, int number);

}  // namespace tessaly
