#!/usr/bin/env python3
"""Benchmark of the dominant terms (symterms, scripts/dominant.py) on the
examples' netlists and the 741.

    bench/dominant_bench.py [--build DIR] [--error E] [--limit N]
                            [--band F1 F2] [--points N] [--only NAME...]

For each example: cir2mat (the edge form) and symexp --shared --powers in
a scratch directory; then symterms at the relative error E (0.05 by
default) with the limit N (10000): its time, the coefficients, the terms
counted on the graph (their sum over the coefficients and the largest), the
terms kept, how many coefficients are within E and the largest error
reached. Then dominant.band_check over the band (1 Hz to 10 MHz) for the
example's first unknown at the tolerance E: its time, the listings, whether
it is reached, and the magnitude and phase errors. Prints a Markdown table.
"""

import argparse
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)
sys.path.insert(0, os.path.join(ROOT, "scripts"))
import dominant  # noqa: E402

EXAMPLES = [("rc-ladder", "ladder.cir"), ("sallen-key", "sallenkey.cir"),
            ("mfb-lowpass", "lowpass.cir"), ("twin-t", "twint.cir"),
            ("wheatstone", "bridge.cir"), ("common-emitter", "ce.cir"), ("mesh", "mesh.cir"),
            ("two-stage", "amp.cir"), ("ua741", "ua741.cir")]


def prepare(build, folder, netlist, work):
    src = os.path.join(ROOT, "examples", folder)
    for name in (netlist, "setup.sym"):
        shutil.copy(os.path.join(src, name), work)
    stem = os.path.splitext(netlist)[0]
    subprocess.run([os.path.join(build, "cir2mat", "cir2mat"), netlist], cwd=work, check=True,
                   capture_output=True)
    subprocess.run([os.path.join(build, "symexp", "symexp"), "--shared", "--powers", stem + ".mat"],
                   cwd=work, check=True, capture_output=True, stdin=subprocess.DEVNULL)
    out = os.path.join(work, stem + ".out")
    with open(out, encoding="latin-1") as f:
        unknown = re.search(r"^(x[^=\s]*)=", f.read(), re.M).group(1)
    return out, unknown


def main():
    p = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    p.add_argument("--build", default=os.path.join(ROOT, "build-test"))
    p.add_argument("--error", type=float, default=0.05)
    p.add_argument("--limit", type=int, default=10000)
    p.add_argument("--band", type=float, nargs=2, default=(1.0, 1e7))
    p.add_argument("--points", type=int, default=201)
    p.add_argument("--only", nargs="*")
    a = p.parse_args()
    symterms = os.path.join(a.build, "symterms", "symterms")
    expcalc = os.path.join(a.build, "expcalc", "expcalc")
    print("| example | coefficients | terms on the graph (sum) | largest | kept | within %g | "
          "largest error | symterms | band check | listings | reached | magnitude | phase |" % a.error)
    print("|---|---|---|---|---|---|---|---|---|---|---|---|---|")
    for folder, netlist in EXAMPLES:
        if a.only and folder not in a.only:
            continue
        work = tempfile.mkdtemp(prefix="dominant-bench-")
        try:
            out, unknown = prepare(a.build, folder, netlist, work)
            start = time.perf_counter()
            cs = dominant.approximate(out, a.error, limit=a.limit, symterms=symterms)
            listing = time.perf_counter() - start
            start = time.perf_counter()
            r = dominant.band_check(out, unknown, tuple(a.band), a.error, limit=a.limit,
                                    points=a.points, symterms=symterms, expcalc=expcalc)
            band = time.perf_counter() - start
        finally:
            shutil.rmtree(work, ignore_errors=True)
        within = sum(1 for c in cs.values() if c.error <= a.error)
        print("| %s | %d | %.4g | %.4g | %d | %d | %.3g | %.3f s | %.3f s | %d | %s | %.3g | %.3g° |" % (
            folder, len(cs), sum(c.total for c in cs.values()), max(c.total for c in cs.values()),
            sum(c.kept for c in cs.values()), within, max(c.error for c in cs.values()), listing,
            band, r.rounds, "yes" if r.reached else "no", r.magnitude_error, r.phase_error))
        sys.stdout.flush()


if __name__ == "__main__":
    main()
