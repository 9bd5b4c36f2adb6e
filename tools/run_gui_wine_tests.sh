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
# from Wine (see tools/wine_fonts.sh), and the prefix is set up like a Windows
# desktop for the window tests: Wine has no "Segoe UI", the style's font, and
# would fall back to a serif face, so Wine's font replacement maps it to DejaVu
# Sans; and Wine's windows are unmanaged, since Xvfb has no window manager
# that Wine would wait for (about 2 s for every window shown).
set -euo pipefail
cd "$(dirname "$0")/.."
build=$(realpath "${1:-build-win}")

. tools/test_lib.sh
headless_wine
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
# Larger than the largest window the tests open (1280 x 800): Wine keeps a
# window within the screen less its edges.
start_xvfb 1600x1000

DISPLAY=$display boot_wine_prefix
timeout 60 wine reg add 'HKCU\Software\Wine\Fonts\Replacements' /v 'Segoe UI' /t REG_SZ /d 'DejaVu Sans' /f >/dev/null
timeout 60 wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /t REG_SZ /d N /f >/dev/null

# A skip fails unless tests/expected_skips.txt accepts it (drive Z: is the Linux root).
status=0
VELLORA_EXPECTED_SKIPS="Z:$PWD/tests/expected_skips.txt" VELLORA_WINE_DISPLAY=$display ctest --test-dir "$build" -L gui --output-on-failure --timeout 300 \
  --no-tests=error || status=1
DISPLAY=$display ./tools/check_dashboard_wine.sh "$build" || status=1
exit "$status"
