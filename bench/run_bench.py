#!/usr/bin/env python3
"""Benchmark runner: times symexp and expcalc as whole processes on the
matrix families, beside GiNaC's expansion of the same determinants, and
writes the table as Markdown and CSV.

    bench/run_bench.py [--build DIR] [--limit S] [--peer-limit S] ...
    bench/run_bench.py --smoke --symexp PATH --expcalc PATH --work DIR

Each case runs under every setup.sym of families.SETUPS. A run that
exceeds the time limit is killed and reported as "> limit"; within one
family and setup the larger sizes are then not run at all. The peer runs
once per case. Every determinant that expcalc prints is checked against the
exact determinant of the numeric matrix.

Then the shared mode (symexp --shared) runs beside tree mode on the cases of
its targets: grids with one unknown, the ladder of 499 elements, the 741
op-amp (made from its netlist by cir2mat) and the dense 9 x 9; expcalc's
values of det and of every unknown are checked against tree mode's and
against the exact solution of the numeric system.
"""

import argparse
import os
import re
import shutil
import statistics
import subprocess
import sys
import time
from dataclasses import dataclass

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import families  # noqa: E402
import numeric  # noqa: E402
import report  # noqa: E402
import timing  # noqa: E402

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))

# expcalc prints the determinant alone, with all its digits.
SETUP_CAL = "[precision]\n16\n[notation]\n0\n[lastcount]\n0\n[list]\ndet;\n"
LENGTH = re.compile(rb"Length of expression: (\d+) characters")
DET_VALUE = re.compile(rb"det= *([-+0-9.eE]+)")


@dataclass
class Measure:
    """Median of the runs of one program on one case, or why there is none."""
    seconds: float = None
    peak_kb: int = None
    cpu: float = None
    runs: int = 0
    note: str = ""          # "> 10 s", "not run", "exit 1", ...
    characters: int = None


@dataclass
class Row:
    case: families.Case
    setup: str
    symexp: Measure
    expcalc: Measure
    peer: Measure
    out_bytes: int = None
    check: str = ""


def measure(argv, cwd, typed, limit, repeats, memory_mb=8192):
    """Runs argv up to `repeats` times (once when a run takes over two
    seconds) and keeps the median wall time and the largest peak memory."""
    runs = []
    for _ in range(repeats):
        r = timing.run(argv, cwd, typed, limit=limit, memory_mb=memory_mb)
        if r.timed_out:
            return Measure(note=f"> {limit:g} s"), r
        if r.status != 0:
            memory = " (memory limit?)" if r.status >= 128 or b"bad_alloc" in r.console else ""
            return Measure(note=f"exit {r.status}{memory}"), r
        runs.append(r)
        if r.seconds > 2:
            break
    m = Measure(statistics.median(x.seconds for x in runs),
                max(x.peak_kb for x in runs), statistics.median(x.cpu for x in runs))
    m.runs = len(runs)
    return m, runs[-1]


def prepare(dir_, case, setup):
    shutil.rmtree(dir_, ignore_errors=True)
    os.makedirs(dir_)
    with open(os.path.join(dir_, "case.mat"), "w", encoding="latin-1") as f:
        f.write(case.mat_text())
    with open(os.path.join(dir_, "setup.sym"), "w") as f:
        f.write(families.setup_text(families.SETUPS[setup]))
    with open(os.path.join(dir_, "setup.cal"), "w") as f:
        f.write(SETUP_CAL)


def exact_det(case):
    entries, ideal = numeric.parse_mat(case.mat_text())
    return None if ideal else numeric.determinant(entries)


