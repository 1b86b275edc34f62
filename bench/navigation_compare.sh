#!/usr/bin/env bash
# Navigation of large files side by side with the peers, in one run: the labels of all pages of
# a 100,000-page file (`orvane labels` against `qpdf --json=2 --json-key=pages`, target at most
# 1.0x) and the walk of a 50,000-item outline (`orvane outline` against `mutool show FILE
# outline`, target at most 1.0x); then the in-process numbers of navigation_bench, with 10,000
# lookups in a tree of 100,000 named destinations (target: under 50 ms in total).
# A missing peer fails the run.
# Usage: bench/navigation_compare.sh [build dir, default build-rel] [repetitions, default 3]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build-rel}
reps=${2:-3}

for tool in qpdf mutool python3; do
  command -v "$tool" >/dev/null || { echo "missing peer: $tool" >&2; exit 1; }
done
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTQ_BUILD_BENCH=ON -DTQ_BUILD_TESTS=OFF >/dev/null
cmake --build "$build" --target orvane navigation_bench >/dev/null
host="$build/samples/orvane"
files="$build/navigation-files"
python3 bench/make_navigation_files.py "$files"

# Wall time of `reps` runs in milliseconds; a failing run fails the comparison.
run_ms() {
  local start end
  start=$(date +%s%N)
  for _ in $(seq "$reps"); do "$@" >/dev/null; done
  end=$(date +%s%N)
  echo $(( (end - start) / 1000000 ))
}

printf "%-34s %10s %10s %7s %7s\n" task "orvane ms" "peer ms" ratio target
compare() {
  local task=$1 ours=$2 peer=$3
  printf "%-34s %10d %10d %7s %7s\n" "$task" "$ours" "$peer" \
    "$(python3 -c "print(f'{$ours / max($peer, 1):.2f}')")" "<= 1.00"
}
compare "labels of 100,000 pages" \
  "$(run_ms "$host" labels "$files/labels.pdf")" \
  "$(run_ms qpdf --json=2 --json-key=pages "$files/labels.pdf")"
compare "outline of 50,000 items" \
  "$(run_ms "$host" outline "$files/outline.pdf")" \
  "$(run_ms mutool show "$files/outline.pdf" outline)"

echo
TQ_NAV_FILES="$files" "$build/bench/navigation_bench"
