#!/usr/bin/env bash
# Submits a Krellix league to Slurm: a job array whose task I plays shard I of
# N (krellix-run --league --shard I/N --json), and a merge job that starts
# when every task has ended and combines the shards (krellix-run --merge).
#
# Usage: scripts/slurm-league.sh [--shards N] [--output DIR] [--runner PATH]
#          [--cpus-per-task C] [--sbatch-option OPTION]... [--wait]
#          -- LEAGUE_OPTIONS... PROGRAM...
#
#   --shards N          array tasks, one shard each (default 4)
#   --output DIR        where the shards and the merged results go; it must be
#                       on a file system every node sees (default league-results)
#   --runner PATH       krellix-run as the nodes find it (default: build/ of this
#                       checkout, else krellix-run on PATH)
#   --cpus-per-task C   cores per task, each playing a game at a time (default 1)
#   --sbatch-option O   passed to both sbatch calls (repeatable), for example
#                       --sbatch-option=--partition=long --sbatch-option=--time=2:00:00
#   --wait              wait for the merge job and exit with its status
#
# Everything after -- goes to krellix-run --league unchanged (--games, --maps,
# --config, --max-turns, the programs, ...); without --seed the script picks
# one, since every shard must play the same league. Jobs run in the current
# directory, so relative paths are read there on the nodes.
#
# Results: DIR/shard-I.json (one per task; a task writes it whole or not at
# all), DIR/league.json, DIR/league.txt and DIR/league.html from the merge,
# DIR/logs/ with every job's standard output and error. A shard that failed
# leaves no file, and the merge job then fails naming the missing shard;
# DIR/again.sh I... submits those shards again and a merge after them.
set -euo pipefail

usage() {
  sed -n '2,/^set -euo/p' "$0" | sed '$d; s/^# \{0,1\}//' >&2
  exit 2
}

shards=4
output=league-results
runner=""
cpus=1
wait=0
sbatch_options=()
while [ $# -gt 0 ]; do
  case "$1" in
    --shards) shards=${2:?--shards needs a number}; shift 2 ;;
    --shards=*) shards=${1#*=}; shift ;;
    --output) output=${2:?--output needs a directory}; shift 2 ;;
    --output=*) output=${1#*=}; shift ;;
    --runner) runner=${2:?--runner needs a path}; shift 2 ;;
    --runner=*) runner=${1#*=}; shift ;;
    --cpus-per-task) cpus=${2:?--cpus-per-task needs a number}; shift 2 ;;
    --cpus-per-task=*) cpus=${1#*=}; shift ;;
    --sbatch-option) sbatch_options+=("${2:?--sbatch-option needs an option}"); shift 2 ;;
    --sbatch-option=*) sbatch_options+=("${1#*=}"); shift ;;
    --wait) wait=1; shift ;;
    --) shift; break ;;
    -h|--help) usage ;;
    *) echo "slurm-league: unknown option '$1' (league options go after --)" >&2; usage ;;
  esac
done
[ $# -gt 0 ] || { echo "slurm-league: no league given after --" >&2; usage; }
[[ "$shards" =~ ^[1-9][0-9]*$ ]] || { echo "slurm-league: --shards needs a positive number, not '$shards'" >&2; exit 2; }
[[ "$cpus" =~ ^[1-9][0-9]*$ ]] || { echo "slurm-league: --cpus-per-task needs a positive number, not '$cpus'" >&2; exit 2; }

if [ -z "$runner" ]; then
  runner="$(cd "$(dirname "$0")/.." && pwd)/build/bin/krellix-run"
  [ -x "$runner" ] || runner=$(command -v krellix-run || true)
fi
[ -n "$runner" ] && [ -x "$runner" ] || { echo "slurm-league: no krellix-run found; give --runner PATH" >&2; exit 1; }
runner=$(cd "$(dirname "$runner")" && pwd)/$(basename "$runner")

league=("$@")
has_seed=0
for argument in "${league[@]}"; do
  case "$argument" in
    --seed|--seed=*) has_seed=1 ;;
    --shard|--shard=*|--json|--merge|--report|--report=*)
      echo "slurm-league: $argument is the script's to give, not the league's" >&2; exit 2 ;;
  esac
done
if [ "$has_seed" -eq 0 ]; then
  league=(--seed "$(date +%s)" "${league[@]}")
fi

