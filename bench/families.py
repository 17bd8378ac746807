#!/usr/bin/env python3
"""Prints a CUDF document of one synthetic family, of size N and seed SEED,
small universes that strain the engines on weighted and wide levels:

  kofn     N fillers, each with two versions (a package's versions conflict,
           and each filler with another at random), each version filling two
           of N/2 slots; every slot must be filled.
           Sizes random in 1..10^6. Criteria: -sum(solution,installedsize).
  cover    N providers, each providing 3 of N/2 features; every feature must
           be installed. Sizes random in 1..10^6. Same criteria.
  opam     N packages of 20 versions each, with opam's version-lag, version
           windows on other packages, random conflicts and a request for
           three of them. Criteria: opam's default for install.
  upgrade  N installed packages, each with 5 versions (the oldest
           installed), depending on each other within version windows, some
           newer versions in conflict with newer versions of another; the
           request upgrades everything. Criteria: -notuptodate(solution),
           -count(changed).

usage: families.py FAMILY N SEED        (prints the document)
       families.py FAMILY --criteria    (prints the family's criteria)"""
import random
import sys

CRITERIA = {
    "kofn": "-sum(solution,installedsize)",
    "cover": "-sum(solution,installedsize)",
    "opam": "-removed,-count[avoid-version,changed],-count[version-lag,request],"
            "-count[version-lag,changed],-count[missing-depexts,changed],-changed",
    "upgrade": "-notuptodate(solution),-count(changed)",
}


def stanza(out, name, version, **fields):
    out.append(f"package: {name}\nversion: {version}")
    for key, value in fields.items():
        if value not in (None, "", []):
            out.append(f"{key.replace('_', '-')}: {value}")
    out.append("")


def windows(r, n, i, window):
    """Dependencies of package i on up to three others, each within the
    version window that window(j) writes."""
    return " , ".join(window(j) for j in r.sample(range(n), min(n, r.randint(0, 3))) if j != i)


def kofn(r, n, out):
    slots = max(1, n // 2)
    out += ["preamble: ", "property: installedsize: int = [0]", ""]
    for i in range(n):
        rivals = [f"filler{j}" for j in r.sample(range(n), min(n, 2)) if j != i]
        for v in (1, 2):
            stanza(out, f"filler{i}", v,
                   provides=" , ".join(f"slot{s}" for s in r.sample(range(slots), min(slots, 2))),
                   conflicts=" , ".join([f"filler{i}"] + rivals[:1]),
                   installedsize=r.randint(1, 10**6))
    stanza(out, "goal", 1, depends=" , ".join(f"slot{s}" for s in range(slots)))
    out += ["request: ", "install: goal", ""]


def cover(r, n, out):
    features = max(3, n // 2)
    out += ["preamble: ", "property: installedsize: int = [0]", ""]
    for i in range(n):
        stanza(out, f"provider{i}", 1,
               provides=" , ".join(f"feature{f}" for f in r.sample(range(features), 3)),
               installedsize=r.randint(1, 10**6))
    # every feature has a provider
    for f in range(features):
        stanza(out, f"fallback{f}", 1, provides=f"feature{f}", installedsize=10**6)
    stanza(out, "goal", 1, depends=" , ".join(f"feature{f}" for f in range(features)))
    out += ["request: ", "install: goal", ""]


def opam(r, n, out):
    versions = 20
    out += ["preamble: ",
            "property: avoid-version: int = [0], missing-depexts: int = [0], "
            "version-lag: nat = [0]", ""]
    for i in range(n):
        for v in range(1, versions + 1):
            def window(j):
                lo = r.randint(1, versions)
                return f"p{j} >= {lo} , p{j} < {min(versions + 1, lo + r.randint(3, 12))}"
            depends = windows(r, n, i, window)
            conflicts = [f"p{i}"]
            if r.random() < 0.2:
                j = r.randrange(n)
                if j != i:
                    conflicts.append(f"p{j} < {r.randint(2, versions)}")
            stanza(out, f"p{i}", v, depends=depends,
                   conflicts=" , ".join(conflicts), version_lag=versions - v,
                   avoid_version=1 if r.random() < 0.05 else 0)
    out += ["request: ", "install: " + " , ".join(f"p{i}" for i in r.sample(range(n), min(n, 3))),
            ""]


def upgrade(r, n, out):
    versions = 5
    out += ["preamble: ", ""]
    for i in range(n):
        for v in range(1, versions + 1):
            def window(j):
                lo = max(1, v - r.randint(0, 2))
                return f"q{j} >= {lo} , q{j} <= {min(versions, lo + 2)}"
            depends = windows(r, n, i, window)
            conflicts = [f"q{i}"]
            if v > 1 and r.random() < 0.3:  # a newer version at odds with another's newer ones
                j = r.randrange(n)
                if j != i:
                    conflicts.append(f"q{j} >= {r.randint(2, versions)}")
            stanza(out, f"q{i}", v, depends=depends, conflicts=" , ".join(conflicts),
                   installed="true" if v == 1 else None)
    out += ["request: ", "upgrade: " + " , ".join(f"q{i}" for i in range(n)), ""]


FAMILIES = {"kofn": kofn, "cover": cover, "opam": opam, "upgrade": upgrade}


def main():
    if len(sys.argv) == 3 and sys.argv[2] == "--criteria" and sys.argv[1] in CRITERIA:
        print(CRITERIA[sys.argv[1]])
        return
    if len(sys.argv) != 4 or sys.argv[1] not in FAMILIES:
        sys.exit(__doc__)
    out = []
    FAMILIES[sys.argv[1]](random.Random(int(sys.argv[3])), int(sys.argv[2]), out)
    print("\n".join(out))


if __name__ == "__main__":
    main()
