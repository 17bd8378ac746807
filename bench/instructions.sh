#!/bin/bash
# Instructions a whole run executes, per document and per MB of input, under
# valgrind's callgrind: a count that does not drift with the machine's speed,
# for telling how the work grows with the universe when wall times are too
# noisy to. One run per document (the count is the same from run to run,
# give or take a few thousand instructions). Needs valgrind.
# usage: bench/instructions.sh [ID-PREFIX...]   (default: F S; CRITERIA, default paranoid)
set -eu
cd "$(dirname "$0")/.."
criteria=${CRITERIA:-paranoid}
[ $# -gt 0 ] || set -- F S
command -v valgrind > /dev/null || { echo "instructions.sh: valgrind is needed" >&2; exit 1; }
build=${BUILD_DIR:-build-rel}
BUILD_DIR=$build scripts/build.sh -DMORVANE_TESTS=OFF > /dev/null
docs=${DOCS:-/tmp/morvane-docs}
bench/make-docs.sh "$docs" "$@"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
printf '%-36s %8s %12s %14s\n' document MB instructions "per MB"
for prefix in "$@"; do
  for doc in "$docs/$prefix"*.cudf; do
    [ -e "$doc" ] || continue
    id=$(basename "$doc" .cudf)
    valgrind --tool=callgrind --callgrind-out-file="$work/out" \
      "$build/morvane2" -c "$criteria" "$doc" > /dev/null 2> "$work/err" || true
    count=$(awk '/Collected/ {print $NF}' "$work/err")
    bytes=$(wc -c < "$doc")
    echo "$prefix $id $bytes $count" >> "$work/rows"
    awk -v id="$id" -v b="$bytes" -v n="$count" \
      'BEGIN {printf "%-36s %8.1f %12.3fG %12.1fM\n", id, b / 1e6, n / 1e9, n / b}'
  done
done
echo
for prefix in "$@"; do
  awk -v p="$prefix" '$1 == p {print $4 / $3}' "$work/rows" | sort -n |
    awk -v p="$prefix" '{v[NR]=$1} END {if (NR) printf "%s: median %.1fM instructions per MB over %d documents\n", p, v[int((NR+1)/2)], NR}'
done
