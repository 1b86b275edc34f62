#!/usr/bin/env bash
# The logical structure of a 2,000-page tagged file side by side with the peer, in one run:
# `orvane struct` against `pdfinfo -struct` (target at most 1.0x); then the in-process numbers of
# structure_bench, with the visibility of 5,000 groups and 5,000 membership dictionaries (target:
# under 20 ms). A missing peer fails the run.
# Usage: bench/structure_compare.sh [build dir, default build-rel] [repetitions, default 3]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build-rel}
reps=${2:-3}

for tool in pdfinfo python3; do
  command -v "$tool" >/dev/null || { echo "missing peer: $tool" >&2; exit 1; }
done
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTQ_BUILD_BENCH=ON -DTQ_BUILD_TESTS=OFF >/dev/null
cmake --build "$build" --target orvane structure_bench >/dev/null
host="$build/samples/orvane"
files="$build/structure-files"
python3 bench/make_structure_files.py "$files"

# Wall time of `reps` runs in milliseconds; a failing run fails the comparison.
run_ms() {
  local start end
  start=$(date +%s%N)
  for _ in $(seq "$reps"); do "$@" >/dev/null; done
  end=$(date +%s%N)
  echo $(( (end - start) / 1000000 ))
}

printf "%-34s %10s %10s %7s %7s\n" task "orvane ms" "peer ms" ratio target
ours=$(run_ms "$host" struct "$files/tagged-2000.pdf")
peer=$(run_ms pdfinfo -struct "$files/tagged-2000.pdf")
printf "%-34s %10d %10d %7s %7s\n" "structure tree of 2,000 pages" "$ours" "$peer" \
  "$(python3 -c "print(f'{$ours / max($peer, 1):.2f}')")" "<= 1.00"

echo
TQ_STRUCTURE_FILES="$files" "$build/bench/structure_bench"
