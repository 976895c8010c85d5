#!/usr/bin/env bash
# Starts the program from a build folder; with no display it runs under Xvfb.
set -euo pipefail
build=${1:-build}; shift || true
app="$build/bin/moxkalmir"
if [ ! -x "$app" ]; then
  echo "The MOXKalmir application is not built yet: the libraries and their tests are; run 'make test'."
  exit 0
fi
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  exec xvfb-run -a "$app" "$@"
fi
exec "$app" "$@"
