"""The dominant terms of the coefficients of H(s), with error control.

Built on the program symterms, which lists the terms of each coefficient
statement of a result file of `symexp --shared --powers` in non-increasing
magnitude at the element values, best first over the graph of statements,
until their sum is within a relative error of the exact value.

    approximate(out_file, error, keep=(), limit=10000, symterms="symterms",
                only=())
        -> {NAME: Coefficient}, one for every coefficient statement (d<p>,
           dm<p>, n<k>p<p>, n<k>m<p>), or those named in `only`.

    Coefficient(name, exact, total, kept, error, terms)
        exact: the value on the graph; total: the number of product terms
        (counted on the graph, an int); kept: the number of terms kept;
        error: |exact - sum of the terms kept| / |exact|; terms: a list of
        (value, [factor, ...]), value signed, factors the element names of
        the result file (an empty list for the term 1).

    band_check(out_file, unknown, band, tolerance, error=None, keep=(),
               limit=10000, points=201, symterms="symterms",
               expcalc="expcalc", work=None) -> BandCheck

        Compares the approximate H(s) = N(s)/D(s) of the unknown (its x-name
        in the result file, such as "xout") with the exact one at `points`
        frequencies spaced logarithmically over band = (f1, f2) in Hz, s =
        j*2*pi*f. The exact values come from one run of `expcalc --sweep`
        over s on the result file; the approximate ones from the kept terms,
        evaluated here. The band error at a point is the complex relative
        error |H~/H - 1|, which bounds the error of the magnitude (relative)
        and of the phase (asin of it, in radians). The coefficients start at
        the relative error `error` (default: `tolerance`); while the band
        error is above `tolerance`, each coefficient whose own error could
        take more than its share (tolerance / (2 * number of coefficients))
        of the band error at a point where the band is missed is listed
        again with the error that keeps it within its share. When such a
        coefficient cannot be made better (every term is kept, or the limit
        of terms is reached), the tolerance cannot be reached, and the check
        says so: `reached` is False and `message` names the coefficients.

    BandCheck: coefficients ({NAME: Coefficient}, the last ones), reached,
        message, rounds (listings of symterms after the first),
        band_error (the largest |H~/H - 1| over the points), magnitude_error
        (the largest | |H~|/|H| - 1 |), phase_error (the largest phase
        difference, in degrees), frequencies, exact and approximate (the
        complex values at each point).

Every fault of the programs raises Error with their message.
"""

import cmath
import math
import os
import re
import shutil
import subprocess
import tempfile

import expcalc_sweep


class Error(Exception):
    """A program of the chain failed, or the file has not what is asked."""


class Coefficient:
    def __init__(self, name, exact, total, kept, error, terms=None):
        self.name, self.exact, self.total, self.kept, self.error = name, exact, total, kept, error
        self.terms = terms if terms is not None else []

    def value(self):
        """The sum of the terms kept."""
        return math.fsum(v for v, _ in self.terms)

    def __repr__(self):
        return "Coefficient(%r, %r, %r, %r, %r, <%d terms>)" % (
            self.name, self.exact, self.total, self.kept, self.error, len(self.terms))


def find_program(name, given):
    """The program as given, else from the PATH, else the source tree's
    build-test build."""
    found = shutil.which(given) if given else None
    if found:
        return found
    here = os.path.dirname(os.path.realpath(__file__))
    built = os.path.join(here, "..", "build-test", name, name)
    if os.path.exists(built):
        return os.path.realpath(built)
    raise Error("%s not found: put it on the PATH or give its path" % name)


def parse_records(text):
    """{NAME: Coefficient} from the records that symterms printed."""
    result = {}
    for number, line in enumerate(text.splitlines(), 1):
        fields = line.split("\t")
        if fields[0] == "coef" and len(fields) == 6:
            result[fields[1]] = Coefficient(fields[1], float(fields[2]), int(fields[3]),
                                            int(fields[4]), float(fields[5]))
        elif fields[0] == "term" and len(fields) == 4 and fields[1] in result:
            factors = [] if fields[3] == "1" else fields[3].split("*")
            result[fields[1]].terms.append((float(fields[2]), factors))
        else:
            raise Error("symterms printed an unreadable line %d: %r" % (number, line))
    return result


def approximate(out_file, error, keep=(), limit=10000, symterms="symterms", only=()):
    program = find_program("symterms", symterms)
    args = [program, "--error", repr(float(error)), "--limit", str(int(limit))]
    for name in keep:
        args += ["--keep", name]
    for name in only:
        args += ["--only", name]
    done = subprocess.run(args + [out_file], stdin=subprocess.DEVNULL, capture_output=True)
    if done.returncode != 0:
        raise Error("symterms ended with status %d: %s" %
                    (done.returncode, done.stderr.decode("utf-8", "replace").strip()))
    return parse_records(done.stdout.decode("utf-8", "replace"))


# ---- H(s) from the coefficients ---------------------------------------------

COEFFICIENT = re.compile(r"^(d|dm|n(\d+)p|n(\d+)m)(\d+)$")
SECTION = re.compile(r"^(x[^=\s]*)=\s*$")


def power_of(name):
    """(which, power) of a coefficient: which is 0 for the determinant and
    k for the numerator of the k-th unknown."""
    m = COEFFICIENT.match(name)
    if not m:
        raise Error("not a coefficient: %s" % name)
    p = int(m.group(4))
    if m.group(1) == "d":
        return 0, p
    if m.group(1) == "dm":
        return 0, -p
    if m.group(2) is not None:
        return int(m.group(2)), p
    return int(m.group(3)), -p


