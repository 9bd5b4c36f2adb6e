# Sourced by the Wine test scripts: start_xvfb WIDTHxHEIGHT starts an Xvfb on
# the first free display from :90 and sets `display` and `xvfb_pid` (the
# caller kills it on exit).
start_xvfb() {
  display=
  for n in $(seq 90 120); do
    if [ ! -e "/tmp/.X$n-lock" ] && [ ! -e "/tmp/.X11-unix/X$n" ]; then display=:$n; break; fi
  done
  [ -n "$display" ] || { echo "no free X display between :90 and :120" >&2; return 1; }
  Xvfb "$display" -screen 0 "$1x24" -nolisten tcp >/dev/null 2>&1 &
  xvfb_pid=$!
  # Ready when its socket exists; up to 10 s.
  local i
  for i in $(seq 100); do
    [ -S "/tmp/.X11-unix/X${display#:}" ] && return 0
    kill -0 "$xvfb_pid" 2>/dev/null || break
    sleep 0.1
  done
  echo "Xvfb on $display did not start" >&2
  return 1
}
