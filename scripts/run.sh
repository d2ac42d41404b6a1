#!/usr/bin/env bash
# Sets up, builds and starts the station. With a display the window opens on the
# simulated station (virtual turntables, virtual sound card, modelled loudspeaker);
# --hardware selects the real serial ports and sound card. Without a display it says how
# to get one.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j "$(nproc)" --target balloon-station balloon-cli

if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  exec build/ui/balloon-station "$@"
fi
echo "No display found. To see the window on a server, run it under a virtual display:"
echo "  xvfb-run -a build/ui/balloon-station"
exit 0
