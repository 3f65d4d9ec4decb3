#!/usr/bin/env python3
"""The chain (cir2mat, symexp, expcalc) against ngspice's AC analysis.

    bench/ngspice_compare.py [NETLIST...] [--points-per-decade N]

For each netlist (default: every example that ngspice can read, those
without ideal op-amps O and nullors N, and bench/netlists/*.cir, the
dialect of the tests' netlists), ngspice runs `.ac dec N 10 100k` in batch
mode on a copy of the netlist's directory, and writes the first unknown of
the netlist's .print or .tf card at its own frequencies with 15 digits. The
chain evaluates the same unknown at those frequencies (netlist_chain and
expcalc --sweep, 12 digits), and the script prints per netlist the worst
relative error |chain - ngspice| / |ngspice| over the sweep, as a table.

ngspice is a peer for the benchmark only: when it is missing the script
runs scripts/bench-deps.sh, which installs it with apt (NGSPICE_NO_INSTALL
set: not).
"""

import argparse
import cmath
import glob
import math
import os
import re
import shutil
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.realpath(__file__))
ROOT = os.path.join(HERE, "..")
sys.path.insert(0, os.path.join(ROOT, "scripts"))

import expcalc_sweep  # noqa: E402
import netlist_chain  # noqa: E402

SCRIPT = "ngspice_compare.py"
REQUEST = re.compile(r"^\s*\.(print|tf)\b\s*(ac\s+)?([vi]\s*\([^)]*\))", re.I | re.M)


def ngspice():
    found = shutil.which("ngspice")
    if found or os.environ.get("NGSPICE_NO_INSTALL"):
        return found
    subprocess.run(["bash", os.path.join(ROOT, "scripts", "bench-deps.sh")], check=False)
    return shutil.which("ngspice")


def readable_by_ngspice(text):
    return not re.search(r"^\s*[OoNn]\S*\s", text, re.M)


def first_unknown(text):
    m = REQUEST.search(text)
    return re.sub(r"\s+", "", m.group(3)) if m else None


def ngspice_values(program, netlist, unknown, per_decade, work):
    """[(hz, complex)] of ngspice's AC analysis of the unknown."""
    with open(netlist, encoding="utf-8") as f:
        text = f.read()
    lines = [l for l in text.split("\n")
             if not re.match(r"^\s*\.(print|tf|end)\s*($|\s)", l, re.I)]
    # With no AC value anywhere the chain takes each source's value as its
    # excitation: ngspice's copy gets those values as AC values.
    if not re.search(r"^\s*[vi]\S*\s.*\bac\b", text, re.I | re.M):
        plain = re.compile(r"^(\s*[vi]\S*\s+\S+\s+\S+\s+(?:dc\s+)?)(\S+)\s*$", re.I)
        lines = [plain.sub(r"\1\2 AC \2", l) for l in lines]
    lines += [".control", "set numdgt=15", "ac dec %d 10 100k" % per_decade,
              "wrdata ngspice.txt %s" % unknown, ".endc", ".end", ""]
    copy = os.path.join(work, "ngspice-" + os.path.basename(netlist))
    with open(copy, "w", encoding="utf-8") as f:
        f.write("\n".join(lines))
    subprocess.run([program, "-b", os.path.basename(copy)], cwd=work, stdout=subprocess.DEVNULL,
                   stderr=subprocess.DEVNULL, timeout=120)
    values = []
    with open(os.path.join(work, "ngspice.txt")) as f:
        for row in f:
            fields = [float(x) for x in row.split()]
            if len(fields) >= 3:
                values.append((fields[0], complex(fields[1], fields[2])))
    return values


def chain_values(netlist, unknown, frequencies, work):
    find = netlist_chain.find_program
    solved = netlist_chain.solve_netlist(SCRIPT, netlist, unknown, find(SCRIPT, "cir2mat", None),
                                         find(SCRIPT, "symexp", None), work)
    names, rows = netlist_chain.sweep_cells(solved, [complex(0, 2 * math.pi * f)
                                                     for f in frequencies])
    values = expcalc_sweep.sweep(SCRIPT, find(SCRIPT, "expcalc", None), solved.out, names, rows,
                                 [solved.unknown], 12, work)
    out = []
    for v in values:
        magnitude, phase = expcalc_sweep.polar(solved.unknown, v[solved.unknown])
        out.append(cmath.rect(magnitude, phase))
    return out


def compare(program, netlist, per_decade):
    with open(netlist, encoding="utf-8") as f:
        text = f.read()
    unknown = first_unknown(text)
    if unknown is None:
        return None, "no .print or .tf"
    with tempfile.TemporaryDirectory(prefix="ngspice-compare-") as work:
        source = os.path.join(work, "src")
        shutil.copytree(os.path.dirname(os.path.abspath(netlist)), source)
        copy = os.path.join(source, os.path.basename(netlist))
        theirs = ngspice_values(program, copy, unknown, per_decade, source)
        if not theirs:
            return None, "ngspice gave no values"
        chain = os.path.join(work, "chain")  # the libraries beside the chain's copy too
        shutil.copytree(source, chain)
        ours = chain_values(copy, unknown, [hz for hz, _ in theirs], chain)
    errors = [abs(a - b) / abs(b) for a, (_, b) in zip(ours, theirs) if b != 0]
    if not errors:
        return None, "ngspice gave 0 everywhere"
    worst = max(errors)
    return worst, "%s at %d frequencies" % (unknown, len(theirs))


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("netlists", nargs="*")
    parser.add_argument("--points-per-decade", type=int, default=5)
    args = parser.parse_args()
    program = ngspice()
    if not program:
        sys.exit("%s: ngspice is not installed" % SCRIPT)
    netlists = args.netlists or sorted(glob.glob(os.path.join(ROOT, "examples", "*", "*.cir")) +
                                       glob.glob(os.path.join(HERE, "netlists", "*.cir")))
    print("| netlist | unknown | worst relative error |")
    print("|---|---|---|")
    for netlist in netlists:
        with open(netlist, encoding="utf-8") as f:
            if not readable_by_ngspice(f.read()):
                print("| %s | - | skipped: O or N, which ngspice has not |" %
                      os.path.relpath(netlist, ROOT))
                continue
        worst, what = compare(program, netlist, args.points_per_decade)
        print("| %s | %s | %s |" % (os.path.relpath(netlist, ROOT), what,
                                    "-" if worst is None else "%.2e" % worst))
        sys.stdout.flush()


if __name__ == "__main__":
    main()
