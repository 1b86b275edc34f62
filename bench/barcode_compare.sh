#!/usr/bin/env bash
# 10,000 QR encodes by our barcode object (barcode_bench, BM_QREncodeLines: text to bitmap) beside
# `zint --batch --dump` over the same 10,000 lines (text to module rows on stdout); then 1,000
# decodes of zint's PNG pictures (BM_QRDecodeFiles: file bytes to text) beside ZXingReader over
# the same files, and 100 of them beside zbarimg. Each side runs three times; the medians are
# compared (the spread is shown) and the target for each is at most 1.0 of the peer's time.
#   barcode_compare.sh BUILD_DIR   (a release build with TQ_BUILD_BENCH=ON)
set -euo pipefail
build=${1:?usage: barcode_compare.sh BUILD_DIR}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
for i in $(seq 1 10000); do echo "Item $i of the batch, lot $((i * 7919 % 100000))"; done >"$work/lines.txt"
# Three times in milliseconds on stdin: "median (min-max)" and the median alone on the last line.
summary() { sort -n | awk '{t[NR] = $1} END {printf "%.0f (%.0f-%.0f)\n%s\n", t[2], t[1], t[3], t[2]}'; }
# The three repetitions of one of our benchmarks, one time a line.
ours_times() { awk -F, -v name="\"$1\"" '$1 == name {print $3}'; }
peer=$(for _ in 1 2 3; do
  start=$(date +%s%N)
  zint --batch --dump -b 58 -i "$work/lines.txt" >/dev/null
  echo $(( ($(date +%s%N) - start) / 1000000 ))
done | summary)
ours=$(TQ_BENCH_QR_LINES="$work/lines.txt" "$build/bench/barcode_bench" --benchmark_filter=BM_QREncodeLines \
  --benchmark_repetitions=3 --benchmark_format=csv 2>/dev/null | ours_times BM_QREncodeLines | summary)
echo "10,000 QR encodes, median of 3 (spread)"
echo "zint --batch: $(echo "$peer" | head -n 1) ms"
echo "ours:         $(echo "$ours" | head -n 1) ms"
encode_ok=$(awk -v o="$(echo "$ours" | tail -n 1)" -v p="$(echo "$peer" | tail -n 1)" \
  'BEGIN { r = o / p; printf "ratio: %.2f (target <= 1.0)\n", r > "/dev/stderr"; print (r <= 1.0) ? 1 : 0 }')

mkdir -p "$work/png"
head -n 1000 "$work/lines.txt" >"$work/first.txt"
(cd "$work/png" && zint --batch -b 58 --scale=2 -o "qr~~~~.png" -i "$work/first.txt" >/dev/null)
peer=$(for _ in 1 2 3; do
  start=$(date +%s%N)
  ZXingReader -1 -format QRCode "$work"/png/*.png >/dev/null
  echo $(( ($(date +%s%N) - start) / 1000000 ))
done | summary)
ours=$(TQ_BENCH_BARCODE_DIR="$work/png" "$build/bench/barcode_bench" --benchmark_filter=BM_QRDecodeFiles \
  --benchmark_repetitions=3 --benchmark_format=csv 2>/dev/null | ours_times BM_QRDecodeFiles | summary)
echo "1,000 QR decodes of $(ls "$work/png" | wc -l) PNG files, median of 3 (spread)"
echo "ZXingReader: $(echo "$peer" | head -n 1) ms"
echo "ours:        $(echo "$ours" | head -n 1) ms"
decode_ok=$(awk -v o="$(echo "$ours" | tail -n 1)" -v p="$(echo "$peer" | tail -n 1)" \
  'BEGIN { r = o / p; printf "ratio: %.2f (target <= 1.0)\n", r > "/dev/stderr"; print (r <= 1.0) ? 1 : 0 }')

# The same decodes of 100 of those pictures beside zbarimg, which reads QR codes only.
mkdir -p "$work/png100"
ls "$work/png" | head -n 100 | while read -r f; do cp "$work/png/$f" "$work/png100/"; done
peer=$(for _ in 1 2 3; do
  start=$(date +%s%N)
  zbarimg -q --raw "$work"/png100/*.png >/dev/null 2>&1
  echo $(( ($(date +%s%N) - start) / 1000000 ))
done | summary)
ours=$(TQ_BENCH_BARCODE_DIR="$work/png100" "$build/bench/barcode_bench" --benchmark_filter=BM_QRDecodeFiles \
  --benchmark_repetitions=3 --benchmark_format=csv 2>/dev/null | ours_times BM_QRDecodeFiles | summary)
echo "100 QR decodes, median of 3 (spread)"
echo "zbarimg: $(echo "$peer" | head -n 1) ms"
echo "ours:    $(echo "$ours" | head -n 1) ms"
zbar_ok=$(awk -v o="$(echo "$ours" | tail -n 1)" -v p="$(echo "$peer" | tail -n 1)" \
  'BEGIN { r = o / p; printf "ratio: %.2f (target <= 1.0)\n", r > "/dev/stderr"; print (r <= 1.0) ? 1 : 0 }')
[ "$encode_ok" = 1 ] && [ "$decode_ok" = 1 ] && [ "$zbar_ok" = 1 ]
