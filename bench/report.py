"""Tables of the benchmark results: CSV, the Markdown table and the
comparison with the targets."""

import csv

def fmt_s(m):
    return f"{m.seconds:.3f}" if m.seconds is not None else m.note


def fmt_cpu(m):
    return f"{m.cpu:.3f}" if m.cpu is not None else ""


def fmt_mb(kb):
    return f"{kb / 1024:.1f}" if kb is not None else ""


def ratio(row):
    s, p = row.symexp, row.peer
    if s.seconds is None:
        return ""
    if p.seconds is not None:
        return f"{p.seconds / s.seconds:.1f}"
    if p.note.startswith(">"):
        limit = float(p.note.split()[1])
        return f"> {limit / s.seconds:.0f}"
    return ""


def row_fields(row):
    c, s, e, p = row.case, row.symexp, row.expcalc, row.peer
    cps = (f"{s.characters / s.seconds:.3g}"
           if s.seconds and s.characters is not None else "")
    mbps = (f"{row.out_bytes / e.seconds / 1e6:.1f}"
            if e.seconds and row.out_bytes is not None else "")
    return {
        "case": c.name, "family": c.family, "n": c.n or "", "elements": c.element_count(),
        "setup": row.setup,
        "symexp_s": fmt_s(s), "symexp_cpu_s": fmt_cpu(s), "symexp_runs": s.runs or "",
        "symexp_peak_MB": fmt_mb(s.peak_kb),
        "characters": s.characters if s.characters is not None else "",
        "chars_per_s": cps,
        "out_bytes": row.out_bytes if row.out_bytes is not None else "",
        "expcalc_s": fmt_s(e), "expcalc_MB_per_s": mbps,
        "ginac_s": fmt_s(p), "ginac_cpu_s": fmt_cpu(p), "ginac_peak_MB": fmt_mb(p.peak_kb),
        "ginac_chars": p.characters if p.characters is not None else "",
        "ginac_over_symexp": ratio(row), "check": row.check,
    }


def shared_fields(row):
    s, e = row.symexp, row.expcalc
    mbps = (f"{row.out_bytes / e.seconds / 1e6:.1f}"
            if e.seconds and row.out_bytes is not None else "")
    return {
        "case": row.case.name, "elements": row.case.element_count(), "setup": row.setup,
        "mode": row.mode, "symexp_s": fmt_s(s), "symexp_cpu_s": fmt_cpu(s),
        "symexp_peak_MB": fmt_mb(s.peak_kb),
        "out_bytes": row.out_bytes if row.out_bytes is not None else "",
        "statements": row.statements if row.statements is not None else "",
        "hits": row.hits if row.hits is not None else "",
        "expcalc_s": fmt_s(e), "expcalc_MB_per_s": mbps,
        "ginac_s": fmt_s(row.peer) if row.peer else "", "check": row.check,
    }


def write_csv(path, rows, fields_of=None):
    fields = [(fields_of or row_fields)(r) for r in rows]
    if not fields:
        return
    with open(path, "w", newline="") as f:
        w = csv.DictWriter(f, fieldnames=list(fields[0].keys()))
        w.writeheader()
        w.writerows(fields)


def markdown_table(header, lines):
    out = ["| " + " | ".join(header) + " |", "|" + "---|" * len(header)]
    out += ["| " + " | ".join(str(x) for x in line) + " |" for line in lines]
    return "\n".join(out)


def main_table(rows):
    header = ["case", "n", "elements", "setup", "symexp s", "cpu s", "peak MB", "characters",
              "chars/s", "expcalc s", "expcalc MB/s", "GiNaC s", "cpu s", "GiNaC MB",
              "GiNaC chars", "GiNaC/symexp", "check"]
    lines = []
    for r in rows:
        f = row_fields(r)
        lines.append([f["case"], f["n"], f["elements"], f["setup"], f["symexp_s"],
                      f["symexp_cpu_s"], f["symexp_peak_MB"], f["characters"],
                      f["chars_per_s"], f["expcalc_s"], f["expcalc_MB_per_s"], f["ginac_s"],
                      f["ginac_cpu_s"], f["ginac_peak_MB"], f["ginac_chars"], f["ginac_over_symexp"],
                      f["check"]])
    return markdown_table(header, lines)


def best_row(rows, case_name):
    """The row of the case whose setup gave symexp its shortest time."""
    timed = [r for r in rows if r.case.name == case_name and r.symexp.seconds is not None]
    return min(timed, key=lambda r: r.symexp.seconds) if timed else None


