#!/usr/bin/env bash
# Integration test of scripts/slurm-league.sh on a real, single-node Slurm
# cluster: installs Debian's slurm-wlm and munge packages if they are missing
# (as root), starts munged, slurmctld and slurmd from a configuration written
# to a temporary folder, runs a small league through the script (shards as a
# job array, then the merge job), checks that the merged results equal the
# same league played on this machine in one run, byte for byte, and stops
# everything it started. Nothing outside the temporary folder is written,
# apart from the packages installed.
# Usage: scripts/slurm-league-test.sh [BUILD_DIR]   (default build; it must hold krellix-run)
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
build=${1:-build}
runner="$root/$build/bin/krellix-run"
[ -x "$runner" ] || { echo "slurm-league-test: no $runner; build first" >&2; exit 1; }
started=$(date +%s)

bash "$root/scripts/install-deps.sh" --slurm
[ "$(id -u)" -eq 0 ] || { echo "slurm-league-test: the cluster's daemons run as root here; run as root" >&2; exit 1; }

work=$(mktemp -d /tmp/krellix-slurm.XXXXXX)
chmod 700 "$work"
daemons=()
cleanup() {
  local status=$?
  if [ -n "${SLURM_CONF:-}" ] && [ -f "$SLURM_CONF" ]; then
    scancel --quiet --full "--user=$(id -un)" 2>/dev/null || true
    for _ in $(seq 1 50); do
      [ -z "$(squeue -h 2>/dev/null)" ] && break
      sleep 0.2
    done
  fi
  # Newest first: slurmd, slurmctld, then munged, each by the id it was started with.
  for ((i = ${#daemons[@]} - 1; i >= 0; i--)); do
    kill "${daemons[i]}" 2>/dev/null || true
    for _ in $(seq 1 50); do
      kill -0 "${daemons[i]}" 2>/dev/null || break
      sleep 0.1
    done
    kill -KILL "${daemons[i]}" 2>/dev/null || true
  done
  if [ "$status" -ne 0 ]; then
    for log in "$work"/*.log "$work"/results/logs/*; do
      [ -s "$log" ] || continue
      echo "---- $log (last lines)" >&2
      tail -n 20 "$log" >&2
    done
  fi
  rm -rf "$work"
  exit "$status"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

free_port() {
  local port
  for port in $(seq "$1" $(($1 + 200))); do
    if ! (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null; then
      echo "$port"
      return
    fi
  done
  echo "slurm-league-test: no free port from $1" >&2
  exit 1
}

# MUNGE, which Slurm authenticates with, on a key and socket of its own.
dd if=/dev/urandom of="$work/munge.key" bs=1024 count=1 status=none
chmod 400 "$work/munge.key"
munged --foreground --force --key-file="$work/munge.key" --socket="$work/munge.socket" \
  --pid-file="$work/munged.pid" --log-file="$work/munged.log" --seed-file="$work/munged.seed" \
  2>>"$work/munged.out" &
daemons+=($!)
for _ in $(seq 1 50); do [ -S "$work/munge.socket" ] && break; sleep 0.1; done
[ -S "$work/munge.socket" ] || { echo "slurm-league-test: munged did not start" >&2; exit 1; }

controller_port=$(free_port 16817)
node_port=$(free_port $((controller_port + 1)))
# The node as slurmd sees it (cores, memory), named localhost.
node=$(slurmd -C | head -n 1 | sed 's/^NodeName=[^ ]*/NodeName=localhost/')
mkdir -p "$work/state" "$work/spool" "$work/results"
cat >"$work/slurm.conf" <<CONF
ClusterName=krellixtest
SlurmctldHost=localhost
SlurmctldPort=$controller_port
SlurmdPort=$node_port
SlurmUser=root
SlurmdUser=root
AuthType=auth/munge
CredType=cred/munge
AuthInfo=socket=$work/munge.socket
StateSaveLocation=$work/state
SlurmdSpoolDir=$work/spool
SlurmctldPidFile=$work/slurmctld.pid
SlurmdPidFile=$work/slurmd.pid
SlurmctldLogFile=$work/slurmctld.log
SlurmdLogFile=$work/slurmd.log
ProctrackType=proctrack/linuxproc
TaskPlugin=task/none
JobAcctGatherType=jobacct_gather/none
AccountingStorageType=accounting_storage/none
JobCompType=jobcomp/none
MpiDefault=none
SelectType=select/cons_tres
SelectTypeParameters=CR_Core
SchedulerParameters=sched_interval=2
ReturnToService=2
$node State=UNKNOWN
PartitionName=krellix Nodes=localhost Default=YES MaxTime=INFINITE State=UP
CONF
export SLURM_CONF="$work/slurm.conf"

slurmctld -D -i -f "$SLURM_CONF" >>"$work/slurmctld.log" 2>&1 &
daemons+=($!)
slurmd -D -N localhost -f "$SLURM_CONF" >>"$work/slurmd.log" 2>&1 &
daemons+=($!)
state=""
for _ in $(seq 1 150); do
  state=$(sinfo -h -N -o %T 2>/dev/null || true)
  [ "$state" = "idle" ] && break
  sleep 0.2
done
[ "$state" = "idle" ] || { echo "slurm-league-test: the node did not come up (state '$state')" >&2; exit 1; }
echo "slurm-league-test: cluster up after $(($(date +%s) - started)) s"

# A league that cannot be played fails before anything is queued.
if bash scripts/slurm-league.sh --output "$work/bad" --runner "$runner" -- --config no/such.cfg bot smartbot \
  2>"$work/bad.err"; then
  echo "slurm-league-test: a league without its configuration file was submitted" >&2
  exit 1
fi
grep -q "Failed to open file no/such.cfg" "$work/bad.err"
[ -z "$(squeue -h)" ] || { echo "slurm-league-test: a league that cannot be played was queued" >&2; exit 1; }

league=(--seed 11 --games 2 --maps 12x10,14x10:2:2 --max-turns 300 --config examples/configs/standard.cfg
  bot smartbot examples/robots/patrol.as examples/robots/scanner.as)
league_started=$(date +%s)
bash scripts/slurm-league.sh --shards 3 --output "$work/results" --runner "$runner" --wait -- "${league[@]}"
echo "slurm-league-test: league on Slurm took $(($(date +%s) - league_started)) s"

for index in 0 1 2; do
  [ -s "$work/results/shard-$index.json" ] || { echo "slurm-league-test: shard $index left no results" >&2; exit 1; }
done
"$runner" --league --quiet --json "${league[@]}" >"$work/local.json"
"$runner" --league --quiet "${league[@]}" >"$work/local.txt"
cmp "$work/local.json" "$work/results/league.json" || {
  echo "slurm-league-test: the merged results differ from one run on this machine" >&2
  diff "$work/local.json" "$work/results/league.json" | head -n 20 >&2
  exit 1
}
cmp "$work/local.txt" "$work/results/league.txt"
grep -q "<h2>Head to head</h2>" "$work/results/league.html"
# A shard lost: the merge names it, and again.sh plays it again and merges.
rm "$work/results/shard-1.json" "$work/results/league.json"
if merge_error=$(bash "$work/results/merge-job.sh" "$runner" "$work/results" 2>&1); then
  echo "slurm-league-test: the merge went through without shard 1" >&2
  exit 1
fi
[ "$merge_error" = "Shard 1/3 is missing" ] || { echo "slurm-league-test: unexpected: $merge_error" >&2; exit 1; }
bash "$work/results/again.sh" 1
for _ in $(seq 1 300); do
  [ -s "$work/results/league.json" ] && [ -z "$(squeue -h)" ] && break
  sleep 0.2
done
cmp "$work/local.json" "$work/results/league.json"

games=$(grep -c '"outcome":' "$work/local.json")
echo "slurm-league-test: passed: $games games in 3 shards merged equal one run ($(($(date +%s) - started)) s in all)"
