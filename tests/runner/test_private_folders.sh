#!/bin/sh
# test_private_folders.sh <run-test.sh> <folder>
# Runs small commands through the test runner and checks what a test sees and
# what becomes of what it leaves. Prints "N passed, N failed".
runner=$1
root=$2/probe
. "$(dirname "$0")/../support/checks.sh"
rm -rf "$root"
mkdir -p "$root" || exit 1
caller_home=$HOME
caller_tmp=${TMPDIR:-/tmp}

# Each run gets a fresh HOME and TMPDIR of its own, the per-user desktop
# folders inside that HOME, and none of the caller's.
seen=$("$runner" "$root" sh -c 'echo "$HOME|$TMPDIR|$XDG_CONFIG_HOME|$XDG_CACHE_HOME|$XDG_DATA_HOME|$XDG_RUNTIME_DIR"
  echo "$(ls -A "$HOME")"; echo "$(ls -A "$TMPDIR" | wc -l)"')
status=$?
check "$status" 0 "a clean run passes"
paths=$(echo "$seen" | head -n 1)
home=${paths%%|*}
case "$home" in "$root"/run*/home) check ok ok "HOME below the run's folder" ;; *) check "$home" "$root/run*/home" "HOME below the run's folder" ;; esac
check "$(echo "$paths" | cut -d'|' -f2)" "${home%/home}/tmp" "TMPDIR beside HOME"
check "$(echo "$paths" | cut -d'|' -f3-6)" "$home/.config|$home/.cache|$home/.local/share|$home/.run" "desktop folders inside HOME"
check "$(echo "$seen" | sed -n 2p)" .run "a HOME that holds only its runtime folder"
check "$(echo "$seen" | sed -n 3p)" 0 "an empty TMPDIR"
[ "$home" != "$caller_home" ] && [ "${home%/home}/tmp" != "$caller_tmp" ]
check $? 0 "not the caller's folders"
check "$(ls -A "$root")" "" "a clean run's folders are removed"

# Two runs never share a folder.
a=$("$runner" "$root" sh -c 'echo $HOME')
b=$("$runner" "$root" sh -c 'echo $HOME')
[ "$a" != "$b" ]
check $? 0 "each run a HOME of its own"

# Whatever a passing test leaves, in HOME, a desktop folder or TMPDIR, fails it;
# the folders stay for a look. A failing test keeps its own status.
for leave in 'touch "$HOME/settings.plist"' 'mkdir -p "$XDG_CONFIG_HOME/MOXKalmir"' \
             'touch "$TMPDIR/scratch.txt"' 'mkdir -p "$XDG_DATA_HOME" && touch "$XDG_DATA_HOME/x"' \
             'touch "$XDG_RUNTIME_DIR/socket"'; do
  rm -rf "$root"/run*
  "$runner" "$root" sh -c "$leave" 2>/dev/null
  check $? 1 "leaving something fails: $leave"
  check "$(ls "$root" | wc -l)" 1 "the folders stay: $leave"
done
rm -rf "$root"/run*
"$runner" "$root" sh -c 'touch "$HOME/x"; exit 3' 2>/dev/null
check $? 3 "a failing test's own status"

# fontconfig's cache of the machine's fonts is none of the test's doing.
rm -rf "$root"/run*
"$runner" "$root" sh -c 'mkdir -p "$XDG_CACHE_HOME/fontconfig" && touch "$XDG_CACHE_HOME/fontconfig/x.cache-8"'
check $? 0 "fontconfig's cache is no leftover"
check "$(ls -A "$root")" "" "and is removed"

rm -rf "$2"
checks_done