def peer_seconds(row):
    """GiNaC's time, or its limit with a flag saying it was exceeded."""
    p = row.peer
    if p.seconds is not None:
        return p.seconds, False
    if p.note.startswith(">"):
        return float(p.note.split()[1]), True
    return None, False


def speedup_target(rows, case_name, wanted, label):
    r = best_row(rows, case_name)
    if r is None:
        return [label, "symexp did not finish", "no"]
    ps, over = peer_seconds(r)
    if ps is None:
        return [label, f"GiNaC: {r.peer.note}", "?"]
    factor = ps / r.symexp.seconds
    shown = f"{'> ' if over else ''}{factor:.1f}x (symexp {r.symexp.seconds:.3f} s, " \
            f"setup {r.setup}; GiNaC {'> ' if over else ''}{ps:.2f} s)"
    met = "yes" if factor >= wanted else ("at least" if over else "no")
    if over and factor < wanted:
        met = "unknown (GiNaC stopped at its limit)"
    return [label, shown, met]


def long_case_target(rows, case_name):
    r = best_row(rows, case_name)
    label = f"{case_name}: symexp < 10 s where GiNaC > 60 s"
    if r is None:
        notes = {x.symexp.note for x in rows if x.case.name == case_name}
        return [label, f"symexp: {', '.join(sorted(notes)) or 'not run'}", "no"]
    ps, over = peer_seconds(r)
    peer_text = (f"GiNaC {'> ' if over else ''}{ps:.1f} s" if ps is not None
                 else f"GiNaC: {r.peer.note}")
    met = "yes" if r.symexp.seconds < 10 and ps is not None and ps > 60 else "no"
    return [label, f"symexp {r.symexp.seconds:.3f} s (setup {r.setup}); {peer_text}", met]


def memory_target(rows):
    lines = []
    for family, setup in (("ladder", "all"), ("grid", "all"), ("dense", "off")):
        pts = [(r.symexp.characters, r.symexp.peak_kb, r.case.name) for r in rows
               if r.case.family == family and r.setup == setup and r.symexp.seconds is not None
               and r.symexp.characters]
        if len(pts) < 2:
            continue
        pts.sort()
        (c0, k0, n0), (c1, k1, n1) = pts[0], pts[-1]
        shown = (f"{n0}: {c0} chars, {k0 / 1024:.1f} MB; {n1}: {c1} chars, "
                 f"{k1 / 1024:.1f} MB (output x{c1 / c0:.0f}, memory x{k1 / k0:.2f})")
        lines.append([f"symexp peak memory flat as output grows ({family}, setup {setup})",
                      shown, "yes" if k1 <= 1.5 * k0 else "no"])
    return lines


def expcalc_targets(rows, scaling):
    lines = []
    big = [(r.out_bytes / r.expcalc.seconds / 1e6, r) for r in rows
           if r.expcalc.seconds and r.out_bytes and r.out_bytes >= 1_000_000]
    if big:
        rate, r = max(big, key=lambda x: x[1].out_bytes)
        best, b = max(big, key=lambda x: x[0])
        lines.append(["expcalc >= 100 MB/s of .out (symexp's result files)",
                      f"{rate:.1f} MB/s on the largest, {r.case.name}/{r.setup} "
                      f"({r.out_bytes / 1e6:.1f} MB); best {best:.1f} MB/s on "
                      f"{b.case.name}/{b.setup} ({b.out_bytes / 1e6:.1f} MB)",
                      "yes" if rate >= 100 else "no"])
    one = [s for s in scaling if s[0].startswith("one expression") and s[3].seconds]
    for label, _, size, m in one:
        rate = size / m.seconds / 1e6
        lines.append([f"expcalc >= 100 MB/s of .out ({label})",
                      f"{rate:.1f} MB/s ({size / 1e6:.1f} MB)", "yes" if rate >= 100 else "no"])
    for kind in ("old", "recent"):
        pts = [(count, marginal(scaling, label)) for label, count, _, _ in scaling
               if label.endswith(", " + kind)]
        pts = [p for p in pts if p[1] is not None]
        if len(pts) >= 2:
            (n0, t0), (n1, t1) = pts[0], pts[-1]
            # Below half a microsecond the difference is within the noise.
            flat = t1 <= 1.5 * t0 or t1 - t0 < 0.5e-6
            lines.append([f"expcalc cost per statement flat in the number of definitions "
                          f"(statements using the {'oldest' if kind == 'old' else 'most recent'} "
                          "entries)",
                          f"{t0 * 1e6:.2f} us per statement up to {n0} definitions, "
                          f"{t1 * 1e6:.2f} us from {pts[-2][0]} to {n1}",
                          "yes" if flat else "no"])
    return lines


