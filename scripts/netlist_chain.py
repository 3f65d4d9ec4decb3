"""From a netlist to a result file: cir2mat and symexp in a scratch directory,
and the legend that says what every entry of the result file stands for.

Shared by bode.py and poles.py. `solve_netlist` copies the netlist into a
directory of the caller's (a temporary one), with a `.print` card for each
wanted unknown, runs cir2mat and symexp there and reads the legend; nothing
is written beside the netlist. A matrix file of elements (cir2mat's
default) may be solved by `symexp --shared --powers` instead of the plain
run: the result then holds the coefficients of every power of s, and the
value line `s` alone sets the frequency. Every fault ends the script through `fail`
with the message of the program that found it.
"""

import os
import re
import shutil
import subprocess
import sys

import expcalc_sweep


def fail(script, message):
    sys.exit("%s: %s" % (script, message))


def find_program(script, name, given):
    """The program `name`: as given, else from the PATH, else as built in
    the source tree's build-test directory."""
    if given:
        return os.path.abspath(given)
    found = shutil.which(name)
    if found:
        return os.path.abspath(found)
    here = os.path.dirname(os.path.realpath(__file__))
    built = os.path.join(here, "..", "build-test", name, name)
    if os.path.exists(built):
        return os.path.realpath(built)
    fail(script, "%s not found: put it on the PATH or give --%s" % (name, name))


def add_options(parser, installed, variable):
    """The options of the programs of the chain, and --no-install for the
    Debian package `installed` (nor when the environment variable is set)."""
    for program in ("cir2mat", "symexp", "expcalc"):
        parser.add_argument("--" + program, help="the %s program (default: from the PATH)" %
                            program)
    parser.add_argument("--no-install", action="store_true",
                        help="do not install %s when it is missing (nor when %s is set)" %
                        (installed, variable))


def is_netlist(path):
    """A result file of symexp ends in .out; anything else is a netlist."""
    return not path.lower().endswith(".out")


# ---- The legend -------------------------------------------------------------

class Entry:
    """One line of the legend: an element or an entry of the matrix file, or
    (kind "unknown") an unknown with its meaning in `element`. In the edge
    form's legend an element's value at s is value * s^power; in the entry
    form's, the kind says what the value is (see `at`)."""

    def __init__(self, fields, edges):
        self.name, self.element, self.kind, self.value = fields[:4]
        self.power = int(fields[4]) if edges and fields[4] != "-" else None

    def reactive(self):
        """Whether the value depends on s."""
        if self.power is not None:
            return self.power != 0
        return self.kind in ("capacitance", "inductance")

    def at(self, s):
        """The value of the entry or element at the complex frequency s."""
        value = float(self.value)
        if self.power is not None:
            return value * s ** self.power
        if self.kind == "capacitance":
            return s * value
        if self.kind == "inductance":
            return 1 / (s * value)
        return 1 / value if self.kind == "conductance" else value

    def element_value(self):
        """The element's own R, C, L or other value: the edge form carries
        1/R and 1/L."""
        value = float(self.value)
        if self.power is not None and self.kind in ("conductance", "inductance"):
            return 1 / value
        return value


def read_legend(path):
    """The lines of a legend of either form: the edge form's heading has a
    power column."""
    with open(path, encoding="utf-8", errors="replace") as f:
        lines = f.read().splitlines()
    if not lines:
        return []
    edges = lines[0].split("\t")[4:5] == ["power"]
    least = 6 if edges else 5
    return [Entry(line.split("\t"), edges) for line in lines[1:] if line.count("\t") >= least]


def reactive_entries(legend):
    """Every capacitance and inductance entry (every element with a power of
    s), each name once."""
    seen = set()
    result = []
    for e in legend:
        if e.kind != "unknown" and e.reactive() and e.name not in seen:
            seen.add(e.name)
            result.append(e)
    return result


def element_values(legend, kind):
    """The magnitude of each element's value of the kind (R, C, L, ...), one
    per element."""
    values = {}
    for e in legend:
        if e.kind == kind:
            values[e.element] = abs(e.element_value())
    return list(values.values())


def sweep_cells(solved, points):
    """The names and the rows of cell texts of a sweep at the complex
    frequencies of `points`: of a result in powers of s the value line s
    alone, else every reactive entry of the legend at each. A circuit
    without one sweeps its first value line, unchanged."""
    if solved.powers:
        return ["s"], [[expcalc_sweep.complex_text(s)] for s in points]
    entries = reactive_entries(solved.legend)
    if not entries:
        name, text = expcalc_sweep.first_value_line(solved.out)
        return [name], [[text] for _ in points]
    return ([e.name for e in entries],
            [[expcalc_sweep.complex_text(e.at(s)) for e in entries] for s in points])


def unknown_name(legend, meaning):
    """The x-name of the unknown v(NODE) or i(SOURCE), or None."""
    for e in legend:
        if e.kind == "unknown" and squeeze(e.element) == squeeze(meaning):
            return e.name
    return None


def squeeze(meaning):
    return re.sub(r"\s+", "", meaning).lower()


# ---- The netlist and the two programs ---------------------------------------

UNKNOWN = re.compile(r"^[vViI]\([^()\s;*]+\)$")
END_CARD = re.compile(r"^\s*\.end\s*(;.*)?$", re.IGNORECASE)


