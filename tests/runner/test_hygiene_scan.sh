#!/bin/sh
# test_hygiene_scan.sh <test-hygiene.sh>
# Brackets small "test runs" with the end-of-run scan, on a scratch folder that
# stands in for /tmp and a HOME of its own, and checks what it reports: the
# system's shared socket folders that the first X server on a machine makes are
# no leftover, anything else a run leaves is. Prints "N passed, N failed".
script=$1
work=$(mktemp -d "${TMPDIR:-/tmp}/hygiene-scan-XXXXXX") || exit 1
trap 'rm -rf "$work"' EXIT
. "$(dirname "$0")/../support/checks.sh"
contains() {
  case "$1" in *"$2"*) echo yes ;; *) echo "no: $1" ;; esac
}

sys=$work/tmp
home=$work/home
tests=$work/test-tmp
# scan before|after, called directly by this shell: the scan tells runs apart
# by its caller's process id.
scan() {
  env MOX_TEST_HYGIENE_SCAN=1 MOX_TEST_SYSTEM_TMP="$sys" TMPDIR="${own_tmp:-$sys}" HOME="$home" \
    sh "$script" "$1" "$work/state" "$tests" >"$work/out" 2>&1
  rc=$?
  out=$(cat "$work/out")
}
# fresh: the stand-in /tmp, HOME and the tests' folders as a machine has them
# before its first run, with a file of someone else's in each.
fresh() {
  rm -rf "$sys" "$home" "$tests" "$work/own"
  mkdir -p "$sys" "$home/.config" "$tests" "$work/own"
  echo theirs >"$sys/before.txt"
  echo theirs >"$home/.config/before.conf"
  own_tmp=
}

# A run that leaves nothing.
fresh
scan before
check "$rc" 0 "before: notes the folders"
scan after
check "$rc" 0 "nothing left: passes"
check "$(contains "$out" "hold nothing the tests made")" yes "nothing left: says so"

# The first X server on the machine makes /tmp/.X11-unix; the other shared
# socket folders come the same way.
fresh
scan before
mkdir "$sys/.X11-unix" "$sys/.ICE-unix" "$sys/.font-unix" "$sys/.XIM-unix"
scan after
check "$rc|$out" "0|The temporary folder and HOME hold nothing the tests made." "the system's socket folders: passes"

# What a test leaves is still found, beside the socket folders, under names
# like theirs, and in the test's temporary folder and HOME; what was there
# before is not named.
for left in "$sys/leftover.txt" "$sys/.X12-unix" "$sys/.X11-unix-copy" "$home/.config/MOXKalmir" \
            "$home/settings.plist"; do
  fresh
  scan before
  mkdir "$sys/.X11-unix"
  touch "$left"
  scan after
  check "$rc" 1 "left $left: fails"
  check "$(contains "$out" "$left")" yes "left $left: names it"
  echo "$out" | grep -q -x -F "$sys/.X11-unix"
  check $? 1 "left $left: the socket folder is not named"
  check "$(contains "$out" before.)" "no: $out" "left $left: what was there before is not named"
done

# The socket folders are the system's only in /tmp itself: one made in a
# temporary folder of the caller's own choosing is a test's leftover.
fresh
own_tmp=$work/own
scan before
mkdir "$work/own/.X11-unix"
scan after
check "$rc" 1 "a socket folder in another temporary folder: fails"
check "$(contains "$out" "$work/own/.X11-unix")" yes "a socket folder in another temporary folder: names it"

checks_done
