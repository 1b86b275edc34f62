#!/usr/bin/env bash
# Times the colour quantizer reducing a 1000 x 1000 plasma to 256 colours with error diffusion
# (quantize_bench) against ImageMagick's `convert -dither FloydSteinberg -colors 256` on one thread,
# and prints the ratio (target: at most 0.5). ImageMagick is counted twice: its whole run, and its
# run less one that only reads and writes the same raw pixels; the ratio takes the second.
# Needs imagemagick and python3.
# Usage: bench/quantize_compare.sh <build dir configured with -DTQ_BUILD_BENCH=ON> [repetitions]
set -euo pipefail
build=${1:?build directory}
reps=${2:-5}
bench="$build/bench/quantize_bench"
[ -x "$bench" ] || { echo "no $bench: build the quantize_bench target" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export MAGICK_THREAD_LIMIT=1

convert -seed 1 -size 1000x1000 plasma: -depth 8 "rgb:$work/plasma.raw"

best() { # the fastest of $reps runs of the command, in seconds
  python3 - "$reps" "$@" <<'PY'
import subprocess, sys, time
reps, cmd = int(sys.argv[1]), sys.argv[2:]
times = []
for _ in range(reps):
    start = time.perf_counter()
    subprocess.run(cmd, check=True, stdout=subprocess.DEVNULL)
    times.append(time.perf_counter() - start)
print(min(times))
PY
}

quantize=$(best convert -size 1000x1000 -depth 8 "rgb:$work/plasma.raw" -dither FloydSteinberg -colors 256 "rgb:$work/q.raw")
copy=$(best convert -size 1000x1000 -depth 8 "rgb:$work/plasma.raw" "rgb:$work/same.raw")
ours=$(TQ_QUANTIZE_INPUT="$work/plasma.raw" "$bench" --benchmark_repetitions="$reps" \
  --benchmark_report_aggregates_only=true --benchmark_format=csv 2>/dev/null |
  awk -F, '/_median"?,/ { print $3 / 1000 }')
python3 - "$ours" "$quantize" "$copy" <<'PY'
import sys
ours, quantize, copy = map(float, sys.argv[1:])
magick = max(quantize - copy, 1e-9)
print(f"quantizer {ours * 1000:.1f} ms, ImageMagick {quantize * 1000:.1f} ms whole, "
      f"{magick * 1000:.1f} ms less reading and writing; ratio {ours / magick:.2f} "
      f"({ours / quantize:.2f} of the whole run; target <= 0.5)")
PY
