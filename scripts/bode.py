#!/usr/bin/env python3
"""Frequency response of an unknown in a symexp result file.

For every frequency of a logarithmic sweep this script writes a copy of the
.out file in which the given value lines are replaced by complex
admittances, runs expcalc on it with a setup.cal that prints the unknown in
polar form, and collects magnitude and phase. It writes a table (frequency
in Hz, magnitude in dB, phase in degrees) and, with gnuplot, a Bode plot as
PNG. Each goes to a temporary file beside it and takes its name only when
complete, so that a failed write (a full disk) leaves an earlier table or
plot as it was; the script then says why and ends with status 1.

A value is written as NAME=TEXT, where every <EXPRESSION> in TEXT is
replaced by its number at the current frequency. Expressions may use omega
(or w, the angular frequency in rad/s), f (Hz), pi, sqrt, exp, log and
log10. A number with a trailing j is imaginary for expcalc, so a capacitor's
admittance is written

    'aC1=<omega*33e-9>j'        and, off the diagonal,  'aC1m=<-omega*33e-9>j'

and a resistor in parallel with a capacitor as 'aY=<1/1e4>+<omega*1e-9>j'.
Every value line of that name is replaced (an element may stand at several
positions of the matrix under one name).

Example:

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

# Names an expression between < and > may use.
MATH_NAMES = {
    "pi": math.pi,
    "sqrt": math.sqrt,
    "exp": math.exp,
    "log": math.log,
    "log10": math.log10,
}

TEMPLATE = re.compile(r"<([^<>]*)>")


def fail(message):
    sys.exit("bode.py: " + message)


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


def write_table(path, title, rows, phases):
    staged = StagedFile(path)
    try:
        with open(staged.temp, "w") as f:
            f.write("# %s: frequency/Hz  magnitude/dB  phase/degrees\n" % title)
            for (hz, magnitude, _), phase in zip(rows, phases):
                db = 20 * math.log10(magnitude) if magnitude > 0 else -999.0
                f.write("%.9e %.6f %.6f\n" % (hz, db, phase))
        staged.commit()
    finally:
        staged.discard()


def number_text(x):
    """A real number as expcalc reads it back: at most 20 characters."""
    return "%.11e" % x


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
            pieces.append(before + "(" + number_text(x) + j + ")")
            continue
        pieces.append(before + number_text(x))
    pieces.append(text[rest:])
    return "".join(pieces)


def parse_value(argument):
    name, sep, text = argument.partition("=")
    if not sep or not name:
        fail("a value is NAME=TEXT, not %r" % argument)
    return name, text.rstrip(";")


def substitute(out_text, values, omega):
    """The .out text with the value lines of the given names replaced."""
    lines = out_text.split("\n")
    for name, text in values:
        line = name + "=" + fill_template(text, omega) + ";"
        found = False
        for i, old in enumerate(lines):
            if old.startswith(name + "="):
                lines[i] = line + ("\r" if old.endswith("\r") else "")
                found = True
        if not found:
            fail("the result file has no value line %s=...;" % name)
    return "\n".join(lines)


SETUP_CAL = """[precision: digits after the point]
12
[notation: both forms, so that values on an axis show too]
2
[lastcount: 0 prints the names listed below]
0
[names]
%s;
"""

NUMBER = r"(-?\d\.\d+e[-+]\d+)"
POLAR = re.compile(NUMBER + r" \* exp\(j\* " + NUMBER + r"\)")
RECT = re.compile(r"^ " + NUMBER + r"(?: ([-+]) " + NUMBER + r"j)?")


def read_value(clc_text, unknown):
    """(magnitude, phase in radians) of the unknown as expcalc printed it."""
    for line in clc_text.replace("\r", "").split("\n"):
        if not line.startswith(unknown + "="):
            continue
        text = line[len(unknown) + 1:]
        polar = POLAR.search(text)
        if polar:
            return float(polar.group(1)), float(polar.group(2))
        # A value on an axis has no polar form: real, or imaginary only.
        rect = RECT.match(text)
        if rect:
            re_part = float(rect.group(1))
            im_part = float(rect.group(3) or 0)
            if rect.group(2) == "-":
                im_part = -im_part
            return math.hypot(re_part, im_part), math.atan2(im_part, re_part)
        fail("cannot read the value of %s: %r" % (unknown, text))
    fail("expcalc printed no value for %s (is it defined in the file?)" % unknown)


def run_expcalc(expcalc, directory, out_text, unknown):
    with open(os.path.join(directory, "sweep.out"), "w", newline="") as f:
        f.write(out_text)
    with open(os.path.join(directory, "setup.cal"), "w") as f:
        f.write(SETUP_CAL % unknown)
    run = subprocess.run([expcalc], cwd=directory, input=b"sweep.out\n",
                         stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
    console = run.stdout.decode("utf-8", "replace")
    if run.returncode != 0:
        fail("expcalc ended with status %d:%s" % (run.returncode, console))
    with open(os.path.join(directory, "sweep.clc"), encoding="latin-1") as f:
        return read_value(f.read(), unknown)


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


def find_expcalc(given):
    if given:
        return given
    found = shutil.which("expcalc")
    if found:
        return found
    here = os.path.dirname(os.path.realpath(__file__))
    built = os.path.join(here, "..", "build-test", "expcalc", "expcalc")
    if os.path.exists(built):
        return os.path.realpath(built)
    fail("expcalc not found: put it on the PATH or give --expcalc")


def install_gnuplot():
    """Installs gnuplot with apt-get; True when it is there afterwards."""
    if not shutil.which("apt-get"):
        return False
    prefix = [] if os.geteuid() == 0 else ["sudo", "-n"]
    env = dict(os.environ, DEBIAN_FRONTEND="noninteractive")
    print("bode.py: installing gnuplot with apt-get", file=sys.stderr)
    for command in (["apt-get", "install", "-y", "--no-install-recommends", "gnuplot-nox"],
                    ["apt-get", "update"],
                    ["apt-get", "install", "-y", "--no-install-recommends", "gnuplot-nox"]):
        if shutil.which("gnuplot"):
            break
        subprocess.run(prefix + command, env=env, stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL)
    return shutil.which("gnuplot") is not None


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
    if not shutil.which("gnuplot") and not (may_install and install_gnuplot()):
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


def main():
    parser = argparse.ArgumentParser(
        description="Bode plot of an unknown of a symexp result file, through expcalc.",
        epilog="Example: bode.py lowpass.out xout 'aC1=<omega*33e-9>j' --from 10 --to 1e5")
    parser.add_argument("out", help="result file of symexp (.out)")
    parser.add_argument("unknown", help="name of the statement to plot, such as xout")
    parser.add_argument("values", nargs="+", metavar="NAME=TEXT",
                        help="value line to replace, with <EXPRESSION> in omega or f")
    parser.add_argument("--from", dest="low", type=float, default=10.0,
                        help="first frequency in Hz (default 10)")
    parser.add_argument("--to", dest="high", type=float, default=1e5,
                        help="last frequency in Hz (default 100000)")
    parser.add_argument("--points", type=int, default=61,
                        help="number of frequencies (default 61)")
    parser.add_argument("--table", help="table to write (default: NAME-bode.txt "
                        "beside the .out file)")
    parser.add_argument("--png", help="plot to write (default: NAME-bode.png)")
    parser.add_argument("--title", help="title of the plot")
    parser.add_argument("--expcalc", help="the expcalc program (default: from the PATH)")
    parser.add_argument("--no-install", action="store_true",
                        help="do not install gnuplot when it is missing "
                        "(nor when BODE_NO_INSTALL is set)")
    args = parser.parse_args()

    if not (0 < args.low <= args.high) or args.points < 1:
        fail("the sweep needs 0 < --from <= --to and at least one point")
    values = [parse_value(v) for v in args.values]
    stem = os.path.splitext(args.out)[0]
    table = args.table or stem + "-bode.txt"
    png = args.png or stem + "-bode.png"
    title = args.title or "%s in %s" % (args.unknown, os.path.basename(args.out))
    expcalc = os.path.abspath(find_expcalc(args.expcalc))
    with open(args.out, newline="", encoding="latin-1") as f:
        out_text = f.read()

    rows = []
    with tempfile.TemporaryDirectory(prefix="bode-") as work:
        for hz in sweep_frequencies(args.low, args.high, args.points):
            text = substitute(out_text, values, 2 * math.pi * hz)
            magnitude, phase = run_expcalc(expcalc, work, text, args.unknown)
            rows.append((hz, magnitude, math.degrees(phase)))
    phases = unwrap([r[2] for r in rows])

    try:
        write_table(table, title, rows, phases)
    except OSError as e:
        fail("cannot write %s, which stays as it was: %s" % (table, e.strerror))
    print("%s: %d frequencies from %g Hz to %g Hz" % (table, len(rows), args.low, args.high))
    try:
        plot(table, png, title,
             not (args.no_install or os.environ.get("BODE_NO_INSTALL")))
    except OSError as e:
        fail("cannot write %s, which stays as it was: %s" % (png, e.strerror))


if __name__ == "__main__":
    main()
