#!/usr/bin/env python3
"""formula.py and symformula.py against independent oracles: the textbook
transfer functions of the examples (equal by SymPy), a plain numeric nodal
solve of random R, C, L and G circuits (equal at several s), the Miller
op-amp's textbook readings at 10 % (the dominant terms from the stand-in
of dominant.py in tests/), and the messages of bad command lines.

cir2mat and symexp come from the PATH (ctest puts the built ones first)."""

import cmath
import math
import os
import random
import re
import subprocess
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(HERE, "..", "tests"))
import debian_install  # noqa: E402

# numpy first: where only Debian's Python has it, the test starts again there.
np = debian_install.import_module("formula_test.py", "numpy", False, "")
sympy = debian_install.import_module("formula_test.py", "sympy", False, "")
import dominant_standin  # noqa: E402
import formula  # noqa: E402
import netlist_chain  # noqa: E402
import powers_file  # noqa: E402
import symformula  # noqa: E402

EXAMPLES = os.path.join(HERE, "..", "examples")
SCRIPT = os.path.join(HERE, "formula.py")

RC_TOUR = """RC low-pass: 1 V behind R1 = 1 k, C1 = 100 nF, divider R2 = R3 = 1 k
V1 in 0 1
R1 in 1 1k
C1 1 0 100n
R2 1 2 1k
R3 2 0 1k
.print v(1) v(2)
.end
"""


def run_formula(netlist, *args):
    return subprocess.run([sys.executable, SCRIPT, netlist] + list(args), capture_output=True,
                          text=True)


def analysed(netlist, unknown, approximate=None, error=0.0):
    with tempfile.TemporaryDirectory() as work:
        solved = netlist_chain.solve_netlist("test", netlist, unknown, "cir2mat", "symexp", work,
                                             symexp_args=["--shared", "--powers"])
        pf = powers_file.read(solved.out)
        return formula.analyse(sympy, np, pf, solved.legend, solved.unknown, approximate, error)


class Textbook(unittest.TestCase):
    """Each notation's expression equals the textbook's, by SymPy."""

    CASES = [
        # (netlist, unknown, textbook H(s) times the source)
        ("rc", "v(2)", "V1*R3/(R1 + R2 + R3 + s*C1*R1*(R2 + R3))"),
        ("sallen-key/sallenkey.cir", "v(out)", "Vin/(C1*C2*R1*R2*s**2 + C2*(R1 + R2)*s + 1)"),
        ("mfb-lowpass/lowpass.cir", "v(out)",
         "-V1/(R1*R2)/(s**2*C1*C2 + s*C2*(1/R1 + 1/R2 + 1/R3) + 1/(R2*R3))"),
        ("miller/miller.cir", "v(out)",
         "V1*gm1*R1*R2*(gm2 - s*Cc)/(1 + s*(R1*Cc + R2*Cc + R2*CL + gm2*R1*R2*Cc)"
         " + s**2*R1*R2*Cc*CL)"),
    ]

    def test_every_notation_is_the_textbook_expression(self):
        with tempfile.TemporaryDirectory() as work:
            rc = os.path.join(work, "rc.cir")
            with open(rc, "w") as f:
                f.write(RC_TOUR)
            for netlist, unknown, textbook in self.CASES:
                path = rc if netlist == "rc" else os.path.join(EXAMPLES, netlist)
                want = sympy.sympify(textbook)
                with self.subTest(netlist=netlist):
                    said = {}
                    for notation in ("--sympy", "--latex", "--text"):
                        done = run_formula(path, unknown, notation)
                        self.assertEqual(done.returncode, 0, done.stderr)
                        said[notation] = done.stdout.splitlines()[-1]
                    got = sympy.sympify(said["--sympy"])
                    self.assertEqual(sympy.simplify(got - want), 0, said["--sympy"])
                    # The text is the SymPy form in other signs.
                    text = said["--text"].replace("·", "*")
                    for digit, sup in zip("23456789", "²³⁴⁵⁶⁷⁸⁹"):
                        text = text.replace(sup, "**" + digit)
                    self.assertEqual(sympy.simplify(sympy.sympify(text) - want), 0, text)
                    self.assertTrue(said["--latex"].startswith(r"\frac{"), said["--latex"])
                    self.assertNotIn("*", said["--latex"])


