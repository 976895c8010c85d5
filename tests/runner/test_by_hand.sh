#!/bin/sh
# test_by_hand.sh <window test program>
# Starts a window test program as a developer does, outside the runner, with a
# HOME that holds Qt's file-dialog memory of its own and a TMPDIR with a file in
# it, and checks that both are left exactly as they were; then starts it as the
# runner does, where the memory it wrote goes and one that was there stays.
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

# By hand: none of the runner's variables.
env -u MOX_TEST_PRIVATE_FOLDERS -u XDG_CONFIG_HOME -u XDG_CACHE_HOME -u XDG_DATA_HOME -u XDG_STATE_HOME \
    -u XDG_RUNTIME_DIR HOME="$home" TMPDIR="$tmp" "$program" >"$work/out" 2>&1
check $? 0 "by hand: the program passes"
check "$(state "$home")" "$before_home" "by hand: HOME as it was, its file-dialog memory too"
check "$(state "$tmp")" "$before_tmp" "by hand: TMPDIR as it was"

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
