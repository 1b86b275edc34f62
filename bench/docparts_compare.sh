#!/usr/bin/env bash
# Portfolios, ZIP archives and part documents side by side with their peers, in one run (targets:
# ours at most 1.0x each): listing a portfolio of 10,000 files in 200 folders against
# `pdfdetach -list`, reading every entry of a 200 MB archive against `unzip -p` to /dev/null,
# writing it against `zip -q -6`, and a 1,000-page part of a 2,000-page file combined into a new
# file against `qpdf --empty --pages FILE 1-1000`. The peers are timed here, ours by
# docparts_bench on the same files. A missing peer fails.
# Usage: bench/docparts_compare.sh [build dir, default build-rel] [repetitions, default 3]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build-rel}
reps=${2:-3}
for tool in pdfdetach unzip zip qpdf python3; do
  command -v "$tool" >/dev/null || { echo "missing peer: $tool" >&2; exit 1; }
done
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTQ_BUILD_BENCH=ON -DTQ_BUILD_TESTS=OFF >/dev/null
cmake --build "$build" --target docparts_bench >/dev/null
work="$(pwd)/$build/docparts-files"
[ -f "$work/parts.pdf" ] || python3 bench/make_docparts_files.py "$work" >/dev/null
rm -f "$work/archive.zip"
(cd "$work/sources" && zip -q -6 ../archive.zip ./*.bin)

run_ms() {
  local start end total=0
  for _ in $(seq "$reps"); do
    start=$(date +%s%N)
    "$@" >/dev/null
    end=$(date +%s%N)
    total=$(( total + end - start ))
  done
  echo $(( total / 1000000 / reps ))
}
echo "pdfdetach -list (10,000 files): $(run_ms pdfdetach -list "$work/portfolio.pdf") ms"
echo "unzip -p (200 MB): $(run_ms unzip -p "$work/archive.zip") ms"
echo "zip -q -6 (200 MB): $(run_ms bash -c "cd '$work/sources' && rm -f ../peer.zip && zip -q -6 ../peer.zip ./*.bin") ms"
echo "qpdf --empty --pages 1-1000: $(run_ms qpdf --empty --pages "$work/parts.pdf" 1-1000 -- "$work/qpdf-out.pdf") ms"
TQ_DOCPARTS_DIR="$work" "$build/bench/docparts_bench" --benchmark_repetitions="$reps"
