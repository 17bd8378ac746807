#!/bin/bash
# The synthetic families of bench/families.py at chosen sizes and seeds, each
# document solved by morvane2's modes and by aspcud and mccs (used only for
# this comparison), one run at a time, side by side: per document and solver the
# wall seconds and the cost vector that cudf-eval computes for the answer
# under the family's criteria (the "o" lines for the opam family, whose
# criteria cudf-eval does not read), ">T" for a run stopped at TIMEOUT, "!"
# after a cost worse than the best one found, "invalid" for an answer
# cudf-eval rejects. With PLOT set, draws the cactus plot of the runs
# (documents solved against seconds, per solver) into that SVG file with
# gnuplot.
# usage: compare-families.sh [FAMILY:N ...]
#   (default: kofn:10 kofn:20 kofn:40 cover:10 cover:25 cover:40 opam:30
#    opam:60 upgrade:80 upgrade:320 upgrade:640)
# Environment: SEEDS (default "1 2 3"), MODES (default "msu1 msu3 binc
# bincb"), PEERS (default "aspcud mccs"; empty for none), TIMEOUT (default 30),
# WORK (default /tmp/morvane-families), PLOT (an SVG path), BUILD_DIR.
set -u
cd "$(dirname "$0")/.."
seeds=${SEEDS:-1 2 3}
modes=(${MODES:-msu1 msu3 binc bincb})
peers=(${PEERS-aspcud mccs})
limit=${TIMEOUT:-30}
work=${WORK:-/tmp/morvane-families}
eval_tool=${CUDF_EVAL:-$(cd .. && pwd)/shared/tools/cudf-eval}
[ $# -gt 0 ] || set -- kofn:10 kofn:20 kofn:40 cover:10 cover:25 cover:40 opam:30 opam:60 \
  upgrade:80 upgrade:320 upgrade:640
need=()
for p in "${peers[@]}"; do command -v "$p" > /dev/null || need+=("$p"); done
[ -z "${PLOT:-}" ] || command -v gnuplot > /dev/null || need+=(gnuplot-nox)
if [ ${#need[@]} -gt 0 ]; then
  SUDO=""
  [ "$(id -u)" -eq 0 ] || SUDO="sudo"
  $SUDO apt-get update > /dev/null && $SUDO apt-get install -y "${need[@]}" > /dev/null
fi
build=${BUILD_DIR:-build-rel}
BUILD_DIR=$build scripts/build.sh -DMORVANE_TESTS=OFF > /dev/null || exit 1
ours=$build/morvane2
mkdir -p "$work"
: > "$work/times.tsv"
solvers=("${modes[@]}" "${peers[@]}")

# a peer's spelling of a family's criteria (none: the family is left out);
# mccs's count[PROPERTY:,false] is the property's sum over the solution
peer_criteria() {
  case $1:$2 in
    aspcud:kofn | aspcud:cover) echo "-sum(installedsize)" ;;
    aspcud:upgrade) echo "-notuptodate,-changed" ;;
    mccs:kofn | mccs:cover) echo "-lex[-count[installedsize:,false]]" ;;
    mccs:upgrade) echo "-lex[-notuptodate,-changed]" ;;
    *) echo "" ;;
  esac
}

printf '%-16s' document
for s in "${solvers[@]}"; do printf ' %22s' "$s"; done
printf '\n'
for item in "$@"; do
  family=${item%%:*}
  n=${item#*:}
  criteria=$(python3 bench/families.py "$family" --criteria)
  for seed in $seeds; do
    id=$family-$n-$seed
    doc=$work/$id.cudf
    python3 bench/families.py "$family" "$n" "$seed" > "$doc"
    declare -A cell=() cost=()
    for s in "${solvers[@]}"; do
      out=$work/$id.$s.out
      start=$(date +%s.%N)
      case $s in
        aspcud | mccs)
          c=$(peer_criteria "$s" "$family")
          if [ -z "$c" ]; then
            cell[$s]=-
            continue
          fi
          if [ "$s" = aspcud ]; then
            timeout "$limit" aspcud "$doc" "$out" "$c" > /dev/null 2>&1
          else
            # mccs refuses a preamble without properties
            awk 'NR == 1 && /^preamble: *$/ {p = 1; next} p == 1 && NR == 2 && /^$/ {next}
                 p == 1 && NR == 2 {print "preamble: "} {print}' "$doc" > "$work/mccs.cudf"
            timeout "$limit" mccs -i "$work/mccs.cudf" -o "$out" "$c" > /dev/null 2>&1
          fi ;;
        *) timeout "$limit" "$ours" -vv -m "$s" -c "$criteria" "$doc" > "$out" 2> /dev/null ;;
      esac
      status=$?
      seconds=$(echo "$(date +%s.%N) - $start" | bc)
      if [ $status -eq 124 ]; then
        cell[$s]=">$limit"
        echo "$s	timeout" >> "$work/times.tsv"
        continue
      fi
      if [ "$family" = opam ]; then
        value=$(grep '^o ' "$out" | awk '{printf "%s%s", (NR > 1 ? " " : ""), $2}')
        [ -n "$value" ] || value=none
      else
        value=$(python3 "$eval_tool" -c "$criteria" "$doc" "$out" 2> /dev/null |
                awk '/^valid/ {ok = 1} /^costs:/ {sub(/^costs: /, ""); c = $0} END {print ok ? c : "invalid"}')
      fi
      cost[$s]=$value
      cell[$s]=$(printf '%.2f/%s' "$seconds" "$value")
      echo "$s	$seconds" >> "$work/times.tsv"
    done
    # the best cost vector found, compared as numbers level by level
    best=$(for s in "${!cost[@]}"; do echo "${cost[$s]}"; done | grep -v -e invalid -e none |
           sort -n -k1,1 -k2,2 -k3,3 -k4,4 -k5,5 -k6,6 | head -n 1)
    printf '%-16s' "$id"
    for s in "${solvers[@]}"; do
      mark=""
      [ -z "${cost[$s]:-}" ] || [ "${cost[$s]}" = "$best" ] || mark="!"
      printf ' %22s' "${cell[$s]}$mark"
    done
    printf '\n'
    unset cell cost
  done
done

if [ -n "${PLOT:-}" ]; then
  bench/cactus-plot.sh "$work/times.tsv" "$PLOT" \
    "Synthetic families: documents solved within a time (timeout ${limit} s)" "${solvers[@]}"
fi
