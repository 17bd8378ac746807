#!/bin/sh
# Fuzzes the CUDF reader, the criteria parser, apt's scenario reader or
# tavok2's formula reader and search with libFuzzer under AddressSanitizer and
# UndefinedBehaviorSanitizer.
#   scripts/fuzz.sh [reader|criteria|edsp|wcnf] [SECONDS]     (default: reader, 600)
# Builds with clang into build-fuzz/ (FUZZ_BUILD_DIR), seeds the corpus from
# the benchmark documents (../shared/bench or MORVANE_BENCH) and the bundled
# examples, and keeps what it finds in build-fuzz/corpus-TARGET; a crashing
# input is written to build-fuzz/crash-* and the script exits nonzero.
set -e
cd "$(dirname "$0")/.."
TARGET=${1:-reader}
SECONDS_TO_RUN=${2:-600}
DIR=${FUZZ_BUILD_DIR:-build-fuzz}
BENCH=${MORVANE_BENCH:-../shared/bench}

case "$TARGET" in reader|criteria|edsp|wcnf) ;; *) echo "unknown target: $TARGET" >&2; exit 2 ;; esac

if ! command -v clang++ >/dev/null || ! dpkg -s libfuzzer-14-dev >/dev/null 2>&1; then
  SUDO=""
  [ "$(id -u)" -eq 0 ] || SUDO="sudo"
  $SUDO apt-get update
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y --no-install-recommends clang libfuzzer-14-dev
fi
scripts/install-deps.sh >/dev/null

CXX=clang++ cmake -S . -B "$DIR" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DMORVANE_FUZZ=ON \
  -DMORVANE_TESTS=OFF >/dev/null
cmake --build "$DIR" -j "$(nproc)" --target "fuzz_$TARGET"

SEEDS="$DIR/seeds-$TARGET"
CORPUS="$DIR/corpus-$TARGET"
mkdir -p "$SEEDS" "$CORPUS"
if [ "$TARGET" = reader ]; then
  # Small real documents: runs of consecutive stanzas of the small universe,
  # each followed by a real request, and the bundled examples.
  cp examples/*.cudf "$SEEDS/"
  if [ -f "$BENCH/universes/slice-dev.univ.cudf.xz" ]; then
    xz -dc "$BENCH/universes/slice-dev.univ.cudf.xz" | python3 -c '
import sys, os, glob
text = sys.stdin.read()
stanzas = text.split("\n\n")
requests = sorted(glob.glob(os.path.join(sys.argv[2], "requests", "*.req")))
for i in range(0, len(stanzas), 8):
    req = open(requests[(i // 8) % len(requests)]).read()[:2000] if requests else "request: \n"
    with open(os.path.join(sys.argv[1], "slice-%04d.cudf" % i), "w") as f:
        f.write("\n\n".join(stanzas[i:i + 8]) + "\n\n" + req)
' "$SEEDS" "$BENCH"
  fi
  MAXLEN=16384
elif [ "$TARGET" = edsp ]; then
  # Hand-made scenarios of the unit tests' kinds: one architecture and two,
  # every field the reader takes.
  printf 'Request: EDSP 0.5\nArchitecture: amd64\nInstall: a:amd64\n\nPackage: a\nVersion: 1:2.0~rc1-3\nArchitecture: amd64\nAPT-ID: 1\nAPT-Pin: 500\nAPT-Candidate: yes\nDepends: b (>= 1.0) | c, d:any (<< 2)\nRecommends: e | f\nConflicts: g\nBreaks: h (<< 3)\nProvides: v (= 1)\n\nPackage: b\nVersion: 1.0\nArchitecture: all\nAPT-ID: 2\nAPT-Pin: 100\nInstalled: yes\nHold: yes\nEssential: yes\nMulti-Arch: foreign\nAPT-Release:\n v=12,o=Debian\n\n' > "$SEEDS/single"
  printf 'Request: EDSP 0.5\nArchitecture: amd64\nArchitectures: amd64 i386\nInstall: l:i386\nRemove: x\nUpgrade-All: yes\nStrict-Pinning: no\n\nPackage: l\nVersion: 2\nArchitecture: i386\nAPT-ID: 1\nAPT-Pin: 500\nMulti-Arch: same\nPre-Depends: t:native, u:i386 (= 2)\n\nPackage: x\nVersion: 1\nArchitecture: amd64\nAPT-ID: 2\nAPT-Pin: -1\nInstalled: yes\nMulti-Arch: allowed\nProvides: w, z (= 4)\n\n' > "$SEEDS/multi"
  MAXLEN=4096
elif [ "$TARGET" = wcnf ]; then
  printf 'p cnf 2 2\n1 2 0\n-1 0\n' > "$SEEDS/cnf"
  printf 'p wcnf 3 4 10\n10 1 2 0\n3 -1 0\n5 -2 3 0\n1 -3 0\n' > "$SEEDS/wcnf"
  printf 'c comment\np wcnf 3000000000 2 100\n100 2999999999 0\n7 -2999999999 0\n' > "$SEEDS/huge"
  MAXLEN=2048
else
  for c in paranoid trendy-size upgrade '' '-count(removed),-count(changed)' \
           '-sum(solution,installedsize),+count(new)' '-aligned(solution,source,sourceversion)' \
           '-unsat_recommends(solution),-notuptodate(changed)' '+count(up),-count(down)' \
           '-unsat_siblings(changed,source,sourceversion)'; do
    printf '%s' "$c" > "$SEEDS/$(printf '%s' "$c" | cksum | cut -d' ' -f1)"
  done
  MAXLEN=512
fi

# The reader target keeps every input's units in the arena, as the program
# keeps its one document's: its memory only grows, so it runs in short jobs
# of child processes (a job that runs out of memory still stops the run).
EXTRA=""
[ "$TARGET" = reader ] && EXTRA="-fork=1 -ignore_ooms=0"
cd "$DIR"
ASAN_OPTIONS=detect_leaks=0:abort_on_error=1 UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
  "./fuzz_$TARGET" -max_total_time="$SECONDS_TO_RUN" -max_len="$MAXLEN" -timeout=10 \
  -rss_limit_mb=4096 -print_final_stats=1 $EXTRA "corpus-$TARGET" "seeds-$TARGET"
