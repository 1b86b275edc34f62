#!/usr/bin/env bash
# ConvertToPCM of 10 minutes of stereo MS ADPCM (44.1 kHz, made by sox) by our codec
# (wav_bench, BM_WavConvertToPCM: read and decode in memory) and by sox decoding the same file to
# 16-bit raw PCM, side by side; the target is at most 1.0 of sox's time. Then GetFrame at 20
# positions of 1080p H.264 (wav_bench, BM_MediaGetFrame) beside `ffmpeg -ss T -frames:v 1` at
# the same positions; the target is at most 1.0 of ffmpeg's time.
#   wav_compare.sh BUILD_DIR   (a release build with TQ_BUILD_BENCH=ON)
set -euo pipefail
build=${1:?usage: wav_compare.sh BUILD_DIR}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
sox -D -n -r 44100 -c 2 -e ms-adpcm "$work/ten.wav" synth 600 sine 440 pinknoise gain -6
best=
for _ in 1 2 3; do
  start=$(date +%s%N)
  sox -D "$work/ten.wav" -e signed -b 16 -t raw "$work/ten.raw"
  t=$(( ($(date +%s%N) - start) / 1000000 ))
  if [ -z "$best" ] || [ "$t" -lt "$best" ]; then best=$t; fi
done
ours=$(TQ_BENCH_WAV="$work/ten.wav" "$build/bench/wav_bench" --benchmark_filter=BM_WavConvertToPCM \
  --benchmark_repetitions=3 --benchmark_report_aggregates_only=true --benchmark_format=csv 2>/dev/null |
  awk -F, '/_mean/ && !m {m=$3} END {print m}')
echo "ADPCM file: $(stat -c %s "$work/ten.wav") bytes"
echo "sox:  ${best} ms"
echo "ours: ${ours} ms"
awk -v o="$ours" -v p="$best" 'BEGIN { r = o / p; printf "ratio: %.2f (target <= 1.0)\n", r }'
adpcm_ok=$(awk -v o="$ours" -v p="$best" 'BEGIN { print (o / p <= 1.0) ? 1 : 0 }')

ffmpeg -nostdin -loglevel error -y -f lavfi -i testsrc2=size=1920x1080:rate=25:duration=60 \
  -c:v libx264 -preset veryfast -g 250 -pix_fmt yuv420p "$work/hd.mp4"
duration=$(ffprobe -v error -show_entries format=duration -of default=nw=1:nk=1 "$work/hd.mp4")
best=
for _ in 1 2 3; do
  start=$(date +%s%N)
  for i in $(seq 0 19); do
    t=$(awk -v d="$duration" -v i="$i" 'BEGIN { printf "%.6f", d * i / 20 }')
    ffmpeg -nostdin -loglevel error -y -ss "$t" -i "$work/hd.mp4" -frames:v 1 -pix_fmt rgb24 -f rawvideo "$work/frame.rgb"
  done
  t=$(( ($(date +%s%N) - start) / 1000000 ))
  if [ -z "$best" ] || [ "$t" -lt "$best" ]; then best=$t; fi
done
ours=$(TQ_BENCH_VIDEO="$work/hd.mp4" "$build/bench/wav_bench" --benchmark_filter=BM_MediaGetFrame \
  --benchmark_repetitions=3 --benchmark_report_aggregates_only=true --benchmark_format=csv 2>/dev/null |
  awk -F, '/_mean/ && !m {m=$3} END {print m}')
echo "GetFrame x 20, 1080p H.264"
echo "ffmpeg: ${best} ms"
echo "ours:   ${ours} ms"
frame_ok=$(awk -v o="$ours" -v p="$best" 'BEGIN { r = o / p; printf "ratio: %.2f (target <= 1.0)\n", r > "/dev/stderr"; print (r <= 1.0) ? 1 : 0 }')
[ "$adpcm_ok" = 1 ] && [ "$frame_ok" = 1 ]