def run_case(args, case, setups, skip, work, peer):
    """All rows of one case: symexp and expcalc per setup, the peer once."""
    rows = []
    expected = exact_det(case)
    peer_m = Measure(note="no GiNaC") if not peer else None
    for setup in setups:
        key = (case.family, setup)
        if key in skip:
            rows.append(Row(case, setup, Measure(note=skip[key]), Measure(note="-"),
                            None))
            continue
        d = os.path.join(work, f"{case.name}-{setup}")
        prepare(d, case, setup)
        sm, last = measure([args.symexp], d, b"case.mat\n", args.limit, args.repeats)
        row = Row(case, setup, sm, Measure(note="-"), None)
        if sm.seconds is None:
            if sm.note.startswith(">"):
                skip[key] = f"> {args.limit:g} s (not run)"
        else:
            m = LENGTH.search(last.console)
            sm.characters = int(m.group(1)) if m else None
            out = os.path.join(d, "case.out")
            row.out_bytes = os.path.getsize(out)
            em, er = measure([args.expcalc], d, b"case.out\n", args.limit, args.repeats)
            row.expcalc = em
            row.check = check(expected, er.console if em.seconds is not None else None)
        rows.append(row)
        shutil.rmtree(d, ignore_errors=True)
    if peer_m is None:
        peer_m = run_peer(args, case, peer, skip, work)
    for row in rows:
        row.peer = peer_m
    return rows


def check(expected, console):
    if expected is None:
        return "-"
    if console is None:
        return "no value"
    m = DET_VALUE.search(console)
    if not m:
        return "no value"
    return "ok" if numeric.close(float(m.group(1)), float(expected)) else "MISMATCH"


def peer_limit(args, case):
    return args.peer_long_limit if case.name in TARGET_LONG else args.peer_limit


def run_peer(args, case, peer, skip, work):
    key = (case.family, "peer")
    if key in skip and case.name not in TARGET_LONG:
        return Measure(note=skip[key])
    d = os.path.join(work, f"{case.name}-peer")
    prepare(d, case, "off")
    limit = peer_limit(args, case)
    m, last = measure([peer, "case.mat", "ginac.txt"], d, b"", limit, args.repeats,
                      memory_mb=args.peer_memory_mb)
    if m.seconds is None and m.note.startswith(">"):
        skip[key] = f"> {limit:g} s (not run)"
    elif m.seconds is None and "memory" in m.note:
        skip[key] = "memory (not run)"
    if m.seconds is not None:
        found = re.search(rb"characters (\d+)", last.console)
        m.characters = int(found.group(1)) if found else None
    shutil.rmtree(d, ignore_errors=True)
    return m


def build_peer(build_dir):
    """Compiles the GiNaC peer when GiNaC is installed; None otherwise."""
    if shutil.which("pkg-config") is None:
        return None
    if subprocess.run(["pkg-config", "--exists", "ginac"]).returncode != 0:
        return None
    flags = subprocess.run(["pkg-config", "--cflags", "--libs", "ginac"],
                           capture_output=True, text=True).stdout.split()
    exe = os.path.join(build_dir, "bench", "ginac_det")
    os.makedirs(os.path.dirname(exe), exist_ok=True)
    src = os.path.join(ROOT, "bench", "ginac_det.cc")
    if not os.path.exists(exe) or os.path.getmtime(exe) < os.path.getmtime(src):
        subprocess.run(["c++", "-O2", "-std=c++17", src, "-o", exe] + flags, check=True)
    return exe


# The cases whose GiNaC times the targets need: they run with the long
# limit, even where a smaller case of the family exceeded the limit.
TARGET_LONG = {"ladder24", "ladder160", "grid5", "grid6", "blocks6x5"}


def full_cases():
    """The benchmark's families, each in ascending size."""
    cases = [families.ladder(n) for n in (5, 10, 16, 20, 24, 40, 80, 120, 160, 167)]
    cases += [families.grid(k) for k in range(3, 8)]
    cases += [families.sparse(n, 1) for n in (10, 20, 30, 40)]
    cases += [families.blocks(count, 5) for count in (2, 4, 6)]
    cases += [families.dense(n) for n in range(4, 10)]
    cases += families.examples(os.path.join(ROOT, "examples"))
    return cases


