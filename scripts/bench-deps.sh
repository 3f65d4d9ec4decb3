#!/usr/bin/env bash
# Installs what the benchmark needs beyond the ordinary build, on Debian,
# when it is missing: GiNaC (the peer program that the timings are compared
# with), pkg-config to find it, GNU time (to read peak memory), and perf and
# valgrind for profiling.
# Does nothing on a machine that has them all.
set -euo pipefail

missing=()
need_tool() { command -v "$1" >/dev/null 2>&1 || missing+=("$2"); }
need_package() { dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q 'ok installed' || missing+=("$1"); }

need_tool python3 python3
need_tool pkg-config pkg-config
[ -x /usr/bin/time ] || missing+=(time)
need_package libginac-dev
need_tool perf linux-perf
need_tool valgrind valgrind

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

sudo=""
if [ "$(id -u)" -ne 0 ]; then
  sudo="sudo"
fi
echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update
$sudo apt-get install -y --no-install-recommends "${missing[@]}"
