// Predicates on texture and flat names, and the 8-byte name fields of map records as text.
#pragma once

#include <string_view>

namespace tessaly {

bool IsBlankTextureA(std::string_view name);  // exactly "-"
bool IsBlankTextureW(std::u16string_view name);
bool IsPseudoTextureA(std::string_view name);  // this game has none: always false
bool IsPseudoTextureW(std::u16string_view name);
bool IsPseudoFlatA(std::string_view name);
bool IsPseudoFlatW(std::u16string_view name);
bool IsBonaFideTexture(std::u16string_view name);  // non-empty, not pseudo, not blank
bool IsBonaFideTextureA(std::string_view name);    // non-empty, not blank

// An 8-byte name field as text: up to the first zero byte, at most 8 characters.
std::string_view NameField(const char (&field)[8]);

}  // namespace tessaly
