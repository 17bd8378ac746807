#!/bin/bash
# How the cost grows with the universe: for the documents of each universe
# (D: slice-dev, K: slice-desktop, F: bookworm-full, S: bookworm-trixie),
# the median over its documents of reading, encoding and solving seconds,
# the whole run's wall seconds and peak MiB, and those per MB of input.
# Reading is morvane-read's own figure, encoding morvane-encode's less that,
# solving the rest of a morvane2 run (with the answer's output, the process's
# start and its end).
# usage: bench/growth.sh [ID-PREFIX...]   (default: D K F S)
# Environment: CRITERIA (default paranoid), RUNS (default 3).
set -eu
cd "$(dirname "$0")/.."
runs=${RUNS:-3}
criteria=${CRITERIA:-paranoid}
[ $# -gt 0 ] || set -- D K F S
build=${BUILD_DIR:-build-rel}
BUILD_DIR=$build scripts/build.sh -DMORVANE_TESTS=OFF > /dev/null
docs=${DOCS:-/tmp/morvane-docs}
bench/make-docs.sh "$docs" "$@"

median() { sort -n | awk '{v[NR]=$1} END {print v[int((NR+1)/2)]}'; }

# Rounds over every document in turn, so that a machine whose speed drifts
# during the run weighs on every universe alike.
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
docs_list=()
for prefix in "$@"; do
  for doc in "$docs/$prefix"*.cudf; do [ -e "$doc" ] && docs_list+=("$doc"); done
done
for _ in $(seq "$runs"); do
  for doc in "${docs_list[@]}"; do
    id=$(basename "$doc" .cudf)
    "$build/morvane-read" "$doc" "$criteria" 2> /dev/null | awk '{print $NF}' >> "$work/$id.read"
    "$build/morvane-encode" "$doc" "$criteria" 2> /dev/null | awk '{print $NF}' >> "$work/$id.encode"
    # wall time to the millisecond (time's own is to the hundredth), peak from time
    t0=$(date +%s%N)
    /usr/bin/time -o "$work/$id.time" -f "%M" "$build/morvane2" -c "$criteria" "$doc" > /dev/null 2>&1 || true
    t1=$(date +%s%N)
    echo "$(( (t1 - t0) / 1000000 )) $(cat "$work/$id.time")" |
      awk '{printf "%.3f %s\n", $1 / 1000, $2}' >> "$work/$id.run"
  done
done

printf '%-6s %5s %8s %8s %8s %8s %8s %8s %9s\n' docs n MB read_s encode_s solve_s run_s MiB run_s/MB
for prefix in "$@"; do
  rows=()
  for doc in "${docs_list[@]}"; do
    id=$(basename "$doc" .cudf)
    case "$id" in "$prefix"*) ;; *) continue ;; esac
    read_s=$(median < "$work/$id.read")
    enc_s=$(median < "$work/$id.encode")
    run=$(sort -n "$work/$id.run" | awk '{t[NR]=$1; if ($2>m) m=$2} END {printf "%s %.0f", t[int((NR+1)/2)], m/1024}')
    mb=$(awk -v b="$(wc -c < "$doc")" 'BEGIN {printf "%.1f", b / 1e6}')
    rows+=("$mb $read_s $enc_s $run")
  done
  [ ${#rows[@]} -gt 0 ] || continue
  printf '%s\n' "${rows[@]}" | awk -v p="$prefix" '
    { mb[NR]=$1; rd[NR]=$2; en[NR]=$3-$2; so[NR]=$4-$3; run[NR]=$4; mem[NR]=$5 }
    function med(a, n,   i, j, t, s) {
      for (i = 1; i <= n; i++) s[i] = a[i]
      for (i = 1; i <= n; i++) for (j = i + 1; j <= n; j++) if (s[j] < s[i]) { t = s[i]; s[i] = s[j]; s[j] = t }
      return s[int((n + 1) / 2)]
    }
    END {
      m = med(mb, NR); r = med(run, NR)
      printf "%-6s %5d %8.1f %8.3f %8.3f %8.3f %8.3f %8.0f %9.4f\n", p, NR, m, med(rd, NR), med(en, NR), med(so, NR), r, med(mem, NR), r / m
    }'
done
