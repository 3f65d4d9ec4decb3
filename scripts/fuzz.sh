#!/usr/bin/env bash
# Builds the libFuzzer targets (clang, address and undefined behaviour
# sanitizers) and runs each of them side by side for a number of seconds,
# starting from the seed files in fuzz/corpus. Any crash, leak, sanitizer
# report or hang fails the script; the input that caused it is kept.
#
#   scripts/fuzz.sh [SECONDS] [TARGET...]
#     SECONDS   run time of each target (default 20, for CI; e.g. 600 by hand)
#     TARGET    symexp_run_fuzz setup_sym_fuzz expcalc_run_fuzz setup_cal_fuzz
#               cir2mat_fuzz symterms_fuzz
#               (default: all six)
#   BUILD_DIR   build directory (default: build-fuzz in the source tree)
#
# Inputs found along the way accumulate in BUILD_DIR/fuzz-corpus/TARGET and
# are used again by the next run; logs go to BUILD_DIR/fuzz-logs, inputs that
# fail to BUILD_DIR/fuzz-artifacts.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$root/build-fuzz}
seconds=${1:-20}
shift || true
targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  targets=(symexp_run_fuzz setup_sym_fuzz expcalc_run_fuzz setup_cal_fuzz cir2mat_fuzz
    symterms_fuzz)
fi

bash "$root/scripts/deps.sh"
(cd "$root" && cmake --preset fuzz -B "$build") >/dev/null
cmake --build "$build" --target "${targets[@]}"

export ASAN_OPTIONS="detect_leaks=1:detect_stack_use_after_return=1${ASAN_OPTIONS:+:$ASAN_OPTIONS}"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1${UBSAN_OPTIONS:+:$UBSAN_OPTIONS}"

logs=$build/fuzz-logs
artifacts=$build/fuzz-artifacts
mkdir -p "$logs" "$artifacts"

pids=()
for t in "${targets[@]}"; do
  seeds=$root/fuzz/corpus/${t%_fuzz}
  corpus=$build/fuzz-corpus/$t
  mkdir -p "$corpus"
  "$build/fuzz/$t" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=4096 \
    -max_len=16384 -print_final_stats=1 -artifact_prefix="$artifacts/$t-" \
    "$corpus" "$seeds" >"$logs/$t.log" 2>&1 &
  pids+=($!)
done

failed=0
for i in "${!targets[@]}"; do
  t=${targets[$i]}
  if wait "${pids[$i]}"; then
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$logs/$t.log" | tail -1)
    echo "$t: ${runs:-?} inputs in ${seconds} s, no findings"
  else
    failed=1
    echo "$t: FAILED (log: $logs/$t.log)"
    grep -E '^(==[0-9]+==ERROR|SUMMARY|artifact_prefix|Test unit written)' "$logs/$t.log" | head -10 || true
  fi
done
exit $failed
