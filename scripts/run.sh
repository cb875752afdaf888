#!/usr/bin/env bash
# Installs what is missing, builds Krellix and shows a game in the viewer, or
# plays it in the terminal where there is no display.
# Usage: scripts/run.sh [GAME_FILE [krellix-run options]]
# Without arguments it plays the bundled duel, stopped after 5000 turns
# should the two teams ever lock each other in place.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh
build_dir=$(bash scripts/build.sh | tail -n 1)
# The viewer takes a game file only; runner options ask for the terminal.
if [ $# -le 1 ]; then
  game=${1:-examples/games/duel.txt}
  if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; then
    exec "$build_dir/bin/krellix" "$game"
  fi
  echo "run.sh: no display (DISPLAY and WAYLAND_DISPLAY are empty): playing $game in the terminal with the headless runner instead of the viewer." >&2
fi
if [ $# -eq 0 ]; then
  set -- examples/games/duel.txt --max-turns 5000
fi
exec "$build_dir/bin/krellix-run" "$@"