def with_print_card(text, meanings):
    """The netlist with a `.print` card for each unknown before its `.end`
    (or at its end), and {line number of a card: its unknown}. A netlist's
    unknowns are those of its .print and .tf cards, or all node voltages
    without them; the cards make the wanted ones unknowns in either case,
    and the only ones beside those of the netlist's own cards."""
    text = text.split("\x1a", 1)[0]
    lines = text.split("\n")
    at = len(lines)
    for i in range(1, len(lines)):
        if END_CARD.match(lines[i].rstrip("\r")):
            at = i
            break
    if at == len(lines) and lines[-1] == "":
        at -= 1
    lines[at:at] = [".print " + m for m in meanings]
    return "\n".join(lines), {at + 1 + i: m for i, m in enumerate(meanings)}


def run(script, program, args, work, what, accept=(0,)):
    """Runs a program in the work directory; its standard error when it ends
    with a status not in accept."""
    done = subprocess.run([program] + args, cwd=work, stdin=subprocess.DEVNULL,
                          stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    if done.returncode not in accept:
        said = (done.stderr or done.stdout).decode("utf-8", "replace").rstrip()
        fail(script, "%s ended with status %d%s" % (what, done.returncode,
                                                    ":\n" + said if said else ""))
    return done


def cir2mat_messages(text, copy, netlist, cards):
    """cir2mat's messages about the copy, told of the user's netlist: a
    card that this script added ({line: unknown}) is named as the command
    line's unknown."""
    out = []
    added = {".print " + m for m in cards.values()}
    for line in text.splitlines():
        where = re.match(re.escape(copy) + r":(\d+):(.*)$", line)
        if where and int(where.group(1)) in cards:
            out.append("%s: the unknown %s of the command line:%s" %
                       (netlist, cards[int(where.group(1))], where.group(2)))
        elif where:
            out.append("%s:%s:%s" % (netlist, where.group(1), where.group(2)))
        elif line.strip() not in added:
            out.append(line)
    return "\n".join(out)


def setup_sym_for(netlist):
    """The setup.sym beside the netlist, else the template's."""
    beside = os.path.join(os.path.dirname(os.path.abspath(netlist)), "setup.sym")
    if os.path.isfile(beside):
        return beside
    here = os.path.dirname(os.path.realpath(__file__))
    for templates in (os.path.join(here, "templates"), os.path.join(here, "..", "templates")):
        template = os.path.join(templates, "setup.sym")
        if os.path.isfile(template):
            return template
    return None


class Solved:
    """A netlist solved in the work directory: the result file, the legend,
    the x-names of the wanted unknowns (`unknown` the first) and whether
    the result is in powers of s (symexp --shared --powers)."""

    def __init__(self, out, legend, unknowns, powers):
        self.out, self.legend, self.unknowns, self.powers = out, legend, unknowns, powers
        self.unknown = unknowns[0]


def has_elements(mat):
    """Whether a matrix file holds element lines (g), with powers of s."""
    try:
        with open(mat, encoding="latin-1") as f:
            return any(line[:1] in ("g", "G") for line in f)
    except OSError:
        return False


def solve_netlist(script, netlist, meanings, cir2mat, symexp, work, powers=False,
                  symexp_args=()):
    """Solves the netlist for the unknowns `meanings` (a list, or one
    text). With powers, a matrix file of elements is solved by symexp
    --shared --powers; a matrix file of entries always by the plain run,
    with symexp_args before the file's name."""
    if isinstance(meanings, str):
        meanings = [meanings]
    for meaning in meanings:
        if not UNKNOWN.match(meaning):
            fail(script, "the unknown is written v(NODE) or i(SOURCE), not %r" % meaning)
    try:
        with open(netlist, newline="", encoding="latin-1") as f:
            text = f.read()
    except OSError as e:
        fail(script, "cannot read %s: %s" % (netlist, e.strerror))
    base = os.path.basename(netlist)
    stem = os.path.splitext(base)[0] or base
    copy = stem + ".cir"
    text, cards = with_print_card(text, meanings)
    with open(os.path.join(work, copy), "w", newline="", encoding="latin-1") as f:
        f.write(text)

    done = subprocess.run([cir2mat, copy], cwd=work, stdin=subprocess.DEVNULL,
                          stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    said = cir2mat_messages(done.stderr.decode("utf-8", "replace"), copy, netlist, cards)
    if said:
        print(said, file=sys.stderr)
    if done.returncode != 0:
        fail(script, "cir2mat could not translate %s (status %d)" % (netlist, done.returncode))

    setup = setup_sym_for(netlist)
    if setup is None:
        fail(script, "no setup.sym beside %s and no template" % netlist)
    shutil.copyfile(setup, os.path.join(work, "setup.sym"))
    powers = powers and has_elements(os.path.join(work, stem + ".mat"))
    if powers:
        run(script, symexp, ["--shared", "--powers", stem + ".mat"], work, "symexp --powers")
    else:
        run(script, symexp, list(symexp_args) + [stem + ".mat"], work, "symexp")

    legend = read_legend(os.path.join(work, stem + ".legend"))
    unknowns = []
    for meaning in meanings:
        unknown = unknown_name(legend, meaning)
        if unknown is None:
            fail(script, "the legend of %s has no unknown %s" % (netlist, meaning))
        unknowns.append(unknown)
    return Solved(os.path.join(work, stem + ".out"), legend, unknowns, powers)
