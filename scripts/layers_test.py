#!/usr/bin/env python3
"""The rules of scripts/layers.py on a tree made for the test: one file per
case, each including one header, and whether the include may stand."""

import contextlib
import os
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import layers  # noqa: E402

CASES = [
    # (file, included header, allowed)
    ("platform/clock.cc", "platform/console.h", True),
    ("platform/clock.cc", "symexp/graph/element.h", False),
    ("platform/clock.cc", "expcalc/reader.h", False),
    ("symexp/graph/simplify.cc", "symexp/graph/element.h", True),
    ("symexp/graph/simplify.cc", "symexp/decompose/pieces.h", False),
    ("symexp/driver/analyzer.cc", "symexp/graph/element.h", True),
    ("symexp/expansion/expand.cc", "symexp/driver/analyzer.h", False),
    ("symexp/expansion/expand.cc", "platform/fatal.h", True),
    ("symexp/expansion/expand.cc", "symexp/testing/oracle.h", False),
    ("symexp/expansion/expand_test.cc", "symexp/testing/oracle.h", True),
    ("symexp/expansion/expand_bench.cc", "symexp/testing/tables.h", True),
    ("symexp/driver/analyzer.cc", "tests/process.h", False),
    ("symexp/driver/analyzer_test.cc", "tests/process.h", True),
    ("symexp/testing/oracle.cc", "symexp/graph/element.h", True),
    ("expcalc/reader.cc", "platform/fatal.h", True),
    ("expcalc/reader.cc", "symexp/graph/name.h", False),
    ("expcalc/reader.cc", "cir2mat/value.h", False),
    ("cir2mat/value.cc", "symexp/driver/analyzer.h", False),
    ("cir2mat/test_chain.cc", "tests/process.h", True),
    ("cir2mat/value.cc", "tests/process.h", False),
    ("tests/golden_test.cc", "symexp/testing/oracle.h", True),
    ("fuzz/symexp_run_fuzz.cc", "symexp/driver/analyzer.h", True),
    ("bench/ginac_det.cc", "symexp/testing/oracle.h", False),
    ("newfolder/thing.cc", "platform/clock.h", False),  # a folder without a rule
]


class LayersTest(unittest.TestCase):
    def test_each_include_alone(self):
        for path, header, ok in CASES:
            with self.subTest(path=path, header=header), tempfile.TemporaryDirectory() as root:
                os.makedirs(os.path.join(root, os.path.dirname(path)))
                with open(os.path.join(root, path), "w") as f:
                    f.write(f'#include "{header}"\n')
                with open(os.devnull, "w") as quiet, contextlib.redirect_stdout(quiet):
                    self.assertEqual(layers.main([root]) == 0, ok)


if __name__ == "__main__":
    unittest.main()
