#!/bin/bash
# Differential check on small random documents: every answer of morvane2 must
# pass cudf-check, and under paranoid and trendy it must be equal to or better
# than aspcud's answer (cudf-eval --compare; aspcud is used only for this
# comparison and installed if missing).
# usage: bench/random-check.sh MORVANE2 [COUNT] [FIRST-SEED]
set -u
here=$(cd "$(dirname "$0")" && pwd)
morvane=$1
count=${2:-300}
first=${3:-1}
eval_tool=${CUDF_EVAL:-$here/../../shared/tools/cudf-eval}
if ! command -v aspcud > /dev/null; then
  SUDO=""
  [ "$(id -u)" -eq 0 ] || SUDO="sudo"
  $SUDO apt-get update > /dev/null && $SUDO apt-get install -y aspcud > /dev/null
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
declare -A ours=(
  [paranoid]="-count(removed),-count(changed)"
  [trendy]="-count(removed),-notuptodate(solution),-unsat_recommends(solution),-count(new)"
)
declare -A theirs=(
  [paranoid]="-removed,-changed"
  [trendy]="-removed,-notuptodate,-unsat_recommends,-new"
)
failures=0
for seed in $(seq "$first" $((first + count - 1))); do
  python3 "$here/random_cudf.py" "$seed" > "$work/doc.cudf"
  for name in paranoid trendy; do
    "$morvane" -vv -c "${ours[$name]}" "$work/doc.cudf" > "$work/ours.out" 2> /dev/null
    if ! grep -q '^FAIL$' "$work/ours.out"; then
      sed -n '/^# beginning of solution/,/^# end of solution/p' "$work/ours.out" > "$work/ours.sol"
      if ! cudf-check -cudf "$work/doc.cudf" -sol "$work/ours.sol" 2>&1 | grep -q 'is_solution: true'; then
        echo "seed $seed $name: invalid solution"
        failures=$((failures + 1))
        continue
      fi
    fi
    timeout 60 aspcud "$work/doc.cudf" "$work/theirs.sol" "${theirs[$name]}" > /dev/null 2>&1
    verdict=$(python3 "$eval_tool" -c "$name" "$work/doc.cudf" "$work/ours.out" \
      --compare "$work/theirs.sol" 2> /dev/null | tail -n 1)
    case $verdict in
      better | equal) ;;
      *) echo "seed $seed $name: $verdict"; failures=$((failures + 1)) ;;
    esac
  done
done
echo "checked: $count documents, $failures failures"
[ $failures -eq 0 ]
