/*
 * Converts paths to and from UTF-16 and compares them, first by canonical form and then by the
 * file behind them. The error-code overloads let failures fall back to the path's text.
 */
#include "foundation/paths.h"

#include <sys/stat.h>

#include "foundation/text.h"

namespace tessaly {

namespace fs = std::filesystem;

std::u16string PathToU16(const fs::path& path) { return Utf8ToU16(path.native()); }

fs::path U16ToPath(std::u16string_view text) { return fs::path(U16ToUtf8(text)); }

fs::path AbsolutePath(const fs::path& path) {
  std::error_code ec;
  fs::path full = fs::absolute(path, ec);
  return ec ? path : full;
}

namespace {

fs::path CanonicalForm(const fs::path& p) {
  std::error_code ec;
  fs::path abs = fs::absolute(p, ec);
  if (ec) return p.lexically_normal();
  // Resolves links in the part that exists and tidies the rest as text, so a file not yet created
  // can be compared.
  fs::path c = fs::weakly_canonical(abs, ec);
  if (ec) return abs.lexically_normal();
  return c;
}

}  // namespace

bool EqualPaths(const fs::path& a, const fs::path& b) {
  if (a.empty() || b.empty()) return false;
  return CanonicalForm(a) == CanonicalForm(b);
}

bool PathsReferToSameFile(const fs::path& a, const fs::path& b) {
  if (EqualPaths(a, b)) return true;
  struct stat sa, sb;
  if (stat(a.c_str(), &sa) != 0 || stat(b.c_str(), &sb) != 0) return false;
  // Catches hard links, whose canonical paths differ.
  return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

}  // namespace tessaly
