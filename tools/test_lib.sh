# Sourced by the shell test suites (the Debian package, ctest label package;
# the installer under Wine, label wine) and by the Wine scripts: reporting
# checks, the machine-wide lock, waiting for a service, an Xvfb display and a
# Wine prefix. Sourcing only defines functions and the check counters.

# --- Checks. Each prints "ok    WHAT" or "FAIL  WHAT"; a step ends with
# finish_checks, which fails the step when a check failed or none ran.
checks_run=0
checks_failed=0
pass() {
  echo "ok    $1"
  checks_run=$((checks_run + 1))
}
fail() {
  echo "FAIL  $1"
  checks_run=$((checks_run + 1))
  checks_failed=$((checks_failed + 1))
}
check() {  # check WHAT COMMAND...
  local what=$1
  shift
  if "$@"; then pass "$what"; else fail "$what"; fi
}
check_eq() {  # check_eq WHAT EXPECTED ACTUAL
  if [ "$2" = "$3" ]; then pass "$1"; else fail "$1: expected [$2], got [$3]"; fi
}
refuses() { ! "$@"; }
quietly() { "$@" >/dev/null 2>&1; }
starts_with() { [ "${2#"$1"}" != "$2" ]; }  # starts_with PREFIX TEXT
contains() { [ "${1#*"$2"}" != "$1" ]; }    # contains TEXT PART
finish_checks() {  # finish_checks STEP
  if [ "$checks_run" = 0 ]; then
    echo "$1: no check ran" >&2
    exit 1
  fi
  if [ "$checks_failed" != 0 ]; then
    echo "$1: $checks_failed of $checks_run checks failed"
    exit 1
  fi
  echo "$1: all $checks_run checks passed"
  exit 0
}

# --- The machine-wide lock. What belongs to the whole machine (the installed
# package, port 5789) is used by one run at a time, whichever clone it comes
# from. hold_machine_lock NAME CLEANUP... waits, 30 minutes at most, for
# /run/lock/vellora-NAME.lock, then leaves it to a holder process that keeps
# it for the rest of the run, so that the ctest steps that follow run under
# it. The run is the step's parent (ctest). The holder lets the lock go at
# release_machine_lock NAME (the clean-up step); should the run end without
# one (ctest interrupted or killed), it first runs CLEANUP under the lock.
# flock holds the lock, not the holder's children, so no program a step
# starts keeps it.
machine_lock_holder_file() { echo "/run/lock/vellora-$1.holder"; }
hold_machine_lock() {
  local name=$1 status=0 flock_pid holder tries=0
  local lock=/run/lock/vellora-$name.lock
  shift
  holder=$(machine_lock_holder_file "$name")
  # The holder names its flock (the group to end) and the run, once it has the lock.
  setsid flock --close --wait 1800 --conflict-exit-code 75 "$lock" sh -c '
      holder=$1 run=$2 name=$3
      shift 3
      echo "$PPID $run" >"$holder.new" && mv "$holder.new" "$holder" || exit 1
      tail --pid="$run" -f /dev/null
      rm -f "$holder"
      VELLORA_MACHINE_LOCK_HELD=$name exec "$@"' \
    sh "$holder" "$PPID" "$name" "$@" </dev/null >>"${TMPDIR:-/tmp}/vellora-$name-cleanup.log" 2>&1 &
  flock_pid=$!
  until holds_machine_lock "$name"; do
    if ! kill -0 "$flock_pid" 2>/dev/null; then
      wait "$flock_pid" || status=$?
      [ "$status" != 75 ] || echo "another run held $lock for 30 minutes" >&2
      return 1
    fi
    tries=$((tries + 1))
    [ "$tries" != 5 ] || echo "waiting for $lock: another run holds it" >&2
    sleep 0.2
  done
}
holds_machine_lock() {  # true when this run holds the lock NAME (or cleans up under it)
  local flock_pid run
  [ "${VELLORA_MACHINE_LOCK_HELD:-}" != "$1" ] || return 0
  read -r flock_pid run 2>/dev/null <"$(machine_lock_holder_file "$1")" || return 1
  [ "$run" = "$PPID" ] && kill -0 "$flock_pid" 2>/dev/null
}
release_machine_lock() {
  local flock_pid run holder
  # A clean-up run by the holder ends, and the holder lets the lock go.
  [ "${VELLORA_MACHINE_LOCK_HELD:-}" != "$1" ] || return 0
  holds_machine_lock "$1" || return 0
  holder=$(machine_lock_holder_file "$1")
  read -r flock_pid run <"$holder"
  rm -f "$holder"
  kill -TERM -- "-$flock_pid" 2>/dev/null || true
}

