/*
 * Turns a search text, the stored main page name or an effect number into a wiki address and hands
 * it to the host to open. The main page and effect lookups work out a page name and pass it to
 * WikiQuery, so encoding, address format and the error message stay in one place. The same
 * expander fills page templates and the address format. No state is kept between calls.
 */
#include "external/wiki.h"

#include "foundation/host.h"
#include "foundation/messages.h"
#include "foundation/text.h"

namespace tessaly {

namespace {

// Expands a one-argument format: "%%" is "%", the first "%" + conversion is the argument,
// every other "%" is kept as it is.
std::u16string ExpandOne(std::u16string_view format, char16_t conversion, std::u16string_view argument) {
  std::u16string out;
  bool used = false;
  for (size_t i = 0; i < format.size(); ++i) {
    char16_t c = format[i];
    if (c == u'%' && i + 1 < format.size()) {
      char16_t next = format[i + 1];
      if (next == u'%') {
        out += u'%';
        ++i;
        continue;
      }
      if (next == conversion && !used) {
        // The argument is not scanned again, so a "%" that percent-encoding put into it cannot be
        // taken for a conversion.
        out += argument;
        used = true;
        ++i;
        continue;
      }
    }
    out += c;
  }
  return out;
}

std::u16string PercentEncode(std::u16string_view text) {
  static const char kHex[] = "0123456789ABCDEF";
  std::u16string out;
  // The bytes are taken as unsigned so that b >> 4 stays within 0 to 15: "é" is C3 A9 in UTF-8 and
  // becomes "%C3%A9".
  for (unsigned char b : U16ToUtf8(text)) {
    bool unreserved = (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z') || (b >= '0' && b <= '9') ||
                      b == '-' || b == '_' || b == '.' || b == '~';
    if (unreserved) {
      out += char16_t(b);
    } else {
      out += u'%';
      out += char16_t(kHex[b >> 4]);
      out += char16_t(kHex[b & 0xF]);
    }
  }
  return out;
}

}  // namespace

std::u16string BuildWikiQueryUrl(std::u16string_view format, std::u16string_view searchText) {
  return ExpandOne(format, u's', PercentEncode(searchText));
}

std::u16string FormatWikiPageName(std::u16string_view pageTemplate, int number) {
  return ExpandOne(pageTemplate, u'd', IntToU16(number));
}

void WikiQuery(const CONFIG* editorConfig, std::u16string_view searchText) {
  const CONFIG* wiki = ConfigGetSubsection(editorConfig, u"wiki");
  std::u16string url = BuildWikiQueryUrl(ConfigGetStringValue(wiki, u"queryurlfmt"), searchText);
  if (url.empty() || !HostOpenUrl(url)) MessageBoxFromStringTable(168, MB_ICONERROR);
}

void WikiMainPage(const CONFIG* editorConfig) {
  const CONFIG* wiki = ConfigGetSubsection(editorConfig, u"wiki");
  WikiQuery(editorConfig, ConfigGetStringValue(wiki, u"mainpage"));
}

void WikiEffectQuery(const CONFIG* editorConfig, const CONFIG* gameConfig, int kind, int number) {
  static constexpr const char16_t* kKeys[] = {u"ldeffect", u"seceffect", u"thing"};
  const CONFIG* wiki = ConfigGetSubsection(gameConfig, u"wiki");
  // The range check must come before kKeys is indexed with the kind.
  if (!wiki || kind < 0 || kind > 2) return;
  WikiQuery(editorConfig, FormatWikiPageName(ConfigGetStringValue(wiki, kKeys[kind]), number));
}

}  // namespace tessaly
