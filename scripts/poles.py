#!/usr/bin/env python3
"""Poles, zeros and gains of an unknown of a netlist.

    poles.py CIRCUIT.cir 'v(NODE)' | 'i(SOURCE)' [--points M] [--radius HZ] [--png FILE]

The script solves the netlist with cir2mat and symexp in a temporary
directory and runs expcalc once, with --sweep, at M points s_k on a circle
of the s-plane, s_k = r*exp(2*pi*j*(k + 1/2)/M); every capacitor and
inductor of the legend is set to its value at s_k there, value*s_k^power
(s_k*C, 1/(s_k*L)).
The determinant and the numerator of the unknown (its value times the
determinant, both as expcalc prints them) are Laurent polynomials in s, with
powers from -(inductors) to +(capacitors); a discrete Fourier transform of
the M values gives their coefficients. M is at least twice the number of
coefficients, so the coefficients above the degree bound show how exact the
others are: coefficients that stand less than 1000 times above them at the
ends of a polynomial are taken as 0. numpy then finds the roots.

The radius r is the characteristic angular frequency of the elements, the
geometric mean of 1/(R*C), R/L and 1/sqrt(L*C) over the geometric means of
the resistances, capacitances and inductances that the circuit has; --radius
gives it in Hz instead.

Output (frequencies f = |s|/(2*pi); Q = |s|/(-2*Re s) of a complex pair):

    v(out) of sallenkey.cir: 8 points on |s| = 2*pi*1.073022e+03 Hz
    DC gain: 1.000000e+00 (0.000 dB)
    poles: 2 of at most 2
      pair  f = 1.073022e+03 Hz  Q = 0.741620  s = -4.545455e+03 +- 4.979296e+03j rad/s
    zeros: 0 of at most 2
    high-frequency gain: 0, falling by 40 dB per decade

A real root is a line "real  f = ... Hz  s = ... rad/s", a conjugate pair
one "pair" line, by frequency; roots at s = 0 come from the lowest powers.
A gain that is 0 or infinite says how the magnitude rises or falls there.
A pole and a zero that coincide are listed under "cancelled", not as poles
and zeros. "at most" is the degree bound from the reactive elements.

Every root, and each gain, has an estimate of its error: how far it moves
when the coefficients move by the noise. One known to 1e-6 of its size is
shown plainly, one known to 1e-2 ends in "(within 1e-03)" (its bound as a
power of ten), and the others are only counted, "(3 more found, too
inexact on this circle)"; a gain that depends on them is "not resolved on
this circle". A circle resolves the roots within a few decades of its
radius: --radius moves it to the others.

When cir2mat writes elements (its default: each element once, with its
power of s), no circle is needed: the script runs symexp --shared --powers,
which writes the coefficients of every power of s of the determinant and
the numerator as statements, and one expcalc run evaluates them. Each
coefficient is then known to the digits that expcalc prints, so the error
of a root comes from those alone, and the first line says "from the
coefficients of its powers of s" in place of the circle. A matrix file of
entries takes the circle.

With --png FILE the roots found are drawn in the s-plane with gnuplot:
poles as x, zeros as o, cancelled pairs grey, the axes in Hz (s/2*pi) a
decade a step from a tenth of the smallest root on either side of 0.

numpy comes from the Debian package python3-numpy, installed with apt-get
when missing, unless --no-install is given or POLES_NO_INSTALL is set.
"""

import argparse
import decimal
import math
import os
import re
import sys
import tempfile

import debian_install
import expcalc_sweep
import netlist_chain

SCRIPT = "poles.py"
# Coefficients at the ends of a polynomial that stand less than this many
# times above the largest of the spare ones are taken as 0.
RESOLUTION = 1000.0
# The same relative to the largest coefficient, when the spare ones are 0.
FLOOR = 1e-13
# A root is shown plainly when its relative error is at most EXACT, with
# its error (within 1e-03, say) up to ROUGH, and only counted above that.
EXACT = 1e-6
ROUGH = 1e-2
# A pole and a zero closer than this, relative to their size, cancel.
SAME_ROOT = 1e-6


