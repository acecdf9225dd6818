#!/usr/bin/env bash
# Installs what is missing, builds Tessaly and starts the editor on freedoom2.wad, opening
# map selection. The editor works on a copy kept in the user's data folder
# ($XDG_DATA_HOME/ZEPH Tessaly, by default ~/.local/share/ZEPH Tessaly), so edits never
# touch the package's file and survive from one run to the next. Without a display it says
# so and shows what the command-line tool does with the same wad instead.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTESSALY_TESTS=OFF -DTESSALY_BENCH=OFF
cmake --build build/release -j "${JOBS:-$(nproc)}"

PACKAGED=/usr/share/games/doom/freedoom2.wad
DATA="${XDG_DATA_HOME:-$HOME/.local/share}/ZEPH Tessaly"
WAD="$DATA/freedoom2.wad"
mkdir -p "$DATA"
[ -f "$WAD" ] || cp "$PACKAGED" "$WAD"

# A display the editor can open: Wayland, or an X server that answers.
if [ -z "${WAYLAND_DISPLAY:-}" ] && ! { [ -n "${DISPLAY:-}" ] && timeout 5 xdotool getdisplaygeometry >/dev/null 2>&1; }; then
  echo "No display to open the editor on; here is what tessaly-tool does with $WAD instead:"
  TOOL=build/release/tessaly-tool
  set -x
  "$TOOL" maps "$WAD"
  "$TOOL" stats "$WAD" MAP01
  "$TOOL" render "$WAD" MAP01 "$DATA/MAP01.png"
  exit 0
fi
exec build/release/tessaly "$WAD"
