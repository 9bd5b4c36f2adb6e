#!/usr/bin/env bash
# Starts the real Vellora_Config.exe under Wine on the X display in DISPLAY
# (inside a Wine desktop window, which gives it a title bar without a window
# manager), takes a screenshot into BUILD_DIR/screenshots/Vellora_Config_wine.png
# and checks that the dashboard shows: its dark background covers a good part
# of the screen. Uses the caller's WINEPREFIX.
#
#   DISPLAY=:99 tools/check_dashboard_wine.sh [BUILD_DIR]    (default build-win)
set -euo pipefail
cd "$(dirname "$0")/.."
build=$(realpath "${1:-build-win}")
program=$build/src/gui/Vellora_Config.exe
shot=$build/screenshots/Vellora_Config_wine.png
[ -n "${DISPLAY:-}" ] || { echo "check_dashboard_wine.sh: DISPLAY names no X display" >&2; exit 2; }
[ -f "$program" ] || { echo "check_dashboard_wine.sh: $program is missing" >&2; exit 2; }
export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="

# A program folder of its own, as installed.
folder=$(mktemp -d "${TMPDIR:-/tmp}/vellora-dashboard.XXXXXX")
pid=
finish() {
  [ -n "$pid" ] && kill "$pid" 2>/dev/null || true
  rm -rf "$folder"
}
trap finish EXIT
cp "$program" "$folder/"
mkdir -p "$(dirname "$shot")"

wine explorer /desktop=Vellora,1280x800 "$folder/Vellora_Config.exe" </dev/null >/dev/null 2>&1 &
pid=$!

# The share of the screen in the window's background colour (#1a1a2e).
dark_share() {
  convert "$shot" -fill white -opaque '#1a1a2e' -fill black +opaque white -format '%[fx:mean]' info: 2>/dev/null ||
    echo 0
}
share=0
for _ in $(seq 30); do
  sleep 2
  import -window root -crop 1280x800+0+0 +repage "$shot"
  share=$(dark_share)
  awk -v s="$share" 'BEGIN {exit !(s > 0.3)}' && break
done
# Let the first page finish painting, then the screenshot that is kept.
sleep 2
import -window root -crop 1280x800+0+0 +repage "$shot"
share=$(dark_share)
kill "$pid" 2>/dev/null || true
wait "$pid" 2>/dev/null || true
pid=
wineserver -k 2>/dev/null || true
wineserver -p >/dev/null 2>&1

echo "Vellora_Config.exe under Wine: screenshot $shot, background share $share"
if ! awk -v s="$share" 'BEGIN {exit !(s > 0.3)}'; then
  echo "check_dashboard_wine.sh: the dashboard window did not show" >&2
  exit 1
fi