def targets_table(rows, scaling):
    lines = [
        speedup_target(rows, "ladder20", 50, "50x faster than GiNaC on the 20x20 ladder"),
        speedup_target(rows, "ladder24", 100, "100x faster than GiNaC on the 24x24 ladder"),
        speedup_target(rows, "grid4", 10, "10x faster than GiNaC on the 4x4 grid (best setup)"),
        speedup_target(rows, "dense9", 1, "not slower than GiNaC on dense 9x9"),
    ]
    lines += [long_case_target(rows, name)
              for name in ("ladder160", "grid5", "grid6", "blocks6x5")]
    lines += memory_target(rows)
    lines += expcalc_targets(rows, scaling)
    return markdown_table(["target", "measured", "met"], lines)


def shared_table(shared):
    header = ["case", "elements", "setup", "mode", "symexp s", "cpu s", "peak MB", ".out bytes",
              "statements", "sharing hits", "expcalc s", "expcalc MB/s", "GiNaC s", "check"]
    lines = []
    for r in shared:
        f = shared_fields(r)
        lines.append([f[k] for k in ("case", "elements", "setup", "mode", "symexp_s",
                                     "symexp_cpu_s", "symexp_peak_MB", "out_bytes", "statements",
                                     "hits", "expcalc_s", "expcalc_MB_per_s", "ginac_s", "check")])
    return markdown_table(header, lines)


def shared_row(shared, case, setup, mode):
    return next((r for r in shared if r.case.name == case and r.setup == setup
                 and r.mode == mode), None)


def shown_run(r):
    if r is None:
        return "not run"
    if r.symexp.seconds is None:
        return r.symexp.note
    text = f"{r.symexp.seconds:.3f} s, {r.out_bytes / 1e6:.3f} MB"
    if r.statements is not None:
        text += f", {r.statements} statements"
    return text


