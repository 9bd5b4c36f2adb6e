#!/usr/bin/env bash
# Fails when a C++ file of the tree is not laid out as .clang-format says.
# Fix with: clang-format -i $(git ls-files '*.cpp' '*.h' ':!third_party')
set -euo pipefail
cd "${1:-$(dirname "$0")/..}"
mapfile -t files < <(git ls-files '*.cpp' '*.h' ':!third_party')
clang-format --dry-run -Werror "${files[@]}"
