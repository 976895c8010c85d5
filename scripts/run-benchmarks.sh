#!/usr/bin/env bash
# Runs the benchmark executables of a build (all of them, or those named after
# the build, e.g. `run-benchmarks.sh build bench_kiv_reader bench_transcode`),
# each case three times, and prints the median of the three; a benchmark that
# sets its own repetitions keeps them. The whole results, mean and spread
# included, are written as JSON beside the build (bench-results/) for
# comparison between runs.
set -euo pipefail
# The GL benchmarks need a display: without one the whole run goes under Xvfb,
# with Mesa's software rasteriser as in the tests.
if [ -z "${DISPLAY:-}" ] && [ -z "${MOX_BENCH_UNDER_XVFB:-}" ]; then
  export MOX_BENCH_UNDER_XVFB=1
  exec xvfb-run -a -s "-screen 0 1280x1024x24" bash "$0" "$@"
fi
export LIBGL_ALWAYS_SOFTWARE=1 QT_XCB_GL_INTEGRATION=xcb_glx QT_QPA_PLATFORMTHEME=generic
build=${1:-build}
shift || true
out="$build/bench-results"
mkdir -p "$out"
if [ $# -gt 0 ]; then
  programs=()
  for name in "$@"; do programs+=("$build/bin/$name"); done
else
  programs=("$build"/bin/bench_*)
fi
for b in "${programs[@]}"; do
  [ -x "$b" ] || { echo "no benchmark $b" >&2; exit 1; }
  name=$(basename "$b")
  echo "== $name"
  "$b" --benchmark_min_time=0.2 \
       --benchmark_repetitions=3 \
       --benchmark_report_aggregates_only=true \
       --benchmark_out="$out/$name.json" --benchmark_out_format=json \
    | grep -v -E '_(mean|stddev|cv) '
done
