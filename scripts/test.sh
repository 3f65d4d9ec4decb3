#!/usr/bin/env bash
# Builds everything and runs the whole test suite (CMake preset dev), then
# the checks of the sources: the format (scripts/format_check.sh) and
# clang-tidy (scripts/tidy.sh); then the same suite under AddressSanitizer
# and UndefinedBehaviorSanitizer (scripts/sanitize.sh), the analyses side by
# side under ThreadSanitizer (scripts/tsan.sh) and each fuzz target for a
# short time (scripts/fuzz.sh). Under CI=true (.ci/run) warnings are errors.
#   BUILD_DIR     build directory (default: build-test in the source tree)
#   BUILD_TYPE    Release or RelWithDebInfo (default)
#   SYMEXP_QUICK  set to 1 to run the plain build's tests only
#   FUZZ_SECONDS  run time of each fuzz target (default 20)
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$root/build-test}
type=${BUILD_TYPE:-RelWithDebInfo}

bash "$root/scripts/deps.sh"
(cd "$root" && cmake --preset dev -B "$build" -DCMAKE_BUILD_TYPE="$type")
cmake --build "$build"
log=$build/ctest-summary.log
(cd "$build" && ctest --output-on-failure -j "$(nproc)") | tee "$log"

if [ "${SYMEXP_QUICK:-0}" != 1 ]; then
  bash "$root/scripts/format_check.sh"
  bash "$root/scripts/tidy.sh" "$build"
  bash "$root/scripts/sanitize.sh"
  bash "$root/scripts/tsan.sh"
  bash "$root/scripts/fuzz.sh" "${FUZZ_SECONDS:-20}"
fi

# The plain build's count, repeated as the last line. ctest counts a
# skipped test among the passed ones and lists it as "(Skipped)" below.
total=$(sed -n 's/.*tests passed, \([0-9]*\) tests failed out of \([0-9]*\).*/\2/p' "$log" | tail -1)
failed=$(sed -n 's/.*tests passed, \([0-9]*\) tests failed out of \([0-9]*\).*/\1/p' "$log" | tail -1)
skipped=$(grep -cE '^[[:space:]]*[0-9]+ - .*\(Skipped\)$' "$log" || true)
echo "tests: $(( ${total:-0} - ${failed:-0} - skipped )) passed, ${failed:-0} failed, $skipped skipped"
