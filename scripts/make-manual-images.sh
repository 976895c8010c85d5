#!/usr/bin/env bash
# Remakes the pictures of the user manual (docs/manual/images) from the program
# itself: builds mox_manual_shots, which runs the program with a script instead
# of a user, and runs it under Xvfb on a copy of the sample scene, with settings
# of its own, so nothing of the user's desktop or preferences shows.
#   bash scripts/make-manual-images.sh [build folder]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build}
out=$root/docs/manual/images

for tool in xvfb-run cmake; do
  if ! command -v "$tool" >/dev/null; then
    echo "'$tool' is missing: run 'bash scripts/install-deps.sh' first." >&2
    exit 1
  fi
done
if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake -S "$root" -B "$build" -G Ninja
fi
cmake --build "$build" --target mox_manual_shots moxkalmir esslc_standins

# A fixed scratch folder: its paths show in the pictures.
work=${TMPDIR:-/tmp}/moxkalmir-manual
rm -rf "$work"
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/home" "$work/xdg/runtime" "$work/Scenes" "$out"
rm -f "$out"/*.png
chmod 700 "$work/xdg/runtime"
cp "$build/samples/teapot.kiv" "$work/Scenes/teapot.kiv"
# The program runs from a folder of the scratch one, with the compilers beside it as an install has
# them, so the compiler paths the pictures show are not the build folder's.
mkdir -p "$work/MOXKalmir"
cp "$build/bin/mox_manual_shots" "$build"/bin/ESSLCompiler_* "$work/MOXKalmir/"

env -i PATH="$PATH" HOME="$work/home" LANG=C.UTF-8 \
  LIBGL_ALWAYS_SOFTWARE=1 QT_XCB_GL_INTEGRATION=xcb_glx \
  QT_QPA_PLATFORMTHEME=generic QT_SCALE_FACTOR=1 QT_AUTO_SCREEN_SCALE_FACTOR=0 \
  XDG_CONFIG_HOME="$work/xdg/config" XDG_DATA_HOME="$work/xdg/data" XDG_CACHE_HOME="$work/xdg/cache" \
  XDG_STATE_HOME="$work/xdg/state" XDG_RUNTIME_DIR="$work/xdg/runtime" \
  xvfb-run -a -s "-screen 0 1280x1024x24" \
  "$work/MOXKalmir/mox_manual_shots" "$out" "$work/Scenes/teapot.kiv"

# Fewer colours make the pictures a third of their size; without pngquant they stay as taken.
if command -v pngquant >/dev/null; then
  for f in "$out"/*.png; do
    pngquant --force --skip-if-larger --strip --speed 1 --quality 70-95 --output "$f" "$f" || true
  done
else
  echo "pngquant is missing (apt-get install pngquant): the pictures are left uncompressed." >&2
fi
du -b "$out"/*.png
echo "Pictures written to $out"
