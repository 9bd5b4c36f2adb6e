# Sourced by the Wine scripts: boot_wine_prefix makes the prefix in WINEPREFIX,
# lets that first Wine session end (its settings saved), then boots once more
# under one Wine server kept for the caller's whole run. The boot starts Wine's
# own background programs (services, the RPC service) here, not inside a test:
# started from a test, they cost it seconds of waiting. The kept server also
# keeps the service manager between `sc` commands. Wine's output goes to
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
