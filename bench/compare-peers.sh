#!/bin/bash
# Runs morvane2 and the two other Debian CUDF solvers (aspcud, mccs; used
# only for this comparison) on the same documents, one run at a time, and
# reports per document the median wall time of each, the ratio ours / the
# faster other, and peak memory (MiB).
# usage: compare-peers.sh [ID-PREFIX...]      (default: F, the full universe)
# Environment: RUNS (default 3), PEER_RUNS (runs of each other solver;
# default RUNS), CRITERIA (paranoid or trendy; default paranoid), WORK
# (default /tmp/morvane-peers), PLOT (an SVG path: the cactus plot of the
# medians, documents solved against seconds per solver, with gnuplot).
set -u
cd "$(dirname "$0")/.."
runs=${RUNS:-3}
peer_runs=${PEER_RUNS:-$runs}
name=${CRITERIA:-paranoid}
work=${WORK:-/tmp/morvane-peers}
[ $# -gt 0 ] || set -- F
prefixes=("$@")
SUDO=""
[ "$(id -u)" -eq 0 ] || SUDO="sudo"
need=()
command -v aspcud > /dev/null || need+=(aspcud)
command -v mccs > /dev/null || need+=(mccs)
[ -z "${PLOT:-}" ] || command -v gnuplot > /dev/null || need+=(gnuplot-nox)
if [ ${#need[@]} -gt 0 ]; then
  $SUDO apt-get update > /dev/null && $SUDO apt-get install -y "${need[@]}" > /dev/null
fi
build=${BUILD_DIR:-build-rel}
BUILD_DIR=$build scripts/build.sh -DMORVANE_TESTS=OFF > /dev/null
ours=$build/morvane2
mkdir -p "$work/docs" "$work/out"
: > "$work/times.tsv"
bench/make-docs.sh "$work/docs" "${prefixes[@]}"

case $name in
  paranoid)
    ours_c="-count(removed),-count(changed)"
    aspcud_c="-removed,-changed"
    mccs_c="-lex[-removed,-changed]" ;;
  trendy)
    ours_c="-count(removed),-notuptodate(solution),-unsat_recommends(solution),-count(new)"
    aspcud_c="-removed,-notuptodate,-unsat_recommends,-new"
    mccs_c="-lex[-removed,-notuptodate,-nunsat[recommends:,true],-new]" ;;
  *) echo "unknown criteria $name" >&2; exit 2 ;;
esac

# median wall seconds and peak MiB over n runs of a command
measure() {
  local n=$1
  shift
  for _ in $(seq "$n"); do
    /usr/bin/time -f "%e %M" timeout -k 10 300 "$@" 2>&1 > /dev/null | tail -n 1
  done | sort -n | awk '{t[NR]=$1; if ($2>m) m=$2} END {printf "%s %.0f\n", t[int((NR+1)/2)], m/1024}'
}

printf '%-32s %9s %9s %9s %7s %8s %8s %8s\n' document ours_s aspcud_s mccs_s ratio ours_MiB asp_MiB mccs_MiB
for doc in "$work"/docs/*.cudf; do
  id=$(basename "$doc" .cudf)
  keep=no
  for p in "${prefixes[@]}"; do case $id in "$p"*) keep=yes ;; esac; done
  [ $keep = yes ] || continue
  # mccs stops on the digits-only name 2048: it gets a renamed copy
  sed -E '/^(provides|conflicts|recommends|depends|replaces): /s/(^|[:,|] )2048( |$)/\1n-2048\2/g' \
    "$doc" > "$work/out/mccs.cudf"
  set -- $(measure "$runs" "$ours" -c "$ours_c" "$doc"); o_s=$1; o_m=$2
  set -- $(measure "$peer_runs" aspcud "$doc" "$work/out/aspcud.sol" "$aspcud_c"); a_s=$1; a_m=$2
  set -- $(measure "$peer_runs" mccs -i "$work/out/mccs.cudf" -o "$work/out/mccs.sol" "$mccs_c"); m_s=$1; m_m=$2
  ratio=$(awk -v o="$o_s" -v a="$a_s" -v m="$m_s" 'BEGIN {f = a < m ? a : m; printf "%.2f", o / f}')
  printf '%-32s %9s %9s %9s %7s %8s %8s %8s\n' "$id" "$o_s" "$a_s" "$m_s" "$ratio" "$o_m" "$a_m" "$m_m"
  printf 'morvane2\t%s\naspcud\t%s\nmccs\t%s\n' "$o_s" "$a_s" "$m_s" >> "$work/times.tsv"
done
if [ -n "${PLOT:-}" ]; then
  bench/cactus-plot.sh "$work/times.tsv" "$PLOT" \
    "Debian documents ($name): solved within a time" morvane2 aspcud mccs
fi
