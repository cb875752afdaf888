#!/usr/bin/env bash
# Builds the game description loader's fuzz target with clang and runs it.
# Usage: scripts/fuzz.sh [SECONDS]   (default 60)
# The target runs in a scratch directory holding copies of the configuration
# files of examples/configs/ and tests/data/games/;
# it resolves only the built-in programs and skips inputs that name other
# paths (see fuzz/GameLoaderFuzzer.cpp). Crashing inputs are kept in
# build-fuzz/findings/.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
seconds=${1:-60}

bash scripts/install-deps.sh
CC=clang CXX=clang++ cmake -S fuzz -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build-fuzz -j "$(nproc)" --target game_loader_fuzzer

work=build-fuzz/run
rm -rf "$work"
mkdir -p "$work/corpus" "$work/examples/configs" "$work/tests/data/games" build-fuzz/findings
cp examples/configs/*.cfg "$work/examples/configs/"
cp tests/data/games/*.cfg "$work/tests/data/games/"
cp examples/games/*.txt tests/data/games/*.txt "$work/corpus/"

cd "$work"
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1}
"$root/build-fuzz/game_loader_fuzzer" corpus -dict="$root/fuzz/game.dict" \
  -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len=4096 \
  -artifact_prefix="$root/build-fuzz/findings/" -print_final_stats=1