def fail(message):
    netlist_chain.fail(SCRIPT, message)


def geometric_mean(values):
    return math.exp(sum(math.log(v) for v in values) / len(values))


def characteristic_frequency(legend):
    """An angular frequency from the element values (see the help)."""
    mean = {}
    for kind in ("conductance", "capacitance", "inductance"):
        values = [v for v in netlist_chain.element_values(legend, kind) if v > 0]
        mean[kind] = geometric_mean(values) if values else None
    r, c, l = mean["conductance"], mean["capacitance"], mean["inductance"]
    candidates = []
    if r and c:
        candidates.append(1 / (r * c))
    if r and l:
        candidates.append(r / l)
    if l and c:
        candidates.append(1 / math.sqrt(l * c))
    return geometric_mean(candidates) if candidates else 1.0


def circle(np, r, m):
    """The points: half a step off the real axis, where the poles of an RC
    circuit lie, one of them perhaps at s = -r."""
    return r * np.exp(2j * np.pi * (np.arange(m) + 0.5) / m)


def laurent(np, values, low, high):
    """Coefficients d[n] of sum d[n] (s/r)^n for n = low..high from the
    values on the circle, and their uncertainty: the largest magnitude of
    the spare coefficients and of the imaginary parts."""
    m = len(values)
    c = np.fft.fft(values) / m
    powers = np.arange(low, high + 1)
    d = c[powers % m] * np.exp(-1j * np.pi * powers / m)
    spare = [abs(c[k]) for k in range(high + 1, m + low)]
    return d.real, max(spare + [float(np.max(np.abs(d.imag)))])


class Root:
    def __init__(self, s, error):
        self.s, self.error = s, error  # rad/s, relative


class Polynomial:
    """The resolved part of a Laurent polynomial in u = s/r with powers
    from low_bound on: the coefficients of u^low .. u^high, both ends above
    the tolerance; no coefficients when none is."""

    def __init__(self, d, noise, low_bound):
        largest = max(abs(d)) if len(d) else 0.0
        self.noise = noise
        self.tolerance = max(RESOLUTION * noise, FLOOR * largest)
        keep = [i for i, x in enumerate(d) if abs(x) > self.tolerance]
        self.coefficients = d[keep[0]:keep[-1] + 1] if keep else d[:0]
        self.low = low_bound + keep[0] if keep else 0
        self.high = low_bound + keep[-1] if keep else 0
        self.bounds = (low_bound, low_bound + len(d) - 1)

    def end_error(self, end):
        """The relative error of the coefficient at an end (0 the low one,
        -1 the high one). Short of the bound it stands for coefficients
        taken as 0 that may be as large as the tolerance."""
        at_bound = (self.low, self.high)[end] == self.bounds[end]
        return (self.noise if at_bound else self.tolerance) / abs(self.coefficients[end])

    def empty(self):
        return len(self.coefficients) == 0

    def error(self, np, u):
        """The relative error of the root u: how far it moves when the kept
        coefficients move by the noise and, past each end that the bound
        allows, one more coefficient comes in as large as the tolerance."""
        rho = abs(u)
        moved = self.noise * sum(rho ** n for n in range(self.low, self.high + 1))
        if self.high < self.bounds[1]:
            moved += self.tolerance * rho ** (self.high + 1)
        if self.low > self.bounds[0]:
            moved += self.tolerance * rho ** (self.low - 1)
        slope = abs(np.polyval(np.polyder(self.coefficients[::-1]), u)) * rho ** self.low
        return moved / (slope * rho) if slope > 0 else math.inf

    def roots(self, np, r):
        """The roots other than s = 0."""
        if self.high == self.low:
            return []
        return [Root(complex(u) * r, self.error(np, u)) for u in np.roots(self.coefficients[::-1])]


