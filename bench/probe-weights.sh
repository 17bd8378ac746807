#!/bin/bash
# Weighted levels with adversarial sizes (0, negative, near 2^62, many
# distinct large values: random_cudf.py SEED adversarial) in the modes that
# take weighted levels, against msu1 on the same document:
#   - msu1 refuses the document (sizes past 64 bits): the mode refuses it too,
#     with the same message;
#   - otherwise the same status, the same "o" lines (zorbic prints none), and
#     a solution that cudf-eval finds valid and as good as msu1's, no better;
#   - peak memory of every run at most LIMIT_MIB.
# usage: probe-weights.sh MORVANE2 WORKDIR [COUNT] [FIRST-SEED]
# Environment: MODES (default: msu3 binc bincb zorbic sat4j), LIMIT_MIB (64).
# Prints the failed runs, the largest peak, and "probed: N runs, M failures".
set -u
morvane=$1
work=$2
count=${3:-100}
first=${4:-1}
here=$(cd "$(dirname "$0")" && pwd)
modes=${MODES:-msu3 binc bincb zorbic sat4j}
limit=${LIMIT_MIB:-64}
corpus=${MORVANE_BENCH:-$(cd "$here/../../shared/bench" && pwd)}
export CUDF_EVAL=${CUDF_EVAL:-$corpus/../tools/cudf-eval}
[ -f "$CUDF_EVAL" ] || { echo "no evaluator at $CUDF_EVAL" >&2; exit 1; }
mkdir -p "$work"
lists=("-count(removed),-sum(solution,installedsize),-count(changed)"
       "-sum(solution,installedsize),-count(removed)"
       "-count(changed),+sum(solution,installedsize)")
runs=0
failures=0
peak=0
jobs="$work/jobs.tsv"
: > "$jobs"
fail() {
  failures=$((failures + 1))
  echo "FAILED $*"
}
# runs morvane2; sets status and mib
run() {
  /usr/bin/time -f '%M' -o "$work/time" "$morvane" -vv "$@" > "$work/out" 2> "$work/err"
  status=$?
  mib=$(( $(tail -n 1 "$work/time") / 1024 ))
  [ $mib -gt $peak ] && peak=$mib
  [ $mib -le $limit ] || fail "$* peak $mib MiB"
}
for ((seed = first; seed < first + count; seed++)); do
  doc="$work/doc$seed.cudf"
  python3 "$here/random_cudf.py" "$seed" adversarial > "$doc"
  for l in "${!lists[@]}"; do
    criteria=${lists[$l]}
    run -c "$criteria" "$doc"
    ref_status=$status
    cp "$work/out" "$work/ref$seed.$l.out"
    cp "$work/err" "$work/ref.err"
    for mode in $modes; do
      runs=$((runs + 1))
      what="seed $seed, $mode, $criteria:"
      run -m "$mode" -c "$criteria" "$doc"
      out="$work/out$seed.$l.$mode"
      cp "$work/out" "$out"
      if grep -q 'Invalid size sum' "$work/ref.err"; then
        grep -q 'Invalid size sum' "$work/err" || fail "$what msu1 refused the sizes, this mode did not"
        continue
      fi
      [ $status -eq $ref_status ] || { fail "$what status $status, msu1 $ref_status"; continue; }
      if [ "$mode" != zorbic ]; then
        grep '^o ' "$out" | cmp -s - <(grep '^o ' "$work/ref$seed.$l.out") ||
          fail "$what \"o\" lines $(grep '^o ' "$out" | tr '\n' ' ')against msu1's $(grep '^o ' "$work/ref$seed.$l.out" | tr '\n' ' ')"
      fi
      case $criteria in +* | *,+*) continue ;; esac  # maximised: not cudf-eval's
      grep -q '^FAIL$' "$out" && continue
      printf '%s\t%s\t%s\t%s\t%s\n' "$seed.$l.$mode" "$criteria" "$doc" "$out" \
        "$work/ref$seed.$l.out" >> "$jobs"
    done
  done
done
while IFS=$'\t' read -r job status _costs verdict; do
  [ "$status" = valid ] && [ "$verdict" = equal ] || fail "$job: cudf-eval $status $verdict against msu1"
done < <(python3 "$here/eval-batch.py" "$jobs")
echo "largest peak: $peak MiB"
echo "probed: $runs runs, $failures failures"
[ $failures -eq 0 ]
