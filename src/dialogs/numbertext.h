// The rules of the bounded number boxes, on their text: what a box's text becomes when it
// loses the focus or its dialog is confirmed. Numbers are read and written without the
// locale, so a decimal comma never appears.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tessaly {

// True when the text starts with "++" or "--": a relative entry, applied by the caller
// to each object's own value.
bool IsRelativeEntry(std::u16string_view text);

// The integer a box's text stands for: leading blanks and a sign, then the digits up to
// the first other character; 0 when there are none. Values beyond 64 bits saturate.
long long LeadingInteger(std::u16string_view text);

// What the text of an integer box becomes: nothing when it stays (empty with `allowEmpty`,
// a relative entry with `allowRelative`, or already the decimal text of an in-range value),
// else the decimal text of LeadingInteger clamped to [min, max].
std::optional<std::u16string> BoundIntegerText(std::u16string_view text, int32_t min, int32_t max,
                                               bool allowEmpty, bool allowRelative);

// The float a box's text starts with (blanks first allowed); 0 when none, never NaN or an
// infinity (a value too large for a float gives the largest one of its sign).
float LeadingFloatValue(std::u16string_view text);
// The text as a float when the whole of it (blanks around allowed) is a finite number.
std::optional<float> ParseFloatText(std::u16string_view text);
// The shortest text that reads back as exactly the value ("0.1", "1e+20", "-3").
std::u16string FormatFloatText(float value);

struct FLOATBOUND {
  std::optional<std::u16string> text;  // the text to write back, when it changes
  bool problem = false;                // the text was not a clean number or its value had to change
};
// The same for a float box: a text that is not a clean finite number counts as the number
// it starts with (0 when none, and never NaN or an infinity); the value is clamped and
// written in its shortest exact form.
FLOATBOUND BoundFloatText(std::u16string_view text, float min, float max, bool allowEmpty,
                          bool allowRelative);

}  // namespace tessaly
