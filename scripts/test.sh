#!/usr/bin/env bash
# Sets up, builds and runs every test: the full build (core, adapters, GUI, command-line
# tool) and its tests, then the core tests again under AddressSanitizer and
# UndefinedBehaviorSanitizer, then the brief fuzz runs. Ends with CTest's summary.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)

bash scripts/setup.sh
jobs=$(nproc)

echo "== Build and test (build/)"
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j "$jobs"

echo "== Sanitizer build of the core (build-asan/)"
cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DBALLOON_CORE_ONLY=ON \
  -DBALLOON_SANITIZE=ON -DCMAKE_CXX_FLAGS_DEBUG="-O1 -g" >/dev/null
cmake --build build-asan -j "$jobs"

if [ -f fuzz/CMakeLists.txt ]; then
  echo "== Fuzz build (build-fuzz/)"
  CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DBALLOON_CORE_ONLY=ON -DBALLOON_FUZZ=ON -DBALLOON_BENCH=OFF >/dev/null
  # Only the fuzz programs (and the core they link): the tests run in the other builds.
  fuzz_targets=$(for f in fuzz/*Fuzz.cpp; do basename "$f" .cpp; done)
  # shellcheck disable=SC2086
  cmake --build build-fuzz -j "$jobs" --target $fuzz_targets
fi

status=0
echo "== Sanitizer tests"
(cd build-asan && ASAN_OPTIONS=detect_leaks=0 UBSAN_OPTIONS=print_stacktrace=1 \
  ctest --output-on-failure -j "$jobs") || status=1

if [ -d build-fuzz ] && [ -f fuzz/run.sh ]; then
  echo "== Brief fuzz runs"
  bash fuzz/run.sh build-fuzz || status=1
fi

echo "== Tests"
(cd build && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j "$jobs") || status=1
exit $status
