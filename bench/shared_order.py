#!/usr/bin/env python3
"""The shared mode's order of the tables and its splits, before and after:
every shared-mode target of the benchmark, and the 741 in both forms, run by
two builds side by side.

    bench/shared_order.py --before DIR [--after DIR] [--repeats N]

Cases: grids 5 to 7 with one unknown (splits off, and `large` on 5 and 6),
the ladders of 118 to 499 elements, the dense 9 x 9 (off and `large`), and
the 741 of examples/ua741 as cir2mat writes it with --entries and without
(elements as edges), with the splits off and with its own setup.sym; the
741s also with --powers. For each: the statements that symexp reports (and
those by powers of s), the result file's bytes and the median wall time
of `symexp --shared`. check: det and every unknown that expcalc prints
from the two builds' files agree (relative 1e-9). A run over 60 s is cut.
Markdown on standard output.
"""

import argparse
import os
import re
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(ROOT, "bench"))
import families  # noqa: E402
import numeric  # noqa: E402

STATEMENTS = re.compile(rb"Statements written: (\d+)")
BY_POWERS = re.compile(rb"Statements by powers of s written: (\d+)")
VALUE = re.compile(rb"\n([^=\s]+)= *([-+0-9.eE]+)")
LIMIT = 60


def cases(cir2mat, work):
    """(name, matrix text, setup.sym text) of every case."""
    out = []
    for k, setups in ((5, ["off", "large"]), (6, ["off", "large"]), (7, ["off"])):
        c = families.with_system(families.grid(k), 1)
        for s in setups:
            out.append((f"grid{k}+x", s, c.mat_text(), families.setup_text(families.SETUPS[s]), []))
    for n in (40, 80, 167):
        out.append((f"ladder{n}", "off", families.ladder(n).mat_text(),
                    families.setup_text(families.SETUPS["off"]), []))
    for s in ("off", "large"):
        out.append(("dense9", s, families.dense(9).mat_text(),
                    families.setup_text(families.SETUPS[s]), []))
    ua741 = os.path.join(ROOT, "examples", "ua741")
    with open(os.path.join(ua741, "setup.sym")) as fh:
        own = fh.read()
    for form, flags in (("entries", ["--entries"]), ("edges", [])):
        d = os.path.join(work, "cir2mat-" + form)
        os.makedirs(d)
        shutil.copy(os.path.join(ua741, "ua741.cir"), d)
        subprocess.run([cir2mat] + flags + ["ua741.cir"], cwd=d, check=True, capture_output=True)
        with open(os.path.join(d, "ua741.mat"), encoding="latin-1") as fh:
            text = fh.read()
        for s, setup in (("off", families.setup_text(families.SETUPS["off"])), ("own", own)):
            out.append((f"ua741 {form}", s, text, setup, [[], ["--powers"]]))
    return out


def run(build, work, name, text, setup, flags, repeats):
    """statements, by powers, bytes, median seconds, values; or a note."""
    d = tempfile.mkdtemp(dir=work)
    with open(os.path.join(d, "case.mat"), "w", encoding="latin-1", newline="") as fh:
        fh.write(text)
    with open(os.path.join(d, "setup.sym"), "w") as fh:
        fh.write(setup)
    _, unknowns = numeric.parse_system(text)
    names = ",".join(["det"] + [u for u, _ in unknowns])
    with open(os.path.join(d, "setup.cal"), "w") as fh:
        fh.write(f"[precision]\n16\n[notation]\n0\n[lastcount]\n0\n[list]\n{names};\n")
    times = []
    for _ in range(repeats):
        start = time.perf_counter()
        try:
            r = subprocess.run([os.path.join(build, "symexp", "symexp"), "--shared"] + flags,
                               cwd=d, input=b"case.mat\n", capture_output=True, timeout=LIMIT)
        except subprocess.TimeoutExpired:
            shutil.rmtree(d)
            return {"note": f"> {LIMIT} s"}
        times.append(time.perf_counter() - start)
        if r.returncode != 0:
            shutil.rmtree(d)
            return {"note": f"exit {r.returncode}"}
        if times[-1] > 5:
            break
    m = STATEMENTS.search(r.stdout)
    p = BY_POWERS.search(r.stdout)
    size = os.path.getsize(os.path.join(d, "case.out"))
    e = subprocess.run([os.path.join(build, "expcalc", "expcalc")], cwd=d, input=b"case.out\n",
                       capture_output=True, timeout=LIMIT)
    values = {k.decode(): float(v) for k, v in VALUE.findall(e.stdout)}
    shutil.rmtree(d)
    return {"statements": int(m.group(1)) if m else None,
            "powers": int(p.group(1)) if p else None, "bytes": size,
            "seconds": statistics.median(times), "values": values}


def agree(a, b):
    if not a.get("values") or not b.get("values") or a["values"].keys() != b["values"].keys():
        return "-"
    for k, x in a["values"].items():
        y = b["values"][k]
        if abs(x - y) > 1e-9 * max(abs(x), abs(y), 1e-300):
            return f"differ at {k}"
    return "ok"


def cell(r):
    if "note" in r:
        return r["note"], "", "", ""
    st = str(r["statements"]) + (f" / {r['powers']}" if r["powers"] is not None else "")
    return st, f"{r['bytes'] / 1e6:.3f}", f"{r['seconds']:.3f}", ""


def main(argv):
    p = argparse.ArgumentParser(description=__doc__,
                                formatter_class=argparse.RawDescriptionHelpFormatter)
    p.add_argument("--before", required=True, help="build directory of the code before")
    p.add_argument("--after", default=os.path.join(ROOT, "build-test"))
    p.add_argument("--repeats", type=int, default=3)
    args = p.parse_args(argv)
    work = tempfile.mkdtemp(prefix="shared-order-")
    try:
        print("| case | setup | flags | before: statements (/ by powers) | MB | s "
              "| after: statements (/ by powers) | MB | s | check |")
        print("|---|---|---|---|---|---|---|---|---|---|")
        for name, setup, text, sym, extra in cases(os.path.join(args.after, "cir2mat", "cir2mat"),
                                                   work):
            for flags in extra or [[]]:
                b = run(args.before, work, name, text, sym, flags, args.repeats)
                a = run(args.after, work, name, text, sym, flags, args.repeats)
                print(f"| {name} | {setup} | {' '.join(flags) or '-'} | "
                      + " | ".join(cell(b)[:3]) + " | " + " | ".join(cell(a)[:3])
                      + f" | {agree(b, a)} |", flush=True)
    finally:
        shutil.rmtree(work, ignore_errors=True)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
