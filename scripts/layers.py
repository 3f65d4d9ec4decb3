#!/usr/bin/env python3
"""Checks who includes whom, over every top-level folder of the sources:

  platform     includes nothing of the programs (platform/ only);
  symexp       one way only: driver -> expansion -> decompose -> graph, each
               folder including itself, the folders below it and platform
               (and tests/ from its test files);
  symexp/testing  the test support, used by tests, benchmarks and fuzz
               targets only (files *_test.cc, *_bench.cc, fuzz/, tests/);
  expcalc, cir2mat, symterms  no symexp code, and not each other: their own
               folder and platform, and tests/ from their test files only;
  tests, fuzz  the tests and fuzz targets: anything;
  bench        the benchmark peers: nothing of symexp/testing.

A top-level folder with C++ files and no rule is an error too, so that a
new folder gets its rule when it comes.

    scripts/layers.py [SOURCE_ROOT]

Prints every include that goes the wrong way and exits with 1 if there is
one.
"""

import os
import re
import sys

LAYERS = ["graph", "decompose", "expansion", "driver"]
INCLUDE = re.compile(r'^\s*#\s*include\s+"([a-z0-9_]+)/(?:([a-z0-9_]+)/)?')
SOURCES = (".h", ".cc")
SKIP = {"build", ".git"}


def is_test_file(name):
    base = os.path.basename(name)
    return base.endswith(("_test.cc", "_bench.cc")) or base.startswith("test_")


def symexp_allowed(folder, target, sub, is_test):
    """symexp/<folder> including <target>/<sub>/..."""
    if target == "platform":
        return True
    if target == "tests":
        return is_test
    if target != "symexp":
        return False
    if sub == folder:
        return True
    if sub == "testing":
        return is_test
    if folder == "testing":
        return sub in LAYERS
    return sub in LAYERS and LAYERS.index(sub) < LAYERS.index(folder)


def program_allowed(top, target, is_test):
    """expcalc/, cir2mat/ or symterms/ including <target>/..."""
    if target in (top, "platform"):
        return True
    return target == "tests" and is_test


def allowed(path, target, sub):
    parts = path.split("/")
    top = parts[0]
    is_test = is_test_file(path)
    if top == "platform":
        return target == "platform"
    if top == "symexp":
        return len(parts) > 2 and symexp_allowed(parts[1], target, sub, is_test)
    if top in ("expcalc", "cir2mat", "symterms"):
        return program_allowed(top, target, is_test)
    if top in ("tests", "fuzz"):
        return True
    if top == "bench":
        return not (target == "symexp" and sub == "testing")
    return None  # no rule for this folder


def source_files(root):
    for top in sorted(os.listdir(root)):
        if top in SKIP or top.startswith(("build", ".")) or not os.path.isdir(os.path.join(root, top)):
            continue
        for folder, dirs, files in os.walk(os.path.join(root, top)):
            dirs[:] = sorted(d for d in dirs if d not in SKIP)
            for name in sorted(files):
                if name.endswith(SOURCES):
                    yield os.path.relpath(os.path.join(folder, name), root)


def main(argv):
    root = os.path.abspath(argv[0] if argv else os.path.join(os.path.dirname(__file__), ".."))
    wrong = []
    for path in source_files(root):
        if allowed(path, "platform", None) is None:
            wrong.append(f"{path}: the folder {path.split('/')[0]} has no rule")
            continue
        with open(os.path.join(root, path), encoding="utf-8") as f:
            for number, line in enumerate(f, 1):
                m = INCLUDE.match(line)
                if not m:
                    continue
                if not allowed(path, m.group(1), m.group(2)):
                    target = m.group(1) + (f"/{m.group(2)}" if m.group(2) else "")
                    wrong.append(f"{path}:{number}: includes {target}")
    for w in wrong:
        print(w)
    return 1 if wrong else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
