#!/usr/bin/env bash
# Runs every benchmark executable of a build, each case three times, and
# prints the median of the three; a benchmark that sets its own repetitions
# keeps them. The whole results, mean and spread included, are written as
# JSON beside the build (bench-results/) for comparison between runs.
set -euo pipefail
build=${1:-build}
out="$build/bench-results"
mkdir -p "$out"
for b in "$build"/bin/bench_*; do
  [ -x "$b" ] || continue
  name=$(basename "$b")
  echo "== $name"
  "$b" --benchmark_min_time=0.2 \
       --benchmark_repetitions=3 \
       --benchmark_report_aggregates_only=true \
       --benchmark_out="$out/$name.json" --benchmark_out_format=json \
    | grep -v -E '_(mean|stddev|cv) '
done
