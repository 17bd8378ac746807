#!/bin/bash
# Runs the approximation phase with the project's tavok2 on benchmark
# documents under trendy (four levels): --approx=1 (the last level) and
# --approx=4 (every level). Each answer must be "s APPROX FOUND", a valid
# solution (cudf-check, cudf-eval), with the exact levels' optima those of the
# exact run, and each approximated level's cost no better than its optimum.
# Prints per document and setting the approximated cost against the optimum
# and both times.
# usage: check-approx.sh BUILD_DIR WORKDIR [ID-PREFIX...]   (default: D K)
# Environment: APPROX_ARGS, handed to tavok2 (e.g. "-n 1": the first set only).
set -u
build=$(cd "$1" && pwd)
work=$2
shift 2
[ $# -gt 0 ] || set -- D K
here=$(cd "$(dirname "$0")" && pwd)
corpus=${MORVANE_BENCH:-$(cd "$here/../../shared/bench" && pwd)}
export CUDF_EVAL=${CUDF_EVAL:-$corpus/../tools/cudf-eval}
[ -f "$CUDF_EVAL" ] || { echo "no evaluator at $CUDF_EVAL" >&2; exit 1; }
trendy="-count(removed),-notuptodate(solution),-unsat_recommends(solution),-count(new)"
mkdir -p "$work/docs" "$work/out"
"$here/make-docs.sh" "$work/docs" "$@" || exit 1
export PATH="$build:$PATH"
cd "$work/out" || exit 1  # the temporary files go here

runs=0
jobs="$work/out/jobs.tsv"
: > "$jobs"
declare -A run_line run_problems
for doc in "$work"/docs/*.cudf; do
  id=$(basename "$doc" .cudf)
  keep=no
  for p in "$@"; do case $id in "$p"*) keep=yes ;; esac; done
  [ $keep = yes ] || continue
  start=$(date +%s.%N)
  "$build/morvane2" -vv -c "$trendy" "$doc" > exact.out 2> /dev/null
  exact_seconds=$(echo "$(date +%s.%N) - $start" | bc)
  exact=($(grep '^o ' exact.out | cut -c3-))
  [ ${#exact[@]} -eq 4 ] || continue  # unsatisfiable: nothing to approximate
  for a in 1 4; do
    runs=$((runs + 1))
    problems=""
    start=$(date +%s.%N)
    "$build/morvane2" -vv --approx=$a --approx-args="${APPROX_ARGS:-}" -c "$trendy" "$doc" \
      > approx.out 2> /dev/null
    status=$?
    seconds=$(echo "$(date +%s.%N) - $start" | bc)
    [ $status -eq 0 ] || problems+=" exit=$status"
    grep -q '^s APPROX FOUND$' approx.out || problems+=" no-APPROX-FOUND"
    costs=($(grep '^o ' approx.out | cut -c3-))
    solved=$((4 - a))
    for ((l = 0; l < 4; l++)); do
      if [ $l -lt $solved ]; then
        [ "${costs[$l]:-}" = "${exact[$l]}" ] || problems+=" level$l-differs"
      elif [ "${costs[$l]:-0}" -lt "${exact[$l]}" ]; then
        problems+=" level$l-below-optimum"
      fi
    done
    sol="$work/out/$id.$a.sol"
    sed -n '/^# beginning of solution/,/^# end of solution/p' approx.out > "$sol"
    cudf-check -cudf "$doc" -sol "$sol" 2>&1 | grep -q 'is_solution: true' || problems+=" cudf-check"
    printf '%s\t%s\t%s\t%s\n' "$runs" trendy "$doc" "$sol" >> "$jobs"
    ls tavok_* > /dev/null 2>&1 && problems+=" files-left"
    line=$(printf '%-32s approx=%s last level %s (optimum %s) %6.2fs (exact %6.2fs)' "$id" "$a" \
      "${costs[3]:-?}" "${exact[3]}" "$seconds" "$exact_seconds")
    run_line[$runs]=$line
    run_problems[$runs]=$problems
  done
done

# every solution through cudf-eval in one process
declare -A evaluated
while IFS=$'\t' read -r run status _costs; do
  evaluated[$run]=$status
done < <(python3 "$here/eval-batch.py" "$jobs")
failures=0
for ((run = 1; run <= runs; run++)); do
  [ "${evaluated[$run]:-}" = valid ] || run_problems[$run]+=" cudf-eval"
  if [ -n "${run_problems[$run]}" ]; then
    failures=$((failures + 1))
    echo "${run_line[$run]}  PROBLEM:${run_problems[$run]}"
  else
    echo "${run_line[$run]}"
  fi
done
echo "checked: $runs runs, $failures failures"
[ $failures -eq 0 ]
