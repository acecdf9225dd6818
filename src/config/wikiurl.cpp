#include "config/wikiurl.h"

namespace tessaly {

std::u16string UntaintWikiQueryFormat(std::u16string_view format) {
  if (format.substr(0, 7) != u"http://") return u"";
  std::u16string out;
  bool keptOne = false;
  for (size_t i = 0; i < format.size(); ++i) {
    out += format[i];
    if (format[i] != u'%') continue;
    char16_t next = i + 1 < format.size() ? format[i + 1] : u'\0';
    if (next == u'%') {
      // Already escaped: the untainted text is stored and untainted again at every
      // start, so it must come through unchanged.
      out += u'%';
      ++i;
    } else if (next == u's' && !keptOne) {
      keptOne = true;
    } else {
      out += u'%';
    }
  }
  return out;
}

void UntaintWikiOptions(CONFIG* editorConfig) {
  CONFIG* wiki = ConfigGetSubsection(editorConfig, u"wiki");
  if (!wiki) return;
  ConfigSetString(wiki, u"queryurlfmt", UntaintWikiQueryFormat(ConfigGetStringValue(wiki, u"queryurlfmt")));
}

}  // namespace tessaly
