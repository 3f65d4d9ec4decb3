#!/usr/bin/env python3
"""An unknown of a netlist as a designer writes it, H(s) = N(s)/D(s) in the
element names, and what a designer reads off it.

    formula.py CIRCUIT.cir 'v(NODE)' | 'i(SOURCE)' [--text | --latex | --sympy]
        [--error E [--band F1 F2] [--keep NAME...] [--limit N]]

The script runs cir2mat and symexp --shared --powers on a copy of the
netlist in a temporary directory and reads back the coefficients of every
power of s of the determinant and of the unknown's numerator. Each name of
the result file becomes its element: a conductance 1/R1, an inductance's
1/L1, a capacitance C1, a transconductance or gain its own name (G1, E1), a
source its name (V1), and the unit elements of sources and op-amps 1. Both
polynomials are then multiplied through by the resistances and inductances,
so that no fraction is left inside a coefficient, the factors common to N
and D are cancelled, and the factor common to the coefficients of each is
taken out; D's lowest coefficient is positive at the element values.

Output: a heading, N(s) and D(s), what a designer reads off (below), and on
the last line the unknown's expression alone: as text (the default, with ·
and powers as superscripts), as LaTeX (--latex), or as a SymPy expression
that sympy.sympify reads (--sympy). Element names that SymPy cannot read as
symbols (X1.Rpi, or E, I, S, N, O, Q) have . turned into _ and an _ added.

What designers read off, for the transfer function from the one source
whose name is a factor of the numerator (H = v(out)/V1), else for the
unknown itself: the DC gain N(0)/D(0) (when N(0) or D(0) is 0, the DC gain
0 or unbounded, and the low-frequency asymptote k*s^m, the lowest powers'
ratio, with m the number of zeros at s = 0, or minus that of poles);
every pole and zero that a ratio of consecutive coefficients gives,
p = -d[i-1]/d[i], when it is within 10 % of a root of the exact
polynomial (a pole well separated from the others);
every complex pair from three consecutive coefficients, w0 =
sqrt(d[i]/d[i+2]) and Q = sqrt(d[i]*d[i+2])/d[i+1], when Q is above 1/2,
the ratios beside them are a factor 2 from w0, and both are within 10 % of
an exact pair of roots; and, when the DC gain exceeds 1, the unity-gain
frequency of a dominant pole, |N(0)/d[1]|. Each comes as a formula, its
value, and its error against the exact value (the roots and the crossing
of |H(jw)| = 1 of the exact coefficients at the element values).

Of a circuit whose exact coefficients have too many terms to print,
--error E keeps in each coefficient the fewest terms of largest magnitude
whose sum is within E of its exact value (the dominant terms, from the
module dominant.py and the program symterms); --keep NAME keeps every term
that contains the element NAME, and --limit N keeps at most N terms of a
coefficient (default 10000). The readings then come from those terms, and
their errors from the exact coefficients.

With --band F1 F2 (in Hz) as well, E is also the tolerance of H(s) over
the band: the approximate H(s) is compared with the exact one at 201
points from F1 to F2 (one run of expcalc --sweep), and the coefficients
that spoil it are listed again with fewer dropped terms until the band
error |H~/H - 1| is within E at every point, or it cannot be (every term of
such a coefficient is kept, or --limit holds it back). The coefficients
printed are those the check settles on, and a line "band ..." before the
expression gives the largest magnitude error, phase error and |H~/H - 1|
over the band, and whether they are within E. When they are not, the
approximation is still printed whole, the line says why, the reason goes
to standard error too, and the exit status is 3 (as for a value that
expcalc cannot certify): the output is complete but not what was asked.

Exit status: 0; 3 when the tolerance over the band is not met; 1 (2 for
an option that argparse refuses) with a message on standard error for a
fault of the command line, the netlist or a program of the chain.

numpy and sympy come from the Debian packages python3-numpy and
python3-sympy, installed with apt-get when missing, unless --no-install is
given or FORMULA_NO_INSTALL is set.
"""

import argparse
import math
import os
import re
import sys
import tempfile

import debian_install
import netlist_chain
import powers_file

