#!/bin/bash
# Runs morvane2 -vv on benchmark documents under the two criteria lists the
# corpus stores other solvers' answers for, in each mode of MODES, and checks
# every answer:
#   - a solution passes cudf-check and cudf-eval;
#   - under cudf-eval's comparison it is equal to or better than each stored
#     answer (so never FAIL where another solver solved);
#   - on documents whose unchanged installation is valid it is never FAIL.
#   - in modes other than msu1, its per-level optima ("o" lines) are those
#     of msu1 on the same document (in the zorbic mode, which prints none,
#     cudf-eval finds its solution as good as msu1's, and no better); under
#     a list with installed sizes (weighted levels), cudf-eval also finds
#     the solution's cost vector equal to msu1's.
# msu1's reference answer is computed once per document and list, whatever
# the number of modes, and every cudf-eval check of the run is made by one
# evaluator process (eval-batch.py) once all the answers are in.
# MODES picks the modes (default msu1; MODE is taken for one mode); LISTS the
# criteria lists (default "paranoid trendy"; also paranoid-size and embedded,
# for which no answers of others are stored).
# usage: [MODES="msu1 msu3"] [LISTS=...] check-solutions.sh MORVANE2 WORKDIR [ID-PREFIX...]
# Prints one line per run and "checked: N runs, M failures"; exit 1 on a failure.
set -u
modes=${MODES:-${MODE:-msu1}}
morvane=$1
work=$2
shift 2
here=$(cd "$(dirname "$0")" && pwd)
corpus=${MORVANE_BENCH:-$(cd "$here/../../shared/bench" && pwd)}
export CUDF_EVAL=${CUDF_EVAL:-$corpus/../tools/cudf-eval}
[ -f "$CUDF_EVAL" ] || { echo "no evaluator at $CUDF_EVAL" >&2; exit 1; }
mkdir -p "$work/docs" "$work/out"
"$here/make-docs.sh" "$work/docs" "$@" || exit 1

declare -A criteria=(
  [paranoid]="-count(removed),-count(changed)"
  [trendy]="-count(removed),-notuptodate(solution),-unsat_recommends(solution),-count(new)"
  [paranoid-size]="-count(removed),-sum(solution,installedsize),-count(changed)"
  [embedded]="-sum(solution,installedsize),-count(removed)"
)
lists=${LISTS:-paranoid trendy}
# the unchanged installation is valid here, though both stored answers are FAIL
must_solve=" D05-upgrade-all D07-upgrade-selfprov F16-upgrade-all "

jobs="$work/out/jobs.tsv"
: > "$jobs"
run_ids=()
declare -A run_label run_problems run_verdict run_evaluated

# Every answer first, the checks that need no evaluator on the way.
runs=0
for doc in "$work"/docs/*.cudf; do
  id=$(basename "$doc" .cudf)
  if [ $# -gt 0 ]; then
    keep=no
    for p in "$@"; do case $id in "$p"*) keep=yes ;; esac; done
    [ $keep = yes ] || continue
  fi
  for name in $lists; do
    reference="$work/out/$id.$name.msu1.out"
    start=$(date +%s.%N)
    "$morvane" -vv -m msu1 -c "${criteria[$name]}" "$doc" > "$reference" 2> "$reference.err"
    reference_status=$?
    reference_seconds=$(echo "$(date +%s.%N) - $start" | bc)
    for peer in aspcud mccs; do
      stored="$corpus/solutions/$id.$peer.$name.sol.xz"
      [ -f "$stored" ] && xz -dc "$stored" > "$work/out/$id.$peer.$name.sol"
    done
    for mode in $modes; do
      runs=$((runs + 1))
      run="$runs"
      run_ids+=("$run")
      out="$work/out/$id.$name.$mode.out"
      sol="$work/out/$id.$name.$mode.sol"
      problems=""
      if [ "$mode" = msu1 ]; then
        out=$reference  # msu1's answer is the reference itself
        status=$reference_status
        seconds=$reference_seconds
      else
        start=$(date +%s.%N)
        "$morvane" -vv -m "$mode" -c "${criteria[$name]}" "$doc" > "$out" 2> "$out.err"
        status=$?
        seconds=$(echo "$(date +%s.%N) - $start" | bc)
      fi
      [ $status -eq 0 ] || problems+=" exit=$status"
      if [ "$mode" = zorbic ]; then
        # no "o" lines in this mode: its solution must cost what msu1's costs
        printf '%s:ref\t%s\t%s\t%s\t%s\n' "$run" "$name" "$doc" "$out" "$reference" >> "$jobs"
      elif [ "$mode" != msu1 ]; then
        grep '^o ' "$out" | cmp -s - <(grep '^o ' "$reference") || problems+=" optima-differ-from-msu1"
        case $name in
          *size | embedded)
            grep -q '^FAIL$' "$out" ||
              printf '%s:ref\t%s\t%s\t%s\t%s\n' "$run" "$name" "$doc" "$out" "$reference" >> "$jobs" ;;
        esac
      fi
      if grep -q '^FAIL$' "$out"; then
        run_verdict[$run]=FAIL
        case $must_solve in *" $id "*) problems+=" FAIL-on-solvable" ;; esac
      else
        run_verdict[$run]=solved
        sed -n '/^# beginning of solution/,/^# end of solution/p' "$out" > "$sol"
        grep -q '^# end of solution' "$sol" || problems+=" no-document"
        cudf-check -cudf "$doc" -sol "$sol" 2>&1 | grep -q 'is_solution: true' ||
          problems+=" cudf-check"
        printf '%s:self\t%s\t%s\t%s\n' "$run" "$name" "$doc" "$sol" >> "$jobs"
      fi
      for peer in aspcud mccs; do
        stored="$work/out/$id.$peer.$name.sol"
        [ -f "$stored" ] &&
          printf '%s:%s\t%s\t%s\t%s\t%s\n' "$run" "$peer" "$name" "$doc" "$out" "$stored" >> "$jobs"
      done
      run_problems[$run]=$problems
      run_label[$run]=$(printf '%-34s %-6s %-8s %6.2fs' "$id" "$mode" "$name" "$seconds")
    done
  done
done

# Then every evaluation in one process.
while IFS=$'\t' read -r job status costs verdict; do
  run=${job%%:*}
  kind=${job#*:}
  case $kind in
    self) [ "$status" = valid ] || run_problems[$run]+=" cudf-eval" ;;
    ref) [ "$verdict" = equal ] || run_problems[$run]+=" costs-differ-from-msu1" ;;
    *)
      run_verdict[$run]+=" $kind:${verdict:-$status}"
      case $verdict in
        better | equal) ;;
        *) run_problems[$run]+=" worse-than-$kind" ;;
      esac ;;
  esac
  run_evaluated[$run]=yes
done < <(python3 "$here/eval-batch.py" "$jobs")

failures=0
for run in "${run_ids[@]}"; do
  if grep -q "^$run:" "$jobs" && [ -z "${run_evaluated[$run]:-}" ]; then
    run_problems[$run]+=" not-evaluated"
  fi
  if [ -n "${run_problems[$run]}" ]; then
    failures=$((failures + 1))
    printf '%s %s  PROBLEM:%s\n' "${run_label[$run]}" "${run_verdict[$run]}" "${run_problems[$run]}"
  else
    printf '%s %s\n' "${run_label[$run]}" "${run_verdict[$run]}"
  fi
done
echo "checked: $runs runs, $failures failures"
[ $failures -eq 0 ]
