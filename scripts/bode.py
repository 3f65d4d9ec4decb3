#!/usr/bin/env python3
"""Frequency response of an unknown: of a netlist, or of a symexp result file.

    bode.py CIRCUIT.cir 'v(NODE)' | 'i(SOURCE)' [options]
    bode.py FILE.out UNKNOWN NAME=TEXT... [options]

Either way one run of `expcalc --sweep` evaluates the unknown at every
frequency of a logarithmic sweep, and the script writes a table (frequency
in Hz, magnitude in dB, phase in degrees) and, with gnuplot, a Bode plot as
PNG. Each goes to a temporary file beside it and takes its name only when
complete, so that a failed write (a full disk) leaves an earlier table or
plot as it was; the script then says why and ends with status 1.

A netlist (any file not ending in .out) is solved by cir2mat and symexp in
a temporary directory, with the setup.sym beside the netlist or else the
template's; nothing but the table and the plot is written beside it. The
legend of cir2mat gives every element's value and power of s, so each
capacitor and inductor is set at s = j*omega by itself: to value*s^power
(j*omega*C, 1/(j*omega*L)); in the legend of cir2mat --entries, a
capacitance entry to j*omega*C and an inductance entry to 1/(j*omega*L),
C and L with the entry's sign. The
unknown is a node voltage v(NODE) or the current i(SOURCE) of a V, E, H
source, op-amp or nullor; a .print card for it is added to the netlist's
copy, so any node will do.

In a result file, the value lines to set are given as NAME=TEXT, where every
<EXPRESSION> in TEXT is replaced by its number at the current frequency.
Expressions may use omega (or w, the angular frequency in rad/s), f (Hz),
pi, sqrt, exp, log and log10. A number with a trailing j is imaginary for
expcalc, so a capacitor's admittance is written

    'aC1=<omega*33e-9>j'        and, off the diagonal,  'aC1m=<-omega*33e-9>j'

and a resistor in parallel with a capacitor as 'aY=<1/1e4>+<omega*1e-9>j'.
Every value line of that name is set (an element may stand at several
positions of the matrix under one name). TEXT holds numbers, not names.

Examples:

    python3 scripts/bode.py examples/sallen-key/sallenkey.cir 'v(out)'
    python3 scripts/bode.py lowpass.out xout \\
        'aC1=<omega*33e-9>j' 'aC2=<omega*7.5e-9>j' 'aC2m=<-omega*7.5e-9>j' \\
        --from 10 --to 100000 --points 61

The phase is unwrapped: it starts in (-180, 180] at the first frequency and
then moves on continuously, without jumps of 360 degrees.
"""

import argparse
import math
import os
import re
import shutil
import subprocess
import sys
import tempfile

import debian_install
import expcalc_sweep
import netlist_chain

# Names an expression between < and > may use.
MATH_NAMES = {
    "pi": math.pi,
    "sqrt": math.sqrt,
    "exp": math.exp,
    "log": math.log,
    "log10": math.log10,
}

TEMPLATE = re.compile(r"<([^<>]*)>")


SCRIPT = "bode.py"


def fail(message):
    netlist_chain.fail(SCRIPT, message)


def new_file_mode(path):
    """The permissions of the file at path, or those a new file gets."""
    try:
        return os.stat(path).st_mode & 0o7777
    except OSError:
        mask = os.umask(0)
        os.umask(mask)
        return 0o666 & ~mask


class StagedFile:
    """A file written under a temporary name in the directory of its final
    name (of the file it leads to, for a symbolic link) and renamed over it
    only when complete: a failure leaves an earlier file of the name as it
    was, and no half-written one."""

    def __init__(self, path):
        self.target = os.path.realpath(path)
        directory, base = os.path.split(self.target)
        fd, self.temp = tempfile.mkstemp(dir=directory, prefix="." + base + ".")
        os.close(fd)
        os.chmod(self.temp, new_file_mode(self.target))

    def commit(self):
        os.replace(self.temp, self.target)
        self.temp = None

    def discard(self):
        if self.temp:
            try:
                os.unlink(self.temp)
            except OSError:
                pass
            self.temp = None


def write_table(path, title, rows, phases, uncertified=()):
    """The table; a row of `uncertified` (indices) ends in a mark."""
    staged = StagedFile(path)
    try:
        with open(staged.temp, "w") as f:
            f.write("# %s: frequency/Hz  magnitude/dB  phase/degrees\n" % title)
            for k, ((hz, magnitude, _), phase) in enumerate(zip(rows, phases)):
                db = 20 * math.log10(magnitude) if magnitude > 0 else -999.0
                mark = " " + UNCERTIFIED_MARK if k in uncertified else ""
                f.write("%.9e %.6f %.6f%s\n" % (hz, db, phase, mark))
        staged.commit()
    finally:
        staged.discard()


