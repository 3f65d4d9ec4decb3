#!/usr/bin/env bash
# Installs what the benchmark needs beyond the ordinary build, on Debian,
# when it is missing: GiNaC (the peer program that the timings are compared
# with), pkg-config to find it, GNU time (to read peak memory), perf and
# valgrind for profiling, ngspice (the peer of bench/edge_form.py's circuit
# tables and of bench/ngspice_compare.py) and mpmath (their exact values).
# Does nothing on a machine that has them all.
set -euo pipefail

. "$(dirname "$0")/apt-lib.sh"

need_tool python3 python3
need_tool pkg-config pkg-config
[ -x /usr/bin/time ] || missing+=(time)
need_package libginac-dev
need_tool perf linux-perf
need_tool valgrind valgrind
need_tool ngspice ngspice
need_package python3-mpmath

install_missing
