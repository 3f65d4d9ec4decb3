#!/usr/bin/env python3
"""How exactly each coefficient of H(s) = N(s)/D(s) must be known for the
response to be right over a band: the share of each coefficient.

    bench/band_shares.py [--build DIR] [--example FOLDER NETLIST]
                         [--top F ...] [--points-a-decade N]

For the example (the 741 by default): cir2mat, symexp --shared --powers
with the example's setup.sym, and symterms for the exact value and the
term count of every coefficient (one term listed each). The share of the
coefficient c_k of D over the band 1 Hz to F is the largest
|c_k s^k| / |D(s)| at s = j 2 pi f over the band, and the same for N. A
relative error e_k of c_k moves H by up to e_k times its share, so a band
error of E asks roughly E / (share * number of coefficients that matter)
of each coefficient. Shares above 1 say that the terms of D(s) cancel at
some frequency of the band. Prints a Markdown table: one row per power of
s, a column of shares per band top F (1e5, 1e6, 1e7 Hz by default).
"""

import argparse
import math
import os
import shutil
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)
sys.path.insert(0, HERE)
import dominant_bench  # noqa: E402


def coefficients(build, out):
    """{name: (exact, total)} from symterms' coefficient records."""
    run = subprocess.run([os.path.join(build, "symterms", "symterms"), "--limit", "1", out],
                         check=True, capture_output=True, text=True)
    found = {}
    for line in run.stdout.splitlines():
        f = line.split("\t")
        if f[0] == "coef":
            found[f[1]] = (float(f[2]), int(f[3]))
    return found


def polynomial(found, prefix):
    """[(power, value, total)] of the statements prefix<p> (p >= 0)."""
    out = []
    for name, (value, total) in found.items():
        rest = name[len(prefix):]
        if name.startswith(prefix) and rest.isdigit():
            out.append((int(rest), value, total))
    return sorted(out)


def shares(poly, top, per_decade):
    points = int(per_decade * math.log10(top)) + 1
    best = {p: 0.0 for p, _, _ in poly}
    for i in range(points):
        s = 2j * math.pi * 10 ** (i / per_decade)
        whole = sum(v * s ** p for p, v, _ in poly)
        for p, v, _ in poly:
            best[p] = max(best[p], abs(v * s ** p / whole))
    return best


def main():
    p = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    p.add_argument("--build", default=os.path.join(ROOT, "build-test"))
    p.add_argument("--example", nargs=2, default=("ua741", "ua741.cir"),
                   metavar=("FOLDER", "NETLIST"))
    p.add_argument("--top", type=float, nargs="*", default=(1e5, 1e6, 1e7))
    p.add_argument("--points-a-decade", type=int, default=40)
    args = p.parse_args()
    work = tempfile.mkdtemp(prefix="band-shares-")
    try:
        out, unknown = dominant_bench.prepare(args.build, args.example[0], args.example[1], work)
        found = coefficients(args.build, out)
    finally:
        shutil.rmtree(work, ignore_errors=True)
    k = unknown[1:] if unknown[1:].isdigit() else "1"
    rows = {"D": polynomial(found, "d"), "N": polynomial(found, "n%sp" % k)}
    print("%s (%s), shares of the coefficients over 1 Hz to F\n" % (args.example[1], unknown))
    head = "| coefficient | terms on the graph | " + " | ".join(
        "F = %g Hz" % t for t in args.top) + " |"
    print(head)
    print("|---|---:|" + "---:|" * len(args.top))
    for label, poly in rows.items():
        tables = [shares(poly, t, args.points_a_decade) for t in args.top]
        for power, _, total in poly:
            cells = ["%.3g" % t[power] for t in tables]
            print("| %s s^%d | %d | %s |" % (label, power, total, " | ".join(cells)))
    return 0


if __name__ == "__main__":
    sys.exit(main())