class RandomCircuits(unittest.TestCase):
    """Random R, C, L and G circuits driven by V1: the expression at several
    s against a plain nodal solve, and the form as the designer's: every
    coefficient a polynomial of the elements, no factor common to N and D
    or to the coefficients of either."""

    def test_expression_solves_the_circuit(self):
        rng = random.Random(20)
        for case in range(10):
            nodes = rng.randint(2, 4)
            # V1 drives node 0; values as the netlist writes them.
            elements = [("R", 0, 1, float("%.6g" % rng.uniform(100, 1e4)))]
            for n in range(2, nodes + 1):
                elements.append(("R", rng.randint(1, n - 1), n,
                                 float("%.6g" % rng.uniform(100, 1e4))))
            for _ in range(rng.randint(1, 3)):
                kind = rng.choice("RCLG")
                a, b = rng.sample(range(-1, nodes + 1), 2)
                value = {"R": rng.uniform(100, 1e4), "C": rng.uniform(1e-9, 1e-7),
                         "L": rng.uniform(1e-3, 1e-1), "G": rng.uniform(1e-4, 1e-3)}[kind]
                elements.append((kind, a, b, float("%.6g" % value)))
            if not any(k in "CL" for k, _, _, _ in elements):
                elements.append(("C", nodes, -1, 1e-8))
            with self.subTest(case=case), tempfile.TemporaryDirectory() as work:
                self.check(work, nodes, elements, rng)

    def check(self, work, nodes, elements, rng):
        node = lambda i: "in" if i == 0 else "0" if i == -1 else "n%d" % i  # noqa: E731
        lines = ["random circuit", "V1 in 0 1"]
        control = (1, nodes)
        for i, (kind, a, b, value) in enumerate(elements):
            name = "%s%d" % (kind, i + 1)
            if kind == "G":
                lines.append("%s %s %s %s %s %.6g" % (name, node(a), node(b), node(control[0]),
                                                     node(control[1]), value))
            else:
                lines.append("%s %s %s %.6g" % (name, node(a), node(b), value))
        lines.append(".end")
        path = os.path.join(work, "random.cir")
        with open(path, "w") as f:
            f.write("\n".join(lines) + "\n")
        unknown = "v(n%d)" % nodes
        expr, at = symformula.transfer(path, unknown)
        for s in (1j * 2e3, 1j * 3e5, -1e3 + 5e4j):
            want = nodal_solve(nodes, elements, control, s)
            self.assertAlmostEqual(abs(complex(at(s)) - want) / abs(want), 0, delta=1e-9,
                                   msg="\n".join(lines))
        # Changed values reach the function.
        s = 1j * 1e4
        changed = [(k, a, b, v * 2 if i == 0 else v) for i, (k, a, b, v) in enumerate(elements)]
        want = nodal_solve(nodes, changed, control, s)
        got = complex(at(s, R1=elements[0][3] * 2))
        self.assertAlmostEqual(abs(got - want) / abs(want), 0, delta=1e-9)
        # The designer's form.
        s_ = sympy.Symbol("s")
        n, d = sympy.fraction(sympy.together(expr))
        symbols = sorted(expr.free_symbols - {s_}, key=str)
        for part in (n, d):
            sympy.Poly(sympy.expand(part), s_, *symbols)  # raises on a fraction inside
        self.assertEqual(sympy.gcd(sympy.expand(n), sympy.expand(d)).is_number, True,
                         str(expr))


def nodal_solve(nodes, elements, control, s):
    """v(n_last) of the circuit: nodes 1..nodes, node 0 held at 1 V, -1 the
    ground; G draws gm*(v(c0) - v(c1)) from a into b... as a SPICE G source."""
    size = nodes + 1
    y = np.zeros((size, size), dtype=complex)

    def at(i):
        return None if i == -1 else i

    for kind, a, b, value in elements:
        if kind == "G":
            # Current value*v(k,l) flows from a through the source to b.
            for row, sign in ((at(a), 1), (at(b), -1)):
                if row is None:
                    continue
                for col, sign2 in ((at(control[0]), 1), (at(control[1]), -1)):
                    if col is not None:
                        y[row, col] += sign * sign2 * value
            continue
        adm = {"R": 1 / value, "C": s * value, "L": 1 / (s * value)}[kind]
        for i, j in ((at(a), at(b)), (at(b), at(a))):
            if i is not None:
                y[i, i] += adm
                if j is not None:
                    y[i, j] -= adm
    # Node 0 held at 1 V: its row replaced by v0 = 1.
    rhs = np.zeros(size, dtype=complex)
    y[0, :] = 0
    y[0, 0] = 1
    rhs[0] = 1
    return np.linalg.solve(y, rhs)[nodes]


