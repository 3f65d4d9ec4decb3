"""A stand-in for scripts/dominant.py in the tests of formula.py: the same
`approximate` and `Coefficient`, by full expansion of every coefficient of
a small result file of symexp --shared --powers into its terms. Slow, and
plainly right: every term is listed, sorted by magnitude at the value
lines' values, and kept until their sum is within the error."""

import collections
import fractions
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "scripts"))
import powers_file  # noqa: E402

Coefficient = collections.namedtuple("Coefficient", "name exact total kept error terms")


class Terms:
    """A sum of products: {sorted tuple of factor names: whole coefficient}."""

    def __init__(self, terms):
        self.terms = {k: v for k, v in terms.items() if v != 0}

    def __add__(self, other):
        out = dict(self.terms)
        for k, v in other.terms.items():
            out[k] = out.get(k, 0) + v
        return Terms(out)

    def __neg__(self):
        return Terms({k: -v for k, v in self.terms.items()})

    def __sub__(self, other):
        return self + (-other)

    def __mul__(self, other):
        out = {}
        for a, x in self.terms.items():
            for b, y in other.terms.items():
                k = tuple(sorted(a + b))
                out[k] = out.get(k, 0) + x * y
        return Terms(out)


def expanded(path):
    """{statement name: Terms} and {name: value} of the result file."""
    pf = powers_file.read(path)

    def leaf(name):
        if name[0].isdigit() or name[0] == ".":
            return Terms({(): fractions.Fraction(name)})
        return Terms({(name,): 1})
    values = {k: float(v) for k, v in pf.values.items()}
    return pf, pf.evaluate(leaf), values


def approximate(out_file, error, keep=(), limit=10000, symterms="symterms"):
    pf, done, values = expanded(out_file)
    element = {}  # value-line name -> the element's name: the legend's second column
    legend = os.path.splitext(out_file)[0] + ".legend"
    if os.path.exists(legend):
        with open(legend, encoding="latin-1") as f:
            for line in f.read().splitlines()[1:]:
                fields = line.split("\t")
                if len(fields) > 1:
                    element[fields[0]] = fields[1]
    result = {}
    for name, _, _ in pf.statements:
        if not powers_file.COEFFICIENT.match(name):
            continue
        terms = []
        for factors, c in done[name].terms.items():
            v = float(c)
            for f in factors:
                v *= values[f]
            terms.append((v, list(factors) or ["1"]))
        terms.sort(key=lambda t: (-abs(t[0]), t[1]))
        exact = sum(v for v, _ in terms)
        kept, total = [], 0.0
        for v, factors in terms:
            is_kept = any(element.get(f, f) in keep or f in keep for f in factors)
            reached = abs(exact - total) <= error * abs(exact)
            if (reached and not is_kept) or len(kept) >= limit:
                continue
            kept.append((v, factors))
            total += v
        err = abs(exact - total) / abs(exact) if exact else 0.0
        result[name] = Coefficient(name, exact, len(terms), len(kept), err, kept)
    return result