def unknown_index(out_file, unknown):
    """The place (from 1) of the unknown's section among the x-sections of
    the result file, which numbers its numerator's coefficients."""
    k = 0
    with open(out_file, encoding="latin-1") as f:
        for line in f:
            m = SECTION.match(line.rstrip("\r\n"))
            if m:
                k += 1
                if m.group(1) == unknown:
                    return k
    raise Error("%s has no section %s" % (out_file, unknown))


def polynomial(coefficients, which, s, exact=False):
    """The sum of c * s^p over the coefficients of the determinant (which =
    0) or of the which-th numerator: their exact values, or the sums of
    their kept terms."""
    total = 0j
    for c in coefficients.values():
        w, p = power_of(c.name)
        if w == which:
            total += (c.exact if exact else c.value()) * s ** p
    return total


def relevant(coefficients, which):
    return {n: c for n, c in coefficients.items() if power_of(n)[0] in (0, which)}


# ---- The band ---------------------------------------------------------------

class BandCheck:
    pass


def frequencies(band, points):
    f1, f2 = band
    if not (0 < f1 < f2) or points < 2:
        raise Error("a band is two frequencies 0 < F1 < F2, with two points or more")
    return [f1 * (f2 / f1) ** (k / (points - 1)) for k in range(points)]


def exact_sweep(out_file, unknown, freqs, expcalc, work):
    """H at every frequency, by one run of expcalc --sweep over s."""
    program = find_program("expcalc", expcalc)
    rows = [[expcalc_sweep.complex_text(complex(0, 2 * math.pi * f))] for f in freqs]
    try:
        texts = expcalc_sweep.sweep("dominant", program, os.path.abspath(out_file), ["s"], rows,
                                    [unknown], 12, work)
    except SystemExit as e:
        raise Error(str(e))
    return [expcalc_sweep.rectangular(unknown, t[unknown]) for t in texts]


def measure(coefficients, which, freqs, exact):
    """The approximate H at each point and the three band errors."""
    approx = []
    for f in freqs:
        s = complex(0, 2 * math.pi * f)
        approx.append(polynomial(coefficients, which, s) / polynomial(coefficients, 0, s))
    ratio = [a / e for a, e in zip(approx, exact)]
    band = max(abs(r - 1) for r in ratio)
    magnitude = max(abs(abs(r) - 1) for r in ratio)
    phase = max(abs(math.degrees(cmath.phase(r))) for r in ratio)
    return approx, band, magnitude, phase


def needed_errors(coefficients, which, freqs, exact, approx, tolerance):
    """For each coefficient, the relative error that keeps its part of the
    band error within its share at every point where the band is missed."""
    share = tolerance / (2 * len(coefficients))
    need = {}
    for f, e, a in zip(freqs, exact, approx):
        if abs(a / e - 1) <= tolerance:
            continue
        s = complex(0, 2 * math.pi * f)
        sums = {0: abs(polynomial(coefficients, 0, s, exact=True)),
                which: abs(polynomial(coefficients, which, s, exact=True))}
        for c in coefficients.values():
            w, p = power_of(c.name)
            size = abs(c.exact) * abs(s) ** p
            if size == 0:
                continue
            allowed = share * sums[w] / size
            need[c.name] = min(need.get(c.name, math.inf), allowed)
    return need


def band_check(out_file, unknown, band, tolerance, error=None, keep=(), limit=10000, points=201,
               symterms="symterms", expcalc="expcalc", work=None):
    which = unknown_index(out_file, unknown)
    freqs = frequencies(band, points)
    own = work is None
    work = work or tempfile.mkdtemp(prefix="dominant-")
    try:
        exact = exact_sweep(out_file, unknown, freqs, expcalc, work)
    finally:
        if own:
            shutil.rmtree(work, ignore_errors=True)
    start = tolerance if error is None else error
    coefficients = relevant(approximate(out_file, start, keep, limit, symterms), which)
    result = BandCheck()
    result.rounds = 0
    result.reached = False
    result.message = ""
    while True:
        approx, result.band_error, result.magnitude_error, result.phase_error = measure(
            coefficients, which, freqs, exact)
        if result.band_error <= tolerance:
            result.reached = True
            result.message = "within %g over %g Hz to %g Hz" % (tolerance, band[0], band[1])
            break
        need = needed_errors(coefficients, which, freqs, exact, approx, tolerance)
        tighter = {n: e for n, e in need.items() if coefficients[n].error > e}
        stuck = [n for n in tighter
                 if coefficients[n].kept >= min(limit, coefficients[n].total)]
        movable = {n: e for n, e in tighter.items() if n not in stuck}
        if not movable:
            result.message = (
                "the band error %.3g cannot be brought within %g: %s" %
                (result.band_error, tolerance,
                 ("the limit of %d terms holds back %s" % (limit, ", ".join(sorted(stuck))))
                 if stuck else "the coefficients are as exact as they can be"))
            break
        # One listing per error asked, for the coefficients that need it.
        by_error = {}
        for n, e in movable.items():
            target = min(e, coefficients[n].error / 2)
            by_error.setdefault(float("%.3g" % target), []).append(n)
        for e, names in sorted(by_error.items()):
            coefficients.update(approximate(out_file, e, keep, limit, symterms, only=names))
        result.rounds += 1
    result.coefficients = coefficients
    result.frequencies = freqs
    result.exact = exact
    result.approximate = approx
    return result
