#!/usr/bin/env bash
# Fails (listing the files) when a C++ source of the repository differs from what the
# repository's .clang-format makes of it. Fix with: clang-format -i FILE...
set -euo pipefail
cd "$(dirname "$0")/.."
CLANG_FORMAT="${CLANG_FORMAT:-clang-format}"
mapfile -t files < <(git ls-files --cached --others --exclude-standard -- '*.h' '*.hpp' '*.cpp' '*.cc' '*.c' 2>/dev/null ||
                     find src resources tools app bench tests fuzz -name '*.[ch]' -o -name '*.[ch]pp' 2>/dev/null)
bad=()
for f in "${files[@]}"; do
  [ -f "$f" ] || continue
  "$CLANG_FORMAT" --dry-run -Werror "$f" >/dev/null 2>&1 || bad+=("$f")
done
if [ "${#bad[@]}" -gt 0 ]; then
  printf 'not formatted with .clang-format: %s\n' "${bad[@]}"
  exit 1
fi
echo "all ${#files[@]} sources formatted"
