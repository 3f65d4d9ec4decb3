#!/usr/bin/env python3
"""Benchmark of expcalc's certified evaluation: what the running error bound
costs where no value needs more bits, and how right the values come out
where they do.

    bench/certify_bench.py --base OLD_BUILD [--build NEW_BUILD] [--points N]

Cost: instructions (callgrind, which does not move with the load of the
machine) of a normal run and of a sweep, the build before the bound
(--base) against the one with it (--build), on result files that need no
more bits: symexp's files of benchmark families (bench/families.py, splits
off) and the 741 of examples/ua741. Targets: at most 1.3 times for a normal
run and 1.5 times for a sweep.

Right values: the 40-section RLC ladder (series L = 10 uH with its winding
R = 0.1 ohm, shunt C = 1 nF per section, 50-ohm ends) with every split on
(threshold 10, tolerance 0.3), and the bond-wire netlist of issue 21, both
in the entry form of cir2mat, swept from 1 Hz to 100 MHz (the bond wire to
100 GHz) with 16 digits; every value against an exact solve of the circuit
(its chain matrix in mpmath at 50 digits). Targets: 1e-9 for the ladder,
1e-12 for the bond wire, relative to the value's size.
"""

import argparse
import math
import os
import re
import shutil
import subprocess
import sys

import mpmath

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "scripts"))
import expcalc_sweep  # noqa: E402
import families  # noqa: E402

COLLECTED = re.compile(rb"Collected : (\d+)")
HERE = os.path.dirname(os.path.abspath(__file__))


def instructions(argv, cwd, typed=None):
    r = subprocess.run(["valgrind", "--tool=callgrind", "--callgrind-out-file=/dev/null"] + argv,
                       cwd=cwd, input=typed, capture_output=True)
    m = COLLECTED.search(r.stderr)
    if not m:
        sys.exit("callgrind failed on %s: %s" % (" ".join(argv), r.stderr.decode()[-500:]))
    return int(m.group(1))


def programs(build):
    return {p: os.path.abspath(os.path.join(build, p, p)) for p in ("cir2mat", "symexp", "expcalc")}


def reactive_points(legend_path, freqs):
    """Names and rows of a sweep that sets every capacitance and inductance
    entry of cir2mat's legend at s = j 2 pi f."""
    entries = {}
    with open(legend_path) as f:
        for line in f.read().splitlines()[1:]:
            name, _, kind, value, _, _ = line.split("\t")
            if kind in ("capacitance", "inductance"):
                entries[name] = (kind, float(value))
    names = sorted(entries)
    rows = []
    for f in freqs:
        w = 2 * math.pi * f
        row = []
        for n in names:
            kind, v = entries[n]
            row.append(expcalc_sweep.imaginary_text(w * v if kind == "capacitance" else -1 / (w * v)))
        rows.append(row)
    return names, rows


def write_points(path, names, rows):
    with open(path, "w") as f:
        f.write("\t".join(names) + "\n")
        for row in rows:
            f.write("\t".join(row) + "\n")


def netlist_case(work, name, netlist_text, setup_sym, progs):
    d = os.path.join(work, name)
    os.makedirs(d)
    with open(os.path.join(d, "c.cir"), "w") as f:
        f.write(netlist_text)
    with open(os.path.join(d, "setup.sym"), "w") as f:
        f.write(setup_sym)
    subprocess.run([progs["cir2mat"], "--entries", "c.cir"], cwd=d, check=True, capture_output=True)
    subprocess.run([progs["symexp"], "c.mat"], cwd=d, check=True, capture_output=True)
    return d


def cost(args, work):
    base, new = programs(args.base), programs(args.build)
    cases = []
    for case in (families.grid(4), families.dense(8), families.dense(9)):
        d = os.path.join(work, case.name)
        os.makedirs(d)
        with open(os.path.join(d, "c.mat"), "w") as f:
            f.write(case.mat_text())
        with open(os.path.join(d, "setup.sym"), "w") as f:
            f.write(families.setup_text(families.SETUPS["off"]))
        subprocess.run([new["symexp"], "c.mat"], cwd=d, check=True, capture_output=True)
        names = ["a1_1"]
        rows = [["%.6g+%.6gj" % (1 + k / args.points, 1e-3 * (k + 1))] for k in range(args.points)]
        cases.append((case.name, d, names, rows))
    with open(os.path.join(HERE, "..", "examples", "ua741", "ua741.cir")) as f:
        text = f.read()
    with open(os.path.join(HERE, "..", "examples", "ua741", "setup.sym")) as f:
        setup = f.read()
    d = netlist_case(work, "ua741", text, setup, new)
    freqs = [10 ** (7 * k / max(1, args.points - 1)) for k in range(args.points)]
    names, rows = reactive_points(os.path.join(d, "c.legend"), freqs)
    cases.append(("ua741", d, names, rows))
    print("| result file | bytes | normal run before | after | ratio (<= 1.3) | "
          "sweep of %d points before | after | ratio (<= 1.5) |" % args.points)
    print("|---|---|---|---|---|---|---|---|")
    for name, d, names, rows in cases:
        with open(os.path.join(d, "setup.cal"), "w") as f:
            f.write("5\n2\n1\n")
        write_points(os.path.join(d, "points.tsv"), names, rows)
        size = os.path.getsize(os.path.join(d, "c.out"))
        normal = [instructions([p["expcalc"], "c.out"], d) for p in (base, new)]
        sweep = [instructions([p["expcalc"], "--sweep", "points.tsv", "c.out"], d)
                 for p in (base, new)]
        print("| %s | %d | %d | %d | %.3f | %d | %d | %.3f |" % (
            name, size, normal[0], normal[1], normal[1] / normal[0], sweep[0], sweep[1],
            sweep[1] / sweep[0]), flush=True)


