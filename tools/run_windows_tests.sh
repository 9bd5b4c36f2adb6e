#!/usr/bin/env bash
# Builds the Windows programs' code (portable core, Windows seams, their unit
# tests) with the mingw-w64 cross compiler and runs the tests under Wine, in a
# fresh Wine prefix that is removed afterwards. Called by tools/run_tests.sh.
# Wine may print messages of its own; only the tests' exit statuses count.
set -euo pipefail
cd "$(dirname "$0")/.."

if [ -n "${VELLORA_UPDATE_GOLDEN+set}" ]; then
  echo "run_windows_tests.sh: VELLORA_UPDATE_GOLDEN is set; unset it (it rewrites tests/receipt/golden)" >&2
  exit 1
fi

if ! command -v x86_64-w64-mingw32-g++-posix >/dev/null || ! command -v wine >/dev/null; then
  ./tools/setup.sh
fi

jobs=$(nproc)

cmake --preset windows-cross -DVELLORA_BUILD_TESTS=ON
cmake --build --preset windows-cross -j"$jobs"

# Headless: no X display, no first-run dialogs, Wine's debug channels off.
unset DISPLAY WAYLAND_DISPLAY
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="
WINEPREFIX=$(mktemp -d "${TMPDIR:-/tmp}/vellora-wine.XXXXXX")
export WINEPREFIX
cleanup() {
  wineserver -k 2>/dev/null || true
  rm -rf "$WINEPREFIX"
}
trap cleanup EXIT
trap "exit 1" INT TERM

# Make the prefix, let that first Wine session end (its settings saved), then
# boot once more under one Wine server kept for the whole run. The boot starts
# Wine's own background programs (services, the RPC service) here, not inside
# a test: started from a test, they cost it seconds of waiting.
if ! wine wineboot --init </dev/null >"$WINEPREFIX/wineboot.log" 2>&1; then
  cat "$WINEPREFIX/wineboot.log" >&2
  echo "run_windows_tests.sh: wineboot reported a failure; the tests decide" >&2
fi
timeout 120 wineserver -w || wineserver -k
wineserver -p
wine wineboot </dev/null >>"$WINEPREFIX/wineboot.log" 2>&1 || true

# A skip fails unless tests/expected_skips.txt accepts it (drive Z: is the root).
VELLORA_EXPECTED_SKIPS="Z:$PWD/tests/expected_skips.txt" \
  ctest --preset windows-cross -j"$jobs" --timeout 600 --no-tests=error