class MillerReadings(unittest.TestCase):
    """At 10 %, the DC gain, dominant pole and unity-gain frequency of the
    Miller op-amp in their textbook forms, within 10 % of the exact values
    of its textbook H(s)."""

    def test_textbook_readings_within_ten_percent(self):
        miller = os.path.join(EXAMPLES, "miller", "miller.cir")
        result = analysed(miller, "v(out)",
                          lambda out, e, keep: dominant_standin.approximate(out, e, keep), 0.1)
        g = {n: sympy.Symbol(n) for n in ("gm1", "gm2", "R1", "R2", "Cc", "CL", "s")}
        values = {g["gm1"]: 200e-6, g["gm2"]: 2e-3, g["R1"]: 5e5, g["R2"]: 1e5,
                  g["Cc"]: 5e-12, g["CL"]: 10e-12}
        exact_d = [float(c.subs(values)) for c in sympy.Poly(
            1 + g["s"] * (g["R1"] * g["Cc"] + g["R2"] * g["Cc"] + g["R2"] * g["CL"] +
                          g["gm2"] * g["R1"] * g["R2"] * g["Cc"]) +
            g["s"]**2 * g["R1"] * g["R2"] * g["Cc"] * g["CL"], g["s"]).all_coeffs()]
        p1 = min(np.roots(exact_d), key=abs).real
        a0 = 200e-6 * 2e-3 * 5e5 * 1e5

        def gain(w):
            s = 1j * w
            return abs(a0 * (1 - s * 5e-12 / 2e-3) / np.polyval(exact_d, s))
        lo, hi = 1e3, 1e9
        for _ in range(200):
            mid = (lo * hi) ** 0.5
            lo, hi = (mid, hi) if gain(mid) > 1 else (lo, mid)
        wu = lo
        readings = {r.what: r for r in result.readings}
        poles = sorted(readings["poles"].value, key=lambda r: abs(r.value))
        for reading, textbook, exact in (
                (readings["DC gain"], g["gm1"] * g["gm2"] * g["R1"] * g["R2"], a0),
                (poles[0], -1 / (g["gm2"] * g["R1"] * g["R2"] * g["Cc"]), p1),
                (readings["unity-gain frequency"], g["gm1"] / g["Cc"], wu)):
            with self.subTest(what=reading.what):
                got = reading.formula.subs({sympy.Symbol(x.name): x for x in g.values()})
                self.assertEqual(sympy.simplify(got - textbook), 0, str(reading.formula))
                self.assertLess(abs(reading.value - exact) / abs(exact), 0.1)
                self.assertAlmostEqual(reading.error, abs(reading.value - exact) / abs(exact),
                                       delta=1e-3)


