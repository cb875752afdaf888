#!/usr/bin/env bash
# Builds the fuzz targets with clang and runs each for a bounded time: the
# game description loader, then the replay reader.
# Usage: scripts/fuzz.sh [SECONDS]   (per target, default 45)
# The loader's target runs in a scratch directory holding copies of the
# configuration files of examples/configs/ and tests/data/games/; it resolves
# only the built-in programs and skips inputs that name other paths (see
# fuzz/GameLoaderFuzzer.cpp). The replay reader's target reads from memory;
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
cmake --build "$build" -j "$(nproc)" --target game_loader_fuzzer replay_reader_fuzzer make_replay_corpus

work=$build/run
rm -rf "$work"
mkdir -p "$work/corpus" "$work/replay-corpus" "$work/examples/configs" "$work/tests/data/games" "$build/findings"
cp examples/configs/*.cfg "$work/examples/configs/"
cp tests/data/games/*.cfg "$work/tests/data/games/"
cp examples/games/*.txt tests/data/games/*.txt "$work/corpus/"
# The sample games find their configurations next to them; the scratch copy keeps them in examples/configs.
sed -i 's#\.\./configs/#examples/configs/#' "$work"/corpus/*.txt

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1}
"$build/make_replay_corpus" "$work/replay-corpus"

cd "$work"
"$root/$build/game_loader_fuzzer" corpus -dict="$root/fuzz/game.dict" \
  -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len=4096 \
  -artifact_prefix="$root/$build/findings/" -print_final_stats=1
"$root/$build/replay_reader_fuzzer" replay-corpus -dict="$root/fuzz/replay.dict" \
  -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len=400000 \
  -artifact_prefix="$root/$build/findings/" -print_final_stats=1
