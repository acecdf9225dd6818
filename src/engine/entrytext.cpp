/*
 * Reads numbers from typed text and brings a box's text within limits. ParsePropertyEntry and
 * BoundEntryText share one test for a doubled sign and one number parser, so both judge text
 * alike. Nothing is kept between calls.
 */
#include "engine/entrytext.h"

#include <algorithm>
#include <limits>
#include <utility>

#include "foundation/text.h"

namespace tessaly {

namespace {

bool Blank(char16_t c) { return c == u' ' || c == u'\t'; }

bool Relative(std::u16string_view text) {
  return text.size() >= 2 && text[0] == text[1] && (text[0] == u'+' || text[0] == u'-');
}

}  // namespace

std::optional<int64_t> ParseEntryNumber(std::u16string_view text) {
  while (!text.empty() && Blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && Blank(text.back())) text.remove_suffix(1);
  bool negative = false;
  if (!text.empty() && (text.front() == u'+' || text.front() == u'-')) {
    negative = text.front() == u'-';
    text.remove_prefix(1);
  }
  if (text.empty()) return std::nullopt;
  // Accumulated as a negative number so that the most negative value fits.
  constexpr int64_t kLowest = std::numeric_limits<int64_t>::min();
  int64_t v = 0;
  bool saturated = false;
  for (char16_t c : text) {
    if (c < u'0' || c > u'9') return std::nullopt;
    const int digit = c - u'0';
    // Tests whether the next step would pass the lowest value, before it can overflow. The loop
    // goes on after saturating, so a later non-digit still rejects the text.
    if (v < (kLowest + digit) / 10) saturated = true;
    if (!saturated) v = v * 10 - digit;
  }
  if (saturated) return negative ? kLowest : std::numeric_limits<int64_t>::max();
  // The lowest value has no positive counterpart, so it becomes the maximum.
  if (!negative) return v == kLowest ? std::numeric_limits<int64_t>::max() : -v;
  return v;
}

PROPERTYENTRY ParsePropertyEntry(std::u16string_view text) {
  PROPERTYENTRY entry;
  if (text.empty()) return entry;
  entry.kind = Relative(text) ? EntryKind::Relative : EntryKind::Absolute;
  // Dropping one sign leaves the other for the parser: "--16" is read as "-16".
  const std::optional<int64_t> n =
      ParseEntryNumber(entry.kind == EntryKind::Relative ? text.substr(1) : text);
  entry.number = n.has_value();
  entry.value = n.value_or(0);
  return entry;
}

std::optional<std::u16string> BoundEntryText(std::u16string_view text, int64_t min, int64_t max,
                                             bool allowEmpty, bool allowRelative) {
  if (text.empty() && allowEmpty) return std::nullopt;
  if (allowRelative && Relative(text)) return std::nullopt;
  // std::clamp requires ordered limits.
  if (min > max) std::swap(min, max);
  const int64_t value = std::clamp(ParseEntryNumber(text.substr(0, 11)).value_or(0), min, max);
  std::u16string bounded = IntToU16(value);
  // With limits 0 to 255, "300" becomes "255" and "007" becomes "7", while "42" needs no change.
  if (bounded == text) return std::nullopt;
  return bounded;
}

}  // namespace tessaly
