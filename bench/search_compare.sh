#!/usr/bin/env bash
# Search over a 1,000-page text PDF side by side with its peers, in one run (targets: ours at most
# 1.0x each): a word against `pdftotext FILE - | grep -c WORD`, a regular expression against
# `pdftotext FILE - | grep -P -c`. The peers are timed here, ours by search_bench on the same file.
# A missing peer fails.
# Usage: bench/search_compare.sh [build dir, default build-rel] [repetitions, default 3]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build-rel}
reps=${2:-3}
for tool in pdftotext grep gs python3; do
  command -v "$tool" >/dev/null || { echo "missing peer: $tool" >&2; exit 1; }
done
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTQ_BUILD_BENCH=ON >/dev/null
cmake --build "$build" --target search_bench >/dev/null
work="$(pwd)/$build/search-files"
mkdir -p "$work"
[ -f "$work/text1000.pdf" ] || python3 tests/documents/search/make_search_fixtures.py "$work/text1000.pdf" 1000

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
file="$work/text1000.pdf"
echo "pdftotext | grep -c catalog: $(run_ms "pdftotext '$file' - | grep -c catalog") ms"
echo "pdftotext | grep -P -c '[0-9]{4}-[0-9]{2}': $(run_ms "pdftotext '$file' - | grep -P -c '[0-9]{4}-[0-9]{2}'") ms"
TQ_SEARCH_FILE="$file" "$build/bench/search_bench" --benchmark_repetitions="$reps"
