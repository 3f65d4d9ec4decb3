#!/usr/bin/env python3
"""Benchmark of the sweep's points that need more bits: the 741 of
examples/ua741 (`cir2mat`, `symexp --shared --powers`) swept over 801
points, with 0, 1, 10 and 100 of them not certified in extended precision,
the build before (--base) against this one (--build), side by side in one
run.

    bench/sweep_again_bench.py --base OLD_BUILD [--build NEW_BUILD] [--repeats N]
                               [--no-callgrind] [--work DIR]

The tables: the 801 frequencies of bench/bode_bench.py (1 Hz to 100 MHz,
s = j*2*pi*f; its point 758 is the one that extended precision leaves
uncertified), and for K = 0, 1, 10, 100 the same table with that point
replaced by its neighbour and K points spread over the table replaced by
frequencies near 37 MHz that extended precision does not certify either
(found by a seeded scan with `--most-bits 64`, and checked: the table has
exactly K such points). Every run is `expcalc --bounds --sweep` with
setup.cal as bode.py writes it (12 digits, xout). For each table it checks
that both builds give the same rows, notes and status, with the sharing of
statements on and off (EXPCALC_UNSHARED=1), and prints the median wall time
of --repeats whole processes and the instructions (callgrind) of one.
"""

import argparse
import math
import os
import random
import re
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

COLLECTED = re.compile(rb"Collected : (\d+)")


def run(argv, cwd, env=None):
    r = subprocess.run(argv, cwd=cwd, capture_output=True, env=env)
    return r.returncode, r.stdout, r.stderr


def timed(argv, cwd, repeats):
    times = []
    for k in range(repeats + 1):
        start = time.perf_counter()
        subprocess.run(argv, cwd=cwd, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        if k:
            times.append(time.perf_counter() - start)
    return statistics.median(times)


def instructions(argv, cwd):
    r = subprocess.run(["valgrind", "--tool=callgrind", "--callgrind-out-file=/dev/null"] + argv,
                       cwd=cwd, capture_output=True)
    found = COLLECTED.search(r.stderr)
    if not found:
        sys.exit("callgrind failed on %s" % " ".join(argv))
    return int(found.group(1))


def write_table(path, cells):
    with open(path, "w") as f:
        f.write("s\n" + "\n".join(cells) + "\n")


def uncertified(expcalc, work, cells):
    """The places (from 0) of the cells that extended precision leaves
    uncertified."""
    write_table(os.path.join(work, "scan.txt"), cells)
    _, _, err = run([expcalc, "--most-bits", "64", "--sweep", "scan.txt", "ua741.out"], work)
    return [int(line.split(b"point ")[1].split(b":")[0]) - 1
            for line in err.splitlines() if b"point " in line]


def tables(expcalc, work):
    grid = [expcalc_sweep.complex_text(complex(0, 2 * math.pi * 10.0 ** (8.0 * i / 800)))
            for i in range(801)]
    rng = random.Random(19)
    scan = [expcalc_sweep.complex_text(complex(0, rng.uniform(2.30e8, 2.36e8)))
            for _ in range(2000)]
    hard = [scan[k] for k in uncertified(expcalc, work, scan)]
    bad_grid = uncertified(expcalc, work, grid)
    out = {"801 frequencies": grid}
    for count in (0, 1, 10, 100):
        cells = list(grid)
        for k in bad_grid:
            cells[k] = cells[k - 1]
        for i in range(count):
            cells[int((i + 0.5) * 801 / count)] = hard[i]
        if len(uncertified(expcalc, work, cells)) != count:
            sys.exit("the table of %d uncertified points has another count" % count)
        out["%d uncertified" % count] = cells
    return out


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--base", required=True)
    parser.add_argument("--build", default=os.path.join(ROOT, "build-release"))
    parser.add_argument("--work")
    parser.add_argument("--repeats", type=int, default=5)
    parser.add_argument("--no-callgrind", action="store_true")
    args = parser.parse_args()
    work = args.work or tempfile.mkdtemp(prefix="sweep-again-")
    for f in os.listdir(os.path.join(ROOT, "examples", "ua741")):
        shutil.copy(os.path.join(ROOT, "examples", "ua741", f), work)
    new = {p: os.path.abspath(os.path.join(args.build, p, p)) for p in ("cir2mat", "symexp", "expcalc")}
    old = os.path.abspath(os.path.join(args.base, "expcalc", "expcalc"))
    subprocess.run([new["cir2mat"], "ua741.cir"], cwd=work, check=True, capture_output=True)
    subprocess.run([new["symexp"], "--shared", "--powers", "ua741.mat"], cwd=work, check=True,
                   stdout=subprocess.DEVNULL)
    with open(os.path.join(work, "setup.cal"), "w") as f:
        f.write(expcalc_sweep.SETUP_CAL % (12, "xout"))
    unshared = dict(os.environ, EXPCALC_UNSHARED="1")
    print("741 (%d bytes), 801 points, `expcalc --bounds --sweep`, median of %d runs (work: %s)\n"
          % (os.path.getsize(os.path.join(work, "ua741.out")), args.repeats, work))
    print("| table | before s | after s | before / after | before instructions "
          "| after instructions | before / after |")
    print("|---|---:|---:|---:|---:|---:|---:|")
    for name, cells in tables(new["expcalc"], work).items():
        write_table(os.path.join(work, "points.txt"), cells)
        sweep = ["--bounds", "--sweep", "points.txt", "ua741.out"]
        want = run([old] + sweep, work)
        if run([new["expcalc"]] + sweep, work) != want or \
                run([new["expcalc"]] + sweep, work, unshared) != want:
            sys.exit("%s: the rows, notes or status differ" % name)
        before, after = timed([old] + sweep, work, args.repeats), \
            timed([new["expcalc"]] + sweep, work, args.repeats)
        counts = ["", "", ""]
        if not args.no_callgrind:
            ib, ia = instructions([old] + sweep, work), instructions([new["expcalc"]] + sweep, work)
            counts = ["%.1f M" % (ib / 1e6), "%.1f M" % (ia / 1e6), "%.1f" % (ib / ia)]
        print("| %s | %.3f | %.3f | %.1f | %s |" % (name, before, after, before / after,
                                                    " | ".join(counts)))


if __name__ == "__main__":
    main()
