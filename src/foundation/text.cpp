/*
 * Converts text between Windows-1252, UTF-8 and UTF-16, and integers to and from decimal text. The
 * 8-bit conversions go character by character through one 32-entry table, read by index in one
 * direction and searched in the other. The UTF-8 conversions have no failure result: sequences
 * they reject become U+FFFD. The integer parsers report failure as an empty optional instead. The
 * functions keep no state between calls.
 */
#include "foundation/text.h"

#include <charconv>

namespace tessaly {

namespace {

// Code points for 0x80-0x9F; the undefined bytes map to themselves.
constexpr char16_t kHighTable[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

}  // namespace

char16_t AnsiCharToU16(unsigned char c) {
  if (c >= 0x80 && c < 0xA0) return kHighTable[c - 0x80];
  return c;
}

unsigned char U16CharToAnsi(char16_t c) {
  // These ranges have the same value in both encodings; the rest needs the table. U+20AC is entry
  // 0 and gives 0x80, U+0081 is entry 1 and gives 0x81, while U+0080 is in no entry and ends as
  // '?'.
  if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) return static_cast<unsigned char>(c);
  for (int i = 0; i < 32; ++i)
    if (kHighTable[i] == c) return static_cast<unsigned char>(0x80 + i);
  return '?';
}

std::u16string AnsiToU16(std::string_view ansi) {
  std::u16string out;
  out.reserve(ansi.size());
  for (char c : ansi) out.push_back(AnsiCharToU16(static_cast<unsigned char>(c)));
  return out;
}

std::string U16ToAnsi(std::u16string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char16_t c : text) out.push_back(static_cast<char>(U16CharToAnsi(c)));
  return out;
}

std::u16string Utf8ToU16(std::string_view s) {
  std::u16string out;
  // Enough for the whole result: one to three bytes give one unit, and four bytes give two.
  out.reserve(s.size());
  size_t i = 0;
  while (i < s.size()) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    char32_t cp;
    int extra;
    if (c < 0x80) {
      cp = c;
      extra = 0;
    } else if ((c & 0xE0) == 0xC0) {
      cp = c & 0x1F;
      extra = 1;
    } else if ((c & 0xF0) == 0xE0) {
      cp = c & 0x0F;
      extra = 2;
    } else if ((c & 0xF8) == 0xF0) {
      cp = c & 0x07;
      extra = 3;
    } else {
      out.push_back(0xFFFD);
      ++i;
      continue;
    }
    bool ok = true;
    for (int k = 1; k <= extra; ++k) {
      if (i + k >= s.size() || (static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) {
        ok = false;
        break;
      }
      cp = (cp << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
    }
    if (!ok) {
      out.push_back(0xFFFD);
      // Step over the lead byte only, so that the bytes after it are read afresh: a text ending in
      // E2 82 gives two U+FFFD, and in C3 41 the letter A survives.
      ++i;
      continue;
    }
    i += extra + 1;
    if (cp >= 0x10000) {
      // Four-byte forms have 21 payload bits and so reach past the last code point.
      if (cp > 0x10FFFF) {
        out.push_back(0xFFFD);
        continue;
      }
      // The remaining 20 bits are split in two tens. U+1F600 leaves 0xF600, which gives D83D and
      // DE00.
      cp -= 0x10000;
      out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
    } else {
      out.push_back(static_cast<char16_t>(cp));
    }
  }
  return out;
}

std::string U16ToUtf8(std::u16string_view s) {
  std::string out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size(); ++i) {
    char32_t cp = s[i];
    // The bound is tested before s[i + 1] is read, so a high surrogate at the very end falls to
    // the next branch and becomes U+FFFD.
    if (cp >= 0xD800 && cp < 0xDC00 && i + 1 < s.size() && s[i + 1] >= 0xDC00 && s[i + 1] < 0xE000) {
      cp = 0x10000 + ((cp - 0xD800) << 10) + (s[i + 1] - 0xDC00);
      ++i;
    } else if (cp >= 0xD800 && cp < 0xE000) {
      cp = 0xFFFD;
    }
    if (cp < 0x80)
      out.push_back(static_cast<char>(cp));
    else if (cp < 0x800) {
      out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
      out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
      out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
  }
  return out;
}

char16_t FoldAsciiLower(char16_t c) { return (c >= u'A' && c <= u'Z') ? static_cast<char16_t>(c + 32) : c; }

bool EqualsIgnoreAsciiCase(std::u16string_view a, std::u16string_view b) {
  // Folding maps one unit to one unit, so texts of different lengths cannot be equal.
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (FoldAsciiLower(a[i]) != FoldAsciiLower(b[i])) return false;
  return true;
}

std::string IntToString(long long value) {
  // The longest value, -9223372036854775808, takes 20 characters. to_chars writes no terminating
  // null, so the end comes from r.ptr.
  char buf[32];
  auto r = std::to_chars(buf, buf + sizeof buf, value);
  return std::string(buf, r.ptr);
}

std::u16string IntToU16(long long value) { return AnsiToU16(IntToString(value)); }

std::optional<long long> ParseInt(std::string_view text) {
  if (text.empty()) return std::nullopt;
  long long v = 0;
  const char* first = text.data();
  // from_chars takes a minus sign but no plus. A lone "+" leaves an empty range, which it reports
  // as an error.
  if (*first == '+') ++first;
  auto r = std::from_chars(first, text.data() + text.size(), v);
  // The first test catches overflow and text without digits, the second anything left over, as in
  // "12x".
  if (r.ec != std::errc() || r.ptr != text.data() + text.size()) return std::nullopt;
  return v;
}

std::optional<long long> ParseInt(std::u16string_view text) {
  std::string narrow;
  for (char16_t c : text) {
    // Refused before narrowing, which would otherwise cut U+0131 down to 0x31, the digit 1.
    if (c > 0x7F) return std::nullopt;
    narrow.push_back(static_cast<char>(c));
  }
  return ParseInt(std::string_view(narrow));
}

}  // namespace tessaly
