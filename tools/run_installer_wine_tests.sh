#!/usr/bin/env bash
# The installer for real under Wine, in a fresh Wine prefix that is removed
# afterwards: the seven steps with the real system and the real payload of
# build-win/dist, then what they left (files and the exact bytes of the two
# batch files, browser policies read back with `reg query`, the service
# running under Wine's service manager, the certificate, the shortcuts), then
# uninstall.bat. Last, the window in each of its four states under Xvfb, with a
# screenshot of each in build-win/installer-screenshots/.
#
#   tools/run_installer_wine_tests.sh [BUILD_DIR]    (default build-win, built)
#
# Until the cross build makes Vellora.exe, a stand-in service program (the same
# service host with a server that only waits) takes its place in the payload
# and /health is not checked; the script says so.
set -euo pipefail
cd "$(dirname "$0")/.."
build=$(realpath "${1:-build-win}")
dist=$build/dist
probe=$build/tests/installer/installer_probe.exe
stand_in=$build/tests/installer/installer_test_service.exe
timeout_exe=$build/tests/installer/timeout.exe
shots=$build/installer-screenshots
for f in "$dist/payload" "$probe" "$stand_in" "$timeout_exe"; do
  [ -e "$f" ] || { echo "run_installer_wine_tests.sh: $f is missing (build the dist, installer_probe, installer_test_service and wine_timeout targets)" >&2; exit 2; }
done

failures=0
check() {  # check DESCRIPTION COMMAND...
  local what=$1; shift
  if "$@"; then echo "ok    $what"; else echo "FAIL  $what"; failures=$((failures + 1)); fi
}

unset DISPLAY WAYLAND_DISPLAY
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="
WINEPREFIX=$(mktemp -d "${TMPDIR:-/tmp}/vellora-installer-wine.XXXXXX")
export WINEPREFIX
# Wine links the user's desktop to $HOME: keep the desktop shortcut out of ours.
export HOME=$WINEPREFIX/home
mkdir -p "$HOME/Desktop"
xvfb_pid=
cleanup() {
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
  wineserver -k 2>/dev/null || true
  rm -rf "$WINEPREFIX"
}
trap cleanup EXIT
trap "exit 1" INT TERM

. tools/wine_prefix.sh
boot_wine_prefix

c=$WINEPREFIX/drive_c
# Wine 8 has no timeout command, which uninstall.bat uses to let the stopped
# service program end: a stand-in that waits the same way.
[ -e "$c/windows/system32/timeout.exe" ] || cp "$timeout_exe" "$c/windows/system32/timeout.exe"
dir="$c/Program Files/Vellora"
payload=$c/payload
cp -r "$dist/payload" "$payload"
real_service=yes
if [ ! -e "$payload/Vellora.exe" ]; then
  real_service=no
  cp "$stand_in" "$payload/Vellora.exe"
  echo "note  the payload has no Vellora.exe yet: a stand-in service program takes its place"
fi
[ -e "$payload/mkcert.exe" ] || echo "note  the payload has no mkcert.exe: HTTPS stays off (tools/build_mkcert_exe.sh makes it)"

# A settings file from an earlier installation must survive step 1.
mkdir -p "$dir"
printf '{"port": 5789, "host": "127.0.0.1"}' >"$dir/printer_config.json"

echo "--    the seven steps (the service may take a while to start under Wine)"
wine "$probe" steps 'C:\payload' </dev/null >"$WINEPREFIX/steps.log" 2>&1 || true
tr -d '\r' <"$WINEPREFIX/steps.log" | grep -E '^(LOG|PROGRESS|RESULT) ' | sed 's/^/      /'
log=$(tr -d '\r' <"$WINEPREFIX/steps.log")
has_line() { grep -qxF -- "$1" <<<"$log"; }

check "every step reported success" has_line "RESULT 1"
check "the bar ends at 100" has_line "PROGRESS 100"
for f in Vellora.exe icon.ico logo.png README.md start.bat uninstall.bat; do
  check "installed: $f" test -f "$dir/$f"
done
[ -e "$payload/Vellora_Config.exe" ] && check "installed: Vellora_Config.exe" test -f "$dir/Vellora_Config.exe"
check "installed: static/" test -d "$dir/static"
check "printer_config.json kept across step 1" \
  test "$(cat "$dir/printer_config.json")" = '{"port": 5789, "host": "127.0.0.1"}'
check "data folder logs/" test -d "$c/ProgramData/Vellora/logs"
check "start.bat, exact bytes" cmp -s "$dir/start.bat" \
  <(printf '@echo off\r\necho Demarrage de Vellora...\r\n"C:\\Program Files\\Vellora\\Vellora.exe"\r\n')
check "uninstall.bat, exact bytes" cmp -s "$dir/uninstall.bat" \
  <(printf '@echo off\r\nnet stop "Vellora"\r\nsc delete "Vellora"\r\ntimeout /t 2 /nobreak >nul\r\nrd /s /q "C:\\Program Files\\Vellora"\r\necho Desinstallation terminee.\r\npause\r\n')

for root in 'Google\Chrome' 'Google\Chrome\Beta' 'Microsoft\Edge' 'Microsoft\Edge\Beta'; do
  for list in InsecurePrivateNetworkRequestsAllowedForUrls LocalNetworkAccessAllowedForUrls; do
    values=$(wine reg query "HKLM\\SOFTWARE\\Policies\\$root\\$list" </dev/null 2>/dev/null | tr -d '\r')
    check "policy $root\\$list" grep -qE '^ +1 +REG_SZ +https://\[\*\.\]orvanta\.app$' <<<"$values"
    check "policy $root\\$list (2)" grep -qE '^ +2 +REG_SZ +https://orvanta\.app$' <<<"$values"
  done
