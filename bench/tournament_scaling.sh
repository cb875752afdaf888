#!/usr/bin/env bash
# How a tournament scales with worker threads: plays the same tournament with
# --jobs 1 and --jobs 2 and prints both wall-clock times and their ratio
# (target: at most 0.6 on a machine with 2 free cores), with the CPU time of
# each run: on a loaded machine the wall-clock ratio says little. The two
# tables must be identical; the script fails when they are not.
# Usage: bench/tournament_scaling.sh [BUILD_DIR] [GAMES]   (defaults: build, 20)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
games=${2:-20}
runner="$build/bin/krellix-run"
[ -x "$runner" ] || { echo "tournament_scaling: no $runner; build it first" >&2; exit 1; }

arguments=(--quiet --games "$games" --seed 1 --max-turns 2000 examples/games/duel.txt examples/games/battle4.txt)
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT

# Prints "wall user system" in seconds.
play() {
  local jobs=$1
  local TIMEFORMAT='%R %U %S'
  { time "$runner" --jobs "$jobs" "${arguments[@]}" >"$out/jobs$jobs.txt" 2>/dev/null; } 2>&1
}

read -r wall1 user1 sys1 < <(play 1)
read -r wall2 user2 sys2 < <(play 2)
if ! cmp -s "$out/jobs1.txt" "$out/jobs2.txt"; then
  echo "tournament_scaling: --jobs 1 and --jobs 2 gave different tables" >&2
  diff "$out/jobs1.txt" "$out/jobs2.txt" >&2 || true
  exit 1
fi
echo "games: $games of each of 2 descriptions; cores: $(nproc); load average: $(cut -d ' ' -f 1-3 /proc/loadavg)"
awk -v w1="$wall1" -v u1="$user1" -v s1="$sys1" -v w2="$wall2" -v u2="$user2" -v s2="$sys2" 'BEGIN {
  printf "jobs 1: %.2f s wall, %.2f s CPU\n", w1, u1 + s1
  printf "jobs 2: %.2f s wall, %.2f s CPU\n", w2, u2 + s2
  printf "ratio:  %.2f\n", w2 / w1
}'
