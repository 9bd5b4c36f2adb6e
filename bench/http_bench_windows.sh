#!/usr/bin/env bash
# Vellora.exe under Wine: requests per second on GET /health under a bounded
# loopback load (wrk, 16 connections, 5 s per round) against a bare
# cpp-httplib server built the same way (bench_http_bare.exe: mingw, static,
# same flags), alternating in the same run; and the time from start to the
# first /health answer, started by hand (console mode) and by `sc start`.
#   bench/http_bench_windows.sh [WINDOWS_BUILD_DIR] [LINUX_BUILD_DIR]   (default: build-win build)
set -euo pipefail
cd "$(dirname "$0")/.."
. bench/health_rates.sh
win_build=${1:-build-win}
linux_build=${2:-build}
rounds=${ROUNDS:-3}
cmake --build "$win_build" --target Vellora bench_http_bare -j2 >/dev/null
cmake --build "$linux_build" --target bench_http_startup -j2 >/dev/null
command -v wrk >/dev/null || { echo "wrk is missing (tools/setup.sh installs it)"; exit 1; }
wine=$(command -v wine)

unset DISPLAY WAYLAND_DISPLAY
export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
root=$(mktemp -d)
export WINEPREFIX="$root/wine"
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  wine sc stop Vellora >/dev/null 2>&1 || true
  wineserver -k 2>/dev/null || true
  rm -rf "$root"
}
trap cleanup EXIT
. tools/test_lib.sh
boot_wine_prefix

startup="$linux_build/bench/bench_http_startup"
data="$WINEPREFIX/drive_c/ProgramData/Vellora"
mkdir -p "$root/program" "$data"
cp "$win_build/src/service/Vellora.exe" "$root/program/"
cp "$win_build/bench/bench_http_bare.exe" "$root/program/"
# Wine 8 gives services C:\users\Public as PROGRAMDATA (programs started by
# hand get C:\ProgramData): the settings go to both.
service_data="$WINEPREFIX/drive_c/users/Public/Vellora"
mkdir -p "$service_data"
settings() {
  printf '{"host": "127.0.0.1", "port": %s}' "$1" | tee "$data/printer_config.json" >"$service_data/printer_config.json"
}

# Started by hand: Wine's service dispatcher first waits for a service manager
# that never calls (on Windows the call fails at once), then console mode.
port=$("$startup" free-port)
settings "$port"
line=$(LIMIT_S=120 "$startup" "$wine" "$port" "$root/program/Vellora.exe")
console_ms=$(sed -n 's/.*first_health_ms=\([^ ]*\).*/\1/p' <<<"$line")
pids+=("$(sed -n 's/.*pid=\([0-9]*\).*/\1/p' <<<"$line")")

bare_port=$("$startup" free-port)
line=$(LIMIT_S=120 "$startup" "$wine" "$bare_port" "$root/program/bench_http_bare.exe" "$bare_port")
bare_ms=$(sed -n 's/.*first_health_ms=\([^ ]*\).*/\1/p' <<<"$line")
pids+=("$(sed -n 's/.*pid=\([0-9]*\).*/\1/p' <<<"$line")")

compare_health_rates "$port" "$bare_port" "$rounds"
for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
pids=()

# As the service: from `sc start` to the first answer.
service_port=$("$startup" free-port)
settings "$service_port"
wine sc create Vellora binPath= "Z:$(tr / '\\' <<<"$root/program/Vellora.exe")" start= demand >/dev/null
t0=$(date +%s%N)
wine sc start Vellora >/dev/null
service_ms=none
for _ in $(seq 2400); do
  if curl -sf --max-time 1 "http://127.0.0.1:$service_port/health" >/dev/null; then
    service_ms=$(( ($(date +%s%N) - t0) / 1000000 ))
    break
  fi
  sleep 0.05
done

v=$median_a
b=$median_b
echo "Vellora.exe under $(wine --version), GET /health, wrk -t2 -c16 -d5s, $rounds rounds, median requests/s"
echo "  Vellora.exe:               $v   (rounds: ${rates_a[*]})"
echo "  bare cpp-httplib (mingw):  $b   (rounds: ${rates_b[*]})"
awk -v v="$v" -v b="$b" 'BEGIN {printf "  ratio:                     %.1f %%   (target: at least 90 %%)\n", 100*v/b}'
echo "first /health answer, started by hand (console mode): $console_ms ms"
echo "first /health answer, bare server started by hand:    $bare_ms ms"
echo "first /health answer after sc start (service mode):   $service_ms ms (includes sc.exe's own start)"
