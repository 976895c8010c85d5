# Sourced by the shell tests: `check GOT WANTED WHAT` counts a check, and
# `checks_done` prints "N passed, N failed" and returns the failure.
passed=0
failed=0
check() {
  if [ "$1" = "$2" ]; then
    passed=$((passed + 1))
  else
    failed=$((failed + 1))
    printf 'FAIL: %s\n  got:    %s\n  wanted: %s\n' "$3" "$1" "$2" >&2
  fi
}
checks_done() {
  echo "$passed passed, $failed failed"
  [ "$failed" -eq 0 ]
}
