#!/usr/bin/env python3
"""The edge form of cir2mat against its entry form and against ngspice:
accuracy on circuits with a wide spread of values, the term count of the
determinant, and the time of a frequency sweep.

    bench/edge_form.py [--build DIR] [--work DIR] [--points N]

Tables (Markdown, on standard output):
  1. The bond wire of issue 19 (1 nH between two nodes of a 1 Mohm
     network): the relative error of v(b) from 1 Hz to 1 MHz, through
     cir2mat, symexp and expcalc in both forms and from ngspice's .ac,
     against the closed form in 50-digit arithmetic (mpmath).
  2. A 40-section ladder (series 1 uH with its winding of 0.1 ohm, 400 pF
     shunts, 50 ohm at both ends, a Norton source of 20 mA) at 1 Hz, splits
     on: the relative error of det and of v(out), against the sums over the
     trees built up section by section in 50 digits.
  3. Grids of resistors: the products of det written out against the
     spanning trees of the graph (splits off, tree mode).
  4. The 741 of examples/ua741, N points from 1 Hz to 100 MHz: the time of
     cir2mat + symexp and of one expcalc --sweep, in both forms, and of
     ngspice's .ac over the same points.

The programs come from the build directory (default build-test); ngspice
and mpmath from scripts/bench-deps.sh.
"""

import argparse
import math
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(ROOT, "scripts"))
import expcalc_sweep  # noqa: E402
import netlist_chain  # noqa: E402

import mpmath  # noqa: E402

mpmath.mp.dps = 50

SPLITS_OFF = "Five-node split\n0 0\nFour-node split\n0 0\nThree-node split\n0 0\n" \
             "Two-node split\n0 0\n"
SPLITS_ON = "Five-node split\n4 0.3\nFour-node split\n4 0.3\nThree-node split\n4 0.3\n" \
            "Two-node split\n4 0.4\n"

BOND_WIRE = """Bond wire
V1 in 0 AC 1
R1 in a 1meg
L1 a b 1n
R2 b 0 1meg
C1 b 0 1p
"""

SECTIONS = 40


def ladder_netlist():
    lines = ["Ladder of %d sections" % SECTIONS, "I1 0 n0 AC 20m", "Rs n0 0 50"]
    for k in range(1, SECTIONS + 1):
        lines += ["L%d n%d m%d 1u" % (k, k - 1, k), "Rw%d m%d n%d 0.1" % (k, k, k),
                  "C%d n%d 0 400p" % (k, k)]
    lines.append("RL n%d 0 50" % SECTIONS)
    return "\n".join(lines) + "\n"


def bond_wire_exact(hz):
    s = 2j * mpmath.pi * mpmath.mpf(hz)
    r1, l, r2, c = mpmath.mpf("1e6"), mpmath.mpf("1e-9"), mpmath.mpf("1e6"), mpmath.mpf("1e-12")
    return r2 / ((r1 + s * l) * (1 + s * r2 * c) + r2)


def ladder_exact(hz):
    """(det, v(out)): the tree and two-tree sums of the ladder, from the load."""
    s = 2j * mpmath.pi * mpmath.mpf(hz)
    l, rw, c, r = mpmath.mpf("1e-6"), mpmath.mpf("0.1"), mpmath.mpf("400e-12"), mpmath.mpf(50)

    def edge(y):
        return (y, mpmath.mpf(1))

    def series(a, b):
        return (a[0] * b[0], a[1] * b[0] + a[0] * b[1])

    def parallel(a, b):
        return (a[0] * b[1] + a[1] * b[0], a[1] * b[1])

    load = parallel(edge(s * c), edge(1 / r))
    gain = mpmath.mpf(1)
    for k in range(SECTIONS, 0, -1):
        branch = series(edge(1 / (s * l)), series(edge(1 / rw), load))
        gain *= (load[1] / load[0]) / (branch[1] / branch[0])
        load = parallel(edge(s * c) if k > 1 else edge(1 / r), branch)
    return load[0], mpmath.mpf("20e-3") * load[1] / load[0] * gain


def relative(got, want):
    return float(abs(mpmath.mpc(got) - want) / abs(want))


class Programs:
    def __init__(self, build, work):
        self.cir2mat = os.path.join(build, "cir2mat", "cir2mat")
        self.symexp = os.path.join(build, "symexp", "symexp")
        self.expcalc = os.path.join(build, "expcalc", "expcalc")
        # cir2mat --entries, as the scripts run it.
        self.entries = os.path.join(work, "cir2mat-entries")
        with open(self.entries, "w") as f:
            f.write('#!/bin/sh\nexec %s --entries "$@"\n' % self.cir2mat)
        os.chmod(self.entries, 0o755)

    def translator(self, form):
        return self.cir2mat if form == "edges" else self.entries


