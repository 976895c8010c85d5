#!/usr/bin/env bash
# Starts the program from a build folder; with no display it runs under Xvfb.
# Without arguments it opens the sample scene the build writes.
set -euo pipefail
build=${1:-build}; shift || true
app="$build/bin/moxkalmir"
if [ ! -x "$app" ]; then
  echo "The program is not built in '$build': run 'make run' or 'make build' first." >&2
  exit 1
fi
if [ $# -eq 0 ] && [ -f "$build/samples/teapot.kiv" ]; then
  set -- "$build/samples/teapot.kiv"
fi
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  exec xvfb-run -a -s "-screen 0 1280x1024x24" "$app" "$@"
fi
exec "$app" "$@"
