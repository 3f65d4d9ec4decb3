#!/usr/bin/env python3
"""Benchmark of symexp --powers on the 741 example: the result files and the
sweep over frequency, by powers of s against today's entries.

    bench/powers_bench.py [--build DIR] [--cir2mat PATH] [--work DIR]
                          [--points N] [--repeats N]

cir2mat writes examples/ua741/ua741.cir twice: with --entries (today's form,
every capacitance entry its value at s = 1) and as elements (the default:
each element once, with its power of s). `--cir2mat` names a cir2mat that
writes elements by default (the build's, if it does). For each setup.sym
(the example's, with the splits on, and one with them off: the shared mode
only, since tree mode needs the splits here) it times symexp in tree and
shared mode, with and without --powers, and counts the
statements and bytes of each result. Then it sweeps N points from 1 Hz to
100 MHz (801 by default, as bode.py does): today's way, every capacitance
entry at j*omega*C in its own column of the points table, and by powers,
the column s = j*omega alone; the time per point is the whole process's
time divided by N, and the marginal time per point the difference of a
sweep of 10 N points to it divided by 9 N (the points' cost without the
reading of the file; printing the values takes most of it on a file of
powers). The sweeps must agree on the output's
value at every point to 1e-9 relative. Timings are medians of --repeats
runs. Prints Markdown tables.
"""

import argparse
import math
import os
import re
import shutil
import statistics
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)
sys.path.insert(0, os.path.join(ROOT, "scripts"))
import expcalc_sweep  # noqa: E402
import netlist_chain  # noqa: E402

SPLITS_OFF = "5\n0 0\n4\n0 0\n3\n0 0\n2\n0 0\n"
SETUP_CAL = "[precision]\n12\n[notation]\n0\n[lastcount]\n0\n[names]\n%s;\n"


def timed(argv, cwd, repeats):
    """Median wall time of `repeats` runs, and the last run's output."""
    times = []
    for _ in range(repeats):
        start = time.perf_counter()
        done = subprocess.run(argv, cwd=cwd, stdin=subprocess.DEVNULL, capture_output=True)
        times.append(time.perf_counter() - start)
        if done.returncode != 0:
            sys.exit("failed: %s:\n%s%s" % (" ".join(argv), done.stdout.decode("latin-1"),
                                            done.stderr.decode("latin-1")))
    return statistics.median(times), done.stdout.decode("latin-1")


def statements(console):
    """The statements a run of symexp reports: by powers, else shared."""
    for pattern in (r"Statements by powers of s written: (\d+)", r"Statements written: (\d+)"):
        m = re.search(pattern, console)
        if m:
            return int(m.group(1))
    return 0


def frequencies(points):
    return [10 ** (8.0 * k / (points - 1)) for k in range(points)] if points > 1 else [1.0]


def parse_rectangular(cell):
    """expcalc's rectangular text, such as 1.5e+02-3.25e-01j, as a complex."""
    m = re.fullmatch(r"\s*([-+]?[0-9.]+(?:e[-+]?\d+)?)\s*([-+])\s*j?\s*([0-9.]+(?:e[-+]?\d+)?)\s*j?\s*",
                     cell)
    if not m:
        return complex(float(cell))
    im = float(m.group(3)) * (-1 if m.group(2) == "-" else 1)
    return complex(float(m.group(1)), im)


