#!/usr/bin/env bash
# Installs what the benchmark needs beyond the ordinary build, on Debian,
# when it is missing: GiNaC (the peer program that the timings are compared
# with), pkg-config to find it, GNU time (to read peak memory), and perf and
# valgrind for profiling, and ngspice, the peer of bench/ngspice_compare.py.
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

install_missing
