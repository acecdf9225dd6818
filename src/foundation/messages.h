// Message boxes from the numbered string table, and the fatal-error path.
#pragma once

#include <string>

namespace tessaly {

// The string-table text, or empty for an unknown number.
std::u16string LoadStringFromTable(int number);
// Replaces each "%s", "%d" or "%u" in turn by the arguments given as text ("%%" is "%").
std::u16string FormatMessage(std::u16string_view format, std::initializer_list<std::u16string_view> args);

int MessageBoxFromStringTable(int number, unsigned style);
// Shows the message with the error icon and ends the program with exit code 1
// through the host's quit; returns to its caller, which returns at once.
void Die(int number);

// File-dialog filters from the string table ("description\tpattern\t...").
std::u16string LoadFilterString(int number);

}  // namespace tessaly