# The relative error of a coefficient that expcalc prints: 17 digits of
# a sum of products evaluated in extended precision.
DIGITS = 1e-15
COEFFICIENT = re.compile(r"^(d|dm|n\d+p|n\d+m)(\d+)=", re.M)
SECTION = re.compile(r"^(x[^=\s]*)= \r?$", re.M)


class ExactPolynomial(Polynomial):
    """A Laurent polynomial in u = s/r from its exact coefficients: every one
    known to DIGITS of itself, none taken as 0 but those that are."""

    def __init__(self, np, by_power):
        # Powers low..high; zeros inside only.
        powers = sorted(p for p, c in by_power.items() if c != 0)
        self.low = powers[0] if powers else 0
        self.high = powers[-1] if powers else 0
        self.coefficients = np.array(
            [by_power.get(p, 0.0) for p in range(self.low, self.high + 1)] if powers else [])
        self.noise = 0.0
        self.tolerance = 0.0
        self.bounds = (self.low, self.high)

    def end_error(self, end):
        return DIGITS

    def error(self, np, u):
        rho = abs(u)
        moved = DIGITS * sum(abs(c) * rho ** (self.low + i)
                             for i, c in enumerate(self.coefficients))
        slope = abs(np.polyval(np.polyder(self.coefficients[::-1]), u)) * rho ** self.low
        return moved / (slope * rho) if slope > 0 else math.inf


def printed_values(clc):
    """NAME -> the real part of its value as text, from an expcalc result
    file of notation 0 ("NAME= RE" or "NAME= RE + IMj")."""
    values = {}
    with open(clc, encoding="latin-1") as f:
        for line in f.read().splitlines()[1:]:
            if "= " in line:
                name, rest = line.split("= ", 1)
                values[name.strip()] = rest.split()[0]
    return values


def power_coefficients(np, solved, programs, work, r):
    """The determinant's and the unknown's numerator's coefficients of
    u = s/r, both divided by the largest of the determinant's, from the
    result of symexp --shared --powers and one expcalc run; None for a
    result of a matrix file of entries."""
    if not solved.powers:
        return None
    det, (num,) = power_polynomials(np, solved, programs[2], work, r, [solved.unknown])
    return det, num


def power_polynomials(np, solved, expcalc, work, r, unknowns, script=SCRIPT):
    """The determinant and the numerator of each unknown (x-names) of a
    result in powers of s, as ExactPolynomials in u = s/r divided by the
    largest of the determinant's coefficients, from one expcalc run."""
    with open(solved.out, encoding="latin-1", newline="") as f:
        text = f.read()
    sections = SECTION.findall(text)
    ks = {}
    for unknown in unknowns:
        if unknown not in sections:
            netlist_chain.fail(script, "symexp --powers wrote no section %s" % unknown)
        ks["n%d" % (sections.index(unknown) + 1)] = unknown
    names = [(kind, int(p)) for kind, p in COEFFICIENT.findall(text)
             if kind in ("d", "dm") or kind[:-1] in ks]
    # Each coefficient defined once more at the end, so that setup.cal's
    # lastcount prints just them.
    with open(os.path.join(work, "coefficients.out"), "w", encoding="latin-1",
              newline="") as f:
        f.write(text + "".join("\r\n%s%d=%s%d;" % (kind, p, kind, p) for kind, p in names))
    with open(os.path.join(work, "setup.cal"), "w") as f:
        f.write("[precision]\n16\n[notation]\n0\n[lastcount]\n%d\n[names]\n;\n"
                % max(len(names), 1))
    # Status 3: a coefficient whose printed digits expcalc cannot all
    # certify; its note says which, and the roots rest on it.
    done = netlist_chain.run(script, expcalc, ["coefficients.out"], work, "expcalc",
                             accept=(0, 3))
    if done.returncode == 3:
        print("%s: not every digit of the coefficients is certified:\n" % script +
              done.stderr.decode("utf-8", "replace").rstrip(), file=sys.stderr)
    values = printed_values(os.path.join(work, "coefficients.clc"))
    det = {}
    nums = {k: {} for k in ks}
    for kind, p in names:
        power = -p if kind.endswith("m") else p
        value = decimal.Decimal(values["%s%d" % (kind, p)])
        (det if kind[0] == "d" else nums[kind[:-1]])[power] = value
    with decimal.localcontext() as ctx:
        ctx.prec = 40
        ctx.Emin, ctx.Emax = -999999, 999999
        scale = decimal.Decimal(repr(r))
        det = {p: v * scale ** p for p, v in det.items()}
        nums = {k: {p: v * scale ** p for p, v in num.items()} for k, num in nums.items()}
        largest = max((abs(v) for v in det.values()), default=decimal.Decimal(1)) or 1
        det = {p: float(v / largest) for p, v in det.items()}
        nums = {k: {p: float(v / largest) for p, v in num.items()} for k, num in nums.items()}
    by_unknown = {ks[k]: num for k, num in nums.items()}
    return (ExactPolynomial(np, det),
            [ExactPolynomial(np, by_unknown[u]) for u in unknowns])