# expcalc prints det and the unknowns with all their digits.
def values_cal(unknowns):
    names = ",".join(["det"] + [name for name, _ in unknowns])
    return f"[precision]\n16\n[notation]\n0\n[lastcount]\n0\n[list]\n{names};\n"


VALUE = re.compile(rb"\n([^=\s]+)= *([-+0-9.eE]+)")
STATEMENTS = re.compile(rb"Statements written: (\d+); sharing hits: (\d+)")


@dataclass
class SharedRow:
    case: families.Case
    setup: str
    mode: str                 # "tree" or "shared"
    symexp: Measure
    expcalc: Measure
    peer: Measure = None
    out_bytes: int = None
    statements: int = None
    hits: int = None
    values: dict = None       # name -> value expcalc printed
    check: str = ""
    expcalc_fastest: float = None  # seconds, see fastest_seconds
    start_seconds: float = None    # the same for a file of one value line


def shared_cases(args):
    """The cases of the shared mode's targets, each with its setups."""
    f = families
    ua741 = os.path.join(ROOT, "examples", "ua741")
    cases = []
    for k, setups in ((5, ["off", "large"]), (6, ["off", "large"]), (7, ["off"])):
        c = f.with_system(f.grid(k), 1)
        c.name += "+x"
        cases.append((c, setups))
    cases += [(f.ladder(n), ["off"]) for n in (40, 80, 167)]
    cases.append((circuit_case(args, os.path.join(ua741, "ua741.cir")), ["off", "own"]))
    cases.append((f.dense(9), ["off", "large"]))
    return cases


def circuit_case(args, netlist):
    """The matrix file that cir2mat --entries writes for a netlist, as a
    case: the form that numeric.parse_mat reads and that the shared mode's
    targets were set on (bench/edge_form.py measures the edge form)."""
    d = os.path.join(args.work, "cir2mat")
    shutil.rmtree(d, ignore_errors=True)
    os.makedirs(d)
    shutil.copy(netlist, d)
    name = os.path.basename(netlist)
    subprocess.run([args.cir2mat, "--entries", name], cwd=d, check=True, capture_output=True)
    with open(os.path.join(d, name[:-4] + ".mat"), encoding="latin-1") as fh:
        text = fh.read()
    shutil.rmtree(d, ignore_errors=True)
    return families.Case(name[:-4], "example", 0, 0, text=text)


def own_setup(case):
    """The setup.sym beside an example's netlist."""
    path = os.path.join(ROOT, "examples", case.name, "setup.sym")
    with open(path) as fh:
        return fh.read()


def exact_solution(case):
    """det and every unknown of the numeric system, exactly; None with
    ideal entries."""
    text = case.mat_text()
    entries, ideal = numeric.parse_mat(text)
    if ideal:
        return None
    rhs, unknowns = numeric.parse_system(text)
    det = numeric.determinant(entries)
    solution = {"det": det}
    for name, column in unknowns:
        solution[name] = numeric.numerator(entries, rhs, column) / det if det else None
    return solution


def fastest_seconds(argv, cwd, typed, runs=9):
    """The shortest wall time of several plain runs, without GNU time in
    between: for the rates of expcalc, where the start of a process counts."""
    best = None
    for _ in range(runs):
        start = time.perf_counter()
        subprocess.run(argv, cwd=cwd, input=typed, capture_output=True)
        seconds = time.perf_counter() - start
        best = seconds if best is None else min(best, seconds)
    return best


def expcalc_start(args):
    """fastest_seconds of expcalc on a result file of one value line."""
    d = os.path.join(args.work, "expcalc-start")
    shutil.rmtree(d, ignore_errors=True)
    os.makedirs(d)
    with open(os.path.join(d, "case.out"), "w", newline="") as fh:
        fh.write("% start\r\n\r\na1=1;\r\n")
    with open(os.path.join(d, "setup.cal"), "w") as fh:
        fh.write(values_cal([]))
    seconds = fastest_seconds([args.expcalc], d, b"case.out\n", runs=15)
    shutil.rmtree(d, ignore_errors=True)
    return seconds


