#include "string_table.h"

#include <gtest/gtest.h>

#include "foundation/messages.h"

namespace tessaly {
namespace {

// Look-ups search the table by halving, so one entry out of order hides others.
TEST(StringTable, NumbersRiseStrictlySoEveryEntryCanBeFound) {
  for (size_t i = 1; i < kStringTableSize; ++i) {
    SCOPED_TRACE(kStringTable[i].number);
    EXPECT_LT(kStringTable[i - 1].number, kStringTable[i].number);
  }
  for (size_t i = 0; i < kStringTableSize; ++i)
    EXPECT_EQ(LoadStringFromTable(kStringTable[i].number), kStringTable[i].text);
}

}  // namespace
}  // namespace tessaly
