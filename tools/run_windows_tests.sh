#!/usr/bin/env bash
# Builds the Windows programs with the mingw-w64 cross compiler (Vellora.exe
# whole, with HTTPS from an OpenSSL built once per machine from Debian's
# source) and tests them under Wine, in a fresh Wine prefix that is removed
# afterwards: the unit tests of the Windows build, then the Linux
# whole-program tests against Vellora.exe (HTTP, HTTPS, hostile input,
# service mode, the spooler), the dashboard's windows and the installer.
# Called by tools/run_tests.sh, after the Linux build in build/.
# Wine may print messages of its own; only the tests' exit statuses count.
set -euo pipefail
cd "$(dirname "$0")/.."

if [ -n "${VELLORA_UPDATE_GOLDEN+set}" ]; then
  echo "run_windows_tests.sh: VELLORA_UPDATE_GOLDEN is set; unset it (it rewrites tests/receipt/golden)" >&2
  exit 1
fi

if ! command -v x86_64-w64-mingw32-g++-posix >/dev/null || ! command -v wine >/dev/null ||
   ! command -v dpkg-source >/dev/null; then
  ./tools/setup.sh
fi

jobs=$(nproc)

# One-time, minutes; then instant (a stamp in the cache folder).
VELLORA_MINGW_OPENSSL_DIR=$(nice -n 19 ./tools/build_mingw_openssl.sh | tail -n 1)
export VELLORA_MINGW_OPENSSL_DIR
# One-time, about half an hour of both cores (the longest step of a first run,
# so at normal priority); then instant.
VELLORA_MINGW_QT_DIR=$(./tools/build_mingw_qt.sh | tail -n 1)
export VELLORA_MINGW_QT_DIR

cmake --preset windows-cross -DVELLORA_BUILD_TESTS=ON -DVELLORA_MINGW_OPENSSL_DIR="$VELLORA_MINGW_OPENSSL_DIR" \
  -DVELLORA_MINGW_QT_DIR="$VELLORA_MINGW_QT_DIR"
cmake --build --preset windows-cross -j"$jobs"

# The Linux drivers of the whole-program tests (built by tools/run_tests.sh;
# built here when this script runs alone).
linux_build=${VELLORA_LINUX_BUILD:-build}
[ -f "$linux_build/CMakeCache.txt" ] || cmake -S . -B "$linux_build" -DCMAKE_BUILD_TYPE=Release -DVELLORA_BUILD_TESTS=ON
e2e_tests=(http_e2e_tests print_e2e_tests hostile_input_e2e_tests windows_service_e2e_tests
           windows_spooler_e2e_tests)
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

. tools/wine_prefix.sh
boot_wine_prefix

# A skip fails unless tests/expected_skips.txt accepts it (the Windows
# programs see the Linux root as drive Z:); a run without tests fails too.
skips="$PWD/tests/expected_skips.txt"
status=0
VELLORA_EXPECTED_SKIPS="Z:$skips" \
  ctest --preset windows-cross -j"$jobs" --timeout 600 --no-tests=error -LE gui || status=1

# The dashboard: its window tests and the real Vellora_Config.exe, in a Wine
# prefix of their own booted on an Xvfb display.
./tools/run_gui_wine_tests.sh build-win || status=1

# The same whole-program tests as for the Linux program, against Vellora.exe
# under Wine. One at a time: under Wine they share the prefix's C:\ProgramData.
VELLORA_PROGRAM="$PWD/build-win/src/service/Vellora.exe"
export VELLORA_PROGRAM
regex="^($(IFS='|'; echo "${e2e_tests[*]}"))\$"
VELLORA_EXPECTED_SKIPS="$skips" \
  ctest --test-dir "$linux_build" -R "$regex" -j1 --output-on-failure --timeout 900 --no-tests=error || status=1

# --- Installer (Vellora_Setup) -------------------------------------------
# mkcert.exe for the payload (built once per machine from Debian's source),
# the payload folder and Vellora_Setup.exe, then the installer for real in a
# fresh Wine prefix of its own, with screenshots of its window (Xvfb).
./tools/build_mkcert_exe.sh >/dev/null
cmake --build --preset windows-cross -j"$jobs" --target dist installer_probe installer_test_service wine_timeout
./tools/run_installer_wine_tests.sh build-win || status=1

# The dashboard's relink kit links the same program again against the same Qt.
kit=build-win/dist/Vellora_Config-relink
if [ -d "$kit" ]; then
  sizes() { x86_64-w64-mingw32-size -A "$1" | awk 'NR > 2 && NF == 3 {print $1, $2}'; }
  if "$kit/link.sh" "$VELLORA_MINGW_QT_DIR" && ./tools/check_windows_imports.sh "$kit/Vellora_Config.exe" &&
     [ "$(sizes "$kit/Vellora_Config.exe")" = "$(sizes build-win/src/gui/Vellora_Config.exe)" ]; then
    echo "relink kit: Vellora_Config.exe linked again, same sections, system DLLs only"
  else
    echo "relink kit: FAILED" >&2
    status=1
  fi
fi
exit "$status"