done

if [ -e "$payload/mkcert.exe" ]; then
  check "HTTPS: step 2 made the certificate" has_line "LOG HTTPS actif : https://printer.localtest.me:5789"
  check "cert.pem is for printer.localtest.me" \
    sh -c "openssl x509 -in '$dir/cert.pem' -noout -ext subjectAltName | grep -q 'DNS:printer.localtest.me'"
  check "key.pem present" test -f "$dir/key.pem"
fi

query=$(wine sc query Vellora </dev/null 2>/dev/null | tr -d '\r' || true)
check "service registered and RUNNING" grep -q "RUNNING" <<<"$query"
check "step 5 saw it running" grep -qE '^LOG Service demarre( avec succes)?\.$' <<<"$log"
config=$(wine reg query 'HKLM\System\CurrentControlSet\Services\Vellora' </dev/null 2>/dev/null | tr -d '\r' || true)
check "service: automatic start, LocalSystem, display name" \
  sh -c "grep -qE 'Start +REG_DWORD +0x2' <<'E'
$config
E
grep -qE 'ObjectName +REG_SZ +LocalSystem' <<'E'
$config
E
grep -qE 'DisplayName +REG_SZ +Vellora - Orvanta' <<'E'
$config
E"

# The certificate and service were made by the steps above; under Wine the
# service can take a while before its first answer.
if [ "$real_service" = yes ]; then
  ok=no
  for _ in $(seq 30); do
    if [ -f "$dir/cert.pem" ]; then
      caroot=$(find "$c/users" -path '*mkcert/rootCA.pem' | head -1)
      curl -sf --max-time 3 --cacert "$caroot" --resolve printer.localtest.me:5789:127.0.0.1 \
        https://printer.localtest.me:5789/health >/dev/null && { ok=yes; break; }
    else
      curl -sf --max-time 3 http://127.0.0.1:5789/health >/dev/null && { ok=yes; break; }
    fi
    sleep 2
  done
  check "/health answers on the installed program" test "$ok" = yes
else
  echo "skip  /health: the payload has no real Vellora.exe yet"
fi

menu="$c/ProgramData/Microsoft/Windows/Start Menu/Programs/Vellora"
check "Start menu: Tavilo Orvanta v1.0.0.lnk" test -f "$menu/Tavilo Orvanta v1.0.0.lnk"
check "Start menu: Demarrer le service.lnk" test -f "$menu/Demarrer le service.lnk"
desktop_link=$(find -L "$c/users" -name 'Tavilo Orvanta v1.0.0.lnk' -path '*Desktop*' | head -1)
check "desktop: Tavilo Orvanta v1.0.0.lnk" test -n "$desktop_link"

echo "--    uninstall.bat"
printf '\r\n' | wine cmd /c 'C:\Program Files\Vellora\uninstall.bat' >"$WINEPREFIX/uninstall.log" 2>&1 || true
sed 's/^/      /' "$WINEPREFIX/uninstall.log" | tr -d '\r'
check "uninstall: the service is gone" sh -c "! wine sc query Vellora </dev/null 2>/dev/null | grep -q SERVICE_NAME"
check "uninstall: every file of the install folder removed" \
  sh -c "[ ! -e '$dir' ] || [ -z \"\$(find '$dir' -mindepth 1)\" ]"
# Under Wine the stopped service program can keep its working folder (the
# install folder) a few seconds beyond the script's 2-second wait, so the
# folder itself may only go at a second rd; on Windows the first one removes it.
if [ -e "$dir" ]; then
  echo "note  the empty install folder outlived the 2-second wait (Wine); rd once more after 5 s"
  sleep 5
  wine cmd /c rd "C:\Program Files\Vellora" </dev/null >/dev/null 2>&1 || true
fi
check "uninstall: the install folder is gone" test ! -e "$dir"
check "uninstall: the data folder stays" test -d "$c/ProgramData/Vellora"

echo "--    the window, one screenshot per state"
mkdir -p "$shots"
. tools/xvfb_display.sh
start_xvfb 800x600
for state in ready installing done warnings; do
  # Wine's own desktop window gives the program its title bar without a window manager.
  DISPLAY=$display wine explorer /desktop=Vellora,800x600 "$probe" window "$state" 'C:\payload\logo.png' \
    </dev/null >/dev/null 2>&1 &
  pid=$!
  # Until Wine's desktop shows (a black screen has mean 0), then a moment for
  # the steps to run up to the state's end.
  for _ in $(seq 20); do
    sleep 2
    DISPLAY=$display import -window root "$shots/$state.png"
    mean=$(identify -format '%[mean]' "$shots/$state.png" 2>/dev/null || echo 0)
    [ "${mean%%.*}" != 0 ] && break
  done
  sleep 4
  DISPLAY=$display import -window root "$shots/$state.png"
  kill "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  # The desktop and the probe belong to this prefix only.
  wineserver -k 2>/dev/null || true
  wineserver -p
  check "screenshot $state.png" test -s "$shots/$state.png"
done
echo "      screenshots in $shots"

if [ "$failures" -ne 0 ]; then
  echo "run_installer_wine_tests.sh: $failures check(s) failed" >&2
  exit 1
fi
echo "run_installer_wine_tests.sh: every check passed"
