#!/bin/sh
# Times the CUDF reader (building every unit) against `wc -w` on a full-universe
# document, in the same run: median wall time of N runs and peak memory.
# usage: bench/reader-bench.sh [RUNS]
set -eu
cd "$(dirname "$0")/.."
runs=${1:-5}
build=${BUILD_DIR:-build-rel}
BUILD_DIR=$build scripts/build.sh -DMORVANE_TESTS=OFF > /dev/null
docs=${DOCS:-/tmp/morvane-docs}
bench/make-docs.sh "$docs" F01
doc="$docs/F01-install-gnome.cudf"

# median wall seconds and max RSS (KiB) of a command over $runs runs
measure() {
  for _ in $(seq "$runs"); do
    /usr/bin/time -f "%e %M" "$@" 2>&1 >/dev/null | tail -n 1
  done | sort -n | awk '{t[NR]=$1; if ($2>m) m=$2} END {printf "%s %d\n", t[int((NR+1)/2)], m}'
}

set -- $(measure wc -w "$doc"); wc_s=$1; wc_kb=$2
set -- $(measure "$build/morvane-read" "$doc"); rd_s=$1; rd_kb=$2
bytes=$(wc -c < "$doc")
echo "document: $(basename "$doc") ($bytes bytes)"
echo "wc -w:    ${wc_s} s, peak ${wc_kb} KiB"
echo "reader:   ${rd_s} s, peak ${rd_kb} KiB"
awk -v r="$rd_s" -v w="$wc_s" -v b="$bytes" \
  'BEGIN {printf "ratio reader / wc -w: %.2f; reader throughput %.0f MB/s\n", r / w, b / r / 1e6}'
