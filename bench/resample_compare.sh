#!/usr/bin/env bash
# Times the resampler halving 4000 x 3000 B, G, R, A pixels with kind 4 (resample_bench) against
# ImageMagick's `convert -filter Mitchell -resize 50%` on one thread, and prints the ratio (target:
# at most 1.0). ImageMagick's time is its resize run less a run that only reads and writes the same
# raw pixels, so that both sides count the resize alone.
# Needs imagemagick and python3.
# Usage: bench/resample_compare.sh <build dir configured with -DTQ_BUILD_BENCH=ON> [repetitions]
set -euo pipefail
build=${1:?build directory}
reps=${2:-5}
bench="$build/bench/resample_bench"
[ -x "$bench" ] || { echo "no $bench: build the resample_bench target" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export MAGICK_THREAD_LIMIT=1

convert -size 4000x3000 gradient:red-blue -attenuate 0.3 +noise Uniform -depth 8 "rgba:$work/photo.raw"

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

resize=$(best convert -size 4000x3000 -depth 8 "rgba:$work/photo.raw" -filter Mitchell -resize 50% "rgba:$work/half.raw")
copy=$(best convert -size 4000x3000 -depth 8 "rgba:$work/photo.raw" "rgba:$work/same.raw")
ours=$("$bench" --benchmark_repetitions="$reps" --benchmark_report_aggregates_only=true --benchmark_format=csv 2>/dev/null |
  awk -F, '/_min"?,/ || /_median"?,/ { gsub(/"/, "", $1); t[$1] = $3 } END { for (k in t) if (k ~ /median/) print t[k] / 1000 }')
python3 - "$ours" "$resize" "$copy" <<'PY'
import sys
ours, resize, copy = map(float, sys.argv[1:])
magick = max(resize - copy, 1e-9)
print(f"resampler {ours * 1000:.1f} ms, ImageMagick resize {magick * 1000:.1f} ms "
      f"({resize * 1000:.1f} - {copy * 1000:.1f}), ratio {ours / magick:.2f} (target <= 1.0)")
PY