def cancel(poles, zeros):
    """Poles and zeros without the pairs that coincide, and those pairs."""
    poles, zeros, cancelled = list(poles), list(zeros), []
    for z in list(zeros):
        for p in poles:
            if abs(p.s - z.s) <= SAME_ROOT * max(abs(p.s), abs(z.s)):
                poles.remove(p)
                zeros.remove(z)
                cancelled.append(p)
                break
    return poles, zeros, cancelled


def root_lines(roots):
    """One line per real root and per conjugate pair, by frequency. A part
    smaller than the root's error is 0."""
    items = []
    for root in roots:
        s, limit = root.s, max(root.error, 1e-9) * abs(root.s)
        re = s.real if abs(s.real) > limit else 0.0
        f = abs(s) / (2 * math.pi)
        note = "  (%s)" % within(root.error) if root.error > EXACT else ""
        if abs(s.imag) <= limit:
            items.append((f, 0, "  real  f = %.6e Hz  s = %.6e rad/s%s" % (f, re, note)))
        elif s.imag > 0:
            q = "%.6f" % (abs(s) / (-2 * re)) if re else "inf"
            items.append((f, 1, "  pair  f = %.6e Hz  Q = %s  s = %.6e +- %.6ej rad/s%s" %
                          (f, q, re, s.imag, note)))
    return [text for _, _, text in sorted(items)]


def within(error):
    """The note of a value known less well than to EXACT: its relative
    error, rounded up to a power of ten."""
    return "" if error <= EXACT else "within %.0e" % 10 ** math.ceil(math.log10(error))


def gain_text(ratio, order, at_dc, error):
    """A gain that goes as ratio * (s/r)^order at DC or at high frequencies,
    known to the relative error given."""
    if error > ROUGH:
        return "not resolved on this circle (a %s --radius shows it)" % (
            "smaller" if at_dc else "larger")
    note = within(error)
    if order == 0:
        return "%.6e (%.3f dB%s)" % (ratio, 20 * math.log10(abs(ratio)),
                                     ", " + note if note else "")
    value = "0" if (order > 0) == at_dc else "infinite"
    trend = "rising" if order > 0 else "falling"
    return "%s, %s by %d dB per decade%s" % (value, trend, 20 * abs(order),
                                             " (%s)" % note if note else "")


def resolved(roots, r):
    """The roots known to ROUGH, and whether one below r and one above r
    is not."""
    lost = [x for x in roots if x.error > ROUGH]
    return ([x for x in roots if x.error <= ROUGH],
            any(abs(x.s) < r for x in lost), any(abs(x.s) >= r for x in lost))


def print_lines(lines):
    for line in lines:
        print(line)