SCRIPT = "formula.py"
# Exact coefficients with more terms than this (all of them together) are
# not expanded: --error says which ones matter.
MOST_TERMS = 20000
# A pole or zero from a ratio of coefficients is well separated when it is
# within this of a root of the exact polynomial.
SEPARATED = 0.1
# The exit status when the check over the band cannot reach the tolerance:
# the approximation is printed, as expcalc prints values it cannot certify.
NOT_REACHED = 3
# Coefficients of up to this many terms are factored in full.
FACTOR_TERMS = 20
SUPERSCRIPT = str.maketrans("0123456789-", "⁰¹²³⁴⁵⁶⁷⁸⁹⁻")
# Names that sympify reads as something other than a symbol.
TAKEN = {"E", "I", "S", "N", "O", "Q", "s", "pi", "oo", "nan", "zoo"}


def fail(message):
    netlist_chain.fail(SCRIPT, message)


class Count:
    """The number of products of a formula, counted without expanding it."""

    def __init__(self, n):
        self.n = n

    def __add__(self, other):
        return Count(self.n + other.n)

    def __sub__(self, other):
        return Count(self.n + other.n)

    def __mul__(self, other):
        return Count(self.n * other.n)

    def __neg__(self):
        return self


# ---- The elements -----------------------------------------------------------

def symbol_name(sympy, element, used):
    """A name that sympify reads as a symbol of its own."""
    name = re.sub(r"[^A-Za-z0-9_]", "_", element)
    if not re.match(r"[A-Za-z]", name):
        name = "E_" + name
    while name in TAKEN or name in used or not isinstance(sympy.sympify(name), sympy.Symbol):
        name += "_"
    used.add(name)
    return name


class Elements:
    """Every name of the result file as its element: `expr[name]` in the
    element symbols, `values[symbol]` the element's value, `sources` the
    sources' symbols, `through` the resistances and inductances."""

    def __init__(self, sympy, legend, file_values):
        self.expr, self.values, self.sources, self.through = {}, {}, [], []
        used, symbols = set(), {}
        for e in legend:
            if e.kind in ("unknown", "nullor") or e.name in self.expr:
                continue
            if e.kind == "unit":
                self.expr[e.name] = sympy.Rational(e.value)
                continue
            if e.element not in symbols:
                symbols[e.element] = sympy.Symbol(symbol_name(sympy, e.element, used))
            x = symbols[e.element]
            self.values[x] = e.element_value()
            if e.kind in ("conductance", "inductance"):
                self.expr[e.name] = 1 / x
                self.through.append(x)
            else:
                self.expr[e.name] = x
            if e.kind == "source":
                self.sources.append(x)
        self.file_values = file_values

    def leaf(self, sympy):
        def of(name):
            if name in self.expr:
                return self.expr[name]
            if name[0].isdigit() or name[0] == ".":
                return sympy.Rational(name)
            raise ValueError("the name %s is not in the legend" % name)
        return of


# ---- N(s)/D(s) as a designer writes it --------------------------------------

class Form:
    """unknown = (top / bottom) * N(s)/D(s): top and bottom the factors
    taken out, N and D {power: coefficient}, D's lowest coefficient
    positive."""

    def __init__(self, top, bottom, num, den):
        self.top, self.bottom, self.num, self.den = top, bottom, num, den

    def expression(self, sympy, s):
        n = sum((c * s**p for p, c in self.num.items()), sympy.Integer(0))
        d = sum((c * s**p for p, c in self.den.items()), sympy.Integer(0))
        return self.top * n / (self.bottom * d)


def polynomial(sympy, coefficients, s):
    return sum((c * s**p for p, c in coefficients.items()), sympy.Integer(0))


def designer_form(sympy, num, den, s, elements, cancel=True):
    """The form of num/den ({power: coefficient} each): multiplied through
    by every resistance and inductance and by the power of s that the
    lowest power asks for, the common factors out."""
    through = sympy.Mul(*elements.through)
    low = min(list(num) + list(den) + [0])
    n = sympy.expand(polynomial(sympy, num, s) * through * s**(-low))
    d = sympy.expand(polynomial(sympy, den, s) * through * s**(-low))
    if cancel:
        n, d = sympy.fraction(sympy.cancel(n / d))
    n_poly, d_poly = sympy.Poly(n, s), sympy.Poly(d, s)
    n_coeffs = {m[0]: c for m, c in zip(n_poly.monoms(), n_poly.coeffs())}
    d_coeffs = {m[0]: c for m, c in zip(d_poly.monoms(), d_poly.coeffs())}
    top = sympy.gcd_list(list(n_coeffs.values())) if n_coeffs else sympy.Integer(0)
    bottom = sympy.gcd_list(list(d_coeffs.values()))
    if not cancel:
        common = sympy.gcd(top, bottom)
        top, bottom = sympy.cancel(top / common), sympy.cancel(bottom / common)
    n_coeffs = {p: tidy(sympy, sympy.cancel(c / top)) for p, c in n_coeffs.items()} \
        if n_coeffs else {}
    d_coeffs = {p: tidy(sympy, sympy.cancel(c / bottom)) for p, c in d_coeffs.items()}
    # Signs: D's lowest coefficient and N's positive at the element values.
    if value_of(d_coeffs[min(d_coeffs)], elements) < 0:
        bottom = -bottom
        d_coeffs = {p: -c for p, c in d_coeffs.items()}
    if n_coeffs and value_of(n_coeffs[min(n_coeffs)], elements) < 0:
        top = -top
        n_coeffs = {p: -c for p, c in n_coeffs.items()}
    if value_of(bottom, elements) < 0:
        top, bottom = -top, -bottom
    return Form(sympy.factor(top), sympy.factor(bottom), n_coeffs, d_coeffs)


