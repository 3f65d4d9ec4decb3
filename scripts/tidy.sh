#!/usr/bin/env bash
# Runs clang-tidy (.clang-tidy's checks, findings as errors) over every
# source file of the project in a build directory's compile_commands.json,
# in parallel; any finding fails it.
#   scripts/tidy.sh [BUILD_DIR]   (default: build-test in the source tree)
#   TIDY_JOBS   parallel runs (default: half the cores)
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build-test}
jobs=${TIDY_JOBS:-$(( ($(nproc) + 1) / 2 ))}
runner=$(command -v run-clang-tidy-14 || command -v run-clang-tidy)
log=$build/tidy.log

# The project's own files only: not the files CMake generates.
if "$runner" -p "$build" -j "$jobs" -quiet \
    "^$root/(platform|symexp|expcalc|cir2mat|symterms|tests|fuzz)/" >"$log" 2>&1; then
  echo "tidy: $(grep -c '"file"' "$build/compile_commands.json") files, no findings"
else
  grep -E '(warning|error): ' "$log" | sed 's/\x1b\[[0-9;]*m//g' | sort -u | head -40
  echo "tidy: FAILED (log: $log)"
  exit 1
fi
