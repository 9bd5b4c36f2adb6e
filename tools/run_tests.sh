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
  local name=$1 label=$2 pid
  shift 2
  # setsid gives each build a session, and so a scheduler autogroup, of its
  # own; nice alone ranks a process only within its group, and every group
  # gets an equal share. The group's own nice is raised too, or each build
  # would take as much CPU as the tests. Started from a subshell, the build is
  # not this shell's child: its CPU time would otherwise count in whichever
  # stage was running when it ended. It records its own line instead.
  pid=$( (setsid bash -c '
      echo 19 >/proc/self/autogroup 2>/dev/null || true
      . tools/stage_timer.sh
      label=$1 start=$SECONDS status=0
      shift
      nice -n 19 "$@" || status=$?
      record_stage "$label" "$((SECONDS - start))" "$status" "$(children_cpu_ticks)"
      exit "$status"' _ "$label" "$@" >"build-logs/$name.log" 2>&1 </dev/null & echo "$!") )
  prereq_pids+=("$pid")
}
start_prereq openssl-mingw "background: OpenSSL for mingw" ./tools/build_mingw_openssl.sh
start_prereq sqlite-mingw "background: SQLite for mingw" ./tools/build_mingw_sqlite.sh
start_prereq qt-mingw "background: Qt for mingw" ./tools/build_mingw_qt.sh
start_prereq mkcert-exe "background: mkcert.exe" ./tools/build_mkcert_exe.sh
start_prereq qrcodegen-mingw "background: QR code generator for mingw" ./tools/build_mingw_qrcodegen.sh

jobs=$(nproc)
export VELLORA_EXPECTED_SKIPS="$PWD/tests/expected_skips.txt"
# A test without its own TIMEOUT property still may not hang the run.
ctest_args=(--output-on-failure --no-tests=error --timeout 600)

stage "Linux Release: build" bash -c '
  cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DVELLORA_BUILD_TESTS=ON &&
  cmake --build build -j"$1"' _ "$jobs"
stage "Linux Release: tests" ctest --test-dir build "${ctest_args[@]}"
stage "Linux package" ./tools/run_package_tests.sh build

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
  stage "ASan+UBSan: unit and whole-program tests" ctest --test-dir build-asan -L 'unit|e2e' "${ctest_args[@]}"

# Fuzzing runs beside the Windows stages, one target at a time on one core:
# those stages mostly wait on Wine, and fuzzing's five minutes would otherwise
# add to the run's. Detached like the builds above (its CPU time is its own
# line); its outcome is read from a file at the end.
fuzz_status=build-logs/fuzzing.status
rm -f "$fuzz_status"
fuzz_pid=$( (setsid bash -c '
    . tools/stage_timer.sh
    status=0
    VELLORA_FUZZ_JOBS=1 stage "fuzzing (libFuzzer), beside the Windows stages" ./tools/run_fuzz.sh || status=$?
    echo "$status" >"$1"' _ "$fuzz_status" >build-logs/fuzzing.log 2>&1 </dev/null & echo "$!") )
prereq_pids+=("$fuzz_pid")

# The Windows programs' code, cross-built with mingw-w64, its tests under Wine.
windows_status=0
./tools/run_windows_tests.sh || windows_status=$?

wait_for_fuzzing() {
  while [ ! -f "$fuzz_status" ] && kill -0 "$fuzz_pid" 2>/dev/null; do sleep 1; done
  cat build-logs/fuzzing.log
  [ "$(cat "$fuzz_status" 2>/dev/null)" = 0 ]
}
fuzz_result=0
stage "waiting for fuzzing" wait_for_fuzzing || fuzz_result=1
[ "$windows_status" = 0 ] || exit "$windows_status"
exit "$fuzz_result"
