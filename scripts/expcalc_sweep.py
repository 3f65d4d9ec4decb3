"""One run of `expcalc --sweep` for a whole table of points, and the value
texts that go into its cells.

Shared by bode.py and poles.py. `sweep` writes the points table and a
setup.cal that chooses the printed names into a work directory, runs expcalc
there once, and returns for every point and chosen name the rectangular and
the polar text that expcalc printed.
"""

import cmath
import math
import os
import re
import subprocess
import sys

# A number token of expcalc has at most 20 characters, its j included.
TOKEN_LENGTH = 20


def number_text(x, digits=11):
    """A real number as expcalc reads it back."""
    return "%.*e" % (digits, x)


def token_text(x):
    """A positive number with as many digits as a token of expcalc holds
    together with a trailing j."""
    for digits in range(13, 5, -1):
        text = number_text(x, digits)
        if len(text) < TOKEN_LENGTH:
            return text
    return number_text(x, 5)


def imaginary_text(y):
    """The cell text of the imaginary value j*y."""
    if y == 0:
        return "0"
    return ("-" if y < 0 else "") + token_text(abs(y)) + "j"


def complex_text(z):
    """The cell text of a complex value: real part, then the signed
    imaginary part with its j; a zero part is left out."""
    if z.real == 0:
        return imaginary_text(z.imag)
    real = ("-" if z.real < 0 else "") + token_text(abs(z.real))
    if z.imag == 0:
        return real
    return real + ("-" if z.imag < 0 else "+") + token_text(abs(z.imag)) + "j"


SETUP_CAL = """[precision: digits after the point]
%d
[notation: not used by a sweep]
2
[lastcount: 0 prints the names listed below]
0
[names]
%s;
"""


def sweep(script, expcalc, out_path, names, rows, chosen, precision, work, bounds=False):
    """Rows of (rectangular, polar) texts, one dict per point keyed by the
    chosen names, for the points `rows` (lists of cell texts of `names`).
    With bounds, expcalc prints each value's error bound too, and each
    tuple has it as a third text (see `certified`); a sweep whose values
    are not all certified (status 3) is then read as any other."""
    points = os.path.join(work, "points.txt")
    with open(points, "w") as f:
        f.write("\t".join(names) + "\n")
        for row in rows:
            f.write("\t".join(row) + "\n")
    with open(os.path.join(work, "setup.cal"), "w") as f:
        f.write(SETUP_CAL % (precision, ",".join(chosen)))
    done = subprocess.run([expcalc] + (["--bounds"] if bounds else []) +
                          ["--sweep", points, os.path.abspath(out_path)],
                          cwd=work, stdin=subprocess.DEVNULL,
                          stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    said = done.stderr.decode("utf-8", "replace").strip()
    if done.returncode != 0 and not (bounds and done.returncode == UNCERTIFIED):
        sys.exit("%s: expcalc ended with status %d%s" %
                 (script, done.returncode, ":\n" + said if said else ""))
    lines = done.stdout.decode("latin-1").split("\n")
    header = lines[0].split("\t")
    columns = (" rectangular", " polar") + ((" bound",) if bounds else ())
    want = ["point"] + [n + s for n in chosen for s in columns]
    if header != want:
        sys.exit("%s: expcalc printed no value for %s (is it defined in the file?)%s" %
                 (script, ", ".join(chosen), "\n" + said if said else ""))
    result = []
    width = len(columns)
    for line in lines[1:len(rows) + 1]:
        cells = line.split("\t")
        result.append({n: tuple(cells[1 + width * i:1 + width * (i + 1)])
                       for i, n in enumerate(chosen)})
    if len(result) != len(rows):
        sys.exit("%s: expcalc printed %d of %d points" % (script, len(result), len(rows)))
    return result


# The exit status of expcalc when a value is not certified to its digits.
UNCERTIFIED = 3


def certified(name, texts, precision):
    """True when the bound that a sweep with bounds printed for a value (its
    third text: the bounds of the real and the imaginary part) is within
    half a unit of the last digit printed of each part, as expcalc counts
    it; a value that is not a number is not judged and counts as certified."""
    bounds = [float(b) for b in texts[2].split()]
    try:
        z = rectangular(name, texts)
    except Unreadable:
        return True
    for part, bound in zip((z.real, z.imag), bounds):
        if bound == 0:
            continue
        if part == 0 or math.isinf(bound) or math.isnan(bound):
            return False
        if bound > 0.5 * 10 ** (math.floor(math.log10(abs(part))) - precision):
            return False
    return True


def first_value_line(out_path):
    """(name, text) of the first value line of a result file: a point of a
    sweep that changes nothing."""
    with open(out_path, encoding="latin-1") as f:
        for line in f:
            found = re.match(r"^([ab][^=]*)=(.*);\s*$", line)
            if found:
                return found.group(1), found.group(2)
    sys.exit("%s has no value line" % out_path)


NUMBER = r"(-?\d\.\d+e[-+]\d+)"
POLAR = re.compile(NUMBER + r" \* exp\(j\* " + NUMBER + r"\)")
RECT = re.compile(r"^ " + NUMBER + r"(?: ([-+]) " + NUMBER + r"j)?")


class Unreadable(Exception):
    """A value text that holds no number, such as the nan of a division by
    zero."""


def rectangular(name, texts):
    """The complex value of a value's (rectangular, polar) texts."""
    rect = RECT.match(texts[0])
    if not rect:
        raise Unreadable("cannot read the value of %s: %r" % (name, texts[0]))
    im = float(rect.group(3) or 0)
    return complex(float(rect.group(1)), -im if rect.group(2) == "-" else im)


def polar(name, texts):
    """(magnitude, phase in radians) of a value: from its polar text, or
    for a value on an axis, which has none, from its rectangular one."""
    found = POLAR.search(texts[1])
    if found:
        return float(found.group(1)), float(found.group(2))
    z = rectangular(name, texts)
    return abs(z), cmath.phase(z)
