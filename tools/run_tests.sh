#!/usr/bin/env bash
# Sets up the machine, builds everything and runs every test: the normal
# build, then the unit tests again under AddressSanitizer and UBSan.
# It fails on a build without tests, on a hang (every test has a time-out)
# and on a skip that tests/expected_skips.txt does not accept.
set -euo pipefail
cd "$(dirname "$0")/.."

# Left set in a shell, it would rewrite the golden files during a green run.
if [ -n "${VELLORA_UPDATE_GOLDEN+set}" ]; then
  echo "run_tests.sh: VELLORA_UPDATE_GOLDEN is set; unset it (it rewrites tests/receipt/golden)" >&2
  exit 1
fi

./tools/setup.sh

# One compiler cache for every build folder and clone: a source compiled once
# with the same flags is not compiled again.
export CCACHE_DIR=${CCACHE_DIR:-${VELLORA_CACHE_DIR:-/var/cache/vellora}/ccache}
export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$PWD}
export CCACHE_MAXSIZE=${CCACHE_MAXSIZE:-8G}
jobs=$(nproc)
export VELLORA_EXPECTED_SKIPS="$PWD/tests/expected_skips.txt"
# A test without its own TIMEOUT property still may not hang the run.
ctest_args=(--output-on-failure --no-tests=error --timeout 600)

cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DVELLORA_BUILD_TESTS=ON
cmake --build build -j"$jobs"
ctest --test-dir build "${ctest_args[@]}"
./tools/run_package_tests.sh build

cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=Debug -DVELLORA_SANITIZE=ON -DVELLORA_BUILD_TESTS=ON -DVELLORA_BUILD_BENCH=OFF
cmake --build build-asan -j"$jobs"
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  ctest --test-dir build-asan -L unit "${ctest_args[@]}"
./tools/run_fuzz.sh  # libFuzzer targets under ASan+UBSan, about 60 s each

# The Windows programs' code, cross-built with mingw-w64, its tests under Wine.
./tools/run_windows_tests.sh
