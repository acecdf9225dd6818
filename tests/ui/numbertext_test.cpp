// The bounded number boxes' rules on text.
#include "dialogs/numbertext.h"

#include <gtest/gtest.h>

#include <clocale>

#include "foundation/text.h"

namespace tessaly {
namespace {

// The leading number is read and then held to the range: "12abc" gives 12, and "40000" with a
// maximum of 32768 gives 32768. Text without a number counts as 0 before the range applies. Digits
// too many for the type end at the nearer limit instead of wrapping round.
TEST(NumberText, IntegerBoxes) {
  struct Case {
    const char16_t* text;
    int32_t min, max;
    bool allowEmpty, allowRelative;
    const char16_t* result;  // null: the text stays
  };
  const Case cases[] = {
      {u"300", 0, 255, false, false, u"255"},
      {u"abc", 0, 255, false, false, u"0"},
      {u"-7", 0, 255, false, false, u"0"},
      {u"++5", 0, 255, true, true, nullptr},
      {u"--5", 0, 255, false, true, nullptr},
      {u"++5", 0, 255, false, false, u"0"},
      {u"--5", -10, 10, false, false, u"0"},  // "-" then "-5" is not a number
      {u"", 0, 255, true, false, nullptr},
      {u"", 0, 255, false, false, u"0"},
      {u"42", 0, 255, false, false, nullptr},
      {u"007", 0, 255, false, false, u"7"},
      {u"  12", 0, 255, false, false, u"12"},
      {u"12abc", 0, 255, false, false, u"12"},
      {u"0", 1, 32768, false, false, u"1"},
      {u"40000", 1, 32768, false, false, u"32768"},
      {u"99999999999999999999999", -32768, 32767, false, false, u"32767"},
      {u"-99999999999999999999999", -32768, 32767, false, false, u"-32768"},
      {u"+16", 0, 255, false, false, u"16"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(U16ToUtf8(c.text));
    const std::optional<std::u16string> bound =
        BoundIntegerText(c.text, c.min, c.max, c.allowEmpty, c.allowRelative);
    // An empty optional means the text can stay as typed: "42" gives none, while "007" comes back
    // as "7".
    if (c.result)
      EXPECT_EQ(bound, std::u16string(c.result));
    else
      EXPECT_FALSE(bound.has_value());
  }
}

// The problem flag is set when the value was refused, cut short or moved into the range, but not
// when it was only rewritten. So "1.50" becomes "1.5" without a problem, while "2.5" with a
// maximum of 1 becomes "1" with one.
TEST(NumberText, FloatBoxesWriteTheShortestExactFormAndRefuseWhatIsNotAFiniteNumber) {
  struct Case {
    const char16_t* text;
    float min, max;
    const char16_t* result;  // null: the text stays
    bool problem;
  };
  // "1e40" is too large for a float but still a number, so it goes to the maximum, whereas a typed
  // "inf" is refused and becomes 0.
  const Case cases[] = {
      {u"0.1", 0, 1, nullptr, false},
      {u"1.50", 0, 10, u"1.5", false},
      {u"2.5", 0, 1, u"1", true},
      {u"nan", 0, 1, u"0", true},
      {u"NaN", -5, 5, u"0", true},
      {u"inf", 0, 100, u"0", true},
      {u"-infinity", -100, 100, u"0", true},
      {u"1e40", 0, 1e30f, u"1e+30", true},
      {u"3,5", 0, 10, u"3", true},  // a decimal comma is not a number here
      {u"abc", -1, 1, u"0", true},
      {u"0.30000001", 0, 1, u"0.3", false},  // the same float, written shortest
      {u"-0", -1, 1, u"0", false},
      {u" 2 ", 0, 10, u"2", false},
      {u"++2.5", 0, 10, u"0", true},  // relative entry not allowed: "+" then "+2.5" is no number
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(U16ToUtf8(c.text));
    const FLOATBOUND bound = BoundFloatText(c.text, c.min, c.max, false, false);
    if (c.result)
      EXPECT_EQ(bound.text, std::u16string(c.result));
    else
      EXPECT_FALSE(bound.text.has_value());
    EXPECT_EQ(bound.problem, c.problem);
  }
  // With relative entry allowed, "++2.5" is left for the caller, and so is empty text when that is
  // allowed.
  EXPECT_FALSE(BoundFloatText(u"++2.5", 0, 10, false, true).text.has_value());
  EXPECT_FALSE(BoundFloatText(u"", 0, 10, true, false).text.has_value());
}

TEST(NumberText, FloatsReadBackExactlyWhateverTheLocale) {
  // A locale with a decimal comma, where the C library's own conversions would use it.
  const bool german = std::setlocale(LC_ALL, "de_DE.UTF-8") != nullptr;
  // The values include fractions with no exact binary form, one near the largest float and the
  // smallest normal one, where lost digits would show.
  for (float value : {0.1f, 1.0f / 3.0f, 123456.789f, -2.5e-8f, 3.4e38f, 1.17549435e-38f}) {
    const std::u16string text = FormatFloatText(value);
    SCOPED_TRACE(U16ToUtf8(text));
    EXPECT_EQ(text.find(u','), std::u16string::npos);
    // Compared for equality, not nearness: the text may be short, but it must lead back to the
    // very same float.
    EXPECT_EQ(ParseFloatText(text), value);
  }
  // The locale holds for the whole process, so it is put back for the tests that follow. Where the
  // German one is not installed, setlocale changes nothing and the checks run in the current
  // locale.
  if (german) std::setlocale(LC_ALL, "C");
}

}  // namespace
}  // namespace tessaly