def chain(programs, form, netlist, setup, unknown, points, work):
    """det and the unknown at each complex frequency, through the chain in
    a directory of its own; and the seconds of cir2mat + symexp and of the
    sweep."""
    d = tempfile.mkdtemp(dir=work)
    source = os.path.join(d, "source")
    os.makedirs(source)
    path = os.path.join(source, "circuit.cir")
    with open(path, "w") as f:
        f.write(netlist)
    with open(os.path.join(source, "setup.sym"), "w") as f:
        f.write(setup)
    start = time.perf_counter()
    solved = netlist_chain.solve_netlist("edge_form.py", path, unknown,
                                         programs.translator(form), programs.symexp, d)
    translated = time.perf_counter() - start
    names, rows = netlist_chain.sweep_cells(solved, points)
    start = time.perf_counter()
    values = expcalc_sweep.sweep("edge_form.py", programs.expcalc, solved.out, names, rows,
                                 ["det", solved.unknown], 16, d)
    swept = time.perf_counter() - start
    result = [(expcalc_sweep.rectangular("det", v["det"]),
               expcalc_sweep.rectangular(solved.unknown, v[solved.unknown])) for v in values]
    return result, translated, swept, solved.out


def ngspice(netlist, analysis, vectors, work):
    """Rows of (frequency, vector values) of ngspice's .ac, all digits, and
    its seconds."""
    d = tempfile.mkdtemp(dir=work)
    path = os.path.join(d, "ng.cir")
    control = ".control\nset numdgt=16\n%s\nprint %s\n.endc\n.end\n" % (
        analysis, " ".join("vr(%s) vi(%s)" % (v, v) for v in vectors))
    with open(path, "w") as f:
        f.write(netlist + control)
    start = time.perf_counter()
    done = subprocess.run(["ngspice", "-b", path], cwd=d, capture_output=True, text=True)
    seconds = time.perf_counter() - start
    rows = []
    for line in done.stdout.splitlines():
        fields = line.split()
        if len(fields) == 2 + 2 * len(vectors) and fields[0].isdigit():
            numbers = [float(x) for x in fields[1:]]
            rows.append((numbers[0], [complex(numbers[1 + 2 * i], numbers[2 + 2 * i])
                                      for i in range(len(vectors))]))
    # One point is printed as "vr(x) = ..." lines instead of a table.
    single = dict(re.findall(r"^(v[ri]\(\S+\)) = (\S+)$", done.stdout, re.M))
    if not rows and single:
        rows.append((None, [complex(float(single["vr(%s)" % v]), float(single["vi(%s)" % v]))
                            for v in vectors]))
    return rows, seconds


def table(head, rows):
    print("| " + " | ".join(head) + " |")
    print("|" + "---|" * len(head))
    for r in rows:
        print("| " + " | ".join(r) + " |")
    print()


def bond_wire(programs, work):
    freqs = [10.0 ** k for k in range(7)]
    points = [2j * math.pi * hz for hz in freqs]
    got = {form: chain(programs, form, BOND_WIRE, SPLITS_OFF, "v(b)", points, work)[0]
           for form in ("entries", "edges")}
    spice, _ = ngspice(BOND_WIRE, "ac dec 1 1 1meg", ["b"], work)
    rows = []
    for i, hz in enumerate(freqs):
        want = bond_wire_exact(hz)
        ng = "-"
        if i < len(spice):
            ng = "%.1e" % relative(spice[i][1][0], bond_wire_exact(spice[i][0]))
        rows.append(["%g" % hz, "%.1e" % relative(got["entries"][i][1], want),
                     "%.1e" % relative(got["edges"][i][1], want), ng])
    print("Bond wire, v(b), relative error against the closed form (50 digits):\n")
    table(["Hz", "--entries", "edges", "ngspice .ac"], rows)


def ladder(programs, work):
    want_det, want_out = ladder_exact(1)
    rows = []
    for form in ("entries", "edges"):
        (det, out), = chain(programs, form, ladder_netlist(), SPLITS_ON, "v(n%d)" % SECTIONS,
                            [2j * math.pi], work)[0]
        rows.append([form, "%.1e" % relative(det, want_det), "%.1e" % relative(out, want_out)])
    spice, _ = ngspice(ladder_netlist(), "ac lin 1 1 1", ["n%d" % SECTIONS], work)
    rows.append(["ngspice .ac", "-",
                 "%.1e" % relative(spice[0][1][0], want_out) if spice else "-"])
    print("40-section ladder at 1 Hz, splits on: relative error against the tree sums "
          "(50 digits):\n")
    table(["", "det", "v(out)"], rows)


def grid_netlist(k):
    node = lambda i, j: "g%d_%d" % (i, j)  # noqa: E731
    lines = ["Grid %dx%d" % (k, k), "I1 0 %s 1m" % node(1, 1), "R0 %s 0 50" % node(1, 1)]
    for i in range(1, k + 1):
        for j in range(1, k + 1):
            if j < k:
                lines.append("Rh%d%d %s %s %d" % (i, j, node(i, j), node(i, j + 1), 100 * i + j))
            if i < k:
                lines.append("Rv%d%d %s %s %d" % (i, j, node(i, j), node(i + 1, j), 10 * j + i))
    lines.append(".print v(%s)" % node(k, k))
    return "\n".join(lines) + "\n", k * k


