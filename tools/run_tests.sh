#!/usr/bin/env bash
# Sets up the machine, builds everything and runs every test: the normal
# build, then the unit tests again under AddressSanitizer and UBSan.
set -euo pipefail
cd "$(dirname "$0")/.."

./tools/setup.sh

jobs=$(nproc)

cmake -S . -B build -DCMAKE_BUILD_TYPE=Release
cmake --build build -j"$jobs"
ctest --test-dir build --output-on-failure
./tools/run_package_tests.sh build

cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=Debug -DVELLORA_SANITIZE=ON -DVELLORA_BUILD_BENCH=OFF
cmake --build build-asan -j"$jobs"
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  ctest --test-dir build-asan -L unit --output-on-failure
./tools/run_fuzz.sh  # libFuzzer targets under ASan+UBSan, about 60 s each

# The Windows programs' code, cross-built with mingw-w64, its tests under Wine.
./tools/run_windows_tests.sh
