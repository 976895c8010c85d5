#!/usr/bin/env bash
# Runs every fuzz target over its seed corpus (fuzz/corpus/<target>) for a while.
set -euo pipefail
build=${1:-build-fuzz}
seconds=${2:-30}
status=0
for f in "$build"/bin/fuzz_*; do
  [ -x "$f" ] || continue
  name=$(basename "$f")
  corpus="fuzz/corpus/$name"
  work=$(mktemp -d)
  seeds=()
  [ -d "$corpus" ] && seeds+=("$corpus")
  echo "== $name for ${seconds}s"
  if ! "$f" -max_total_time="$seconds" -artifact_prefix="$work/" "$work" "${seeds[@]}" >"$work/log" 2>&1; then
    echo "$name found a fault; see $work"
    tail -n 40 "$work/log"
    status=1
  fi
done
exit $status
