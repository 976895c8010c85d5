#!/bin/sh
# run-test.sh <folder> <command> [args...]
# Runs one test with a temporary folder (TMPDIR) of its own, made fresh under
# <folder> for this run alone, so two runs at once never meet in one file and
# nothing reaches the system's temporary folder. A test that leaves anything
# there fails, and its folder stays for a look; a clean one is removed. The
# folder is named after the caller (CTest), whose end-of-run check finds it so.
root=$1
shift
mkdir -p "$root" || exit 1
scratch=$(mktemp -d "$root/run$PPID-XXXXXX") || exit 1
TMPDIR=$scratch
export TMPDIR

"$@" &
child=$!
trap 'kill -TERM $child 2>/dev/null' TERM INT HUP
while :; do
  wait $child
  status=$?
  # A signal breaks the wait early; wait again until the test itself ends.
  kill -0 $child 2>/dev/null || break
done

left=$(cd "$scratch" && find . -mindepth 1 -maxdepth 3 | sort | head -n 40)
if [ -n "$left" ]; then
  echo "The test left files in its temporary folder $scratch:" >&2
  echo "$left" >&2
  [ "$status" -eq 0 ] && status=1
else
  rmdir "$scratch"
fi
exit "$status"
