#!/usr/bin/env bash
# Builds everything with AddressSanitizer and UndefinedBehaviorSanitizer
# (leak detection on) and runs the whole test suite; any report fails it.
#   BUILD_DIR         build directory (default: build-asan in the source tree)
#   CXX               compiler (default: the system's c++)
#   SYMEXP_E2E_CASES  random systems per family of the numeric tests
#                     (default here 24: every check runs several times slower)
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$root/build-asan}

bash "$root/scripts/deps.sh"
(cd "$root" && cmake --preset asan -B "$build")
cmake --build "$build"

# halt_on_error and a non-zero exit code make every report fail its test;
# the programs run as child processes inherit the same options.
export ASAN_OPTIONS="detect_leaks=1:halt_on_error=1:abort_on_error=0:exitcode=86:strict_string_checks=1:detect_stack_use_after_return=1:check_initialization_order=1${ASAN_OPTIONS:+:$ASAN_OPTIONS}"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1:exitcode=87${UBSAN_OPTIONS:+:$UBSAN_OPTIONS}"
export LSAN_OPTIONS="exitcode=88${LSAN_OPTIONS:+:$LSAN_OPTIONS}"
export SYMEXP_E2E_CASES=${SYMEXP_E2E_CASES:-24}

# The benchmark smoke test runs the programs under an address-space limit,
# which the sanitizers' shadow memory cannot live with; it measures, and
# the plain build runs it.
cd "$build"
ctest --output-on-failure -j "$(nproc)" -E '^bench_smoke$'
