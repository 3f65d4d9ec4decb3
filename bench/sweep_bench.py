#!/usr/bin/env python3
"""Benchmark of expcalc's sweep mode: 1000 points in one run against one
normal run on the same result file.

    bench/sweep_bench.py [--build DIR] [--work DIR] [--points N] [--repeats N]

For result files of about 1 MB and one of 5.6 MB (symexp on matrices of
bench/families.py, without splits) it sweeps sets of entries that stand at different depths of
the determinant's formula: the first diagonal entry, a 2 x 2 block in the
middle (an element between two nodes), the last diagonal entry, and every
diagonal entry. Each point gives every swept entry a complex value G + jB
(negative off the diagonal). It times whole processes: the normal run
(`expcalc FILE.out`, printing det) and the sweep (`expcalc --sweep POINTS
FILE.out`), the median of several runs each, checks that the sweep's first
row equals the normal run on the file edited to that point, and prints a
Markdown table with the ratio sweep / normal run; the target is below 10.
"""

import argparse
import os
import random
import shutil
import statistics
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import families  # noqa: E402

SETUP_CAL = "5\n2\n1\n"  # precision 5, both forms, the last definition (det)


def timed(argv, cwd, repeats, typed=None):
    """Median wall time of `repeats` runs, and the last run's output."""
    times = []
    for _ in range(repeats):
        start = time.perf_counter()
        proc = subprocess.run(argv, cwd=cwd, input=typed, capture_output=True)
        times.append(time.perf_counter() - start)
        if proc.returncode != 0:
            sys.exit("failed: %s: %s" % (" ".join(argv), proc.stderr.decode()))
    return statistics.median(times), proc.stdout


def sweeps(case):
    """Named sets of swept entries, from the top of the formula down."""
    n = case.n
    present = {tok for _, _, tok, _ in case.entries}
    m = n // 2 - 1
    block = [f"{r}_{c}" for r in (m, m + 1) for c in (m, m + 1)]
    sets = [("first diagonal entry", ["1_1"]),
            ("2 x 2 block in the middle", [b for b in block if b in present]),
            ("last diagonal entry", [f"{n}_{n}"]),
            ("every diagonal entry", [f"{i}_{i}" for i in range(1, n + 1)])]
    return [(what, ["a" + t for t in toks]) for what, toks in sets]


def points_table(names, count, rng):
    rows = ["\t".join(names)]
    for i in range(count):
        b = 1e-3 * 10 ** (4 * i / count)  # a frequency sweep over 4 decades
        cells = []
        for name in names:
            r, c = name[1:].split("_")
            g, x = rng.uniform(1, 8), b * rng.uniform(0.5, 2)
            cells.append("%.6g+%.6gj" % (g, x) if r == c else "-%.6g-%.6gj" % (g / 4, x))
        rows.append("\t".join(cells))
    return "\n".join(rows) + "\n"


def first_point_file(out_text, names, table):
    """The result file with the swept value lines set to the first point."""
    cells = dict(zip(names, table.split("\n")[1].split("\t")))
    lines = out_text.split("\r\n")
    for i, line in enumerate(lines):
        name = line.split("=", 1)[0]
        if name in cells and line.endswith(";"):
            lines[i] = name + "=" + cells[name] + ";"
    return "\r\n".join(lines)


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    p = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    p.add_argument("--build", default=os.path.join(here, "..", "build-test"))
    p.add_argument("--work", default=None, help="scratch directory (default: BUILD/sweep-bench)")
    p.add_argument("--points", type=int, default=1000)
    p.add_argument("--repeats", type=int, default=7)
    args = p.parse_args()
    symexp = os.path.join(args.build, "symexp", "symexp")
    expcalc = os.path.abspath(os.path.join(args.build, "expcalc", "expcalc"))
    work = args.work or os.path.join(args.build, "sweep-bench")
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(work)
    rng = random.Random(2024)
    cases = [families.grid(4), families.dense(8), families.dense(9)]
    print("| result file | bytes | swept | names | normal run s | sweep s "
          "(%d points) | sweep / normal run | target < 10 |" % args.points)
    print("|---|---|---|---|---|---|---|---|")
    for case in cases:
        d = os.path.join(work, case.name)
        os.makedirs(d)
        with open(os.path.join(d, "case.mat"), "w") as f:
            f.write(case.mat_text())
        with open(os.path.join(d, "setup.sym"), "w") as f:
            f.write(families.setup_text(families.SETUPS["off"]))
        with open(os.path.join(d, "setup.cal"), "w") as f:
            f.write(SETUP_CAL)
        subprocess.run([symexp, "case.mat"], cwd=d, capture_output=True, check=True)
        with open(os.path.join(d, "case.out"), "rb") as f:
            out_text = f.read().decode()
        size = len(out_text)
        single, _ = timed([expcalc, "case.out"], d, args.repeats * 2)
        for what, names in sweeps(case):
            table = points_table(names, args.points, rng)
            with open(os.path.join(d, "points.tsv"), "w") as f:
                f.write(table)
            sweep, rows = timed([expcalc, "--sweep", "points.tsv", "case.out"], d, args.repeats)
            # The first point as a normal run prints it.
            with open(os.path.join(d, "first.out"), "w", newline="") as f:
                f.write(first_point_file(out_text, names, table))
            subprocess.run([expcalc, "first.out"], cwd=d, capture_output=True, check=True)
            with open(os.path.join(d, "first.clc"), newline="") as f:
                want = f.read().split("\r\n")[-1].split("=", 1)[1]
            got = rows.decode().split("\n")[1].split("\t")
            # Under notation 2 a normal run prints both forms, or one alone.
            if want not in (got[1], got[1] + got[2]):
                sys.exit("%s, %s: the sweep's first row %r differs from %r" % (case.name, what, got, want))
            ratio = sweep / single
            print("| %s | %d | %s | %d | %.4f | %.4f | %.1f | %s |" % (
                case.name, size, what, len(names), single, sweep, ratio,
                "met" if ratio < 10 else "not met"), flush=True)


if __name__ == "__main__":
    main()