def count_line(what, roots, lost, bound):
    more = " (%d more found, too inexact on this circle)" % lost if lost else ""
    return "%s: %d of at most %d%s" % (what, len(roots), bound, more)


def report(meaning, netlist, m, r, num, det, np, bound):
    if m is None:
        print("%s of %s: from the coefficients of its powers of s, u = s/(2*pi*%.6e Hz)" %
              (meaning, os.path.basename(netlist), r / (2 * math.pi)))
    else:
        print("%s of %s: %d points on |s| = 2*pi*%.6e Hz" %
              (meaning, os.path.basename(netlist), m, r / (2 * math.pi)))
    if num.empty():
        print("the unknown is 0 at every point")
        return [], [], []
    # H = (s/r)^(num.low - det.low) * P(s) / Q(s) with P(0), Q(0) non-zero:
    # roots at s = 0, known as well as the lowest powers are.
    origin = num.low - det.low
    dc_error = num.end_error(0) + det.end_error(0)
    poles = det.roots(np, r) + [Root(0j, dc_error)] * max(0, -origin)
    zeros = num.roots(np, r) + [Root(0j, dc_error)] * max(0, origin)
    lost_poles, lost_zeros = len(poles), len(zeros)
    poles, low_pole, high_pole = resolved(poles, r)
    zeros, low_zero, high_zero = resolved(zeros, r)
    lost_poles -= len(poles)
    lost_zeros -= len(zeros)
    poles, zeros, cancelled = cancel(poles, zeros)

    print("DC gain: " + gain_text(num.coefficients[0] / det.coefficients[0], origin, True,
                                  math.inf if low_pole or low_zero else dc_error))
    print(count_line("poles", poles, lost_poles, bound))
    print_lines(root_lines(poles))
    print(count_line("zeros", zeros, lost_zeros, bound))
    print_lines(root_lines(zeros))
    if cancelled:
        print("cancelled: %d pole%s equal to a zero" %
              (len(cancelled), "s" if len(cancelled) > 1 else ""))
        print_lines(root_lines(cancelled))
    high_error = num.end_error(-1) + det.end_error(-1)
    print("high-frequency gain: " + gain_text(
        num.coefficients[-1] / det.coefficients[-1], num.high - det.high, False,
        math.inf if high_pole or high_zero else high_error))
    return poles, zeros, cancelled


def reactive_counts(legend):
    """(capacitors, inductors): the powers of s run from -inductors to
    +capacitors, since each element enters the determinant once at most."""
    return (len(netlist_chain.element_values(legend, "capacitance")),
            len(netlist_chain.element_values(legend, "inductance")))


def mark_uncertified(values, names, precision):
    """Says on standard error which points of the circle have a value whose
    digits expcalc could not certify: the coefficients rest on them."""
    points = [k + 1 for k, v in enumerate(values)
              if not all(expcalc_sweep.certified(n, v[n], precision) for n in names)]
    if points:
        print("poles.py: the values at %d of the %d points are not certified to their "
              "digits (points %s); the results rest on them" %
              (len(points), len(values), ", ".join(map(str, points))), file=sys.stderr)


def sweep_circle(np, args, programs, work, solved):
    """Sweeps the solved netlist on the circle: the legend, the radius and
    the values of det and the unknown at the points."""
    span = sum(reactive_counts(solved.legend))
    m = args.points or max(8, 1 << (2 * span + 1).bit_length())
    if m < span + 1:
        fail("%d points cannot resolve %d coefficients" % (m, span + 1))
    r = 2 * math.pi * args.radius if args.radius else characteristic_frequency(solved.legend)
    names, rows = netlist_chain.sweep_cells(solved, [complex(s) for s in circle(np, r, m)])
    values = expcalc_sweep.sweep(SCRIPT, programs[2], solved.out, names, rows,
                                 ["det", solved.unknown], 16, work, bounds=True)
    mark_uncertified(values, ["det", solved.unknown], 16)
    try:
        det = [expcalc_sweep.rectangular("det", v["det"]) for v in values]
        x = [expcalc_sweep.rectangular(solved.unknown, v[solved.unknown]) for v in values]
    except expcalc_sweep.Unreadable as e:
        fail("%s; a pole on the circle? --radius moves it" % e)
    return solved.legend, r, np.array(det), np.array(x)


