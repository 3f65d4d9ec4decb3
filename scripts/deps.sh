#!/usr/bin/env bash
# Installs the tools that building and testing need, on Debian, when they
# are missing: numpy and sympy among them for poles.py and formula.py, which
# the tests run, and MPFR for expcalc's evaluation in more bits. Does nothing
# on a machine that has them all. clang-tidy and clang-format 14 check the sources in CI.
set -euo pipefail

. "$(dirname "$0")/apt-lib.sh"

need_tool make build-essential
need_tool g++ g++
need_tool clang++ clang
need_tool cmake cmake
need_tool clang-tidy clang-tidy
need_tool clang-format-14 clang-format
need_tool ninja ninja-build
need_package libgtest-dev
need_package libgmock-dev
need_package libbenchmark-dev
need_package libclang-rt-dev
need_package libeigen3-dev
need_package libmpfr-dev
need_package python3-numpy
need_package python3-sympy

install_missing
