#!/bin/bash
# Standard output of every mode on benchmark documents under several lists,
# one file per run, for comparing two builds byte for byte:
#   snapshot-outputs.sh MORVANE2 OUTDIR [ID-PREFIX...]   (default: D K F01 F12 F21)
#   diff -r OUTDIR-before OUTDIR-after
# Environment: MODES (default: every mode; sat4j on D only), LISTS, ARGS (more
# arguments for every run).
set -u
morvane=$1
out=$2
shift 2
[ $# -gt 0 ] || set -- D K F01 F12 F21
here=$(cd "$(dirname "$0")" && pwd)
modes=${MODES:-msu1 msu3 pm2 pm2l binc bincb zorbic sat4j}
lists=${LISTS:-paranoid trendy-size embedded}
docs="${SNAPSHOT_DOCS:-$out/../snapshot-docs}"
mkdir -p "$out" "$docs"
"$here/make-docs.sh" "$docs" "$@" || exit 1
for doc in "$docs"/*.cudf; do
  id=$(basename "$doc" .cudf)
  keep=no
  for p in "$@"; do case $id in "$p"*) keep=yes ;; esac; done
  [ $keep = yes ] || continue
  for mode in $modes; do
    case $mode:$id in sat4j:D*) ;; sat4j:*) continue ;; esac
    for list in $lists; do
      "$morvane" -vv ${ARGS:-} -m "$mode" -c "$list" "$doc" > "$out/$id.$mode.$list" 2> /dev/null
      echo "status $?" >> "$out/$id.$mode.$list"
    done
  done
done
