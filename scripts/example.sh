#!/usr/bin/env bash
# Builds both programs and runs them on examples/example.mat: symexp with
# the file name piped in, then expcalc on the result file it wrote.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$root/build-test}

bash "$root/scripts/deps.sh"
(cd "$root" && cmake --preset dev -B "$build") >/dev/null
cmake --build "$build" --target symexp expcalc cir2mat

# The programs read their settings from the current directory; run them in
# a scratch directory so that the examples stay as they are.
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$root/examples/example.mat" "$root/examples/setup.sym" "$root/examples/setup.cal" "$work/"
cd "$work"

echo "== symexp"
printf 'example.mat\n' | "$build/symexp/symexp"
echo
echo "== example.out"
tr -d '\r' < example.out
echo
echo "== expcalc"
printf 'example.out\n' | "$build/expcalc/expcalc"
echo
