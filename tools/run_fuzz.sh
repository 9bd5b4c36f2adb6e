#!/usr/bin/env bash
# Builds the fuzz targets (tests/fuzz) with clang, libFuzzer, ASan and UBSan
# into build-fuzz/ and runs each one for a bounded time, starting from its
# committed corpus. Fails on any crash, sanitizer report, leak, time-out or
# memory excess; the input that caused it is kept in build-fuzz/findings/.
# VELLORA_FUZZ_SECONDS sets the time per target (default 60), VELLORA_FUZZ_JOBS
# how many targets run at once (default: one per core). The time-out
# per input is 30 s: under ASan a logo at the decoder's pixel bound (2^25
# pixels) takes about 14 s to decode and dither.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)

seconds=${VELLORA_FUZZ_SECONDS:-60}
targets=(receipt raster_logo settings print_routes http_reader)

# Line tables (-g1) are enough for the sanitizers' reports.
cmake -S . -B build-fuzz -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O2 -g1 -DNDEBUG" \
  -DVELLORA_FUZZ=ON -DVELLORA_BUILD_BENCH=OFF >/dev/null
nice -n 19 cmake --build build-fuzz -j"$(nproc)" --target "${targets[@]/#/fuzz_}"

# One target per core at a time (libFuzzer itself uses one).
run_target() {
  local t=$1
  # New inputs go to build-fuzz/corpus; the committed seeds are only read.
  local work=$root/build-fuzz/corpus/$t findings=$root/build-fuzz/findings/$t log=build-fuzz/fuzz_$t.log
  mkdir -p "$work" "$findings"
  ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    "build-fuzz/tests/fuzz/fuzz_$t" "$work" "$root/tests/fuzz/corpus/$t" \
      -max_total_time="$seconds" -rss_limit_mb=1024 -timeout=30 -max_len=65536 \
      -artifact_prefix="$findings/" -print_final_stats=1 >"$log" 2>&1
}
report() {
  local t=$1 status=$2 log=build-fuzz/fuzz_$1.log
  echo "== fuzz_$t (${seconds} s)"
  if [ "$status" -eq 0 ]; then
    grep -E '^#[0-9]+.*DONE|^stat::number_of_executed_units|^stat::peak_rss_mb' "$log" || true
  else
    failed+=("$t")
    grep -E 'ERROR|SUMMARY|Test unit written' "$log" || tail -n 20 "$log"
  fi
}

failed=()
parallel=${VELLORA_FUZZ_JOBS:-$(nproc)}
for ((i = 0; i < ${#targets[@]}; i += parallel)); do
  batch=("${targets[@]:i:parallel}")
  pids=()
  for t in "${batch[@]}"; do
    run_target "$t" &
    pids+=("$!")
  done
  for j in "${!batch[@]}"; do
    status=0
    wait "${pids[$j]}" || status=$?
    report "${batch[$j]}" "$status"
  done
done

if [ ${#failed[@]} -gt 0 ]; then
  echo "Fuzzing found failures in: ${failed[*]} (inputs in build-fuzz/findings/, logs build-fuzz/fuzz_*.log)"
  exit 1
fi
echo "Fuzzing: no failure in ${#targets[@]} targets"
