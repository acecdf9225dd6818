// Paths: their UTF-16 form in configuration trees, absolute forms, and telling whether two
// paths name one file.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace tessaly {

// A path's bytes read as UTF-8, as paths are stored in configuration trees.
std::u16string PathToU16(const std::filesystem::path& path);
// The path whose bytes are the text's UTF-8 form.
std::filesystem::path U16ToPath(std::u16string_view text);
// The path made absolute against the current folder; the path itself when that fails.
std::filesystem::path AbsolutePath(const std::filesystem::path& path);

// Equal canonical absolute forms (case-sensitive, as Linux names are).
bool EqualPaths(const std::filesystem::path& a, const std::filesystem::path& b);
// EqualPaths, or both exist with the same device and inode numbers.
bool PathsReferToSameFile(const std::filesystem::path& a, const std::filesystem::path& b);

}  // namespace tessaly