class NoDcGain(unittest.TestCase):
    """N(0) = 0 or D(0) = 0: the readings say so, with the low-frequency
    asymptote k·s^m, and give neither a dB figure nor a unity-gain line."""

    CASES = [
        # (netlist, unknown, the DC line, the textbook H(s)/V1)
        ("high-pass RC\nV1 in 0 1\nC1 in 1 1u\nR1 1 0 1k\n.end\n", "v(1)",
         "DC gain: 0 (a zero at s = 0); low-frequency asymptote C1·R1·s = 1.000000e-03·s, "
         "rising 20 dB per decade (error below 1e-9)", "s*C1*R1/(1 + s*C1*R1)"),
        ("two high-pass RC\nV1 in 0 1\nC1 in 1 1u\nR1 1 0 1k\nC2 1 2 1u\nR2 2 0 1k\n.end\n",
         "v(2)", "DC gain: 0 (2 zeros at s = 0); low-frequency asymptote C1·C2·R1·R2·s² = "
         "1.000000e-06·s², rising 40 dB per decade (error below 1e-9)",
         "s**2*C1*C2*R1*R2/(1 + s*(C1*R1 + C2*R1 + C2*R2) + s**2*C1*C2*R1*R2)"),
        ("integrator\nV1 in 0 1\nG1 1 0 in 0 1m\nC1 1 0 1n\n.end\n", "v(1)",
         "DC gain: unbounded (a pole at s = 0); low-frequency asymptote -G1/(C1·s) = "
         "-1.000000e+06·s⁻¹, falling 20 dB per decade (error below 1e-9)", "-G1/(s*C1)"),
    ]

    def test_the_readings_say_the_asymptote(self):
        with tempfile.TemporaryDirectory() as work:
            for text, unknown, line, textbook in self.CASES:
                path = os.path.join(work, "c.cir")
                with open(path, "w") as f:
                    f.write(text)
                with self.subTest(netlist=text.splitlines()[0]):
                    done = run_formula(path, unknown)
                    self.assertEqual(done.returncode, 0, done.stderr)
                    self.assertIn(line, done.stdout.splitlines())
                    for bad in ("inf", "nan", "dB)", "unity-gain"):
                        self.assertNotIn(bad, done.stdout)
                    sympy_form = run_formula(path, unknown, "--sympy").stdout.splitlines()[-1]
                    got = sympy.sympify(sympy_form) / sympy.Symbol("V1")
                    self.assertEqual(sympy.simplify(got - sympy.sympify(textbook)), 0, sympy_form)


class PolePairs(unittest.TestCase):
    """The complex pole pair of second-order filters: w0 and Q as the
    textbooks write them (equal by SymPy), and their values and errors
    against numpy's roots of the textbook denominator at the netlist's
    values."""

    CASES = [
        # (netlist, values, textbook D(s) as d0 + d1 s + d2 s^2, w0, Q)
        ("sallen-key/sallenkey.cir", {"R1": 1e4, "R2": 1e4, "C1": 22e-9, "C2": 10e-9},
         ("1", "C2*(R1 + R2)", "C1*C2*R1*R2"),
         "1/sqrt(R1*R2*C1*C2)", "sqrt(R1*R2*C1*C2)/(C2*(R1 + R2))"),
        ("mfb-lowpass/lowpass.cir",
         {"R1": 1e4, "R2": 1e4, "R3": 1e4, "C1": 33e-9, "C2": 7.5e-9},
         ("1/(R2*R3)", "C2*(1/R1 + 1/R2 + 1/R3)", "C1*C2"),
         "1/sqrt(R2*R3*C1*C2)", "sqrt(C1*C2/(R2*R3))/(C2*(1/R1 + 1/R2 + 1/R3))"),
    ]

    def test_w0_and_q_are_the_textbook_forms_at_the_roots(self):
        for netlist, values, d, w0, q in self.CASES:
            path = os.path.join(EXAMPLES, netlist)
            with self.subTest(netlist=netlist):
                result = analysed(path, "v(out)")
                poles = {r.what: r for r in result.readings}["poles"]
                self.assertEqual([r.what for r in poles.value], ["pole pair"])
                pair = poles.value[0]
                positive = {n: sympy.Symbol(n, positive=True) for n in values}
                got = [f.subs({sympy.Symbol(n): x for n, x in positive.items()})
                       for f in pair.formula]
                for g, want in zip(got, (w0, q)):
                    self.assertEqual(sympy.simplify(g - sympy.sympify(want, locals=positive)), 0,
                                     str(g))
                at = {sympy.Symbol(n): v for n, v in values.items()}
                root = max(np.roots([float(sympy.sympify(c).subs(at)) for c in reversed(d)]),
                           key=lambda z: z.imag)
                exact = (abs(root), -abs(root) / (2 * root.real))
                for value, error, want in zip(pair.value, pair.error, exact):
                    self.assertAlmostEqual(value / want, 1, delta=1e-9)
                    self.assertLess(error, 1e-9)


    def test_two_separated_pairs_with_their_errors(self):
        """Two Sallen-Key stages a factor 100 apart: a pair from d0..d2 and
        one from d2..d4, each error the one measured against the roots of
        the product of the stages' textbook denominators."""
        netlist = ("two Sallen-Key stages\nVin in 0 AC 1\nR1 in a 10k\nR2 a b 10k\n"
                   "C1 a m 22n\nC2 b 0 10n\nO1 m b m\nR3 m c 100\nR4 c d 100\n"
                   "C3 c out 22n\nC4 d 0 10n\nO2 out d out\n.end\n")
        stages = [[22e-9 * 10e-9 * r * r, 10e-9 * 2 * r, 1] for r in (1e4, 100)]
        roots = [z for z in np.roots(np.polymul(*stages)) if z.imag > 0]
        with tempfile.TemporaryDirectory() as work:
            path = os.path.join(work, "sk2.cir")
            with open(path, "w") as f:
                f.write(netlist)
            result = analysed(path, "v(out)")
        pairs = {r.what: r for r in result.readings}["poles"].value
        self.assertEqual([r.what for r in pairs], ["pole pair"] * 2)
        for pair, z in zip(sorted(pairs, key=lambda r: r.value[0]), sorted(roots, key=abs)):
            exact = (abs(z), -abs(z) / (2 * z.real))
            for value, error, want in zip(pair.value, pair.error, exact):
                self.assertLess(abs(value - want) / want, 0.02)
                self.assertAlmostEqual(error, abs(value - want) / want, delta=1e-9)


