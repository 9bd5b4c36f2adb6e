#!/usr/bin/env bash
# Builds the Windows programs with the mingw-w64 cross compiler (Vellora.exe
# whole, with HTTPS from an OpenSSL built once per machine from Debian's
# source) and tests them under Wine, in a fresh Wine prefix that is removed
# afterwards: the unit tests of the Windows build, then the Linux
# whole-program tests against Vellora.exe (HTTP, HTTPS, service mode, the
# spooler). Called by tools/run_tests.sh, after the Linux build in build/.
# Wine may print messages of its own; only the tests' exit statuses count.
set -euo pipefail
cd "$(dirname "$0")/.."

if ! command -v x86_64-w64-mingw32-g++-posix >/dev/null || ! command -v wine >/dev/null ||
   ! command -v dpkg-source >/dev/null; then
  ./tools/setup.sh
fi

jobs=$(nproc)

# One-time, minutes; then instant (a stamp in the cache folder).
VELLORA_MINGW_OPENSSL_DIR=$(nice -n 19 ./tools/build_mingw_openssl.sh | tail -n 1)
export VELLORA_MINGW_OPENSSL_DIR

cmake --preset windows-cross -DVELLORA_MINGW_OPENSSL_DIR="$VELLORA_MINGW_OPENSSL_DIR"
cmake --build --preset windows-cross -j"$jobs"

# The Linux drivers of the whole-program tests (built by tools/run_tests.sh;
# built here when this script runs alone).
linux_build=${VELLORA_LINUX_BUILD:-build}
[ -f "$linux_build/CMakeCache.txt" ] || cmake -S . -B "$linux_build" -DCMAKE_BUILD_TYPE=Release
e2e_tests=(http_e2e_tests print_e2e_tests windows_service_e2e_tests windows_spooler_e2e_tests)
cmake --build "$linux_build" -j"$jobs" --target "${e2e_tests[@]}"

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
# a test: started from a test, they cost it seconds of waiting. The kept
# server also keeps the service manager between the `sc` commands.
if ! wine wineboot --init </dev/null >"$WINEPREFIX/wineboot.log" 2>&1; then
  cat "$WINEPREFIX/wineboot.log" >&2
  echo "run_windows_tests.sh: wineboot reported a failure; the tests decide" >&2
fi
timeout 120 wineserver -w || wineserver -k
wineserver -p
wine wineboot </dev/null >>"$WINEPREFIX/wineboot.log" 2>&1 || true

status=0
ctest --preset windows-cross -j"$jobs" --timeout 600 || status=1

# The same whole-program tests as for the Linux program, against Vellora.exe
# under Wine. One at a time: under Wine they share the prefix's C:\ProgramData.
VELLORA_PROGRAM="$PWD/build-win/src/service/Vellora.exe"
export VELLORA_PROGRAM
regex="^($(IFS='|'; echo "${e2e_tests[*]}"))\$"
ctest --test-dir "$linux_build" -R "$regex" -j1 --output-on-failure --timeout 900 || status=1
exit "$status"
