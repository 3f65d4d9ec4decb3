#!/usr/bin/env bash
# Builds the test of analyses side by side (two analyses on two threads of
# one process) with ThreadSanitizer and runs it; a data race, or any other
# report, fails it. Builds that test alone, so that it stays quick.
#   BUILD_DIR   build directory (default: build-tsan in the source tree)
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$root/build-tsan}

bash "$root/scripts/deps.sh"
(cd "$root" && cmake --preset tsan -B "$build") >/dev/null
cmake --build "$build" --target parallel_tests

export TSAN_OPTIONS="halt_on_error=1:exitcode=66:second_deadlock_stack=1${TSAN_OPTIONS:+:$TSAN_OPTIONS}"
"$build/symexp/driver/parallel_tests"