def shared_targets(shared):
    """The shared mode's targets, met or not, with the numbers."""
    lines = []

    def fast_small(case, setup, seconds, megabytes, label):
        s = shared_row(shared, case, setup, "shared")
        if s is None:
            return
        met = (s.symexp.seconds is not None and s.symexp.seconds < seconds and
               (megabytes is None or s.out_bytes < megabytes * 1e6))
        tree = shared_row(shared, case, setup, "tree")
        lines.append([label, f"shared {shown_run(s)}; tree mode {shown_run(tree)}",
                      "yes" if met else "no"])

    fast_small("grid5+x", "off", 0.2, 1, "5x5 grid, det + one unknown: < 0.2 s, < 1 MB")
    fast_small("grid6+x", "off", 1, 5, "6x6 grid: < 1 s, < 5 MB")
    fast_small("grid7+x", "off", 10, None, "7x7 grid: < 10 s")
    fast_small("ladder167", "off", 1, None, "ladder of 499 elements, splits off: < 1 s")
    ladders = sorted((r.case.element_count(), r.out_bytes, r.case.name) for r in shared
                     if r.case.family == "ladder" and r.mode == "shared" and r.out_bytes)
    if len(ladders) >= 2:
        per = [b / n for n, b, _ in ladders]
        lines.append(["ladder, splits off: size linear in n",
                      "; ".join(f"{name}: {b} bytes, {b / n:.1f} per element"
                                for n, b, name in ladders),
                      "yes" if max(per) <= 1.25 * min(per) else "no"])
    s = shared_row(shared, "ua741", "off", "shared")
    if s is not None:
        met = (s.symexp.seconds is not None and s.symexp.seconds < 0.5 and s.out_bytes < 1e6
               and s.statements is not None and s.statements <= 2500)
        lines.append(["741 op-amp, splits off: < 0.5 s, < 1 MB, at most 2500 statements",
                      f"shared {shown_run(s)}; tree mode {shown_run(shared_row(shared, 'ua741', 'off', 'tree'))}",
                      "yes" if met else "no"])
    s, t = shared_row(shared, "ua741", "own", "shared"), shared_row(shared, "ua741", "own", "tree")
    if s is not None and t is not None and s.symexp.seconds is not None and t.symexp.seconds:
        met = s.symexp.seconds <= t.symexp.seconds and 4 * s.out_bytes <= t.out_bytes
        lines.append(["741 op-amp, its own setup.sym: no slower than tree mode, at most a "
                      "quarter of its size",
                      f"shared {shown_run(s)}; tree mode {shown_run(t)} (time x"
                      f"{s.symexp.seconds / t.symexp.seconds:.2f}, size x"
                      f"{s.out_bytes / t.out_bytes:.3f})", "yes" if met else "no"])
    for setup in ("off", "large"):
        s, t = shared_row(shared, "dense9", setup, "shared"), shared_row(shared, "dense9", setup, "tree")
        if s is not None and t is not None and s.symexp.seconds is not None and t.symexp.seconds:
            lines.append([f"dense 9x9 (setup {setup}): not slower than tree mode",
                          f"shared {shown_run(s)}; tree mode {shown_run(t)}",
                          "yes" if s.symexp.seconds <= t.symexp.seconds else "no"])
    checked = [r for r in shared if r.values is not None]
    bad = [f"{r.case.name}/{r.setup}/{r.mode}: {r.check}" for r in checked
           if not r.check.startswith("ok")]
    lines.append(["det and every unknown: shared = tree mode (1e-15) = exact solution (1e-9)",
                  f"{len(checked) - len(bad)} of {len(checked)} runs agree" +
                  (": " + "; ".join(bad) if bad else ""), "yes" if not bad else "no"])
    # Rates of the shortest of several runs, whole and net of the start of
    # a process (expcalc on a file of one value line), on the files large
    # enough for the difference to be measured.
    timed = sorted((r for r in shared if r.mode == "shared" and r.expcalc_fastest and r.out_bytes
                    and r.start_seconds is not None), key=lambda r: r.out_bytes)
    large = [r for r in timed if r.out_bytes >= 500_000]
    if large:
        def rates(r):
            whole = r.out_bytes / r.expcalc_fastest / 1e6
            net = r.out_bytes / max(r.expcalc_fastest - r.start_seconds, 1e-9) / 1e6
            return whole, net
        shown = "; ".join(f"{r.case.name}/{r.setup} ({r.out_bytes / 1e6:.2f} MB): "
                          f"{rates(r)[0]:.0f} MB/s, {rates(r)[1]:.0f} MB/s net" for r in large)
        small = [r for r in timed if r.out_bytes < 500_000]
        shown += (f" (start of a process {large[0].start_seconds * 1000:.1f} ms; the "
                  f"{len(small)} smaller files take {min(r.expcalc_fastest for r in small) * 1000:.1f} "
                  f"to {max(r.expcalc_fastest for r in small) * 1000:.1f} ms, mostly the start)"
                  if small else "")
        lines.append(["expcalc >= 100 MB/s on the shared files (the shortest of 9 runs, and net "
                      "of the start of a process)", shown,
                      "yes" if all(rates(r)[1] >= 100 for r in large) else "no"])
    return markdown_table(["target", "measured", "met"], lines)


def marginal(scaling, label):
    """Seconds per statement between this file and the previous one of its
    kind (the file of value lines alone for the first): the cost of the
    statements added, without the start of the process."""
    this = next(s for s in scaling if s[0] == label)
    if label == "values only" or label.startswith("one expression"):
        return None
    kind = label.rsplit(", ", 1)[-1]
    earlier = [s for s in scaling[:scaling.index(this)]
               if s[0] == "values only" or s[0].endswith(", " + kind)]
    base = earlier[-1] if earlier else None
    if base is None or not base[3].seconds or not this[3].seconds:
        return None
    return (this[3].seconds - base[3].seconds) / (this[1] - base[1])


def scaling_table(scaling):
    lines = []
    for label, count, size, m in scaling:
        if m.seconds:
            t = marginal(scaling, label)
            lines.append([label, count, size, f"{m.seconds:.3f}",
                          f"{t * 1e6:.2f}" if t is not None else "",
                          f"{size / m.seconds / 1e6:.1f}", fmt_mb(m.peak_kb)])
        else:
            lines.append([label, count, size, m.note, "", "", ""])
    return markdown_table(["file", "definitions", "bytes", "expcalc s", "us/statement",
                           "MB/s", "peak MB"], lines)


def sections(text):
    """The text before its first "## " heading, and its sections."""
    parts, head = [], []
    for line in text.splitlines():
        if line.startswith("## "):
            parts.append((line, [line]))
        elif parts:
            parts[-1][1].append(line)
        else:
            head.append(line)
    return head, parts


