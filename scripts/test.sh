#!/usr/bin/env bash
# Builds everything and runs the whole test suite.
#   BUILD_DIR   build directory (default: build-test in the source tree)
#   BUILD_TYPE  Release or RelWithDebInfo (default)
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$root/build-test}
type=${BUILD_TYPE:-RelWithDebInfo}

bash "$root/scripts/deps.sh"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE="$type"
cmake --build "$build"
cd "$build"
ctest --output-on-failure -j "$(nproc)"
