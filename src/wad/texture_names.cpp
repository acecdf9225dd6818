/*
 * Sorts names into usable ones and placeholders, and reads fixed 8-byte name fields as text. The
 * pseudo tests are constant, so emptiness and "-" decide the outcome.
 */
#include "wad/texture_names.h"

#include <cstring>

namespace tessaly {

bool IsBlankTextureA(std::string_view name) { return name == "-"; }
bool IsBlankTextureW(std::u16string_view name) { return name == u"-"; }
bool IsPseudoTextureA(std::string_view) { return false; }
bool IsPseudoTextureW(std::u16string_view) { return false; }
bool IsPseudoFlatA(std::string_view) { return false; }
bool IsPseudoFlatW(std::u16string_view) { return false; }

bool IsBonaFideTexture(std::u16string_view name) {
  return !name.empty() && !IsPseudoTextureW(name) && !IsBlankTextureW(name);
}

bool IsBonaFideTextureA(std::string_view name) { return !name.empty() && !IsBlankTextureA(name); }

// The view points into the field, so it must not outlive it.
std::string_view NameField(const char (&field)[8]) {
  size_t n = 0;
  while (n < 8 && field[n] != 0) ++n;
  return std::string_view(field, n);
}

}  // namespace tessaly
