#!/usr/bin/env python3
"""Counts the instructions symexp executes on a fixed set of cases that
covers every path of the expansion (the searches at one to five nodes, the
stream's rollbacks, ideal entries, numerators), with callgrind, which does
not move with the load of the machine.

    bench/instructions.py PROGRAM [PROGRAM...] [--jobs N]

With two programs or more it prints a Markdown table with the change of
each against the first.
"""

import argparse
import concurrent.futures
import os
import re
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import families  # noqa: E402

COLLECTED = re.compile(rb"Collected : (\d+)")


def cases():
    f = families

    def named(case, suffix):
        case.name += suffix
        return case

    return [
        (f.ladder(80), "all"),
        (f.ladder(80), "large"),
        (f.grid(4), "all"),
        (f.grid(4), "off"),
        (f.dense(8), "all"),
        (f.dense(8), "off"),
        (f.sparse(15, 1), "all"),
        (f.sparse(30, 1), "all"),
        (f.blocks(3, 3), "all"),
        (named(f.with_system(f.grid(4), 2), " with unknowns"), "three"),
        (named(f.with_ideals(f.sparse(24, 1), 2, 1), " with ideal entries"), "all"),
        (named(f.with_ideals(f.grid(5), 3), " with ideal entries"), "all"),
    ]


def count(program, case, setup):
    work = tempfile.mkdtemp(prefix="instructions-")
    try:
        with open(os.path.join(work, "case.mat"), "w", encoding="latin-1") as fh:
            fh.write(case.mat_text())
        with open(os.path.join(work, "setup.sym"), "w") as fh:
            fh.write(families.setup_text(families.SETUPS[setup]))
        r = subprocess.run(["valgrind", "--tool=callgrind", "--callgrind-out-file=/dev/null",
                            program], cwd=work, input=b"case.mat\n", capture_output=True)
        m = COLLECTED.search(r.stderr)
        if r.returncode != 0 or not m:
            raise RuntimeError(f"{program} on {case.name} {setup}: exit {r.returncode}")
        return int(m.group(1))
    finally:
        shutil.rmtree(work, ignore_errors=True)


def shown(n):
    return f"{n / 1e9:.3f} G" if n >= 1e9 else f"{n / 1e6:.1f} M"


def main(argv):
    p = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    p.add_argument("programs", nargs="+")
    p.add_argument("--jobs", type=int, default=4)
    args = p.parse_args(argv)
    programs = [os.path.abspath(x) for x in args.programs]
    jobs = [(prog, c, s) for c, s in cases() for prog in programs]
    with concurrent.futures.ThreadPoolExecutor(args.jobs) as pool:
        counts = list(pool.map(lambda j: count(*j), jobs))
    head = "| case | " + " | ".join(os.path.basename(x) for x in programs)
    if len(programs) > 1:
        head += " | " + " | ".join(f"change ({i + 1})" for i in range(1, len(programs)))
    print(head + " |")
    print("|---" * (1 + len(programs) + max(0, len(programs) - 1)) + "|")
    k = len(programs)
    for i, (case, setup) in enumerate(cases()):
        row = counts[i * k:(i + 1) * k]
        line = f"| {case.name}, `{setup}` | " + " | ".join(shown(n) for n in row)
        if k > 1:
            line += " | " + " | ".join(f"{100.0 * (n - row[0]) / row[0]:+.2f} %" for n in row[1:])
        print(line + " |")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
