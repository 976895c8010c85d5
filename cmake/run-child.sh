# Sourced by the runners: `run_child COMMAND...` runs the command, passes TERM,
# INT and HUP on to it, and sets `status` to its exit status once it has ended.
run_child() {
  "$@" &
  child=$!
  trap 'kill -TERM $child 2>/dev/null' TERM INT HUP
  while :; do
    wait $child
    status=$?
    # A signal breaks the wait early; wait again until the command itself ends.
    kill -0 $child 2>/dev/null || break
  done
  trap - TERM INT HUP
}
