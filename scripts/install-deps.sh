#!/usr/bin/env bash
# Installs the Debian packages Krellix needs to build, test and run.
# Idempotent, and silent when everything is already there.
# Usage: scripts/install-deps.sh [--packaging] [--chromium] [--slurm]
#   --packaging  also what building the Debian package and testing it in a
#                fresh Debian root need (scripts/package.sh, tests/package/)
#   --chromium   also Chromium, with which a test renders the league report
#                (skipped where it is absent)
#   --slurm      also Slurm and Munge, for the league on a single-node
#                cluster (scripts/slurm-league-test.sh)
set -euo pipefail

packages=(
  cmake ninja-build g++ pkg-config
  qtbase5-dev
  angelscript-dev libangelscript-addon2.35.1
  libgtest-dev libgmock-dev libbenchmark-dev zlib1g-dev nlohmann-json3-dev libseccomp-dev
  clang libclang-rt-14-dev
  xvfb xauth
)
for option in "$@"; do
  case "$option" in
    --packaging) packages+=(dpkg-dev help2man librsvg2-bin debootstrap) ;;
    --chromium) packages+=(chromium) ;;
    --slurm) packages+=(slurm-wlm munge) ;;
    *) echo "install-deps: unknown option $option" >&2; exit 2 ;;
  esac
done

missing=()
for package in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$package")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=""
if [ "$(id -u)" -ne 0 ]; then
  command -v sudo >/dev/null || { echo "install-deps: run as root to install: ${missing[*]}" >&2; exit 1; }
  sudo="sudo"
fi
echo "install-deps: installing ${missing[*]}" >&2
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq >/dev/null
$sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
