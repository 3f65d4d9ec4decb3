"""The exact transfer function of a netlist in a notebook, as formula.py
writes it:

    import sys; sys.path.insert(0, "scripts")
    import symformula
    h, f = symformula.transfer("examples/sallen-key/sallenkey.cir", "v(out)")
    h                        # Vin/(C1*C2*R1*R2*s**2 + C2*(R1 + R2)*s + 1)
    f(2j * numpy.pi * 1e3)   # the value at 1 kHz, the netlist's values
    f(1j * w, R1=2e4)        # with R1 changed, w an array of rad/s

`transfer(netlist, unknown)` runs cir2mat and symexp --shared --powers (from
the PATH, or as the keywords cir2mat= and symexp= name them) and returns the
SymPy expression of the unknown in the element names and s, and a function
of s (a number or a numpy array) and of element values by name, which take
the netlist's values when not given. `symbols(h)` names the symbols of the
expression, `values(netlist, unknown)` gives the netlist's values of them.
Faults raise RuntimeError with the message formula.py would print.
"""

import tempfile

import netlist_chain
import powers_file


def _solve(netlist, unknown, cir2mat, symexp):
    import numpy
    import sympy

    import formula
    programs = [netlist_chain.find_program("symformula", p, given)
                for p, given in (("cir2mat", cir2mat), ("symexp", symexp))]
    try:
        with tempfile.TemporaryDirectory(prefix="symformula-") as work:
            solved = netlist_chain.solve_netlist("symformula", netlist, unknown, programs[0],
                                                 programs[1], work,
                                                 symexp_args=["--shared", "--powers"])
            pf = powers_file.read(solved.out)
            elements = formula.Elements(sympy, solved.legend, pf.values)
            result = formula.analyse(sympy, numpy, pf, solved.legend, solved.unknown)
    except SystemExit as e:
        raise RuntimeError(str(e.code)) from None
    except ValueError as e:
        raise RuntimeError("symformula: %s" % e) from None
    return sympy, numpy, result.expression, elements


def transfer(netlist, unknown, cir2mat=None, symexp=None):
    """(the SymPy expression of the unknown, a numpy function of s)."""
    sympy, numpy, expr, elements = _solve(netlist, unknown, cir2mat, symexp)
    s = sympy.Symbol("s")
    names = sorted(elements.values, key=lambda x: x.name)
    function = sympy.lambdify([s] + names, expr, modules="numpy")
    defaults = {x.name: v for x, v in elements.values.items()}

    def at(s_value, **values):
        unknown_names = set(values) - set(defaults)
        if unknown_names:
            raise KeyError("no element %s in the expression" % ", ".join(sorted(unknown_names)))
        merged = dict(defaults, **values)
        return function(numpy.asarray(s_value, dtype=complex),
                        *[merged[x.name] for x in names])
    return expr, at


def values(netlist, unknown, cir2mat=None, symexp=None):
    """{symbol name: the netlist's value} of the unknown's expression."""
    _, _, _, elements = _solve(netlist, unknown, cir2mat, symexp)
    return {x.name: v for x, v in elements.values.items()}


def symbols(expr):
    """The names of the element symbols of an expression, s left out."""
    return sorted(x.name for x in expr.free_symbols if x.name != "s")
