#!/usr/bin/env python3
"""Frequency response of unknowns: of a netlist, or of a symexp result file.

    bode.py CIRCUIT.cir 'v(NODE)' | 'i(SOURCE)'... [options]
    bode.py FILE.out UNKNOWN... NAME=TEXT... [options]

Either way one run of `expcalc --sweep` evaluates the unknowns at every
frequency of a logarithmic sweep, and the script writes a table (frequency
in Hz, then magnitude in dB and phase in degrees of each unknown) and, with
gnuplot, a Bode plot as PNG, a line per unknown. The plot marks, and the
script says on standard error, the frequency 3 dB below the gain at the
first frequency, the unity-gain crossover (a fall through 0 dB after a gain
of 3 dB at least) and the phase margin there; an unknown that is 0 at every
frequency is said so instead of drawn. Titles and names are printed as
written. Each goes to a temporary file beside it and takes its name only when
complete, so that a failed write (a full disk) leaves an earlier table or
plot as it was; the script then says why and ends with status 1.

A netlist (any file not ending in .out) is solved by cir2mat and symexp in
a temporary directory, with the setup.sym beside the netlist or else the
template's; nothing but the table and the plot is written beside it. When
cir2mat writes elements (its default), symexp runs as --shared --powers:
the result holds the coefficients of every power of s, and the sweep sets
the value line s alone to j*omega. Without --from and --to the range then
runs from a decade below the lowest pole or zero (other than s = 0) to a
decade above the highest, at most 9 decades but always to a decade above
the unity-gain crossover, with 20 points a decade (numpy finds the roots).
From the legend of cir2mat --entries, a capacitance entry is set to
j*omega*C and an inductance entry to 1/(j*omega*L), C and L with the
entry's sign, and the range is 10 Hz to 100 kHz. An unknown is a node
voltage v(NODE) or the current i(SOURCE) of a V, E, H source, op-amp or
nullor; a .print card for it is added to the netlist's copy, so any node
will do.

In a result file, the unknowns are statement names (no =), and the value
lines to set are given as NAME=TEXT, where every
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


def write_table(path, title, frequencies, curves, uncertified=()):
    """The table: per frequency the magnitude and the unwrapped phase of
    each curve (unknown) given as (name, magnitudes, phases in degrees);
    a row of `uncertified` (indices) ends in a mark. With one curve the
    heading names the columns alone, with several each by its unknown."""
    staged = StagedFile(path)
    try:
        with open(staged.temp, "w") as f:
            if len(curves) == 1:
                f.write("# %s: frequency/Hz  magnitude/dB  phase/degrees\n" % title)
            else:
                f.write("# %s: frequency/Hz%s\n" % (title, "".join(
                    "  %s magnitude/dB  %s phase/degrees" % (name, name)
                    for name, _, _ in curves)))
            for k, hz in enumerate(frequencies):
                cells = "".join(" %.6f %.6f" % (decibels(magnitudes[k]), phases[k])
                                for _, magnitudes, phases in curves)
                mark = " " + UNCERTIFIED_MARK if k in uncertified else ""
                f.write("%.9e%s%s\n" % (hz, cells, mark))
        staged.commit()
    finally:
        staged.discard()


def decibels(magnitude):
    """20 log10 of the magnitude; -999 for 0."""
    return 20 * math.log10(magnitude) if magnitude > 0 else -999.0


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


# Line colours of the curves, one per unknown, in turn.
COLOURS = ("#1f5fa8", "#b03020", "#2a8a3a", "#8a3fa0", "#c07800", "#207a8a")


def quoted(text):
    """A text as a gnuplot string in single quotes."""
    return "'" + text.replace("'", "''") + "'"


# The gain, in dB, that a curve must reach before its fall through 0 dB
# counts as a unity-gain crossover.
GAIN_ABOVE_UNITY = 3.0


class Markers:
    """What a designer reads off a magnitude and phase curve: the frequency
    where the magnitude has fallen 3 dB below its value at the first
    frequency, the first unity-gain (0 dB) crossover from above after a gain
    of GAIN_ABOVE_UNITY dB at least (not the ripple of a unity-gain
    filter about 0 dB), and the phase margin there: 180 degrees less the
    phase lost from the first frequency's phase rounded to a multiple of
    180 (the phase at DC when the sweep starts low enough). Each is None when the sweep does not show it. Crossings are
    interpolated linearly in log f."""

    def __init__(self, frequencies, magnitudes, phases):
        db = [decibels(m) for m in magnitudes]
        self.minus3 = self.unity = self.margin = None
        if not magnitudes[0] > 0:
            return
        self.minus3 = falling_crossing(frequencies, db, db[0] - 3)
        self.unity = falling_crossing(frequencies, db, 0.0)
        if self.unity is not None and max(
                d for hz, d in zip(frequencies, db) if hz <= self.unity) < GAIN_ABOVE_UNITY:
            self.unity = None
        if self.unity is not None:
            start = 180 * round(phases[0] / 180)
            self.margin = 180 - (start - interpolated(frequencies, phases, self.unity))

    def text(self):
        parts = []
        if self.minus3 is not None:
            parts.append("-3 dB at %s" % hertz(self.minus3))
        if self.unity is not None:
            parts.append("0 dB at %s, phase margin %.1f deg" % (hertz(self.unity), self.margin))
        return "; ".join(parts)


def falling_crossing(frequencies, values, level):
    """The first frequency where values fall from above level to level or
    below, or None."""
    for k in range(1, len(values)):
        if values[k - 1] > level >= values[k]:
            x0, x1 = math.log(frequencies[k - 1]), math.log(frequencies[k])
            t = (values[k - 1] - level) / (values[k - 1] - values[k])
            return math.exp(x0 + t * (x1 - x0))
    return None


def interpolated(frequencies, values, hz):
    """The value at hz, linear in log f between the two points about it."""
    for k in range(1, len(values)):
        if frequencies[k] >= hz:
            x0, x1 = math.log(frequencies[k - 1]), math.log(frequencies[k])
            t = (math.log(hz) - x0) / (x1 - x0) if x1 > x0 else 0.0
            return values[k - 1] + t * (values[k] - values[k - 1])
    return values[-1]


def hertz(hz):
    """A frequency with its prefix: 1.01 kHz."""
    for factor, prefix in ((1e9, "G"), (1e6, "M"), (1e3, "k"), (1, ""), (1e-3, "m")):
        if hz >= factor:
            return "%.3g %sHz" % (hz / factor, prefix)
    return "%.3g Hz" % hz


def gnuplot_script(png, table, title, frequencies, curves):
    """The commands of the plot: magnitude above, phase below, one line per
    curve (name, magnitudes, phases) that is not 0 everywhere, a note for
    each that is, and dashed markers at the -3 dB points and the unity-gain
    crossovers, with the phase margins. Every text as written
    (noenhanced): a name's _ stays an underscore."""
    several = len(curves) > 1
    lines = ["set terminal pngcairo size 900,700 font \",11\"",
             "set output " + quoted(png),
             "set multiplot layout 2,1 title %s noenhanced" % quoted(title),
             "set logscale x",
             "set xrange [%r:%r]" % (frequencies[0], frequencies[-1] * (1 + 1e-12)),
             "set grid xtics mxtics ytics",
             "set format x \"10^{%L}\"",
             "set lmargin 12"]
    lines.append("set key top right noenhanced" if several else "unset key")
    magnitude, phase, labels, zero = [], [], [], []
    for i, (name, magnitudes, phases) in enumerate(curves):
        colour = COLOURS[i % len(COLOURS)]
        column = 2 + 2 * i
        if not any(m > 0 for m in magnitudes):
            zero.append(name)
            continue
        style = "with lines linewidth 2 linecolor rgb '%s'" % colour
        name_title = (" title " + quoted(name)) if several else ""
        magnitude.append("%s using 1:%d %s%s" % (quoted(table), column, style, name_title))
        phase.append("%s using 1:%d %s%s" % (quoted(table), column + 1, style, name_title))
        markers = Markers(frequencies, magnitudes, phases)
        prefix = name + ": " if several else ""
        for hz, text in ((markers.minus3, "-3 dB"), (markers.unity, "0 dB")):
            if hz is not None:
                labels.append((hz, colour, "%s%s %s" % (prefix, text, hertz(hz)),
                               markers.margin if text == "0 dB" else None))
    def marker_lines(with_margin):
        out = []
        for k, (hz, colour, text, margin) in enumerate(labels):
            out.append("set arrow %d from %r, graph 0 to %r, graph 1 nohead dashtype 2 "
                       "linecolor rgb '%s'" % (k + 1, hz, hz, colour))
            if with_margin and margin is None:
                continue
            label = ("%sphase margin %.1f deg" % (text.split("0 dB")[0], margin)
                     if with_margin else text)
            # Right of the marker, or left of it in the right quarter.
            right = math.log(hz / frequencies[0]) > 0.75 * math.log(
                frequencies[-1] / frequencies[0]) if frequencies[-1] > frequencies[0] else False
            out.append("set label %d %s at %r, graph %.2f %s "
                       "textcolor rgb '%s' noenhanced" %
                       (k + 1, quoted(label), hz, 0.92 - 0.08 * k,
                        "right offset -0.5,0" if right else "left offset 0.5,0", colour))
        return out
    notes = ["set label %d %s at graph 0.5, graph %.2f center noenhanced" %
             (100 + k, quoted("%s is 0 at every frequency" % name), 0.5 - 0.1 * k)
             for k, name in enumerate(zero)]
    for what, plots, with_margin in (("magnitude / dB", magnitude, False),
                                     ("phase / degrees", phase, True)):
        lines.append("unset label")
        lines.append("unset arrow")
        lines += marker_lines(with_margin) + notes
        if with_margin:
            lines.append("set xlabel 'frequency / Hz'")
        lines.append("set ylabel %s" % quoted(what))
        if not plots:
            lines.append("set yrange [-1:1]")
            plots = ["0 with lines linetype nodraw notitle"]
        lines.append("plot " + ", ".join(plots))
    lines.append("unset multiplot")
    return "\n".join(lines) + "\n"


