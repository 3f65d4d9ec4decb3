"""A result file of `symexp --shared --powers`, read back: its value lines,
its statements (shared coefficients c<k>, the determinant's d<p> and dm<p>,
the k-th unknown's numerator n<k>p<p> and n<k>m<p>) and its sections (det
and the unknowns, in the order written).

`read(path)` gives a PowersFile; `PowersFile.evaluate(leaf)` computes every
coefficient statement in an algebra of the caller's: `leaf(name)` gives the
object of a value line's name (or of a number, as text), and the objects
need only + , - and * (a SymPy symbol, an mpmath number, a term count).
Shared statements are computed once, so the work is that of the file, not
of the expanded formulas. Every fault is a ValueError that names the file
and the line.
"""

import re

COEFFICIENT = re.compile(r"^(d|dm|n\d+p|n\d+m)(\d+)$")
TOKEN = re.compile(r"\s*(?:(\d+\.?\d*(?:[eE][-+]?\d+)?|\.\d+(?:[eE][-+]?\d+)?)|"
                   r"([A-Za-z][^\s=;()*+/-]*)|([-+*()]))")


class PowersFile:
    def __init__(self, path, values, statements, sections):
        self.path = path
        self.values = values          # name -> text, in the order written
        self.statements = statements  # [(name, text, line)], in the order written
        self.sections = sections      # the section names: det, x...

    def coefficients(self, kind):
        """{power: statement name} of the determinant ("d") or of the k-th
        unknown's numerator ("n<k>")."""
        found = {}
        for name, _, _ in self.statements:
            m = COEFFICIENT.match(name)
            if not m:
                continue
            head, power = m.group(1), int(m.group(2))
            if head in ("d", "dm"):
                base, negative = "d", head == "dm"
            else:
                base, negative = head[:-1], head[-1] == "m"
            if base == kind:
                found[-power if negative else power] = name
        return found

    def numerator_of(self, unknown):
        """The statement prefix n<k> of the unknown's numerator."""
        unknowns = [s for s in self.sections if s != "det"]
        if unknown not in unknowns:
            raise ValueError("%s: no section %s" % (self.path, unknown))
        return "n%d" % (unknowns.index(unknown) + 1)

    def evaluate(self, leaf):
        """{statement name: object} for every statement."""
        done = {}
        for name, text, line in self.statements:
            done[name] = Parser(text, self.path, line, leaf, done).expression_all()
        return done


def read(path):
    """The result file, or a ValueError naming what cannot be read."""
    try:
        with open(path, encoding="latin-1", newline="") as f:
            text = f.read()
    except OSError as e:
        raise ValueError("cannot read %s: %s" % (path, e.strerror))
    lines = text.split("\n")
    values, statements, sections = {}, [], []
    pending, start = "", 0
    for number, raw in enumerate(lines[1:], start=2):
        line = raw.strip()
        if not line or line.startswith("%"):
            continue
        if not pending:
            start = number
        pending += line
        while ";" in pending:
            item, pending = pending.split(";", 1)
            if "=" not in item:
                raise ValueError("%s:%d: a statement without '='" % (path, start))
            name, body = item.split("=", 1)
            name = name.strip()
            if name == "det" or name.startswith("x"):
                sections.append(name)
            elif COEFFICIENT.match(name) or re.match(r"^c\d+$", name):
                statements.append((name, body, start))
            else:
                values[name] = body.strip()
            start = number
    if pending.strip():
        raise ValueError("%s:%d: a statement without its ';'" % (path, start))
    if "det" not in sections:
        raise ValueError("%s: no section det" % path)
    return PowersFile(path, values, statements, sections)


class Parser:
    """expression := ['-'|'+'] term (('+'|'-') term)*, term := factor ('*'
    factor)*, factor := NAME | NUMBER | '(' expression ')' | '-' factor."""

    def __init__(self, text, path, line, leaf, done):
        self.tokens = []
        at = 0
        text = text.strip()
        while at < len(text):
            m = TOKEN.match(text, at)
            if not m or m.end() == at:
                raise ValueError("%s:%d: cannot read %r" % (path, line, text[at:at + 20]))
            self.tokens.append(m.groups())
            at = m.end()
            while at < len(text) and text[at].isspace():
                at += 1
        self.at, self.path, self.line, self.leaf, self.done = 0, path, line, leaf, done

    def fault(self, what):
        raise ValueError("%s:%d: %s" % (self.path, self.line, what))

    def peek(self):
        return self.tokens[self.at][2] if self.at < len(self.tokens) else None

    def expression_all(self):
        value = self.expression()
        if self.at != len(self.tokens):
            self.fault("more after the end of the expression")
        return value

    def expression(self):
        value = self.term()
        while self.peek() in ("+", "-"):
            op = self.peek()
            self.at += 1
            other = self.term()
            value = value + other if op == "+" else value - other
        return value

    def term(self):
        value = self.factor()
        while self.peek() == "*":
            self.at += 1
            value = value * self.factor()
        return value

    def factor(self):
        if self.at >= len(self.tokens):
            self.fault("an expression ends too early")
        number, name, op = self.tokens[self.at]
        self.at += 1
        if op == "-":
            return -self.factor()
        if op == "+":
            return self.factor()
        if op == "(":
            value = self.expression()
            if self.peek() != ")":
                self.fault("a '(' without its ')'")
            self.at += 1
            return value
        if op is not None:
            self.fault("%r where an operand belongs" % op)
        if number is not None:
            return self.leaf(number)
        if name in self.done:
            return self.done[name]
        return self.leaf(name)
