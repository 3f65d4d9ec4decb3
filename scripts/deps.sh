#!/usr/bin/env bash
# Installs the tools that building and testing need, on Debian, when they
# are missing. Does nothing on a machine that has them all.
set -euo pipefail

missing=()
need_tool() { command -v "$1" >/dev/null 2>&1 || missing+=("$2"); }
need_package() { dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q 'ok installed' || missing+=("$1"); }

need_tool make build-essential
need_tool g++ g++
need_tool clang++ clang
need_tool cmake cmake
need_tool ninja ninja-build
need_package libgtest-dev
need_package libgmock-dev
need_package libbenchmark-dev
need_package libclang-rt-dev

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
