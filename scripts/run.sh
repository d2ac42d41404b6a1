#!/usr/bin/env bash
# Sets up, builds and starts the station.
#
# With a display the window opens on the simulated station (virtual turntables, virtual
# sound card, modelled loudspeaker); --hardware selects the real serial ports and sound
# card. Without a display (a server, CI) it measures a complete simulated 10-degree
# balloon headless, writes the balloon file and rendered pictures into results/, and
# prints where they are with a short summary.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j "$(nproc)" --target balloon-station balloon-cli

if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  exec build/ui/balloon-station "$@"
fi
for arg in "$@"; do
  if [ "$arg" = "--hardware" ]; then
    echo "The real station is driven from the window, and there is no display here." >&2
    echo "Start it from a desktop session, or: xvfb-run -a build/ui/balloon-station --hardware" >&2
    exit 1
  fi
done

cli=build/cli/balloon-cli
results="results/$(date +%Y%m%d-%H%M%S)"
mkdir -p "$results"
echo "No display: measuring a simulated 10-degree balloon headless into $results/"
"$cli" simulate --step 10 --order 16 --out "$results/balloon.bal"

# The surface at a few frequencies (points 200, 400, 600 of the 10 Hz .. 50 kHz axis),
# in Fine mode, and once in Raw mode.
for bin in 200 400 600; do
  "$cli" render "$results/balloon.bal" --mode fine --bin "$bin" --out "$results/fine-bin$bin.png"
done
"$cli" render "$results/balloon.bal" --mode raw --bin 400 --out "$results/raw-bin400.png"
"$cli" plot "$results/balloon.bal" >/dev/null

echo
"$cli" info "$results/balloon.bal"
echo
echo "Pictures (surface view at bins 200, 400 and 600: about 98 Hz, 950 Hz and 9.2 kHz):"
ls -1 "$results"/*.png
echo "Polar maps and directivity: $results/balloon-plots/"
echo "To see the window on a server: xvfb-run -a build/ui/balloon-station"
