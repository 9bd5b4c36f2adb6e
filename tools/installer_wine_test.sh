#!/usr/bin/env bash
# The shipped Vellora_Setup.exe under Wine, in a Wine prefix of its own that
# the clean-up removes, run the way IT runs it (silently, /S), one step per
# ctest test of the Windows build (label wine, in the order of
# tests/installer/CMakeLists.txt):
#   setup            the machine lock, the prefix booted, one program kept open;
#   fresh_install    exit 0, the service RUNNING and /health answering; files,
#                    settings, policies, shortcuts, the installed-programs
#                    entry and the install log;
#   a_minute_later   still RUNNING and answering;
#   upgrade          the same installer again over the running service: every
#                    payload file replaced, settings and certificate kept,
#                    RUNNING, /health;
#   truncated        a truncated copy of the installer: exit 1 and nothing changed;
#   uninstall        silently: no service, no policy values, no installed-programs
#                    entry, no program folder; the data folder kept;
#   windows          the window in each state and the damaged-installer dialog
#                    under Xvfb, one screenshot each in BUILD_DIR/installer-screenshots/;
#   cleanup          the prefix ended and removed, the lock let go.
#
#   tools/installer_wine_test.sh STEP BUILD_DIR
#   (all of them: ctest --test-dir build-win -L wine --output-on-failure, once
#   the dist, installer_probe and wine_timeout targets are built)
#
# A payload without Vellora.exe, mkcert.exe or Vellora_Config.exe fails the run:
# what is tested is what customers get. Every Wine call is bounded by a time-out.
set -euo pipefail
step=$1
build=$(realpath "$2")
cd "$(dirname "$0")/.."
. tools/test_lib.sh
dist=$build/dist
setup=$dist/Vellora_Setup.exe
probe=$build/tests/installer/installer_probe.exe
timeout_exe=$build/tests/installer/timeout.exe
shots=$build/installer-screenshots

# One run at a time on this machine (the lock): the prefix's folder is the machine's too.
headless_wine
export WINEPREFIX=${TMPDIR:-/tmp}/vellora-installer-wine-test
export HOME=$WINEPREFIX/home
c=$WINEPREFIX/drive_c
dir="$c/Program Files/Vellora"
data="$c/ProgramData/Vellora"
menu="$c/ProgramData/Microsoft/Windows/Start Menu/Programs/Vellora"
truncated=$WINEPREFIX/Vellora_Setup_tronque.exe

