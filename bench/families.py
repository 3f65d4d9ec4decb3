"""Matrix families of the benchmark and of the regression corpus.

Every generator is deterministic: the same arguments give the same file.
Coefficient names are the row and column, `a<row>_<col>`, so that a name
tells where it stands and never ends in a letter that the evaluator could
take for an exponent. Values are small integers, diagonally dominant where
the family allows, so that the numeric determinant is well conditioned.
"""

import os
import random
from dataclasses import dataclass, field

import numeric


@dataclass
class Case:
    name: str            # file-system friendly, unique within a run
    family: str          # ladder, grid, sparse, blocks, dense, example
    size: int            # the family's size parameter (n, k, blocks, ...)
    n: int = 0           # order of the matrix
    title: str = ""
    entries: list = field(default_factory=list)   # (row, col, token, value)
    ideals: list = field(default_factory=list)    # (row, col) of ideal entries
    rhs: list = field(default_factory=list)       # (row, token, value)
    unknowns: list = field(default_factory=list)  # columns
    det: bool = True
    text: str = ""       # the file as given, for cases read from disk

    def mat_text(self):
        if self.text:
            return self.text
        lines = [self.title]
        lines += [f"a{tok} {r} {c} {v}" for r, c, tok, v in self.entries]
        lines += [f"n{r}_{c} {r} {c} 1" for r, c in self.ideals]
        lines += [f"b{tok} {r} {v}" for r, tok, v in self.rhs]
        if self.det:
            lines.append(".d")
        lines += [f".x{c} {c}" for c in self.unknowns]
        lines.append(".e")
        return "\n".join(lines) + "\n"

    def element_count(self):
        if self.text:
            return sum(1 for line in self.text.splitlines()[1:]
                       if line[:1] in ("a", "A", "n", "N"))
        return len(self.entries) + len(self.ideals)


def _entry(r, c, v):
    return (r, c, f"{r}_{c}", v)


def ladder(n, seed=0):
    """Tridiagonal matrix of order n: the nodal matrix of a ladder network."""
    rng = random.Random(f"ladder{n}/{seed}")
    entries = []
    for i in range(1, n + 1):
        entries.append(_entry(i, i, rng.randint(4, 7)))
        if i < n:
            entries.append(_entry(i, i + 1, -rng.randint(1, 2)))
            entries.append(_entry(i + 1, i, -rng.randint(1, 2)))
    return Case(f"ladder{n}", "ladder", n, n, f"Ladder {n}", entries)


def grid(k, seed=0):
    """Nodal matrix of a k x k grid: node (r, c) couples to its four
    neighbours."""
    rng = random.Random(f"grid{k}/{seed}")
    entries = []
    index = lambda r, c: r * k + c + 1
    for r in range(k):
        for c in range(k):
            i = index(r, c)
            entries.append(_entry(i, i, rng.randint(5, 8)))
            for dr, dc in ((0, 1), (1, 0), (0, -1), (-1, 0)):
                rr, cc = r + dr, c + dc
                if 0 <= rr < k and 0 <= cc < k:
                    entries.append(_entry(i, index(rr, cc), -rng.randint(1, 2)))
    entries.sort(key=lambda e: (e[0], e[1]))
    return Case(f"grid{k}", "grid", k, k * k, f"Grid {k}x{k}", entries)


def sparse(n, seed=0):
    """Random matrix of order n with a full diagonal and about two further
    entries per row, placed at random."""
    rng = random.Random(f"sparse{n}/{seed}")
    cells = {(i, i) for i in range(1, n + 1)}
    while len(cells) < 3 * n and n > 1:
        i, j = rng.randint(1, n), rng.randint(1, n)
        cells.add((i, j))
    entries = []
    for i, j in sorted(cells):
        v = rng.randint(6, 9) if i == j else rng.choice([-2, -1, 1, 2])
        entries.append(_entry(i, j, v))
    return Case(f"sparse{n}s{seed}", "sparse", n, n, f"Sparse {n} seed {seed}",
                entries)


def blocks(count, size, seed=0):
    """Block-diagonal matrix of `count` dense blocks of order `size`."""
    rng = random.Random(f"blocks{count}x{size}/{seed}")
    entries = []
    for b in range(count):
        base = b * size
        for i in range(1, size + 1):
            for j in range(1, size + 1):
                v = size + rng.randint(1, 3) if i == j else rng.choice([-1, 1])
                entries.append(_entry(base + i, base + j, v))
    n = count * size
    return Case(f"blocks{count}x{size}", "blocks", count, n,
                f"Blocks {count} of {size}x{size}", entries)


