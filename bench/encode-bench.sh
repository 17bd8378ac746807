#!/bin/sh
# Reading plus encoding (default criteria) of full-universe documents, as
# morvane2 does it up to the solver call: median wall time of RUNS runs, peak
# memory, and the variables and clauses handed to the engines.
# usage: bench/encode-bench.sh [ID-PREFIX...]   (default: F)
set -eu
cd "$(dirname "$0")/.."
runs=${RUNS:-3}
[ $# -gt 0 ] || set -- F
build=${BUILD_DIR:-build-rel}
BUILD_DIR=$build scripts/build.sh -DMORVANE_TESTS=OFF > /dev/null
docs=${DOCS:-/tmp/morvane-docs}
bench/make-docs.sh "$docs" "$@"
printf '%-32s %8s %8s %10s %10s %8s\n' document seconds MiB variables hard soft
for doc in "$docs"/*.cudf; do
  id=$(basename "$doc" .cudf)
  keep=no
  for p in "$@"; do case $id in "$p"*) keep=yes ;; esac; done
  [ $keep = yes ] || continue
  counts=$("$build/morvane-encode" "$doc" 2> /dev/null)
  timing=$(for _ in $(seq "$runs"); do
    /usr/bin/time -f "%e %M" "$build/morvane-encode" "$doc" 2>&1 > /dev/null | tail -n 1
  done | sort -n | awk '{t[NR]=$1; if ($2>m) m=$2} END {printf "%s %.0f", t[int((NR+1)/2)], m/1024}')
  echo "$id $timing $counts" | awk '{printf "%-32s %8s %8s %10s %10s %8s\n", $1, $2, $3, $5, $7, $9}'
done