def signed_log(x, unit):
    """A coordinate of the pole-zero plot: 0 at 0, then one step a decade
    of |x| above unit, on either side."""
    return math.copysign(math.log10(1 + abs(x) / unit), x)


def axis_tics(unit, most):
    """gnuplot tics of a signed_log axis: 0 and +-10^k Hz from unit to a
    little above most, with 2 and 5 times 10^k over fewer than 3 decades."""
    tics = ['"0" 0']
    steps = (1, 2, 5) if most < 1000 * unit else (1,)
    for k in range(math.floor(math.log10(unit)), math.ceil(math.log10(most)) + 1):
        for m in steps:
            hz = m * 10.0 ** k
            if unit <= hz <= 1.5 * most:
                tics += ['"%g" %r' % (hz, signed_log(hz, unit)),
                         '"-%g" %r' % (hz, signed_log(-hz, unit))]
    return "(" + ", ".join(tics) + ")"


def pole_zero_plot(path, title, poles, zeros, cancelled, may_install):
    """The s-plane, in Hz (s/2*pi), with each pole as x, each zero as o and
    the cancelled pairs grey; the axes step a decade at a time (0 in the
    middle, +-10^k Hz beside it), so that roots decades apart all show.
    Written under a temporary name and renamed when complete."""
    import bode
    import shutil
    import subprocess
    if not shutil.which("gnuplot") and not (may_install and debian_install.apt_install(
            SCRIPT, "gnuplot", "gnuplot-nox", lambda: shutil.which("gnuplot") is not None)):
        print("poles.py: gnuplot is not available, so no pole-zero plot was written",
              file=sys.stderr)
        return
    roots = [abs(x.s) / (2 * math.pi) for x in poles + zeros + cancelled if x.s != 0]
    unit = min(roots) / 10 if roots else 1.0
    most = max(roots) if roots else 10.0
    data = {}
    for key, items in (("poles", poles), ("zeros", zeros), ("cancelled", cancelled)):
        data[key] = "".join("%r %r\n" % (signed_log(x.s.real / (2 * math.pi), unit),
                                          signed_log(x.s.imag / (2 * math.pi), unit))
                            for x in items) or "nan nan\n"
    edge = signed_log(most, unit) * 1.08 + 0.2
    tics = axis_tics(unit, most)
    blocks = "".join("$%s << EOD\n%sEOD\n" % (key, text) for key, text in data.items())

    def commands(output):
        return blocks + "\n".join([
            "set terminal pngcairo size 800,760 font \",11\"",
            "set output " + bode.quoted(output),
            "set title %s noenhanced" % bode.quoted(title),
            "set size ratio -1",
            "set xrange [%r:%r]" % (-edge, edge), "set yrange [%r:%r]" % (-edge, edge),
            "set xtics %s rotate by -45" % tics, "set ytics %s" % tics,
            "set grid xtics ytics",
            "set xzeroaxis linetype -1", "set yzeroaxis linetype -1",
            "set xlabel 'real part of s/2 pi / Hz (a decade a step)'",
            "set ylabel 'imaginary part of s/2 pi / Hz (a decade a step)'",
            "set key top left box opaque",
            "plot $poles with points pointtype 2 pointsize 2 linewidth 2 "
            "linecolor rgb '#b03020' title 'poles (%d)', "
            "$zeros with points pointtype 6 pointsize 2 linewidth 2 "
            "linecolor rgb '#1f5fa8' title 'zeros (%d)', "
            "$cancelled with points pointtype 1 pointsize 2 linecolor rgb '#909090' "
            "title 'cancelled (%d)'" % (len(poles), len(zeros), len(cancelled)), ""])
    bode.write_png(SCRIPT, path, commands)
    print("poles.py: pole-zero plot in %s" % path, file=sys.stderr)


