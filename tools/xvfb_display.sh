# Sourced by the Wine test scripts: start_xvfb WIDTHxHEIGHT starts an Xvfb on
# a free display and sets `display` and `xvfb_pid` (the caller kills it on
# exit). Xvfb picks the display itself (-displayfd) and writes its number once
# it accepts clients, so scripts running side by side never pick the same one.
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
