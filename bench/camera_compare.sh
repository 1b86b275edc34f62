#!/usr/bin/env bash
# A camera photo side by side in one hyperfine run per size (the median of 10 runs): `orvane
# capture` of a testsrc2 generator made a camera, through the acquisition document to a PNG
# page, beside `ffmpeg -f lavfi -i testsrc2=size=... -frames:v 1` writing the same picture as a
# PNG (target at most 1.2). With a build folder of TQ_BUILD_BENCH=ON, camera_bench's in-process
# time of one photo made a page is shown beside. The ratios are printed; the script does not
# judge them.
#   camera_compare.sh ORVANE [BUILD_DIR]
set -euo pipefail
orvane="$(realpath "${1:?usage: camera_compare.sh ORVANE [BUILD_DIR]}")"
build="${2:-}"
for tool in hyperfine ffmpeg; do
  command -v "$tool" >/dev/null || { echo "camera_compare: $tool is missing" >&2; exit 1; }
done
tmp="$(mktemp -d -p /dev/shm camera-bench.XXXXXX 2>/dev/null || mktemp -d)"
trap 'rm -rf "$tmp"' EXIT
# No scanner backend is probed: the device list holds the cameras alone.
mkdir -p "$tmp/sane"
: >"$tmp/sane/dll.conf"
export SANE_CONFIG_DIR="$tmp/sane"

medians() { python3 -c 'import json,sys; print(" ".join("%.4f" % r["median"] for r in json.load(open(sys.argv[1]))["results"]))' "$1"; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.3f", a / b }'; }

for size in 640x480 1280x720; do
  hyperfine --warmup 2 --runs 10 --export-json "$tmp/$size.json" \
    -n ours "$orvane capture --generator cam=testsrc2=size=$size --device cam -o '$tmp/ours.png' >/dev/null" \
    -n ffmpeg "ffmpeg -nostdin -loglevel error -y -f lavfi -i testsrc2=size=$size -frames:v 1 '$tmp/peer.png'" \
    >/dev/null
  read -r ours peer < <(medians "$tmp/$size.json")
  echo "camera photo $size: ours ${ours} s, ffmpeg -frames:v 1 ${peer} s, ratio $(ratio "$ours" "$peer") (target <= 1.2)"
done
if [ -n "$build" ] && [ -x "$build/bench/camera_bench" ]; then
  "$build/bench/camera_bench" --benchmark_repetitions=3 --benchmark_report_aggregates_only=true 2>/dev/null |
    grep median || true
fi
