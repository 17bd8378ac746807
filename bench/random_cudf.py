#!/usr/bin/env python3
"""Prints a small random CUDF document (five names, up to four versions each,
random depends, conflicts, provides, recommends, keep, sizes and sources, and a
random install / remove / upgrade request). usage: random_cudf.py SEED [SIZES]
SIZES "adversarial" draws the installed sizes from values that strain a
weighted level: 0, negative ones, values near 2^62 and many distinct large
ones (a sum past 64 bits makes the solver refuse the document)."""
import random, sys
r = random.Random(int(sys.argv[1]))
adversarial = len(sys.argv) > 2 and sys.argv[2] == "adversarial"
def size():
    if not adversarial:
        return r.randint(-3, 50)
    kind = r.randint(0, 5)
    if kind == 0: return 0
    if kind == 1: return -r.randint(1, 2**40)
    if kind == 2: return 2**62 - r.randint(0, 1000)
    if kind == 3: return r.randint(1, 2**20)
    if kind == 4: return r.randint(2**40, 2**50)
    return r.randint(-3, 3)
names = ["a", "b", "c", "d", "e"]
feats = names + ["f", "g"]
ops = ["", " = ", " != ", " >= ", " > ", " <= ", " < "]
def cons(pool):
    op = r.choice(ops)
    n = r.choice(pool)
    return n if op == "" else f"{n}{op}{r.randint(1,4)}"
out = ["preamble: ", "property: installedsize: int = [0], source: string = [\"\"], sourceversion: string = [\"\"], recommends: vpkgformula = [true!]", ""]
seen = set()
for i in range(r.randint(2, 12)):
    n = r.choice(names); v = r.randint(1, 4)
    if (n, v) in seen: continue
    seen.add((n, v))
    s = [f"package: {n}", f"version: {v}"]
    inst = r.random() < 0.4
    if inst: s.append("installed: true")
    if r.random() < 0.6:
        s.append("depends: " + " , ".join(" | ".join(cons(feats) for _ in range(r.randint(1,3))) for _ in range(r.randint(1,2))))
    if r.random() < 0.4: s.append("conflicts: " + " , ".join(cons(feats) for _ in range(r.randint(1,2))))
    if r.random() < 0.4:
        f = r.choice(feats)
        s.append("provides: " + (f if r.random() < 0.5 else f"{f} = {r.randint(1,4)}"))
    if r.random() < 0.3: s.append("recommends: " + cons(feats))
    if inst and r.random() < 0.2: s.append("keep: " + r.choice(["version", "package", "feature", "none"]))
    s.append(f"installedsize: {size()}")
    s.append(f"source: s{r.randint(1,2)}")
    s.append(f"sourceversion: {r.randint(1,3)}")
    out.append("\n".join(s)); out.append("")
req = ["request: "]
if r.random() < 0.7: req.append("install: " + " , ".join(cons(feats) for _ in range(r.randint(1,2))))
if r.random() < 0.3: req.append("remove: " + cons(feats))
if r.random() < 0.3: req.append("upgrade: " + cons(names))
out.append("\n".join(req))
print("\n".join(out))
