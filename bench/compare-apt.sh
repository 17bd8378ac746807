#!/bin/bash
# The whole `apt-get -s COMMAND` round trip on this machine's universe, side
# by side in one run: apt's own solver, Morvane's apt solver (native), and
# morvane2 through apt-cudf (bridge); median wall seconds of RUNS runs each,
# interleaved, the ratio native / internal, how many packages each plan
# installs or removes, and the apt solver's own peak memory on the scenario.
# "floor" is apt with an outside solver that reads the scenario and answers
# at once with the native plan: what apt itself spends writing the scenario
# and carrying out an outside plan, which no outside solver can go below.
# usage: compare-apt.sh [COMMAND...]   (default: the five below)
# Environment: RUNS (default 3), BRIDGE=0 to leave out apt-cudf, BUILD_DIR
# (default build-rel), WORK (default /tmp/morvane-apt-bench).
set -u
cd "$(dirname "$0")/.."
runs=${RUNS:-3}
work=${WORK:-/tmp/morvane-apt-bench}
build=${BUILD_DIR:-build-rel}
[ $# -gt 0 ] || set -- "install hello" "install task-kde-desktop" "remove libssl3" upgrade dist-upgrade
BUILD_DIR=$build scripts/build.sh -DMORVANE_TESTS=OFF > /dev/null || exit 1
rm -rf "$work" && mkdir -p "$work/bin" "$work/dump" && chmod 755 "$work" "$work/bin"
chmod 777 "$work/dump"  # apt's dump solver runs as _apt
(umask 022 && cmake --install "$build" --prefix "$work/usr" > /dev/null) || exit 1
chmod -R a+rX "$work"
ln -s /usr/bin/apt-cudf "$work/bin/morvane2"
solvers="-o Dir::Bin::Solvers::=$work/usr/lib/apt/solvers"

median() { sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }
run() {  # kind command: seconds, plan size in $work/plan
  local kind=$1 command=$2 start end
  start=$(date +%s.%N)
  case $kind in
    internal) (cd /tmp && apt-get -s $command) ;;
    native) (cd /tmp && apt-get -s --solver morvane $solvers $command) ;;
    floor) (cd /tmp && apt-get -s --solver floor -o Dir::Bin::Solvers::=$work/floor $command) ;;
    bridge) (cd /tmp && CUDFSOLVERS=$work/usr/share/cudf/solvers apt-get -s --solver morvane2 \
               -o Dir::Bin::Solvers::=$work/bin $command) ;;
  esac > "$work/out" 2>&1
  end=$(date +%s.%N)
  grep -cE '^(Inst|Remv) ' "$work/out" > "$work/plan"
  echo "$end - $start" | bc
}

mkdir -p "$work/floor" && chmod 755 "$work/floor"
printf '#!/bin/sh\ncat > /dev/null\ncat %s\n' "$work/floor/plan" > "$work/floor/floor"
chmod 755 "$work/floor/floor"
kinds="internal native floor"
[ "${BRIDGE:-1}" = 0 ] || kinds="$kinds bridge"
printf "%-26s %9s %9s %9s %9s %7s %7s %16s %5s\n" command internal native floor bridge ratio \
  floor/i "plans i/n/b" MiB
for command in "$@"; do
  declare -A times=() plans=()
  # the scenario apt writes, and the native plan the floor's solver gives
  rm -f "$work/dump/scenario"
  (cd /tmp && APT_EDSP_DUMP_FILENAME=$work/dump/scenario apt-get -s --solver dump $command) > /dev/null 2>&1
  "$work/usr/lib/apt/solvers/morvane" < "$work/dump/scenario" 2> /dev/null |
    grep -v -e '^Progress:' -e '^Percentage:' -e '^Message:' > "$work/floor/plan"
  chmod 644 "$work/floor/plan"
  for _ in $(seq "$runs"); do
    for kind in $kinds; do
      times[$kind]+="$(run "$kind" "$command") "
      plans[$kind]=$(cat "$work/plan")
    done
  done
  for kind in $kinds; do
    times[$kind]=$(echo "${times[$kind]}" | tr ' ' '\n' | grep . | median)
  done
  # the solver alone on the scenario apt writes, for its peak memory
  mib=$( /usr/bin/time -f %M "$work/usr/lib/apt/solvers/morvane" < "$work/dump/scenario" 2>&1 > /dev/null |
         tail -1 | awk '{printf "%.0f", $1 / 1024}')
  bridge=-
  [ -z "${times[bridge]:-}" ] || bridge=$(printf "%.2f" "${times[bridge]}")
  printf "%-26s %9.2f %9.2f %9.2f %9s %7.2f %7.2f %16s %5s\n" "$command" "${times[internal]}" \
    "${times[native]}" "${times[floor]}" "$bridge" "$(echo "${times[native]} / ${times[internal]}" | bc -l)" \
    "$(echo "${times[floor]} / ${times[internal]}" | bc -l)" \
    "${plans[internal]}/${plans[native]}/${plans[bridge]:--}" "$mib"
  unset times plans
done