SUFFIX = {"f": 1e-15, "p": 1e-12, "n": 1e-9, "u": 1e-6, "m": 1e-3, "k": 1e3, "meg": 1e6,
          "g": 1e9}


def spice_value(text):
    m = re.fullmatch(r"([-+0-9.eE]+?)(meg|[fpnumkg])?", text.lower())
    return float(m.group(1)) * SUFFIX.get(m.group(2), 1.0)


def netlist_solve(path, node, s):
    """v(node) of a netlist of V (to ground), R, C and G cards, by a plain
    nodal solve at s; and the element values by name."""
    cards = []
    with open(path) as f:
        for line in f.read().splitlines()[1:]:
            fields = line.split()
            if fields and fields[0][0].upper() in "VRCG":
                cards.append(fields)
    values = {c[0]: spice_value(c[-1]) for c in cards}
    names = sorted({n for c in cards for n in c[1:-1] if n != "0" and n.upper() != "AC"})
    at = {n: i for i, n in enumerate(names)}
    y = np.zeros((len(names), len(names)), dtype=complex)
    rhs = np.zeros(len(names), dtype=complex)

    def stamp(a, b, c, d, g):
        for row, sign in ((a, 1), (b, -1)):
            for col, sign2 in ((c, 1), (d, -1)):
                if row != "0" and col != "0":
                    y[at[row], at[col]] += sign * sign2 * g
    for c in cards:
        kind, v = c[0][0].upper(), values[c[0]]
        if kind in "RC":
            stamp(c[1], c[2], c[1], c[2], 1 / v if kind == "R" else s * v)
        elif kind == "G":
            stamp(c[1], c[2], c[3], c[4], v)
    for c in cards:
        if c[0][0].upper() == "V":
            y[at[c[1]], :] = 0
            y[at[c[1]], at[c[1]]] = 1
            rhs[at[c[1]]] = values[c[0]]
    return np.linalg.solve(y, rhs)[at[node]], values


