// The text a designer types into a property box, read the same way by every page and
// dialog: empty leaves the field alone, a number sets it, and a number after a doubled
// sign changes it ("++16" adds 16, "--16" subtracts 16; a single sign is a plain
// negative or positive number).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tessaly {

enum class EntryKind { Empty, Absolute, Relative };

struct PROPERTYENTRY {
  EntryKind kind = EntryKind::Empty;
  int64_t value = 0;    // the number to set, or the amount to add (0 when not a number)
  bool number = false;  // the text (after a doubled sign: from its second character) was a number
};

// An optionally signed decimal integer, blanks around it allowed; nothing for other
// text. Saturates at the 64-bit range.
std::optional<int64_t> ParseEntryNumber(std::u16string_view text);

// Empty text, a relative entry (first two characters "++" or "--", the amount read
// from the second character on), or an absolute one (0 when it is not a number).
PROPERTYENTRY ParsePropertyEntry(std::u16string_view text);

// What a box does with its text when it loses the focus. Nothing when the text stays:
// empty text with `allowEmpty`, or a relative entry with `allowRelative`. Otherwise
// the first 11 characters are read as a number (0 when they are not one) and clamped
// to [min, max]; the decimal text of that value when it differs from the text.
std::optional<std::u16string> BoundEntryText(std::u16string_view text, int64_t min, int64_t max,
                                             bool allowEmpty, bool allowRelative);

}  // namespace tessaly
