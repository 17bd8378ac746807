#!/bin/sh
# Assembles the benchmark documents of the shared corpus into OUTDIR.
# usage: make-docs.sh OUTDIR [ID-PREFIX...]   (e.g. D K for the small instances;
# S, the two-release universe, only when asked for)
set -eu
out=$1
shift
corpus=${MORVANE_BENCH:-$(cd "$(dirname "$0")/../../shared/bench" && pwd)}
mkdir -p "$out"
tail -n +2 "$corpus/requests.tsv" | while IFS="$(printf '\t')" read -r id universe _rest; do
  if [ $# -gt 0 ]; then
    keep=no
    for p in "$@"; do case $id in "$p"*) keep=yes ;; esac; done
    [ $keep = yes ] || continue
  fi
  [ -s "$out/$id.cudf" ] && continue
  "$corpus/make-instance.sh" "$corpus/universes/$universe.univ.cudf.xz" \
    "$corpus/requests/$id.req" > "$out/$id.cudf.tmp"
  mv "$out/$id.cudf.tmp" "$out/$id.cudf"
done
# The two-release requests (S*) are not in the index; their universe is
# bookworm-trixie.
for req in "$corpus"/requests/S*.req; do
  [ -e "$req" ] || continue
  id=$(basename "$req" .req)
  keep=no
  for p in "$@"; do case $id in "$p"*) keep=yes ;; esac; done
  [ $keep = yes ] || continue
  [ -s "$out/$id.cudf" ] && continue
  "$corpus/make-instance.sh" "$corpus/universes/bookworm-trixie.univ.cudf.xz" "$req" > "$out/$id.cudf.tmp"
  mv "$out/$id.cudf.tmp" "$out/$id.cudf"
done
