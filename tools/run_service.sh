#!/usr/bin/env bash
# Sets up the machine, builds the service program and runs it in the foreground.
set -euo pipefail
cd "$(dirname "$0")/.."

./tools/setup.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release
cmake --build build -j"$(nproc)" --target Vellora
exec ./build/src/service/Vellora
