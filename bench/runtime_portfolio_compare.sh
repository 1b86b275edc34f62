#!/usr/bin/env bash
# Listing a portfolio of 5,000 files in 500 folders through the public classes beside
# `pdfdetach -list` on the same file, in one run (target: ours at most 1.0x). The peer is timed
# here, ours by runtime_portfolio_bench. A missing peer fails.
# Usage: bench/runtime_portfolio_compare.sh [build dir, default build-rel] [repetitions, default 5]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build-rel}
reps=${2:-5}
for tool in pdfdetach python3; do
  command -v "$tool" >/dev/null || { echo "missing peer: $tool" >&2; exit 1; }
done
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTQ_BUILD_BENCH=ON >/dev/null
cmake --build "$build" --target runtime_portfolio_bench >/dev/null
work="$(pwd)/$build/runtime-portfolio-files"
[ -f "$work/portfolio.pdf" ] || python3 bench/make_runtime_portfolio_files.py "$work"
start=$(date +%s%N)
for _ in $(seq "$reps"); do pdfdetach -list "$work/portfolio.pdf" >/dev/null; done
end=$(date +%s%N)
echo "pdfdetach -list (5,000 files): $(( (end - start) / 1000000 / reps )) ms"
TQ_RUNTIME_PORTFOLIO_DIR="$work" "$build/bench/runtime_portfolio_bench" --benchmark_repetitions="$reps" \
  --benchmark_report_aggregates_only=true
