#!/usr/bin/env bash
# Configures and builds Krellix. Usage: scripts/build.sh [--sanitize | --thread]
# The build goes to build/, to build-sanitize/ with --sanitize (AddressSanitizer
# and UndefinedBehaviorSanitizer), or to build-tsan/ with --thread
# (ThreadSanitizer; only the engine and the test suites that run games on
# several threads: the sessions, tournaments and parallel games).
set -euo pipefail
cd "$(dirname "$0")/.."

build_dir=build
options=()
targets=()
case "${1:-}" in
  --sanitize)
    build_dir=build-sanitize
    options+=(-DKRELLIX_SANITIZE=ON -DKRELLIX_BUILD_BENCH=OFF -DCMAKE_BUILD_TYPE=Debug)
    ;;
  --thread)
    build_dir=build-tsan
    options+=(-DKRELLIX_SANITIZE_THREAD=ON -DKRELLIX_BUILD_BENCH=OFF -DKRELLIX_BUILD_VIEWER=OFF
              -DCMAKE_BUILD_TYPE=RelWithDebInfo)
    # The robot host tries every script compile, so the script games need it too.
    targets+=(--target GameSessionTest TournamentTest DeterminismTest krellix-robothost)
    ;;
esac

# The build's own output goes to standard error, so that callers can read
# the build directory from standard output and still see what failed.
cmake -S . -B "$build_dir" -G Ninja "${options[@]}" >&2
cmake --build "$build_dir" -j "$(nproc)" "${targets[@]}" >&2
echo "$build_dir"
