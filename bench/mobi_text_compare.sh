#!/usr/bin/env bash
# ReadText of a 5 MB HUFF/CDIC book (written by tests/documents/mobi/make_mobi_books.py) side by
# side with `mobitool -d` on the same file, in one run (target: ours at most 1.0x). The peer is
# timed here, ours by mobi_text_bench; the ratio is printed. A missing peer fails.
# Usage: bench/mobi_text_compare.sh [build dir, default build-rel] [repetitions, default 5]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build-rel}
reps=${2:-5}
command -v mobitool >/dev/null || { echo "missing peer: mobitool (libmobi-tools)" >&2; exit 1; }
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTQ_BUILD_BENCH=ON >/dev/null
cmake --build "$build" --target mobi_text_bench >/dev/null
work="$(pwd)/$build/mobi-files"
mkdir -p "$work"
[ -f "$work/bench_huff.mobi" ] || /usr/bin/python3 tests/documents/mobi/make_mobi_books.py "$work" --bench-mb 5
file="$work/bench_huff.mobi"

best_ns=
for _ in $(seq "$reps"); do
  rm -rf "$work/dump" && mkdir -p "$work/dump"
  start=$(date +%s%N)
  mobitool -d -o "$work/dump" "$file" >/dev/null
  end=$(date +%s%N)
  ns=$(( end - start ))
  if [ -z "$best_ns" ] || [ "$ns" -lt "$best_ns" ]; then best_ns=$ns; fi
done
peer_ms=$(awk -v ns="$best_ns" 'BEGIN { printf "%.2f", ns / 1e6 }')
echo "mobitool -d: $peer_ms ms (best of $reps), rawml $(stat -c %s "$work"/dump/*.rawml) bytes"
ours_ms=$(TQ_MOBI_FILE="$file" "$build/bench/mobi_text_bench" --benchmark_repetitions="$reps" \
  --benchmark_format=csv 2>/dev/null |
  awk -F, '/^"?BM_ReadTextHuffCdic"?,/ { if (v == "" || $3 + 0 < v + 0) v = $3 } END { print v }')
[ -n "$ours_ms" ] || { echo "mobi_text_bench gave no time" >&2; exit 1; }
echo "ReadText: $ours_ms ms (best of $reps)"
awk -v a="$ours_ms" -v b="$peer_ms" 'BEGIN { printf "ratio ReadText / mobitool -d: %.2fx (target 1.0x)\n", a / b }'
echo "load: $(cut -d' ' -f1-3 /proc/loadavg)"