def write_markdown(path, text, keep_head=False):
    """Writes the results. The sections of an earlier file that this text
    does not have (those of other benchmarks, run by hand) are kept after
    the section they followed; with keep_head the earlier file's text
    before its first section is kept too."""
    try:
        with open(path) as f:
            old_head, old = sections(f.read())
    except FileNotFoundError:
        old_head, old = [], []
    head, new = sections(text)
    ours = {h for h, _ in new}
    after = {}
    before = None
    for h, lines in old:
        if h in ours:
            before = h
        else:
            after.setdefault(before, []).append(lines)
    out = list(old_head if keep_head and old_head else head)
    for lines in after.get(None, []):
        out += lines
    for h, lines in new:
        out += lines
        for kept in after.get(h, []):
            out += kept
    with open(path, "w") as f:
        f.write("\n".join(out).rstrip("\n") + "\n")


def shared_section(shared, run_note=""):
    """The shared mode's section; run_note says when it ran apart from the
    rest."""
    return "\n".join([
        "## Shared subexpressions (`symexp --shared`)",
        "",
        "The shared mode beside tree mode on the cases of its targets: each grid with one "
        "unknown (`+x`), ladders up to 499 elements, the 741 op-amp of `examples/ua741` (made "
        "into a matrix file by cir2mat), with the splits off and with its own setup.sym (`own`), and the dense "
        "9 x 9. statements and sharing hits are what symexp reports; GiNaC s is the peer's "
        "time on the same matrix. check: det and every unknown that expcalc prints agree with "
        "the exact solution of the numeric system (relative 1e-9) and, in the shared rows, "
        "with tree mode's (relative 1e-15)." + (" " + run_note if run_note else ""),
        "",
        shared_targets(shared),
        "",
        shared_table(shared),
    ])


def markdown(rows, scaling, shared, params, machine):
    model, cpus, commit, load_end, load_start, seconds = machine
    peer = "GiNaC (determinant_algo::laplace, then expand)" if params["peer"] else "none (GiNaC not installed)"
    parts = [
        "# Benchmark results",
        "",
        "Written by `bench/run_bench.py`; the same numbers are in `bench/results.csv`.",
        "",
        f"- Machine: {model or 'unknown CPU'}, {cpus} CPUs; commit {commit}. Load average "
        f"{load_start:.1f} at the start and {load_end:.1f} at the end (the machine was shared: "
        f"other work ran beside the benchmark); the whole run took {seconds / 60:.1f} minutes.",
        f"- Times are wall-clock seconds of whole processes, the median of "
        f"{params['repeats']} runs, or a single run when one takes over 2 s.",
        f"- Limits: {params['limit']:g} s per run of symexp and expcalc; GiNaC "
        f"{params['peer_limit']:g} s, {params['peer_long_limit']:g} s on ladder24, ladder160, "
        "grid5, grid6 and blocks6x5 (these run even when a smaller case exceeded its limit). \"> limit\" means killed at the limit; \"(not run)\" means a "
        "smaller case of the same family and setup already exceeded it.",
        f"- Peak memory is the peak resident set size (GNU time / wait4); the smallest "
        f"reading on this machine (/bin/true) is {params['floor_kb'] / 1024:.1f} MB.",
        "- cpu s: user and system time of the same runs (median), less affected by the "
        "load of the machine than the wall time.",
        "- characters: the expression length symexp reports; chars/s = characters / symexp "
        "time. expcalc MB/s = size of the .out file / expcalc time.",
        f"- Peer: {peer}, run once per case on the same matrix; GiNaC chars is the length "
        "of its expanded sum as printed. GiNaC/symexp is the ratio of the times.",
        "- check: the determinant that expcalc computes from symexp's result file agrees "
        "with the exact determinant of the numeric matrix (relative 1e-9).",
        "- Setups (five-, four-, three-, two-node split as threshold/tolerance): " +
        "; ".join(f"`{k}` " + " ".join(f"{t}/{r}" for t, r in v)
                  for k, v in __import__("families").SETUPS.items()) + ".",
        "",
        "## Targets",
        "",
        targets_table(rows, scaling),
        "",
        "## All cases",
        "",
        main_table(rows),
        "",
        shared_section(shared),
        "",
        "## expcalc on long result files",
        "",
        "Result files written directly: 100 value lines, then statements of about 30 "
        "characters each. \"old\" statements use the first value lines (the oldest "
        "entries of the table), \"recent\" ones the two statements just before them. "
        "us/statement is the time per statement added since the previous file of the same "
        "kind (the first against the file of value lines alone), from medians of 5 runs.",
        "",
        scaling_table(scaling),
        "",
    ]
    return "\n".join(parts)
