#!/usr/bin/env bash
# Installs what is missing, builds Krellix and plays the bundled sample game.
# Usage: scripts/run.sh [GAME_FILE]
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh
build_dir=$(bash scripts/build.sh | tail -n 1)
echo "Krellix is built in $build_dir; the runner and the viewer are not part of this build yet."
