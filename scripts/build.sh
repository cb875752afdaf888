#!/usr/bin/env bash
# Configures and builds Krellix. Usage: scripts/build.sh [--sanitize]
# The build goes to build/ (or build-sanitize/ with --sanitize).
set -euo pipefail
cd "$(dirname "$0")/.."

build_dir=build
options=()
if [ "${1:-}" = "--sanitize" ]; then
  build_dir=build-sanitize
  options+=(-DKRELLIX_SANITIZE=ON -DKRELLIX_BUILD_BENCH=OFF -DCMAKE_BUILD_TYPE=Debug)
fi

# The build's own output goes to standard error, so that callers can read
# the build directory from standard output and still see what failed.
cmake -S . -B "$build_dir" -G Ninja "${options[@]}" >&2
cmake --build "$build_dir" -j "$(nproc)" >&2
echo "$build_dir"
