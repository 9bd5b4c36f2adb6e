# Sourced by the test scripts: `stage NAME COMMAND...` runs one stage and
# records its duration and outcome; print_stage_table prints one line per
# stage. A script called by another (run_windows_tests.sh by run_tests.sh)
# appends to the caller's record (VELLORA_STAGE_LOG), so the whole run ends
# with one table.
if [ -z "${VELLORA_STAGE_LOG:-}" ]; then
  VELLORA_STAGE_LOG=$(mktemp "${TMPDIR:-/tmp}/vellora-stages.XXXXXX")
  export VELLORA_STAGE_LOG
  vellora_stage_owner=1
  vellora_stage_start=$SECONDS
else
  vellora_stage_owner=
fi

stage() {
  local name=$1 start=$SECONDS status=0
  shift
  echo "=== $name"
  "$@" || status=$?
  printf '%s\t%s\t%s\n' "$name" "$((SECONDS - start))" "$status" >>"$VELLORA_STAGE_LOG"
  return "$status"
}

# Prints the table when this script started the record (the outermost one).
print_stage_table() {
  [ -n "$vellora_stage_owner" ] || return 0
  [ -s "$VELLORA_STAGE_LOG" ] || return 0
  # Declared here: bash's dynamic scope would otherwise let `read` overwrite
  # a caller's variable of the same name (the exit trap's status).
  local total=$((SECONDS - vellora_stage_start)) name secs status mark
  echo
  echo "Stages (minutes:seconds):"
  while IFS=$'\t' read -r name secs status; do
    mark=ok
    [ "$status" = 0 ] || mark="FAILED ($status)"
    printf '  %-52s %3d:%02d  %s\n' "$name" $((secs / 60)) $((secs % 60)) "$mark"
  done <"$VELLORA_STAGE_LOG"
  printf '  %-52s %3d:%02d\n' "whole run" $((total / 60)) $((total % 60))
  rm -f "$VELLORA_STAGE_LOG"
}