def tidy(sympy, c):
    """A coefficient with its factors out: all of them for a small one,
    the common monomial of a large one (full factoring takes minutes)."""
    if len(sympy.Add.make_args(c)) <= FACTOR_TERMS:
        return sympy.factor(c)
    return sympy.factor_terms(c)


def value_of(expr, elements):
    return complex(expr.xreplace(elements.values)).real


# ---- Writing -----------------------------------------------------------------

class Writer:
    """Text, LaTeX or SymPy notation of the parts of a form."""

    def __init__(self, sympy, notation):
        self.sympy, self.notation = sympy, notation

    def atom(self, expr):
        """An expression that a product may hold as it is written."""
        sympy = self.sympy
        if self.notation == "latex":
            text = sympy.latex(expr)
        else:
            text = sympy.sstr(expr)
            if self.notation == "text":
                text = re.sub(r"\*\*(\d+)", lambda m: m.group(1).translate(SUPERSCRIPT), text)
                text = re.sub(r"\*\*\((-\d+)\)", lambda m: m.group(1).translate(SUPERSCRIPT),
                              text)
                text = text.replace("*", "·")
        return text

    def factor_text(self, expr):
        text = self.atom(expr)
        if isinstance(expr, self.sympy.Add):
            return r"\left(%s\right)" % text if self.notation == "latex" else "(%s)" % text
        return text

    def power(self, p):
        if p == 1:
            return "s"
        if self.notation == "latex":
            return "s^{%d}" % p
        if self.notation == "text":
            return "s" + str(p).translate(SUPERSCRIPT)
        return "s**%d" % p

    def times(self):
        return {"latex": " ", "text": "·", "sympy": "*"}[self.notation]

    def polynomial(self, coefficients):
        """The sum of coefficient * s^p, highest power first."""
        parts = []
        for p in sorted(coefficients, reverse=True):
            c = coefficients[p]
            negative = c.could_extract_minus_sign()
            if negative:
                c = -c
            if p == 0:
                text = self.atom(c)
            elif c == 1:
                text = self.power(p)
            else:
                text = self.factor_text(c) + self.times() + self.power(p)
            parts.append(("-" if negative else "+", text))
        if not parts:
            return "0"
        out = ("-" if parts[0][0] == "-" else "") + parts[0][1]
        for sign, text in parts[1:]:
            out += " %s %s" % (sign, text)
        return out

    def product(self, factor, coefficients):
        """factor * polynomial, as one product, and whether it is a sum."""
        poly = self.polynomial(coefficients)
        if coefficients == {0: 1}:
            return self.atom(factor), isinstance(factor, self.sympy.Add)
        if factor == 1:
            return poly, len(coefficients) > 1
        if factor == -1:
            return "-" + self.paren(poly) if len(coefficients) > 1 else "-" + poly, True
        if len(coefficients) > 1:
            poly = self.paren(poly)
        return self.factor_text(factor) + self.times() + poly, False

    def paren(self, text):
        return r"\left(%s\right)" % text if self.notation == "latex" else "(%s)" % text

    def ratio(self, form):
        top, top_sum = self.product(form.top, form.num) if form.num else ("0", False)
        bottom, bottom_sum = self.product(form.bottom, form.den)
        if bottom == "1":
            return top
        if self.notation == "latex":
            return r"\frac{%s}{%s}" % (top, bottom)
        single = re.fullmatch(r"[A-Za-z0-9_]+", bottom) is not None
        return "%s/%s" % (self.paren(top) if top_sum else top,
                          bottom if single else self.paren(bottom))

    def expr(self, expr):
        """A reading's formula: a single expression."""
        if self.notation == "latex":
            return self.sympy.latex(expr)
        return self.atom(expr)


