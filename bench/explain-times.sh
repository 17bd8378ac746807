#!/bin/bash
# Time of --explain on the full universe: per document, the run without it,
# the run with it (median of RUNS, processor seconds and peak MiB), and what
# the explanation holds (members of the chain after FAIL, reasons after a
# solution).
# usage: explain-times.sh [ID-PREFIX...]   (default: F21 F22 K06 F12 D04)
# Environment: RUNS (default 3), BUILD_DIR (default build-rel), WORK.
set -u
cd "$(dirname "$0")/.."
runs=${RUNS:-3}
work=${WORK:-/tmp/morvane-explain}
build=${BUILD_DIR:-build-rel}
[ $# -gt 0 ] || set -- F21 F22 K06 F12 D04
BUILD_DIR=$build scripts/build.sh -DMORVANE_TESTS=OFF > /dev/null
mkdir -p "$work"
bench/make-docs.sh "$work" "$@" > /dev/null || exit 1
median() { sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }
measure() {  # args: document, extra options; prints "seconds/MiB"
  local t m
  for _ in $(seq "$runs"); do
    /usr/bin/time -f '%U %S %M' "$build/morvane2" $2 "$1" > "$work/out" 2> "$work/err"
    tail -1 "$work/err"
  done > "$work/times"
  t=$(awk '{print $1 + $2}' "$work/times" | median)
  m=$(awk '{print int($3 / 1024)}' "$work/times" | median)
  echo "$t/$m"
}
printf '%-32s %12s %12s %8s %8s\n' document plain explain chain reasons
for p in "$@"; do
  for doc in "$work"/"$p"*.cudf; do
    [ -e "$doc" ] || continue
    plain=$(measure "$doc" "")
    explained=$(measure "$doc" "--explain --timeout-explain=60")
    chain=$(grep -c '^c   ' "$work/out")
    reasons=$(grep -c '^c why: [a-z]' "$work/out")
    printf '%-32s %12s %12s %8s %8s\n' "$(basename "$doc" .cudf)" "$plain" "$explained" "$chain" "$reasons"
  done
done