# --- Waiting.
wait_until() {  # wait_until SECONDS COMMAND...: COMMAND every 0.2 s until it succeeds
  local tries=$(($1 * 5)) i
  shift
  for ((i = 0; i < tries; i++)); do
    "$@" && return 0
    sleep 0.2
  done
  return 1
}
health_ok() { curl -s --max-time 2 "$@" 2>/dev/null | grep -q '"status": *"ok"'; }  # health_ok CURL_ARGS...
wait_for_health() { wait_until 20 health_ok "$@"; }  # up to 20 s for an answer with "status": "ok"
free_port() {  # a loopback port that nothing listens on
  node -e "const s=require('net').createServer().listen(0,'127.0.0.1',()=>{console.log(s.address().port);s.close()})"
}

# --- Xvfb. start_xvfb WIDTHxHEIGHT starts an Xvfb on a free display and sets
# `display` and `xvfb_pid` (the caller kills it on exit). Xvfb picks the
# display itself (-displayfd) and writes its number once it accepts clients,
# so scripts running side by side never pick the same one.
start_xvfb() {
  display=
  local number_file i
  number_file=$(mktemp "${TMPDIR:-/tmp}/vellora-xvfb.XXXXXX")
  Xvfb -displayfd 3 -screen 0 "$1x24" -nolisten tcp 3>"$number_file" >/dev/null 2>&1 &
  xvfb_pid=$!
  # Ready when the number's line is complete; up to 10 s.
  for i in $(seq 100); do
    if [ "$(tail -c 1 "$number_file")" = "" ] && [ -s "$number_file" ]; then
      display=:$(head -n 1 "$number_file")
      rm -f "$number_file"
      return 0
    fi
    kill -0 "$xvfb_pid" 2>/dev/null || break
    sleep 0.1
  done
  rm -f "$number_file"
  echo "Xvfb did not start" >&2
  return 1
}

# --- Wine. headless_wine: no X display, no first-run dialogs (the .NET and
# HTML installers), Wine's debug channels off, for the Wine runs that follow.
headless_wine() {
  unset DISPLAY WAYLAND_DISPLAY
  export WINEDEBUG=-all
  export WINEDLLOVERRIDES="mscoree,mshtml="
}

# boot_wine_prefix makes the prefix in WINEPREFIX, lets that first Wine
# session end (its settings saved), then boots once more under one Wine server
# kept for the caller's whole run. The boot starts Wine's own background
# programs (services, the RPC service) here, not inside a test: started from a
# test, they cost it seconds of waiting. The kept server also keeps the
# service manager between `sc` commands. Wine's output goes to
# $WINEPREFIX/wineboot.log; a failed first boot is shown, and the tests decide.
# With DISPLAY set, the prefix's programs get real windows on that display.
# A program that crashes fails (see the end).
boot_wine_prefix() {
  mkdir -p "$WINEPREFIX"
  # Bounded: a boot that hangs fails the run instead of holding it.
  if ! timeout 300 wine wineboot --init </dev/null >"$WINEPREFIX/wineboot.log" 2>&1; then
    cat "$WINEPREFIX/wineboot.log" >&2
    echo "wineboot reported a failure; the tests decide" >&2
  fi
  timeout 120 wineserver -w || wineserver -k
  # Its output redirected: an inherited pipe would keep the caller's reader waiting.
  wineserver -p >/dev/null 2>&1
  timeout 300 wine wineboot </dev/null >>"$WINEPREFIX/wineboot.log" 2>&1 || true
  # No debugger for a program that crashes: Wine's own (winedbg --auto) ended
  # it with exit status 0 in some runs, which passed a crashed test, and on a
  # display it opens a dialog that nobody closes. Without one, the program ends
  # at once with the exception's code (0xC0000005, an access violation, exits
  # with 5).
  if ! timeout 60 wine reg add 'HKLM\Software\Microsoft\Windows NT\CurrentVersion\AeDebug' /v Debugger \
       /t REG_SZ /d '' /f </dev/null >>"$WINEPREFIX/wineboot.log" 2>&1; then
    echo "boot_wine_prefix: could not turn Wine's debugger off" >&2
    return 1
  fi
}
