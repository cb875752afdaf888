#!/usr/bin/env bash
# Builds the Debian package and tries it the way a user would, in a fresh
# Debian root made with debootstrap: apt-get installs the package there, so its
# declared dependencies are all that gets it running; then inside-root.sh plays
# the installed examples from an empty folder, starts the viewer offscreen,
# builds a robot against the installed SDK and runs desktop-file-validate and
# lintian. The root lives in a temporary folder that is removed at the end, so
# this machine is left as it was (but for the packages install-deps.sh adds).
# Needs root. KRELLIX_DEBIAN_MIRROR names another Debian mirror.
set -euo pipefail
cd "$(dirname "$0")/../.."

[ "$(id -u)" -eq 0 ] || { echo "package-test: needs root (debootstrap and chroot)" >&2; exit 1; }
deb=$(bash scripts/package.sh | tail -n 1)
mirror=${KRELLIX_DEBIAN_MIRROR:-http://deb.debian.org/debian}
root=$(mktemp -d /tmp/krellix-package-root.XXXXXX)

cleanup() {
  mountpoint -q "$root/proc" && umount "$root/proc"
  rm -rf --one-file-system "$root"
}
trap cleanup EXIT

echo "package-test: making a fresh Debian 12 root in $root" >&2
start=$(date +%s)
debootstrap --variant=minbase bookworm "$root" "$mirror" >"$root.log" 2>&1 || { cat "$root.log" >&2; exit 1; }
rm -f "$root.log"
echo "package-test: root made in $(( $(date +%s) - start )) s" >&2

mount -t proc proc "$root/proc"
cp /etc/resolv.conf "$root/etc/resolv.conf"
# No service starts inside the root, and no manual page index is rebuilt.
printf '#!/bin/sh\nexit 101\n' >"$root/usr/sbin/policy-rc.d"
chmod +x "$root/usr/sbin/policy-rc.d"
echo "man-db man-db/auto-update boolean false" | chroot "$root" debconf-set-selections
cp "$deb" "$root/tmp/"
cp tests/package/inside-root.sh "$root/tmp/"
chroot "$root" /usr/bin/env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root LANG=C.UTF-8 \
  bash /tmp/inside-root.sh "/tmp/$(basename "$deb")"
echo "package-test: passed in $(( $(date +%s) - start )) s" >&2