# Every Wine call: bounded, no standard input, Wine's own chatter dropped. The
# output goes through a file: a helper program Wine starts would otherwise
# hold ctest's pipe open after the step.
w() {  # w SECONDS PROGRAM ARGS...
  local seconds=$1 output status=0
  shift
  output=$(mktemp)
  timeout --kill-after=10 "$seconds" wine "$@" </dev/null >"$output" 2>/dev/null || status=$?
  cat "$output"
  rm -f "$output"
  return "$status"
}
health() {  # health -> 0 when /health answers over the installed pair (or HTTP without one)
  if [ -f "$dir/cert.pem" ]; then
    curl -sf --max-time 3 --cacert "$dir/ca/rootCA.pem" --resolve printer.localtest.me:5789:127.0.0.1 \
      https://printer.localtest.me:5789/health >/dev/null
  else
    curl -sf --max-time 3 http://127.0.0.1:5789/health >/dev/null
  fi
}
running() { w 60 sc query Vellora | tr -d '\r' | grep -q RUNNING; }
snapshot() {  # what a run must leave alone: files with their digests, the service, the registry entries
  (cd "$c" && find "Program Files/Vellora" ProgramData/Vellora -type f -print0 2>/dev/null | sort -z |
     xargs -0r sha256sum)
  w 60 sc query Vellora | tr -d '\r' | grep -E 'SERVICE_NAME|STATE' || true
  w 60 reg query 'HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Vellora' | tr -d '\r' || true
}
policy_values() {  # policy_values ROOT LIST
  w 60 reg query "HKLM\\SOFTWARE\\Policies\\$1\\$2" | tr -d '\r' || true
}
value_line() {  # value_line NAME DATA: the reg query line of one REG_SZ value
  printf '^ +%s +REG_SZ +%s$' "$1" "$(sed 's/[.[*]/\\&/g' <<<"$2")"
}
has_values() {  # has_values ROOT LIST NAME=DATA...: exactly these REG_SZ values
  local values expected=0
  values=$(policy_values "$1" "$2"); shift 2
  for pair in "$@"; do
    grep -qE "$(value_line "${pair%%=*}" "${pair#*=}")" <<<"$values" || return 1
    expected=$((expected + 1))
  done
  test "$(grep -c REG_SZ <<<"$values")" = "$expected"
}
firefox_roots() { policy_values 'Mozilla\Firefox' Certificates | grep -cE '^ +ImportEnterpriseRoots +REG_DWORD +0x1$'; }
# The first install log, which the upgrade appends to.
install_log() { ls "$data"/logs/install_*.log 2>/dev/null | head -1 || true; }

# Ends the prefix's programs and removes it (also one an interrupted run left).
remove_prefix() {
  [ -d "$WINEPREFIX" ] || return 0
  [ ! -f "$WINEPREFIX/session.pid" ] || kill "$(cat "$WINEPREFIX/session.pid")" 2>/dev/null || true
  timeout 30 wineserver -k 2>/dev/null || true
  rm -rf "$WINEPREFIX"
}

step_setup() {
  local missing=0 f
  for f in "$setup" "$probe" "$timeout_exe" "$dist/payload/Vellora.exe" "$dist/payload/mkcert.exe" \
           "$dist/payload/Vellora_Config.exe"; do
    [ -e "$f" ] || { echo "FAIL  $f is missing (build the dist, installer_probe and wine_timeout targets)" >&2; missing=1; }
  done
  [ "$missing" = 0 ] || exit 1
  # The installed service listens on this machine's port 5789.
  hold_machine_lock installer-wine-test "$PWD/tools/installer_wine_test.sh" cleanup "$build" || exit 1
  remove_prefix
  mkdir -p "$HOME/Desktop"
  boot_wine_prefix
  # Wine 8 has no timeout command (the old uninstall.bat and the session below use it).
  [ -e "$c/windows/system32/timeout.exe" ] || cp "$timeout_exe" "$c/windows/system32/timeout.exe"
  # Wine ends its services when the last ordinary program of the prefix ends, as
  # Windows does at shutdown; a user session stays open on a till, so one
  # program stays open here for the whole run (the steps after this one).
  timeout 3000 wine 'C:\windows\system32\timeout.exe' /t 2900 </dev/null >/dev/null 2>&1 &
  echo "$!" >"$WINEPREFIX/session.pid"
  exit 0
}

# Nothing to do when this run does not hold the lock: the prefix is then another run's.
step_cleanup() {
  holds_machine_lock installer-wine-test || exit 0
  remove_prefix
  release_machine_lock installer-wine-test
  exit 0
}

step_fresh_install() {
  local status=0 f log entry roots public_link root list
  # An entry IT manages already: it stays, ours goes after it.
  w 60 reg add 'HKLM\SOFTWARE\Policies\Google\Chrome\LoopbackNetworkAllowedForUrls' /v 1 /t REG_SZ \
    /d https://intranet.example /f >/dev/null
  w 900 "$setup" /S || status=$?
  check "exit code 0 (was $status)" test "$status" = 0
  for f in Vellora.exe Vellora_Config.exe mkcert.exe icon.ico logo.png README.md start.bat uninstall.bat \
           Vellora_Setup.exe cert.pem key.pem; do
    check "installed: $f" test -f "$dir/$f"
  done
  check "no staging or backup folder left" sh -c "[ ! -e '$dir/_nouveau' ] && [ ! -e '$dir/_ancien' ]"
  check "settings file: host 127.0.0.1, the service's format" \
    python3 -c "import json,sys; t=open(sys.argv[1]).read(); assert json.loads(t)=={'host':'127.0.0.1'} and t==json.dumps({'host':'127.0.0.1'},indent=4)" \
    "$data/printer_config.json"
  log=$(install_log)
  check "install log written" test -s "${log:-/nonexistent}"
  [ -z "$log" ] || tr -d '\r' <"$log" | sed 's/^/      /'
  check "the log says the API answered" grep -q "L'API repond sur https://127.0.0.1:5789/health" "${log:-/dev/null}"
  check "service RUNNING" running
  check "/health answers over HTTPS" health
  for root in 'Google\Chrome\Beta' 'Microsoft\Edge' 'Microsoft\Edge\Beta'; do
    for list in LoopbackNetworkAllowedForUrls LocalNetworkAccessAllowedForUrls; do
      check "policy $root\\$list: the platform's exact origin" has_values "$root" "$list" 1=https://orvanta.app
    done
    check "no insecure-context list under $root" has_values "$root" InsecurePrivateNetworkRequestsAllowedForUrls
  done
  check "IT's loopback entry kept, ours after it" has_values 'Google\Chrome' LoopbackNetworkAllowedForUrls \
    1=https://intranet.example 2=https://orvanta.app
  check "policy Google\\Chrome\\LocalNetworkAccessAllowedForUrls: the platform's exact origin" \
    has_values 'Google\Chrome' LocalNetworkAccessAllowedForUrls 1=https://orvanta.app
  check "Firefox: the platform's domain skips the local network prompt" \
    has_values 'Mozilla\Firefox\LocalNetworkAccess' SkipDomains 1=orvanta.app
  check "Firefox trusts the machine's roots (ImportEnterpriseRoots)" test "$(firefox_roots)" = 1
  entry=$(w 60 reg query 'HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Vellora' | tr -d '\r' || true)
  check "installed-programs entry" sh -c "grep -qE 'DisplayVersion +REG_SZ +1\.0\.0' <<'E'
$entry
E
grep -qE 'QuietUninstallString +REG_SZ +\"C:.Program Files.Vellora.Vellora_Setup.exe\" /uninstall /S' <<'E'
$entry
E"
  roots=$(w 60 reg query 'HKLM\Software\Microsoft\SystemCertificates\Root\Certificates' | tr -d '\r' || true)
  check "the local authority is a machine-wide trusted root" grep -q 'Certificates\\' <<<"$roots"
  check "Start menu: Tavilo Orvanta v1.0.0.lnk" test -f "$menu/Tavilo Orvanta v1.0.0.lnk"
  check "Start menu: Demarrer le service.lnk" test -f "$menu/Demarrer le service.lnk"
  public_link=$(find -L "$c/users" -ipath '*public*desktop*' -name 'Tavilo Orvanta v1.0.0.lnk' 2>/dev/null | head -1)
  check "Public Desktop: Tavilo Orvanta v1.0.0.lnk" test -n "$public_link"
}

step_a_minute_later() {
  sleep 60
  check "service still RUNNING" running
  check "/health still answers" health
}

step_upgrade() {
  local status=0 f name settings_before cert_before key_before log
  log=$(install_log)
  python3 - "$data/printer_config.json" <<'PY'
import json, sys
path = sys.argv[1]
settings = json.load(open(path))
settings["marqueur"] = "garde"
open(path, "w").write(json.dumps(settings, indent=4))
PY
  settings_before=$(sha256sum <"$data/printer_config.json")
  cert_before=$(sha256sum <"$dir/cert.pem")
  key_before=$(sha256sum <"$dir/key.pem")
  # The files in place differ from the payload, so a replaced file shows.
  for f in README.md logo.png; do printf 'ancien' >"$dir/$f"; done
  w 900 "$setup" /S || status=$?
  check "upgrade: exit code 0 (was $status)" test "$status" = 0
  for f in "$dist"/payload/*; do
    name=$(basename "$f")
    [ "$name" = mkcert.exe ] && continue
    check "upgrade: $name replaced" cmp -s "$f" "$dir/$name"
  done
  check "upgrade: settings kept" test "$(sha256sum <"$data/printer_config.json")" = "$settings_before"
  check "upgrade: certificate kept" test "$(sha256sum <"$dir/cert.pem")" = "$cert_before"
  check "upgrade: key kept" test "$(sha256sum <"$dir/key.pem")" = "$key_before"
  check "upgrade: the service was stopped first" grep -q "Arret du service Vellora" "$log"
  check "upgrade: service RUNNING" running
  check "upgrade: /health answers" health
  check "upgrade: no policy value added twice" has_values 'Google\Chrome' LoopbackNetworkAllowedForUrls \
    1=https://intranet.example 2=https://orvanta.app
}

step_truncated() {
  local status=0 before
  head -c $(( $(stat -c %s "$setup") - 4096 )) "$setup" >"$truncated"
  before=$(snapshot)
  w 120 "$truncated" /S || status=$?
  check "truncated: exit code 1 (was $status)" test "$status" = 1
  check "truncated: nothing changed" test "$(snapshot)" = "$before"
  check "truncated: the service still RUNNING" running
}

step_uninstall() {
  local status=0
  w 600 "$dir/Vellora_Setup.exe" /uninstall /S || status=$?
  check "uninstall: exit code 0 (was $status)" test "$status" = 0
  check "uninstall: no service" sh -c "! timeout 60 wine sc query Vellora </dev/null 2>/dev/null | grep -q SERVICE_NAME"
  check "uninstall: no program folder" test ! -e "$dir"
  check "uninstall: no installed-programs entry" \
    sh -c "! timeout 60 wine reg query 'HKLM\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Vellora' </dev/null >/dev/null 2>&1"
  check "uninstall: only IT's loopback entry left" has_values 'Google\Chrome' LoopbackNetworkAllowedForUrls \
    1=https://intranet.example
  check "uninstall: no policy value of ours left" has_values 'Microsoft\Edge\Beta' LocalNetworkAccessAllowedForUrls
  no_firefox_values() { [ "$(firefox_roots)" = 0 ] && has_values 'Mozilla\Firefox\LocalNetworkAccess' SkipDomains; }
  check "uninstall: Firefox's values gone" no_firefox_values
  check "uninstall: no shortcut left" test ! -e "$menu"
  check "uninstall: the data folder stays" test -f "$data/printer_config.json"
  check "uninstall: nothing answers on 5789" sh -c "! curl -s --max-time 3 http://127.0.0.1:5789/health >/dev/null"
}

step_windows() {
  local state
  mkdir -p "$shots" "$c/payload"
  cp "$dist/payload/logo.png" "$c/payload/logo.png"
  xvfb_pid=
  trap '[ -z "$xvfb_pid" ] || kill "$xvfb_pid" 2>/dev/null || true' EXIT
  start_xvfb 800x600
  shoot() {  # shoot NAME PROGRAM ARGS...: Wine's desktop window gives the program its title bar
    local name=$1 pid mean
    shift
    DISPLAY=$display timeout 120 wine explorer /desktop=Vellora,800x600 "$@" </dev/null >/dev/null 2>&1 &
    pid=$!
    for _ in $(seq 20); do
      sleep 2
      DISPLAY=$display import -window root "$shots/$name.png"
      mean=$(identify -format '%[mean]' "$shots/$name.png" 2>/dev/null || echo 0)
      [ "${mean%%.*}" != 0 ] && break
    done
    sleep 4
    DISPLAY=$display import -window root "$shots/$name.png"
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
    check "screenshot $name.png" test -s "$shots/$name.png"
  }
  for state in ready installing done warnings; do
    shoot "$state" "$probe" window "$state" 'C:\payload\logo.png'
  done
  shoot damaged "$(winepath -w "$truncated" 2>/dev/null)"
  echo "      screenshots in $shots"
}

case "$step" in
  setup | cleanup) ;;
  fresh_install | a_minute_later | upgrade | truncated | uninstall | windows)
    # The steps after the setup use its prefix: only under the lock it took.
    if ! holds_machine_lock installer-wine-test; then
      echo "installer_wine_test.sh: no machine lock (the setup step failed or did not run)" >&2
      exit 1
    fi ;;
  *)
    echo "installer_wine_test.sh: no step $step" >&2
    exit 2 ;;
esac
"step_$step"
finish_checks "installer under Wine: $step"
