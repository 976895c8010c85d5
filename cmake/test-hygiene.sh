#!/bin/sh
# test-hygiene.sh before|after <state folder> <test temporary folders>
# Run by CTest before the first test and after the last one of a run. `before`
# notes what the caller's temporary folder and HOME hold; `after` names what
# appeared there during the run and stayed, and the temporary folders of this
# run's tests that were not left empty, and fails when there is any.
# Runs are told apart by CTest's process id, so two runs at once keep their
# own notes. Other programs write to /tmp and HOME all the time on a person's
# machine, so the scan only runs where nothing else does, when
# MOX_TEST_HYGIENE_SCAN=1 (.ci/run); otherwise both checks are skipped.
if [ "${MOX_TEST_HYGIENE_SCAN:-0}" != 1 ]; then
  echo "Scan of the temporary folder and HOME skipped (MOX_TEST_HYGIENE_SCAN=1 turns it on)."
  exit 77
fi
mode=$1
state=$2/run-$PPID
tests=$3

# What the caller's own folders hold: the temporary folder (and /tmp, where a
# path written out in full lands) and the places programs keep settings, data
# and caches under HOME. What another user owns is none of the tests' doing, and
# neither are the system's shared socket folders in /tmp: the first X server
# that ever runs on a machine makes /tmp/.X11-unix, and it stays for the next.
# MOX_TEST_SYSTEM_TMP stands for /tmp in the scan's own test.
me=$(id -u)
system_tmp=${MOX_TEST_SYSTEM_TMP:-/tmp}
listing() {
  for t in "${TMPDIR:-$system_tmp}" "$system_tmp"; do
    [ -d "$t" ] || continue
    if [ "$t" -ef "$system_tmp" ]; then
      find "$t" -mindepth 1 -maxdepth 1 -user "$me" ! -name .X11-unix ! -name .ICE-unix ! -name .font-unix \
        ! -name .XIM-unix 2>/dev/null
    else
      find "$t" -mindepth 1 -maxdepth 1 -user "$me" 2>/dev/null
    fi
  done
  if [ -n "$HOME" ] && [ -d "$HOME" ]; then
    find "$HOME" -mindepth 1 -maxdepth 1 -user "$me" 2>/dev/null
    for d in .config .local/share .local/state; do
      [ -d "$HOME/$d" ] && find "$HOME/$d" -mindepth 1 -maxdepth 2 -user "$me" 2>/dev/null
    done
    [ -d "$HOME/.cache" ] && find "$HOME/.cache" -mindepth 1 -maxdepth 1 -user "$me" 2>/dev/null
  fi
}

case $mode in
before)
  rm -rf "$state"
  mkdir -p "$state" || exit 1
  listing | sort -u > "$state/before"
  ;;
after)
  if [ ! -f "$state/before" ]; then
    echo "No notes from the start of this run in $state" >&2
    exit 1
  fi
  new() { listing | sort -u | comm -13 "$state/before" -; }
  new > "$state/first"
  # What vanishes by itself within moments (the lock file of an X server that
  # is just closing, a compiler's scratch file) was nobody's leftover.
  if [ -s "$state/first" ]; then
    sleep 3
    new | comm -12 "$state/first" - > "$state/second"
    mv "$state/second" "$state/first"
  fi
  left=$(cat "$state/first")
  # A test stopped at its time limit had no chance to tidy up after itself;
  # an empty folder of its own is no leftover of the test.
  find "$tests" -mindepth 2 -maxdepth 2 -name "run$PPID-*" -newer "$state/before" -empty \
    -exec rmdir {} + 2>/dev/null
  dirty=$(find "$tests" -mindepth 2 -maxdepth 2 -name "run$PPID-*" -newer "$state/before" 2>/dev/null | sort)
  status=0
  if [ -n "$left" ]; then
    echo "Made during the test run and left in the temporary folder or HOME"
    echo "(by a test, or by another program that ran meanwhile):"
    echo "$left"
    status=1
  fi
  if [ -n "$dirty" ]; then
    echo "Tests that left files in their own temporary folder:"
    for d in $dirty; do
      echo "$d:"
      (cd "$d" && find . -mindepth 1 -maxdepth 3 | sort | head -n 20 | sed 's/^/  /')
    done
    status=1
  fi
  [ $status -eq 0 ] && echo "The temporary folder and HOME hold nothing the tests made."
  rm -rf "$state"
  exit $status
  ;;
*)
  echo "usage: $0 before|after <state folder> <test temporary folders>" >&2
  exit 2
  ;;
esac
