#!/usr/bin/env bash
# ConvertToPCM of 10 minutes of stereo MS ADPCM (44.1 kHz, made by sox) by our codec
# (wav_bench, BM_WavConvertToPCM: read and decode in memory) and by sox decoding the same file to
# 16-bit raw PCM, side by side; the target is at most 1.0 of sox's time.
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
awk -v o="$ours" -v p="$best" 'BEGIN { r = o / p; printf "ratio: %.2f (target <= 1.0)\n", r; exit (r <= 1.0 ? 0 : 1) }'