def fill_template(text, omega):
    """TEXT with every <EXPRESSION> replaced by its value at omega."""
    names = dict(MATH_NAMES, omega=omega, w=omega, f=omega / (2 * math.pi))
    pieces = []
    rest = 0
    for match in TEMPLATE.finditer(text):
        before = text[rest:match.start()]
        try:
            x = float(eval(match.group(1), {"__builtins__": {}}, names))
        except Exception as e:  # a user's expression: report any fault
            fail("cannot evaluate <%s>: %s" % (match.group(1), e))
        after = text[match.end():]
        rest = match.end()
        if x == 0:
            # A zero term is written as a plain 0, without its j.
            if after.startswith("j"):
                rest += 1
            pieces.append(before + "0")
            continue
        # A negative value behind a sign turns the sign over, since expcalc
        # takes no second sign after + or -; behind / it goes in brackets.
        if x < 0 and before.endswith(("+", "-")):
            before = before[:-1] + ("-" if before.endswith("+") else "+")
            x = -x
        if x < 0 and before.endswith("/"):
            j = "j" if after.startswith("j") else ""
            rest += len(j)
            pieces.append(before + "(" + expcalc_sweep.number_text(x) + j + ")")
            continue
        pieces.append(before + expcalc_sweep.number_text(x))
    pieces.append(text[rest:])
    return "".join(pieces)


def parse_value(argument):
    name, sep, text = argument.partition("=")
    if not sep or not name:
        fail("a value is NAME=TEXT, not %r" % argument)
    return name, text.rstrip(";")


def value_names(out_path, values):
    """The names to sweep, each once, with the last TEXT given for it; every
    one must name value lines of the result file, which come first."""
    texts = {}
    for name, text in values:
        texts[name] = text
    missing = set(texts)
    with open(out_path, encoding="latin-1") as f:
        for line in f:
            missing.discard(line.split("=", 1)[0])
            if not missing:
                return texts
    fail("the result file has no value line %s=...;" % next(n for n in texts if n in missing))


def result_file_cells(out_path, values, frequencies):
    """Names and rows of the sweep of a result file's NAME=TEXT values."""
    texts = value_names(out_path, values)
    return list(texts), [[fill_template(texts[name], 2 * math.pi * hz) for name in texts]
                         for hz in frequencies]


def sweep_frequencies(low, high, points):
    if points == 1:
        return [low]
    ratio = math.log(high / low)
    return [low * math.exp(ratio * i / (points - 1)) for i in range(points)]


def unwrap(phases):
    """Degrees without jumps of 360 between neighbours."""
    result = []
    for p in phases:
        if result:
            while p - result[-1] > 180:
                p -= 360
            while p - result[-1] < -180:
                p += 360
        result.append(p)
    return result


GNUPLOT = """set terminal pngcairo size 900,700 font ",11"
set output '{png}'
set multiplot layout 2,1 title '{title}'
set logscale x
set grid xtics mxtics ytics
set format x "10^{{%L}}"
set lmargin 12
set ylabel 'magnitude / dB'
unset key
plot '{table}' using 1:2 with lines linewidth 2 linecolor rgb '#1f5fa8'
set xlabel 'frequency / Hz'
set ylabel 'phase / degrees'
plot '{table}' using 1:3 with lines linewidth 2 linecolor rgb '#b03020'
unset multiplot
"""


# The last chunk of every PNG file: a picture that ends without it was cut off.
PNG_END = b"\x00\x00\x00\x00IEND\xaeB`\x82"


