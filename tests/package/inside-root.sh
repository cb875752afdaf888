#!/usr/bin/env bash
# Runs inside the fresh Debian root made by package-test.sh. Usage: inside-root.sh PACKAGE.deb
set -euo pipefail
deb=$1
export DEBIAN_FRONTEND=noninteractive
step() { echo "inside-root: $*" >&2; }
fail() { echo "inside-root: FAILED: $*" >&2; exit 1; }

step "installing $deb with its declared dependencies only"
apt-get update -qq
apt-get install -y -qq --no-install-recommends "$deb" >/dev/null

examples=/usr/share/krellix/examples
mkdir -p /tmp/empty
cd /tmp/empty

step "versions and help, without a display"
[ "$(krellix --version)" = "$(krellix-run --version | sed 's/krellix-run/krellix/')" ] || fail "the two programs disagree on the version"
krellix --version | grep -Eq '^krellix [0-9]+\.[0-9]+\.[0-9]+$' || fail "krellix --version"
krellix --help | grep -q 'Usage: krellix' || fail "krellix --help"
man -w krellix-run >/dev/null 2>&1 || [ -f /usr/share/man/man1/krellix-run.1.gz ] || fail "no man page for krellix-run"
[ -f /usr/share/man/man1/krellix.1.gz ] || fail "no man page for krellix"

step "playing the installed duel from an empty folder"
krellix-run "$examples/games/duel.txt" --seed 7 --max-turns 300 --replay /tmp/empty/duel-recording >duel.out
grep -q '^Seed: 7$' duel.out || { cat duel.out >&2; fail "the duel did not report its seed"; }
grep -Eq '^(Winner: |No winner after )' duel.out || { cat duel.out >&2; fail "the duel reported no outcome"; }

step "playing the installed islands, a drawn map, from an empty folder"
krellix-run "$examples/games/islands.txt" --seed 3 --max-turns 100 >islands.out
grep -q '^Setting map ../maps/islands.map (Islands): ' islands.out || { cat islands.out >&2; fail "the islands map was not loaded"; }

step "playing the installed script against native robot game"
krellix-run "$examples/games/script-vs-native.txt" --seed 3 --max-turns 200 >native.out ||
  { cat native.out >&2; fail "script-vs-native did not play"; }
grep -q 'Adding team Native' native.out || fail "the native team was not loaded"

step "starting the viewer offscreen on the duel for a few seconds"
status=0
QT_QPA_PLATFORM=offscreen timeout 4 krellix "$examples/games/duel.txt" >viewer.out 2>viewer.err || status=$?
[ "$status" -eq 124 ] || { cat viewer.out viewer.err >&2; fail "the viewer ended with status $status instead of running"; }
grep -q 'Setting map' viewer.out || { cat viewer.out viewer.err >&2; fail "the viewer did not load the duel"; }

step "installing the test tools (after the package, so they cannot supply its dependencies)"
apt-get install -y -qq --no-install-recommends cmake g++ make desktop-file-utils lintian shared-mime-info libglib2.0-bin >/dev/null

step "recognising a replay by its content"
update-mime-database /usr/share/mime
type=$(gio info -a standard::content-type /tmp/empty/duel-recording | sed -n 's/^ *standard::content-type: //p')
[ "$type" = "application/x-krellix-replay" ] || fail "a replay without its extension is '$type'"
grep -q '^MimeType=application/x-krellix-replay;' /usr/share/applications/krellix.desktop || fail "the viewer is not associated with replays"

step "building the sample robot against the installed SDK"
cmake -S "$examples/sdk" -B /tmp/robot >/dev/null
cmake --build /tmp/robot >/dev/null
cat >built-robot.txt <<GAME
config $examples/configs/standard.cfg
team Built /tmp/robot/libsniper.so
team Red bot
rmap 24 16 2 0
GAME
krellix-run built-robot.txt --seed 11 --max-turns 100 >built.out || { cat built.out >&2; fail "the robot built against the SDK did not play"; }

step "desktop-file-validate and lintian (errors only)"
desktop-file-validate /usr/share/applications/krellix.desktop
lint=0
lintian --fail-on error "$deb" >lintian.out 2>&1 || lint=$?
grep -v 'running with root privileges' lintian.out >&2 || true
[ "$lint" -eq 0 ] || fail "lintian found errors"
step "all checks passed"
