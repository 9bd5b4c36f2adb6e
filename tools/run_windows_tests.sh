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
. tools/stage_timer.sh
trap print_stage_table EXIT
export VELLORA_CACHE_DIR=${VELLORA_CACHE_DIR:-/var/cache/vellora}
export CCACHE_DIR=${CCACHE_DIR:-$VELLORA_CACHE_DIR/ccache}
export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$PWD}
export CCACHE_NOHASHDIR=${CCACHE_NOHASHDIR:-1}

# One-time, minutes; then instant (a stamp in the cache folder). Each script
# prints its folder on standard output and its build on standard error, and
# waits when the same build is already running (tools/run_tests.sh starts them
# early in the background).
prefix_file=$(mktemp)
trap 'rm -f "$prefix_file"; print_stage_table' EXIT
stage "Windows: OpenSSL for mingw (once per machine)" bash -c 'nice -n 19 ./tools/build_mingw_openssl.sh >"$1"' _ "$prefix_file"
VELLORA_MINGW_OPENSSL_DIR=$(cat "$prefix_file")
export VELLORA_MINGW_OPENSSL_DIR
stage "Windows: SQLite for mingw (once per machine)" bash -c 'nice -n 19 ./tools/build_mingw_sqlite.sh >"$1"' _ "$prefix_file"
VELLORA_MINGW_SQLITE_DIR=$(cat "$prefix_file")
export VELLORA_MINGW_SQLITE_DIR
# A few seconds, once per machine.
stage "Windows: QR code generator for mingw (once per machine)" bash -c 'nice -n 19 ./tools/build_mingw_qrcodegen.sh >"$1"' _ "$prefix_file"
VELLORA_MINGW_QRCODEGEN_DIR=$(cat "$prefix_file")
export VELLORA_MINGW_QRCODEGEN_DIR
# The payload (built with the rest) carries mkcert.exe.
stage "Windows: mkcert.exe (once per machine)" bash -c 'nice -n 19 ./tools/build_mkcert_exe.sh >/dev/null'
# Qt takes the longest the first time (about half an hour of both cores):
# when it is not ready yet, everything but the dashboard is built and tested
# while it finishes, and the dashboard comes after.
VELLORA_MINGW_QT_DIR=$(./tools/build_mingw_qt.sh --if-built 2>/dev/null) || VELLORA_MINGW_QT_DIR=
export VELLORA_MINGW_QT_DIR
cross_build() {
  cmake --preset windows-cross -DVELLORA_BUILD_TESTS=ON -DVELLORA_MINGW_OPENSSL_DIR="$VELLORA_MINGW_OPENSSL_DIR" \
    -DVELLORA_MINGW_SQLITE_DIR="$VELLORA_MINGW_SQLITE_DIR" \
    -DVELLORA_MINGW_QT_DIR="$VELLORA_MINGW_QT_DIR" -DVELLORA_MINGW_QRCODEGEN_DIR="$VELLORA_MINGW_QRCODEGEN_DIR" &&
  cmake --build --preset windows-cross -j"$jobs"
}
if [ -n "$VELLORA_MINGW_QT_DIR" ]; then
  stage "Windows: cross build" cross_build
else
  stage "Windows: cross build (all but the dashboard)" cross_build
fi

# The Linux drivers of the whole-program tests: VELLORA_LINUX_BUILD names a
# build that has them (tools/run_tests.sh, whose package test uses that build
# beside this script); alone, this script builds them in build/.
e2e_tests=(http_e2e_tests print_e2e_tests hostile_input_e2e_tests windows_service_e2e_tests
           windows_spooler_e2e_tests)
if [ -n "${VELLORA_LINUX_BUILD:-}" ]; then
  linux_build=$VELLORA_LINUX_BUILD
else
  linux_build=build
  [ -f "$linux_build/CMakeCache.txt" ] ||
    cmake -S . -B "$linux_build" -DCMAKE_BUILD_TYPE=Release -DVELLORA_BUILD_TESTS=ON
  stage "Linux drivers of the whole-program tests" cmake --build "$linux_build" -j"$jobs" --target "${e2e_tests[@]}"
fi

