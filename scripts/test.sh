#!/usr/bin/env bash
# Installs what is missing, builds and runs the whole test suite: a normal build, a
# build under AddressSanitizer + UndefinedBehaviorSanitizer, and short fuzz runs.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
JOBS="$(nproc)"
FUZZ_SECONDS="${FUZZ_SECONDS:-30}"

# Cheap checks first: every include against the layer table, and the formatting.
python3 scripts/check_layers.py --self-test
python3 scripts/check_layers.py
bash scripts/check_format.sh

cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTESSALY_WERROR=ON
cmake --build build/release -j "$JOBS"
(cd build/release && ctest --output-on-failure -j "$JOBS")

cmake -S . -B build/sanitize -G Ninja -DCMAKE_BUILD_TYPE=Debug -DTESSALY_WERROR=ON -DTESSALY_SANITIZE=ON
cmake --build build/sanitize -j "$JOBS"
(cd build/sanitize && ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 ctest --output-on-failure -j "$JOBS")

CC=clang CXX=clang++ cmake -S . -B build/fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTESSALY_FUZZ=ON
cmake --build build/fuzz -j "$JOBS"
for target in build/fuzz/fuzz_*; do
  name="$(basename "$target")"
  corpus="build/fuzz/corpus-$name"
  rm -rf "$corpus" && mkdir -p "$corpus"
  cp -r "fuzz/corpus/$name/." "$corpus/" 2>/dev/null || true
  echo "fuzzing $name for ${FUZZ_SECONDS}s"
  "$target" -max_total_time="$FUZZ_SECONDS" -rss_limit_mb=2048 -timeout=10 "$corpus" 2>&1 | tail -n 3
done
echo "all tests and fuzz runs passed"