# The last chunk of every PNG file: a picture that ends without it was cut off.
PNG_END = b"\x00\x00\x00\x00IEND\xaeB`\x82"


def have_gnuplot(script, may_install):
    """Whether gnuplot is on the PATH, installed from Debian's gnuplot-nox
    when it is missing and the script may install it."""
    return shutil.which("gnuplot") is not None or (may_install and debian_install.apt_install(
        script, "gnuplot", "gnuplot-nox", lambda: shutil.which("gnuplot") is not None))


def png_complete(path):
    """Whether the file at path is there and ends as every PNG file does."""
    try:
        with open(path, "rb") as f:
            f.seek(0, os.SEEK_END)
            if f.tell() < len(PNG_END):
                return False
            f.seek(-len(PNG_END), os.SEEK_END)
            return f.read() == PNG_END
    except OSError:
        return False


def write_png(script, png, commands):
    """Runs gnuplot on commands(output), the gnuplot commands that draw
    into the file `output`: a temporary name beside png, renamed to png
    when gnuplot ended well and the picture is complete. Otherwise the
    script (its name) fails with what gnuplot said, and an earlier png
    stays as it was."""
    staged = StagedFile(png)
    try:
        run = subprocess.run(["gnuplot"], input=commands(staged.temp).encode(),
                             stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
        if run.returncode != 0 or not png_complete(staged.temp):
            said = run.stdout.decode("utf-8", "replace").rstrip()
            netlist_chain.fail(script, "gnuplot could not write %s, which stays as it was%s" %
                               (png, ":\n" + said if said else ""))
        staged.commit()
    finally:
        staged.discard()


def plot(table, png, title, frequencies, curves, may_install):
    if not have_gnuplot(SCRIPT, may_install):
        print("bode.py: gnuplot is not available, so no PNG was written "
              "(the table is in %s)" % table, file=sys.stderr)
        return
    write_png(SCRIPT, png, lambda output: gnuplot_script(output, table, title, frequencies,
                                                         curves))
    print("bode.py: plot in %s" % png, file=sys.stderr)


# Ends a row of the table whose digits expcalc could not certify.
UNCERTIFIED_MARK = "uncertified"


def uncertified_points(name, values, precision):
    """The indices of the points whose value's digits expcalc does not
    vouch for, by the bounds of a sweep with bounds."""
    return {k for k, v in enumerate(values)
            if not expcalc_sweep.certified(name, v[name], precision)}


def solve(args, unknowns, work):
    """The result file, the names of the unknowns in it and, of a netlist,
    the solved netlist (in powers of s when cir2mat wrote elements)."""
    if not netlist_chain.is_netlist(args.file):
        return args.file, unknowns, None
    solved = netlist_chain.solve_netlist(
        SCRIPT, args.file, unknowns,
        netlist_chain.find_program(SCRIPT, "cir2mat", args.cir2mat),
        netlist_chain.find_program(SCRIPT, "symexp", args.symexp), work,
        powers=not args.no_powers)
    return solved.out, solved.unknowns, solved


def response(args, out, names_in_file, solved, frequencies, work):
    """Per unknown (magnitude, phase in radians) at each frequency, from one
    sweep, and the indices of the points where the digits of a value are
    not certified."""
    expcalc = netlist_chain.find_program(SCRIPT, "expcalc", args.expcalc)
    if solved is not None:
        names, rows = netlist_chain.sweep_cells(
            solved, [complex(0, 2 * math.pi * hz) for hz in frequencies])
    else:
        names, rows = result_file_cells(out, [parse_value(v) for v in args.values], frequencies)
    chosen = list(dict.fromkeys(names_in_file))
    values = expcalc_sweep.sweep(SCRIPT, expcalc, out, names, rows, chosen, 12, work,
                                 bounds=True)
    uncertified = set()
    for name in chosen:
        uncertified |= uncertified_points(name, values, 12)
    try:
        return ([[expcalc_sweep.polar(n, v[n]) for v in values] for n in names_in_file],
                uncertified)
    except expcalc_sweep.Unreadable as e:
        fail(str(e))


# Points a decade of a range chosen from the poles and zeros.
POINTS_A_DECADE = 20
# The widest range chosen, in decades, unless the crossover lies further.
MOST_DECADES = 9
# Decades above the highest root where a unity-gain crossover is looked for.
CROSSOVER_SEARCH = 6


def chosen_range(args, solved, work):
    """(from, to) in Hz from the poles and zeros of a result in powers of
    s: from the decade below the lowest pole or zero other than s = 0 to the
    decade above the highest or above the first unity-gain crossover, at
    most MOST_DECADES wide but always to the crossover; None without a
    result in powers of s or without such a root."""
    if solved is None or not solved.powers:
        return None
    import poles
    np = debian_install.import_numpy(
        SCRIPT, not (args.no_install or os.environ.get("BODE_NO_INSTALL")),
        " (without --no-install and BODE_NO_INSTALL this script installs it), "
        "or give --from and --to")
    expcalc = netlist_chain.find_program(SCRIPT, "expcalc", args.expcalc)
    r = poles.characteristic_frequency(solved.legend)
    det, nums = poles.power_polynomials(np, solved, expcalc, work, r, solved.unknowns, SCRIPT)
    roots = [abs(x.s) for p in [det] + nums if not p.empty() for x in p.roots(np, r)]
    roots = [w / (2 * math.pi) for w in roots if w > 0 and math.isfinite(w)]
    if not roots:
        return None
    low = 10.0 ** math.floor(math.log10(min(roots)) - 1)
    high = 10.0 ** math.ceil(math.log10(max(roots)) + 1)
    widest = low * 10.0 ** MOST_DECADES
    crossover = None
    if not det.empty():
        # The crossover may lie decades above the highest root: an
        # integrator's gain falls through 0 dB far above its pole.
        top = high * 10.0 ** CROSSOVER_SEARCH
        grid = np.logspace(math.log10(low), math.log10(top), 40 * int(round(
            math.log10(top / low))) + 1)
        for num in nums:
            if num.empty():
                continue
            u = 2j * np.pi * grid / r
            with np.errstate(all="ignore"):
                h = np.abs(u ** (num.low - det.low) * np.polyval(num.coefficients[::-1], u) /
                           np.polyval(det.coefficients[::-1], u))
            falling = np.nonzero((h[:-1] > 1) & (h[1:] <= 1))[0]
            if len(falling):
                hz = float(grid[falling[0] + 1])
                crossover = max(crossover or hz, hz)
    high = min(high, widest)
    if crossover is not None:
        high = max(high, 10.0 ** math.ceil(math.log10(crossover) + 1))
    return low, high


def main():
    parser = argparse.ArgumentParser(
        description="Bode plot of unknowns of a netlist, or of a symexp result file, "
        "through one expcalc --sweep.",
        epilog="Examples: bode.py sallenkey.cir 'v(out)';  "
        "bode.py sallenkey.cir 'v(out)' 'v(2)' --from 10 --to 1e5;  "
        "bode.py lowpass.out xout 'aC1=<omega*33e-9>j' --from 10 --to 1e5")
    parser.add_argument("file", metavar="CIRCUIT.cir | FILE.out",
                        help="a netlist, or a result file of symexp (.out)")
    parser.add_argument("unknown", help="of a netlist v(NODE) or i(SOURCE); of a result "
                        "file the name of the statement to plot, such as xout")
    parser.add_argument("values", nargs="*", metavar="UNKNOWN | NAME=TEXT",
                        help="more unknowns to plot in the same picture; of a result file "
                        "the value lines to set, with <EXPRESSION> in omega or f")
    parser.add_argument("--from", dest="low", type=float,
                        help="first frequency in Hz (default: of a netlist that cir2mat "
                        "writes as elements, a decade below its lowest pole or zero; "
                        "else 10)")
    parser.add_argument("--to", dest="high", type=float,
                        help="last frequency in Hz (default: of such a netlist a decade "
                        "above its highest pole or zero, at most %d decades above --from "
                        "unless the unity-gain crossover lies further; else 100000)" %
                        MOST_DECADES)
    parser.add_argument("--points", type=int,
                        help="number of frequencies (default: %d a decade of a range "
                        "chosen from the poles and zeros, else 61)" % POINTS_A_DECADE)
    parser.add_argument("--table", help="table to write (default: NAME-bode.txt "
                        "beside the netlist or the .out file)")
    parser.add_argument("--png", help="plot to write (default: NAME-bode.png)")
    parser.add_argument("--title", help="title of the plot, printed as written")
    parser.add_argument("--no-powers", action="store_true",
                        help="of a netlist: run symexp plainly and set every element with a "
                        "power of s at each frequency, not s alone (slower; for comparison)")
    netlist_chain.add_options(parser, "gnuplot", "BODE_NO_INSTALL")
    args = parser.parse_args()

    netlist = netlist_chain.is_netlist(args.file)
    unknowns = [args.unknown] + [v for v in args.values if "=" not in v]
    args.values = [v for v in args.values if "=" in v]
    if netlist and args.values:
        fail("NAME=TEXT values set value lines of a result file (.out); the "
             "capacitances and inductances of a netlist are set from its legend")
    if not netlist and not args.values:
        fail("a result file needs the value lines to set, as NAME=TEXT")
    for given in (args.low, args.high):
        if given is not None and not given > 0:
            fail("the sweep needs 0 < --from <= --to and at least one point")
    if args.points is not None and args.points < 1:
        fail("the sweep needs 0 < --from <= --to and at least one point")
    stem = os.path.splitext(args.file)[0]
    table = args.table or stem + "-bode.txt"
    png = args.png or stem + "-bode.png"
    title = args.title or "%s in %s" % (", ".join(unknowns), os.path.basename(args.file))

    try:
        with tempfile.TemporaryDirectory(prefix="bode-") as work:
            out, names_in_file, solved = solve(args, unknowns, work)
            chosen = None
            if args.low is None or args.high is None:
                chosen = chosen_range(args, solved, work)
            low, high = chosen or (10.0, 1e5)
            low = args.low if args.low is not None else min(low, args.high or low)
            high = args.high if args.high is not None else max(high, low)
            if not low <= high:
                fail("the sweep needs 0 < --from <= --to and at least one point")
            points = args.points
            if points is None:
                points = (POINTS_A_DECADE * max(1, int(round(math.log10(high / low)))) + 1
                          if chosen else 61)
            frequencies = sweep_frequencies(low, high, points)
            values, uncertified = response(args, out, names_in_file, solved, frequencies,
                                           work)
    except OSError as e:
        fail("cannot work in a temporary directory: %s" % e)
    curves = [(name, [m for m, _ in curve], unwrap([math.degrees(p) for _, p in curve]))
              for name, curve in zip(unknowns, values)]

    try:
        write_table(table, title, frequencies, curves, uncertified)
    except OSError as e:
        fail("cannot write %s, which stays as it was: %s" % (table, e.strerror))
    print("%s: %d frequencies from %g Hz to %g Hz" % (table, len(frequencies), low, high))
    sys.stdout.flush()
    for name, magnitudes, phases in curves:
        if not any(m > 0 for m in magnitudes):
            print("bode.py: %s is 0 at every frequency" % name, file=sys.stderr)
            continue
        said = Markers(frequencies, magnitudes, phases).text()
        if said:
            print("bode.py: %s: %s" % (name, said), file=sys.stderr)
    if uncertified:
        print("bode.py: %d of the %d points are not certified to their digits (marked %s "
              "in the table)" % (len(uncertified), len(frequencies), UNCERTIFIED_MARK),
              file=sys.stderr)
    try:
        plot(table, png, title, frequencies, curves,
             not (args.no_install or os.environ.get("BODE_NO_INSTALL")))
    except OSError as e:
        fail("cannot write %s, which stays as it was: %s" % (png, e.strerror))


if __name__ == "__main__":
    main()
