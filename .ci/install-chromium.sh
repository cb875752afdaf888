#!/usr/bin/env bash
# Installs Debian's Chromium, which the league report test renders the report
# with. A CI need only: developers without it see that one test skipped.
set -euo pipefail
command -v chromium >/dev/null 2>&1 && exit 0
sudo=""
if [ "$(id -u)" -ne 0 ]; then
  command -v sudo >/dev/null || { echo "install-chromium: run as root to install chromium" >&2; exit 1; }
  sudo="sudo"
fi
echo "install-chromium: installing chromium" >&2
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq >/dev/null
$sudo apt-get install -y -qq --no-install-recommends chromium >/dev/null
