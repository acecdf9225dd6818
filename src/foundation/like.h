#pragma once

#include <string_view>

namespace tessaly {

// Whole-text, case-sensitive wildcard match of 8-bit text: "#" a digit, "?" any
// character, "*" any run, "[...]" a set with ranges and "!" negation.
bool LikeA(std::string_view text, std::string_view pattern);

}  // namespace tessaly
