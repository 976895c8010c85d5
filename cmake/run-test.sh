#!/bin/sh
# run-test.sh <folder> <command> [args...]
# Runs one test in folders of its own, made fresh under <folder> for this run
# alone: a temporary folder (TMPDIR) and a HOME, with the desktop's per-user
# folders (XDG_CONFIG_HOME, XDG_CACHE_HOME, XDG_DATA_HOME, XDG_STATE_HOME and
# XDG_RUNTIME_DIR) inside that HOME. Two runs at once never meet in one file,
# nothing reaches the caller's own /tmp or HOME, and what other programs do
# there meanwhile cannot change the result. A test that leaves anything in its
# folders fails, and they stay for a look; a clean run's folders are removed.
# The folder is named after the caller (CTest), whose optional end-of-run scan
# finds it so.
root=$1
shift
mkdir -p "$root" || exit 1
scratch=$(mktemp -d "$root/run$PPID-XXXXXX") || exit 1

HOME=$scratch/home
TMPDIR=$scratch/tmp
XDG_CONFIG_HOME=$HOME/.config
XDG_CACHE_HOME=$HOME/.cache
XDG_DATA_HOME=$HOME/.local/share
XDG_STATE_HOME=$HOME/.local/state
XDG_RUNTIME_DIR=$HOME/.run
mkdir -p "$TMPDIR" "$XDG_RUNTIME_DIR" || exit 1
chmod 700 "$XDG_RUNTIME_DIR"
export HOME TMPDIR XDG_CONFIG_HOME XDG_CACHE_HOME XDG_DATA_HOME XDG_STATE_HOME XDG_RUNTIME_DIR
# Mesa would keep compiled shaders in the cache folder; a test compiles afresh.
MESA_SHADER_CACHE_DISABLE=true
# Tells the test programs that their folders are private already, so they make
# no second ones of their own (tests/support/PrivateFolders.cpp).
MOX_TEST_PRIVATE_FOLDERS=$scratch
export MESA_SHADER_CACHE_DISABLE MOX_TEST_PRIVATE_FOLDERS

. "$(dirname "$0")/run-child.sh"
run_child "$@"

# What this script made itself is no leftover, nor is fontconfig's cache of the
# machine's fonts, which it writes wherever the system's cache is out of date.
rm -rf "$XDG_CACHE_HOME/fontconfig"
rmdir "$XDG_CACHE_HOME" "$XDG_RUNTIME_DIR" 2>/dev/null
left=$(cd "$scratch" && find . -mindepth 1 ! -path ./home ! -path ./tmp | sort | head -n 40)
if [ -n "$left" ]; then
  echo "The test left files in its temporary folder or HOME under $scratch:" >&2
  echo "$left" >&2
  [ "$status" -eq 0 ] && status=1
else
  rmdir "$HOME" "$TMPDIR" "$scratch"
fi
exit "$status"
