#!/usr/bin/env python3
"""Benchmark of the sweep's points that need more bits: the 741 of
examples/ua741 (`cir2mat`, `symexp --shared --powers`) swept over 801
points, with 0, 1, 10 and 100 of them not certified in extended precision,
the build before (--base) against this one (--build), side by side in one
run.

    bench/sweep_again_bench.py --base OLD_BUILD [--build NEW_BUILD] [--repeats N]
                               [--no-callgrind] [--jobs N] [--work DIR]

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
of --repeats whole processes (one after the other) and the instructions
(callgrind, --jobs runs at once) of one.

Then a file in which nearly every statement depends on the swept names:
the 40-section ladder of bench/certify_bench.py (entry form, every split
on, 2.65 MB) swept over 100 frequencies (1 Hz to 100 MHz) with every
capacitance and inductance entry set, 16 digits; about a third of its
points need more bits. Wall time only (--repeats, at most 3), after the
same check of the output.
"""

import argparse
import concurrent.futures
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

sys.path.insert(0, HERE)
import certify_bench  # noqa: E402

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
    parser.add_argument("--jobs", type=int, default=5, help="callgrind runs at once")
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
    timings, runs = [], []
    for name, cells in tables(new["expcalc"], work).items():
        table = "points-%s.txt" % name.split()[0]
        write_table(os.path.join(work, table), cells)
        sweep = ["--bounds", "--sweep", table, "ua741.out"]
        want = run([old] + sweep, work)
        if run([new["expcalc"]] + sweep, work) != want or \
                run([new["expcalc"]] + sweep, work, unshared) != want:
            sys.exit("%s: the rows, notes or status differ" % name)
        timings.append((name, timed([old] + sweep, work, args.repeats),
                        timed([new["expcalc"]] + sweep, work, args.repeats)))
        runs += [[old] + sweep, [new["expcalc"]] + sweep]
    counts = {}
    if not args.no_callgrind:
        # One after the other these would take the longest of them ten times
        # over: the table of 100 points before runs 13 G instructions.
        with concurrent.futures.ThreadPoolExecutor(args.jobs) as pool:
            counts = dict(zip(map(tuple, runs),
                              pool.map(lambda argv: instructions(argv, work), runs)))
    print("| table | before s | after s | before / after | before instructions "
          "| after instructions | before / after |")
    print("|---|---:|---:|---:|---:|---:|---:|")
    for k, (name, before, after) in enumerate(timings):
        cells = ["", "", ""]
        if counts:
            ib, ia = counts[tuple(runs[2 * k])], counts[tuple(runs[2 * k + 1])]
            cells = ["%.1f M" % (ib / 1e6), "%.1f M" % (ia / 1e6), "%.1f" % (ib / ia)]
        print("| %s | %.3f | %.3f | %.1f | %s |" % (name, before, after, before / after,
                                                    " | ".join(cells)))
    ladder(old, new, work, min(args.repeats, 3), unshared)


def ladder(old, new, work, repeats, unshared):
    splits_on = "five\n10 0.3\nfour\n10 0.3\nthree\n10 0.3\ntwo\n10 0.3\n"
    d = certify_bench.netlist_case(work, "ladder40", certify_bench.ladder_netlist(40), splits_on,
                                   new)
    freqs = [10 ** (8 * k / 99) for k in range(100)]
    names, rows = certify_bench.reactive_points(os.path.join(d, "c.legend"), freqs)
    certify_bench.write_points(os.path.join(d, "points.tsv"), names, rows)
    with open(os.path.join(d, "setup.cal"), "w") as f:
        f.write("16\n0\n0\n[l]\nxn40;\n")
    _, _, err = run([new["expcalc"], "--most-bits", "64", "--sweep", "points.tsv", "c.out"], d)
    sweep = ["--bounds", "--sweep", "points.tsv", "c.out"]
    want = run([old] + sweep, d)
    if run([new["expcalc"]] + sweep, d) != want or run([new["expcalc"]] + sweep, d, unshared) != want:
        sys.exit("ladder: the rows, notes or status differ")
    before, after = timed([old] + sweep, d, repeats), timed([new["expcalc"]] + sweep, d, repeats)
    print("\n40-section ladder (%d bytes), 100 points, %d swept names, %d of the points uncertified "
          "in extended precision, median of %d runs\n"
          % (os.path.getsize(os.path.join(d, "c.out")), len(names), err.count(b"\n"), repeats))
    print("| before s | after s | before / after |")
    print("|---:|---:|---:|")
    print("| %.2f | %.2f | %.1f |" % (before, after, before / after))


if __name__ == "__main__":
    main()