def main():
    parser = argparse.ArgumentParser(
        description="Poles, zeros, DC and high-frequency gain of an unknown of a "
        "netlist, through cir2mat, symexp and one expcalc --sweep.",
        formatter_class=argparse.RawDescriptionHelpFormatter,
        epilog=__doc__[__doc__.index("The script"):])
    parser.add_argument("netlist", help="SPICE-style netlist (.cir)")
    parser.add_argument("unknown", help="v(NODE) or i(SOURCE)")
    parser.add_argument("--points", type=int,
                        help="points on the circle (default: the power of two at least "
                        "twice the number of coefficients, at least 8)")
    parser.add_argument("--radius", type=float,
                        help="radius of the circle in Hz (default: from the element values)")
    parser.add_argument("--png", help="also plot the poles and zeros in the s-plane to this "
                        "PNG file, with gnuplot")
    parser.add_argument("--title", help="title of the plot, printed as written (default: "
                        "the unknown and the netlist)")
    netlist_chain.add_options(parser, "numpy", "POLES_NO_INSTALL")
    args = parser.parse_args()

    may_install = not (args.no_install or os.environ.get("POLES_NO_INSTALL"))
    np = debian_install.import_numpy(
        SCRIPT, may_install, " (without --no-install and POLES_NO_INSTALL this "
        "script installs it)")
    if args.radius is not None and not args.radius > 0:
        fail("the radius must be above 0 Hz")
    if not netlist_chain.is_netlist(args.netlist):
        fail("%s is a result file; poles.py reads a netlist" % args.netlist)
    programs = [netlist_chain.find_program(SCRIPT, p, getattr(args, p))
                for p in ("cir2mat", "symexp", "expcalc")]
    exact = None
    try:
        with tempfile.TemporaryDirectory(prefix="poles-") as work:
            solved = netlist_chain.solve_netlist(SCRIPT, args.netlist, args.unknown,
                                                 programs[0], programs[1], work, powers=True)
            r = 2 * math.pi * args.radius if args.radius else \
                characteristic_frequency(solved.legend)
            exact = power_coefficients(np, solved, programs, work, r)
            if exact is None:
                legend, r, det_values, x_values = sweep_circle(np, args, programs, work, solved)
    except OSError as e:
        fail("cannot work in a temporary directory: %s" % e)

    if exact is not None:
        det, num = exact
        if det.empty():
            fail("the determinant is 0: the circuit has no single solution")
        found = report(args.unknown, args.netlist, None, r, num, det, np,
                       sum(reactive_counts(solved.legend)))
    else:
        found = circle_report(np, args, legend, r, det_values, x_values)
    if args.png:
        title = args.title or "poles and zeros of %s in %s" % (
            args.unknown, os.path.basename(args.netlist))
        try:
            pole_zero_plot(args.png, title, *found, may_install)
        except OSError as e:
            fail("cannot write %s, which stays as it was: %s" % (args.png, e.strerror))


def circle_report(np, args, legend, r, det_values, x_values):
    """The report of the roots from the values on the circle."""
    capacitors, inductors = reactive_counts(legend)
    # x = numerator / det, so the numerator is x * det.
    det = Polynomial(*laurent(np, det_values, -inductors, capacitors), -inductors)
    num = Polynomial(*laurent(np, x_values * det_values, -inductors, capacitors), -inductors)
    if det.empty():
        fail("the determinant is 0 at every point: the circuit has no single solution")
    return report(args.unknown, args.netlist, len(det_values), r, num, det, np,
                  capacitors + inductors)


if __name__ == "__main__":
    main()
