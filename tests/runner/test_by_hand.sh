#!/bin/sh
# test_by_hand.sh <window test program>
# Starts a window test program as a developer does, outside the runner, with a
# HOME that holds Qt's file-dialog memory of its own and a TMPDIR with a file in
# it, and checks that both are left exactly as they were, also where TMPDIR names
# a folder that is gone and where no folder can be made at all (the program
# stops then); then starts it as the runner does, where the memory it wrote goes
# and one that was there stays.
# Prints "N passed, N failed".
program=$1
work=$(mktemp -d "${TMPDIR:-/tmp}/by-hand-XXXXXX") || exit 1
trap 'rm -rf "$work"' EXIT
. "$(dirname "$0")/../support/checks.sh"
# Every file below a folder with its size and contents' sum.
state() { (cd "$1" && find . -mindepth 1 | sort | while read -r f; do
  if [ -f "$f" ]; then echo "$f $(cksum <"$f")"; else echo "$f"; fi; done); }

home=$work/home
tmp=$work/tmp
mkdir -p "$home/.config" "$tmp"
printf '[FileDialog]\nhistory=/somebody/else\n' >"$home/.config/QtProject.conf"
echo scratch >"$tmp/theirs.txt"
before_home=$(state "$home")
before_tmp=$(state "$tmp")

# by_hand [variables...]: the program as a developer starts it, with none of the
# runner's variables; its output goes to $work/out and $work/err.
by_hand() {
  env -u MOX_TEST_PRIVATE_FOLDERS -u XDG_CONFIG_HOME -u XDG_CACHE_HOME -u XDG_DATA_HOME -u XDG_STATE_HOME \
      -u XDG_RUNTIME_DIR -u MOX_TEST_SYSTEM_TMP HOME="$home" TMPDIR="$tmp" "$@" "$program" >"$work/out" 2>"$work/err"
}
by_hand
check $? 0 "by hand: the program passes"
check "$(state "$home")" "$before_home" "by hand: HOME as it was, its file-dialog memory too"
check "$(state "$tmp")" "$before_tmp" "by hand: TMPDIR as it was"

# A TMPDIR whose folder is gone: the folders go to /tmp instead, or to the
# folder standing in for it; the program runs there and removes them.
gone=$work/gone
system=$work/system-tmp
mkdir -p "$system"
by_hand TMPDIR="$gone"
check $? 0 "TMPDIR gone: the program passes in /tmp"
check "$(state "$home")" "$before_home" "TMPDIR gone, /tmp: HOME as it was"
by_hand TMPDIR="$gone" MOX_TEST_SYSTEM_TMP="$system"
check $? 0 "TMPDIR gone: the program passes in the stand-in /tmp"
check "$(state "$home")" "$before_home" "TMPDIR gone: HOME as it was"
check "$(grep -c "using $system" "$work/err")" 1 "TMPDIR gone: says where it went instead"
check "$(ls -A "$system")" "" "TMPDIR gone: nothing left in the stand-in /tmp"
[ ! -e "$gone" ]
check $? 0 "TMPDIR gone: and stays gone"

# Neither can hold them: the program stops before any test runs, says why, and
# nothing of the caller's is touched.
by_hand TMPDIR="$gone" MOX_TEST_SYSTEM_TMP="$work/gone-too"
check $? 1 "no folder anywhere: the program stops with a failure"
check "$(cat "$work/out")" "" "no folder anywhere: no test ran"
check "$(grep -c "Cannot make this test program's private folders in TMPDIR $gone (No such file or directory) nor in $work/gone-too" "$work/err")" 1 \
  "no folder anywhere: says why"
check "$(state "$home")" "$before_home" "no folder anywhere: HOME as it was"
[ ! -e "$gone" ] && [ ! -e "$work/gone-too" ]
check $? 0 "no folder anywhere: no folder made"

# As under the runner, whose folders are private already: the memory the
# program wrote goes, with the folder it made...
run=$work/run
mkdir -p "$run/home" "$run/tmp"
env MOX_TEST_PRIVATE_FOLDERS="$run" HOME="$run/home" TMPDIR="$run/tmp" XDG_CONFIG_HOME="$run/home/.config" \
    "$program" >"$work/out" 2>&1
check $? 0 "private: the program passes"
check "$(state "$run")" "$(printf './home\n./tmp')" "private: nothing left"

# ...and one that was there before stays.
mkdir -p "$run/home/.config"
printf '[FileDialog]\nhistory=/before\n' >"$run/home/.config/QtProject.conf"
env MOX_TEST_PRIVATE_FOLDERS="$run" HOME="$run/home" TMPDIR="$run/tmp" XDG_CONFIG_HOME="$run/home/.config" \
    "$program" >"$work/out" 2>&1
check $? 0 "private, memory there before: the program passes"
[ -f "$run/home/.config/QtProject.conf" ]
check $? 0 "private, memory there before: it stays"

checks_done
