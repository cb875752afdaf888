#!/usr/bin/env bash
# Installs what is missing, builds and runs every test.
# Usage: scripts/test.sh [--sanitize | --thread]
#   --sanitize: every test under ASan and UBSan
#   --thread:   the session, tournament and parallel-game tests under ThreadSanitizer
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh
build_dir=$(bash scripts/build.sh "$@" | tail -n 1)

export QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
export TSAN_OPTIONS=${TSAN_OPTIONS:-halt_on_error=1:second_deadlock_stack=1}
tests=()
if [ "${1:-}" = "--thread" ]; then
  # Only these suites are built there.
  tests=(-R '^(GameSession|GameSessionManager|Tournament|TournamentReport|JsonString|Determinism)\.')
fi
ctest --test-dir "$build_dir" --output-on-failure -j "$(nproc)" "${tests[@]}"
