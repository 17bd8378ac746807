#!/bin/bash
# The field's cactus plot of a comparison: for each solver, its solved runs'
# seconds in order, so that the k-th point is the time within which it
# solved k documents; drawn by gnuplot as an SVG.
# usage: cactus-plot.sh TIMES OUT.svg TITLE SOLVER...
#   TIMES: lines "SOLVER<TAB>SECONDS" (SECONDS "timeout" for a run that did
#   not finish), in any order
set -eu
times=$1 out=$2 title=$3
shift 3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
{
  echo "set terminal svg size 720,480 dynamic font 'sans,12'"
  echo "set output '$out'"
  echo "set title '$title'"
  echo "set xlabel 'documents solved'"
  echo "set ylabel 'seconds (log)'"
  echo "set logscale y"
  echo "set key left top"
  printf "plot "
  first=yes
  n=0
  for s in "$@"; do
    n=$((n + 1))
    awk -v s="$s" -F'\t' '$1 == s && $2 != "timeout" {print $2}' "$times" | sort -g |
      awk '{print NR, $1}' > "$work/$n"
    [ -s "$work/$n" ] || continue
    [ $first = yes ] || printf ", "
    printf "'%s' using 1:2 with linespoints title '%s'" "$work/$n" "$s"
    first=no
  done
  echo
} > "$work/plot.gp"
gnuplot "$work/plot.gp"
