// Text conventions: UTF-16 inside the program, Windows-1252 ("ANSI") for game data
// names and 8-bit files, UTF-8 only at the file-system edge. Never the locale.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tessaly {

// Windows-1252 with the five undefined bytes mapped to U+0081, U+008D, U+008F,
// U+0090 and U+009D so that every byte survives a round trip.
char16_t AnsiCharToU16(unsigned char c);
// Characters with no Windows-1252 form become '?'.
unsigned char U16CharToAnsi(char16_t c);

std::u16string AnsiToU16(std::string_view ansi);
std::string U16ToAnsi(std::u16string_view text);

// UTF-8 <-> UTF-16 for paths and terminal output. Invalid sequences become U+FFFD.
std::u16string Utf8ToU16(std::string_view utf8);
std::string U16ToUtf8(std::u16string_view text);

// ASCII-only case folding, as used for configuration keys.
char16_t FoldAsciiLower(char16_t c);
bool EqualsIgnoreAsciiCase(std::u16string_view a, std::u16string_view b);

// Locale-free number formatting and parsing.
std::u16string IntToU16(long long value);
std::string IntToString(long long value);
// Parses an optionally signed decimal integer that fills the whole text.
std::optional<long long> ParseInt(std::string_view text);
std::optional<long long> ParseInt(std::u16string_view text);

}  // namespace tessaly
