// What the fuzz targets share.
#pragma once

#include <cstdio>

// A failed property names its line before the crash.
#define Check(condition)                                           \
  do {                                                             \
    if (!(condition)) {                                            \
      std::fprintf(stderr, "check failed at line %d\n", __LINE__); \
      __builtin_trap();                                            \
    }                                                              \
  } while (0)
