#!/bin/bash
# Runs morvane2 -vv on benchmark documents under the two criteria lists the
# corpus stores other solvers' answers for, and checks every answer:
#   - a solution passes cudf-check and cudf-eval;
#   - under cudf-eval --compare it is equal to or better than each stored
#     answer (so never FAIL where another solver solved);
#   - on documents whose unchanged installation is valid it is never FAIL.
#   - with MODE other than msu1, its per-level optima ("o" lines) are those
#     of msu1 on the same document (in the zorbic mode, which prints none,
#     cudf-eval finds its solution as good as msu1's, and no better); under
#     a list with installed sizes (weighted levels), cudf-eval also finds
#     the solution's cost vector equal to msu1's.
# LISTS picks the criteria lists (default "paranoid trendy"; also
# paranoid-size and embedded, for which no answers of others are stored).
# usage: [MODE=msu3] [LISTS=...] check-solutions.sh MORVANE2 WORKDIR [ID-PREFIX...]
# Prints one line per run and "checked: N runs, M failures"; exit 1 on a failure.
set -u
mode=${MODE:-msu1}
morvane=$1
work=$2
shift 2
here=$(cd "$(dirname "$0")" && pwd)
corpus=${MORVANE_BENCH:-$(cd "$here/../../shared/bench" && pwd)}
eval_tool=${CUDF_EVAL:-$corpus/../tools/cudf-eval}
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

runs=0
failures=0
for doc in "$work"/docs/*.cudf; do
  id=$(basename "$doc" .cudf)
  if [ $# -gt 0 ]; then
    keep=no
    for p in "$@"; do case $id in "$p"*) keep=yes ;; esac; done
    [ $keep = yes ] || continue
  fi
  for name in $lists; do
    runs=$((runs + 1))
    out="$work/out/$id.$name.out"
    sol="$work/out/$id.$name.sol"
    problems=""
    start=$(date +%s.%N)
    "$morvane" -vv -m "$mode" -c "${criteria[$name]}" "$doc" > "$out" 2> "$out.err"
    status=$?
    seconds=$(echo "$(date +%s.%N) - $start" | bc)
    [ $status -eq 0 ] || problems+=" exit=$status"
    if [ "$mode" = zorbic ]; then
      # no "o" lines in this mode: its solution must cost what msu1's costs
      "$morvane" -vv -m msu1 -c "${criteria[$name]}" "$doc" > "$out.msu1" 2> /dev/null
      result=$(python3 "$eval_tool" -c "$name" "$doc" "$out" --compare "$out.msu1" 2>/dev/null |
        tail -n 1)
      [ "$result" = equal ] || problems+=" costs-differ-from-msu1"
    elif [ "$mode" != msu1 ]; then
      "$morvane" -vv -m msu1 -c "${criteria[$name]}" "$doc" 2> /dev/null > "$out.msu1"
      grep '^o ' "$out" | cmp -s - <(grep '^o ' "$out.msu1") || problems+=" optima-differ-from-msu1"
      case $name in
        *size | embedded)
          if ! grep -q '^FAIL$' "$out"; then
            result=$(python3 "$eval_tool" -c "$name" "$doc" "$out" --compare "$out.msu1" 2>/dev/null |
              tail -n 1)
            [ "$result" = equal ] || problems+=" cost-vector-differs-from-msu1"
          fi ;;
      esac
    fi
    if grep -q '^FAIL$' "$out"; then
      verdict=FAIL
      case $must_solve in *" $id "*) problems+=" FAIL-on-solvable" ;; esac
    else
      verdict=solved
      sed -n '/^# beginning of solution/,/^# end of solution/p' "$out" > "$sol"
      grep -q '^# end of solution' "$sol" || problems+=" no-document"
      cudf-check -cudf "$doc" -sol "$sol" 2>&1 | grep -q 'is_solution: true' ||
        problems+=" cudf-check"
      python3 "$eval_tool" -c "$name" "$doc" "$sol" > /dev/null 2>&1 || problems+=" cudf-eval"
    fi
    for peer in aspcud mccs; do
      stored="$corpus/solutions/$id.$peer.$name.sol.xz"
      [ -f "$stored" ] || continue
      xz -dc "$stored" > "$work/out/peer.sol"
      result=$(python3 "$eval_tool" -c "$name" "$doc" "$out" --compare "$work/out/peer.sol" 2>/dev/null |
        tail -n 1)
      case $result in
        better | equal) verdict+=" $peer:$result" ;;
        *) verdict+=" $peer:$result"; problems+=" worse-than-$peer" ;;
      esac
    done
    if [ -n "$problems" ]; then
      failures=$((failures + 1))
      printf '%-34s %-6s %-8s %6.2fs %s  PROBLEM:%s\n' "$id" "$mode" "$name" "$seconds" "$verdict" "$problems"
    else
      printf '%-34s %-6s %-8s %6.2fs %s\n' "$id" "$mode" "$name" "$seconds" "$verdict"
    fi
  done
done
echo "checked: $runs runs, $failures failures"
[ $failures -eq 0 ]