# ---- What a designer reads off ---------------------------------------------

class Reading:
    def __init__(self, what, formula, value, error):
        self.what, self.formula, self.value, self.error = what, formula, value, error


def numeric_roots(np, coefficients):
    """The roots of {power: value} other than those at s = 0, scaled so that
    the polynomial's range of values stays inside a double."""
    powers = sorted(p for p, c in coefficients.items() if c != 0)
    if len(powers) < 2:
        return []
    low, high = powers[0], powers[-1]
    r = (abs(coefficients[low]) / abs(coefficients[high])) ** (1.0 / (high - low))
    c = [coefficients.get(p, 0.0) * r ** (p - low) for p in range(low, high + 1)]
    largest = max(abs(x) for x in c)
    return [complex(u) * r for u in np.roots([x / largest for x in c[::-1]])]


def nearest_error(estimate, roots):
    if not roots:
        return math.inf
    best = min(roots, key=lambda z: abs(z - estimate))
    return abs(best - estimate) / abs(best)


def unity_gain(np, num, den):
    """The lowest angular frequency where |N(jw)/D(jw)| falls to 1, from
    {power: value}; None when it does not."""
    roots = numeric_roots(np, den) + numeric_roots(np, num)
    sizes = [abs(z) for z in roots if abs(z) > 0] or [1.0]
    w = np.logspace(math.log10(min(sizes)) - 4, math.log10(max(sizes)) + 4, 4000)

    def gain(x):
        s = 1j * x
        return abs(sum(c * s**p for p, c in num.items())) / \
            abs(sum(c * s**p for p, c in den.items()))

    g = np.array([gain(x) for x in w])
    above = g > 1
    for i in range(len(w) - 1):
        if above[i] and not above[i + 1]:
            lo, hi = w[i], w[i + 1]
            for _ in range(100):
                mid = math.sqrt(lo * hi)
                lo, hi = (mid, hi) if gain(mid) > 1 else (lo, mid)
            return math.sqrt(lo * hi)
    return None


def read_off(sympy, np, form, exact_num, exact_den, elements, per):
    """The readings of form (its coefficients exact or approximate) with
    their errors against exact_num/exact_den, {power: value} of the
    unknown's numerator and determinant; per the source divided out."""
    readings = []
    top = form.top / per
    value = lambda x: value_of(x, elements)  # noqa: E731
    n_low, d_low = min(form.num), min(form.den)
    e_low_n = min(p for p, c in exact_num.items() if c != 0)
    e_low_d = min(p for p, c in exact_den.items() if c != 0)
    per_value = value(per) if per != 1 else 1.0
    dc = None
    if n_low == d_low:
        dc = top * form.num[n_low] / (form.bottom * form.den[d_low])
        exact = (exact_num[e_low_n] / exact_den[e_low_d]) / per_value \
            if e_low_n == e_low_d else 0.0
        readings.append(Reading("DC gain", dc, value(dc), relative(value(dc), exact)))
    else:
        # N(0) = 0 or D(0) = 0: H is k·s^m at low frequencies.
        m = n_low - d_low
        k = top * form.num[n_low] / (form.bottom * form.den[d_low])
        exact = (exact_num[e_low_n] / exact_den[e_low_d]) / per_value \
            if e_low_n - e_low_d == m else 0.0
        readings.append(Reading("low-frequency asymptote", (k, m), value(k),
                                relative(value(k), exact)))
    for kind, coefficients, exact in (("pole", form.den, exact_den), ("zero", form.num, exact_num)):
        readings.append(separated_roots(sympy, np, kind, coefficients, exact, value))
    if dc is not None and abs(value(dc)) > 1 and 1 in form.den and d_low == 0:
        wu = top * form.num[n_low] / (form.bottom * form.den[1])
        if value(wu) < 0:
            wu = -wu
        scaled = {p: c / per_value for p, c in exact_num.items()}
        exact = unity_gain(np, scaled, exact_den)
        if exact is not None:
            error = relative(value(wu), exact)
            readings.append(Reading("unity-gain frequency", wu if error <= SEPARATED else None,
                                    value(wu) if error <= SEPARATED else exact, error))
    return readings


