#pragma once

#include <filesystem>

namespace tessaly {

// Equal canonical absolute forms (case-sensitive, as Linux names are).
bool EqualPaths(const std::filesystem::path& a, const std::filesystem::path& b);
// EqualPaths, or both exist with the same device and inode numbers.
bool PathsReferToSameFile(const std::filesystem::path& a, const std::filesystem::path& b);

}  // namespace tessaly
