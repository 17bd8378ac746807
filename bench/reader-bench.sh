#!/bin/sh
# Times the CUDF reader (building every unit), and a whole run with the request
# emptied, against `wc -w` on a full-universe document, in the same run:
# median wall time of N rounds and peak memory.
# usage: bench/reader-bench.sh [RUNS]
set -eu
cd "$(dirname "$0")/.."
runs=${1:-5}
build=${BUILD_DIR:-build-rel}
BUILD_DIR=$build scripts/build.sh -DMORVANE_TESTS=OFF > /dev/null
docs=${DOCS:-/tmp/morvane-docs}
bench/make-docs.sh "$docs" F01
doc="$docs/F01-install-gnome.cudf"

# wall seconds (to the millisecond) and max RSS (KiB) of one run of a command
run_once() {
  local t0 t1
  t0=$(date +%s%N)
  /usr/bin/time -o "$work/time" -f "%M" "$@" > /dev/null 2>&1
  t1=$(date +%s%N)
  echo "$(( (t1 - t0) / 1000000 )) $(cat "$work/time")"
}

# The two commands in turn, round after round, so that a machine whose
# speed drifts weighs on both alike; medians and the largest peak.
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# the same universe with an empty request: reading, encoding, one SAT call
empty="$work/empty-request.cudf"
sed '/^request:/q' "$doc" > "$empty"
for _ in $(seq "$runs"); do
  run_once wc -w "$doc" >> "$work/wc"
  run_once "$build/morvane-read" "$doc" >> "$work/read"
  run_once "$build/morvane2" "$empty" >> "$work/empty"
done
summary() {
  sort -n "$1" | awk '{t[NR]=$1; if ($2>m) m=$2} END {printf "%.3f %d\n", t[int((NR+1)/2)] / 1000, m}'
}
set -- $(summary "$work/wc"); wc_s=$1; wc_kb=$2
set -- $(summary "$work/read"); rd_s=$1; rd_kb=$2
set -- $(summary "$work/empty"); em_s=$1; em_kb=$2
bytes=$(wc -c < "$doc")
echo "document: $(basename "$doc") ($bytes bytes)"
echo "wc -w:    ${wc_s} s, peak ${wc_kb} KiB"
echo "reader:   ${rd_s} s, peak ${rd_kb} KiB"
echo "morvane2, empty request: ${em_s} s, peak ${em_kb} KiB"
awk -v r="$rd_s" -v w="$wc_s" -v b="$bytes" \
  'BEGIN {printf "ratio reader / wc -w: %.2f; reader throughput %.0f MB/s\n", r / w, b / r / 1e6}'
awk -v e="$em_s" -v w="$wc_s" 'BEGIN {printf "ratio empty request / wc -w: %.2f\n", e / w}'
