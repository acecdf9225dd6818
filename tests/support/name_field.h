// The 8-byte name fields of map records (textures, flats) as strings.
#pragma once

#include <algorithm>
#include <cstring>
#include <string>

namespace tessaly::test {

// The name the field holds: up to its first NUL, at most 8 characters.
inline std::string FieldName(const char (&field)[8]) { return std::string(field, strnlen(field, 8)); }

// Stores the first 8 bytes of `name` and zero-fills the rest of the field.
inline void PutFieldName(char (&field)[8], const std::string& name) {
  std::memset(field, 0, 8);
  std::memcpy(field, name.data(), std::min<size_t>(name.size(), 8));
}

}  // namespace tessaly::test