def ladder_netlist(n):
    lines = ["ladder %d" % n, "Vs in 0 AC 1", "Rs in n0 50"]
    for k in range(1, n + 1):
        lines += ["R%d n%d m%d 0.1" % (k, k - 1, k), "L%d m%d n%d 10u" % (k, k, k),
                  "C%d n%d 0 1n" % (k, k)]
    return "\n".join(lines + ["RL n%d 0 50" % n, ".print v(n%d)" % n, ".end"]) + "\n"


def ladder_exact(n, f):
    s = 2j * mpmath.pi * f
    a, b, c, d = mpmath.mpf(1), mpmath.mpf(0), mpmath.mpf(0), mpmath.mpf(1)
    z, y = mpmath.mpf("0.1") + s * mpmath.mpf("1e-5"), s * mpmath.mpf("1e-9")
    for _ in range(n):
        a, b, c, d = a * (1 + z * y) + b * y, a * z + b, c * (1 + z * y) + d * y, c * z + d
    v_out = 1 / (a + b / 50)
    i0 = (c + d / 50) * v_out
    return complex(v_out / (1 + 50 * i0))


BOND_WIRE = "bond wire\nV1 in 0 AC 1\nR1 in a 1meg\nL1 a b 1n\nR2 b 0 1meg\nC1 b 0 1p\n.print v(b)\n.end\n"


def bond_exact(f):
    s = 2j * mpmath.pi * f
    zb = 1 / (1 / mpmath.mpf("1e6") + s * mpmath.mpf("1e-12"))
    return complex(zb / (mpmath.mpf("1e6") + s * mpmath.mpf("1e-9") + zb))


def rightness(args, work):
    mpmath.mp.dps = 50
    new = programs(args.build)
    splits_on = "five\n10 0.3\nfour\n10 0.3\nthree\n10 0.3\ntwo\n10 0.3\n"
    splits_off = families.setup_text(families.SETUPS["off"])
    targets = [("40-section ladder, splits on", ladder_netlist(40), splits_on, "xn40",
                lambda f: ladder_exact(40, f), 8, 1e-9),
               ("bond wire", BOND_WIRE, splits_off, "xb", bond_exact, 11, 1e-12)]
    print()
    print("| circuit | points | build | worst relative error | where | notes | status | target |")
    print("|---|---|---|---|---|---|---|---|")
    for what, netlist, setup, unknown, exact, decades, target in targets:
        d = netlist_case(work, unknown, netlist, setup, new)
        freqs = [10 ** (decades * k / (args.points - 1)) for k in range(args.points)]
        names, rows = reactive_points(os.path.join(d, "c.legend"), freqs)
        write_points(os.path.join(d, "points.tsv"), names, rows)
        with open(os.path.join(d, "setup.cal"), "w") as f:
            f.write("16\n0\n0\n[l]\n%s;\n" % unknown)
        for label, build in (("before", args.base), ("after", args.build)):
            r = subprocess.run([programs(build)["expcalc"], "--sweep", "points.tsv", "c.out"],
                               cwd=d, capture_output=True)
            lines = r.stdout.decode().split("\n")[1:len(freqs) + 1]
            worst, at = 0.0, 0.0
            for f, line in zip(freqs, lines):
                cells = line.split("\t")
                got = expcalc_sweep.rectangular(unknown, (cells[1], cells[2]))
                want = exact(f)
                err = abs(got - want) / abs(want)
                if err > worst:
                    worst, at = err, f
            notes = r.stderr.decode().count("can be trusted")
            print("| %s | %d | %s | %.2e | %.3g Hz | %d | %d | %s |" % (
                what, len(freqs), label, worst, at, notes, r.returncode,
                "met" if worst <= target else "not met (%g)" % target), flush=True)


def main():
    p = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    p.add_argument("--base", required=True, help="build directory before the bound")
    p.add_argument("--build", default=os.path.join(HERE, "..", "build-test"))
    p.add_argument("--work", default=None)
    p.add_argument("--points", type=int, default=100)
    p.add_argument("--only", choices=("cost", "right"), default=None)
    args = p.parse_args()
    work = args.work or os.path.join(args.build, "certify-bench")
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(work)
    if args.only != "right":
        cost(args, work)
    if args.only != "cost":
        rightness(args, work)


if __name__ == "__main__":
    main()
