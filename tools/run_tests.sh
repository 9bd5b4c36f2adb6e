#!/usr/bin/env bash
# Sets up the machine, builds everything and runs every test: the normal
# build, then the unit and whole-program tests again under AddressSanitizer
# and UBSan, fuzzing, and the Windows programs under Wine.
# It fails on a build without tests, on a hang (every test has a time-out)
# and on a skip that tests/expected_skips.txt does not accept. It ends with
# one line per stage with its elapsed and CPU time.
set -euo pipefail
cd "$(dirname "$0")/.."

# Left set in a shell, these would rewrite the golden files, or narrow a green
# run to some tests without a word.
for var in VELLORA_UPDATE_GOLDEN GTEST_FILTER; do
  if [ -n "${!var+set}" ]; then
    echo "run_tests.sh: $var is set; unset it (the test command runs every test and rewrites nothing)" >&2
    exit 1
  fi
done

. tools/stage_timer.sh
prereq_pids=()
finish() {
  local run_status=$?
  # A background build still running is stopped; the next run resumes it.
  for pid in "${prereq_pids[@]}"; do kill -TERM -- "-$pid" 2>/dev/null || true; done
  print_stage_table
  exit "$run_status"
}
trap finish EXIT
trap "exit 1" INT TERM

stage "set-up (Debian packages)" ./tools/setup.sh

# One compiler cache for every build folder and clone: a source compiled once
# with the same flags is not compiled again.
export VELLORA_CACHE_DIR=${VELLORA_CACHE_DIR:-/var/cache/vellora}
export CCACHE_DIR=${CCACHE_DIR:-$VELLORA_CACHE_DIR/ccache}
export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$PWD}
export CCACHE_MAXSIZE=${CCACHE_MAXSIZE:-8G}
# Builds with debug information (sanitizers, fuzzing) would otherwise be keyed
# on their folder too, and miss in every new clone.
export CCACHE_NOHASHDIR=${CCACHE_NOHASHDIR:-1}

# The Windows build's once-per-machine prerequisites (OpenSSL, SQLite, Qt and
# mkcert.exe for mingw-w64; instant once cached) start now in the background
# at the lowest priority, so they use the CPU that the Linux tests leave idle
# while they wait on sockets, cupsd and Chromium. The Windows stage waits for
# each (they take a lock) and finishes whatever did not. Their output goes to
# build-logs/.
mkdir -p build-logs
start_prereq() {
  local name=$1 label=$2
  shift 2
  prereq_pids+=("$(start_detached 19 "$label" "build-logs/$name.log" "$@")")
}
start_prereq openssl-mingw "background: OpenSSL for mingw" ./tools/build_mingw_openssl.sh
start_prereq sqlite-mingw "background: SQLite for mingw" ./tools/build_mingw_sqlite.sh
start_prereq qt-mingw "background: Qt for mingw" ./tools/build_mingw_qt.sh
start_prereq mkcert-exe "background: mkcert.exe" ./tools/build_mkcert_exe.sh
start_prereq qrcodegen-mingw "background: QR code generator for mingw" ./tools/build_mingw_qrcodegen.sh

# Fuzzing (one core, five minutes once built) is the longest stage when the
# builds come from the cache: it starts first and runs beside all the others.
# Its outcome and output come at the end.
fuzz_log=build-logs/fuzzing.log
fuzz_pid=$(start_detached 0 "fuzzing (libFuzzer), beside the stages below" "$fuzz_log" \
  env VELLORA_FUZZ_JOBS=1 ./tools/run_fuzz.sh)
prereq_pids+=("$fuzz_pid")

jobs=$(nproc)
export VELLORA_EXPECTED_SKIPS="$PWD/tests/expected_skips.txt"
# A test without its own TIMEOUT property still may not hang the run.
ctest_args=(--output-on-failure --no-tests=error --timeout 600)

stage "Linux Release: build" bash -c '
  cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DVELLORA_BUILD_TESTS=ON &&
  cmake --build build -j"$1"' _ "$jobs"
# Most tests wait (on sockets, child programs, time-outs) rather than compute:
# two per core keep both busy. The longest start first (their COST).
test_jobs=$((2 * jobs))
# All but the package's steps, which come later (below).
stage "Linux Release: tests" ctest --test-dir build -LE package -j"$test_jobs" "${ctest_args[@]}"

# Line tables (-g1) are all a sanitizer report needs, and compile about 15 %
# faster than full debug information.
stage "ASan+UBSan: build" bash -c '
  cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG=-g1 -DVELLORA_SANITIZE=ON \
    -DVELLORA_BUILD_TESTS=ON -DVELLORA_BUILD_BENCH=OFF &&
  cmake --build build-asan -j"$1"' _ "$jobs"
# The unit tests and the whole-program tests (the programs under test are
# the sanitized ones).
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  LSAN_OPTIONS="suppressions=$PWD/tests/lsan_suppressions.txt" \
  stage "ASan+UBSan: unit and whole-program tests" \
  ctest --test-dir build-asan -L 'unit|e2e' -j"$test_jobs" "${ctest_args[@]}"

# The package's steps (label package: dpkg, cupsd, Chromium; mostly waiting)
# run beside the Windows stages, which do not use build/ but for reading, nor
# run the Linux program: the installed package's certificate in /opt/Vellora
# would turn a Linux program under test to HTTPS. Their outcome and output
# come at the end.
package_log=build-logs/package.log
package_pid=$(start_detached 0 "Linux package, beside the Windows stages" "$package_log" \
  ctest --test-dir build -L package "${ctest_args[@]}")
prereq_pids+=("$package_pid")

# The Windows programs' code, cross-built with mingw-w64, its tests under Wine
# (the Linux drivers of its whole-program tests are in build/, built above).
windows_status=0
VELLORA_LINUX_BUILD=build ./tools/run_windows_tests.sh || windows_status=$?

package_result=0
stage "waiting for the package test" wait_detached "$package_log" "$package_pid" || package_result=1
fuzz_result=0
stage "waiting for fuzzing" wait_detached "$fuzz_log" "$fuzz_pid" || fuzz_result=1
[ "$windows_status" = 0 ] || exit "$windows_status"
[ "$package_result" = 0 ] || exit 1
exit "$fuzz_result"
