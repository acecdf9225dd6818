#include "foundation/like.h"

namespace tessaly {

namespace {

// Matches one set element starting after "[" at p; sets `end` past the "]". Returns
// false for an unterminated set, which never matches.
bool MatchSet(std::string_view pattern, size_t p, char c, size_t& end, bool& matched) {
  bool negate = false;
  if (p < pattern.size() && pattern[p] == '!') {
    negate = true;
    ++p;
  }
  bool any = false;
  bool hit = false;
  while (p < pattern.size() && pattern[p] != ']') {
    signed char lo = static_cast<signed char>(pattern[p]);
    if (p + 2 < pattern.size() && pattern[p + 1] == '-' && pattern[p + 2] != ']') {
      signed char hi = static_cast<signed char>(pattern[p + 2]);
      if (static_cast<signed char>(c) >= lo && static_cast<signed char>(c) <= hi) hit = true;
      p += 3;
    } else {
      if (static_cast<signed char>(c) == lo) hit = true;
      ++p;
    }
    any = true;
  }
  if (p >= pattern.size()) return false;
  end = p + 1;
  matched = any && (hit != negate);
  return true;
}

}  // namespace

// Iterative with backtracking to the last star: a star retries the rest of the
// pattern at every later text position, as the recursive definition does.
bool LikeA(std::string_view text, std::string_view pattern) {
  size_t t = 0, p = 0;
  size_t starP = std::string_view::npos, starT = 0;
  while (true) {
    if (p < pattern.size() && pattern[p] == '*') {
      while (p < pattern.size() && pattern[p] == '*') ++p;
      if (p == pattern.size()) return true;
      starP = p;
      starT = t;
      continue;
    }
    if (p == pattern.size() && t == text.size()) return true;
    bool ok = false;
    size_t next = p + 1;
    if (p < pattern.size() && t < text.size()) {
      char pc = pattern[p];
      char c = text[t];
      if (pc == '#')
        ok = c >= '0' && c <= '9';
      else if (pc == '?')
        ok = true;
      else if (pc == '[') {
        bool matched = false;
        if (!MatchSet(pattern, p + 1, c, next, matched)) return false;
        ok = matched;
      } else
        ok = pc == c;
    }
    if (ok) {
      ++t;
      p = next;
      continue;
    }
    if (starP == std::string_view::npos || starT >= text.size()) return false;
    ++starT;
    t = starT;
    p = starP;
  }
}

}  // namespace tessaly
