#!/usr/bin/env bash
# Runs every fuzz program briefly (FUZZ_SECONDS, 20 s each by default). Each fuzz/*Fuzz.cpp
# was built into BUILD_DIR/fuzz/<name> by a -DBALLOON_FUZZ=ON build with clang. Seeds come
# from fuzz/corpus/<name>/; new inputs go to a scratch folder, crashes to
# BUILD_DIR/fuzz-artifacts/<name>/. Exits 1 when any program is missing or finds a fault.
set -euo pipefail
if [ $# -lt 1 ]; then
  echo "usage: fuzz/run.sh BUILD_DIR" >&2
  exit 2
fi
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "$1" && pwd)
seconds=${FUZZ_SECONDS:-20}

status=0
for source in "$here"/*Fuzz.cpp; do
  [ -e "$source" ] || continue
  name=$(basename "$source" .cpp)
  program="$build/fuzz/$name"
  if [ ! -x "$program" ]; then
    echo "fuzz: $program is missing (build with -DBALLOON_FUZZ=ON and CXX=clang++)" >&2
    status=1
    continue
  fi
  scratch=$(mktemp -d)
  artifacts="$build/fuzz-artifacts/$name"
  rm -rf "$artifacts"
  mkdir -p "$artifacts"
  if [ -d "$here/corpus/$name" ]; then cp -R "$here/corpus/$name/." "$scratch/"; fi
  echo "== $name (${seconds} s)"
  if ! ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
      "$program" -max_total_time="$seconds" -timeout=10 -print_final_stats=1 \
      -artifact_prefix="$artifacts/" "$scratch" 2>&1 | tail -n 60; then
    status=1
  fi
  # tail hides the program's status; a fault leaves an artifact behind.
  if compgen -G "$artifacts/*" >/dev/null; then
    echo "fuzz: $name found a fault, see $artifacts" >&2
    status=1
  fi
  rm -rf "$scratch"
done
exit $status