def separated_roots(sympy, np, kind, coefficients, exact, value):
    """A Reading "poles" or "zeros" whose value is the list of Readings of
    the well-separated ones, the formula the number of roots: each ratio of
    consecutive coefficients that lies within SEPARATED of a root of the
    exact polynomial of its own, and a factor 2 from the next ratios; then
    each complex pair that three consecutive coefficients give (pairs)."""
    roots = [z for z in numeric_roots(np, exact) if z != 0]
    powers = sorted(coefficients)
    estimates = {}
    for a, b in zip(powers, powers[1:]):
        if b == a + 1:
            formula = -(coefficients[a] / coefficients[b])
            estimates[a] = (formula, value(formula))
    found, free, single = [], list(roots), set()
    for a, (formula, x) in estimates.items():
        near = [abs(estimates[j][1]) for j in (a - 1, a + 1) if j in estimates]
        if x == 0 or any(0.5 < abs(x) / y < 2 for y in near if y):
            continue
        error = nearest_error(x, free)
        if error <= SEPARATED:
            free.remove(min(free, key=lambda z: abs(z - x)))
            found.append(Reading(kind, formula, x, error))
            single.add(a)
    found += pairs(sympy, kind, coefficients, estimates, single, free, value)
    return Reading(kind + "s", len(roots), found, None)


def pairs(sympy, kind, coefficients, estimates, single, free, value):
    """The Readings "pole pair" or "zero pair" of the complex pairs well
    separated from the other roots: for coefficients c[k], c[k+1], c[k+2],
    w0 = sqrt(c[k]/c[k+2]) and Q = sqrt(c[k]*c[k+2])/c[k+1] (its sign that
    of c[k]), when Q is above 1/2, the ratios beside them (c[k-1]/c[k] and
    c[k+2]/c[k+3]) a factor 2 from w0, and an exact pair of roots not yet
    claimed lies within SEPARATED of w0 and of Q. Each Reading's formula
    and value are the pairs (w0, Q), its error that of each. The roots it
    claims leave `free`."""
    found, used = [], set(single)
    for k in sorted(coefficients):
        if k + 1 not in coefficients or k + 2 not in coefficients or {k, k + 1} & used:
            continue
        low, mid, high = coefficients[k], coefficients[k + 1], coefficients[k + 2]
        if not value(low) / value(high) > 0 or value(mid) == 0:
            continue
        w0 = math.sqrt(value(low) / value(high))
        q = math.copysign(math.sqrt(value(low) * value(high)), value(low)) / value(mid)
        near = [abs(estimates[j][1]) for j in (k - 1, k + 2) if j in estimates]
        if abs(q) <= 0.5 or any(0.5 < y / w0 < 2 for y in near):
            continue
        upper = [z for z in free if z.imag > 0]
        if not upper:
            continue
        z = min(upper, key=lambda u: abs(abs(u) - w0))
        if z.real == 0:
            continue  # an undamped pair, which a finite Q does not give
        exact_q = -abs(z) / (2 * z.real)
        errors = (abs(abs(z) - w0) / abs(z), abs(q - exact_q) / abs(exact_q))
        if max(errors) > SEPARATED:
            continue
        free.remove(z)
        free.remove(min(free, key=lambda u: abs(u - z.conjugate())))
        w_formula = square_root(sympy, low / high, w0, value)
        q_formula = square_root(sympy, low * high, abs(q * value(mid)), value) / mid
        if value(low) < 0:
            q_formula = -q_formula
        found.append(Reading(kind + " pair", (w_formula, q_formula), (w0, q), errors))
        used |= {k, k + 1}
    return found


