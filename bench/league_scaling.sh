#!/usr/bin/env bash
# Games per second of a league with one and with two jobs: plays the same
# league (four programs, the default maps, 5000-turn limit) with --jobs 1 and
# --jobs 2, prints games per second by the wall clock and the CPU time of
# each run, and fails if the two results documents differ. On a loaded machine
# the CPU time says more than the wall clock; the load average is printed.
# Usage: bench/league_scaling.sh [BUILD_DIR] [SEEDS]   (defaults: build, 2)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
seeds=${2:-2}
runner="$build/bin/krellix-run"
[ -x "$runner" ] || { echo "league_scaling: no $runner; build it first" >&2; exit 1; }

league=(--league --quiet --json --seed 1 --games "$seeds" --config examples/configs/standard.cfg
  bot smartbot examples/robots/patrol.as examples/robots/scanner.as)
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT

# Prints "wall user system" in seconds.
play() {
  local jobs=$1
  local TIMEFORMAT='%R %U %S'
  { time "$runner" --jobs "$jobs" "${league[@]}" >"$out/jobs$jobs.json" 2>/dev/null; } 2>&1
}

load_before=$(cut -d ' ' -f 1-3 /proc/loadavg)
read -r wall1 user1 sys1 < <(play 1)
read -r wall2 user2 sys2 < <(play 2)
if ! cmp -s "$out/jobs1.json" "$out/jobs2.json"; then
  echo "league_scaling: --jobs 1 and --jobs 2 gave different results" >&2
  exit 1
fi
games=$(grep -c '"outcome":' "$out/jobs1.json")
echo "league: 4 programs, default maps, $seeds seeds per pairing and map: $games games; cores: $(nproc)"
echo "load average before: $load_before; after: $(cut -d ' ' -f 1-3 /proc/loadavg)"
awk -v n="$games" -v w1="$wall1" -v u1="$user1" -v s1="$sys1" -v w2="$wall2" -v u2="$user2" -v s2="$sys2" 'BEGIN {
  printf "jobs 1: %.1f s wall, %.1f s CPU: %.1f games/s (%.1f games per CPU second)\n", w1, u1 + s1, n / w1, n / (u1 + s1)
  printf "jobs 2: %.1f s wall, %.1f s CPU: %.1f games/s (%.1f games per CPU second)\n", w2, u2 + s2, n / w2, n / (u2 + s2)
}'
