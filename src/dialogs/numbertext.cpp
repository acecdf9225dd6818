#include "dialogs/numbertext.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <limits>

#include "foundation/text.h"

namespace tessaly {

namespace {

bool IsBlank(char16_t c) { return c == u' ' || c == u'\t'; }

std::u16string_view TrimBlanks(std::u16string_view text) {
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
  return text;
}

// The ASCII characters of the text (anything else becomes a character no number holds).
std::string Narrow(std::u16string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char16_t c : text) out += c < 0x80 ? static_cast<char>(c) : '\x01';
  return out;
}

// The longest leading float of the (trimmed) text and whether it was all of it; the value
// is 0 when nothing parses and never NaN or infinite.
std::pair<float, bool> LeadingFloat(std::u16string_view text) {
  std::string s = Narrow(TrimBlanks(text));
  const char* first = s.data();
  const char* last = s.data() + s.size();
  if (first != last && *first == '+') ++first;  // from_chars takes no plus sign
  // from_chars reads "inf" and "nan", which no box accepts: only digits start a number.
  const char* digits = first != last && *first == '-' ? first + 1 : first;
  if (digits == last || !(std::isdigit(static_cast<unsigned char>(*digits)) || *digits == '.'))
    return {0.0f, false};
  float value = 0;
  auto [end, error] = std::from_chars(first, last, value, std::chars_format::general);
  if (error == std::errc::result_out_of_range) {
    // Too large for a float: the largest one of its sign (and too small: zero).
    double wide = 0;
    std::from_chars(first, last, wide, std::chars_format::general);
    value = std::fabs(wide) >= 1 ? std::copysign(std::numeric_limits<float>::max(), static_cast<float>(wide))
                                 : 0.0f;
    return {value, false};
  }
  if (error != std::errc() || !std::isfinite(value)) return {0.0f, false};
  return {value, end == last};
}

}  // namespace

bool IsRelativeEntry(std::u16string_view text) {
  return text.size() >= 2 && ((text[0] == u'+' && text[1] == u'+') || (text[0] == u'-' && text[1] == u'-'));
}

long long LeadingInteger(std::u16string_view text) {
  size_t i = 0;
  while (i < text.size() && IsBlank(text[i])) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == u'+' || text[i] == u'-')) negative = text[i++] == u'-';
  long long value = 0;
  constexpr long long kMax = std::numeric_limits<long long>::max();
  for (; i < text.size() && text[i] >= u'0' && text[i] <= u'9'; ++i) {
    const int digit = text[i] - u'0';
    if (value > (kMax - digit) / 10) return negative ? std::numeric_limits<long long>::min() : kMax;
    value = value * 10 + digit;
  }
  return negative ? -value : value;
}

std::optional<std::u16string> BoundIntegerText(std::u16string_view text, int32_t min, int32_t max,
                                               bool allowEmpty, bool allowRelative) {
  if (text.empty() && allowEmpty) return std::nullopt;
  if (allowRelative && IsRelativeEntry(text)) return std::nullopt;
  const long long value = std::clamp<long long>(LeadingInteger(text), min, max);
  std::u16string written = IntToU16(value);
  if (written == text) return std::nullopt;
  return written;
}

float LeadingFloatValue(std::u16string_view text) { return LeadingFloat(text).first; }

std::optional<float> ParseFloatText(std::u16string_view text) {
  auto [value, whole] = LeadingFloat(text);
  if (!whole) return std::nullopt;
  return value;
}

std::u16string FormatFloatText(float value) {
  if (value == 0) value = 0;  // no "-0"
  char buffer[32];
  auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value);
  if (error != std::errc()) return u"0";
  return std::u16string(buffer, end);
}

FLOATBOUND BoundFloatText(std::u16string_view text, float min, float max, bool allowEmpty,
                          bool allowRelative) {
  FLOATBOUND result;
  if (text.empty() && allowEmpty) return result;
  if (allowRelative && IsRelativeEntry(text)) return result;
  auto [value, whole] = LeadingFloat(text);
  const float bounded = std::clamp(value, min, max);
  result.problem = !whole || bounded != value;
  std::u16string written = FormatFloatText(bounded);
  if (written != text) result.text = std::move(written);
  return result;
}

}  // namespace tessaly
