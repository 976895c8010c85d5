#!/usr/bin/env bash
# Runs every fuzz target over its seed corpus (fuzz/corpus/<target>) for a while,
# the KIV, MOX, JEX and option-text targets also over the built-in media, which
# media_seeds writes out of the build. Every file a target writes goes into a work
# folder of its own (TMPDIR points there), kept only when the target found a fault.
set -euo pipefail
build=${1:-build-fuzz}
seconds=${2:-30}
status=0

media=$(mktemp -d)
trap 'rm -rf "$media"' EXIT
if [ -x "$build/bin/media_seeds" ]; then
  "$build/bin/media_seeds" "$media"
fi

# The built-in media folder that seeds a target, if any.
media_seeds_for() {
  case "$1" in
    fuzz_kiv_reader | fuzz_object_data) echo "$media/kiv" ;;
    fuzz_mox_reader | fuzz_texture_header) echo "$media/mox" ;;
    fuzz_jex_parser) echo "$media/jex" ;;
    fuzz_options_text) echo "$media/options" ;;
  esac
}

for f in "$build"/bin/fuzz_*; do
  [ -x "$f" ] || continue
  name=$(basename "$f")
  corpus="fuzz/corpus/$name"
  work=$(mktemp -d)
  mkdir "$work/new"
  seeds=()
  [ -d "$corpus" ] && seeds+=("$corpus")
  extra=$(media_seeds_for "$name")
  [ -n "$extra" ] && [ -d "$extra" ] && seeds+=("$extra")
  echo "== $name for ${seconds}s"
  if ! TMPDIR="$work" "$f" -max_total_time="$seconds" -artifact_prefix="$work/" "$work/new" "${seeds[@]}" \
      >"$work/log" 2>&1; then
    echo "$name found a fault; see $work"
    tail -n 40 "$work/log"
    status=1
  else
    rm -rf "$work"
  fi
done
exit $status
