#pragma once

#include <cstddef>

namespace tessaly {

struct StringTableEntry {
  int number;
  const char16_t* text;
};

// Sorted by number.
extern const StringTableEntry kStringTable[];
extern const size_t kStringTableSize;

}  // namespace tessaly
