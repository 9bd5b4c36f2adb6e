# Sourced by the tests that use what belongs to the whole machine (the
# installed package, port 5789): `with_machine_lock NAME SCRIPT ARGS...` runs
# SCRIPT again under /run/lock/vellora-NAME.lock and exits with its status, so
# a second run at the same time (another clone's test command) waits for the
# first, 30 minutes at most. Inside that run it returns at once. flock holds
# the lock, not the script, so no program the script starts keeps it.
with_machine_lock() {
  local name=$1 status=0
  shift
  [ "${VELLORA_MACHINE_LOCK:-}" != "$name" ] || return 0
  VELLORA_MACHINE_LOCK=$name flock --close --wait 1800 --conflict-exit-code 75 \
    "/run/lock/vellora-$name.lock" "$@" || status=$?
  [ "$status" != 75 ] ||
    echo "$(basename "$1"): another run held /run/lock/vellora-$name.lock for 30 minutes" >&2
  exit "$status"
}
