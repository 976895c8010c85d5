#!/usr/bin/env bash
# The soak run: the whole program kept busy as a user keeps it all day, headless
# under Xvfb with Mesa's software GL, recording memory, descriptors and GL
# objects as it goes (one CSV row per sample, then the growth and a verdict).
# Arguments go to the driver: --frames=N --reloads=N --rebuilds=N --reopens=N --viewers=N.
set -euo pipefail
build=${1:-build}; shift || true
soak="$build/bin/moxkalmir_soak"
if [ ! -x "$soak" ]; then
  echo "The soak driver is not built in '$build': run 'make soak'." >&2
  exit 1
fi
export LIBGL_ALWAYS_SOFTWARE=1 QT_XCB_GL_INTEGRATION=xcb_glx QT_QPA_PLATFORMTHEME=generic
exec xvfb-run -a -s "-screen 0 1280x1024x24" "$soak" "$@"
