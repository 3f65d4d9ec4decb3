#!/usr/bin/env bash
# Checks that every tracked C++ file is in .clang-format's style
# (clang-format 14); names each place that is not and exits with 1.
#   CLANG_FORMAT   the program (default: clang-format-14, else clang-format)
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
format=${CLANG_FORMAT:-$(command -v clang-format-14 || command -v clang-format)}
cd "$root"
git ls-files -z '*.cc' '*.h' | xargs -0 "$format" --dry-run -Werror
echo "format: $(git ls-files '*.cc' '*.h' | wc -l) files in style"
