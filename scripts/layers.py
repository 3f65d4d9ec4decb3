#!/usr/bin/env python3
"""Checks that symexp's folders include one way only: driver -> expansion ->
decompose -> graph, each folder including only itself and the folders below
it, and only tests and benchmarks including the test support (testing).

    scripts/layers.py [SOURCE_ROOT]

Prints every include that goes the wrong way and exits with 1 if there is
one.
"""

import os
import re
import sys

LAYERS = ["graph", "decompose", "expansion", "driver"]
INCLUDE = re.compile(r'^\s*#\s*include\s+"symexp/([a-z_]+)/')


def allowed(folder, target, is_test):
    if target == folder:
        return True
    if target == "testing":
        return is_test
    if folder == "testing":
        return target in LAYERS
    return target in LAYERS and LAYERS.index(target) < LAYERS.index(folder)


def main(argv):
    root = os.path.abspath(argv[0] if argv else os.path.join(os.path.dirname(__file__), ".."))
    wrong = []
    for folder in LAYERS + ["testing"]:
        path = os.path.join(root, "symexp", folder)
        for name in sorted(os.listdir(path)):
            if not name.endswith((".h", ".cc")):
                continue
            is_test = name.endswith(("_test.cc", "_bench.cc"))
            with open(os.path.join(path, name), encoding="utf-8") as f:
                for number, line in enumerate(f, 1):
                    m = INCLUDE.match(line)
                    if m and not allowed(folder, m.group(1), is_test):
                        wrong.append(f"symexp/{folder}/{name}:{number}: "
                                     f"includes symexp/{m.group(1)}")
    for w in wrong:
        print(w)
    return 1 if wrong else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
