#!/usr/bin/env bash
# Installs what is missing, builds Tessaly and runs it. Until the editor's window
# exists this runs the command-line tool on a Freedoom map.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTESSALY_TESTS=OFF -DTESSALY_BENCH=OFF
cmake --build build/release -j "$(nproc)"
WAD=/usr/share/games/doom/freedoom2.wad
build/release/tessaly-tool maps "$WAD"
build/release/tessaly-tool stats "$WAD" MAP01
