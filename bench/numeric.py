"""Exact determinants of the benchmark matrices, to check the values that
expcalc computes from symexp's expressions."""

from fractions import Fraction


def parse_mat(text):
    """The coefficients of a matrix file as (row, col, value) with exact
    values, and whether it has ideal entries (which this check leaves out).
    Tokens missing from a line keep the previous line's, as in the reader
    of the matrix file."""
    entries, ideal = [], False
    row = col = 0
    value = Fraction(0)
    for line in text.splitlines()[1:]:
        line = line.rstrip("\r")
        kind = line[:1]
        if line[:2].lower() == ".e":
            break
        if kind.lower() not in ("a", "n"):
            continue
        tokens = line[1:].split() if line[1:2] not in (" ", "\t") else [""] + line[1:].split()
        rest = tokens[1:]
        if len(rest) > 0:
            row = int(rest[0])
        if len(rest) > 1:
            col = int(rest[1])
        if len(rest) > 2:
            value = Fraction(rest[2])
        if kind.lower() == "n":
            ideal = True
        else:
            entries.append((row, col, value))
    return entries, ideal


def parse_system(text):
    """The right-hand-side entries of a matrix file as (row, value) and its
    unknowns as (name, column), name as the result file has it ("x" and
    the name token)."""
    rhs, unknowns = [], []
    for line in text.splitlines()[1:]:
        line = line.rstrip("\r")
        if line[:2].lower() == ".e":
            break
        if line[:2].lower() == ".x":
            tokens = line[2:].split()
            unknowns.append(("x" + tokens[0], int(tokens[1])))
        elif line[:1].lower() == "b" and line[1:2] not in (" ", "\t"):
            tokens = line[1:].split()
            rhs.append((int(tokens[1]), Fraction(tokens[2])))
    return rhs, unknowns


def numerator(entries, rhs, column):
    """Cramer's numerator of the unknown in `column`: the determinant with
    that column replaced by the right-hand side."""
    replaced = [(r, c, v) for r, c, v in entries if c != column]
    replaced += [(r, column, v) for r, v in rhs]
    return determinant(replaced)


def determinant(entries):
    """Exact determinant of the matrix given as (row, col, value) with rows
    and columns from 1 (row or column 0 is the datum and is left out), by
    elimination over sparse rows."""
    n = max([max(r, c) for r, c, _ in entries], default=0)
    rows = [dict() for _ in range(n)]
    for r, c, v in entries:
        if r >= 1 and c >= 1:
            rows[r - 1][c - 1] = rows[r - 1].get(c - 1, 0) + Fraction(v)
    det = Fraction(1)
    live = list(range(n))
    for k in range(n):
        pivot = next((i for i in live if rows[i].get(k, 0) != 0), None)
        if pivot is None:
            return Fraction(0)
        if pivot != live[0]:
            det = -det
            j = live.index(pivot)
            live[0], live[j] = live[j], live[0]
        live.pop(0)
        p = rows[pivot]
        pv = p[k]
        det *= pv
        for i in live:
            f = rows[i].get(k, 0)
            if f == 0:
                continue
            factor = f / pv
            target = rows[i]
            for c, v in p.items():
                nv = target.get(c, 0) - factor * v
                if nv == 0:
                    target.pop(c, None)
                else:
                    target[c] = nv
    return det


def close(a, b, tolerance=1e-9):
    """Relative agreement of two reals, exact zero only with zero."""
    if a == 0 or b == 0:
        return abs(a - b) <= 1e-300
    return abs(a - b) <= tolerance * max(abs(a), abs(b))
