#!/usr/bin/env bash
# Builds the Debian package krellix_<version>_<arch>.deb with CPack into build/
# and prints its path. Install it with: sudo apt-get install ./build/krellix_*.deb
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh --packaging
cmake -S . -B build -G Ninja -DKRELLIX_PACKAGE=ON >&2
cmake --build build -j "$(nproc)" >&2
rm -f build/krellix_*.deb
(cd build && cpack -G DEB) >&2
ls "$(pwd)"/build/krellix_*.deb