def run_shared_case(args, case, setups, peer_of, start=None):
    """Tree mode and the shared mode on one case, per setup."""
    rows = []
    text = case.mat_text()
    _, unknowns = numeric.parse_system(text)
    for setup in setups:
        for mode in ("tree", "shared"):
            d = os.path.join(args.work, f"{case.name}-{setup}-{mode}")
            prepare(d, case, setup if setup != "own" else "off")
            if setup == "own":
                with open(os.path.join(d, "setup.sym"), "w") as fh:
                    fh.write(own_setup(case))
            with open(os.path.join(d, "setup.cal"), "w") as fh:
                fh.write(values_cal(unknowns))
            argv = [args.symexp] + (["--shared"] if mode == "shared" else [])
            sm, last = measure(argv, d, b"case.mat\n", args.limit, args.repeats)
            row = SharedRow(case, setup, mode, sm, Measure(note="-"), peer_of(case))
            if sm.seconds is not None:
                m = LENGTH.search(last.console)
                sm.characters = int(m.group(1)) if m else None
                m = STATEMENTS.search(last.console)
                if m:
                    row.statements, row.hits = int(m.group(1)), int(m.group(2))
                row.out_bytes = os.path.getsize(os.path.join(d, "case.out"))
                em, er = measure([args.expcalc], d, b"case.out\n", args.limit, args.repeats)
                row.expcalc = em
                if em.seconds is not None:
                    row.values = {k.decode(): float(v) for k, v in VALUE.findall(er.console)}
                    if mode == "shared":
                        row.expcalc_fastest = fastest_seconds([args.expcalc], d, b"case.out\n")
                        row.start_seconds = start
            rows.append(row)
            shutil.rmtree(d, ignore_errors=True)
    check_shared(rows, exact_solution(case))
    return rows


def check_shared(rows, exact):
    """Each row's values against the exact solution (relative 1e-9), and the
    shared mode's against tree mode's of the same setup (1e-15)."""
    tree = {r.setup: r for r in rows if r.mode == "tree"}
    for r in rows:
        if r.values is None:
            r.check = "no value" if r.symexp.seconds is not None else ""
            continue
        problems = []
        if exact is not None:
            for name, want in exact.items():
                got = r.values.get(name)
                if want is not None and (got is None or not numeric.close(got, float(want))):
                    problems.append(f"{name} != exact")
        t = tree.get(r.setup)
        if r.mode == "shared" and t is not None and t.values is not None:
            for name, want in t.values.items():
                if not numeric.close(r.values.get(name, float("nan")), want, 1e-15):
                    problems.append(f"{name} != tree")
        r.check = ", ".join(problems) or ("ok" if exact is not None else "ok (tree)")


def run_shared(args, peer, skip, main_rows):
    """The shared-mode rows; GiNaC's time comes from the main rows where
    they ran the same matrix, and is measured here otherwise."""
    peers = {r.case.mat_text(): r.peer for r in main_rows if r.peer is not None}

    def peer_of(case):
        bare = families.Case(case.name, case.family, case.size, case.n, case.title,
                             case.entries, case.ideals, text=case.text)
        key = bare.mat_text()
        if key not in peers:
            peers[key] = (Measure(note="no GiNaC") if not peer
                          else run_peer(args, bare, peer, skip, args.work))
        return peers[key]

    rows = []
    start = expcalc_start(args)
    for case, setups in shared_cases(args):
        if args.only and not re.search(args.only, case.name):
            continue
        for r in run_shared_case(args, case, setups, peer_of, start):
            f = report.shared_fields(r)
            print(f"{f['case']:>12} {f['setup']:>5} {f['mode']:>6}  symexp {f['symexp_s']:>10}  "
                  f"out {f['out_bytes']:>10}  statements {f['statements']:>6}  {f['check']}",
                  flush=True)
            rows.append(r)
    return rows


