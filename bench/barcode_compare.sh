#!/usr/bin/env bash
# 10,000 QR encodes by our barcode object (barcode_bench, BM_QREncodeLines: text to bitmap) beside
# `zint --batch --dump` over the same 10,000 lines (text to module rows on stdout); then 1,000
# decodes of zint's PNG pictures (BM_QRDecodeFiles: file bytes to text) beside ZXingReader over
# the same files. The target for both is at most 1.0 of the peer's time.
#   barcode_compare.sh BUILD_DIR   (a release build with TQ_BUILD_BENCH=ON)
set -euo pipefail
build=${1:?usage: barcode_compare.sh BUILD_DIR}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
for i in $(seq 1 10000); do echo "Item $i of the batch, lot $((i * 7919 % 100000))"; done >"$work/lines.txt"
best=
for _ in 1 2 3; do
  start=$(date +%s%N)
  zint --batch --dump -b 58 -i "$work/lines.txt" >/dev/null
  t=$(( ($(date +%s%N) - start) / 1000000 ))
  if [ -z "$best" ] || [ "$t" -lt "$best" ]; then best=$t; fi
done
ours=$(TQ_BENCH_QR_LINES="$work/lines.txt" "$build/bench/barcode_bench" --benchmark_filter=BM_QREncodeLines \
  --benchmark_repetitions=3 --benchmark_report_aggregates_only=true --benchmark_format=csv 2>/dev/null |
  awk -F, '/_mean/ && !m {m=$3} END {print m}')
echo "10,000 QR encodes"
echo "zint --batch: ${best} ms"
echo "ours:         ${ours} ms"
encode_ok=$(awk -v o="$ours" -v p="$best" 'BEGIN { r = o / p; printf "ratio: %.2f (target <= 1.0)\n", r > "/dev/stderr"; print (r <= 1.0) ? 1 : 0 }')

mkdir -p "$work/png"
head -n 1000 "$work/lines.txt" >"$work/first.txt"
(cd "$work/png" && zint --batch -b 58 --scale=2 -o "qr~~~~.png" -i "$work/first.txt" >/dev/null)
best=
for _ in 1 2 3; do
  start=$(date +%s%N)
  ZXingReader -1 -format QRCode "$work"/png/*.png >/dev/null
  t=$(( ($(date +%s%N) - start) / 1000000 ))
  if [ -z "$best" ] || [ "$t" -lt "$best" ]; then best=$t; fi
done
ours=$(TQ_BENCH_BARCODE_DIR="$work/png" "$build/bench/barcode_bench" --benchmark_filter=BM_QRDecodeFiles \
  --benchmark_repetitions=3 --benchmark_report_aggregates_only=true --benchmark_format=csv 2>/dev/null |
  awk -F, '/_mean/ && !m {m=$3} END {print m}')
echo "1,000 QR decodes of $(ls "$work/png" | wc -l) PNG files"
echo "ZXingReader: ${best} ms"
echo "ours:        ${ours} ms"
decode_ok=$(awk -v o="$ours" -v p="$best" 'BEGIN { r = o / p; printf "ratio: %.2f (target <= 1.0)\n", r > "/dev/stderr"; print (r <= 1.0) ? 1 : 0 }')
[ "$encode_ok" = 1 ] && [ "$decode_ok" = 1 ]
