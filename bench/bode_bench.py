#!/usr/bin/env python3
"""The 741 of examples/ua741 at N points (801 by default, 1 Hz to 100 MHz),
the chain against ngspice's .ac in one run, side by side.

    bench/bode_bench.py [--build DIR] [--work DIR] [--points N] [--repeats N]

Rows, each the median wall time of --repeats whole processes (the first
run of each not counted):
  - ngspice -b with `.ac dec D 1 1e8` and `.print ac vdb(out)`, D points a
    decade (N = 8 D + 1);
  - the sweep only: `expcalc --bounds --sweep` over the column s = j*omega
    of the result of `symexp --shared --powers`, as bode.py runs it; and
    its marginal cost of a point, from a sweep of 10 N points;
  - cir2mat + symexp --shared --powers + the sweep, one after the other;
  - bode.py end to end, table and plot (gnuplot), with --from, --to and
    --points given, and without them (the range from the poles and zeros).
Prints a Markdown table with the time per point and the ratio to ngspice.
scripts/bench-deps.sh installs ngspice.
"""

import argparse
import math
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)
sys.path.insert(0, os.path.join(ROOT, "scripts"))
import expcalc_sweep  # noqa: E402

EXAMPLE = os.path.join(ROOT, "examples", "ua741")


def timed(argv, cwd, repeats):
    """Median wall seconds of a whole process, after one run not counted."""
    times = []
    for k in range(repeats + 1):
        start = time.perf_counter()
        subprocess.run(argv, cwd=cwd, check=True, stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL)
        if k:
            times.append(time.perf_counter() - start)
    return statistics.median(times)


def points_file(path, count):
    with open(path, "w") as f:
        f.write("s\n")
        for i in range(count):
            hz = 10.0 ** (8.0 * i / (count - 1))
            f.write(expcalc_sweep.complex_text(complex(0, 2 * math.pi * hz)) + "\n")


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--build", default=os.path.join(ROOT, "build-test"))
    parser.add_argument("--work")
    parser.add_argument("--points", type=int, default=801)
    parser.add_argument("--repeats", type=int, default=5)
    args = parser.parse_args()
    if (args.points - 1) % 8:
        sys.exit("--points is 8 D + 1, D points a decade")
    programs = {p: os.path.join(args.build, p, p) for p in ("cir2mat", "symexp", "expcalc")}
    if not shutil.which("ngspice"):
        sys.exit("ngspice is missing: bash scripts/bench-deps.sh installs it")
    work = args.work or tempfile.mkdtemp(prefix="bode-bench-")
    for f in os.listdir(EXAMPLE):
        shutil.copy(os.path.join(EXAMPLE, f), work)
    n, r = args.points, args.repeats

    with open(os.path.join(EXAMPLE, "ua741.cir")) as f:
        text = f.read()
    spice = [line for line in text.splitlines()
             if not (line.lower().startswith(".tf") or line.strip().lower() == ".end")]
    spice += [".ac dec %d 1 1e8" % ((n - 1) // 8), ".print ac vdb(out)", ".end"]
    with open(os.path.join(work, "spice.cir"), "w") as f:
        f.write("\n".join(spice) + "\n")
    rows = [("ngspice .ac", timed(["ngspice", "-b", "spice.cir"], work, r))]

    subprocess.run([programs["cir2mat"], "ua741.cir"], cwd=work, check=True,
                   stderr=subprocess.DEVNULL)
    subprocess.run([programs["symexp"], "--shared", "--powers", "ua741.mat"], cwd=work,
                   check=True, stdout=subprocess.DEVNULL)
    with open(os.path.join(work, "setup.cal"), "w") as f:
        f.write(expcalc_sweep.SETUP_CAL % (12, "xout"))
    points_file(os.path.join(work, "points.txt"), n)
    points_file(os.path.join(work, "points10.txt"), 10 * n)
    sweep = [programs["expcalc"], "--bounds", "--sweep", "points.txt", "ua741.out"]
    one = timed(sweep, work, r)
    ten = timed(sweep[:3] + ["points10.txt", "ua741.out"], work, r)
    rows.append(("sweep only", one))
    rows.append(("  its marginal cost of a point x N", (ten - one) / 9))
    chain = ("%s ua741.cir 2>/dev/null && %s --shared --powers ua741.mat >/dev/null && %s"
             % (programs["cir2mat"], programs["symexp"], " ".join(sweep)))
    rows.append(("cir2mat + symexp --shared --powers + sweep",
                 timed(["sh", "-c", chain], work, r)))
    bode = [sys.executable, os.path.join(ROOT, "scripts", "bode.py"), "ua741.cir", "v(out)",
            "--cir2mat", programs["cir2mat"], "--symexp", programs["symexp"],
            "--expcalc", programs["expcalc"], "--no-install"]
    rows.append(("bode.py, table and plot, %d points" % n,
                 timed(bode + ["--from", "1", "--to", "1e8", "--points", str(n)], work, r)))
    rows.append(("bode.py, table and plot, range from the poles", timed(bode, work, r)))

    spice_time = rows[0][1]
    print("741, %d points, median of %d runs (work: %s)\n" % (n, r, work))
    print("| what | s | us a point | / ngspice |")
    print("|---|---:|---:|---:|")
    for what, seconds in rows:
        print("| %s | %.4f | %.2f | %.1f |" % (what, seconds, 1e6 * seconds / n,
                                              seconds / spice_time))


if __name__ == "__main__":
    main()
