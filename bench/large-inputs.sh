#!/bin/sh
# Generated documents at sizes where a quadratic step or a deep recursion
# shows: time and peak memory of morvane2 on each, under a 256 KiB stack.
#   bench/large-inputs.sh [SCALE]   (SCALE multiplies the sizes; default 1)
# Cases: one dependency with 20,000 alternatives under -count(new) (the
# engine's at-most-one over a core that large); an upgrade of a name with
# 8,000 versions (the at-most-one over its versions); 2,000 providers of a
# name that conflict pairwise (two million binary clauses through the
# hard-clause store); 10,000 installed packages in a dependency chain, the last
# removed.
set -eu
cd "$(dirname "$0")/.."
scale=${1:-1}
build=${BUILD_DIR:-build-rel}
BUILD_DIR=$build scripts/build.sh -DMORVANE_TESTS=OFF > /dev/null
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

python3 - "$work" "$scale" <<'PY'
import os, sys
work, scale = sys.argv[1], int(sys.argv[2])
def write(name, text):
    with open(os.path.join(work, name), "w") as f:
        f.write(text)
n = 20000 * scale
out = ["package: root\nversion: 1\ndepends: " + " | ".join("alt%d" % i for i in range(n)) + "\n"]
out += ["package: alt%d\nversion: 1\n" % i for i in range(n)]
write("alternatives.cudf", "\n".join(out) + "\nrequest: \ninstall: root\n")
n = 8000 * scale
out = ["package: big\nversion: %d\n%s" % (v, "installed: true\n" if v == 1 else "") for v in range(1, n + 1)]
write("versions.cudf", "\n".join(out) + "\nrequest: \nupgrade: big\n")
n = 2000 * scale
out = ["package: p%d\nversion: 1\nprovides: feat\nconflicts: feat\n" % i for i in range(n)]
write("providers.cudf", "\n".join(out) + "\nrequest: \ninstall: feat\n")
n = 10000 * scale
out = ["package: c%d\nversion: 1\ninstalled: true\n%s" % (i, "depends: c%d\n" % (i + 1) if i + 1 < n else "") for i in range(n)]
write("chain.cudf", "\n".join(out) + "\nrequest: \nremove: c%d\n" % (n - 1))
PY

printf '%-22s %-18s %9s %10s  %s\n' document criteria seconds "peak MiB" result
for case in "alternatives -count(new)" "versions paranoid" "providers paranoid" "chain paranoid"; do
  set -- $case
  doc="$work/$1.cudf"
  out=$( (ulimit -s 256; /usr/bin/time -f "%e %M" "$build/morvane2" -c "$2" "$doc" 2>&1 >"$work/out") | tail -n 1)
  result=$(grep -c '^s OPTIMUM FOUND' "$work/out" || true)
  set -- $out
  printf '%-22s %-18s %9s %10d  %s levels solved\n' "$(basename "$doc")" "$(echo $case | cut -d' ' -f2)" "$1" $(($2 / 1024)) "$result"
done
