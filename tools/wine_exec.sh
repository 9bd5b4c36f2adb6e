#!/usr/bin/env bash
# Runs a Windows program under Wine, headless and quiet: the emulator that
# ctest puts in front of every test program of the Windows cross build.
# Wine's own messages may appear; the program's exit status is passed through.
set -euo pipefail

# No first-run dialog: the .NET (mscoree) and HTML (mshtml) installers stay
# off. Console programs need no X display; the window tests (label gui) get
# the one named in VELLORA_WINE_DISPLAY (tools/run_gui_wine_tests.sh sets it).
unset DISPLAY WAYLAND_DISPLAY
if [ -n "${VELLORA_WINE_DISPLAY:-}" ]; then export DISPLAY=$VELLORA_WINE_DISPLAY; fi
export WINEDEBUG="${WINEDEBUG:--all}"
export WINEDLLOVERRIDES="${WINEDLLOVERRIDES:-mscoree,mshtml=}"
# tools/run_windows_tests.sh gives a fresh prefix; by hand a private one is reused.
export WINEPREFIX="${WINEPREFIX:-${TMPDIR:-/tmp}/vellora-wine-$(id -u)}"

wine=$(command -v wine || command -v wine64 || true)
if [ -z "$wine" ]; then
  echo "wine_exec.sh: wine is not installed (run tools/setup.sh)" >&2
  exit 127
fi
# The program's output goes through a file: Wine's helper programs that it
# starts (the desktop, the RPC service) live on for a while and would hold the
# caller's pipes open, leaving ctest waiting long after the test has ended.
output=$(mktemp "${TMPDIR:-/tmp}/vellora-wine-output.XXXXXX")
trap 'rm -f "$output"' EXIT
status=0
"$wine" "$@" >"$output" 2>&1 || status=$?
cat "$output"
exit "$status"
