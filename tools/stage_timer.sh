# Sourced by the test scripts: `stage NAME COMMAND...` runs one stage and
# records its duration, the CPU time its processes used and its outcome;
# print_stage_table prints one line per stage. A script called by another
# (run_windows_tests.sh by run_tests.sh) appends to the caller's record
# (VELLORA_STAGE_LOG), so the whole run ends with one table.
if [ -z "${VELLORA_STAGE_LOG:-}" ]; then
  VELLORA_STAGE_LOG=$(mktemp "${TMPDIR:-/tmp}/vellora-stages.XXXXXX")
  export VELLORA_STAGE_LOG
  vellora_stage_owner=1
  vellora_stage_start=$SECONDS
else
  vellora_stage_owner=
fi

# CPU time (user + system, in clock ticks) of this shell's children that have
# ended and been waited for: fields 16 and 17 of /proc/PID/stat. A background
# job reaped meanwhile would count too, so run_tests.sh detaches its
# background builds, which record their own time (record_stage).
children_cpu_ticks() {
  local stat
  stat=$(</proc/$$/stat)
  stat=${stat##*) }  # the fields after the command name, from the third
  local -a fields
  read -ra fields <<<"$stat"
  echo $((fields[13] + fields[14]))
}

# record_stage NAME SECONDS STATUS CPU_TICKS
record_stage() {
  printf '%s\t%s\t%s\t%s\n' "$1" "$2" "$3" "$4" >>"$VELLORA_STAGE_LOG"
}

stage() {
  local name=$1 start=$SECONDS status=0 cpu_start
  shift
  cpu_start=$(children_cpu_ticks)
  echo "=== $name"
  "$@" || status=$?
  record_stage "$name" "$((SECONDS - start))" "$status" "$(($(children_cpu_ticks) - cpu_start))"
  return "$status"
}

# start_detached NICE NAME LOG COMMAND...: runs COMMAND, at that nice level,
# as stage NAME beside the stages that follow, and prints its process id. Its
# output goes to LOG, its exit status to LOG.status when it ends.
# It gets a session, and so a scheduler autogroup, of its own (setsid): nice
# alone ranks a process only within its group, and every group gets an equal
# share, so the group's nice is set too. Started from a subshell, it is not
# this shell's child: its CPU time would otherwise count in whichever stage was
# running when it ended; it records its own line instead.
start_detached() {
  local nice=$1 name=$2 log=$3
  shift 3
  mkdir -p "$(dirname "$log")"
  rm -f "$log.status"
  ( (setsid bash -c '
      [ "$1" = 0 ] || echo "$1" >/proc/self/autogroup 2>/dev/null || true
      . tools/stage_timer.sh
      nice=$1 name=$2 log=$3 status=0
      shift 3
      stage "$name" nice -n "$nice" "$@" || status=$?
      echo "$status" >"$log.status"
      exit "$status"' _ "$nice" "$name" "$log" "$@" >"$log" 2>&1 </dev/null & echo "$!") )
}

# wait_detached LOG PID: waits for a detached stage to end, prints its output
# and returns 0 when it passed. One that ended without writing its status
# (killed) has failed.
wait_detached() {
  local log=$1 pid=$2
  while [ ! -f "$log.status" ] && kill -0 "$pid" 2>/dev/null; do sleep 1; done
  cat "$log"
  [ "$(cat "$log.status" 2>/dev/null)" = 0 ]
}

# Prints the table when this script started the record (the outermost one).
print_stage_table() {
  [ -n "$vellora_stage_owner" ] || return 0
  [ -s "$VELLORA_STAGE_LOG" ] || return 0
  # Declared here: bash's dynamic scope would otherwise let `read` overwrite
  # a caller's variable of the same name (the exit trap's status).
  local total=$((SECONDS - vellora_stage_start)) name secs status ticks mark cpu all_ticks=0
  local hz
  hz=$(getconf CLK_TCK)
  minutes() { printf '%d:%02d' $(($1 / 60)) $(($1 % 60)); }
  echo
  echo "Stages (minutes:seconds of elapsed time, then of CPU time):"
  while IFS=$'\t' read -r name secs status ticks; do
    mark=ok
    [ "$status" = 0 ] || mark="FAILED ($status)"
    all_ticks=$((all_ticks + ticks))
    cpu=$(minutes $((ticks / hz)))
    printf '  %-58s %6s %6s  %s\n' "$name" "$(minutes "$secs")" "$cpu" "$mark"
  done <"$VELLORA_STAGE_LOG"
  printf '  %-58s %6s %6s\n' "whole run" "$(minutes "$total")" "$(minutes $((all_ticks / hz)))"
  rm -f "$VELLORA_STAGE_LOG"
}