def spanning_trees(k):
    """The matrix-tree theorem on the grid with ground tied to one corner."""
    n = k * k
    lap = mpmath.zeros(n, n)
    index = lambda i, j: (i - 1) * k + (j - 1)  # noqa: E731
    lap[0, 0] += 1
    for i in range(1, k + 1):
        for j in range(1, k + 1):
            for a, b in ((i, j + 1), (i + 1, j)):
                if a <= k and b <= k:
                    p, q = index(i, j), index(a, b)
                    lap[p, p] += 1
                    lap[q, q] += 1
                    lap[p, q] -= 1
                    lap[q, p] -= 1
    return int(mpmath.nint(mpmath.det(lap)))


def term_count(programs, form, netlist, work, limit):
    d = tempfile.mkdtemp(dir=work)
    with open(os.path.join(d, "g.cir"), "w") as f:
        f.write(netlist)
    with open(os.path.join(d, "setup.sym"), "w") as f:
        f.write(SPLITS_OFF)
    subprocess.run([programs.translator(form), "g.cir"], cwd=d, check=True, capture_output=True)
    try:
        subprocess.run([programs.symexp, "g.mat"], cwd=d, check=True, capture_output=True,
                       timeout=limit)
    except subprocess.TimeoutExpired:
        return "> %d s" % limit
    counted, statements = [], False
    with open(os.path.join(d, "g.out"), encoding="latin-1") as f:
        for line in f:
            if not statements and re.match(r"^[ab][^=]*=", line):
                line = line.split("=", 1)[0] + "=1;\r\n"
            elif line.startswith("det=") or statements:
                statements = True
                line = line.replace("-", "+")
            counted.append(line)
    with open(os.path.join(d, "g.out"), "w", encoding="latin-1") as f:
        f.write("".join(counted))
    with open(os.path.join(d, "setup.cal"), "w") as f:
        f.write("[precision]\n16\n[notation]\n0\n[lastcount]\n0\n[list]\ndet;\n")
    subprocess.run([programs.expcalc, "g.out"], cwd=d, check=True, capture_output=True)
    with open(os.path.join(d, "g.clc"), encoding="latin-1") as f:
        value = re.search(r"det=\s*(\S+)", f.read()).group(1)
    return "%d" % round(float(value))


def grids(programs, work):
    rows = []
    for k in (3, 4, 5):
        text, _ = grid_netlist(k)
        rows.append(["%dx%d" % (k, k), "%d" % spanning_trees(k),
                     term_count(programs, "edges", text, work, 60),
                     term_count(programs, "entries", text, work, 60)])
    print("Resistor grids (a corner tied to ground): products of det written out, "
          "tree mode, splits off:\n")
    table(["grid", "spanning trees", "edges", "--entries"], rows)


def ua741(programs, work, count):
    netlist = open(os.path.join(ROOT, "examples", "ua741", "ua741.cir")).read()
    netlist = "".join(line for line in netlist.splitlines(True)
                      if line.strip().lower() != ".end")
    setup = open(os.path.join(ROOT, "examples", "ua741", "setup.sym")).read()
    freqs = [10 ** (8 * i / (count - 1)) for i in range(count)]
    points = [2j * math.pi * hz for hz in freqs]
    rows = []
    for form in ("entries", "edges"):
        _, translated, swept, out = chain(programs, form, netlist, setup, "v(out)", points, work)
        rows.append([form, "%.2f" % translated, "%.2f" % swept,
                     "%.1f" % (1e6 * swept / count), "%d" % os.path.getsize(out)])
    _, seconds = ngspice(netlist, "ac dec %g 1 100meg" % ((count - 1) / 8), ["out"], work)
    rows.append(["ngspice .ac", "-", "%.2f" % seconds, "%.1f" % (1e6 * seconds / count), "-"])
    print("741, %d points from 1 Hz to 100 MHz, splits of its setup.sym (seconds):\n" % count)
    table(["", "cir2mat + symexp", "sweep", "us a point", "result file bytes"], rows)


def main():
    p = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    p.add_argument("--build", default=os.path.join(ROOT, "build-test"))
    p.add_argument("--work")
    p.add_argument("--points", type=int, default=801)
    args = p.parse_args()
    if not shutil.which("ngspice"):
        sys.exit("edge_form.py: ngspice is missing: bash scripts/bench-deps.sh installs it")
    with tempfile.TemporaryDirectory(prefix="edge-form-") as scratch:
        work = args.work or scratch
        os.makedirs(work, exist_ok=True)
        programs = Programs(args.build, work)
        bond_wire(programs, work)
        ladder(programs, work)
        grids(programs, work)
        ua741(programs, work, args.points)


if __name__ == "__main__":
    main()
