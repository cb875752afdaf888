#!/usr/bin/env bash
# Builds the fuzz targets with clang and runs each for a bounded time: the
# game description loader, the map file reader, then the replay reader.
# Usage: scripts/fuzz.sh [SECONDS]   (per target, default 45)
# The loader's target runs in a scratch directory holding copies of the
# configuration files of examples/configs/ and tests/data/games/ and of the
# map files of examples/maps/ and tests/data/maps/; it resolves
# only the built-in programs and skips inputs that name other paths (see
# fuzz/GameLoaderFuzzer.cpp). The map reader's target reads from memory,
# seeded with the map files. The replay reader's target reads from memory;
# its seed corpus is recorded from short games first. Its inputs may reach
# 400 KB, enough for chunks that inflate to the largest size a chunk may have
# (256 MiB), so that allocation bombs are within its reach. Crashing inputs are
# kept in build-fuzz/findings/ (KRELLIX_FUZZ_BUILD names another build directory).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
seconds=${1:-45}
build=${KRELLIX_FUZZ_BUILD:-build-fuzz}

bash scripts/install-deps.sh
CC=clang CXX=clang++ cmake -S fuzz -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j "$(nproc)" --target game_loader_fuzzer map_reader_fuzzer replay_reader_fuzzer \
  make_replay_corpus

work=$build/run
rm -rf "$work"
mkdir -p "$work/corpus" "$work/map-corpus" "$work/replay-corpus" "$work/examples/configs" "$work/examples/maps" \
  "$work/tests/data/games" "$work/tests/data/maps" "$build/findings"
cp examples/configs/*.cfg "$work/examples/configs/"
cp examples/maps/*.map "$work/examples/maps/"
cp tests/data/games/*.cfg "$work/tests/data/games/"
cp tests/data/maps/*.map "$work/tests/data/maps/"
cp examples/games/*.txt tests/data/games/*.txt "$work/corpus/"
cp examples/maps/*.map tests/data/maps/*.map "$work/map-corpus/"
# The sample games find their configurations and maps next to them; the
# scratch copy keeps them in examples/ and tests/data/.
sed -i -e 's#\.\./configs/#examples/configs/#' -e 's#\.\./maps/#examples/maps/#' "$work"/corpus/*.txt
sed -i -e 's#examples/maps/two-rooms#tests/data/maps/two-rooms#' -e 's#^config rules.cfg#config tests/data/games/rules.cfg#' \
  "$work/corpus/drawn.txt"

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1}
"$build/make_replay_corpus" "$work/replay-corpus"

cd "$work"
"$root/$build/game_loader_fuzzer" corpus -dict="$root/fuzz/game.dict" \
  -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len=4096 \
  -artifact_prefix="$root/$build/findings/" -print_final_stats=1
"$root/$build/map_reader_fuzzer" map-corpus -dict="$root/fuzz/map.dict" \
  -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len=8192 \
  -artifact_prefix="$root/$build/findings/" -print_final_stats=1
"$root/$build/replay_reader_fuzzer" replay-corpus -dict="$root/fuzz/replay.dict" \
  -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len=400000 \
  -artifact_prefix="$root/$build/findings/" -print_final_stats=1