# Headless: no X display, no first-run dialogs, Wine's debug channels off.
. tools/test_lib.sh
headless_wine
WINEPREFIX=$(mktemp -d "${TMPDIR:-/tmp}/vellora-wine.XXXXXX")
export WINEPREFIX
installer_pid=
installer_log=build-logs/installer-wine.log
cleanup() {
  [ -z "$installer_pid" ] || kill -TERM -- "-$installer_pid" 2>/dev/null || true
  wineserver -k 2>/dev/null || true
  rm -rf "$WINEPREFIX"
  rm -f "$prefix_file"
  print_stage_table
}
trap cleanup EXIT
trap "exit 1" INT TERM

# The installer under Wine (label wine) takes minutes, most of them waiting on
# Wine and on its service; in a prefix and on a display of its own, it runs
# beside the other Wine stages as soon as its payload can be built (with the
# dashboard). The payload folder carries mkcert.exe, built once per machine
# from Debian's source.
start_installer_tests() {
  stage "Windows: payload, installer" \
    cmake --build --preset windows-cross -j"$jobs" --target dist installer_probe installer_test_service wine_timeout ||
    return 1
  installer_pid=$(start_detached 0 "Windows: installer under Wine, beside the stages below" "$installer_log" \
    ctest --test-dir build-win -L wine --output-on-failure --no-tests=error)
}
status=0
if [ -n "$VELLORA_MINGW_QT_DIR" ]; then
  start_installer_tests || status=1
fi

stage "Windows: Wine prefix boot" boot_wine_prefix

# A skip fails unless tests/expected_skips.txt accepts it (the Windows
# programs see the Linux root as drive Z:); a run without tests fails too.
skips="$PWD/tests/expected_skips.txt"
VELLORA_EXPECTED_SKIPS="Z:$skips" \
  stage "Windows: unit tests under Wine" ctest --preset windows-cross -j"$jobs" --timeout 600 --no-tests=error \
    -LE 'gui|wine' || status=1

# The same whole-program tests as for the Linux program, against Vellora.exe
# under Wine. One at a time: under Wine they share the prefix's C:\ProgramData.
VELLORA_PROGRAM="$PWD/build-win/src/service/Vellora.exe"
export VELLORA_PROGRAM
regex="^($(IFS='|'; echo "${e2e_tests[*]}"))\$"
VELLORA_EXPECTED_SKIPS="$skips" \
  stage "Windows: whole-program tests against Vellora.exe" \
  ctest --test-dir "$linux_build" -R "$regex" -j1 --output-on-failure --timeout 900 --no-tests=error || status=1

if [ -z "$VELLORA_MINGW_QT_DIR" ]; then
  # Waits for the background build, or builds Qt here at normal priority.
  stage "Windows: Qt for mingw (once per machine)" bash -c './tools/build_mingw_qt.sh >"$1"' _ "$prefix_file"
  VELLORA_MINGW_QT_DIR=$(cat "$prefix_file")
  stage "Windows: cross build (the dashboard)" cross_build
  start_installer_tests || status=1
fi

# The dashboard: its window tests and the real Vellora_Config.exe, in a Wine
# prefix of their own booted on an Xvfb display.
stage "Windows: dashboard under Wine" ./tools/run_gui_wine_tests.sh build-win || status=1

# The dashboard's relink kit links the same program again against the same Qt.
# Its absence is a failure too: the LGPL asks for it beside every payload.
check_relink_kit() {
  local kit=build-win/dist/Vellora_Config-relink
  sizes() { x86_64-w64-mingw32-size -A "$1" | awk 'NR > 2 && NF == 3 {print $1, $2}'; }
  if [ -d "$kit" ] && "$kit/link.sh" "$VELLORA_MINGW_QT_DIR" &&
     ./tools/check_windows_imports.sh "$kit/Vellora_Config.exe" &&
     [ "$(sizes "$kit/Vellora_Config.exe")" = "$(sizes build-win/src/gui/Vellora_Config.exe)" ]; then
    echo "relink kit: Vellora_Config.exe linked again, same sections, system DLLs only"
  else
    echo "relink kit: FAILED (missing, or the relinked program differs)" >&2
    return 1
  fi
}
stage "Windows: dashboard relink kit" check_relink_kit || status=1

# The installer: the shipped Vellora_Setup.exe for real, then its window
# (tools/installer_wine_test.sh).
if [ -n "$installer_pid" ]; then
  stage "Windows: waiting for the installer under Wine" wait_detached "$installer_log" "$installer_pid" || status=1
  installer_pid=
fi
exit "$status"
