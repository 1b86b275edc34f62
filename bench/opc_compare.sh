#!/usr/bin/env bash
# A 50 MB docx opened and every part read, side by side with `unzip -p FILE > /dev/null` in one
# run (target: ours at most 1.0x). The peer is timed here, ours by opc_bench on the same file,
# which bench/make_opc_files.py writes. A missing peer fails.
# Usage: bench/opc_compare.sh [build dir, default build-rel] [repetitions, default 5]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build-rel}
reps=${2:-5}
for tool in unzip pandoc /usr/bin/python3; do
  command -v "$tool" >/dev/null || { echo "missing peer: $tool" >&2; exit 1; }
done
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTQ_BUILD_BENCH=ON >/dev/null
cmake --build "$build" --target opc_bench >/dev/null
work="$(pwd)/$build/opc-files"
[ -f "$work/large.docx" ] || /usr/bin/python3 bench/make_opc_files.py "$work" >/dev/null

total=0
for _ in $(seq "$reps"); do
  start=$(date +%s%N)
  unzip -p "$work/large.docx" >/dev/null
  end=$(date +%s%N)
  total=$(( total + end - start ))
done
echo "unzip -p large.docx > /dev/null ($(stat -c %s "$work/large.docx") bytes): $(( total / 1000000 / reps )) ms"
TQ_OPC_BENCH_DIR="$work" "$build/bench/opc_bench" --benchmark_repetitions="$reps" --benchmark_report_aggregates_only=true