def dense(n, seed=0):
    """Full matrix of order n."""
    rng = random.Random(f"dense{n}/{seed}")
    entries = []
    for i in range(1, n + 1):
        for j in range(1, n + 1):
            v = n + rng.randint(1, 3) if i == j else rng.choice([-1, 1])
            entries.append(_entry(i, j, v))
    return Case(f"dense{n}", "dense", n, n, f"Dense {n}", entries)


def with_system(case, unknowns, rhs_rows=None, seed=0):
    """The case with right-hand-side entries and requested unknowns added,
    so that numerators are produced too."""
    rng = random.Random(f"{case.name}/system/{seed}")
    rows = rhs_rows or sorted(rng.sample(range(1, case.n + 1), min(2, case.n)))
    case.rhs = [(r, f"{r}", rng.randint(1, 9)) for r in rows]
    case.unknowns = sorted(rng.sample(range(1, case.n + 1), min(unknowns, case.n)))
    return case


def with_ideals(case, count, seed=0):
    """The case with `count` of its coefficients, in distinct rows and
    columns, turned into ideal entries, chosen so that some term contains
    them all: the determinant stays non-zero."""
    rng = random.Random(f"{case.name}/ideals/{seed}")
    for _ in range(100):
        chosen, rows, cols = [], set(), set()
        for r, c, _, _ in rng.sample(case.entries, len(case.entries)):
            if len(chosen) < count and r not in rows and c not in cols:
                chosen.append((r, c))
                rows.add(r)
                cols.add(c)
        rest = [(r, c, v) for r, c, _, v in case.entries if r not in rows and c not in cols]
        # Renumbered so that the rows and columns left form a square matrix.
        rr = {r: k + 1 for k, r in enumerate(sorted({r for r, _, _ in rest}))}
        cc = {c: k + 1 for k, c in enumerate(sorted({c for _, c, _ in rest}))}
        left = case.n - len(chosen)
        if len(rr) == left and len(cc) == left and (left == 0 or numeric.determinant(
                [(rr[r], cc[c], v) for r, c, v in rest]) != 0):
            break
    case.ideals = sorted(chosen)
    drop = set(chosen)
    case.entries = [e for e in case.entries if (e[0], e[1]) not in drop]
    return case


def examples(directory):
    """The matrix files of the examples directory, as they are."""
    cases = []
    for file in sorted(os.listdir(directory)):
        if file.endswith(".mat"):
            with open(os.path.join(directory, file), encoding="latin-1") as f:
                text = f.read()
            stem = file[:-4]
            name = stem if stem.startswith("example") else "example-" + stem
            cases.append(Case(name, "example", 0, 0, text=text))
    return cases


# Settings of the splits at two to five nodes. Each value is the
# (threshold, tolerance) of the five-, four-, three- and two-node split, in
# the order of the file's records.
SETUPS = {
    "off": ((0, 0), (0, 0), (0, 0), (0, 0)),
    "two": ((0, 0), (0, 0), (0, 0), (2, 0.4)),
    "three": ((0, 0), (0, 0), (3, 0.3), (2, 0.4)),
    "all": ((5, 0.3), (4, 0.3), (3, 0.3), (2, 0.4)),
    # The splits at two to five nodes only on tables of more than ten nodes,
    # where their searches pay off.
    "large": ((10, 0.3), (10, 0.3), (10, 0.3), (10, 0.4)),
}

_CAPTIONS = ("Five-node split: threshold, tolerance", "Four-node split",
             "Three-node split", "Two-node split")


def setup_text(records):
    lines = []
    for caption, (threshold, tolerance) in zip(_CAPTIONS, records):
        lines += [caption, f"{threshold} {tolerance}"]
    return "\n".join(lines) + "\n"


def random_setup(seed):
    """Thresholds from -2 to 8 (0 switches a split off) and tolerances from
    0 to 0.5."""
    rng = random.Random(f"setup/{seed}")
    records = []
    for _ in range(4):
        threshold = rng.choice([0, 0, rng.randint(-2, 8)])
        records.append((threshold, rng.choice([0, 0.1, 0.2, 0.25, 0.3, 0.4, 0.5])))
    return tuple(records)
