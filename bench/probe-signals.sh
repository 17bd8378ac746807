#!/bin/bash
# Signals at random moments: every mode, every handled signal (1, 2, 6, 10,
# 15), under paranoid, trendy and a weighted list, on benchmark documents.
# Each run gets its signal after a random delay up to DELAY seconds and must
# end with
#   - standard output holding one whole solution document (its end marker the
#     last line) or the failure lines, never a partial document;
#   - status 0 and "Terminating ..." last on standard error when the signal
#     came before the normal end (or a normal end when it came after); when
#     it came before solving began, status 1, "Stopped before solving began:
#     no answer." and neither a document nor FAIL;
#   - no temporary file in its working directory and no process of its
#     group (an outside tool) left.
# Then SIGKILL at random moments with -o: the answer file is absent or whole;
# and SIGKILL while tavok2 or Java may run: no process of the run left.
# usage: probe-signals.sh MORVANE2 WORKDIR [ID-PREFIX...]   (default: F01 F12 F21)
# Environment: MODES (default: every mode), ROUNDS per mode, list and signal
# (default 1), DELAY (default 1.5), TAVOK (the folder of tavok2, put on PATH).
# Prints one line per failed run and "probed: N runs, M failures".
set -u
morvane=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
work=$2
shift 2
[ $# -gt 0 ] || set -- F01 F12 F21
here=$(cd "$(dirname "$0")" && pwd)
modes=${MODES:-msu1 msu3 pm2 pm2l binc bincb zorbic sat4j}
rounds=${ROUNDS:-1}
delay=${DELAY:-1.5}
[ -n "${TAVOK:-}" ] && export PATH="$TAVOK:$PATH"
mkdir -p "$work/docs" "$work/run"
"$here/make-docs.sh" "$work/docs" "$@" || exit 1
declare -A lists=(
  [paranoid]="-count(removed),-count(changed)"
  [trendy]="-count(removed),-notuptodate(solution),-unsat_recommends(solution),-count(new)"
  [weighted]="-count(removed),-sum(solution,installedsize),-count(changed)"
)
runs=0
failures=0
early=0
fail() {
  failures=$((failures + 1))
  echo "FAILED $*"
}
random_delay() { awk -v max="$delay" -v seed="$RANDOM" 'BEGIN { srand(seed); printf "%.3f", rand() * max }'; }

cd "$work/run" || exit 1
for doc in "$work"/docs/*.cudf; do
  id=$(basename "$doc" .cudf)
  keep=no
  for p in "$@"; do case $id in "$p"*) keep=yes ;; esac; done
  [ $keep = yes ] || continue
  for mode in $modes; do
    for list in paranoid trendy weighted; do
      extra=""
      case $mode in pm2 | pm2l) [ $list = weighted ] && continue ;; esac
      [ "$list" = trendy ] && extra="--approx=1"  # the outside tool runs too
      for sig in 1 2 6 10 15; do
        for ((r = 0; r < rounds; r++)); do
          runs=$((runs + 1))
          wait_for=$(random_delay)
          setsid "$morvane" -vv -m "$mode" $extra -c "${lists[$list]}" "$doc" > out 2> err &
          pid=$!
          sleep "$wait_for"
          kill -"$sig" "$pid" 2> /dev/null
          wait "$pid"
          status=$?
          what="$id $mode $list signal $sig after ${wait_for}s:"
          signalled=no
          grep -q '^# received external signal' err && signalled=yes
          if [ $signalled = yes ] && grep -qx 'Stopped before solving began: no answer.' err; then
            [ $status -eq 1 ] || fail "$what status $status before solving began"
            ! grep -q -e '^FAIL$' -e '^# beginning of solution' out || fail "$what an answer before solving began"
            [ "$(tail -n 1 err)" = "Terminating ..." ] || fail "$what no Terminating line last"
          elif [ $signalled = yes ]; then
            [ $status -eq 0 ] || fail "$what status $status"
            [ "$(tail -n 1 err)" = "Terminating ..." ] || fail "$what no Terminating line last"
          elif [ $status -eq $((128 + sig)) ] && [ ! -s out ]; then
            early=$((early + 1))  # before the program's first instruction: nothing to react with
          else
            [ $status -eq 0 ] || [ $status -eq 1 ] || fail "$what status $status without the reaction"
          fi
          begins=$(grep -c '^# beginning of solution' out)
          ends=$(grep -c '^# end of solution' out)
          if [ "$begins" -gt 0 ]; then
            [ "$begins" -eq 1 ] && [ "$ends" -eq 1 ] || fail "$what $begins beginnings, $ends ends"
            tail -n 1 out | grep -q '^# end of solution' || fail "$what text after the document"
          elif [ $status -eq 0 ]; then
            [ "$(tail -n 2 out)" = "$(printf 'FAIL\nno solution (UNSAT)')" ] ||
              fail "$what neither a document nor the failure lines"
          fi
          left=$(ls -A | grep -E '^(tavok|sat4jpb)_')
          [ -z "$left" ] || fail "$what files left: $left"
          if pgrep -g "$pid" > /dev/null 2>&1; then
            fail "$what processes left: $(pgrep -g "$pid" -a | tr '\n' ' ')"
            pkill -KILL -g "$pid"
          fi
          rm -f tavok_* sat4jpb_*
        done
      done
    done
  done
  # SIGKILL with -o: the answer whole or absent
  for ((r = 0; r < 10 * rounds; r++)); do
    runs=$((runs + 1))
    wait_for=$(random_delay)
    rm -f answer
    "$morvane" -m msu1 -o answer -c "${lists[paranoid]}" "$doc" > /dev/null 2>&1 &
    pid=$!
    sleep "$wait_for"
    kill -KILL "$pid" 2> /dev/null
    wait "$pid"
    if [ -e answer ]; then
      head -n 1 answer | grep -q '^FAIL$' || tail -n 1 answer | grep -q '^# end of solution' ||
        fail "$id SIGKILL after ${wait_for}s with -o: a partial answer file"
    fi
    rm -f answer .morvane2-answer-*
  done
  # SIGKILL while an outside tool may run: the tool dies with the solver
  for mode_args in "--approx=1 --timeout-approx=60" "-m sat4j"; do
    for ((r = 0; r < 3 * rounds; r++)); do
      runs=$((runs + 1))
      wait_for=$(random_delay)
      setsid "$morvane" $mode_args -c "${lists[trendy]}" "$doc" > /dev/null 2>&1 &
      pid=$!
      sleep "$wait_for"
      kill -KILL "$pid" 2> /dev/null
      wait "$pid"
      for ((t = 0; t < 50; t++)); do pgrep -g "$pid" > /dev/null 2>&1 || break; sleep 0.1; done
      if pgrep -g "$pid" > /dev/null 2>&1; then
        fail "$id $mode_args SIGKILL after ${wait_for}s: processes left: $(pgrep -g "$pid" -a | tr '\n' ' ')"
        pkill -KILL -g "$pid"
      fi
      rm -f tavok_* sat4jpb_*
    done
  done
done
echo "probed: $runs runs, $failures failures ($early signals before the program ran)"
[ $failures -eq 0 ]
