#!/bin/sh
# run-xvfb.sh <command> [args...]
# Runs a command on an X server of its own (Xvfb, 1280x1024, 24 bits), ended
# with it. The server picks a free display number itself and reports it
# (-displayfd); xvfb-run -a guesses one from the lock files in /tmp instead, and
# twenty tests started at once guess the same one and fail before they begin.
dir=$(mktemp -d "${TMPDIR:-/tmp}/xvfb-XXXXXX") || exit 1
mkfifo "$dir/display" || exit 1
# -noreset: by default the server resets when its last client goes, and refuses connections
# meanwhile; a test whose children connect one after another (death tests, each with a GL
# context of its own) would meet that gap on a loaded machine.
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset 3>"$dir/display" 2>"$dir/log" &
server=$!
# The number comes once the server accepts connections; none when it failed.
read -r number <"$dir/display"
if [ -z "$number" ]; then
  echo "run-xvfb.sh: Xvfb did not start:" >&2
  cat "$dir/log" >&2
  rm -rf "$dir"
  exit 1
fi
DISPLAY=:$number
export DISPLAY

. "$(dirname "$0")/run-child.sh"
run_child "$@"
kill -TERM $server 2>/dev/null
wait $server 2>/dev/null
rm -rf "$dir"
exit "$status"