def main():
    sys.stdout.reconfigure(line_buffering=True)
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--build", default=os.path.join(ROOT, "build-test"))
    parser.add_argument("--cir2mat", help="a cir2mat that writes elements by default")
    parser.add_argument("--work", default="/tmp/powers-bench")
    parser.add_argument("--points", type=int, default=801)
    parser.add_argument("--repeats", type=int, default=3)
    args = parser.parse_args()

    symexp = os.path.join(args.build, "symexp", "symexp")
    expcalc = os.path.join(args.build, "expcalc", "expcalc")
    cir2mat = args.cir2mat or os.path.join(args.build, "cir2mat", "cir2mat")
    shutil.rmtree(args.work, ignore_errors=True)
    example = os.path.join(ROOT, "examples", "ua741")
    forms = {}
    for form, flags in (("entries", ["--entries"]), ("elements", [])):
        work = os.path.join(args.work, form)
        os.makedirs(work)
        shutil.copy(os.path.join(example, "ua741.cir"), work)
        subprocess.run([cir2mat] + flags + ["ua741.cir"], cwd=work, check=True,
                       capture_output=True)
        with open(os.path.join(work, "ua741.mat")) as f:
            if form == "elements" and not re.search(r"^g", f.read(), re.M):
                sys.exit("%s does not write elements: give --cir2mat" % cir2mat)
        forms[form] = work

    print("## symexp on the 741 (%d repeats, median)\n" % args.repeats)
    print("| form | setup.sym | mode | statements | bytes | seconds |")
    print("|---|---|---|---:|---:|---:|")
    runs = [("entries", "tree", []), ("elements", "tree", []),
            ("elements", "tree", ["--powers"]), ("entries", "shared", ["--shared"]),
            ("elements", "shared", ["--shared"]),
            ("elements", "shared", ["--shared", "--powers"])]
    outputs = {}
    for setup_name, setup in (("the example's (splits on)", None), ("splits off", SPLITS_OFF)):
        for form, mode, flags in runs:
            if mode == "tree" and setup is not None:
                continue  # the 741 in tree mode needs the splits
            work = forms[form]
            if setup is None:
                shutil.copy(os.path.join(example, "setup.sym"), work)
            else:
                with open(os.path.join(work, "setup.sym"), "w") as f:
                    f.write(setup)
            seconds, console = timed([symexp] + flags + ["ua741.mat"], work, args.repeats)
            size = os.path.getsize(os.path.join(work, "ua741.out"))
            label = mode + (" --powers" if "--powers" in flags else "")
            print("| %s | %s | %s | %d | %d | %.3f |" % (form, setup_name, label,
                                                       statements(console), size, seconds))
            keep = os.path.join(work, "%s-%s.out" % (label.replace(" ", ""), setup is None))
            shutil.copy(os.path.join(work, "ua741.out"), keep)
            outputs[(form, label, setup is None)] = keep

    # The sweeps, on the files that bode.py makes today (entries, tree mode,
    # the example's setup.sym) and by powers (elements, shared).
    legend = netlist_chain.read_legend(os.path.join(forms["entries"], "ua741.legend"))
    unknown = netlist_chain.unknown_name(legend, "v(out)")
    reactive = netlist_chain.reactive_entries(legend)
    print("\n## expcalc --sweep, 1 Hz to 100 MHz (%d repeats, median)\n" % args.repeats)
    print("| file | swept | points | ms | us a point | marginal us a point |")
    print("|---|---|---:|---:|---:|---:|")
    results = {}
    cases = [("entries, tree", outputs[("entries", "tree", True)], "entries"),
             ("entries, shared", outputs[("entries", "shared", True)], "entries"),
             ("elements, tree --powers", outputs[("elements", "tree --powers", True)], "s"),
             ("elements, shared --powers", outputs[("elements", "shared --powers", True)], "s"),
             ("elements, shared --powers, splits off",
              outputs[("elements", "shared --powers", False)], "s")]
    for label, out, swept in cases:
        times = {}
        for n in (args.points, 10 * args.points):
            points = [2j * math.pi * f for f in frequencies(n)]
            if swept == "s":
                names = ["s"]
                rows = [[expcalc_sweep.complex_text(s)] for s in points]
            else:
                names = [e.name for e in reactive]
                rows = [[expcalc_sweep.complex_text(e.at(s)) for e in reactive] for s in points]
            work = os.path.dirname(out)
            with open(os.path.join(work, "points.txt"), "w") as f:
                f.write("\t".join(names) + "\n")
                for row in rows:
                    f.write("\t".join(row) + "\n")
            with open(os.path.join(work, "setup.cal"), "w") as f:
                f.write(SETUP_CAL % unknown)
            times[n], text = timed([expcalc, "--sweep", "points.txt", out], work, args.repeats)
            if n == args.points:
                results[label] = [parse_rectangular(line.split("\t")[1])
                                  for line in text.splitlines()[1:]]
        per = times[args.points] / args.points * 1e6
        marginal = (times[10 * args.points] - times[args.points]) / (9 * args.points) * 1e6
        print("| %s | %s | %d | %.1f | %.2f | %.2f |" % (label, "s" if swept == "s" else
                                                        "%d entries" % len(reactive),
                                                        args.points, times[args.points] * 1e3,
                                                        per, marginal))
    reference = results["entries, tree"]
    worst = 0.0
    for label, values in results.items():
        for a, b in zip(reference, values):
            worst = max(worst, abs(a - b) / max(abs(a), 1e-300))
    print("\nLargest relative difference of %s between the sweeps: %.2e" % (unknown, worst))
    if worst > 1e-9:
        sys.exit("the sweeps disagree")


if __name__ == "__main__":
    main()