class BandCheck(unittest.TestCase):
    """--error E --band F1 F2: the band errors that formula.py prints are
    the errors of its printed approximation against a plain nodal solve of
    the netlist, measured here at the band's points; a tolerance that the
    term limit holds back is said, with exit status 3."""

    CASES = [
        # (netlist, arguments, reached, a text of the band line)
        ("two-stage/amp.cir", ["--error", "0.05", "--band", "1", "1e9"], True,
         "within 5 % (1 round of tightening)"),
        ("miller/miller.cir", ["--error", "0.001", "--band", "1", "1e9", "--limit", "1"], False,
         "NOT within 0.1 % (0 rounds of tightening): the band error 0.008 cannot be brought "
         "within 0.001: the limit of 1 terms holds back d1"),
    ]

    def test_the_band_errors_printed_are_those_measured(self):
        for netlist, args, reached, said in self.CASES:
            path = os.path.join(EXAMPLES, netlist)
            with self.subTest(netlist=netlist):
                done = run_formula(path, "v(out)", "--sympy", *args)
                self.assertEqual(done.returncode, 0 if reached else formula.NOT_REACHED,
                                 done.stderr)
                lines = done.stdout.splitlines()
                band = next(x for x in lines if x.startswith("band "))
                self.assertIn(said, band)
                if not reached:
                    self.assertIn("formula.py: not within 0.001 over the band: ", done.stderr)
                m = re.search(r"magnitude error ([0-9.e+-]+) %, phase error ([0-9.e+-]+) deg, "
                              r"\|H~/H - 1\| ([0-9.e+-]+) %", band)
                printed = [float(x) for x in m.groups()]
                expr = sympy.sympify(lines[-1])
                values = netlist_solve(path, "out", 1j)[1]
                h = sympy.lambdify(sympy.Symbol("s"), expr.subs(
                    {x: values[x.name] for x in expr.free_symbols if x.name != "s"}), "numpy")
                ratios = []
                for k in range(201):
                    s = 2j * math.pi * 1e9 ** (k / 200)
                    ratios.append(complex(h(s)) / netlist_solve(path, "out", s)[0])
                measured = [100 * max(abs(abs(r) - 1) for r in ratios),
                            max(abs(math.degrees(cmath.phase(r))) for r in ratios),
                            100 * max(abs(r - 1) for r in ratios)]
                for p, w in zip(printed, measured):
                    self.assertAlmostEqual(p, w, delta=1e-3 * w, msg=band)


class Faults(unittest.TestCase):
    CASES = [
        # (arguments, message on standard error, exit status)
        (["rc.cir", "out"], "formula.py: the unknown is written v(NODE) or i(SOURCE), not 'out'"),
        (["none.cir", "v(1)"], "formula.py: cannot read none.cir: No such file or directory"),
        (["rc.cir", "v(9)"], "rc.cir: the unknown v(9) of the command line:"),
        (["rc.cir", "v(2)", "--band", "1", "10"],
         "formula.py: --band, --keep and --limit go with --error"),
        (["rc.cir", "v(2)", "--error", "0.1", "--limit", "0"],
         "formula.py: the limit is a number of terms, 1 or more, not 0"),
        (["rc.cir", "v(2)", "--error", "2"],
         "formula.py: the error is a fraction from 0 up to 1, not 2"),
        (["rc.out", "v(2)"], "formula.py: rc.out is a result file; formula.py reads a netlist"),
        ([os.path.join(EXAMPLES, "ua741", "ua741.cir"), "v(out)"],
         "terms, too many to print: --error E keeps the dominant ones"),
    ]

    def test_too_many_dominant_terms_are_refused(self):
        # The Miller op-amp keeps all its 8 terms at error 0; above the most
        # that is printed, the refusal names the coefficient that keeps most.
        miller = os.path.join(EXAMPLES, "miller", "miller.cir")
        saved, formula.MOST_TERMS = formula.MOST_TERMS, 4
        try:
            with self.assertRaisesRegex(ValueError, r"within 0 are 8 terms \(\d of them in "
                                        r"\w+\), too many to print: a larger --error"):
                analysed(miller, "v(out)",
                         lambda out, e, keep: dominant_standin.approximate(out, e, keep), 0.0)
        finally:
            formula.MOST_TERMS = saved

    def test_bad_command_lines_are_named(self):
        with tempfile.TemporaryDirectory() as work:
            with open(os.path.join(work, "rc.cir"), "w") as f:
                f.write(RC_TOUR)
            for args, message in self.CASES:
                with self.subTest(args=args):
                    done = subprocess.run([sys.executable, SCRIPT] + args, capture_output=True,
                                          text=True, cwd=work)
                    self.assertNotEqual(done.returncode, 0)
                    self.assertIn(message, done.stderr)
                    self.assertEqual(done.stdout, "")
            self.assertEqual(sorted(os.listdir(work)), ["rc.cir"])


if __name__ == "__main__":
    unittest.main()
