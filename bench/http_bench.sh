#!/usr/bin/env bash
# Requests per second on GET /health under a bounded loopback load (wrk, 16
# connections, 5 s per round), Vellora against a bare cpp-httplib server
# answering the same JSON in the same run; the first /health answer after
# start; resident memory when idle. Prints the figures and the targets.
#   bench/http_bench.sh [BUILD_DIR]     (default: build)
set -euo pipefail
cd "$(dirname "$0")/.."
. bench/health_rates.sh
build=${1:-build}
rounds=${ROUNDS:-3}
for t in Vellora bench_http_bare bench_http_startup; do
  cmake --build "$build" --target "$t" -j2 >/dev/null
done
command -v wrk >/dev/null || { echo "wrk is missing (tools/setup.sh installs it)"; exit 1; }

root=$(mktemp -d)
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  rm -rf "$root"
}
trap cleanup EXIT

mkdir -p "$root/program" "$root/data/Vellora"
cp "$build/src/service/Vellora" "$root/program/"
startup="$build/bench/bench_http_startup"
port=$("$startup" free-port)
printf '{"host": "127.0.0.1", "port": %s}' "$port" > "$root/data/Vellora/printer_config.json"
export PROGRAMDATA="$root/data" LOCALAPPDATA="$root/local" TEMP="$root/temp"

line=$("$startup" "$root/program/Vellora" "$port")
first_ms=$(sed -n 's/.*first_health_ms=\([^ ]*\).*/\1/p' <<<"$line")
vellora_pid=$(sed -n 's/.*pid=\([0-9]*\).*/\1/p' <<<"$line")
pids+=("$vellora_pid")
sleep 2
rss_kb() { awk '/^VmRSS/ {print $2}' "/proc/$1/status"; }
idle_rss=$(rss_kb "$vellora_pid")

bare_port=$("$startup" free-port)
"$build/bench/bench_http_bare" "$bare_port" >/dev/null 2>&1 &
pids+=("$!")
for _ in $(seq 100); do curl -sf "http://127.0.0.1:$bare_port/health" >/dev/null && break; sleep 0.05; done

compare_health_rates "$port" "$bare_port" "$rounds"
sleep 2
after_rss=$(rss_kb "$vellora_pid")

v=$median_a
b=$median_b
echo "GET /health, wrk -t2 -c16 -d5s, $rounds rounds, median requests/s"
echo "  Vellora:           $v   (rounds: ${rates_a[*]})"
echo "  bare cpp-httplib:  $b   (rounds: ${rates_b[*]})"
awk -v v="$v" -v b="$b" 'BEGIN {printf "  ratio:             %.1f %%   (target: at least 90 %%)\n", 100*v/b}'
echo "first /health answer after start: $first_ms ms   (target: at most 50 ms)"
awk -v k="$idle_rss" 'BEGIN {printf "resident memory idle after start: %.1f MB   (target: at most 8 MB)\n", k/1024}'
awk -v k="$after_rss" 'BEGIN {printf "resident memory idle after the load: %.1f MB\n", k/1024}'

# The same idle figure when a local certificate turns HTTPS on (OpenSSL loaded).
if command -v mkcert >/dev/null; then
  mkdir -p "$root/tls/program" "$root/tls/data/Vellora"
  cp "$build/src/service/Vellora" "$root/tls/program/"
  (cd "$root/tls/program" && CAROOT="$root/tls" mkcert -cert-file cert.pem -key-file key.pem 127.0.0.1 >/dev/null 2>&1)
  tls_port=$("$startup" free-port)
  printf '{"host": "127.0.0.1", "port": %s}' "$tls_port" > "$root/tls/data/Vellora/printer_config.json"
  PROGRAMDATA="$root/tls/data" "$root/tls/program/Vellora" >/dev/null 2>&1 &
  pids+=("$!")
  for _ in $(seq 100); do curl -skf "https://127.0.0.1:$tls_port/health" >/dev/null && break; sleep 0.05; done
  sleep 2
  awk -v k="$(rss_kb "${pids[-1]}")" 'BEGIN {printf "resident memory idle with HTTPS, after one answer: %.1f MB\n", k/1024}'
fi
