#!/usr/bin/env bash
# Makes the pictures in docs/images from the real programs, offscreen: measures a
# simulated 5-degree balloon with balloon-cli, opens it in balloon-station in Fine mode
# and saves the window, and draws the directivity plots of the same balloon.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)

cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j "$(nproc)" --target balloon-station balloon-cli
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

build/cli/balloon-cli simulate --step 5 --out "$work/balloon.bal"
# In an empty folder the window starts from its built-in preferences.
(cd "$work" && QT_QPA_PLATFORM=offscreen "$root/build/ui/balloon-station" \
  --open balloon.bal --mode fine --screenshot "$root/docs/images/main-window.png" 2>/dev/null)
build/cli/balloon-cli plot "$work/balloon.bal" --out "$work/plots" >/dev/null
cp "$work/plots/polar-map-hor.png" "$work/plots/directivity-index.png" \
  "$work/plots/polar-plots.png" docs/images/
echo "Pictures in docs/images:"
ls -1 docs/images