def square_root(sympy, expr, root, value):
    """The square root of a ratio of polynomials, with the squares of its
    factors taken out (sqrt(C1·R1²) = R1·sqrt(C1)) where that keeps its
    value `root` at the element values, else as it is."""
    def part(p):
        out, inside = sympy.Integer(1), sympy.Integer(1)
        for f in sympy.Mul.make_args(sympy.factor(p)):
            base, exponent = f.as_base_exp()
            if exponent.is_Integer and exponent > 0:
                out *= base**(exponent // 2)
                inside *= base**(exponent % 2)
            else:
                inside *= f
        return out * sympy.sqrt(inside)
    top, bottom = sympy.fraction(sympy.cancel(expr))
    taken = part(top) / part(bottom)
    if abs(value(taken) - root) <= 1e-9 * abs(root):
        return taken
    return sympy.sqrt(expr)


def relative(x, exact):
    if exact == 0:
        return 0.0 if x == 0 else math.inf
    return abs(x - exact) / abs(exact)


def error_text(error):
    return "error below 1e-9" if error < 1e-9 else "error %.2g %%" % (100 * error)


def reading_lines(readings, writer):
    lines = []
    for r in readings:
        error = error_text(r.error) if isinstance(r.error, float) else ""
        if r.what in ("poles", "zeros"):
            separated = sum(2 if x.what.endswith(" pair") else 1 for x in r.value)
            lines.append("%s: %d, %d well separated" % (r.what, r.formula, separated)
                         if r.formula else "%s: none" % r.what)
            lines += reading_lines(r.value, writer)
        elif r.what in ("pole pair", "zero pair"):
            lines.append("  %s: w0 = %s = %.6e rad/s, f0 = %.6e Hz (%s)" %
                         (r.what, writer.expr(r.formula[0]), r.value[0],
                          r.value[0] / (2 * math.pi), error_text(r.error[0])))
            lines.append("  %s  Q = %s = %.6f (%s)" % (" " * len(r.what), writer.expr(r.formula[1]),
                                                      r.value[1], error_text(r.error[1])))
        elif r.what in ("pole", "zero"):
            lines.append("  %s: s = %s = %.6e rad/s, f = %.6e Hz (%s)" %
                         (r.what, writer.expr(r.formula), r.value, abs(r.value) / (2 * math.pi),
                          error))
        elif r.what == "low-frequency asymptote":
            k, m = r.formula
            s = writer.sympy.Symbol("s")
            root = ("zero" if m > 0 else "pole") + ("s" if abs(m) > 1 else "")
            at_zero = "%s %s at s = 0" % ("a" if abs(m) == 1 else abs(m), root)
            lines.append("DC gain: %s (%s); low-frequency asymptote %s = %.6e%s%s, %s %d dB per "
                         "decade (%s)" % ("0" if m > 0 else "unbounded", at_zero,
                                          writer.expr(k * s**m), r.value, writer.times(),
                                          writer.power(m), "rising" if m > 0 else "falling",
                                          20 * abs(m), error))
        elif r.what == "DC gain":
            db = " (%.3f dB)" % (20 * math.log10(abs(r.value))) if r.value else ""
            lines.append("DC gain: %s = %.6e%s (%s)" % (writer.expr(r.formula), r.value, db,
                                                       error))
        elif r.formula is None:
            lines.append("%s: f = %.6e Hz, not set by a dominant pole" %
                         (r.what, r.value / (2 * math.pi)))
        else:
            lines.append("%s: w = %s = %.6e rad/s, f = %.6e Hz (%s)" %
                         (r.what, writer.expr(r.formula), r.value, r.value / (2 * math.pi),
                          error))
    return lines


# ---- The whole ---------------------------------------------------------------

class Result:
    """What formula.py prints: the form, its expression, its readings."""

    def __init__(self, form, expression, readings, per, terms, total, error, band=None):
        self.form, self.expression, self.readings = form, expression, readings
        self.per, self.terms, self.total, self.error = per, terms, total, error
        self.band = band


def numeric_coefficients(pf, elements, kind):
    """{power: value} of a coefficient family, in mpmath's range."""
    import mpmath
    mpmath.mp.prec = 80
    by_name = {}
    for e_name, expr in elements.expr.items():
        by_name[e_name] = mpmath.mpf(float(expr.xreplace(elements.values)))
    done = pf.evaluate(lambda name: by_name[name] if name in by_name else mpmath.mpf(name))
    return {p: done[n] for p, n in pf.coefficients(kind).items()}


def term_total(pf, kinds):
    counted = pf.evaluate(lambda name: Count(1))
    return sum(counted[n].n for kind in kinds for n in pf.coefficients(kind).values())


def analyse(sympy, np, pf, legend, unknown, approximate=None, error=0.0, keep=(), band=None):
    """The Result of the unknown (its x-name) of the result file pf, with
    the legend; approximate(out_file, error, keep) the dominant terms, or
    None for the exact coefficients; band(out_file, unknown, error, keep)
    the check of the dominant terms over a band (a dominant.BandCheck),
    whose coefficients are then taken in place of approximate's."""
    dominant = approximate is not None or band is not None
    file_values = pf.values
    elements = Elements(sympy, legend, file_values)
    leaf = elements.leaf(sympy)
    s = sympy.Symbol("s")
    k = pf.numerator_of(unknown)
    kinds = ("d", k)
    total = term_total(pf, kinds)
    if not dominant and total > MOST_TERMS:
        raise ValueError("the coefficients of %s have %d terms, too many to print: "
                         "--error E keeps the dominant ones" % (unknown, total))
    exact_den = {p: float(v) for p, v in numeric_coefficients(pf, elements, "d").items()}
    exact_num = {p: float(v) for p, v in numeric_coefficients(pf, elements, k).items()}
    checked = None
    if not dominant:
        done = pf.evaluate(leaf)
        num = {p: done[n] for p, n in pf.coefficients(k).items()}
        den = {p: done[n] for p, n in pf.coefficients("d").items()}
        terms = total
    else:
        if band is not None:
            checked = band(pf.path, unknown, error, keep)
            coefficients = checked.coefficients
        else:
            coefficients = approximate(pf.path, error, keep)
        kept = {name: len(c.terms) for kind in kinds
                for name in pf.coefficients(kind).values()
                for c in [coefficients[name]]}
        if sum(kept.values()) > MOST_TERMS:
            most = max(kept, key=kept.get)
            raise ValueError("the dominant terms of %s within %g are %d terms (%d of them "
                             "in %s), too many to print: a larger --error, or a --band "
                             "over the frequencies that matter" %
                             (unknown, error, sum(kept.values()), kept[most], most))
        num, den, terms = {}, {}, 0
        for kind, into in ((k, num), ("d", den)):
            for p, name in pf.coefficients(kind).items():
                c = coefficients[name]
                terms += len(c.terms)
                if c.error > error * (1 + 1e-9):
                    print("%s: the %d terms kept of %s are within %.3g of it only" %
                          (SCRIPT, c.kept, name, c.error), file=sys.stderr)
                into[p] = sum((term_expr(sympy, elements, leaf, v, f) for v, f in c.terms),
                              sympy.Integer(0))
    if all(c == 0 for c in den.values()):
        raise ValueError("the determinant is 0: the circuit has no single solution")
    form = designer_form(sympy, {p: c for p, c in num.items() if c != 0},
                         {p: c for p, c in den.items() if c != 0}, s, elements,
                         cancel=not dominant)
    expression = form.expression(sympy, s)
    per = sympy.Integer(1)
    factors = sympy.Mul.make_args(form.top)
    sources = [x for x in elements.sources if x in factors]
    if len(sources) == 1:
        per = sources[0]
    readings = read_off(sympy, np, form, exact_num, exact_den, elements, per) \
        if form.num else []
    return Result(form, expression, readings, per, terms, total, error if dominant else None,
                  checked)


def term_expr(sympy, elements, leaf, value, factors):
    """A term of the dominant-terms listing: its factors' product, with the
    sign and whole factor that its value has beside theirs."""
    product = sympy.Integer(1)
    for f in factors:
        if f != "1":
            product *= leaf(f)
    at = value_of(product, elements)
    return sympy.Integer(round(value / at)) * product if at else sympy.Integer(0)


def print_result(result, writer, meaning, netlist):
    form = result.form
    if result.error is None:
        how = "exact, %d terms" % result.total
    elif result.band is not None:
        how = "the dominant terms checked to %g %% over the band, %d of %d terms" % (
            100 * result.error, result.terms, result.total)
    else:
        how = "the dominant terms within %g %% of each coefficient, %d of %d terms" % (
            100 * result.error, result.terms, result.total)
    print("%s of %s = N(s)/D(s), %s" % (meaning, os.path.basename(netlist), how))
    print("N(s) = %s" % (writer.product(form.top, form.num)[0] if form.num else "0"))
    print("D(s) = %s" % writer.product(form.bottom, form.den)[0])
    if result.per != 1:
        print("readings of %s/%s:" % (meaning, writer.expr(result.per)))
    for line in reading_lines(result.readings, writer):
        print(line)
    if result.band is not None:
        print(band_line(result.band, result.error))
    print(writer.ratio(form))


def band_line(checked, tolerance):
    """What the check over the band settled on: its largest errors, and
    whether they are within the tolerance."""
    f = checked.frequencies
    rounds = "%d round%s of tightening" % (checked.rounds, "" if checked.rounds == 1 else "s")
    line = ("band %g Hz to %g Hz, %d points: magnitude error %.4g %%, phase error %.4g deg, "
            "|H~/H - 1| %.4g %%: " % (f[0], f[-1], len(f), 100 * checked.magnitude_error,
                                      checked.phase_error, 100 * checked.band_error))
    if checked.reached:
        return line + "within %g %% (%s)" % (100 * tolerance, rounds)
    return line + "NOT within %g %% (%s): %s" % (100 * tolerance, rounds, checked.message)


def main():
    parser = argparse.ArgumentParser(
        description="An unknown of a netlist as N(s)/D(s) in the element names, "
        "and its DC gain, poles, zeros and unity-gain frequency.",
        formatter_class=argparse.RawDescriptionHelpFormatter,
        epilog=__doc__[__doc__.index("The script"):])
    parser.add_argument("netlist", help="SPICE-style netlist (.cir)")
    parser.add_argument("unknown", help="v(NODE) or i(SOURCE)")
    notation = parser.add_mutually_exclusive_group()
    for name in ("text", "latex", "sympy"):
        notation.add_argument("--" + name, dest="notation", action="store_const", const=name)
    parser.add_argument("--error", type=float,
                        help="keep the dominant terms of each coefficient within this "
                        "relative error")
    parser.add_argument("--band", type=float, nargs=2, metavar=("F1", "F2"),
                        help="the frequency band in Hz of the check of the dominant terms")
    parser.add_argument("--keep", nargs="+", default=[], metavar="NAME",
                        help="elements whose terms are never dropped")
    parser.add_argument("--limit", type=int, default=10000, metavar="N",
                        help="at most N terms of each coefficient (default 10000)")
    parser.add_argument("--symterms", help="the symterms program (default: from the PATH)")
    netlist_chain.add_options(parser, "numpy and sympy", "FORMULA_NO_INSTALL")
    args = parser.parse_args()

    may_install = not (args.no_install or os.environ.get("FORMULA_NO_INSTALL"))
    hint = " (without --no-install and FORMULA_NO_INSTALL this script installs it)"
    np = debian_install.import_module(SCRIPT, "numpy", may_install, hint)
    sympy = debian_install.import_module(SCRIPT, "sympy", may_install, hint)
    if args.error is not None and not 0 <= args.error < 1:
        fail("the error is a fraction from 0 up to 1, not %g" % args.error)
    if (args.band or args.keep or args.limit != 10000) and args.error is None:
        fail("--band, --keep and --limit go with --error")
    if args.limit < 1:
        fail("the limit is a number of terms, 1 or more, not %d" % args.limit)
    if args.band and not 0 < args.band[0] < args.band[1]:
        fail("the band runs from F1 to F2 above it, both above 0 Hz")
    if not netlist_chain.is_netlist(args.netlist):
        fail("%s is a result file; formula.py reads a netlist" % args.netlist)
    approximate = band = None
    if args.error is not None:
        approximate, band = dominant_terms(args)
    programs = [netlist_chain.find_program(SCRIPT, p, getattr(args, p))
                for p in ("cir2mat", "symexp")]
    try:
        with tempfile.TemporaryDirectory(prefix="formula-") as work:
            solved = netlist_chain.solve_netlist(SCRIPT, args.netlist, args.unknown,
                                                 programs[0], programs[1], work,
                                                 symexp_args=["--shared", "--powers"])
            try:
                pf = powers_file.read(solved.out)
                result = analyse(sympy, np, pf, solved.legend, solved.unknown, approximate,
                                 args.error or 0.0, tuple(args.keep), band)
            except ValueError as e:
                fail(str(e))
    except OSError as e:
        fail("cannot work in a temporary directory: %s" % e)
    print_result(result, Writer(sympy, args.notation or "text"), args.unknown, args.netlist)
    if result.band is not None and not result.band.reached:
        # The approximation is printed whole, but it is not what was asked.
        sys.stdout.flush()
        print("%s: not within %g over the band: %s" % (SCRIPT, args.error, result.band.message),
              file=sys.stderr)
        sys.exit(NOT_REACHED)


def dominant_terms(args):
    """dominant.approximate bound to the symterms program and the band."""
    try:
        import dominant
    except ImportError:
        fail("--error needs the module dominant.py and the program symterms beside this script")
    symterms = netlist_chain.find_program(SCRIPT, "symterms", args.symterms)

    def approximate(out_file, error, keep):
        return run(dominant.approximate, out_file, error, keep=keep, limit=args.limit,
                   symterms=symterms)
    if not args.band:
        return approximate, None
    expcalc = netlist_chain.find_program(SCRIPT, "expcalc", args.expcalc)

    def band(out_file, unknown, error, keep):
        return run(dominant.band_check, out_file, unknown, tuple(args.band), error, keep=keep,
                   limit=args.limit, symterms=symterms, expcalc=expcalc)
    return approximate, band


def run(function, *args, **options):
    """A function of dominant.py, whose faults end this script."""
    import dominant
    try:
        return function(*args, **options)
    except dominant.Error as e:
        fail(str(e))


if __name__ == "__main__":
    main()
