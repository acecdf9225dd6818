// The text typed into property boxes: empty, absolute and relative entries, and the
// bounding a box applies when it loses the focus.
#include "engine/entrytext.h"

#include <gtest/gtest.h>

#include <limits>

#include "foundation/text.h"

namespace tessaly {
namespace {

// Two equal signs make an entry relative, and the second one belongs to the number: "--16" is -16.
// What follows must be plain digits, so "+++5" is relative but no number. Numbers too large for 64
// bits are held at the nearest limit and still count as numbers.
TEST(PropertyEntry, DoubledSignsAreRelativeAndEverythingElseAbsolute) {
  struct Case {
    const char16_t* text;
    EntryKind kind;
    int64_t value;
    // Tells a real zero from text that could not be read, as both give the value 0.
    bool number;
  };
  const Case cases[] = {
      {u"", EntryKind::Empty, 0, false},
      {u"16", EntryKind::Absolute, 16, true},
      {u"-16", EntryKind::Absolute, -16, true},
      {u"+16", EntryKind::Absolute, 16, true},
      {u" 12 ", EntryKind::Absolute, 12, true},
      {u"++16", EntryKind::Relative, 16, true},
      {u"--16", EntryKind::Relative, -16, true},
      {u"++", EntryKind::Relative, 0, false},
      {u"+++5", EntryKind::Relative, 0, false},
      {u"-+5", EntryKind::Absolute, 0, false},
      {u"+-5", EntryKind::Absolute, 0, false},
      {u"abc", EntryKind::Absolute, 0, false},
      {u"12abc", EntryKind::Absolute, 0, false},
      {u"-", EntryKind::Absolute, 0, false},
      {u"99999999999999999999", EntryKind::Absolute, std::numeric_limits<int64_t>::max(), true},
      {u"-9223372036854775808", EntryKind::Absolute, std::numeric_limits<int64_t>::min(), true},
      {u"--99999999999999999999", EntryKind::Relative, std::numeric_limits<int64_t>::min(), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(U16ToUtf8(c.text));
    const PROPERTYENTRY entry = ParsePropertyEntry(c.text);
    EXPECT_EQ(entry.kind, c.kind);
    EXPECT_EQ(entry.value, c.value);
    EXPECT_EQ(entry.number, c.number);
  }
}

// Unreadable text counts as 0 and is then bounded, and a forbidden empty entry becomes "1" when
// the minimum is 1. The fifteen-digit entry is cut to its first eleven digits, which lie within
// the bounds, and so does not become the maximum.
TEST(PropertyEntry, BoundingRewritesOnlyWhatIsNotAlreadyAnAcceptedValue) {
  struct Case {
    const char16_t* text;
    int64_t min, max;
    bool allowEmpty, allowRelative;
    const char16_t* rewritten;  // null: left alone
  };
  const Case cases[] = {
      {u"300", 0, 255, false, false, u"255"},
      {u"abc", 0, 255, false, false, u"0"},
      {u"++5", 0, 255, false, true, nullptr},
      {u"++5", 0, 255, false, false, u"0"},
      {u"", 0, 255, true, false, nullptr},
      {u"", 1, 32768, false, false, u"1"},
      {u"40000", 1, 32768, false, false, u"32768"},
      {u"007", 0, 255, false, false, u"7"},
      {u"-5", -32768, 32767, false, true, nullptr},
      {u"123456789012345", 0, 99999999999, false, false, u"12345678901"},
      {u"12", 255, 0, false, false, nullptr},  // bounds given the wrong way round
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(U16ToUtf8(c.text));
    const std::optional<std::u16string> out =
        BoundEntryText(c.text, c.min, c.max, c.allowEmpty, c.allowRelative);
    if (c.rewritten) {
      ASSERT_TRUE(out.has_value());
      EXPECT_EQ(*out, c.rewritten);
    } else {
      // The message is built only when the check fails, which is when the optional holds a value
      // to read.
      EXPECT_FALSE(out.has_value()) << U16ToUtf8(*out);
    }
  }
}

}  // namespace
}  // namespace tessaly
