# Sourced by the /health benchmarks: alternating wrk rounds against two
# servers in the same run, and their medians.
#   compare_health_rates PORT_A PORT_B ROUNDS
# sets rates_a, rates_b (one figure per round) and median_a, median_b.
health_rate() {
  wrk -t2 -c16 -d5s "http://127.0.0.1:$1/health" | awk '/^Requests\/sec/ {print $2}'
}
median() { sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }
compare_health_rates() {
  rates_a=()
  rates_b=()
  for _ in $(seq "$3"); do
    rates_a+=("$(health_rate "$1")")
    rates_b+=("$(health_rate "$2")")
  done
  median_a=$(printf '%s\n' "${rates_a[@]}" | median)
  median_b=$(printf '%s\n' "${rates_b[@]}" | median)
}