def run_expcalc_files(args, work, sizes):
    """expcalc on the written result files of long_out: time, rate and time
    per definition."""
    import long_out
    results = []
    specs = [("values only", long_out.definitions(long_out.VALUES, "old"), long_out.VALUES)]
    specs += [(f"{n} definitions, old", long_out.definitions(n, "old"), n) for n in sizes]
    specs += [(f"{n} definitions, recent", long_out.definitions(n, "recent"), n)
              for n in sizes]
    products = sizes[-1] * 8
    specs.append((f"one expression, {products} products",
                  long_out.one_expression(products), long_out.VALUES + 1))
    for label, text, count in specs:
        d = os.path.join(work, "long-out")
        shutil.rmtree(d, ignore_errors=True)
        os.makedirs(d)
        with open(os.path.join(d, "case.out"), "w", newline="") as f:
            f.write(text)
        with open(os.path.join(d, "setup.cal"), "w") as f:
            f.write("[precision]\n5\n[notation]\n0\n[lastcount]\n1\n[list]\n;\n")
        # Cheap runs, so more of them: the slopes between sizes are small
        # differences of times.
        m, _ = measure([args.expcalc], d, b"case.out\n", args.limit, max(args.repeats, 5))
        results.append((label, count, len(text.encode()), m))
        shutil.rmtree(d, ignore_errors=True)
    return results


def machine_notes():
    model = ""
    try:
        with open("/proc/cpuinfo") as f:
            model = next((l.split(":", 1)[1].strip() for l in f if l.startswith("model name")), "")
    except OSError:
        pass
    commit = subprocess.run(["git", "-C", ROOT, "rev-parse", "--short", "HEAD"],
                            capture_output=True, text=True).stdout.strip()
    return model, os.cpu_count(), commit, os.getloadavg()[0]


def parse_args(argv):
    p = argparse.ArgumentParser(description=__doc__,
                                formatter_class=argparse.RawDescriptionHelpFormatter)
    p.add_argument("--build", default=os.path.join(ROOT, "build-bench"))
    p.add_argument("--symexp")
    p.add_argument("--expcalc")
    p.add_argument("--cir2mat")
    p.add_argument("--work", help="scratch directory (default BUILD/bench-work)")
    p.add_argument("--limit", type=float, default=10, help="seconds per run of symexp or expcalc")
    p.add_argument("--peer-limit", type=float, default=20, help="seconds per GiNaC run")
    p.add_argument("--peer-long-limit", type=float, default=65,
                   help="seconds per GiNaC run on the cases that the targets compare with 60 s")
    p.add_argument("--peer-memory-mb", type=int, default=8192)
    p.add_argument("--repeats", type=int, default=3)
    p.add_argument("--only", help="regular expression: run only the cases it finds")
    p.add_argument("--setups", default=",".join(families.SETUPS))
    p.add_argument("--no-peer", action="store_true")
    p.add_argument("--no-shared", action="store_true", help="leave out the shared mode's rows")
    p.add_argument("--shared-only", action="store_true",
                   help="run the shared mode's rows alone and write only their section")
    p.add_argument("--markdown", default=os.path.join(ROOT, "bench", "RESULTS.md"))
    p.add_argument("--csv", default=os.path.join(ROOT, "bench", "results.csv"))
    p.add_argument("--smoke", action="store_true",
                   help="one tiny case, one run, no peer; results into the work directory")
    args = p.parse_args(argv)
    args.symexp = args.symexp or os.path.join(args.build, "symexp", "symexp")
    args.expcalc = args.expcalc or os.path.join(args.build, "expcalc", "expcalc")
    args.cir2mat = args.cir2mat or os.path.join(args.build, "cir2mat", "cir2mat")
    args.work = os.path.abspath(args.work or os.path.join(args.build, "bench-work"))
    if args.smoke:
        args.limit, args.repeats, args.no_peer = 10, 1, True
        args.setups, args.only = "two", "^ladder5$"
        args.markdown = os.path.join(args.work, "RESULTS.md")
        args.csv = os.path.join(args.work, "results.csv")
    return args


