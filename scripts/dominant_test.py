#!/usr/bin/env python3
"""Tests of dominant.py and symterms on small circuits, through cir2mat and
symexp --shared --powers: the term count against the matrix-tree theorem,
the exact value against a numeric determinant, the errors reported against
the errors measured here, the kept symbols, and the band check.

    scripts/dominant_test.py BUILD_DIR
"""

import math
import os
import subprocess
import sys
import tempfile
import unittest

from fractions import Fraction

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import dominant  # noqa: E402

BUILD = None
SETUP_SYM = os.path.join(HERE, "..", "examples", "two-stage", "setup.sym")
AMP = os.path.join(HERE, "..", "examples", "two-stage", "amp.cir")


def program(name):
    return os.path.join(BUILD, name, name)


def result_file(work, netlist_text, stem):
    """cir2mat and symexp --shared --powers in work; the result file."""
    with open(os.path.join(work, stem + ".cir"), "w") as f:
        f.write(netlist_text)
    with open(SETUP_SYM) as src, open(os.path.join(work, "setup.sym"), "w") as dst:
        dst.write(src.read())
    for argv in ([program("cir2mat"), stem + ".cir"],
                 [program("symexp"), "--shared", "--powers", stem + ".mat"]):
        subprocess.run(argv, cwd=work, check=True, stdin=subprocess.DEVNULL, capture_output=True)
    return os.path.join(work, stem + ".out")


def grid(n):
    """An n x n resistor grid of different values, fed by a current source,
    two corners to the datum; its edges as (a, b, R) with 0 the datum."""
    edges = []
    node = lambda r, c: 1 + r * n + c  # noqa: E731
    k = 0
    for r in range(n):
        for c in range(n):
            for dr, dc in ((0, 1), (1, 0)):
                if r + dr < n and c + dc < n:
                    k += 1
                    edges.append((node(r, c), node(r + dr, c + dc), 100.0 * (1 + k % 7)))
    edges += [(node(0, 0), 0, 50.0), (node(n - 1, n - 1), 0, 75.0)]
    lines = ["resistor grid"] + ["R%d n%d %s %g" % (i, a, "0" if b == 0 else "n%d" % b, r)
                                 for i, (a, b, r) in enumerate(edges, 1)]
    lines += ["I1 0 n1 1", ".print v(n%d)" % (n * n), ".end", ""]
    return edges, "\n".join(lines)


def reduced_laplacian_det(edges, nodes, weight):
    """The determinant of the nodal matrix (the datum's row and column
    left out), exactly, by elimination over fractions."""
    m = [[Fraction(0)] * nodes for _ in range(nodes)]
    for a, b, r in edges:
        w = weight(r)
        for i, j, s in ((a, a, 1), (b, b, 1), (a, b, -1), (b, a, -1)):
            if i and j:
                m[i - 1][j - 1] += s * w
    det = Fraction(1)
    for k in range(nodes):
        pivot = next(i for i in range(k, nodes) if m[i][k] != 0)
        if pivot != k:
            m[k], m[pivot] = m[pivot], m[k]
            det = -det
        det *= m[k][k]
        for i in range(k + 1, nodes):
            f = m[i][k] / m[k][k]
            for j in range(k, nodes):
                m[i][j] -= f * m[k][j]
    return det


def measured_error(c):
    return abs(c.exact - math.fsum(v for v, _ in c.terms)) / abs(c.exact)


