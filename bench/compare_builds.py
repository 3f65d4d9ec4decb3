#!/usr/bin/env python3
"""Compares two builds of symexp byte for byte: runs both on the benchmark
families under every setup of families.SETUPS and a few random ones, and
compares the result files and the console texts (elapsed times masked).

    bench/compare_builds.py --before PROGRAM --after PROGRAM [--limit S]
        [--jobs N] [--work DIR] [--arg ARG ...]

--arg passes an argument to both programs, e.g. --arg=--shared for the
shared mode.

A case that takes the first program longer than the limit is left out, and
so are the larger sizes of its family under that setup. Exits with 1 when
any run differs and lists the cases that do.
"""

import argparse
import concurrent.futures
import os
import shutil
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import families  # noqa: E402
import record_corpus  # noqa: E402
import timing  # noqa: E402

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))


def family_sizes():
    """Each family from small to large: a run over the limit ends its row."""
    rows = [
        [families.ladder(n) for n in (5, 10, 16, 24, 40, 80, 120, 160)],
        [families.with_system(families.ladder(n), 2) for n in (6, 12, 30)],
        [families.grid(k) for k in (3, 4, 5)],
        [families.with_system(families.grid(k), 2) for k in (3, 4)],
        [families.with_ideals(families.grid(k), 3) for k in (3, 4, 5)],
    ]
    for seed in (1, 2):
        rows.append([families.with_system(families.sparse(n, seed), 2)
                     for n in (6, 10, 15, 20, 30, 40)])
        rows.append([families.with_ideals(families.sparse(n, seed), 2, seed)
                     for n in (8, 12, 16, 24)])
    rows.append([families.blocks(count, size)
                 for count, size in ((2, 3), (3, 3), (2, 4), (4, 4), (2, 5), (4, 5), (6, 5))])
    rows.append([families.dense(n) for n in range(4, 10)])
    rows.append([families.with_ideals(families.dense(n), 2) for n in (5, 6, 7, 8)])
    rows += [[c] for c in families.examples(os.path.join(ROOT, "examples"))]
    return rows


def setups():
    out = [(name, families.setup_text(s)) for name, s in families.SETUPS.items()]
    out += [(f"random{seed}", families.setup_text(families.random_setup(seed)))
            for seed in (1, 2, 3)]
    return out


def run_one(program, work, case, setup_text, limit, extra=()):
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(work)
    with open(os.path.join(work, "case.mat"), "w", encoding="latin-1") as f:
        f.write(case.mat_text())
    with open(os.path.join(work, "setup.sym"), "w") as f:
        f.write(setup_text)
    r = timing.run([program, *extra], work, b"case.mat\n", limit=limit)
    out_path = os.path.join(work, "case.out")
    out = open(out_path, "rb").read() if os.path.exists(out_path) else b""
    shutil.rmtree(work, ignore_errors=True)
    return r, out


def compare_row(args, number, row, setup, work):
    """Runs one family row under one setup; (compared, differing names)."""
    name, text = setup
    compared, differing = 0, []
    for case in row:
        label = f"{case.name}-{name}"
        # Rows may share case names (a family with and without ideal entries).
        d = os.path.join(work, f"{number}-{label}")
        before, out_before = run_one(args.before, d + "-b", case, text, args.limit, args.arg)
        if before.timed_out:
            break
        after, out_after = run_one(args.after, d + "-a", case, text, args.limit * 3, args.arg)
        same = (out_before == out_after and before.status == after.status and
                record_corpus.mask_times(before.console) ==
                record_corpus.mask_times(after.console))
        compared += 1
        if not same:
            differing.append(label)
    return compared, differing


def main(argv):
    p = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    p.add_argument("--before", required=True)
    p.add_argument("--after", required=True)
    p.add_argument("--limit", type=float, default=5.0)
    p.add_argument("--jobs", type=int, default=4)
    p.add_argument("--work")
    p.add_argument("--arg", action="append", default=[])
    args = p.parse_args(argv)
    args.before = os.path.abspath(args.before)
    args.after = os.path.abspath(args.after)
    work = args.work or tempfile.mkdtemp(prefix="compare-builds-")
    jobs = [(number, row, s) for number, row in enumerate(family_sizes()) for s in setups()]
    compared, differing = 0, []
    with concurrent.futures.ThreadPoolExecutor(args.jobs) as pool:
        for n, bad in pool.map(lambda j: compare_row(args, *j, work), jobs):
            compared += n
            differing += bad
    if not args.work:
        shutil.rmtree(work, ignore_errors=True)
    print(f"{compared} runs compared, {len(differing)} differ")
    for label in sorted(differing):
        print(f"  differs: {label}")
    return 1 if differing else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
