#!/bin/bash
# Runs every in-process mode of morvane2 on the same documents under one
# criteria list, one run at a time, and prints per document and mode the
# median wall time and peak memory (MiB), as "seconds/MiB", with a run that
# does not finish within TIMEOUT seconds shown as ">TIMEOUT". Every mode's
# per-level optima ("o" lines) must be msu1's; a difference is reported and
# makes the exit status 1. A mode that refuses the list (pm2 and pm2l on
# weighted levels) shows "refused".
# usage: compare-modes.sh [ID-PREFIX...]      (default: F, the full universe)
# Environment: RUNS (default 3), CRITERIA (a list name or criteria text;
# default paranoid), MODES (default: msu1 msu3 pm2 pm2l binc bincb),
# TIMEOUT (default 300), WORK (default /tmp/morvane-modes).
set -u
cd "$(dirname "$0")/.."
runs=${RUNS:-3}
criteria=${CRITERIA:-paranoid}
modes=(${MODES:-msu1 msu3 pm2 pm2l binc bincb})
limit=${TIMEOUT:-300}
work=${WORK:-/tmp/morvane-modes}
[ $# -gt 0 ] || set -- F
prefixes=("$@")
build=${BUILD_DIR:-build-rel}
BUILD_DIR=$build scripts/build.sh -DMORVANE_TESTS=OFF > /dev/null
ours=$build/morvane2
mkdir -p "$work/docs" "$work/out"
bench/make-docs.sh "$work/docs" "${prefixes[@]}"

status=0
printf '%-32s' document
for m in "${modes[@]}"; do printf ' %13s' "$m"; done
printf '\n'
for doc in "$work"/docs/*.cudf; do
  id=$(basename "$doc" .cudf)
  keep=no
  for p in "${prefixes[@]}"; do case $id in "$p"*) keep=yes ;; esac; done
  [ $keep = yes ] || continue
  printf '%-32s' "$id"
  reference=""
  for m in "${modes[@]}"; do
    cell=""
    for r in $(seq "$runs"); do
      out=$work/out/$m.$r
      /usr/bin/time -o "$out.time" -f "%e %M" timeout -k 10 "$limit" \
        "$ours" -m "$m" -c "$criteria" "$doc" > "$out" 2>&1
      code=$?
      if [ $code -eq 124 ] || [ $code -eq 137 ]; then cell=">$limit"; break; fi
      if grep -q "algorithm is not supported" "$out"; then cell=refused; break; fi
      optima=$(grep '^o ' "$out" | tr '\n' ' ')
      [ -n "$reference" ] || reference=$optima
      if [ "$optima" != "$reference" ]; then
        echo "$id $m: optima $optima differ from ${modes[0]}'s $reference" >&2
        status=1
      fi
      tail -n 1 "$out.time"
    done > "$work/out/times"
    if [ -z "$cell" ]; then
      cell=$(sort -n "$work/out/times" | awk '{t[NR]=$1; if ($2>m) m=$2} END {printf "%s/%.0f", t[int((NR+1)/2)], m/1024}')
    fi
    printf ' %13s' "$cell"
  done
  printf '\n'
done
exit $status