def plot(table, png, title, may_install):
    if not shutil.which("gnuplot") and not (may_install and debian_install.apt_install(
            SCRIPT, "gnuplot", "gnuplot-nox", lambda: shutil.which("gnuplot") is not None)):
        print("bode.py: gnuplot is not available, so no PNG was written "
              "(the table is in %s)" % table, file=sys.stderr)
        return
    staged = StagedFile(png)
    try:
        script = GNUPLOT.format(png=staged.temp.replace("'", "''"),
                                table=table.replace("'", "''"),
                                title=title.replace("'", "''"))
        run = subprocess.run(["gnuplot"], input=script.encode(),
                             stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
        with open(staged.temp, "rb") as f:
            f.seek(0, os.SEEK_END)
            complete = f.tell() >= len(PNG_END)
            if complete:
                f.seek(-len(PNG_END), os.SEEK_END)
                complete = f.read() == PNG_END
        if run.returncode != 0 or not complete:
            said = run.stdout.decode("utf-8", "replace").rstrip()
            fail("gnuplot could not write %s, which stays as it was%s" %
                 (png, ":\n" + said if said else ""))
        staged.commit()
    finally:
        staged.discard()
    print("bode.py: plot in %s" % png, file=sys.stderr)


# Ends a row of the table whose digits expcalc could not certify.
UNCERTIFIED_MARK = "uncertified"


def uncertified_points(name, values, precision):
    """The indices of the points whose value's digits expcalc does not
    vouch for, by the bounds of a sweep with bounds."""
    return {k for k, v in enumerate(values)
            if not expcalc_sweep.certified(name, v[name], precision)}


def response(args, frequencies, work):
    """(magnitude, phase in radians) at each frequency, from one sweep, and
    the indices of the points whose digits are not certified."""
    expcalc = netlist_chain.find_program(SCRIPT, "expcalc", args.expcalc)
    if netlist_chain.is_netlist(args.file):
        solved = netlist_chain.solve_netlist(
            SCRIPT, args.file, args.unknown,
            netlist_chain.find_program(SCRIPT, "cir2mat", args.cir2mat),
            netlist_chain.find_program(SCRIPT, "symexp", args.symexp), work)
        out, unknown = solved.out, solved.unknown
        names, rows = netlist_chain.sweep_cells(
            solved, [complex(0, 2 * math.pi * hz) for hz in frequencies])
    else:
        out, unknown = args.file, args.unknown
        names, rows = result_file_cells(out, [parse_value(v) for v in args.values], frequencies)
    values = expcalc_sweep.sweep(SCRIPT, expcalc, out, names, rows, [unknown], 12, work,
                                 bounds=True)
    try:
        return ([expcalc_sweep.polar(unknown, v[unknown]) for v in values],
                uncertified_points(unknown, values, 12))
    except expcalc_sweep.Unreadable as e:
        fail(str(e))


def main():
    parser = argparse.ArgumentParser(
        description="Bode plot of an unknown of a netlist, or of a symexp result file, "
        "through one expcalc --sweep.",
        epilog="Examples: bode.py sallenkey.cir 'v(out)' --from 10 --to 1e5;  "
        "bode.py lowpass.out xout 'aC1=<omega*33e-9>j' --from 10 --to 1e5")
    parser.add_argument("file", metavar="CIRCUIT.cir | FILE.out",
                        help="a netlist, or a result file of symexp (.out)")
    parser.add_argument("unknown", help="of a netlist v(NODE) or i(SOURCE); of a result "
                        "file the name of the statement to plot, such as xout")
    parser.add_argument("values", nargs="*", metavar="NAME=TEXT",
                        help="of a result file: value line to set, with <EXPRESSION> in "
                        "omega or f")
    parser.add_argument("--from", dest="low", type=float, default=10.0,
                        help="first frequency in Hz (default 10)")
    parser.add_argument("--to", dest="high", type=float, default=1e5,
                        help="last frequency in Hz (default 100000)")
    parser.add_argument("--points", type=int, default=61,
                        help="number of frequencies (default 61)")
    parser.add_argument("--table", help="table to write (default: NAME-bode.txt "
                        "beside the netlist or the .out file)")
    parser.add_argument("--png", help="plot to write (default: NAME-bode.png)")
    parser.add_argument("--title", help="title of the plot")
    netlist_chain.add_options(parser, "gnuplot", "BODE_NO_INSTALL")
    args = parser.parse_args()

    if not (0 < args.low <= args.high) or args.points < 1:
        fail("the sweep needs 0 < --from <= --to and at least one point")
    if netlist_chain.is_netlist(args.file) and args.values:
        fail("NAME=TEXT values set value lines of a result file (.out); the "
             "capacitances and inductances of a netlist are set from its legend")
    if not netlist_chain.is_netlist(args.file) and not args.values:
        fail("a result file needs the value lines to set, as NAME=TEXT")
    stem = os.path.splitext(args.file)[0]
    table = args.table or stem + "-bode.txt"
    png = args.png or stem + "-bode.png"
    title = args.title or "%s in %s" % (args.unknown, os.path.basename(args.file))

    frequencies = sweep_frequencies(args.low, args.high, args.points)
    try:
        with tempfile.TemporaryDirectory(prefix="bode-") as work:
            values, uncertified = response(args, frequencies, work)
    except OSError as e:
        fail("cannot work in a temporary directory: %s" % e)
    rows = [(hz, magnitude, math.degrees(phase))
            for hz, (magnitude, phase) in zip(frequencies, values)]
    phases = unwrap([r[2] for r in rows])

    try:
        write_table(table, title, rows, phases, uncertified)
    except OSError as e:
        fail("cannot write %s, which stays as it was: %s" % (table, e.strerror))
    print("%s: %d frequencies from %g Hz to %g Hz" % (table, len(rows), args.low, args.high))
    if uncertified:
        print("bode.py: %d of the %d points are not certified to their digits (marked %s "
              "in the table)" % (len(uncertified), len(rows), UNCERTIFIED_MARK), file=sys.stderr)
    try:
        plot(table, png, title,
             not (args.no_install or os.environ.get("BODE_NO_INSTALL")))
    except OSError as e:
        fail("cannot write %s, which stays as it was: %s" % (png, e.strerror))


if __name__ == "__main__":
    main()
