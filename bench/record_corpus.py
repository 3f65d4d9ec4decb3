#!/usr/bin/env python3
"""Records the regression corpus: runs the built symexp on every corpus
case and expcalc on each result file, and stores inputs and outputs under
tests/corpus/<case>/ for tests/corpus_test.cc to compare byte for byte.

    bench/record_corpus.py [--build DIR] [--corpus DIR]

Record only from programs known to be right: the script first runs the
conformance tests of the build and stops when one fails. The corpus is
replaced as a whole. Cases whose run takes too long or whose result file
is too large are left out, and so are the largest ones while the corpus
exceeds its size budget.

Files of a case: case.mat, setup.sym, typed, expected.out,
expected.console, status (symexp); setup.cal, calc-typed, expected.clc,
expected.calc-console, calc-status (expcalc on expected.out, renamed
case.out). Console texts are stored with their elapsed times set to zero.
"""

import argparse
import os
import re
import shutil
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import families  # noqa: E402
import timing  # noqa: E402

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))

# Every definition, in both forms, with all the digits that are printed.
SETUP_CAL = ("[precision]\n16\n[notation]\n2\n[lastcount]\n32000\n[list]\n;\n")

SYMEXP_TIME = re.compile(rb"Execution time = \d\d hour \d\d min\. \d\d\.\d\d sec\.")
EXPCALC_TIME = re.compile(rb"= \d\d ([^ \r\n]+) \d\d ([^ \r\n]+) \d\d\.\d\d ")


def mask_times(console):
    console = SYMEXP_TIME.sub(b"Execution time = 00 hour 00 min. 00.00 sec.", console)
    return EXPCALC_TIME.sub(rb"= 00 \1 00 \2 00.00 ", console)


def family_cases():
    """Small and medium instances of the benchmark families, each under
    every setup, with right-hand sides and unknowns where the output stays
    small."""
    out = []
    all_setups = list(families.SETUPS)

    def add(case, setups):
        for s in setups:
            out.append((f"{case.name}-{s}", case, families.SETUPS[s]))

    for n in (5, 10, 16):
        add(families.with_system(families.ladder(n), 2), all_setups)
    add(families.with_system(families.ladder(24), 1), ["three", "all"])
    add(families.with_system(families.grid(3), 2), all_setups)
    add(families.grid(4), ["all"])
    for n in (6, 9, 12, 15):
        for seed in (1, 2):
            add(families.with_system(families.sparse(n, seed), 2), all_setups)
    for count, size in ((2, 3), (3, 3), (2, 4)):
        add(families.with_system(families.blocks(count, size), 2), all_setups)
    for n in (4, 5):
        add(families.with_system(families.dense(n), 2), ["off", "all"])
    add(families.dense(6), ["off", "all"])
    return out


def example_cases():
    out = []
    with open(os.path.join(ROOT, "examples", "setup.sym"), encoding="latin-1") as f:
        shipped = f.read()
    for case in families.examples(os.path.join(ROOT, "examples")):
        out.append((f"{case.name}-shipped", case, shipped))
        out.append((f"{case.name}-off", case, families.SETUPS["off"]))
    return out


def random_cases(count=40):
    """Sparse systems of order 4 to 14 with ideal entries, right-hand sides
    and unknowns, each under a setup drawn at random."""
    out = []
    for seed in range(count):
        n = 4 + seed % 11
        case = families.sparse(n, 100 + seed)
        case = families.with_ideals(case, seed % 4, seed)
        case = families.with_system(case, 1 + seed % 3, seed=seed)
        case.title = f"Random {n} seed {seed}"
        out.append((f"random{seed:02d}", case, families.random_setup(seed)))
    return out


def setup_file(setup):
    return setup if isinstance(setup, str) else families.setup_text(setup)