def shared_only(args, peer, started):
    """The shared rows alone, their section written into the results (the
    rest as it was); GiNaC runs on their matrices."""
    load = os.getloadavg()[0]
    shared = run_shared(args, peer, {}, [])
    report.write_csv(args.csv[:-len(".csv")] + "-shared.csv", shared, report.shared_fields)
    model, cpus, commit, load_end = machine_notes()
    note = (f"These rows ran apart from the others (`run_bench.py --shared-only`): commit "
            f"{commit}, load average {load:.1f} at the start and {load_end:.1f} at the end, "
            f"{(time.time() - started) / 60:.1f} minutes.")
    report.write_markdown(args.markdown, report.shared_section(shared, note), keep_head=True)
    bad = [r for r in shared if r.check not in ("ok", "ok (tree)", "") or
           (r.symexp.seconds is None and not r.symexp.note.startswith(">"))]
    for r in bad:
        print("FAILED:", (r.case.name, r.setup, r.mode, r.symexp.note, r.check))
    return 1 if bad else 0


def main(argv):
    args = parse_args(argv)
    os.makedirs(args.work, exist_ok=True)
    started = time.time()
    load = os.getloadavg()[0]
    peer = None if args.no_peer else build_peer(args.build)
    if args.shared_only:
        return shared_only(args, peer, started)
    cases = full_cases()
    if args.only:
        cases = [c for c in cases if re.search(args.only, c.name)]
    setups = args.setups.split(",")
    rows, skip = [], {}
    for case in cases:
        case_rows = run_case(args, case, setups, skip, args.work, peer)
        for r in case_rows:
            f = report.row_fields(r)
            print(f"{f['case']:>12} {f['setup']:>5}  symexp {f['symexp_s']:>10}  "
                  f"expcalc {f['expcalc_s']:>8}  GiNaC {f['ginac_s']:>10}  "
                  f"ratio {f['ginac_over_symexp']:>7}  {f['check']}", flush=True)
        rows += case_rows
    shared = [] if args.no_shared or args.smoke else run_shared(args, peer, skip, rows)
    if args.smoke:
        smoke = families.with_system(families.ladder(5), 1)
        shared = run_shared_case(args, smoke, ["two"], lambda case: Measure(note="no GiNaC"))
    sizes = [200, 400] if args.smoke else [2000, 8000, 32000]
    scaling = run_expcalc_files(args, args.work, sizes)
    report.write_csv(args.csv, rows)
    report.write_csv(args.csv[:-len(".csv")] + "-shared.csv", shared, report.shared_fields)
    params = dict(limit=args.limit, peer_limit=args.peer_limit,
                  peer_long_limit=args.peer_long_limit, repeats=args.repeats,
                  peer=bool(peer), floor_kb=timing.memory_floor_kb(os.path.join(args.work, "floor")))
    report.write_markdown(args.markdown,
                          report.markdown(rows, scaling, shared, params,
                                          machine_notes() + (load, time.time() - started)))
    bad = [r for r in rows if r.check not in ("ok", "-", "") or
           (r.symexp.seconds is None and not r.symexp.note.startswith(">"))]
    bad += [r for r in shared if r.check not in ("ok", "ok (tree)", "") or
            (r.symexp.seconds is None and not r.symexp.note.startswith(">"))]
    bad += [s for s in scaling if s[3].seconds is None]
    for r in bad:
        print("FAILED:", r if isinstance(r, tuple) else (r.case.name, r.setup, r.symexp.note, r.check))
    shutil.rmtree(os.path.join(args.work, "floor"), ignore_errors=True)
    return 1 if bad else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