# Check the league here before anything is queued, so that a bad option,
# program list, map or configuration fails once and not in every task: play
# its first game only (shard 0 of very many), for at most one turn unless the
# league sets its own limit.
if ! error=$("$runner" --league --quiet --jobs 1 --max-turns 1 --shard 0/4294967295 "${league[@]}" 2>&1 >/dev/null)
then
  echo "slurm-league: the league cannot be played:" >&2
  echo "$error" >&2
  exit 1
fi

mkdir -p "$output/logs"
output=$(cd "$output" && pwd)
rm -f "$output"/shard-*.json "$output"/league.json "$output"/league.txt "$output"/league.html

cat >"$output/shard-job.sh" <<'SHARD'
#!/usr/bin/env bash
# One task of the league's job array: plays shard SLURM_ARRAY_TASK_ID of N.
# Arguments: RUNNER N OUTPUT_DIR LEAGUE_OPTIONS...
set -euo pipefail
runner=$1 count=$2 output=$3
shift 3
index=${SLURM_ARRAY_TASK_ID:?not a task of a job array}
partial="$output/shard-$index.json.partial"
"$runner" --league --quiet --json --jobs "${SLURM_CPUS_PER_TASK:-1}" --shard "$index/$count" "$@" >"$partial"
mv "$partial" "$output/shard-$index.json"
SHARD
cat >"$output/merge-job.sh" <<'MERGE'
#!/usr/bin/env bash
# Merges the shards of the league into its results.
# Arguments: RUNNER OUTPUT_DIR
set -euo pipefail
runner=$1 output=$2
shopt -s nullglob
shards=("$output"/shard-*.json)
[ ${#shards[@]} -gt 0 ] || { echo "merge: no shard results in $output" >&2; exit 1; }
"$runner" --merge --json "${shards[@]}" >"$output/league.json.partial"
"$runner" --merge --report "$output/league.html" "${shards[@]}" >"$output/league.txt"
mv "$output/league.json.partial" "$output/league.json"
MERGE
chmod +x "$output/shard-job.sh" "$output/merge-job.sh"

shard_options=("${sbatch_options[@]}" --job-name=krellix-league --cpus-per-task="$cpus"
  --output="$output/logs/shard-%a.out" --error="$output/logs/shard-%a.err")
shard_command=("$output/shard-job.sh" "$runner" "$shards" "$output" "${league[@]}")
merge_options=("${sbatch_options[@]}" --job-name=krellix-league-merge
  --output="$output/logs/merge.out" --error="$output/logs/merge.err")
merge_command=("$output/merge-job.sh" "$runner" "$output")

# For shards that failed: DIR/again.sh I... submits them again and a new merge.
{
  echo '#!/usr/bin/env bash'
  echo '# Plays the given shards of this league again (by index), then merges.'
  echo 'set -euo pipefail'
  echo '[ $# -gt 0 ] || { echo "usage: $0 SHARD_INDEX..." >&2; exit 2; }'
  echo 'tasks=$(IFS=,; echo "$*")'
  echo "job=\$(sbatch --parsable $(printf '%q ' "${shard_options[@]}")--array=\"\$tasks\" $(printf '%q ' "${shard_command[@]}"))"
  echo "echo \"shards: job \${job%%;*}, tasks \$tasks\""
  echo "sbatch $(printf '%q ' "${merge_options[@]}")--dependency=\"afterany:\${job%%;*}\" $(printf '%q ' "${merge_command[@]}")"
} >"$output/again.sh"
chmod +x "$output/again.sh"

array_job=$(sbatch --parsable "${shard_options[@]}" --array="0-$((shards - 1))" "${shard_command[@]}")
array_job=${array_job%%;*}
echo "shards: job $array_job, tasks 0-$((shards - 1))"

# afterany: the merge also runs when a task failed, and then names the missing shard.
merge_options+=(--dependency="afterany:$array_job")
if [ "$wait" -eq 1 ]; then
  echo "merge: waiting for it; results in $output"
  status=0
  sbatch --parsable "${merge_options[@]}" --wait "${merge_command[@]}" >/dev/null || status=$?
  [ "$status" -eq 0 ] || cat "$output/logs/merge.err" >&2
  exit "$status"
fi
merge_job=$(sbatch --parsable "${merge_options[@]}" "${merge_command[@]}")
merge_job=${merge_job%%;*}
echo "merge: job $merge_job; results in $output/league.json, league.txt and league.html"