def record(name, case, setup, args, scratch):
    """Runs both programs on one case; the files to keep, or why none."""
    work = os.path.join(scratch, name)
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(work)
    files = {"case.mat": case.mat_text().encode("latin-1"),
             "setup.sym": setup_file(setup).encode("latin-1"),
             "typed": b"case.mat\n"}
    for file, data in files.items():
        if file != "typed":
            with open(os.path.join(work, file), "wb") as f:
                f.write(data)
    run = timing.run([args.symexp], work, files["typed"], limit=args.max_seconds * 5)
    if run.timed_out or run.seconds > args.max_seconds:
        return None, f"symexp took {run.seconds:.2f} s"
    out_path = os.path.join(work, "case.out")
    out = open(out_path, "rb").read() if os.path.exists(out_path) else b""
    if len(out) > args.max_out_bytes:
        return None, f"result file of {len(out)} bytes"
    files.update({"expected.out": out, "expected.console": mask_times(run.console),
                  "status": f"{run.status}\n".encode()})

    with open(os.path.join(work, "setup.cal"), "w") as f:
        f.write(SETUP_CAL)
    files.update({"setup.cal": SETUP_CAL.encode(), "calc-typed": b"case.out\n"})
    calc = timing.run([args.expcalc], work, files["calc-typed"], limit=60)
    if calc.timed_out:
        return None, "expcalc timed out"
    clc_path = os.path.join(work, "case.clc")
    files.update({"expected.clc": open(clc_path, "rb").read() if os.path.exists(clc_path) else b"",
                  "expected.calc-console": mask_times(calc.console),
                  "calc-status": f"{calc.status}\n".encode()})
    shutil.rmtree(work, ignore_errors=True)
    return files, None


README = """# Regression corpus

Recorded runs of symexp and of expcalc, compared byte for byte by
tests/corpus_test.cc. Written by bench/record_corpus.py, which describes the
files of a case; re-record with it only after a change of the output that
the conformance cases confirm.
"""


def conformance_passes(build):
    result = subprocess.run(["ctest", "-R", "SymexpGolden|ConformanceCases", "-j8",
                             "--output-on-failure"], cwd=build, capture_output=True, text=True)
    print(result.stdout.strip().splitlines()[-3] if result.stdout.strip() else result.stderr)
    return result.returncode == 0 and "No tests were found" not in result.stdout + result.stderr


def main(argv):
    p = argparse.ArgumentParser(description=__doc__,
                                formatter_class=argparse.RawDescriptionHelpFormatter)
    p.add_argument("--build", default=os.path.join(ROOT, "build-bench"))
    p.add_argument("--corpus", default=os.path.join(ROOT, "tests", "corpus"))
    p.add_argument("--max-seconds", type=float, default=1.0, help="per symexp run")
    p.add_argument("--max-out-bytes", type=int, default=150_000)
    p.add_argument("--budget-bytes", type=int, default=5_000_000)
    p.add_argument("--skip-conformance-check", action="store_true")
    args = p.parse_args(argv)
    args.symexp = os.path.join(args.build, "symexp", "symexp")
    args.expcalc = os.path.join(args.build, "expcalc", "expcalc")
    if not args.skip_conformance_check and not conformance_passes(args.build):
        print("conformance tests fail: nothing recorded")
        return 1

    scratch = os.path.join(args.build, "corpus-scratch")
    recorded = {}
    for name, case, setup in family_cases() + example_cases() + random_cases():
        files, why = record(name, case, setup, args, scratch)
        if files is None:
            print(f"left out {name}: {why}")
        else:
            recorded[name] = files
    size = lambda files: sum(len(d) for d in files.values())
    total = sum(size(f) for f in recorded.values())
    while total > args.budget_bytes:
        largest = max(recorded, key=lambda n: size(recorded[n]))
        total -= size(recorded.pop(largest))
        print(f"left out {largest}: over the size budget")

    shutil.rmtree(args.corpus, ignore_errors=True)
    os.makedirs(args.corpus)
    for name, files in recorded.items():
        os.makedirs(os.path.join(args.corpus, name))
        for file, data in files.items():
            with open(os.path.join(args.corpus, name, file), "wb") as f:
                f.write(data)
    with open(os.path.join(args.corpus, "README.md"), "w") as f:
        f.write(README)
    shutil.rmtree(scratch, ignore_errors=True)
    print(f"recorded {len(recorded)} cases, {total} bytes, in {args.corpus}")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