class Enumeration(unittest.TestCase):
    def setUp(self):
        self.work = tempfile.mkdtemp(prefix="dominant-test-")

    def test_grid_counts_trees_and_the_exact_value_is_the_determinant(self):
        edges, text = grid(3)
        out = result_file(self.work, text, "grid")
        cs = dominant.approximate(out, 0, symterms=program("symterms"))
        self.assertEqual(list(cs), ["d0", "n1p0"])
        d0 = cs["d0"]
        trees = reduced_laplacian_det(edges, 9, lambda r: Fraction(1))
        self.assertEqual(d0.total, trees)
        self.assertEqual(d0.kept, trees)
        self.assertEqual(len({tuple(sorted(f)) for _, f in d0.terms}), trees)
        exact = float(reduced_laplacian_det(edges, 9, lambda r: 1 / Fraction(r)))
        self.assertAlmostEqual(d0.exact / exact, 1, delta=1e-12)
        magnitudes = [abs(v) for v, _ in d0.terms]
        self.assertEqual(magnitudes, sorted(magnitudes, reverse=True))
        self.assertLess(measured_error(d0), 1e-14)
        # Fewer terms for a looser error; the error reported is the one measured.
        for error in (0.5, 0.1, 0.01):
            c = dominant.approximate(out, error, symterms=program("symterms"))["d0"]
            self.assertLessEqual(c.error, error)
            self.assertAlmostEqual(c.error, measured_error(c), delta=1e-12)
            self.assertEqual(c.terms, d0.terms[:c.kept])
            shorter = abs(c.exact - math.fsum(v for v, _ in c.terms[:-1])) / abs(c.exact)
            self.assertGreater(shorter, error)

    def test_kept_names_are_never_dropped(self):
        with open(AMP) as f:
            out = result_file(self.work, f.read(), "amp")
        full = dominant.approximate(out, 0, symterms=program("symterms"))
        for keep in (["aCgd1"], ["aCgd2", "aGm2"]):
            some = dominant.approximate(out, 0.5, keep=keep, symterms=program("symterms"))
            for name, c in some.items():
                # The same terms; ties of magnitude may come in another order.
                def kept(terms):
                    return sorted((v, sorted(f)) for v, f in terms if set(keep) & set(f))
                self.assertEqual(kept(c.terms), kept(full[name].terms))
                self.assertAlmostEqual(c.error, measured_error(c), delta=1e-12)
                self.assertLessEqual(c.error, 0.5)


class Band(unittest.TestCase):
    def setUp(self):
        self.work = tempfile.mkdtemp(prefix="dominant-test-")
        with open(AMP) as f:
            self.out = result_file(self.work, f.read(), "amp")

    def check(self, tolerance, **options):
        return dominant.band_check(self.out, "xout", (1.0, 1e9), tolerance,
                                   symterms=program("symterms"), expcalc=program("expcalc"),
                                   **options)

    def test_the_band_error_reported_is_the_one_measured_against_the_exact_coefficients(self):
        exact = dominant.approximate(self.out, 0, symterms=program("symterms"))
        for tolerance, start in ((0.05, 0.5), (1e-3, 0.3), (1e-9, None)):
            r = self.check(tolerance, error=start)
            self.assertTrue(r.reached, r.message)
            self.assertLessEqual(r.band_error, tolerance)
            worst = 0
            for f, a in zip(r.frequencies, r.approximate):
                s = complex(0, 2 * math.pi * f)
                h = (dominant.polynomial(exact, 2, s, exact=True) /
                     dominant.polynomial(exact, 0, s, exact=True))
                mine = (dominant.polynomial(r.coefficients, 2, s) /
                        dominant.polynomial(r.coefficients, 0, s))
                self.assertAlmostEqual(abs(a / mine - 1), 0, delta=1e-12)
                worst = max(worst, abs(mine / h - 1))
            self.assertAlmostEqual(r.band_error, worst, delta=1e-9 + 1e-6 * worst)
            for c in r.coefficients.values():
                self.assertAlmostEqual(c.error, measured_error(c), delta=1e-12)

    def test_a_limit_too_small_is_said(self):
        r = self.check(1e-6, error=0.5, limit=1)
        self.assertFalse(r.reached)
        self.assertIn("the limit of 1 terms holds back", r.message)
        self.assertGreater(r.band_error, 1e-6)

    def test_bad_requests(self):
        with self.assertRaisesRegex(dominant.Error, "no section xnone"):
            dominant.band_check(
                self.out, "xnone", (1, 10), 0.1, symterms=program("symterms"))
        with self.assertRaisesRegex(dominant.Error, "0 < F1 < F2"):
            dominant.band_check(
                self.out, "xout", (10, 1), 0.1, symterms=program("symterms"))
        with self.assertRaisesRegex(dominant.Error, "status 1: .*no statement d99"):
            dominant.approximate(self.out, 0, only=["d99"], symterms=program("symterms"))


if __name__ == "__main__":
    BUILD = os.path.abspath(sys.argv.pop(1))
    unittest.main()
