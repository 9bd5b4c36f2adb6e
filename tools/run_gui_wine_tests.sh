#!/usr/bin/env bash
# The dashboard under Wine, on an Xvfb display, in a fresh Wine prefix of its
# own (removed afterwards): the window tests of the Windows build (label gui,
# screenshots of each page into BUILD_DIR/screenshots), then the real
# Vellora_Config.exe started as a user would (tools/check_dashboard_wine.sh).
#
#   tools/run_gui_wine_tests.sh [BUILD_DIR]    (default build-win, built)
#
# The prefix is booted with the display set: a prefix booted headless gives
# every later program Wine's display-less driver, where Qt gets no native
# windows and a message box can never be closed. The colour emoji font is kept
# from Wine (see tools/wine_fonts.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
build=$(realpath "${1:-build-win}")

unset DISPLAY WAYLAND_DISPLAY
export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
WINEPREFIX=$(mktemp -d "${TMPDIR:-/tmp}/vellora-wine-gui.XXXXXX")
export WINEPREFIX
work=$(mktemp -d "${TMPDIR:-/tmp}/vellora-gui-fonts.XXXXXX")
xvfb_pid=
cleanup() {
  wineserver -k 2>/dev/null || true
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
  rm -rf "$WINEPREFIX" "$work"
}
trap cleanup EXIT
trap "exit 1" INT TERM

. tools/wine_fonts.sh
wine_fonts_without_color_emoji "$work"
. tools/xvfb_display.sh
start_xvfb 1280x800

DISPLAY=$display wine wineboot --init </dev/null >"$WINEPREFIX/wineboot.log" 2>&1 || cat "$WINEPREFIX/wineboot.log" >&2
timeout 120 wineserver -w || wineserver -k
wineserver -p >/dev/null 2>&1
DISPLAY=$display wine wineboot </dev/null >>"$WINEPREFIX/wineboot.log" 2>&1 || true

status=0
VELLORA_WINE_DISPLAY=$display ctest --test-dir "$build" -L gui --output-on-failure --timeout 300 \
  --no-tests=error || status=1
DISPLAY=$display ./tools/check_dashboard_wine.sh "$build" || status=1
exit "$status"
