#!/usr/bin/env bash
# The public document classes side by side with their peers, in one run, on a 200-page text PDF
# (targets: ours at most 1.0x pdftotext plus grep -c for 20 words; RenderPages of a 20-page
# fragment at 150 dpi at most 1.05x orvane render and 1.0x mutool draw of the same pages; a
# generated getter at most 50 ns a call). The peers are timed here, ours by public_classes_bench.
# A missing peer fails.
# Usage: bench/public_classes_compare.sh [build dir, default build-rel] [repetitions, default 3]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build-rel}
reps=${2:-3}
for tool in pdftotext grep gs python3 mutool; do
  command -v "$tool" >/dev/null || { echo "missing peer: $tool" >&2; exit 1; }
done
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTQ_BUILD_BENCH=ON >/dev/null
cmake --build "$build" --target public_classes_bench orvane >/dev/null
work="$(pwd)/$build/search-files"
mkdir -p "$work"
file="$work/text200.pdf"
[ -f "$file" ] || python3 tests/documents/search/make_search_fixtures.py "$file" 200
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT

run_ms() {
  local start end total=0
  for _ in $(seq "$reps"); do
    start=$(date +%s%N)
    bash -c "$1" >/dev/null
    end=$(date +%s%N)
    total=$(( total + end - start ))
  done
  echo $(( total / 1000000 / reps ))
}
words="cat catalog colour color river stone office final flow field water tree window garden paper light north south concat the"
grep_all="pdftotext '$file' '$out/text.txt'; for w in $words; do grep -c \"\$w\" '$out/text.txt' || true; done"
echo "pdftotext + grep -c of 20 words: $(run_ms "$grep_all") ms"
echo "orvane render of pages 1-20 at 150 dpi: $(run_ms "'$build/samples/orvane' render '$file' --pages 1-20 -r 150 -o '$out/o%d.png'") ms"
echo "mutool draw of pages 1-20 at 150 dpi: $(run_ms "mutool draw -q -r 150 -o '$out/m%d.png' '$file' 1-20") ms"
TQ_SEARCH_FILE="$file" "$build/bench/public_classes_bench" --benchmark_repetitions="$reps"
